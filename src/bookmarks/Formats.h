#pragma once

#include "bookmarks/ImportedBookmarks.h"

#include <string>
#include <string_view>

namespace quillory {

// The kinds of bookmarks files the program reads.
enum class ImportFormat {
    Html,          // the browsers' HTML bookmarks file
    Xbel,          // XBEL, as KDE, GNOME, Otter and floccus keep bookmarks
    Markdown,      // a Markdown list of links; every text file of no other kind is read so
    Chromium,      // Chromium's (Chrome's, Brave's, Vivaldi's, Edge's) Bookmarks file
    FirefoxBackup, // a Firefox bookmarks backup, .json or .jsonlz4
    FirefoxPlaces, // a Firefox profile's places.sqlite
    VCard,         // an address book of vCards (.vcf)
};

// The kind of a bookmarks file, told from its own bytes, never from its name.
ImportFormat FormatOf(std::string_view bytes);

// The bookmarks of a file of any format the program reads, the format told from the file's own
// bytes: the one place where formats are chosen. A database is read from `path`, where it lies.
ImportedBookmarks ReadBookmarksFile(std::string_view bytes, const std::string& path = {});

} // namespace quillory
