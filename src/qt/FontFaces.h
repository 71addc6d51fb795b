#pragma once

#include <string>
#include <vector>

namespace quillory {

// The installed font faces as the program offers them (needs a QGuiApplication).
std::vector<std::string> InstalledFontFaces();

} // namespace quillory
