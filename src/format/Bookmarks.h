#pragma once

#include "document/Workspace.h"
#include "model/LinkTree.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class Prompts;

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
// bookmarks: the forms WriteBookmarks gives them. Never fails: what cannot be read is skipped.
BookmarksRead ReadBookmarks(std::string_view file, LinkTree& tree);

// The tree as a browser bookmarks file in UTF-8: categories as folders, main links as bookmarks
// with their descriptions, minor links in a folder named after their main link, persons as
// mailto bookmarks in an "Address Book" folder.
std::string WriteBookmarks(const LinkTree& tree);

// What an import tells the user when it is done.
std::string ImportReport(const BookmarksRead& read);

// What an import of a file without bookmarks tells the user; it makes nothing.
std::string NoBookmarksMessage(const std::string& path);

// Import Bookmarks: a new links file made from the bookmarks file at `path`. A file without
// bookmarks makes nothing: the user is told so and nothing is asked. Otherwise `askName` gives
// the new file's name, or nothing to stop (the name rules and overwrite question of New follow),
// `created` runs once
// the new file is listed and current, and a closing message tells what was imported. Gives false
// when nothing was made; throws Error("Cannot open file <path>").
bool ImportBookmarks(Workspace& ws, Prompts& prompts, const std::string& path,
                     const std::function<std::optional<std::string>()>& askName,
                     const std::function<void()>& created = {});
// The same under a name given beforehand.
bool ImportBookmarks(Workspace& ws, Prompts& prompts, std::string_view name,
                     const std::string& path);

// Export Bookmarks: the current tree written to `path`, replaced whole; throws
// Error("Unable to write to <path>").
void ExportBookmarks(const Workspace& ws, const std::string& path);

} // namespace quillory
