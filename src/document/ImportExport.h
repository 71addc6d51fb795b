#pragma once

#include "bookmarks/Placement.h"
#include "bookmarks/Writers.h"
#include "document/Workspace.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class Prompts;

// What an import of a file without bookmarks tells the user; it makes nothing. An address book
// (a vCard file) is told to hold no e-mail addresses.
std::string NoBookmarksMessage(const std::string& path, bool addressBook = false);
// The same for an import into the open links file; it adds nothing.
std::string NoBookmarksToAddMessage(const std::string& path, bool addressBook = false);

// The report of an import for a choice of what becomes of links already in the links file.
using ImportReportFor = std::function<ImportReport(DuplicateLinks)>;
// Shows what an import is to do before anything changes and gives whether to go on. intoOpenFile
// says whether the import adds to the open links file, where `duplicates` is the choice for links
// it holds already, which the preview may change; reportFor gives the report for either choice.
using ImportPreview = std::function<bool(bool intoOpenFile, const ImportReportFor& reportFor,
                                         DuplicateLinks& duplicates)>;

// Import Bookmarks: a new links file made from the bookmarks file at `path` (read as
// ReadBookmarksFile reads it, placed as PlaceBookmarks places it). A file without bookmarks makes
// nothing: the user is told so and nothing is asked. Otherwise `preview`, when given, shows the
// report and may stop; then `askName` gives the new file's name, or nothing to stop (the name
// rules and overwrite question of New follow), `created` runs once the new file is listed and
// current, and a closing message tells the report. A name that is not taken (invalid, empty,
// or a listed name the user would not have overwritten) goes to `askAgain`, when given, with
// the reason: its answer is tried in turn, until a name is taken, or askAgain gives nothing, or
// it gives back an invalid or empty name unchanged. Without askAgain the refusal is told as New
// tells it, and the import ends. An empty first answer (the name dialog cancelled) ends it
// always. Gives false when nothing was made; throws Error("Cannot open file <path>").
using AskNameAgainFor =
    std::function<std::optional<std::string>(std::string_view reason, std::string_view refused)>;
bool ImportBookmarks(Workspace& ws, Prompts& prompts, const std::string& path,
                     const std::function<std::optional<std::string>()>& askName,
                     const std::function<void()>& created = {}, const ImportPreview& preview = {},
                     const AskNameAgainFor& askAgain = {});
// The same under a name given beforehand.
bool ImportBookmarks(Workspace& ws, Prompts& prompts, std::string_view name,
                     const std::string& path, const ImportPreview& preview = {});

// Import Bookmarks into This File: the bookmarks of the file at `path` added to the open links
// file as one change for Undo, links it holds already skipped or added as `duplicates` says (or
// the preview chooses). A file without bookmarks adds nothing and says so; a preview that stops,
// or an import with nothing left to add, changes nothing. The closing message tells the report.
// Gives whether the links file changed (it is not saved); throws Error("Cannot open file
// <path>").
bool ImportBookmarksInto(Workspace& ws, Prompts& prompts, const std::string& path,
                         const ImportPreview& preview = {},
                         DuplicateLinks duplicates = DuplicateLinks::Skip);

// Export Bookmarks: the current tree written to `path` in `format` (bookmarks/Writers.h), or in
// the format the path's extension asks for when none is given, as WriteUserFile writes: a file
// there (or where the links at path lead) replaced whole, a FIFO or a character device written
// into; throws Error("Unable to write to <path>").
void ExportBookmarks(const Workspace& ws, const std::string& path,
                     std::optional<BookmarksFormat> format = std::nullopt);

} // namespace quillory
