#pragma once

#include "format/FileList.h"
#include "format/PageSettings.h"
#include "format/Windows1252.h"
#include "model/History.h"
#include "model/LinkTree.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory {

// Everything the program holds for the run: the current links file in memory, the list of links
// files and where they live. The windows show and edit it; the file commands load and save it.
struct Workspace {
    // The directory that holds the program, ending in '/'; every path is built from it.
    std::string programDir;
    LinkTree tree;
    PageSettings settings;
    FileList files;
    // The links file to open at start-up in place of the list's first entry, when it is listed:
    // the one that was current when the program last closed.
    std::string reopenName;
    // The tree has changes that are not saved yet.
    bool modified = false;
    // The character set the links file is stored in. Texts in memory are UTF-8 whatever it is.
    TextCharset charset = TextCharset::Windows1252;
    // The changes made since the links file was loaded, for Undo and Redo.
    History history;
    // The installed font faces the settings offer, filled before the first load.
    std::vector<std::string> fontFaces;
    // Files on disk whose content this run could not read in full; a save keeps a copy of such a
    // file (".bak" appended) before it replaces it.
    std::set<std::string> unreadFiles;

    // What the current links file's two files on disk were when this run last loaded or saved
    // them: a save that finds them otherwise asks before it overwrites another program's save.
    struct FileStamp {
        bool exists = false;
        unsigned long long device = 0, inode = 0, size = 0;
        long long modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct PairStamp {
        std::string name; // upper-cased: names in other letter case are the same links file
        FileStamp tree, settings;
        bool operator==(const PairStamp&) const = default;
    };
    std::optional<PairStamp> onDisk;
};

} // namespace quillory
