#pragma once

// Bookmark stores as the browsers write them, made by the tests: Firefox's places.sqlite with
// Firefox's own schema, its JSON backup and the same as .jsonlz4 (LZ4, as Firefox packs it),
// and a Chromium-family Bookmarks file. The samples hold nested folders, descriptions,
// separators, tags, the toolbar, addresses of other schemes (place: queries, javascript:) and
// texts in several scripts.

#include "bookmarks/ImportedBookmarks.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillory::test {

// The tables and indexes of places.sqlite as Firefox (version 115 and on) creates them.
extern const char* const FirefoxSchema;
// places.sqlite of an older Firefox (before version 71): descriptions as annotations, icons in
// moz_favicons, the roots named in moz_bookmarks_roots.
extern const char* const OldFirefoxSchema;

// The sample's rows for FirefoxSchema.
extern const char* const FirefoxSampleRows;

// Makes a database at path from these SQL statements; throws std::runtime_error on a failure.
void WriteDatabase(const std::string& path, std::string_view sql);

// The sample as Firefox backs it up (bookmarks-YYYY-MM-DD.json) and as a Chromium Bookmarks file.
std::string FirefoxSampleBackup();
std::string ChromiumSampleBookmarks();

// JSON packed as Firefox packs a .jsonlz4 file: the magic, the size, one LZ4 block.
std::string MozLz4(std::string_view json);

// A home folder with a Firefox installation of two profiles (profiles.ini names the default in
// an [Install] section; "default-release", the default, holds the sample's places.sqlite,
// "default" has no database yet) and a Chromium one whose Local State names its profiles
// ("Default", "Person 1", holds the sample's Bookmarks; "Profile 2", "Работа", the one last
// used, has none yet; "System Profile" is the browser's own, no user's profile).
void MakeBrowserHome(const std::string& home);

// The sample's items as each of those stores gives them, one line each (see Lines).
std::vector<std::string> FirefoxSampleLines();
std::vector<std::string> ChromiumSampleLines();

// Each item on a line: depth, kind (F, B, S), title, then what it has besides: "| address",
// "| description", "toolbar", "tags N", "icon", "dated".
std::vector<std::string> Lines(const ImportedBookmarks& read);

} // namespace quillory::test
