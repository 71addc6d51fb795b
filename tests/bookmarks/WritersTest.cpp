/*
 * Checks that links files exported as bookmark HTML, XBEL and Markdown lists hold the right text
 * and can be read back without loss. Trees are built from rows of level, text and kind, and a
 * writer turns each into one string. That string is either compared literally or given to a
 * reader, whose items are compared as rows. The strictest path goes on from there: the items are
 * placed into a default tree, and its shape must equal that of the tree exported. Other tests
 * cover how the format is chosen and what becomes of arbitrary bytes.
 */
#include "ImportedRows.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include "bookmarks/Bookmarks.h"
#include "bookmarks/Formats.h"
#include "bookmarks/MarkdownList.h"
#include "bookmarks/Placement.h"
#include "bookmarks/Writers.h"
#include "bookmarks/Xbel.h"
#include "document/ImportExport.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using test::ItemRows;
using Rows = std::vector<std::string>;
constexpr NodeKind C = NodeKind::Category, T = NodeKind::LinkTitle, A = NodeKind::LinkAddress,
                   D = NodeKind::LinkDescription, P = NodeKind::Person, E = NodeKind::EmailAddress,
                   PD = NodeKind::PersonDescription;

// A links file: About, the categories given as rows (each a category, a link with its address
// and description, a minor link likewise), then the address book.
struct TreeOf {
    LinkTree tree;
    // Both lists are taken by value because the categories are completed in place. The order of
    // the steps is the structure: a row belongs to the nearest row above it with a lower level, so
    // the persons, at level 1, must come after the Address Book row or they would fall under the
    // last category.
    explicit TreeOf(std::vector<test::Row> rows, std::vector<test::Row> persons = {}) {
        rows.insert(rows.begin(), {0, "About", C});
        rows.push_back({0, "Address Book", NodeKind::AddressBook});
        rows.insert(rows.end(), persons.begin(), persons.end());
        test::Build(tree, rows);
    }
};

// The address and description go one level below the title. A minor link is made by a call with
// the next level: Link(2, ...) after Link(1, ...) gives rows at 2, 3 and 3, which puts its title
// beside the address and description of the link above it.
std::vector<test::Row> Link(int level, std::string title, std::string address,
                            std::string description) {
    return {{level, std::move(title), T},
            {level + 1, std::move(address), A},
            {level + 1, std::move(description), D}};
}

