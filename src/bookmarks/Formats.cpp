#include "bookmarks/Formats.h"

#include "bookmarks/Bookmarks.h"
#include "bookmarks/ChromiumBookmarks.h"
#include "bookmarks/FirefoxBookmarks.h"
#include "bookmarks/MarkdownList.h"
#include "bookmarks/VCard.h"
#include "bookmarks/Xbel.h"

#include <algorithm>
#include <cctype>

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

bool Contains(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

} // namespace

ImportFormat FormatOf(std::string_view bytes) {
    if (bytes.starts_with(SqliteMagic))
        return ImportFormat::FirefoxPlaces;
    if (bytes.starts_with(MozLz4Magic))
        return ImportFormat::FirefoxBackup;
    const std::string_view start = Start(bytes);
    if (StartsWithVCard(start))
        return ImportFormat::VCard;
    const std::string_view head = start.substr(0, Sniff);
    if (start.starts_with('{'))
        // Chromium's file has its folders under "roots"; Firefox's backup is one folder.
        return Contains(head, "\"roots\"") ? ImportFormat::Chromium : ImportFormat::FirefoxBackup;
    if (start.starts_with('<')) {
        // Lists of links in Markdown often begin with markup of their own (a centred title,
        // badges); a bookmarks file names itself or begins its lists soon.
        if (Contains(head, "NETSCAPE-Bookmark-file") || Contains(head, "<dl") ||
            Contains(head, "<dt>"))
            return ImportFormat::Html;
        if (Contains(head, "<xbel"))
            return ImportFormat::Xbel;
        if (Contains(head, "<!DOCTYPE html") || Contains(head, "<html"))
            return ImportFormat::Html;
    }
    return ImportFormat::Markdown;
}

ImportedBookmarks ReadBookmarksFile(std::string_view bytes, const std::string& path) {
    switch (FormatOf(bytes)) {
    case ImportFormat::FirefoxPlaces:
        if (!path.empty())
            return ReadFirefoxPlaces(path);
        break;
    case ImportFormat::FirefoxBackup:
        return ReadFirefoxBackup(bytes);
    case ImportFormat::Chromium:
        return ReadChromiumBookmarks(bytes);
    case ImportFormat::Xbel:
        return ReadXbel(bytes);
    case ImportFormat::Markdown:
        return ReadMarkdownList(bytes);
    case ImportFormat::VCard:
        return ReadVCards(bytes);
    case ImportFormat::Html:
        break;
    }
    return ReadHtmlBookmarks(bytes);
}

} // namespace quillory
