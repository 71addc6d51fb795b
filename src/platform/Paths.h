#pragma once

#include <string>
#include <string_view>

namespace quillory {

inline constexpr std::string_view InvalidNameMessage =
    "Name is Invalid - Characters Must be [A..Z],' ' or [0..9]";

// Every path is the program directory (ending in '/') followed by a relative part.
std::string DataFolder(const std::string& programDir);
std::string ConfigFilePath(const std::string& programDir);

// What a command says when another program holds the lock of the config file's folder.
inline constexpr std::string_view FileListBusyMessage =
    "The List of Links Files is being saved by another Quillory - Try Again";

// Refuses, with InvalidNameMessage, a links-file name holding '/', '\' or NUL: as part of a file
// name it would reach outside its folder.
void CheckNameStaysInFolder(const std::string& name);

struct LinksFilePaths {
    std::string treeFile;     // <data folder>/<name>.Dat
    std::string settingsFile; // <data folder>/<name>.Ini
};

// The two files of links file `name`, after CheckNameStaysInFolder. On a case-sensitive file system
// a name reaches an existing pair whose names differ from it only in the letter case of a to z;
// the two files always belong to one pair, never to two names that differ in letter case.
LinksFilePaths PathsOf(const std::string& programDir, const std::string& name);

// The folder that holds the running executable, ending in '/', in the system's own bytes.
std::string ExecutableFolder();

} // namespace quillory
