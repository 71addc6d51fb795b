#pragma once

#include "bookmarks/ImportedBookmarks.h"

#include <string_view>

namespace quillory {

// Reads the `Bookmarks` file of a Chromium-family browser's profile (Chromium, Chrome, Brave,
// Vivaldi, Edge): JSON whose "roots" hold the bookmarks bar (the toolbar), the other bookmarks
// and the mobile ("synced") bookmarks, each a top-level folder in that order, then any other
// root a browser of the family adds. Folders ("type": "folder") hold their "children"; a
// bookmark ("type": "url") has a "name", a "url" and a "date_added"; a description comes from
// its "meta_info" (Vivaldi keeps one there). Never fails: a damaged file gives what was read
// before the damage, with `incomplete` and `problem` set.
ImportedBookmarks ReadChromiumBookmarks(std::string_view file);

} // namespace quillory
