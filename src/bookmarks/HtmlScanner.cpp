#include "bookmarks/HtmlScanner.h"

#include "bookmarks/Utf8Text.h"

#include "bookmarks/HtmlEntities.h"
#include "format/Windows1252.h"
#include "model/TextRules.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace quillory {

namespace {

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The character set a META tag of the file's head declares ("<META CHARSET=...>", or a
// "charset=" in a Content-Type CONTENT), as it is written; nothing when none does. The head ends
// where the bookmarks begin.
std::optional<std::string> DeclaredCharset(std::string_view file) {
    HtmlScanner scanner(file);
    while (const auto tag = scanner.Next()) {
        if (tag->name == "DL" || tag->name == "DT" || tag->name == "A" || tag->name == "H3")
            break;
        if (tag->name != "META" || tag->closing)
            continue;
        if (const auto label = HtmlAttribute(tag->attributes, "CHARSET"))
            return Trim(*label);
        const std::string content = HtmlAttribute(tag->attributes, "CONTENT").value_or("");
        const std::string upper = UpperCase(content);
        const std::size_t at = upper.find("CHARSET=");
        if (at == std::string::npos)
            continue;
        const std::size_t start = at + 8;
        const std::size_t end = content.find_first_of("; \t\"'", start);
        return Trim(std::string_view(content).substr(start, end - start));
    }
    return std::nullopt;
}

// The name ICU knows a declared character set by, as browsers read the label: ISO-8859-1 and
// ASCII are parts of Windows-1252, and the labels old Macs wrote all mean Mac OS Roman. Empty for
// UTF-8.
std::string ConverterFor(std::string_view label) {
    const std::string name = UpperCase(Trim(label));
    // A file that can be read for its label is no UTF-16 file, whatever the label says: browsers
    // read it as UTF-8.
    for (const char* known : {"UTF-8", "UTF8", "UNICODE-1-1-UTF-8", "X-UNICODE20UTF8", "UTF-16",
                              "UTF-16LE", "UTF-16BE", "UNICODE", "UCS-2"})
        if (name == known)
            return {};
    for (const char* known : {"WINDOWS-1252", "CP1252", "X-CP1252", "ISO-8859-1", "ISO8859-1",
                              "ISO_8859-1", "LATIN1", "L1", "US-ASCII", "ASCII", "ISO-IR-100"})
        if (name == known)
            return "windows-1252";
    for (const char* known :
         {"X-MAC-ROMAN", "X-MAC-SYSTEM", "MACINTOSH", "MAC", "CSMACINTOSH", "MACROMAN"})
        if (name == known)
            return "macintosh";
    return name;
}

// The text in UTF-8 through an ICU converter; every byte the set does not give a character
// becomes U+FFFD. Nothing when ICU knows no converter of that name.
std::optional<std::string> ConvertToUtf8(std::string_view text, const std::string& converter) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* from = ucnv_open(converter.c_str(), &status);
    if (U_FAILURE(status) || !from)
        return std::nullopt;
    // Through UTF-16 a piece at a time: memory stays a small multiple of the file.
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::u16string units(1u << 16, u'\0');
    const char* source = text.data();
    const char* const sourceEnd = text.data() + text.size();
    for (bool done = false; !done;) {
        UChar* target = reinterpret_cast<UChar*>(units.data());
        UChar* const targetEnd = target + units.size();
        status = U_ZERO_ERROR;
        ucnv_toUnicode(from, &target, targetEnd, &source, sourceEnd, nullptr, true, &status);
        done = status != U_BUFFER_OVERFLOW_ERROR;
        const UChar* const begin = reinterpret_cast<UChar*>(units.data());
        for (std::int32_t i = 0; i < target - begin;) {
            UChar32 c = 0;
            U16_NEXT(begin, i, target - begin, c);
            AppendUtf8(out, U_IS_SURROGATE(c) ? 0xFFFD : static_cast<char32_t>(c));
        }
    }
    ucnv_close(from);
    return out;
}

} // namespace

namespace {

// The character a numeric reference stands for, as HTML reads it: the codes 0x80 to 0x9F as
// Windows-1252 gives them, and U+FFFD for nothing (0), a surrogate or a code beyond Unicode.
char32_t NumericReference(std::uint32_t value) {
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    if (value >= 0x80 && value <= 0x9F) {
        const char byte = static_cast<char>(value);
        const std::string text = Windows1252ToUtf8(std::string_view(&byte, 1));
        UChar32 c = 0;
        std::int32_t i = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i,
                static_cast<std::int32_t>(text.size()), c);
        return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
    }
    return value;
}

} // namespace

std::string DecodeEntities(std::string_view text) {
    std::string out;
    AppendDecoded(out, text);
    return out;
}

