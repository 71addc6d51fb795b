#pragma once

#include <string>
#include <string_view>

namespace quillory {

// The program's 8-bit character set and UTF-8, for the file formats that other programs write
// in UTF-8 (browser bookmarks).

// The UTF-8 form of text in the program's character set.
std::string Windows1252ToUtf8(std::string_view text);

// The program's form of a UTF-8 text. A character the set lacks, and every malformed byte
// sequence, becomes '?'; `replaced` counts them.
std::string Utf8ToWindows1252(std::string_view text, int& replaced);

// The program's byte for one Unicode code point, or nothing when the set lacks it.
bool CodePointToWindows1252(char32_t codePoint, char& byte);

// Appends a code point in UTF-8, one to four bytes.
void AppendUtf8(std::string& out, char32_t c);

} // namespace quillory
