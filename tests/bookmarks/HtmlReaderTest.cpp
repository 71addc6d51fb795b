// The HTML bookmarks reader on files shaped as browsers and bookmark services write them, and on
// hostile ones: what items it gives, before any placement.
#include "ChildProcess.h"

#include "bookmarks/Bookmarks.h"
#include "bookmarks/Formats.h"
#include "bookmarks/HtmlScanner.h"
#include "bookmarks/Placement.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <chrono>
#include <cstdint>
#include <random>

namespace quillory {
namespace {

// Each item as "depth kind title <address> = description {flags}", only what it has.
std::vector<std::string> Items(const ImportedBookmarks& read) {
    // The items are a flat list in file order, and the depth in front is what tells the nesting:
    // "1 B" after "0 F" is a bookmark inside that folder.
    std::vector<std::string> out;
    for (const ImportedItem& item : read.items) {
        std::string line = std::to_string(item.depth) + " ";
        // Any kind other than folder or bookmark prints as S, for a separator.
        line += item.kind == ImportedItem::Kind::Folder     ? "F"
                : item.kind == ImportedItem::Kind::Bookmark ? "B"
                                                            : "S";
        if (!item.title.empty())
            line += " " + item.title;
        if (!item.address.empty())
            line += " <" + item.address + ">";
        if (!item.description.empty())
            line += " = " + item.description;
        if (item.toolbar)
            line += " {toolbar}";
        // Only the number of tags is kept in an item, so "docs, reference,," shows as {2 tags}:
        // the empty ones between commas do not count.
        if (item.tags > 0)
            line += " {" + std::to_string(item.tags) + " tags}";
        if (item.icon)
            line += " {icon}";
        if (item.dated)
            line += " {dated}";
        out.push_back(line);
    }
    return out;
}

// Walks the text one code point at a time with ICU, which gives a negative value for an ill-formed
// sequence. Empty text is valid.
bool IsValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto size = static_cast<std::int32_t>(text.size());
    // The loop has no step of its own because U8_NEXT moves i past the bytes it has read. It works
    // with 32-bit signed offsets, hence the casts.
    for (std::int32_t i = 0; i < size;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, size, c);
        if (c < 0)
            return false;
    }
    return true;
}

struct ReaderCase {
    const char* what;
    std::string file;
    std::vector<std::string> items;
};

class BrowserExports : public ::testing::TestWithParam<ReaderCase> {};

// The files go through ReadBookmarksFile and not straight to the HTML reader, so being recognised
// as HTML is part of each case. Every case must also read as complete, even those with titles left
// open.
TEST_P(BrowserExports, GiveTheItemsTheBrowserShows) {
    const ImportedBookmarks read = ReadBookmarksFile(GetParam().file);
    EXPECT_EQ(Items(read), GetParam().items);
    EXPECT_FALSE(read.incomplete) << read.problem;
}

// Declares UTF-8 and opens no list, so each test adds its own. It is a plain character pointer,
// which is why it is wrapped in std::string before text is added to it.
constexpr auto Head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                      "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n";

