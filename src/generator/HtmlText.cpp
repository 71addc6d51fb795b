/*
 * Builds the small pieces of HTML that pages are put together from: colours, quoted values, font
 * tags and the script form of an address. FontOpening combines the others. CopyAttributeValue
 * writes through a bare pointer and checks no room, so AttributeValue allocates for the worst case
 * first and cuts the string to the end it gets back.
 */
#include "generator/HtmlText.h"

#include "model/TextRules.h"

#include <algorithm>

namespace quillory {

std::string HtmlColour(ColourValue colour) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    const auto value = static_cast<std::uint32_t>(colour);
    std::string html = "#";
    // The lowest byte is red, so it goes first: 0x0080FF gives FF, 80 and 00, hence "#FF8000".
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned byte = (value >> shift) & 0xFF;
        html += Digits[byte >> 4];
        html += Digits[byte & 0xF];
    }
    return html;
}

std::string AttributeValue(std::string_view text) {
    std::string value(text.size() * EscapedByteMost, '\0');
    value.resize(static_cast<std::size_t>(CopyAttributeValue(value.data(), text) - value.data()));
    return value;
}

char* CopyAttributeValue(char* out, std::string_view text) {
    // Each round copies the bytes before a quote and its replacement; what follows the last quote
    // is copied by the return.
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
        out = std::copy_n(text.data(), quote, out);
        out = std::copy_n("&quot;", 6, out);
        text.remove_prefix(quote + 1);
    }
    return std::copy(text.begin(), text.end(), out);
}

std::string SizeAttribute(std::string_view sizeText) {
    if (Trim(sizeText) == "<default>")
        return {};
    return " SIZE=" + std::string(sizeText);
}

std::string FontOpening(std::string_view face, ColourValue colour, std::string_view sizeText) {
    return "<FONT FACE=\"" + AttributeValue(Trim(face)) + "\" COLOR=\"" + HtmlColour(colour) +
           "\"" + SizeAttribute(sizeText) + ">";
}

std::string ScriptAddress(std::string_view address) {
    constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(address.size() * 2);
    // Only the order of the bytes is reversed, not the two digits of each: "ab" becomes "6261".
    for (auto b = address.rbegin(); b != address.rend(); ++b) {
        const auto byte = static_cast<unsigned char>(*b);
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0xF];
    }
    return hex;
}

} // namespace quillory
