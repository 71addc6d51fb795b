#pragma once

#include "bookmarks/ImportedBookmarks.h"

#include <string>
#include <vector>

namespace quillory::test {

// Whether the tests run under AddressSanitizer, where times say nothing of the program's speed:
// its checks cost the readers' own code several times over, and with strict_string_checks each
// strcspn md4c makes is measured to the end of the text it lies in.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

// The items a reader gave, one row each: "depth kind title" with " <address>" for a bookmark,
// " - description" when there is one, and the counted marks in brackets: "1 B Qt <https://qt.io/>
// - Toolkit [icon dated tags=2]". Kinds are F, B and S; a toolbar folder is "F+".
inline std::vector<std::string> ItemRows(const ImportedBookmarks& read) {
    std::vector<std::string> rows;
    for (const ImportedItem& item : read.items) {
        std::string row = std::to_string(item.depth) + ' ';
        switch (item.kind) {
        case ImportedItem::Kind::Folder:
            row += item.toolbar ? "F+" : "F";
            break;
        case ImportedItem::Kind::Bookmark:
            row += 'B';
            break;
        case ImportedItem::Kind::Separator:
            row += 'S';
            break;
        }
        if (!item.title.empty())
            row += ' ' + item.title;
        if (item.kind == ImportedItem::Kind::Bookmark)
            row += " <" + item.address + '>';
        if (!item.description.empty())
            row += " - " + item.description;
        std::string marks;
        if (item.icon)
            marks += " icon";
        if (item.dated)
            marks += " dated";
        if (item.tags > 0)
            marks += " tags=" + std::to_string(item.tags);
        if (!marks.empty())
            row += " [" + marks.substr(1) + ']';
        rows.push_back(row);
    }
    return rows;
}

} // namespace quillory::test
