/*
 * Cleans, cuts, escapes and compares texts byte by byte, keeping no state between calls. Text for
 * the tree goes through MakeTreeText, which blanks control bytes and then trims in place. The name
 * tests all rest on CompareNames, and HTML escaping on CopyHtmlEscaped, which writes into room its
 * caller has set aside.
 */
#include "model/TextRules.h"

#include <algorithm>

namespace quillory {

namespace {
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

void BlankControlBytes(char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (IsControlByte(text[i]))
            text[i] = ' ';
}

std::string OneLine(std::string_view text) {
    std::string line(text);
    BlankControlBytes(line.data(), line.size());
    return line;
}

std::string_view CutBeforeCharacter(std::string_view text, std::size_t size) {
    if (text.size() <= size)
        return text;
    // Back over the continuation bytes (10xxxxxx) of a character the cut would split.
    std::size_t cut = size;
    // text[cut] is the first byte left out, within the text as it is longer than size. With "a"
    // and a two-byte character cut at 2, text[2] is a continuation byte, so the cut goes back to
    // 1. A character has at most three such bytes, so a longer run of them, which is not UTF-8,
    // moves the cut no further.
    while (cut > 0 && size - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

std::string QuoteInMessage(std::string_view text) {
    if (text.size() <= MessageQuoteLength)
        return std::string(text);
    return std::string(CutBeforeCharacter(text, MessageQuoteLength)) + "...";
}

std::string HtmlEscape(std::string_view text) {
    // Sized for a text made up of quotes, the longest entity, then shortened to what was written.
    std::string escaped(text.size() * EscapedByteMost, '\0');
    escaped.resize(
        static_cast<std::size_t>(CopyHtmlEscaped(escaped.data(), text) - escaped.data()));
    return escaped;
}

char* CopyHtmlEscaped(char* out, std::string_view text) {
    // Most texts have nothing to escape: a pass without an early exit, which compilers turn
    // into vector code, tells them.
    unsigned char special = 0;
    // The comparisons are joined with | and not ||, which would bring a branch into the loop.
    for (const char c : text)
        special |= (c == '"') | (c == '&') | (c == '<') | (c == '>');
    if (!special)
        return std::copy(text.begin(), text.end(), out);
    for (const char c : text) {
        switch (c) {
        case '"':
            out = std::copy_n("&quot;", 6, out);
            break;
        case '&':
            out = std::copy_n("&amp;", 5, out);
            break;
        case '<':
            out = std::copy_n("&lt;", 4, out);
            break;
        case '>':
            out = std::copy_n("&gt;", 4, out);
            break;
        default:
            *out++ = c;
        }
    }
    return out;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Trim(std::string_view text) {
    return std::string(TrimView(text));
}

std::string TreeText(std::string_view text) {
    std::string line(text);
    MakeTreeText(line);
    return line;
}

void MakeTreeText(std::string& text) {
    BlankControlBytes(text.data(), text.size());
    TrimInPlace(text);
}

void TrimInPlace(std::string& text) {
    // The start is taken as an offset before anything is erased, and the tail goes first so that
    // the offset still holds. For two blanks, "ab" and a blank, begin is 2: erase(4) and then
    // erase(0, 2) leave "ab". For a text of blanks alone begin is its length, and the result is
    // empty.
    const std::string_view kept = TrimView(text);
    const auto begin = static_cast<std::size_t>(kept.data() - text.data());
    text.erase(begin + kept.size());
    text.erase(0, begin);
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = Upper(c);
    return result;
}

bool SameName(std::string_view a, std::string_view b) {
    return CompareNames(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

int CompareNames(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that bytes of 0x80 and above come after ASCII where char is
        // signed. When one name begins the other, the shorter comes first: "Ab" before "abc".
        const auto ca = static_cast<unsigned char>(Upper(a[i]));
        const auto cb = static_cast<unsigned char>(Upper(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool IsScriptAddress(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos)
        return false;
    // Browsers drop tabs and line breaks anywhere in an address, blanks around it. A scheme
    // longer than the longest of the three is none of them.
    char kept[10];
    std::size_t size = 0;
    // Only the part before the first colon counts. For "java", a TAB, "script:x" the TAB is
    // skipped and kept holds "javascript", which fills it exactly; one more character would end
    // the search with false.
    for (const char c : TrimView(address.substr(0, colon))) {
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (size == sizeof kept)
            return false;
        kept[size++] = c;
    }
    const std::string_view scheme(kept, size);
    return SameName(scheme, "JAVASCRIPT") || SameName(scheme, "VBSCRIPT") ||
           SameName(scheme, "DATA");
}

} // namespace quillory
