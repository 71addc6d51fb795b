#pragma once

#include "format/PageSettings.h"

#include <string>
#include <string_view>

#include "model/TextRules.h" // HtmlEscape

namespace quillory {

// "#RRGGBB" with upper-case digits, red first; the top byte (system colours) is ignored.
std::string HtmlColour(ColourValue colour);

// A value written inside double quotes: a double quote becomes "&quot;" so the value cannot end
// the attribute early; every other byte is written unchanged. CopyAttributeValue writes it at
// out, which has room for EscapedByteMost bytes for each byte of text, and gives its end.
std::string AttributeValue(std::string_view text);
char* CopyAttributeValue(char* out, std::string_view text);

// "" for the size text "<default>" (trimmed), else " SIZE=" and the size text as given.
std::string SizeAttribute(std::string_view sizeText);

// <FONT FACE="{trimmed face}" COLOR="{HtmlColour}"{SizeAttribute}>
std::string FontOpening(std::string_view face, ColourValue colour, std::string_view sizeText);

} // namespace quillory
