#include "bookmarks/HtmlScanner.h"

#include "format/Windows1252.h"
#include "model/TextRules.h"

#include <unordered_map>

namespace quillory {

namespace {

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The character sets a bookmarks file declares, as browsers read their names.
enum class Charset { Utf8, Windows1252, MacRoman };

Charset CharsetNamed(std::string_view label) {
    const std::string name = UpperCase(Trim(label));
    // Browsers read ISO-8859-1 and ASCII as Windows-1252, of which they are parts.
    for (const char* known : {"WINDOWS-1252", "CP1252", "X-CP1252", "ISO-8859-1", "ISO8859-1",
                              "ISO_8859-1", "LATIN1", "L1", "US-ASCII", "ASCII"})
        if (name == known)
            return Charset::Windows1252;
    for (const char* known : {"X-MAC-ROMAN", "MACINTOSH", "MAC", "CSMACINTOSH"})
        if (name == known)
            return Charset::MacRoman;
    return Charset::Utf8;
}

// The character set a META tag of the file's head declares ("<META CHARSET=...>", or a
// "charset=" in a Content-Type CONTENT); UTF-8 when none does. The head ends where the
// bookmarks begin.
Charset DeclaredCharset(std::string_view file) {
    HtmlScanner scanner(file);
    while (const auto tag = scanner.Next()) {
        if (tag->name == "DL" || tag->name == "DT" || tag->name == "A" || tag->name == "H3")
            break;
        if (tag->name != "META" || tag->closing)
            continue;
        if (const auto label = HtmlAttribute(tag->attributes, "CHARSET"))
            return CharsetNamed(*label);
        const std::string content = HtmlAttribute(tag->attributes, "CONTENT").value_or("");
        const std::string upper = UpperCase(content);
        const std::size_t at = upper.find("CHARSET=");
        if (at == std::string::npos)
            continue;
        const std::size_t start = at + 8;
        const std::size_t end = content.find_first_of("; \t\"'", start);
        return CharsetNamed(std::string_view(content).substr(start, end - start));
    }
    return Charset::Utf8;
}

// Mac OS Roman, bytes 0x80 to 0xFF, as browsers read it.
constexpr char16_t MacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

} // namespace

// Replaces character references by the characters they stand for, in UTF-8. An unknown or
// unfinished reference stays as it is written.
std::string DecodeEntities(std::string_view text) {
    static const std::unordered_map<std::string_view, char32_t> Named = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        std::optional<char32_t> c;
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            char32_t value = 0;
            bool digits = name.size() > (hex ? 2u : 1u);
            for (char d : name.substr(hex ? 2 : 1)) {
                const int digit = hex ? HexDigitValue(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
                if (digit < 0 || value > 0x10FFFF) {
                    digits = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            }
            if (digits && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                c = value;
        } else if (const auto found = Named.find(name); found != Named.end()) {
            c = found->second;
        }
        if (!c) {
            out += text[i];
            continue;
        }
        AppendUtf8(out, *c);
        i = semicolon;
    }
    return out;
}

std::optional<HtmlTag> HtmlScanner::Next(std::string* before) {
    for (;;) {
        const std::size_t open = text_.find('<', pos_);
        const std::size_t textEnd = open == std::string_view::npos ? text_.size() : open;
        if (before)
            before->append(text_.substr(pos_, textEnd - pos_));
        if (open == std::string_view::npos) {
            pos_ = text_.size();
            return std::nullopt;
        }
        if (text_.substr(open, 4) == "<!--") {
            const std::size_t end = text_.find("-->", open + 4);
            if (end == std::string_view::npos)
                return Stop();
            pos_ = end + 3;
            continue;
        }
        if (text_.substr(open, 2) == "<!" || text_.substr(open, 2) == "<?") {
            const std::size_t end = text_.find('>', open);
            if (end == std::string_view::npos)
                return Stop();
            if (StartsWithNoCase(text_.substr(open), "<!DOCTYPE NETSCAPE-Bookmark-file-1"))
                sawHeader = true;
            pos_ = end + 1;
            continue;
        }
        std::size_t at = open + 1;
        HtmlTag tag;
        if (at < text_.size() && text_[at] == '/') {
            tag.closing = true;
            ++at;
        }
        const std::size_t nameStart = at;
        while (at < text_.size() && IsNameChar(text_[at]))
            ++at;
        if (at == nameStart) {
            // A '<' that opens no tag is text.
            if (before)
                *before += '<';
            pos_ = open + 1;
            continue;
        }
        tag.name = UpperCase(text_.substr(nameStart, at - nameStart));
        // The tag ends at the first '>' outside quotes.
        char quote = 0;
        std::size_t end = at;
        for (; end < text_.size(); ++end) {
            const char c = text_[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (end >= text_.size())
            return Stop();
        tag.attributes = text_.substr(at, end - at);
        pos_ = end + 1;
        return tag;
    }
}

std::string HtmlScanner::TextUntilClosing(std::string_view name) {
    std::string text;
    for (;;) {
        const auto tag = Next(&text);
        if (!tag) {
            incomplete = true;
            return text;
        }
        if (tag->closing && tag->name == name)
            return text;
    }
}

std::string_view HtmlScanner::TextUntilTag() {
    const std::size_t open = text_.find('<', pos_);
    const std::size_t end = open == std::string_view::npos ? text_.size() : open;
    const std::string_view text = text_.substr(pos_, end - pos_);
    pos_ = end;
    return text;
}

std::optional<HtmlTag> HtmlScanner::Stop() {
    incomplete = true;
    pos_ = text_.size();
    return std::nullopt;
}

// The value of attribute `name` in a tag's attribute text, entities decoded; nothing when absent.
std::optional<std::string> HtmlAttribute(std::string_view attributes, std::string_view name) {
    std::size_t i = 0;
    while (i < attributes.size()) {
        while (i < attributes.size() && !IsNameChar(attributes[i]) && attributes[i] != '-' &&
               attributes[i] != '_')
            ++i;
        const std::size_t start = i;
        while (i < attributes.size() &&
               (IsNameChar(attributes[i]) || attributes[i] == '-' || attributes[i] == '_'))
            ++i;
        const std::string_view key = attributes.substr(start, i - start);
        while (i < attributes.size() && IsSpace(attributes[i]))
            ++i;
        std::string_view value;
        if (i < attributes.size() && attributes[i] == '=') {
            ++i;
            while (i < attributes.size() && IsSpace(attributes[i]))
                ++i;
            if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
                const char quote = attributes[i++];
                const std::size_t end = attributes.find(quote, i);
                const std::size_t stop = end == std::string_view::npos ? attributes.size() : end;
                value = attributes.substr(i, stop - i);
                i = stop + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < attributes.size() && !IsSpace(attributes[i]))
                    ++i;
                value = attributes.substr(valueStart, i - valueStart);
            }
        }
        if (!key.empty() && SameName(key, name))
            return DecodeEntities(value);
    }
    return std::nullopt;
}

// The file in UTF-8, the form the reader takes, from the character set it declares.
std::string HtmlFileInUtf8(std::string_view file) {
    switch (DeclaredCharset(file)) {
    case Charset::Windows1252:
        return Windows1252ToUtf8(file);
    case Charset::MacRoman: {
        std::string out;
        out.reserve(file.size());
        for (const char c : file) {
            const auto byte = static_cast<unsigned char>(c);
            AppendUtf8(out, byte < 0x80 ? byte : MacRomanHigh[byte - 0x80]);
        }
        return out;
    }
    case Charset::Utf8:
        break;
    }
    return std::string(file);
}

} // namespace quillory