// The parts keep their order, and that order decides the parents: a Link at level 1 belongs to the
// category row that comes before it.
std::vector<test::Row> Join(std::initializer_list<std::vector<test::Row>> parts) {
    std::vector<test::Row> rows;
    for (const auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// Texts that Markdown, XML and HTML each hold special, non-Latin texts, descriptions ending in
// each way, an empty address, nested category names, minor links and persons.
TreeOf RoundTripTree() {
    // The first address holds \"&amp;\" as plain text, so a writer has to escape its ampersand
    // again and a reader must decode just once; otherwise it would come back as a bare \"&\". \"No
    // Desc\" and \"no desc\" both stand for a missing description.
    return TreeOf(Join({{{0, "Dev", C}},
                        Link(1, "Qt [6] *fast* <b> `x` \\ !", "https://qt.io/?a=1&amp;b=(2)",
                             "Toolkit \xE2\x80\x93 with_underscores & <tags> ~strike~ | pipe"),
                        Link(2, "Widgets", "https://doc.qt.io/w", "No Desc"),
                        Link(2, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "https://jp.example/",
                             "\xE8\xAA\xAC\xE6\x98\x8E."),
                        {{0, "Dev / PHP", C}},
                        Link(1, "Laravel!", "https://laravel.com/", "Ends with a question?"),
                        {{0, "Dev / PHP / Frameworks", C}},
                        Link(1, "Symfony", "https://symfony.com/", "no desc"),
                        {{0, "Tools", C}},
                        Link(1, "# Hash ##", "https://h/ with space", "- starts with a dash."),
                        Link(1, "Empty address", "", "1. Numbered \\."),
                        Link(1, "", "https://untitled/", "Ends with \\")}),
                  {{1, "Ada Lovelace", P},
                   {2, "ada@example.org", E},
                   {2, "Notes on the analytical engine", PD},
                   {1, "\xD0\x90\xD0\xBB\xD0\xB0\xD0\xBD", P},
                   {2, "alan@example.org", E},
                   {2, "No Desc", PD}});
}

// A link with minor links appears twice: as a bookmark, then as a folder of the same title that
// holds the minor ones. \"Dev / PHP\" adds a folder PHP within the Dev already open, not a second
// Dev. Placeholder descriptions leave no text, About has no row, and persons become mailto
// bookmarks. In \"- - starts\" the first dash is the separator and the second belongs to the text.
const Rows RoundTripItems = {
    "0 F Dev",
    "1 B Qt [6] *fast* <b> `x` \\ ! <https://qt.io/?a=1&amp;b=(2)> - Toolkit \xE2\x80\x93 "
    "with_underscores & <tags> ~strike~ | pipe",
    "1 F Qt [6] *fast* <b> `x` \\ !",
    "2 B Widgets <https://doc.qt.io/w>",
    "2 B \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E <https://jp.example/> - \xE8\xAA\xAC\xE6\x98\x8E.",
    "1 F PHP",
    "2 B Laravel! <https://laravel.com/> - Ends with a question?",
    "2 F Frameworks",
    "3 B Symfony <https://symfony.com/>",
    "0 F Tools",
    "1 B # Hash ## <https://h/ with space> - - starts with a dash.",
    "1 B Empty address <> - 1. Numbered \\.",
    "1 B <https://untitled/> - Ends with \\",
    "0 F Address Book",
    "1 B Ada Lovelace <mailto:ada@example.org> - Notes on the analytical engine",
    "1 B \xD0\x90\xD0\xBB\xD0\xB0\xD0\xBD <mailto:alan@example.org>",
};

// A writer and the reader that must understand it, as plain function pointers; a further format
// joins the round trip with one more entry in the list of values below.
struct Format {
    const char* name;
    std::string (*write)(const LinkTree&);
    ImportedBookmarks (*read)(std::string_view);
};

// The fixture has no state of its own; it just carries the Format that each run gets from
// GetParam().
class RoundTrips : public ::testing::TestWithParam<Format> {};

// What a writer gives, its own reader gives back: folders, titles, addresses, descriptions,
// minor-link folders, the address book, in their order.
TEST_P(RoundTrips, AnExportReadBackGivesTheSameItems) {
    // The temporary tree lives until the end of this statement, and the writer returns a string of
    // its own, so nothing refers to the tree afterwards.
    const std::string file = GetParam().write(RoundTripTree().tree);
    const ImportedBookmarks read = GetParam().read(file);
    // On a failure the whole exported text is printed, which shows whether the writer or the
    // reader went wrong.
    EXPECT_EQ(ItemRows(read), RoundTripItems) << file;
    EXPECT_FALSE(read.incomplete) << read.problem;
    EXPECT_EQ(read.leftOut, 0);
}

// The last argument names each run after its format. GoogleTest takes letters, digits and
// underscores in such names, so a Format's name must not hold blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Writers, RoundTrips,
                         ::testing::Values(Format{"Xbel", WriteXbel, ReadXbel},
                                           Format{"Markdown", WriteMarkdownList, ReadMarkdownList}),
                         [](const auto& info) { return std::string(info.param.name); });

// Categories named by folder paths become nested folders, consecutive ones sharing their
// common folders; the toolbar's name makes the toolbar folder.
const TreeOf NestedTree() {
    // Three cases in one tree: \"Dev / PHP\" follows its parent category, \"Tools / Editors\" has
    // no category Tools of its own, and \"Empty\" has no links.
    return TreeOf(Join({{{0, "Bookmarks bar", C}},
                        Link(1, "Bar", "https://bar/", "On the bar"),
                        {{0, "Dev", C}},
                        Link(1, "Git", "https://git/", "No Desc"),
                        {{0, "Dev / PHP", C}},
                        Link(1, "PHP", "https://php/", "No Desc"),
                        {{0, "Tools / Editors", C}},
                        Link(1, "Vim", "https://vim/", "No Desc"),
                        {{0, "Empty", C}}}));
}

TEST(Writers, FolderPathsAreNestedFoldersAndTheToolbarIsMarked) {
    // The text is compared in full, so indentation and line ends count. PHP opens inside Dev's
    // list, after Git and before that list closes; Tools is made just to hold Editors; Empty still
    // gets a list. A DD line appears where there is a real description, and an address book
    // without persons is not written.
    EXPECT_EQ(WriteBookmarks(NestedTree().tree),
              "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
              "<!-- Written by Quillory. -->\n"
              "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
              "<TITLE>Bookmarks</TITLE>\n"
              "<H1>Bookmarks</H1>\n"
              "<DL><p>\n"
              "    <DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\n"
              "    <DL><p>\n"
              "        <DT><A HREF=\"https://bar/\">Bar</A>\n"
              "        <DD>On the bar\n"
              "    </DL><p>\n"
              "    <DT><H3>Dev</H3>\n"
              "    <DL><p>\n"
              "        <DT><A HREF=\"https://git/\">Git</A>\n"
              "        <DT><H3>PHP</H3>\n"
              "        <DL><p>\n"
              "            <DT><A HREF=\"https://php/\">PHP</A>\n"
              "        </DL><p>\n"
              "    </DL><p>\n"
              "    <DT><H3>Tools</H3>\n"
              "    <DL><p>\n"
              "        <DT><H3>Editors</H3>\n"
              "        <DL><p>\n"
              "            <DT><A HREF=\"https://vim/\">Vim</A>\n"
              "        </DL><p>\n"
              "    </DL><p>\n"
              "    <DT><H3>Empty</H3>\n"
              "    <DL><p>\n"
              "    </DL><p>\n"
              "</DL><p>\n");
    // XBEL marks the toolbar as KDE does; a Markdown list writes no heading without links.
    EXPECT_EQ(ItemRows(ReadXbel(WriteXbel(NestedTree().tree))),
              (Rows{"0 F+ Bookmarks bar", "1 B Bar <https://bar/> - On the bar", "0 F Dev",
                    "1 B Git <https://git/>", "1 F PHP", "2 B PHP <https://php/>", "0 F Tools",
                    "1 F Editors", "2 B Vim <https://vim/>", "0 F Empty"}));
    // Compared with XBEL two things are lost: the folder Bookmarks bar comes back without the
    // toolbar's \"+\", and Empty is gone.
    EXPECT_EQ(ItemRows(ReadMarkdownList(WriteMarkdownList(NestedTree().tree))),
              (Rows{"0 F Bookmarks bar", "1 B Bar <https://bar/> - On the bar", "0 F Dev",
                    "1 B Git <https://git/>", "1 F PHP", "2 B PHP <https://php/>", "0 F Tools",
                    "1 F Editors", "2 B Vim <https://vim/>"}));
}

// Every export, read back by the import (its format told by its content) and placed into a new
// links file, gives back the same tree: categories named by folder paths, titles, addresses,
// descriptions, minor links, persons, order.
TEST(Writers, EveryExportImportsAsTheSameTree) {
    // Going back to a links file, the nested folders must become categories named by their paths
    // again: PHP within Dev turns into \"Dev / PHP\", and Editors into \"Tools / Editors\" without
    // an extra category Tools.
    const TreeOf tree(Join({{{0, "Bookmarks bar", C}},
                            Link(1, "Bar", "https://bar/", "On the bar"),
                            {{0, "Dev", C}},
                            Link(1, "Qt [6] *fast* & <b>", "https://qt.io/?a=1&b=(2)",
                                 "Toolkit \xE2\x80\x93 with_underscores"),
                            Link(2, "Widgets", "https://doc.qt.io/w", "No Desc"),
                            Link(2, "\xE6\x97\xA5\xE6\x9C\xAC", "https://jp.example/",
                                 "\xE8\xAA\xAC\xE6\x98\x8E."),
                            {{0, "Dev / PHP", C}},
                            Link(1, "Laravel!", "https://laravel.com/", "Ends with a question?"),
                            {{0, "Dev / PHP / Frameworks", C}},
                            Link(1, "Symfony", "https://symfony.com/", "No Desc"),
                            {{0, "Tools / Editors", C}},
                            Link(1, "Vim", "https://vim/", "No Desc")}),
                      {{1, "Ada Lovelace", P},
                       {2, "ada@example.org", E},
                       {2, "Notes on the analytical engine", PD},
                       {1, "\xD0\x90\xD0\xBB\xD0\xB0\xD0\xBD", P},
                       {2, "alan@example.org", E},
                       {2, "No Desc", PD}});
    // HTML is included here, although the parameterized round trip above runs for XBEL and
    // Markdown alone.
    for (const BookmarksFormat format :
         {BookmarksFormat::Html, BookmarksFormat::Xbel, BookmarksFormat::Markdown}) {
        const std::string file = WriteBookmarksAs(tree.tree, format);
        SCOPED_TRACE(file);
        LinkTree imported;
        // Each format starts with a new default tree, so nothing imported in an earlier round can
        // count as present already.
        imported.BuildDefaultTree();
        const ImportedBookmarks read = ReadBookmarksFile(file);
        EXPECT_FALSE(read.incomplete) << read.problem;
        // The placement is worked out against the same tree that the command then changes; no
        // other change may come between the two steps.
        ApplyUnrecorded(PlacementCommand(imported, PlaceBookmarks(read, imported)));
        EXPECT_EQ(test::Shape(imported), test::Shape(tree.tree));
    }
}

// A category after one nested in it goes on in its folder; in a Markdown list, where a heading
// holds all that follows it, under its heading again.
TEST(Writers, ACategoryAfterItsSubfolderGoesOnInItsFolder) {
    // The first two categories step from a subfolder back to its parent. The last two are seven
    // and six names deep: in Markdown the title takes heading level one, so A to D take levels two
    // to five and the sixth has to name all that remains, \"E / F / G\" and then \"E / F\".
    const TreeOf tree(Join({{{0, "A / B", C}},
                            Link(1, "In B", "https://b/", "No Desc"),
                            {{0, "A", C}},
                            Link(1, "In A", "https://a/", "No Desc"),
                            {{0, "A / B / C / D / E / F / G", C}},
                            Link(1, "Deep", "https://g/", "No Desc"),
                            {{0, "A / B / C / D / E / F", C}},
                            Link(1, "Less deep", "https://f/", "No Desc")}));
    // \"In A\" goes into the folder A that is still open, after its subfolder B. That closes B, so
    // the deep path opens a second folder B to keep the order of the links. \"Less deep\" needs no
    // new folder: it follows G inside the F already open.
    EXPECT_EQ(ItemRows(ReadXbel(WriteXbel(tree.tree))),
              (Rows{"0 F A", "1 F B", "2 B In B <https://b/>", "1 B In A <https://a/>", "1 F B",
                    "2 F C", "3 F D", "4 F E", "5 F F", "6 F G", "7 B Deep <https://g/>",
                    "6 B Less deep <https://f/>"}));
    // Headings go down to the sixth level, which names the rest of the path.
    EXPECT_EQ(ItemRows(ReadMarkdownList(WriteMarkdownList(tree.tree))),
              (Rows{"0 F A", "1 F B", "2 B In B <https://b/>", "0 F A", "1 B In A <https://a/>",
                    "1 F B", "2 F C", "3 F D", "4 F E / F / G", "5 B Deep <https://g/>",
                    "4 F E / F", "5 B Less deep <https://f/>"}));
}

// The list as the awesome lists write it, which awesome-lint's list-item rule takes.
TEST(Writers, AMarkdownListIsWrittenAsTheAwesomeListsAre) {
    // The descriptions end in three ways: without a mark, with a full stop of their own, and with
    // an exclamation mark; Git has none at all.
    const TreeOf tree(Join({{{0, "Dev", C}},
                            Link(1, "Qt", "https://qt.io/", "Toolkit"),
                            Link(2, "Widgets", "https://doc.qt.io/w", "The widgets module."),
                            Link(1, "Git", "https://git-scm.com/", "No Desc")}),
                      {{1, "Ada", P}, {2, "ada@example.org", E}, {2, "Notes!", PD}});
    // A description without a closing mark gets a full stop, so \"Toolkit\" becomes \"Toolkit.\",
    // while a stop of its own is written as \"\\.\". The two stay distinct, which lets the reader
    // take off an added stop and keep a real one. \"Notes!\" needs nothing added. The minor link
    // is indented by two blanks under its parent.
    EXPECT_EQ(WriteMarkdownList(tree.tree), "# Bookmarks\n"
                                            "\n"
                                            "## Dev\n"
                                            "\n"
                                            "- [Qt](https://qt.io/) - Toolkit.\n"
                                            "  - [Widgets](https://doc.qt.io/w) - The widgets "
                                            "module\\.\n"
                                            "- [Git](https://git-scm.com/)\n"
                                            "\n"
                                            "## Address Book\n"
                                            "\n"
                                            "- [Ada](mailto:ada@example.org) - Notes!\n");
}

TEST(Writers, TheFormatComesFromTheExtensionOrItsName) {
    // The last extension of the last path component decides: a dot in a directory name does not
    // count, a name that merely starts with a dot has no extension, and \"b.md.txt\" ends in txt.
    // Whatever is not recognised falls back to HTML.
    const std::pair<const char*, BookmarksFormat> paths[] = {
        {"b.html", BookmarksFormat::Html},
        {"b.htm", BookmarksFormat::Html},
        {"b", BookmarksFormat::Html},
        {"dir.xbel/b", BookmarksFormat::Html},
        {".xbel", BookmarksFormat::Html},
        {"b.xbel", BookmarksFormat::Xbel},
        {"B.XBEL", BookmarksFormat::Xbel},
        {"b.md", BookmarksFormat::Markdown},
        {"b.Markdown", BookmarksFormat::Markdown},
        {"b.md.txt", BookmarksFormat::Html},
    };
    for (const auto& [path, format] : paths)
        EXPECT_EQ(BookmarksFormatOfPath(path), format) << path;
    EXPECT_EQ(BookmarksFormatNamed("XBEL"), BookmarksFormat::Xbel);
    EXPECT_EQ(BookmarksFormatNamed("markdown"), BookmarksFormat::Markdown);
    EXPECT_EQ(BookmarksFormatNamed("Html"), BookmarksFormat::Html);
    // A format's name is not its extension: \"md\" works at the end of a path but names no format,
    // and here there is no fallback to HTML.
    EXPECT_EQ(BookmarksFormatNamed("md"), std::nullopt);

    // A format given wins over the extension.
    test::TempDir dir;
    Workspace ws;
    // The tree has no links and no persons, so the export below is the title line alone, without a
    // heading for the empty address book.
    test::Build(ws.document.Tree(), {{0, "About", C}, {0, "Address Book", NodeKind::AddressBook}});
    ExportBookmarks(ws, dir.path() + "a.html", BookmarksFormat::Markdown);
    EXPECT_EQ(test::ReadBytes(dir.path() + "a.html"), "# Bookmarks\n");
}

// Whatever bytes the tree holds, an XBEL export is well-formed XML in UTF-8, its control
// characters blanks.
TEST(Writers, XbelOfAnyTextIsWellFormed) {
    std::string every;
    // An int counts, since 256 does not fit into a char of eight bits. Zero is left out; the 255
    // other byte values come in ascending order.
    for (int c = 1; c < 256; ++c)
        every += static_cast<char>(c);
    // The same bytes serve as category name, title, address and description, so each place where
    // the writer puts text is tried. The slash stands between \".\" and \"0\", without blanks
    // around it, so the name is not split into a folder path.
    const TreeOf tree(Join({{{0, every, C}}, Link(1, every, every, every)}));
    const ImportedBookmarks read = ReadXbel(WriteXbel(tree.tree));
    EXPECT_FALSE(read.incomplete) << read.problem;
    // One folder and one bookmark; a fatal check, since the title is read from index 1 below.
    ASSERT_EQ(read.items.size(), 2u);
    // The ASCII characters as they are; every other byte, alone no UTF-8, a replacement.
    EXPECT_NE(read.items[1].title.find("!\"#$%&'()*+,-./0123456789:;<=>?@A"), std::string::npos);
    // In ascending order the bytes 80 to BF come before any lead byte, and each lead byte is
    // followed by another byte above BF, so no two of them form a character. Each of the 128 bytes
    // therefore gives one U+FFFD, which is EF BF BD in UTF-8.
    const std::string replacements = [] {
        std::string text;
        for (int c = 0x80; c < 0x100; ++c)
            text += "\xEF\xBF\xBD";
        return text;
    }();
    // The end of the title covers the change from ASCII to other bytes: 7E stays a tilde, 7F
    // becomes the blank, and the replacements follow with nothing after them.
    EXPECT_TRUE(read.items[1].title.ends_with("~ " + replacements)); // DEL is a control
}

} // namespace
} // namespace quillory
