#pragma once

#include <QStringView>

#include <string>
#include <string_view>

namespace quillory {

// Texts the bookmark readers take from other programs' files, which may hold any bytes. A
// character is well formed when it is the shortest UTF-8 form of a code point up to U+10FFFF
// that is not a surrogate.

// Whether every byte of text belongs to a well-formed character.
bool IsValidUtf8(std::string_view text);

// The text with every byte that does not belong to a well-formed character (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a code point beyond
// U+10FFFF) replaced by U+FFFD, one for each such byte; well-formed text comes back unchanged.
// Linear in the text's size.
std::string ValidUtf8(std::string_view bytes);

// The length of the well-formed character at the start of bytes, or 0 when it does not start
// with one.
std::size_t Utf8CharacterLength(std::string_view bytes);

// A Qt text in UTF-8, encoded straight into the string.
std::string Utf8Of(QStringView text);

} // namespace quillory
