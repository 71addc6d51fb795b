#pragma once

// What every reader of bookmarks promises of what it gives, whatever the file: items in
// pre-order (each one at most one level below the one before it, the first at the top), texts in
// UTF-8, and a problem told whenever the file was not read whole.
#include "bookmarks/ImportedBookmarks.h"
#include "bookmarks/Utf8Text.h"

#include <cstdlib>

namespace quillory::fuzz {

inline void CheckImported(const ImportedBookmarks& read) {
    int depth = -1;
    for (const ImportedItem& item : read.items) {
        if (item.depth < 0 || item.depth > depth + 1)
            std::abort();
        depth = item.depth;
        if (!IsValidUtf8(item.title) || !IsValidUtf8(item.address) ||
            !IsValidUtf8(item.description))
            std::abort();
        if (item.kind != ImportedItem::Kind::Bookmark && !item.address.empty())
            std::abort();
    }
    if (read.incomplete == read.problem.empty() || !IsValidUtf8(read.problem) || read.leftOut < 0)
        std::abort();
}

} // namespace quillory::fuzz
