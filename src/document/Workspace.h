#pragma once

#include "document/Document.h"
#include "format/FileList.h"

#include <string>
#include <vector>

namespace quillory {

// Everything the program holds for the run: the current links file in memory, the list of links
// files and where they live. The windows show and edit it; the file commands load and save it.
struct Workspace {
    // The directory that holds the program, ending in '/'; every path is built from it.
    std::string programDir;
    // The current links file.
    LinksDocument document;
    FileList files;
    // The links file to open at start-up in place of the list's first entry, when it is listed:
    // the one that was current when the program last closed.
    std::string reopenName;
    // The installed font faces the settings offer, filled before the first load.
    std::vector<std::string> fontFaces;
};

} // namespace quillory
