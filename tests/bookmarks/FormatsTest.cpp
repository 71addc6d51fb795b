// Each kind of bookmarks file is told from its own bytes, whatever its name, and read by its
// own reader.
#include "BrowserFixtures.h"
#include "TestSupport.h"

#include "bookmarks/Bookmarks.h"
#include "bookmarks/ChromiumBookmarks.h"
#include "bookmarks/FirefoxBookmarks.h"
#include "bookmarks/Formats.h"
#include "bookmarks/MarkdownList.h"
#include "bookmarks/VCard.h"
#include "bookmarks/Xbel.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using test::Lines;
using test::TempDir;

TEST(Formats, EachFileIsReadByItsOwnReader) {
    TempDir dir;
    // Names that say nothing, or something wrong: only the bytes count.
    const std::string places = dir.path() + "bookmarks.html";
    // The database must be on disk before the table of cases is built, because the table both
    // reads its bytes and opens it by its path.
    test::WriteDatabase(places, std::string(test::FirefoxSchema) + test::FirefoxSampleRows);
    const std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Web</H3>\n"
                             "<DL><p>\n<DT><A HREF=\"https://example.org/\">Example</A>\n"
                             "</DL><p>\n</DL><p>\n";
    const std::string xbel = "<?xml version=\"1.0\"?>\n<!DOCTYPE xbel>\n<xbel version=\"1.0\">\n"
                             "<folder><title>Web</title><bookmark href=\"https://example.org/\">"
                             "<title>Example</title></bookmark></folder></xbel>\n";
    // An awesome list that begins with markup of its own, as many do.
    const std::string markdown = "<div align=\"center\"><img src=\"logo.svg\"></div>\n\n"
                                 "# Awesome Things\n\n## Tools\n\n"
                                 "- [Vim](https://www.vim.org/) - The editor.\n";
    // The blank first line and the lower-case "begin:vcard" are deliberate: a card has to be
    // recognised with either.
    const std::string vcard = "\r\nbegin:vcard\r\nVERSION:4.0\r\nFN:Ada\r\n"
                              "EMAIL:ada@example.org\r\nEND:VCARD\r\n";
    // The expected lines come from calling each format's reader directly, so the table checks the
    // choice of reader and not what the reader makes of the file. The byte order mark and .jsonlz4
    // cases expect the lines of the plain text, as their wrapping must change nothing.
    const struct {
        const char* name;
        std::string bytes;
        ImportFormat format;
        std::vector<std::string> lines;
    } cases[] = {
        {"HTML", html, ImportFormat::Html, Lines(ReadHtmlBookmarks(html))},
        {"XBEL", xbel, ImportFormat::Xbel, Lines(ReadXbel(xbel))},
        {"Markdown", markdown, ImportFormat::Markdown, Lines(ReadMarkdownList(markdown))},
        {"Chromium", test::ChromiumSampleBookmarks(), ImportFormat::Chromium,
         Lines(ReadChromiumBookmarks(test::ChromiumSampleBookmarks()))},
        {"Chromium after a byte order mark", "\xEF\xBB\xBF\n " + test::ChromiumSampleBookmarks(),
         ImportFormat::Chromium, Lines(ReadChromiumBookmarks(test::ChromiumSampleBookmarks()))},
        {"Firefox backup", test::FirefoxSampleBackup(), ImportFormat::FirefoxBackup,
         Lines(ReadFirefoxBackup(test::FirefoxSampleBackup()))},
        {"Firefox .jsonlz4", test::MozLz4(test::FirefoxSampleBackup()), ImportFormat::FirefoxBackup,
         Lines(ReadFirefoxBackup(test::FirefoxSampleBackup()))},
        {"places.sqlite", test::ReadBytes(places), ImportFormat::FirefoxPlaces,
         Lines(ReadFirefoxPlaces(places))},
        {"vCard", vcard, ImportFormat::VCard, Lines(ReadVCards(vcard))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatOf(c.bytes), c.format);
        // The database's path goes along with every case. A vCard passed with it must still be
        // read from its own bytes, and only the places.sqlite case needs the path.
        const ImportedBookmarks read = ReadBookmarksFile(c.bytes, places);
        EXPECT_FALSE(read.incomplete) << read.problem;
        // Without this, two empty readings would compare equal and a reader that finds nothing
        // would pass.
        EXPECT_FALSE(c.lines.empty());
        EXPECT_EQ(Lines(read), c.lines);
    }
}

// Files of no kind the program knows find no bookmarks; nor does a database without its path.
TEST(Formats, WhatIsNoKnownFileFindsNothing) {
    // The last text needs its length spelled out, since it holds a zero byte: 15 characters, the
    // zero and 7 more make 23. Built without the length it would end before the zero, and the
    // 16-byte SQLite header would be incomplete.
    for (const std::string& bytes :
         {std::string(), std::string("plain text\n"), std::string("{\"not\": \"bookmarks\"}"),
          std::string("SQLite format 3\0garbage", 23)}) {
        const ImportedBookmarks read = ReadBookmarksFile(bytes);
        // Only the absence of items is checked; whether such a file also counts as incomplete is
        // left open here.
        EXPECT_TRUE(read.items.empty()) << bytes;
    }
}

} // namespace
} // namespace quillory
