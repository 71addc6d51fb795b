#pragma once

#include <string>
#include <string_view>

namespace quillory {

// The site's favicon.ico: the program's own icon, at 16, 32 and 48 pixels.
std::string ProgramFavicon();

// A favicon.ico made from the bytes of the icon a user picked: an ICO file as it is, a PNG file
// inside an ICO (as browsers read it). Anything else throws Error naming `path`.
std::string FaviconFrom(std::string_view bytes, const std::string& path);

} // namespace quillory
