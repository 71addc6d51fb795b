#pragma once

#include "bookmarks/ImportedBookmarks.h"

#include <string_view>

namespace quillory {

// The bookmarks of a Markdown list, as "awesome" lists and WriteMarkdownList write them, read
// with md4c's CommonMark parser:
// - a heading is a folder, nested in the headings before it of a lower level; the one level-1
//   heading a file starts with is its title, no folder; a heading under which no bookmark comes
//   gives no folder;
// - a list item "[Title](address)" is a bookmark, the text after the link its description
//   (without the " - ", " – ", " — " or ": " before it and a final period after it, which a
//   list writes after every description, but an escaped "\." kept);
// - items nested under a bookmark's item are its minor links: a folder of the bookmark's title
//   right after it holds them, the form the placement reads as minor links;
// - links within the page ("[Section](#section)", a table of contents) are no bookmarks; list
//   items without a link are left out, counted in leftOut, and the items nested in them stand
//   where they would have;
// - "[Name](mailto:...)" items under a heading "Address Book" are its persons.
// A file that is not UTF-8 throughout is taken as Windows-1252 when nothing in it is UTF-8, and
// otherwise has its stray bytes replaced by U+FFFD. Never recursive along the file's nesting.
ImportedBookmarks ReadMarkdownList(std::string_view file);

} // namespace quillory
