/*
 * Feeds Markdown text to ReadMarkdownList and compares the result with expected rows by way of
 * ItemRows, so a wrong depth, kind, title, address or description shows as a differing line of
 * text. One test reads a whole README, a table of small files takes the forms of Markdown one by
 * one, and a last test builds very deep and very long input. Besides the rows, the tests check
 * leftOut, the count of items dropped for want of a link, and incomplete, which must stay false.
 */
#include "ImportedRows.h"

#include "bookmarks/MarkdownList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace quillory {
namespace {

using test::ItemRows;
using Rows = std::vector<std::string>;

// A README shaped as the "awesome" lists are: a title with a badge, a quote, a table of contents
// of links within the page, sections with nested sub-sections, items with nested items, the
// separators such lists use, an item without a link, and a License section of a badge alone.
const std::string AwesomeList =
    R"(# Awesome Qt [![Awesome](https://awesome.re/badge.svg)](https://awesome.re)

> A curated list of awesome Qt things.

[![Build](https://ci.example/badge.svg)](https://ci.example/)

## Contents

- [Libraries](#libraries)
  - [Networking](#networking)
- [Tools](#tools)
- [License](#license)

## Libraries

- [KDE Frameworks](https://develop.kde.org/) - Addons to Qt.
  - [KIO](https://api.kde.org/kio) - Network transparent access.
- [Qt Creator](https://www.qt.io/ide) – The IDE of Qt!

### Networking

- [QtHttpServer](https://doc.qt.io/qt-6/qthttpserver.html): A small HTTP server.
- Not a link, just text.
- [libcurl](https://curl.se/) - Transfers\. With a *kept* period\.

## Tools

* [Clazy](https://invent.kde.org/sdk/clazy) - Static checks for Qt code.

1. [GammaRay](https://www.kdab.com/gammaray) - Introspection.

## License

[![CC0](https://licensebuttons.net/p/zero/1.0/88x31.png)](https://creativecommons.org/publicdomain/zero/1.0/)
)";

TEST(MarkdownList, AnAwesomeListGivesItsSectionsAndLinks) {
    const ImportedBookmarks read = ReadMarkdownList(AwesomeList);
    // The sole level-1 heading gives no folder, so the level-2 sections stand at depth 0. KDE
    // Frameworks comes twice because it has a nested list: first the bookmark, then a folder of
    // the same title that holds KIO. Contents and License give no row. A closing period is dropped
    // from a description, but the one libcurl has, written with a backslash, stays, as does the
    // exclamation mark of Qt Creator.
    EXPECT_EQ(ItemRows(read),
              (Rows{"0 F Libraries", "1 B KDE Frameworks <https://develop.kde.org/> - Addons to Qt",
                    "1 F KDE Frameworks",
                    "2 B KIO <https://api.kde.org/kio> - Network transparent access",
                    "1 B Qt Creator <https://www.qt.io/ide> - The IDE of Qt!", "1 F Networking",
                    "2 B QtHttpServer <https://doc.qt.io/qt-6/qthttpserver.html> - A small HTTP "
                    "server",
                    "2 B libcurl <https://curl.se/> - Transfers. With a kept period.", "0 F Tools",
                    "1 B Clazy <https://invent.kde.org/sdk/clazy> - Static checks for Qt code",
                    "1 B GammaRay <https://www.kdab.com/gammaray> - Introspection"}));
    // Counts the plain-text item under Networking; the links within the page and the badges go
    // without adding to it.
    EXPECT_EQ(read.leftOut, 1);
    EXPECT_FALSE(read.incomplete);
}

struct MarkdownCase {
    const char* what;
    std::string file;
    Rows rows;
    // With 0 as the default, a case that gives no count still demands that nothing was left out.
    int leftOut = 0;
};

// Holds no state, but TEST_P and INSTANTIATE_TEST_SUITE_P must both name this class for the cases
// to reach the test.
class MarkdownForms : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(MarkdownForms, GiveTheirFoldersAndBookmarks) {
    const ImportedBookmarks read = ReadMarkdownList(GetParam().file);
    EXPECT_EQ(ItemRows(read), GetParam().rows);
    EXPECT_EQ(read.leftOut, GetParam().leftOut);
    // Holds for the cases with stray bytes or without a list too: such input does not make the
    // read incomplete.
    EXPECT_FALSE(read.incomplete);
}

// Depth follows the open headings, not the level number: D, level 4 under C, gets depth 1, and E,
// level 2, closes D and gets depth 1 too. Minor and Deeper share depth 1, since deeper nesting is
// flattened into the one folder of Main. Bytes that are not UTF-8 make the Windows-1252 file be
// read as such, while a file with a valid character beside the stray byte stays UTF-8 and gets
// U+FFFD for the bad byte and the NUL. That text needs its length of 25, as a plain literal would
// end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    MarkdownList, MarkdownForms,
    ::testing::Values(
        MarkdownCase{"headings nest by their levels, a skipped level too; two level-1 headings "
                     "are folders",
                     "# A\n\n## B\n\n- [x](https://x/)\n\n# C\n\n#### D\n\n- [y](https://y/)\n"
                     "\n## E\n\n- [z](https://z/)\n",
                     {"0 F A", "1 F B", "2 B x <https://x/>", "0 F C", "1 F D",
                      "2 B y <https://y/>", "1 F E", "2 B z <https://z/>"}},
        MarkdownCase{
            "a title after loose links; setext headings",
            "- [x](https://x/)\n\nTitle\n=====\n\n- [y](https://y/)\n\nPart\n----\n\n"
            "- [z](https://z/)\n",
            {"0 B x <https://x/>", "0 B y <https://y/>", "0 F Part", "1 B z <https://z/>"}},
        MarkdownCase{"escaped specials and references in titles, addresses and descriptions",
                     "- [a \\[b\\] \\*c\\* &amp; \\<d\\> `e`](https://x/?a=1&amp;b=\\(2\\)) - "
                     "Caf&#xE9; &#x1F600; \\_f\\_ (g) \\& &amp;amp;.\n"
                     "- [spaced](<https://x/a b>)\n",
                     {"0 B a [b] *c* & <d> e <https://x/?a=1&b=(2)> - Caf\xC3\xA9 \xF0\x9F\x98\x80 "
                      "_f_ (g) & &amp;",
                      "0 B spaced <https://x/a b>"}},
        MarkdownCase{
            "nested items: minor links, those deeper too; an item without a link leaves "
            "its nested items where it stood",
            "- [Main](https://m/) - M.\n  - [Minor](https://n/)\n    - [Deeper](https://o/)"
            "\n- Group without a link\n  - [Inside](https://p/)\n",
            {"0 B Main <https://m/> - M", "0 F Main", "1 B Minor <https://n/>",
             "1 B Deeper <https://o/>", "0 B Inside <https://p/>"},
            1},
        MarkdownCase{"persons in the address book",
                     "# Bookmarks\n\n## Address Book\n\n- [Ada Lovelace](mailto:ada@example.org) "
                     "- Notes on the engine.\n",
                     {"0 F Address Book",
                      "1 B Ada Lovelace <mailto:ada@example.org> - Notes on the engine"}},
        MarkdownCase{"loose items, reference links, autolinks and emphasis around a link",
                     "- [Ref][r] - From a reference.\n\n  More text of the item.\n\n"
                     "- <https://auto.example/>\n\n- **[Bold](https://b/)** - Strong.\n\n"
                     "[r]: https://ref.example/\n",
                     {"0 B Ref <https://ref.example/> - From a reference",
                      "0 B https://auto.example/ <https://auto.example/>",
                      "0 B Bold <https://b/> - Strong"}},
        MarkdownCase{"text that is no list: paragraphs, code, tables and quotes",
                     "[Para](https://para/)\n\n```\n- [Code](https://code/)\n```\n\n"
                     "| [Cell](https://cell/) |\n|---|\n\n> - [Quoted](https://q/)\n",
                     {"0 B Quoted <https://q/>"}},
        MarkdownCase{"a file in Windows-1252",
                     "- [Caf\xE9](https://c/) - \x80 sign\n",
                     {"0 B Caf\xC3\xA9 <https://c/> - \xE2\x82\xAC sign"}},
        MarkdownCase{"UTF-8 with a stray byte and a NUL",
                     std::string("- [\xC3\xA9\xFF](https://c/) - a\0b\n", 25),
                     {"0 B \xC3\xA9\xEF\xBF\xBD <https://c/> - a\xEF\xBF\xBD"
                      "b"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Lists and quotes nested as deep as the file allows are read without recursion, and a large
// list in time that grows with its size alone.
TEST(MarkdownList, DeepAndLargeFilesReadInLinearTime) {
    constexpr int Depth = 20000;
    std::string deep;
    // Each pass opens a list inside the item before it, all on one line. The quote marks of the
    // second line end these lists and nest as deep again.
    for (int level = 0; level < Depth; ++level)
        deep += "- ";
    deep += "[Deep](https://deep/)\n";
    for (int level = 0; level < Depth; ++level)
        deep += '>';
    deep += " - [Quoted](https://q/)\n";
    const ImportedBookmarks nested = ReadMarkdownList(deep);
    EXPECT_FALSE(nested.incomplete) << nested.problem;
    // Levels without a link of their own make no folder, so both links come out at depth 0 from
    // 20000 levels down.
    EXPECT_EQ(ItemRows(nested), (Rows{"0 B Deep <https://deep/>", "0 B Quoted <https://q/>"}));
    // An item that holds nothing but another list is not counted, unlike the item with text and no
    // link in the cases above.
    EXPECT_EQ(nested.leftOut, 0);

    // Gives 2000 bookmarks under the sanitizer and 100000 otherwise.
    const int sections = test::Sanitized ? 20 : 1000;
    std::string large = "# Links\n";
    for (int section = 0; section < sections; ++section) {
        large += "\n## Section " + std::to_string(section) + "\n\n";
        for (int i = 0; i < 100; ++i)
            large += "- [Bookmark " + std::to_string(i) + "](https://" + std::to_string(i) +
                     ".example/path?q=1) - A description of it.\n";
    }
    // Started once the text is built, so the figure covers the reading alone.
    const auto start = std::chrono::steady_clock::now();
    const ImportedBookmarks read = ReadMarkdownList(large);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A section gives its folder and 100 bookmarks, so 1000 sections make 101000 items; the sole
    // level-1 heading adds none. The sections repeat the same 100 addresses, so the count also
    // shows that the reader keeps duplicates.
    EXPECT_EQ(read.items.size(), static_cast<std::size_t>(sections) * 101);
    // The time is printed for comparison and has no limit set on it, so a slow machine does not
    // fail the test.
    std::cout << "[figure] Markdown list read of " << sections * 100 << " bookmarks ("
              << large.size() / 1000000 << " MB): " << seconds << " s\n";
}

} // namespace
} // namespace quillory
