#include "bookmarks/Formats.h"

#include "bookmarks/Bookmarks.h"
#include "bookmarks/ChromiumBookmarks.h"
#include "bookmarks/FirefoxBookmarks.h"

namespace quillory {

namespace {

constexpr std::string_view SqliteMagic{"SQLite format 3\0", 16};
// How far into a file its kind is looked for.
constexpr std::size_t Sniff = 4096;

// The file after a byte order mark and white space.
std::string_view Start(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : bytes.substr(first);
}

} // namespace

BookmarksFormat FormatOf(std::string_view bytes) {
    if (bytes.starts_with(SqliteMagic))
        return BookmarksFormat::FirefoxPlaces;
    if (bytes.starts_with(MozLz4Magic))
        return BookmarksFormat::FirefoxBackup;
    const std::string_view start = Start(bytes);
    const std::string_view head = start.substr(0, Sniff);
    if (start.starts_with('{'))
        // Chromium's file has its folders under "roots"; Firefox's backup is one folder.
        return head.find("\"roots\"") != std::string_view::npos ? BookmarksFormat::Chromium
                                                                 : BookmarksFormat::FirefoxBackup;
    return BookmarksFormat::Html;
}

ImportedBookmarks ReadBookmarksFile(std::string_view bytes, const std::string& path) {
    switch (FormatOf(bytes)) {
    case BookmarksFormat::FirefoxPlaces:
        if (!path.empty())
            return ReadFirefoxPlaces(path);
        break;
    case BookmarksFormat::FirefoxBackup:
        return ReadFirefoxBackup(bytes);
    case BookmarksFormat::Chromium:
        return ReadChromiumBookmarks(bytes);
    case BookmarksFormat::Html:
        break;
    }
    return ReadHtmlBookmarks(bytes);
}

} // namespace quillory
