#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

// One folder, bookmark or separator of a collection of bookmarks as another program keeps it.
struct ImportedItem {
    enum class Kind : std::uint8_t { Folder, Bookmark, Separator };
    Kind kind = Kind::Bookmark;
    // 0 at the top of the collection; an item's children follow it at depth + 1.
    int depth = 0;
    // Texts in UTF-8 as the other program meant them: character references decoded, bytes that
    // are not valid in the file's character set never among them.
    std::string title;
    std::string address; // bookmarks only
    std::string description;
    // A folder the browser shows as its bookmarks toolbar.
    bool toolbar = false;
    // What a links file cannot hold, counted for the import's report.
    int tags = 0;
    bool icon = false;
    bool dated = false;
};

// What a reader found in a file of any format: its items in file order (each folder before what
// it holds, that is in pre-order), ready to be placed into a links file.
struct ImportedBookmarks {
    std::vector<ImportedItem> items;
    // The file ended early or was not well formed throughout: what came before is kept.
    bool incomplete = false;
    // Why, in the user's words, when incomplete.
    std::string problem;
    // What the file held that is neither folder, bookmark nor separator and was left out: XBEL's
    // aliases, a Markdown list's items without a link. Counted for the import's report.
    int leftOut = 0;
    // For an address book (a vCard file): the cards read, and those left out for want of an
    // e-mail address. A card gives a bookmark for each of its addresses.
    int cards = 0;
    int cardsWithoutAddress = 0;
};

// How many bookmarks a reader found (folders and separators not counted).
inline std::size_t BookmarkCount(const ImportedBookmarks& read) {
    return static_cast<std::size_t>(std::ranges::count_if(read.items, [](const ImportedItem& item) {
        return item.kind == ImportedItem::Kind::Bookmark;
    }));
}

} // namespace quillory