// The outer list adds no depth, so Safari's folders without one and Firefox's within one both
// start at 0. In the references case "&copy" without its semicolon stays as written, while "&#233"
// without one is still decoded; 150 becomes an en dash, and 0 and 0x110000 become U+FFFD. In the
// last case the separator cuts the heading off from the list, so A has depth 0 and not 1. Test
// names are made from the index, counted from 0, because GoogleTest does not allow spaces or
// punctuation in them.
INSTANTIATE_TEST_SUITE_P(
    Html, BrowserExports,
    ::testing::Values(
        // Safari writes no outer list: its top-level folders stand at the top of the file.
        ReaderCase{"Safari",
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n\t<HTML>\n"
                   "\t<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                   "\t<Title>Bookmarks</Title>\n\t<H1>Bookmarks</H1>\n"
                   "\t<DT><H3 FOLDED>Favorites</H3>\n\t<DL><p>\n"
                   "\t\t<DT><A HREF=\"https://www.apple.com/\">Apple</A>\n"
                   "\t\t<DT><H3 FOLDED>News</H3>\n\t\t<DL><p>\n"
                   "\t\t\t<DT><A HREF=\"https://news.example/\">News Site</A>\n"
                   "\t\t</DL><p>\n\t</DL><p>\n"
                   "\t<DT><H3 FOLDED>Bookmarks Menu</H3>\n\t<DL><p>\n\t</DL><p>\n"
                   "\t<DT><H3 id=\"com.apple.ReadingList\" FOLDED>Reading List</H3>\n"
                   "\t<DL><p>\n\t\t<DT><A HREF=\"https://read.example/\">Later</A>\n"
                   "\t</DL><p>\n</HTML>\n",
                   {"0 F Favorites", "1 B Apple <https://www.apple.com/>", "1 F News",
                    "2 B News Site <https://news.example/>", "0 F Bookmarks Menu",
                    "0 F Reading List", "1 B Later <https://read.example/>"}},
        // Firefox: its queries (place:), a toolbar folder, tags, icons, dates, separators, and a
        // description holding markup and a link over two lines.
        ReaderCase{"Firefox",
                   std::string(Head) +
                       "<DL><p>\n"
                       "    <DT><A HREF=\"place:type=6&sort=14&maxResults=10\" ADD_DATE=\"1\">"
                       "Recent Tags</A>\n"
                       "    <HR>\n"
                       "    <DT><H3 ADD_DATE=\"3\" PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks "
                       "Toolbar</H3>\n"
                       "    <DD>Add bookmarks to this folder\n"
                       "    <DL><p>\n"
                       "        <DT><A HREF=\"place:sort=8&maxResults=10\">Most Visited</A>\n"
                       "        <DT><A HREF=\"https://docs.example/\" ADD_DATE=\"5\" "
                       "ICON_URI=\"https://docs.example/i.ico\" TAGS=\"docs, reference,,\">"
                       "Docs</A>\n"
                       "        <DD>The <b>manual</b>, see <a href=\"https://other.example/\">the "
                       "other</a> too\n"
                       "        and  its second line\n"
                       "        <HR>\n"
                       "        <DT><A HREF=\"https://x.example/\" ICON=\"data:image/png;base64,"
                       "AA==\">X</A>\n"
                       "        <DD>Ends at the list\n"
                       "    </DL><p>\n"
                       "    <DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Other Bookmarks</H3>\n"
                       "    <DL><p>\n"
                       "        <DT><A HREF=\"?Z-mb0g\">Relative</A>\n"
                       "        <DD>Ends at the folder\n"
                       "        <DT><H3>Inner</H3>\n"
                       "        <DL><p>\n"
                       "        </DL><p>\n"
                       "    </DL><p>\n"
                       "</DL>\n",
                   {"0 B Recent Tags <place:type=6&sort=14&maxResults=10> {dated}", "0 S",
                    "0 F Bookmarks Toolbar = Add bookmarks to this folder {toolbar} {dated}",
                    "1 B Most Visited <place:sort=8&maxResults=10>",
                    "1 B Docs <https://docs.example/> = The manual, see the other too and  its "
                    "second line {2 tags} {icon} {dated}",
                    "1 S", "1 B X <https://x.example/> = Ends at the list {icon}",
                    "0 F Other Bookmarks", "1 B Relative <?Z-mb0g> = Ends at the folder",
                    "1 F Inner"}},
        // Scuttle and its kin give the description as an attribute; a <DD> still wins.
        ReaderCase{"Scuttle",
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                   "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                   "<!-- This is an automatically generated file. -->\n"
                   "<TITLE>Bookmarks</TITLE>\n<H1 LAST_MODIFIED=\"1\">Bookmarks</H1>\n<DL>\n"
                   "<DT><A HREF=\"https://scuttle.example/\" LAST_VISIT=\"1\" ADD_DATE=\"1\" "
                   "TAGS=\"php,bookmarks\" description=\"A social &amp; open bookmarks "
                   "manager\">Scuttle</A>\n"
                   "<DT><A HREF=\"https://b.example/\" description=\"attribute\">B</A>\n"
                   "<DD>paragraph\n</DL>\n",
                   {"0 B Scuttle <https://scuttle.example/> = A social & open bookmarks manager "
                    "{2 tags} {dated}",
                    "0 B B <https://b.example/> = paragraph"}},
        // Every named reference of HTML, with its semicolon; numeric ones as HTML reads them.
        ReaderCase{"named and numeric references",
                   std::string(Head) +
                       "<DL><p>\n<DT><A HREF=\"https://e.example/?a=1&copy=2&amp;b=&lowast;\">"
                       "&eacute;t&eacute;&hellip; &NotEqualTilde; &mdash; &amp;copy; &nosuch; "
                       "&copy &#150; &#233 &#0; &#x110000;</A>\n</DL><p>\n",
                   {"0 B \xC3\xA9t\xC3\xA9\xE2\x80\xA6 \xE2\x89\x82\xCC\xB8 \xE2\x80\x94 &copy; "
                    "&nosuch; &copy \xE2\x80\x93 \xC3\xA9 \xEF\xBF\xBD \xEF\xBF\xBD "
                    "<https://e.example/?a=1&copy=2&b=\xE2\x88\x97>"}},
        // An old Mac's label, read as Mac OS Roman.
        ReaderCase{"Mac OS Roman under X-MAC-SYSTEM",
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                   "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                   "charset=X-MAC-SYSTEM\">\n<DL><p>\n<DT><H3>Caf\x8E</H3>\n<DL><p>\n"
                   "<DT><A HREF=\"http://m.example/\">Price \xDB 5 \xD0 \xD2ok\xD3</A>\n"
                   "</DL><p>\n</DL><p>\n",
                   {"0 F Caf\xC3\xA9",
                    "1 B Price \xE2\x82\xAC 5 \xE2\x80\x93 \xE2\x80\x9Cok\xE2\x80\x9D "
                    "<http://m.example/>"}},
        // Any other set ICU knows, from the META CHARSET form.
        ReaderCase{"Windows-1251",
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<meta charset=\"windows-1251\">\n"
                   "<DL><p>\n<DT><A HREF=\"https://ru.example/\">\xCF\xF0\xE8\xE2\xE5\xF2</A>\n"
                   "</DL><p>\n",
                   {"0 B \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 <https://ru.example/>"}},
        // A label of UTF-16 on a file read for it is read as UTF-8, as browsers do.
        ReaderCase{"UTF-16 label on an 8-bit file",
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<meta charset=\"utf-16\">\n"
                   "<DL><p>\n<DT><A HREF=\"https://u.example/\">Caf\xC3\xA9</A>\n</DL><p>\n",
                   {"0 B Caf\xC3\xA9 <https://u.example/>"}},
        // A title left open ends where the next entry starts.
        ReaderCase{"unclosed titles",
                   std::string(Head) + "<DL><p>\n<DT><A HREF=\"https://a.example/\">First\n"
                                       "<DT><A HREF=\"https://b.example/\">Second</A>\n"
                                       "<DT><H3>Folder\n<DL><p>\n</DL><p>\n</DL><p>\n",
                   {"0 B First\n <https://a.example/>", "0 B Second <https://b.example/>",
                    "0 F Folder\n"}},
        // A list after a separator is no folder's, whatever heading came before the separator:
        // each item still follows the folder it lies in.
        ReaderCase{"a separator between a heading and a list",
                   std::string(Head) + "<DL><p>\n<DT><H3>Heading</H3>\n<HR>\n<DL><p>\n" +
                       "<DT><A HREF=\"https://a.example/\">A</A>\n</DL><p>\n</DL><p>\n",
                   {"0 F Heading", "0 S", "0 B A <https://a.example/>"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Bytes that are not valid in the declared set never reach the items: in a UTF-8 file they become
// U+FFFD, whatever else the bytes of the file are.
TEST(HtmlReader, ArbitraryBytesGiveValidUtf8AndNeverACrash) {
    // The seed is fixed and the generator's numbers are set by the C++ standard, so a failing
    // round comes back the same on the next run. Taking the remainder directly keeps that true
    // across libraries, which a standard distribution would not.
    std::mt19937 random(11);
    // Mostly characters that matter to markup, so that tags, attributes and references form by
    // chance. The bytes of é are drawn separately, so whole letters, lone lead bytes and lone
    // trailing bytes all turn up.
    const std::string alphabet = "<>/=\"' &;#DLTAHREF3pd!-x\n\xC3\xA9\x80\xFF\xF0\x9F";
    // The beginnings cover a declared UTF-8 file, a single-byte set, a multi-byte one, a UTF-16
    // byte order mark and a label that names no set.
    const std::vector<std::string> heads = {Head, "<meta charset=\"macintosh\">",
                                            "<meta charset=\"shift_jis\">", "\xFF\xFE",
                                            "<meta charset=\"no-such-set\">"};
    for (int round = 0; round < 1000; ++round) {
        // The beginnings take turns, so the 1,000 rounds give each of the five 200 files.
        std::string file = heads[static_cast<std::size_t>(round) % heads.size()];
        for (int i = 0; i < 300; ++i)
            file += alphabet[random() % alphabet.size()];
        const ImportedBookmarks read = ReadBookmarksFile(file);
        for (const ImportedItem& item : read.items)
            for (const std::string* text : {&item.title, &item.address, &item.description})
                ASSERT_TRUE(IsValidUtf8(*text)) << *text;
        // These two must agree whatever the input: an incomplete reading always has a reason to
        // show, and a complete one has none.
        EXPECT_EQ(read.incomplete, !read.problem.empty());
    }
}

// A file cut short, one that closes more folders than it opens and one without the header each
// give what came before, incomplete, with the reason in the user's words.
TEST(HtmlReader, FilesCutShortKeepWhatCameBeforeAndSayWhy) {
    // The counts show what survives. In the first file the second bookmark is cut inside its
    // address and is dropped, leaving 1. The second file keeps the folder and the bookmark in it,
    // making 2. The surplus closing tag and the absent header cost no items, so those files keep
    // their 1.
    const struct {
        std::string file;
        std::string problem;
        std::size_t items;
    } cases[] = {
        {std::string(Head) + "<DL><p><DT><A HREF=\"https://a/\">A</A><DT><A HREF=\"https://b",
         "The file ends in the middle of its markup: it may have been cut short.", 1},
        {std::string(Head) + "<DL><p><DT><H3>F</H3><DL><p><DT><A HREF=\"https://a/\">A</A>",
         "The file ends before all its folders are closed: it may have been cut short.", 2},
        {std::string(Head) + "<DL><p><DT><A HREF=\"https://a/\">A</A></DL></DL>",
         "The file closes more folders than it opens.", 1},
        {"<DL><p><DT><A HREF=\"https://a/\">A</A></DL>",
         "The file does not start as a bookmarks file does "
         "(<!DOCTYPE NETSCAPE-Bookmark-file-1>).",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ImportedBookmarks read = ReadBookmarksFile(c.file);
        EXPECT_TRUE(read.incomplete);
        // The text is compared word for word because the user sees it, so a change of wording in
        // the reader has to be made here too.
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(read.items.size(), c.items);
    }
}

// Nesting as deep as the file is long is read without recursion, and so is its placement.
TEST(HtmlReader, DeepNestingIsReadWithoutRecursion) {
    // A reader or a placement that called itself once for each level would be likely to run out of
    // stack at this depth.
    constexpr int Depth = 200000;
    std::string file = Head;
    // Each round opens a folder and its list and closes neither. There is no outer list, so the
    // first folder is at depth 0, the last at 199,999, and the bookmark after them at 200,000,
    // which is Depth itself.
    for (int level = 0; level < Depth; ++level)
        file += "<DT><H3>F</H3><DL><p>";
    file += "<DT><A HREF=\"https://deep.example/\">Deep</A>";
    const ImportedBookmarks read = ReadBookmarksFile(file);
    // One item for each folder and one for the bookmark. It is an ASSERT because back() on an
    // empty list is undefined.
    ASSERT_EQ(read.items.size(), static_cast<std::size_t>(Depth) + 1);
    EXPECT_EQ(read.items.back().depth, Depth);
    // None of the lists was closed, so the file counts as cut short although every item was read.
    EXPECT_TRUE(read.incomplete);

    LinkTree tree;
    tree.BuildDefaultTree();
    const Placement placement = PlaceBookmarks(read, tree);
    // The whole chain of folders must come down to a single category, as it holds a single link.
    // The test stops here if it does not, since the next line takes the first element.
    ASSERT_EQ(placement.categories.size(), 1u);
    // The limit is in bytes, as size() counts them. The 200,000 folder names would pass it many
    // times over if they were simply joined.
    EXPECT_LE(placement.categories[0].name.size(), 240u);
    EXPECT_EQ(placement.report.mainLinks, 1);
}

// 100,000 bookmarks in 1,000 folders read and placed whole; make bench says how fast.
TEST(HtmlReader, AHundredThousandBookmarksReadAndPlaceWhole) {
    std::string file = std::string(Head) + "<DL><p>\n";
    for (int folder = 0; folder < 1000; ++folder) {
        // The folders stand side by side, each closed before the next opens. The titles and
        // descriptions in them hold references, so decoding those is part of the work that is
        // timed.
        file += "<DT><H3 ADD_DATE=\"1\">Folder " + std::to_string(folder) + "</H3>\n<DL><p>\n";
        for (int b = 0; b < 100; ++b)
            file += "<DT><A HREF=\"https://site" + std::to_string(b) + ".example/page/" +
                    std::to_string(folder) + "\" ADD_DATE=\"1\">Caf&eacute; " + std::to_string(b) +
                    "</A>\n<DD>A description &amp; more\n";
        file += "</DL><p>\n";
    }
    file += "</DL><p>\n";
    // Started only once the text is built, so the figure covers reading, placing and applying. A
    // steady clock is used because the system's time may be set back during the run.
    const auto start = std::chrono::steady_clock::now();
    const ImportedBookmarks read = ReadBookmarksFile(file);
    LinkTree tree;
    tree.BuildDefaultTree();
    const Placement placement = PlaceBookmarks(read, tree);
    // PlaceBookmarks works out where everything goes, and the command made from its result is then
    // applied to the same tree. NodeCount below is checked after that, so it covers the applying
    // as well as the plan.
    ApplyUnrecorded(PlacementCommand(tree, placement));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 1,000 folders of 100 bookmarks each, with none dropped or merged.
    EXPECT_EQ(placement.report.mainLinks, 100000);
    // The middle number is one node for each folder, and the last is three for each of the 100,000
    // bookmarks.
    EXPECT_EQ(tree.NodeCount(), 2 + 1000 + 300000);
    // The time is printed and not checked, so a slow or busy machine cannot fail the test.
    std::printf("[figure] 100,000 bookmarks read and placed in %.3f s\n", seconds);
}

} // namespace
} // namespace quillory
