#pragma once

#include "bookmarks/ImportedBookmarks.h"

#include <string_view>

namespace quillory {

// The bookmarks of a file of any format the program reads, the format told from the file's own
// bytes: the one place where formats are chosen. Today that is the browsers' HTML bookmarks
// file, which every other file is read as.
ImportedBookmarks ReadBookmarksFile(std::string_view bytes);

} // namespace quillory
