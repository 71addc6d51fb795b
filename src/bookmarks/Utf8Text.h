#pragma once

#include <string>
#include <string_view>

namespace quillory {

// UTF-8 checked the way the bookmarks readers and writers need it: a character is well formed
// when it is the shortest form of a code point up to U+10FFFF that is not a surrogate.

// Whether every byte of text belongs to a well-formed UTF-8 character.
bool IsValidUtf8(std::string_view text);

// The text with each byte that starts no well-formed character replaced by U+FFFD, the
// replacement character; valid text comes back unchanged. Linear in the text's size.
std::string ValidUtf8(std::string_view text);

} // namespace quillory
