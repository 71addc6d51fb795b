#pragma once

#include "bookmarks/ImportedBookmarks.h"
#include "model/LinkTree.h"

#include <string>
#include <string_view>

namespace quillory {

// The bookmarks of a browser bookmarks file (the HTML format with nested <DL> folders, <DT><H3>
// folder headings, <DT><A HREF> bookmarks, <DD> descriptions and <HR> separators), as browsers
// and bookmark services write it: with or without the outer list (Safari has none), descriptions
// as <DD> text (markup and links in it left out) or as a DESCRIPTION attribute (Scuttle). Texts
// come in UTF-8 from the character set the file declares, every named reference of HTML decoded.
// Never fails: what cannot be read is left out, and a file that is not a well-formed bookmarks
// file throughout comes back incomplete with the reason. Linear in the file's size, without
// recursion along its depth.
ImportedBookmarks ReadHtmlBookmarks(std::string_view file);

} // namespace quillory
