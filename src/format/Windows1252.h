#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Texts are held in memory as UTF-8. A links file stores them in Windows-1252 for as long as they
// all fit that set, and in UTF-8 from then on; these convert between the two.
enum class TextCharset { Windows1252, Utf8 };

// Whether text holds a byte of 0x80 or more: a text without one is the same in both sets. Asked
// of every text a load, a save or a page writes, so it is inline and without an early exit,
// which compilers turn into vector code.
inline bool HasHighByte(std::string_view text) {
    unsigned char bits = 0;
    for (const char c : text)
        bits |= static_cast<unsigned char>(c);
    return (bits & 0x80) != 0;
}

// The UTF-8 form of Windows-1252 text. Every byte has a character, the five the set leaves
// unused included (they become the control characters of their codes), so every byte comes back
// from Utf8ToWindows1252.
std::string Windows1252ToUtf8(std::string_view text);
void AppendWindows1252AsUtf8(std::string& out, std::string_view text);

// Appends the Windows-1252 form of UTF-8 text to out. Gives false when the text holds a character
// the set lacks or bytes that are not UTF-8: `lenient` writes such bytes as they are and such
// characters as '?', otherwise out is left partly written.
bool AppendWindows1252(std::string& out, std::string_view utf8, bool lenient = false);

// Whether UTF-8 text reads back the same after a trip through Windows-1252.
bool FitsWindows1252(std::string_view utf8);

// The bytes a text has in a file of that character set: unchanged for UTF-8, encoded (leniently)
// for Windows-1252.
std::string InCharset(std::string_view utf8, TextCharset charset);
// The same without a copy where none is needed: the text itself when its bytes are the same in
// that set (a UTF-8 file, or no byte above 127), else its Windows-1252 form, made in spare.
// Nothing when a character does not fit and the encoding is not lenient (see AppendWindows1252).
std::optional<std::string_view> BytesInCharset(std::string_view utf8, TextCharset charset,
                                               std::string& spare, bool lenient = false);

// The program's byte for one Unicode code point, or nothing when the set lacks it.
bool CodePointToWindows1252(char32_t codePoint, char& byte);

// Appends a code point in UTF-8, one to four bytes.
void AppendUtf8(std::string& out, char32_t c);

} // namespace quillory
