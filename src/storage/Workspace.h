#pragma once

#include "model/LinkTree.h"
#include "storage/FileList.h"
#include "storage/PageSettings.h"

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
    // The tree has changes that are not saved yet.
    bool modified = false;
    // The installed font faces the settings offer, filled before the first load.
    std::vector<std::string> fontFaces;
    // Files on disk whose content this run could not read in full; a save keeps a copy of such a
    // file (".bak" appended) before it replaces it.
    std::set<std::string> unreadFiles;
};

} // namespace quillory
