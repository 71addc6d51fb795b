#pragma once

#include "bookmarks/ImportedBookmarks.h"

#include <string_view>

namespace quillory {

// The bookmarks of an XBEL 1.0 file (the XML Bookmark Exchange Language, as KDE, GNOME, Otter
// and floccus write it): each folder with its title and description, each bookmark with its
// address, title and description, and separators, in file order. A folder marked toolbar="yes"
// (KDE's mark of its toolbar folder) is the toolbar. Icons (an icon attribute, an icon in the
// metadata), dates (added, modified, visited) and the groups GNOME files bookmarks in (as tags)
// are counted; aliases are left out, counted in leftOut.
//
// A file that declares entities of its own in its DOCTYPE is refused before any of them could
// grow: entity tricks such as the "billion laughs" never expand, and external entities are
// never fetched. A file that is not well-formed XML gives what came before the fault, with
// incomplete set and the problem told. Texts come out in UTF-8: a file without a declared
// character set, or declared UTF-8, has bytes that are not UTF-8 replaced by U+FFFD; other
// character sets are decoded as the file declares them.
ImportedBookmarks ReadXbel(std::string_view file);

} // namespace quillory
