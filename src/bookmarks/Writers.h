#pragma once

#include "model/LinkTree.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The formats a links file is exported to.
enum class BookmarksFormat { Html, Xbel, Markdown, VCard };

// The format a file's name asks for by its extension, letter case aside: ".xbel" XBEL, ".md" and
// ".markdown" a Markdown list, ".vcf" and ".vcard" the address book as vCards, anything else the
// browsers' HTML bookmarks file.
BookmarksFormat BookmarksFormatOfPath(std::string_view path);
// The format named "html", "xbel", "markdown" or "vcard" (letter case aside), or nothing.
std::optional<BookmarksFormat> BookmarksFormatNamed(std::string_view name);

// Every writer walks the tree alike. A category named by a folder path ("Dev / PHP") becomes
// nested folders (Dev holding PHP), and consecutive categories sharing the start of their paths
// share those folders, so that a browser reading the export shows the tree the import of its
// own file gave. A top-level folder named as a browser's bookmarks toolbar ("Bookmarks Toolbar",
// "Bookmarks bar", "Favorites bar", letter case aside) is written as the toolbar folder. Main
// links are bookmarks with their descriptions ("No Desc" is none), minor links follow their
// main link, and persons are mailto bookmarks in an "Address Book" folder. The About node is the
// program's own and is not written.

// The browsers' HTML bookmarks file in UTF-8; minor links in a folder named after their main link
// right after it, the toolbar folder marked PERSONAL_TOOLBAR_FOLDER.
std::string WriteBookmarks(const LinkTree& tree);

// An XBEL 1.0 file in UTF-8; minor links as in the HTML file, the toolbar folder marked
// toolbar="yes" as KDE's bookmarks mark it.
std::string WriteXbel(const LinkTree& tree);

// A Markdown list in UTF-8, as the "awesome" lists are written: the title "Bookmarks", a heading
// for each folder (nested folders one level deeper, down to the sixth level, whose heading then
// names the rest of the path), "- [Title](address) - Description." for each bookmark with its
// minor links as nested items. Markdown's special characters are escaped so that ReadMarkdownList
// gives back the same texts; a description ending without ".", "!", "?" or "…" gets a final
// period, which the reader takes away again.
std::string WriteMarkdownList(const LinkTree& tree);

std::string WriteBookmarksAs(const LinkTree& tree, BookmarksFormat format);

} // namespace quillory
