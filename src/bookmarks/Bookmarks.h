#pragma once

#include "model/LinkTree.h"

#include <string>
#include <string_view>

namespace quillory {

// What reading a browser bookmarks file found.
struct BookmarksRead {
    int bookmarks = 0;       // main links, minor links and persons added
    int categories = 0;      // categories added
    bool incomplete = false; // the file was not a well-formed bookmarks file throughout
};

// Adds the bookmarks of a browser bookmarks file (the HTML format with nested <DL> folders,
// <DT><A HREF> bookmarks and <DD> descriptions) to a tree that holds the About node and the
// address book. Each folder holding bookmarks becomes a category named by its folder path
// ("Tools / Editors") and each bookmark a main link; bookmarks outside any folder go into the
// category "Other Bookmarks". A folder right after a bookmark of the same title holds that
// bookmark's minor links, and a top-level "Address Book" folder holds persons as mailto
// bookmarks: the forms WriteBookmarks (bookmarks/Writers.h) gives them. Never fails: what cannot be
// read is skipped.
BookmarksRead ReadBookmarks(std::string_view file, LinkTree& tree);

} // namespace quillory
