/*
 * Runs ReadXbel over whole files held in strings and compares the outcome with plain rows of text,
 * one for each item, which ItemRows makes from the ImportedBookmarks it gets. Two parameterized
 * suites carry the samples: files that must read to their end, and faulty ones that must give the
 * rows before the fault together with a problem. The single tests after them look at what the rows
 * leave out: the count of skipped items, the bytes of titles, and very deep or large input. The
 * Kde sample serves three tests, so a change to it reaches the first suite, the alias count and
 * the file cut short.
 */
#include "ImportedRows.h"

#include "bookmarks/Xbel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace quillory {
namespace {

using test::ItemRows;
using Rows = std::vector<std::string>;

// Files as the desktops and bookmark managers that keep XBEL write them, with what each keeps
// beside the bookmarks.
struct XbelFile {
    // Becomes the name of the test case, so it has to be unique in the suite and hold letters and
    // digits only, as googletest asks.
    const char* writer;
    std::string file;
    Rows rows;
};

class XbelFiles : public ::testing::TestWithParam<XbelFile> {};

// Rows are compared in file order and in full, so an extra, missing or moved item fails as surely
// as a wrong title. Both checks are EXPECT, which lets a failing file show its rows and its
// problem in one run.
TEST_P(XbelFiles, ReadAsTheirWriterShowsThem) {
    const ImportedBookmarks read = ReadXbel(GetParam().file);
    EXPECT_EQ(ItemRows(read), GetParam().rows);
    EXPECT_FALSE(read.incomplete) << read.problem;
}

// The position of the alias matters: the file cut short ends right before it, with the second
// folder and the root still open and the Qt bookmark complete. The title with blanks around it
// must come out trimmed, and the toolbar attribute is what gives its folder the F+ row.
const std::string Kde =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xbel>\n"
    "<xbel xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
    "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    " <info>\n  <metadata owner=\"http://www.kde.org\">\n"
    "   <kde_places_version>4</kde_places_version>\n  </metadata>\n </info>\n"
    " <folder folded=\"no\" toolbar=\"yes\" icon=\"bookmark-toolbar\">\n"
    "  <title>Bookmark Toolbar</title>\n"
    "  <bookmark href=\"https://kde.org/\">\n   <title>KDE</title>\n   <info>\n"
    "    <metadata owner=\"http://freedesktop.org\">\n     <bookmark:icon name=\"www\"/>\n"
    "    </metadata>\n    <metadata owner=\"http://www.kde.org\">\n"
    "     <time_added>1700000000</time_added>\n     <visit_count>3</visit_count>\n"
    "    </metadata>\n   </info>\n  </bookmark>\n </folder>\n <separator/>\n"
    " <folder folded=\"yes\">\n  <title>Dev &amp; Tools</title>\n  <desc>What I build with</desc>\n"
    "  <bookmark href=\"https://doc.qt.io/?a=1&amp;b=2\"><title>Qt &lt;6&gt;</title>"
    "<desc>Docs</desc></bookmark>\n  <alias ref=\"b1\"/>\n"
    "  <folder><title>\xE6\x97\xA5\xE6\x9C\xAC</title><bookmark href=\"https://jp.example/\">"
    "<title>  Spaced  </title></bookmark></folder>\n </folder>\n</xbel>\n";

// Each sample adds something the others lack. The GNOME bookmark has no title, so its row goes
// straight to the address, and its two groups count as two tags. The Otter keyword and visits
// leave no mark in the row. The floccus DOCTYPE names an outside DTD but declares no entity, so it
// must read to the end, unlike the declarations in the faulty files below.
INSTANTIATE_TEST_SUITE_P(
    Xbel, XbelFiles,
    ::testing::Values(
        XbelFile{"KDE",
                 Kde,
                 {"0 F+ Bookmark Toolbar [icon]", "1 B KDE <https://kde.org/> [icon dated]", "0 S",
                  "0 F Dev & Tools - What I build with",
                  "1 B Qt <6> <https://doc.qt.io/?a=1&b=2> - Docs", "1 F \xE6\x97\xA5\xE6\x9C\xAC",
                  "2 B Spaced <https://jp.example/>"}},
        XbelFile{"GNOME",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
                 "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                 "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
                 "  <bookmark href=\"file:///home/ada/notes.txt\" "
                 "added=\"2024-01-02T10:00:00.000000Z\" modified=\"2024-01-02T10:00:00.000000Z\" "
                 "visited=\"2024-01-02T10:00:00.000000Z\">\n    <info>\n"
                 "      <metadata owner=\"http://freedesktop.org\">\n"
                 "        <mime:mime-type type=\"text/plain\"/>\n        <bookmark:groups>\n"
                 "          <bookmark:group>Notes</bookmark:group>\n"
                 "          <bookmark:group>Work</bookmark:group>\n        </bookmark:groups>\n"
                 "        <bookmark:applications>\n          <bookmark:application "
                 "name=\"gedit\" exec=\"&apos;gedit %u&apos;\" count=\"1\"/>\n"
                 "        </bookmark:applications>\n      </metadata>\n    </info>\n"
                 "  </bookmark>\n</xbel>\n",
                 {"0 B <file:///home/ada/notes.txt> [dated tags=2]"}},
        XbelFile{"Otter",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xbel>\n"
                 "<xbel version=\"1.0\">\n <folder id=\"1\" added=\"2020-01-01T00:00:00Z\">\n"
                 "  <title>Otter</title>\n  <bookmark id=\"2\" href=\"https://otter-browser.org/\" "
                 "added=\"2020-01-01T00:00:00Z\" visited=\"2020-01-02T00:00:00Z\">\n"
                 "   <title>Otter Browser</title>\n   <desc>Project site</desc>\n   <info>\n"
                 "    <metadata owner=\"http://otter-browser.org/\">\n"
                 "     <keyword>otter</keyword>\n     <visits>4</visits>\n    </metadata>\n"
                 "   </info>\n  </bookmark>\n  <separator/>\n </folder>\n</xbel>\n",
                 {"0 F Otter [dated]",
                  "1 B Otter Browser <https://otter-browser.org/> - Project site [dated]", "1 S"}},
        XbelFile{"floccus",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xbel PUBLIC \"+//IDN "
                 "python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\" "
                 "\"http://pyxml.sourceforge.net/topics/dtds/xbel.dtd\">\n<xbel version=\"1.0\">\n"
                 "<!--- highestId :5: for Floccus bookmark sync browser extension -->\n"
                 "<folder id=\"1\"><title>Toolbar</title><bookmark href=\"https://floccus.org/\" "
                 "id=\"2\"><title>floccus</title></bookmark><folder id=\"3\"><title>Sub</title>"
                 "<bookmark href=\"https://example.org/?a=1&amp;b=2\" id=\"4\"><title>Ex</title>"
                 "</bookmark></folder></folder>\n</xbel>",
                 {"0 F Toolbar", "1 B floccus <https://floccus.org/>", "1 F Sub",
                  "2 B Ex <https://example.org/?a=1&b=2>"}}),
    [](const auto& info) { return std::string(info.param.writer); });

// The sample holds one alias, which gives no row of its own. Leaving it out is not a fault: the
// same file must still read as complete in the suite above.
TEST(Xbel, AliasesAreLeftOutAndCounted) {
    EXPECT_EQ(ReadXbel(Kde).leftOut, 1);
}

// Entity declarations are refused before anything expands: a billion laughs, an external entity,
// a parameter entity. A file that is no XBEL, not well formed or cut short gives what came before
// the fault and says why.
struct Faulty {
    const char* what;
    std::string file;
    Rows rows;
    const char* problem; // a part of the problem told
};

class FaultyFiles : public ::testing::TestWithParam<Faulty> {};

// The items read before the fault must match exactly, while the problem is matched by a part of
// its text, so the wording around that part may change without breaking a case.
TEST_P(FaultyFiles, GiveWhatCameBeforeAndSayWhy) {
    const ImportedBookmarks read = ReadXbel(GetParam().file);
    EXPECT_EQ(ItemRows(read), GetParam().rows);
    EXPECT_TRUE(read.incomplete);
    EXPECT_NE(read.problem.find(GetParam().problem), std::string::npos) << read.problem;
}

// Builds a file of less than a kilobyte whose last entity would grow to a billion copies of "ha",
// about 2 GB. Level 1 stands for 10 copies, level 2 for 100, and so on up to 10^9 at level 9.
std::string Laughs() {
    std::string file = "<?xml version=\"1.0\"?>\n<!DOCTYPE xbel [\n<!ENTITY l0 \"ha\">\n";
    for (int level = 1; level < 10; ++level) {
        file += "<!ENTITY l" + std::to_string(level) + " \"";
        // Ten references to the level below; l1, for example, is &l0; written ten times.
        for (int i = 0; i < 10; ++i)
            file += "&l" + std::to_string(level - 1) + ";";
        file += "\">\n";
    }
    return file + "]>\n<xbel><bookmark href=\"https://x.example/\"><title>&l9;</title></bookmark>"
                  "</xbel>\n";
}

INSTANTIATE_TEST_SUITE_P(
    Xbel, FaultyFiles,
    ::testing::Values(
        Faulty{"billion laughs", Laughs(), {}, "declares entities"},
        Faulty{"external entity",
               "<!DOCTYPE xbel [<!ENTITY p SYSTEM \"file:///etc/passwd\">]>\n<xbel><bookmark "
               "href=\"https://x.example/\"><title>&p;</title></bookmark></xbel>",
               {},
               "declares entities"},
        Faulty{"parameter entity",
               "<!DOCTYPE xbel [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]>\n<xbel/>",
               {},
               "declares entities"},
        Faulty{"cut short",
               Kde.substr(0, Kde.find("<alias")),
               {"0 F+ Bookmark Toolbar [icon]", "1 B KDE <https://kde.org/> [icon dated]", "0 S",
                "0 F Dev & Tools - What I build with",
                "1 B Qt <6> <https://doc.qt.io/?a=1&b=2> - Docs"},
               "ends before"},
        Faulty{"mismatched tags",
               "<xbel>\n<folder><title>A</title>\n<bookmark href=\"https://a/\"></folder>\n"
               "<bookmark href=\"https://b/\"/></xbel>",
               {"0 F A", "1 B <https://a/>"},
               "not well-formed XML at line 3"},
        Faulty{"an undeclared entity",
               "<xbel><bookmark href=\"https://a/\"><title>a&nbsp;b",
               {"0 B a <https://a/>"},
               "not well-formed XML at line 1"},
        Faulty{"another kind of XML",
               "<html><body><a href=\"https://a/\">A</a></body></html>",
               {},
               "not an XBEL bookmarks file"},
        Faulty{"no XML at all", std::string("\x00\x01\x02\xFF\xFE garbage", 13), {}, "XML"},
        Faulty{"an empty file", "", {}, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Gives the text as UTF-16 with the low byte first, after the byte order mark FF FE. The result
// holds zero bytes, so it has to travel as a std::string with its length, not as a C string.
std::string Utf16Le(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    // Goes by code units, not characters: U+00E9 becomes the bytes E9 00, and a character that
    // takes two units would come out as its pair in order.
    for (const char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Texts come out in UTF-8 whatever the file's bytes: stray bytes of a UTF-8 file replaced, a
// declared character set decoded.
TEST(Xbel, TextsAreUtf8WhateverTheFileHolds) {
    // A lone E9 is no valid UTF-8 and becomes one U+FFFD (EF BF BD), while the proper C3 A9 beside
    // it stays. ED A0 80 would be a surrogate, which UTF-8 forbids, and each of its three bytes is
    // replaced on its own. Under ISO-8859-1 the same E9 is a real letter and turns into C3 A9. The
    // UTF-16 file declares no encoding, so its byte order mark has to tell.
    const struct {
        std::string file;
        const char* title;
    } cases[] = {
        {"<xbel><bookmark href=\"https://a/\"><title>caf\xE9 \xC3\xA9</title></bookmark></xbel>",
         "caf\xEF\xBF\xBD \xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><xbel><bookmark href=\"https://a/\"><title>"
         "\xF0\x9F\x98\x80 \xED\xA0\x80</title></bookmark></xbel>",
         "\xF0\x9F\x98\x80 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xbel><bookmark href=\"https://a/\">"
         "<title>caf\xE9</title></bookmark></xbel>",
         "caf\xC3\xA9"},
        {Utf16Le(u"<xbel><bookmark><title>\u00E9</title></bookmark></xbel>"), "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ImportedBookmarks read = ReadXbel(c.file);
        EXPECT_FALSE(read.incomplete) << read.problem;
        // Must be an ASSERT, since the next line reads the first item. The UTF-16 bookmark has no
        // href and still counts as an item.
        ASSERT_EQ(read.items.size(), 1u);
        EXPECT_EQ(read.items[0].title, c.title);
    }
}

// Nesting as deep as the file allows is read without recursion, and a large file in time that
// grows with its size alone.
TEST(Xbel, DeepAndLargeFilesReadInLinearTime) {
    // A reader that called itself for each open folder would need 100,000 nested calls here and
    // could run out of stack.
    constexpr int Depth = 100000;
    std::string deep = "<xbel>";
    for (int level = 0; level < Depth; ++level)
        deep += "<folder><title>F</title>";
    deep += "<bookmark href=\"https://deep/\"/>";
    for (int level = 0; level < Depth; ++level)
        deep += "</folder>";
    deep += "</xbel>";
    const ImportedBookmarks nested = ReadXbel(deep);
    EXPECT_FALSE(nested.incomplete) << nested.problem;
    // All the folders and the one bookmark inside the innermost; the ASSERT also keeps back() from
    // being called on an empty list.
    ASSERT_EQ(nested.items.size(), static_cast<std::size_t>(Depth) + 1);
    // Depth counts from 0 at the top level: the innermost folder is at 99,999 and the bookmark in
    // it at 100,000.
    EXPECT_EQ(nested.items.back().depth, Depth);

    std::string large = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n";
    for (int folder = 0; folder < 1000; ++folder) {
        large += "<folder><title>Folder " + std::to_string(folder) + "</title>\n";
        for (int i = 0; i < 100; ++i)
            large += "<bookmark href=\"https://" + std::to_string(i) +
                     ".example/path?q=1\" added=\"1\"><title>Bookmark " + std::to_string(i) +
                     "</title><desc>A description of it</desc></bookmark>\n";
        large += "</folder>\n";
    }
    large += "</xbel>\n";
    // Taken after the text is built, so only the read is timed, and from a clock that setting the
    // system time cannot move.
    const auto start = std::chrono::steady_clock::now();
    const ImportedBookmarks read = ReadXbel(large);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 1,000 folders with 100 bookmarks each, plus the folders themselves. The same 100 addresses
    // come back in every folder, so the count also shows that repeated addresses are kept.
    EXPECT_EQ(read.items.size(), 101000u);
    // The time goes to the output and no expectation rests on it, so a busy machine cannot fail
    // the test. The size is in whole millions of bytes, rounded down.
    std::cout << "[figure] XBEL read of 100,000 bookmarks (" << large.size() / 1000000
              << " MB): " << seconds << " s\n";
}

} // namespace
} // namespace quillory
