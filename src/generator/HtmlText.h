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

// An e-mail address as the page's script takes it, so that the address stands nowhere in the
// page's source for a harvester to find: the bytes of its UTF-8 text from last to first, each
// as two lower-case hexadecimal digits. AddressScriptDecoder undoes it.
std::string ScriptAddress(std::string_view address);
// A script function `address(h)` giving back the address ScriptAddress made, or null for one
// it cannot read.
inline constexpr std::string_view AddressScriptDecoder =
    "function address(h) { var t = ''; for (var i = h.length - 2; i >= 0; i -= 2) "
    "t += '%' + h.substr(i, 2); try { return decodeURIComponent(t); } catch (e) { return null; } }";
// What a page shows for an address only its script puts together, where no script runs.
inline constexpr std::string_view HiddenAddressText = "address hidden";

// "" for the size text "<default>" (trimmed), else " SIZE=" and the size text as given.
std::string SizeAttribute(std::string_view sizeText);

// <FONT FACE="{trimmed face}" COLOR="{HtmlColour}"{SizeAttribute}>
std::string FontOpening(std::string_view face, ColourValue colour, std::string_view sizeText);

} // namespace quillory
