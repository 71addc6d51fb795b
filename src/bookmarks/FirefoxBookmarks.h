#pragma once

#include "bookmarks/ImportedBookmarks.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Firefox keeps its bookmarks in the profile's database, places.sqlite, and makes backups of
// them in the profile's bookmarkbackups folder: JSON (bookmarks-YYYY-MM-DD.json) or the same
// compressed with LZ4 (.jsonlz4). Each reader gives Firefox's top-level folders (Bookmarks Menu,
// Bookmarks Toolbar, the toolbar; Other Bookmarks; Mobile Bookmarks) at depth 0, in Firefox's
// order, named in English as an English Firefox shows them. The tags folder holds tags, not
// folders of bookmarks: it gives each bookmark's count of tags and no items. Never fails: what
// could not be read is said in `problem`, with `incomplete` set.

// The bookmarks of a places.sqlite database, read without disturbing a running Firefox: the
// database and its write-ahead log (where Firefox keeps the latest changes while it runs) are
// copied into a private temporary folder and the copy is read; when they cannot be copied, the
// file itself is opened as one that nothing changes. Nothing is ever written to the profile.
ImportedBookmarks ReadFirefoxPlaces(const std::string& path);

// A bookmarks backup in either form, told apart by the LZ4 form's magic bytes.
ImportedBookmarks ReadFirefoxBackup(std::string_view file);

// The magic bytes that start a .jsonlz4 file, before the size of the JSON and its LZ4 block.
inline constexpr std::string_view MozLz4Magic{"mozLz40\0", 8};
// The largest JSON a .jsonlz4 file may claim to hold: a backup many times that of the most
// bookmarks anybody keeps.
inline constexpr std::size_t MaxMozLz4Size = std::size_t{256} << 20;

// The JSON inside a .jsonlz4 file; nothing, with the reason in `problem`, when it cannot be
// had. A block that is cut short or damaged gives what it held before the damage, with the
// reason in `problem` too.
std::optional<std::string> DecompressMozLz4(std::string_view file, std::string& problem);

} // namespace quillory
