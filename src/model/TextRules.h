#pragma once

#include <string>
#include <string_view>

namespace quillory {

// Text is held as bytes (UTF-8) and treated byte by byte: the rules touch only bytes below 0x80,
// which are never part of a longer UTF-8 character, so they never split one.

// A blank is any byte whose code is 32 or below.
constexpr bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Control bytes (below 32, and DEL) have no place inside a stored text: a line break or a TAB
// would end or re-level the text's line in the tree file.
constexpr bool IsControlByte(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
}

// Every text that reaches the tree is one line: each control byte becomes a blank.
std::string OneLine(std::string_view text);
void BlankControlBytes(char* text, std::size_t size);

// The part of a text quoted in a message: at most MessageQuoteLength bytes, cut before a UTF-8
// character, "..." marking the cut, so that a huge text never makes a huge message.
inline constexpr std::size_t MessageQuoteLength = 200;
// The first bytes of text, at most `size`, ending before a UTF-8 character rather than inside it.
std::string_view CutBeforeCharacter(std::string_view text, std::size_t size);
std::string QuoteInMessage(std::string_view text);

// Text inside HTML, for the pages and the bookmarks files alike: '"', '&', '<' and '>' become
// their entities; every other byte passes unchanged.
std::string HtmlEscape(std::string_view text);
// The most bytes one byte of text becomes when escaped, for HTML or for an attribute.
inline constexpr std::size_t EscapedByteMost = 6;
// Writes HtmlEscape(text) at out, which has room for EscapedByteMost bytes for each byte of
// text, and gives the end of what it wrote: for pages built in one buffer.
char* CopyHtmlEscaped(char* out, std::string_view text);

// The value of a hexadecimal digit 0-9, a-f or A-F; -1 for any other byte.
int HexDigitValue(char c);

// Removes all leading and trailing blanks. TrimView is inline: the pages trim every text.
// A DEL (0x7F) is no blank: trimmed alone, a text may still start with one.
std::string Trim(std::string_view text);
// The same, where the text lies.
void TrimInPlace(std::string& text);
inline std::string_view TrimView(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The one rule for every text that comes into the tree from outside it (typed, pasted, renamed,
// imported, a new address): one line (OneLine), then trimmed. In that order, as a DEL or another
// control byte at either end is a blank only once blanked, and a blank left at the start would
// be read back from the tree file as one more level.
std::string TreeText(std::string_view text);
// The same rule applied to text where it lies.
void MakeTreeText(std::string& text);

// Turns a to z into A to Z; every other byte, accented letters included, stays.
std::string UpperCase(std::string_view text);

// Names are the same when they are equal after upper-casing both.
bool SameName(std::string_view a, std::string_view b);

// Whether text starts with prefix, a to z and A to Z alike.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Orders names alphabetically without regard to the letter case of a to z.
int CompareNames(std::string_view a, std::string_view b);

// True for an address a click must not run, which no link is given: a javascript:, vbscript: or
// data: address.
bool IsScriptAddress(std::string_view address);

// Stands in a description node whose description was left empty.
inline constexpr std::string_view NoDescText = "No Desc";

} // namespace quillory
