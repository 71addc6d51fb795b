#pragma once

// What every reader of a browser's bookmarks must give, whatever the bytes: items in pre-order
// (the first at depth 0, none deeper than one below the item before it), addresses on bookmarks
// only, texts in well-formed UTF-8, and a problem told exactly when the file was not read
// through.

#include "bookmarks/ImportedBookmarks.h"
#include "bookmarks/Utf8Text.h"

#include <cstdlib>

namespace quillory::fuzz {

inline void CheckImported(const ImportedBookmarks& read) {
    if (read.incomplete == read.problem.empty())
        std::abort();
    int depth = -1;
    for (const ImportedItem& item : read.items) {
        if (item.depth < 0 || item.depth > depth + 1)
            std::abort();
        depth = item.depth;
        if (item.kind != ImportedItem::Kind::Bookmark && !item.address.empty())
            std::abort();
        for (const std::string* text : {&item.title, &item.address, &item.description})
            if (ValidUtf8(*text) != *text)
                std::abort();
        if (item.tags < 0)
            std::abort();
    }
}

} // namespace quillory::fuzz