void AppendDecoded(std::string& out, std::string_view text) {
    const std::size_t longest = LongestReferenceName();
    std::size_t i = 0;
    for (;;) {
        // The text up to the next reference goes over whole.
        const std::size_t amp = std::min(text.find('&', i), text.size());
        out.append(text.substr(i, amp - i));
        if (amp == text.size())
            return;
        i = amp;
        if (i + 2 < text.size() && text[i + 1] == '#') {
            // Numeric: "&#233;" or "&#xE9;", the semicolon optional as HTML has it.
            const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
            std::size_t at = i + (hex ? 3 : 2);
            const std::size_t first = at;
            std::uint32_t value = 0;
            for (; at < text.size(); ++at) {
                const int digit = hex ? HexDigitValue(text[at])
                                      : (text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1);
                if (digit < 0)
                    break;
                // Past Unicode it stays past it, without overflowing.
                value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
            }
            if (at == first) {
                out += text[i++];
                continue;
            }
            AppendUtf8(out, NumericReference(value));
            i = at < text.size() && text[at] == ';' ? at + 1 : at;
            continue;
        }
        // Named: only with its semicolon, which keeps "&copy=1" in an address as it is.
        std::size_t end = i + 1;
        while (end < text.size() && end - i <= longest &&
               (std::isalnum(static_cast<unsigned char>(text[end])) != 0))
            ++end;
        if (end < text.size() && text[end] == ';' && end > i + 1) {
            if (const auto found = NamedCharacterReference(text.substr(i + 1, end - i - 1))) {
                out += *found;
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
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

namespace {

// Calls visit(name, value) for each attribute of a tag's attribute text, as written, until it
// gives true.
template <class Visit> void ForEachAttribute(std::string_view attributes, Visit&& visit) {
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
        if (!key.empty() && visit(key, value))
            return;
    }
}

} // namespace

std::optional<std::string> HtmlAttribute(std::string_view attributes, std::string_view name) {
    std::optional<std::string> found;
    ForEachAttribute(attributes, [&](std::string_view key, std::string_view value) {
        if (!SameName(key, name))
            return false;
        found = DecodeEntities(value);
        return true;
    });
    return found;
}

void HtmlAttributes::Read(std::string_view attributes) {
    list_.clear();
    ForEachAttribute(attributes, [&](std::string_view key, std::string_view value) {
        list_.emplace_back(key, value);
        return false;
    });
}

std::optional<std::string_view> HtmlAttributes::Written(std::string_view name) const {
    for (const auto& [key, value] : list_)
        if (SameName(key, name))
            return value;
    return std::nullopt;
}

std::optional<std::string> HtmlAttributes::Value(std::string_view name) const {
    if (const auto written = Written(name))
        return DecodeEntities(*written);
    return std::nullopt;
}

std::string HtmlFileInUtf8(std::string_view file) {
    // A byte order mark says more than any label.
    if (file.starts_with("\xEF\xBB\xBF"))
        return ValidUtf8(file.substr(3));
    if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) {
        const bool little = file[0] == '\xFF';
        return ConvertToUtf8(file.substr(2), little ? "UTF-16LE" : "UTF-16BE").value_or("");
    }
    const std::optional<std::string> label = DeclaredCharset(file);
    const std::string converter = label ? ConverterFor(*label) : std::string();
    if (converter == "windows-1252")
        return Windows1252ToUtf8(file);
    if (!converter.empty())
        if (std::optional<std::string> text = ConvertToUtf8(file, converter))
            return std::move(*text);
    return ValidUtf8(file);
}

std::string HtmlPageInUtf8(std::string_view page, std::string_view charset) {
    if (!Trim(charset).empty()) {
        const std::string converter = ConverterFor(charset);
        if (converter.empty())
            return ValidUtf8(page.starts_with("\xEF\xBB\xBF") ? page.substr(3) : page);
        if (converter == "windows-1252")
            return Windows1252ToUtf8(page);
        if (std::optional<std::string> text = ConvertToUtf8(page, converter))
            return std::move(*text);
    }
    const bool bom = page.starts_with("\xEF\xBB\xBF") || page.starts_with("\xFF\xFE") ||
                     page.starts_with("\xFE\xFF");
    // A page cut at a limit may end inside a character: that is no sign of another set.
    std::size_t end = page.size();
    for (std::size_t back = 1; back <= 3 && back <= page.size(); ++back) {
        const auto c = static_cast<unsigned char>(page[page.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back)
            end = page.size() - back;
        break;
    }
    if (!bom && !DeclaredCharset(page) && !IsValidUtf8(page.substr(0, end)))
        return Windows1252ToUtf8(page);
    return HtmlFileInUtf8(page);
}

} // namespace quillory
