#pragma once

#include "bookmarks/Bookmarks.h"
#include "document/Workspace.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class Prompts;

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

// Export Bookmarks: the current tree written to `path` as WriteUserFile writes: a file there
// (or where the links at path lead) replaced whole, a FIFO or a character device written into;
// throws Error("Unable to write to <path>").
void ExportBookmarks(const Workspace& ws, const std::string& path);

} // namespace quillory
