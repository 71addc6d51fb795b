#pragma once

#include <string>
#include <string_view>

namespace quillory {

inline constexpr std::string_view InvalidNameMessage =
    "Name is Invalid - Characters Must be [A..Z],' ' or [0..9]";

// Every path is the program directory (ending in '/') followed by a relative part.
std::string DataFolder(const std::string& programDir);
std::string ConfigFilePath(const std::string& programDir);

struct LinksFilePaths {
    std::string treeFile;     // <data folder>/<name>.Dat
    std::string settingsFile; // <data folder>/<name>.Ini
};

// The two files of links file `name`. A name holding '/', '\' or NUL would reach outside the data
// folder and is refused with InvalidNameMessage. On a case-sensitive file system a name reaches
// an existing file whose name differs from it only in the letter case of a to z.
LinksFilePaths PathsOf(const std::string& programDir, const std::string& name);

} // namespace quillory
