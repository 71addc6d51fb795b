#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quillory {

// The text, in UTF-8, of an HTML5 named character reference given without its '&' and ';'
// ("amp", "eacute", "NotEqualTilde"); nothing for a name HTML does not know. Letter case counts.
std::optional<std::string_view> NamedCharacterReference(std::string_view name);

// The length of the longest name NamedCharacterReference knows.
std::size_t LongestReferenceName();

} // namespace quillory
