#include "bookmarks/Formats.h"

#include "bookmarks/Bookmarks.h"

namespace quillory {

ImportedBookmarks ReadBookmarksFile(std::string_view bytes) {
    return ReadHtmlBookmarks(bytes);
}

} // namespace quillory
