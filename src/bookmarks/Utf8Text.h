#pragma once

#include <string>
#include <string_view>

namespace quillory {

// Texts the bookmark readers take from other programs' files, which may hold any bytes.

// The text with every byte that does not belong to well-formed UTF-8 (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, a code point beyond U+10FFFF)
// replaced by U+FFFD, one for each such byte; well-formed text comes back unchanged.
std::string Utf8Text(std::string_view bytes);

// The length of the well-formed UTF-8 character at the start of bytes, or 0 when it does not
// start with one.
std::size_t Utf8CharacterLength(std::string_view bytes);

} // namespace quillory
