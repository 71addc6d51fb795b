/*
 * Converts text between UTF-8 and the program's 8-bit set, one character at a time. Both
 * directions go through a Unicode code point and share the High table, read by index one way and
 * searched the other. Bad UTF-8 does not stop a conversion: what cannot be converted becomes '?'
 * and is counted.
 */
#include "storage/Windows1252.h"

namespace quillory {

namespace {

// Bytes 0x80 to 0x9F; the rest of the set is Latin-1. Zero marks the five unused bytes.
constexpr char16_t High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t ToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F && High[byte - 0x80] != 0)
        return High[byte - 0x80];
    return byte; // an unused byte is kept as the control character of its code
}

} // namespace

// The lead byte's top bits tell the length and each later byte carries six bits: 0x20AC becomes E2
// 82 AC. The code point is not checked for range or surrogates.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool CodePointToWindows1252(char32_t c, char& byte) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<char>(c);
        return true;
    }
    // The position gives the byte: 0x2122 stands at index 25 and becomes 0x99.
    for (int i = 0; i < 32; ++i)
        if (High[i] == c && c != 0) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

// Adds to replaced without resetting it, so the caller sets the starting value.
std::string Utf8ToWindows1252(std::string_view text, int& replaced) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        }
        // A length of 0 means a byte that cannot start a character; the size test keeps the loop
        // below from reading past the end.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are malformed too.
        constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the 0x80 that a two-byte form must reach, so it is refused and
        // gives two '?'.
        valid = valid && c >= Smallest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        char byte = 0;
        if (valid && CodePointToWindows1252(c, byte)) {
            out += byte;
        } else {
            out += '?';
            ++replaced;
        }
        // After a malformed start only one byte is skipped, so E2 41 gives '?' and then 'A'; a
        // valid character the set lacks is skipped whole and gives one '?'.
        i += valid ? static_cast<std::size_t>(length) : 1;
    }
    return out;
}

} // namespace quillory
