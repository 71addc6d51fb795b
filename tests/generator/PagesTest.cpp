/*
 * Builds small link trees, writes the frameset, categories and links pages from them into strings,
 * and compares the result with expected lines or blocks of lines. Most tests share one path: a
 * tree from a list of rows, settings from MyLinksSettings, a page from one of the three writing
 * helpers, then Lines and HasBlock to look at it. The categories page links to anchors that the
 * links page writes, so several tests read both pages and compare the numbers. The last tests
 * cover the time a huge tree takes, the pieces a long page is handed over in, and the table places
 * by themselves.
 */
#include "generator/Pages.h"
#include "TreeHelpers.h"

#include "generator/HtmlText.h"
#include "generator/SinglePage.h"
#include "model/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace quillory {
namespace {

using K = NodeKind;

using Node = test::Row;
using test::Build;

// Red is the lowest byte and blue the third, so Red is written as #FF0000 and Blue as #0000FF.
constexpr ColourValue Red = 0x0000FF, Blue = 0xFF0000, White = 0xFFFFFF, Black = 0;
// Sizes are stored as positions in a list that runs from -5 at 0 to +5 at 10, so position 4 is
// written as -1 and 6 as +1. Position 5 is the default size, for which no SIZE attribute is
// written at all.
constexpr std::int32_t Minus1 = 4, Default = 5, Plus1 = 6;

// Four lines, the first and last of them empty, that follow the first line of the three frame
// pages. Tests that index into a page count on this number: with the first line at index 0 the
// credit takes 1 to 4, and the page's own lines go on at 5.
const std::vector<std::string> Credit = {
    "",
    "<!-- This Page Was Created Using The Personal Version 1.0a of Quillory //-->",
    "<!-- Quillory keeps your links and writes these pages for you //-->",
    "",
};
// A single page line, although it is split over several literals here. It holds a mailto link of
// its own, which is why a count of the mail links in a page comes out one higher than the number
// of persons.
const std::string Footer = "<BR><BR><H5><EM>This page was made with Quillory. Questions or ideas? "
                           "Write to <A HREF=\"mailto:quillory@example.org\">quillory@example.org"
                           "</A></EM></H5>";

// A page whose first line is followed by the credit block, then `rest`.
std::string Page(const std::string& first, const std::vector<std::string>& rest) {
    // The lines in rest are given without their endings; CR LF is added here to every line, so an
    // expected page also checks the line endings byte for byte.
    std::string page = first + "\r\n";
    for (const std::string& line : Credit)
        page += line + "\r\n";
    for (const std::string& line : rest)
        page += line + "\r\n";
    return page;
}

// The lines of a page; every line, the last one included, must end in CR LF.
std::vector<std::string> Lines(const std::string& page) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < page.size()) {
        const std::size_t end = page.find("\r\n", pos);
        // This has to be an EXPECT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. The loop therefore leaves by itself on
        // the next check, without adding the unterminated rest to the lines.
        EXPECT_NE(end, std::string::npos) << "unterminated last line";
        if (end == std::string::npos)
            break;
        lines.push_back(page.substr(pos, end - pos));
        // The search above stops only at a full CR LF pair, so a lone CR or LF would end up inside
        // a line. It is reported here together with the line that holds it.
        EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << lines.back();
        pos = end + 2;
    }
    return lines;
}

// True when `block` stands in `lines` as consecutive lines.
bool HasBlock(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
    // The lines must match completely and stand directly after one another, so an extra line
    // between two expected ones makes this false. Tests use that to show that nothing is written
    // between them, such as a description line that should be absent.
    return std::search(lines.begin(), lines.end(), block.begin(), block.end()) != lines.end();
}

// Tells whether the page was written through to its closing line. The size is compared first
// because the subtraction is unsigned and would wrap around for a page shorter than the ending.
bool EndsComplete(const std::string& page) {
    const std::string end = "</BODY></HTML>\r\n";
    return page.size() >= end.size() &&
           page.compare(page.size() - end.size(), end.size(), end) == 0;
}

// This and the next two helpers write one page into a fresh StringPageOut and return its text, so
// that no output carries over from one call to the next. Errors thrown while writing pass through
// to the caller, which FramePagesNeedTwoNodes relies on.
std::string Frameset(const PageSettings& settings, std::string_view name) {
    StringPageOut out;
    WriteFramesetPage(out, settings, name);
    return out.text;
}

std::string Categories(const LinkTree& tree, const PageSettings& settings, std::string_view name) {
    StringPageOut out;
    WriteCategoriesFrame(out, tree, settings, name);
    return out.text;
}

// The target is inserted as it stands after the link addresses, so it carries its own leading
// space and attribute name, as SeparateWindowTarget does. Left empty, it adds nothing to the page.
std::string Links(const LinkTree& tree, const PageSettings& settings,
                  std::string_view target = {}) {
    StringPageOut out;
    WriteLinksFrame(out, tree, settings, target);
    return out.text;
}

// The look used by the My Links pages.
PageSettings MyLinksSettings() {
    PageSettings s;
    // Both frames are reached through references, so the assignments below change the settings
    // that are returned, not copies of them.
    auto& c = s.CatFrame;
    c.Width = "30";
    c.WType = 0;
    c.BGImg = "back.jpg";
    c.BGCol = White;
    c.LnkCol = Blue;
    c.VLnkCol = 0x800080;
    c.ALnkCol = Red;
    c.ABImg = "addr.gif";
    c.LnkImg = "cat.gif";
    c.LnkFont = "Arial";
    // The default size leaves SIZE out of the font line of the categories page. A test that wants
    // the attribute there has to set another size first.
    c.LnkSize = Default;
    auto& l = s.LnkFrame;
    l.BGImg = "back.jpg";
    l.BGCol = White;
    l.LnkFCol = Black;
    // One face for all texts of the links page. The sizes and colours below are what tell main
    // titles, minor titles and descriptions apart in the expected lines.
    l.CatFont = l.MainTF = l.MainDF = l.MinTF = l.MinDF = l.AdTF = l.AdDF = "Arial";
    l.MainImg = "gotomain.gif";
    l.MainTC = Blue;
    // With Blue above it, this gives the opening in MainTitleFont. The constants below repeat
    // these settings as finished HTML, so a colour or size changed here must be changed there as
    // well.
    l.MainTS = Plus1;
    l.MainDC = Black;
    l.MainDS = Default;
    l.MinImg = "gotomin.gif";
    l.MinTC = Blue;
    l.MinTS = Default;
    l.MinDC = Black;
    l.MinDS = Minus1;
    l.AdImg = "gotomail.gif";
    l.AdTC = Red;
    l.AdTS = Default;
    l.AdDC = Black;
    l.AdDS = Minus1;
    return s;
}

// FONT openings and image links of MyLinksSettings, for the expected lines.
const std::string MainTitleFont = R"(<FONT FACE="Arial" COLOR="#0000FF" SIZE=+1>)";
// There is no SIZE here because minor titles have the default size, while main titles and the
// small descriptions name theirs.
const std::string MinorTitleFont = R"(<FONT FACE="Arial" COLOR="#0000FF">)";
const std::string MinorDescFont = R"(<FONT FACE="Arial" COLOR="#000000" SIZE=-1>)";
const std::string PersonTitleFont = R"(<FONT FACE="Arial" COLOR="#FF0000">)";
const std::string PersonDescFont = R"(<FONT FACE="Arial" COLOR="#000000" SIZE=-1>)";

// Address and title go in unchanged, so callers must pass them already trimmed and escaped. An
// empty address gives the row expected for a main link that has no address node: the image is
// still linked, with an empty HREF.
std::string MainRow(const std::string& address, const std::string& title) {
    return R"(<TR><TD ALIGN=RIGHT WIDTH="50%"><A HREF=")" + address +
           R"("><IMG SRC="../Gfx/gotomain.gif" ALT="Go Here" BORDER=0></A></TD><TD>)" +
           MainTitleFont + "<B>" + title + "</B></FONT></TD></TR>";
}
// The same row of image and link as for a main link, but on a line of its own inside the cell, and
// without a TARGET. Blocks built from it therefore fit only pages written without a separate
// window.
std::string MinorLink(const std::string& address) {
    return R"(<BR><A HREF=")" + address +
           R"("><IMG SRC="../Gfx/gotomin.gif" ALT="Go Here" BORDER=0></A>)";
}
std::string MailLink(const std::string& email) {
    return R"(<BR><A HREF="mailto:)" + email +
           R"("><IMG SRC="../Gfx/gotomail.gif" ALT="Mail Person" BORDER=0></A>)";
}
// A main link without a description still gets this second row, whereas a minor link or a person
// without one simply has a line less.
const std::string EmptyDescriptionRow = "<TR><TD COLSPAN=2></TD></TR>";
const std::string NoPeople =
    "<BR><CENTER>" + MainTitleFont + "NO People to Mail</FONT></CENTER><BR>";

// ---- the My Links pages ----

TEST(PagesTest, MyLinksExampleFramesetPage) {
    // Compares the whole page. The name appears escaped in the title and as part of both frame
    // addresses, where [00] is the categories page and [01] the links page.
    EXPECT_EQ(Frameset(MyLinksSettings(), "My Links"),
              Page("<HTML><HEAD><TITLE>Quillory - Personal: My Links</TITLE>",
                   {
                       "</HEAD>",
                       R"(<FRAMESET COLS="30%,*">)",
                       R"(<FRAME SRC="../Frame Files/My Links [00].html" NAME="Categories">)",
                       R"(<FRAME SRC="../Frame Files/My Links [01].html" NAME="Links">)",
                       "</FRAMESET>",
                       "</HTML>",
                   }));
}

// The anchors are positions in the whole tree, counted in pre-order from About at 0. Search
// Engines is 1, its link takes 2 to 4 with address and description, and so News & Weather is 5.
// About and the address book do not appear in the list; the address book is reached through the
// image link at the top.
TEST(PagesTest, MyLinksExampleCategoriesFrame) {
    LinkTree tree;
    Build(tree, {
                    {0, "About", K::Category},
                    {0, "Search Engines", K::Category},
                    {1, "Finder", K::LinkTitle},
                    {2, "finder.htm", K::LinkAddress},
                    {2, "Quick search", K::LinkDescription},
                    {0, "News & Weather", K::Category},
                    {0, "Address Book", K::AddressBook},
                });
    PageSettings settings = MyLinksSettings();
    // The font line is the only part of the page that depends on the list size, so both
    // comparisons below share all the other lines.
    const auto expected = [](const std::string& fontLine) {
        return Page(
            "<HTML><HEAD>",
            {
                R"(<BASE TARGET="Links">)",
                R"(</HEAD><BODY BACKGROUND="../Gfx/back.jpg" BGCOLOR="#FFFFFF" LINK="#0000FF" VLINK="#800080" ALINK="#FF0000" TEXT="#000000">)",
                R"(<CENTER><A HREF="../Frame Files/My Links [01].html#AddrBook"><IMG SRC="../Gfx/addr.gif" ALT="Address Book" BORDER=0></A><BR><BR>)",
                R"(<IMG SRC="../Gfx/cat.gif" ALT="Categories"></CENTER><BR>)",
                fontLine,
                "<UL>",
                R"(<LI><A HREF="../Frame Files/My Links [01].html#1">Search Engines</A>)",
                R"(<LI><A HREF="../Frame Files/My Links [01].html#5">News &amp; Weather</A>)",
                "</UL>",
                "</FONT></B>",
                "</BODY></HTML>",
            });
    };
    EXPECT_EQ(Categories(tree, settings, "My Links"),
              expected(R"(<B><FONT FACE="Arial" COLOR="#FF0000">)"));
    // In this page SIZE stands before COLOR, the reverse of the order in the font openings of the
    // links page, so the line cannot be expected in the form FontOpening gives.
    settings.CatFrame.LnkSize = Plus1;
    EXPECT_EQ(Categories(tree, settings, "My Links"),
              expected(R"(<B><FONT FACE="Arial" SIZE=+1 COLOR="#FF0000">)"));
}

// Covers a complete links page: a main link with three minor links, a category without links and
// one person. The minor links fill a left cell, a right cell and then a full row. News & Weather
// gets anchor 14 because four links of three nodes each stand between it and Search Engines at 1.
// Descriptions saying "no desc" in either case leave no line in their cells.
TEST(PagesTest, MyLinksExampleLinksFrame) {
    LinkTree tree;
    Build(tree, {
                    {0, "About", K::Category},
                    {0, "Search Engines", K::Category},
                    {1, "Finder", K::LinkTitle},
                    {2, "finder.htm", K::LinkAddress},
                    {2, "Quick search", K::LinkDescription},
                    {2, "Finder Maps", K::LinkTitle},
                    {3, "maps.htm", K::LinkAddress},
                    {3, "No Desc", K::LinkDescription},
                    {2, "Finder News", K::LinkTitle},
                    {3, "news.htm", K::LinkAddress},
                    {3, "Daily news", K::LinkDescription},
                    {2, "Finder Images", K::LinkTitle},
                    {3, "images.htm", K::LinkAddress},
                    {3, "no desc", K::LinkDescription},
                    {0, "News & Weather", K::Category},
                    {0, "Address Book", K::AddressBook},
                    {1, "Sales Desk", K::Person},
                    {2, "sales@example.com", K::EmailAddress},
                    {2, "No Desc", K::PersonDescription},
                });
    std::vector<std::string> lines = {
        R"(</HEAD><BODY BACKGROUND="../Gfx/back.jpg" BGCOLOR="#FFFFFF" LINK="#0000ff" VLINK="#0000ff" ALINK="#ffff00" TEXT="#000000">)",
        R"(<A NAME="1"></A>)",
        R"(<CENTER><FONT FACE="Arial" SIZE=+3><B>Search Engines</B></FONT></CENTER>)",
        R"(<BR><CENTER><TABLE BORDER=0 Width="100%">)",
        R"(<TR><TD ALIGN=RIGHT WIDTH="50%"><A HREF="finder.htm"><IMG SRC="../Gfx/gotomain.gif" ALT="Go Here" BORDER=0></A></TD><TD><FONT FACE="Arial" COLOR="#0000FF" SIZE=+1><B>Finder</B></FONT></TD></TR>)",
        R"(<TR><TD COLSPAN=2 ALIGN=CENTER><FONT FACE="Arial" COLOR="#000000"><P>Quick search</P></FONT></TD></TR>)",
        R"(<TR><TD ALIGN=CENTER VALIGN=TOP><FONT FACE="Arial" COLOR="#0000FF"><B>Finder Maps</B></FONT>)",
        R"(<BR><A HREF="maps.htm"><IMG SRC="../Gfx/gotomin.gif" ALT="Go Here" BORDER=0></A>)",
        R"(</TD>)",
        R"(<TD ALIGN=CENTER VALIGN=TOP><FONT FACE="Arial" COLOR="#0000FF"><B>Finder News</B></FONT>)",
        R"(<BR><FONT FACE="Arial" COLOR="#000000" SIZE=-1>Daily news</FONT>)",
        R"(<BR><A HREF="news.htm"><IMG SRC="../Gfx/gotomin.gif" ALT="Go Here" BORDER=0></A>)",
        R"(</TD></TR>)",
        R"(<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP><FONT FACE="Arial" COLOR="#0000FF"><B>Finder Images</B></FONT>)",
        R"(<BR><A HREF="images.htm"><IMG SRC="../Gfx/gotomin.gif" ALT="Go Here" BORDER=0></A>)",
        R"(</TD></TR>)",
        R"(</TABLE></CENTER>)",
        R"(<BR><BR><BR><HR>)",
        R"(<A NAME="14"></A>)",
        R"(<CENTER><FONT FACE="Arial" SIZE=+3><B>News &amp; Weather</B></FONT></CENTER>)",
        R"(<BR><CENTER><FONT FACE="Arial" COLOR="#0000FF" SIZE=+1>NO Links For This Category</FONT></CENTER>)",
        R"(<BR><BR><BR><HR>)",
        R"(<A NAME="AddrBook"></A>)",
        R"(<CENTER><FONT FACE="Arial" SIZE=+3><B>Address Book</B></FONT></CENTER><BR>)",
        R"(<TABLE BORDER=0 WIDTH="100%"><TR><TD WIDTH="50%"></TD><TD></TD></TR>)",
        R"(<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP><FONT FACE="Arial" COLOR="#FF0000"><B>Sales Desk</B></FONT>)",
        R"(<BR><A HREF="mailto:sales@example.com"><IMG SRC="../Gfx/gotomail.gif" ALT="Mail Person" BORDER=0></A>)",
        R"(</TD></TR>)",
        R"(</TABLE><BR>)",
        R"(<CENTER>)",
        Footer,
        R"(</CENTER>)",
        R"(</BODY></HTML>)",
    };
    const PageSettings settings = MyLinksSettings();
    EXPECT_EQ(Links(tree, settings), Page("<HTML><HEAD>", lines));

    // With the separate window, the links to main and minor link addresses (page lines 10, 13,
    // 17 and 20) name it right after their address; the mailto link does not.
    for (const int pageLine : {10, 13, 17, 20}) {
        std::string& line = lines[static_cast<std::size_t>(pageLine - 6)];
        // The 6 skips HREF=" and lands on the first character of the address. The next quote found
        // from there closes the address, and the target goes in right behind it.
        const std::size_t href = line.find("HREF=\"") + 6;
        line.insert(line.find('"', href) + 1, R"( TARGET="QUILLORYOW")");
    }
    EXPECT_EQ(Links(tree, settings, SeparateWindowTarget), Page("<HTML><HEAD>", lines));
}

// ---- layouts ----

// The cells of a page's two-column tables, as "L", "R" or "F" (left, right, full row) followed by
// the entry's title; a cell whose closing does not match its place is marked with "?".
std::string CellLayout(const std::vector<std::string>& lines) {
    // None of these openings is the beginning of another, so their order does not matter. The rows
    // of main links and their descriptions match none of them, as they lack VALIGN, and so they
    // are left out of the layout.
    const std::vector<std::pair<std::string, char>> openings = {
        {"<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP>", 'F'},
        {"<TR><TD ALIGN=CENTER VALIGN=TOP>", 'L'},
        {"<TD ALIGN=CENTER VALIGN=TOP>", 'R'},
    };
    std::string layout;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const auto& [opening, place] : openings) {
            // Searching backwards from position 0 can only match at the start of the line, which
            // makes this a test for a prefix.
            if (lines[i].rfind(opening, 0) != 0)
                continue;
            // The title is what stands between the bold tags. The 3 steps over the opening one, so
            // a left cell titled 1 adds L1 to the layout.
            const std::size_t b = lines[i].find("<B>") + 3;
            if (!layout.empty())
                layout += ' ';
            layout += place + lines[i].substr(b, lines[i].find("</B>") - b);
            std::size_t close = i + 1;
            // Looks for the end of the cell on the lines after its opening; how many lines lie
            // between depends on whether the entry has a description.
            while (close < lines.size() && lines[close] != "</TD>" && lines[close] != "</TD></TR>")
                ++close;
            // Only a left cell may end without closing its row, because the right cell has still
            // to follow. Right and full cells must close the row. A cell that never ends is marked
            // as well, and its test comes first so that the index stays in range.
            if (close == lines.size() || (lines[close] == "</TD>") != (place == 'L'))
                layout += '?';
            break;
        }
    }
    return layout;
}

// Every third minor link takes a full row, and so does a last one that would otherwise stand alone
// on the left. With 4 links the fourth is such a leftover and gives F3 F4; with 5 it has a
// neighbour and the second row of two is L4 R5.
TEST(PagesTest, MinorLinksTakeTwoThenOneToARow) {
    const std::vector<std::string> expected = {
        "F1",
        "L1 R2",
        "L1 R2 F3",
        "L1 R2 F3 F4",
        "L1 R2 F3 L4 R5",
        "L1 R2 F3 L4 R5 F6",
        "L1 R2 F3 L4 R5 F6 F7",
    };
    for (std::size_t n = 1; n <= expected.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<Node> nodes = {{0, "About", K::Category},
                                   {0, "Cat", K::Category},
                                   {1, "Main", K::LinkTitle},
                                   {2, "main.htm", K::LinkAddress},
                                   {2, "Main text", K::LinkDescription}};
        // Cells with and without a description line, so a cell's length does not matter.
        for (std::size_t k = 1; k <= n; ++k) {
            // Titles are just the running number, which is what the expected layouts show after
            // the place letter. Odd numbers get a description and even ones do not.
            nodes.push_back({2, std::to_string(k), K::LinkTitle});
            nodes.push_back({3, std::to_string(k) + ".htm", K::LinkAddress});
            nodes.push_back({3, k % 2 ? "Text" : "No Desc", K::LinkDescription});
        }
        // The address book stays empty, because persons are written in the same kind of cells and
        // would show up in the layout.
        nodes.push_back({0, "Address Book", K::AddressBook});
        LinkTree tree;
        Build(tree, nodes);
        const std::string page = Links(tree, MyLinksSettings());
        EXPECT_EQ(CellLayout(Lines(page)), expected[n - 1]);
        EXPECT_TRUE(EndsComplete(page));
    }
}

TEST(PagesTest, MinorLinkLayoutStartsAfreshAtEveryMainLink) {
    std::vector<Node> nodes = {{0, "About", K::Category}, {0, "Cat", K::Category}};
    // Three main links with 3, 2 and 1 minor links. Their titles carry the letter of the main
    // link, so the layout also shows which link each cell belongs to.
    for (const auto& [title, count] : {std::pair{"a", 3}, std::pair{"b", 2}, std::pair{"c", 1}}) {
        nodes.push_back({1, title, K::LinkTitle});
        nodes.push_back({2, std::string(title) + ".htm", K::LinkAddress});
        nodes.push_back({2, "No Desc", K::LinkDescription});
        for (int k = 1; k <= count; ++k) {
            nodes.push_back({2, title + std::to_string(k), K::LinkTitle});
            nodes.push_back({3, "x.htm", K::LinkAddress});
            nodes.push_back({3, "No Desc", K::LinkDescription});
        }
    }
    nodes.push_back({0, "Address Book", K::AddressBook});
    LinkTree tree;
    Build(tree, nodes);
    const std::vector<std::string> lines = Lines(Links(tree, MyLinksSettings()));
    EXPECT_EQ(CellLayout(lines), "La1 Ra2 Fa3 Lb1 Rb2 Fc1");
    // Each main link has a table of its own, so there are as many closings as main links, however
    // many minor links stand in them.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "</TABLE></CENTER>"), 3);
}

// Persons only alternate between left and right, with a full row for a last one left over. The
// case of 4 shows the difference from minor links: the third person stands on the left beside the
// fourth instead of taking a row alone.
TEST(PagesTest, PersonsStandTwoToARow) {
    const std::vector<std::string> expected = {"F1", "L1 R2", "L1 R2 F3", "L1 R2 L3 R4"};
    for (std::size_t n = 1; n <= expected.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<Node> nodes = {{0, "About", K::Category}, {0, "Address Book", K::AddressBook}};
        for (std::size_t k = 1; k <= n; ++k) {
            nodes.push_back({1, std::to_string(k), K::Person});
            nodes.push_back({2, std::to_string(k) + "@example.org", K::EmailAddress});
            nodes.push_back({2, k % 2 ? "No Desc" : "Text", K::PersonDescription});
        }
        LinkTree tree;
        Build(tree, nodes);
        const std::vector<std::string> lines = Lines(Links(tree, MyLinksSettings()));
        EXPECT_EQ(CellLayout(lines), expected[n - 1]);
        // The table starts with an empty row that sets the left column to half the width, since a
        // table holding only full rows would otherwise have nothing to fix its columns. CellLayout
        // does not count this row, as its cells have none of the known openings.
        EXPECT_TRUE(HasBlock(
            lines, {R"(<CENTER><FONT FACE="Arial" SIZE=+3><B>Address Book</B></FONT></CENTER><BR>)",
                    R"(<TABLE BORDER=0 WIDTH="100%"><TR><TD WIDTH="50%"></TD><TD></TD></TR>)"}));
        EXPECT_TRUE(HasBlock(lines, {"</TD></TR>", "</TABLE><BR>", "<CENTER>"}));
    }
}

// ---- descriptions ----

TEST(PagesTest, NoDescInAnyCaseReadsAsAbsentForEveryEntry) {
    // The stored text is what the tree holds, and written tells whether a description is expected
    // at all. The html is the escaped and trimmed text, and is not looked at when nothing is to be
    // written.
    struct Case {
        std::string stored;
        bool written;
        std::string html;
    };
    // White space and control characters around the marker are ignored, and so is case, but the
    // text between must be exactly "No Desc" with one space. An empty description is not the same
    // as an absent one: it is written, as a font element with nothing in it.
    const std::vector<Case> cases = {
        {"No Desc", false, ""},
        {"no desc", false, ""},
        {"NO DESC", false, ""},
        {"nO dEsC", false, ""},
        {"  No Desc \t", false, ""},
        {"\r\nno DESC\x01", false, ""},
        {"No Description", true, "No Description"},
        {"No  Desc", true, "No  Desc"},
        {"NoDesc", true, "NoDesc"},
        {"No Desc.", true, "No Desc."},
        {"", true, ""},
        {" <b>\"x\" & y</b>\t", true, "&lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        LinkTree tree;
        // The same stored text is given to a main link, a minor link and a person, so that one
        // page shows whether all three treat it alike.
        Build(tree, {
                        {0, "About", K::Category},
                        {0, "Cat", K::Category},
                        {1, "Main", K::LinkTitle},
                        {2, "main.htm", K::LinkAddress},
                        {2, c.stored, K::LinkDescription},
                        {2, "Minor", K::LinkTitle},
                        {3, "minor.htm", K::LinkAddress},
                        {3, c.stored, K::LinkDescription},
                        {0, "Address Book", K::AddressBook},
                        {1, "Ann", K::Person},
                        {2, "ann@example.org", K::EmailAddress},
                        {2, c.stored, K::PersonDescription},
                    });
        const std::vector<std::string> lines = Lines(Links(tree, MyLinksSettings()));
        // With just one minor link and one person, both stand in a full row, so these openings
        // hold for every case.
        const std::string minorOpening =
            "<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP>" + MinorTitleFont + "<B>Minor</B></FONT>";
        const std::string personOpening =
            "<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP>" + PersonTitleFont + "<B>Ann</B></FONT>";
        // The blocks run from the title to the link image without a gap. In the absent case this
        // proves that no description line was written between them; only the main link keeps a
        // row, an empty one.
        if (c.written) {
            EXPECT_TRUE(HasBlock(
                lines, {MainRow("main.htm", "Main"),
                        R"(<TR><TD COLSPAN=2 ALIGN=CENTER><FONT FACE="Arial" COLOR="#000000"><P>)" +
                            c.html + "</P></FONT></TD></TR>"}));
            EXPECT_TRUE(HasBlock(lines, {minorOpening, "<BR>" + MinorDescFont + c.html + "</FONT>",
                                         MinorLink("minor.htm")}));
            EXPECT_TRUE(
                HasBlock(lines, {personOpening, "<BR>" + PersonDescFont + c.html + "</FONT>",
                                 MailLink("ann@example.org")}));
        } else {
            EXPECT_TRUE(HasBlock(lines, {MainRow("main.htm", "Main"), EmptyDescriptionRow}));
            EXPECT_TRUE(HasBlock(lines, {minorOpening, MinorLink("minor.htm")}));
            EXPECT_TRUE(HasBlock(lines, {personOpening, MailLink("ann@example.org")}));
        }
    }
}

// ---- settings ----

TEST(PagesTest, FramesetWidthIsTheTrimmedWidthFollowedByItsUnit) {
    // The unit is 0 for percent, 1 for pixels or NoChoice for neither, and cols is the complete
    // value expected in the COLS attribute.
    struct Case {
        std::string width;
        std::int32_t unit;
        std::string cols;
    };
    // The width is not checked to be a number: "wide" passes through as it is, and an empty width
    // leaves just the unit. As the value stands in an attribute, a double quote in it is replaced.
    const std::vector<Case> cases = {
        {"30", 0, "30%,*"},         {"200", 1, "200pixels,*"},  {"", 0, "%,*"},
        {" 25\t", 1, "25pixels,*"}, {"30", NoChoice, "30,*"},   {"", NoChoice, ",*"},
        {"wide", 0, "wide%,*"},     {"2\"0", 0, "2&quot;0%,*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        PageSettings settings;
        settings.CatFrame.Width = c.width;
        settings.CatFrame.WType = c.unit;
        const std::vector<std::string> lines = Lines(Frameset(settings, "x"));
        // The first line, four credit lines and six lines of the frameset itself make 11. The
        // FRAMESET line follows the closing of the head at index 5, so it is at 6, and the ASSERT
        // keeps that index within the list.
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[6], "<FRAMESET COLS=\"" + c.cols + "\">");
    }
}

// The list size is a position with the default in the middle, so 0 is written as -5 and 10 as +5.
// Only the default leaves the attribute out; with nothing chosen it is written without a value.
TEST(PagesTest, CategoriesFontLineFollowsTheListSize) {
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {Default, R"(<B><FONT FACE="Arial" COLOR="#FF0000">)"},
        {Plus1, R"(<B><FONT FACE="Arial" SIZE=+1 COLOR="#FF0000">)"},
        {0, R"(<B><FONT FACE="Arial" SIZE=-5 COLOR="#FF0000">)"},
        {10, R"(<B><FONT FACE="Arial" SIZE=+5 COLOR="#FF0000">)"},
        // No size chosen is not the default size.
        {NoChoice, R"(<B><FONT FACE="Arial" SIZE= COLOR="#FF0000">)"},
    };
    // The tree's content does not matter here, since the font line comes before the list of
    // categories. One tree therefore serves all the cases.
    LinkTree tree;
    tree.BuildDefaultTree();
    for (const auto& [size, line] : cases) {
        SCOPED_TRACE(size);
        PageSettings settings = MyLinksSettings();
        settings.CatFrame.LnkSize = size;
        const std::vector<std::string> lines = Lines(Categories(tree, settings, "x"));
        ASSERT_GT(lines.size(), 9u);
        // Index 9 follows from the first line, four credit lines, the base target, the body and
        // the two lines with the images.
        EXPECT_EQ(lines[9], line);
    }
}

// Freshly made settings must still give pages with every element in place. Names are empty, so
// image addresses end at their folder, sizes are unchosen and leave a bare SIZE=, and the colours
// that come from the settings are #050000. The fixed link colours of the links page and the text
// colour of the categories page do not depend on the settings.
TEST(PagesTest, InitialSettingsGiveEmptyNamesAndSizes) {
    LinkTree tree;
    Build(
        tree,
        {{0, "About", K::Category}, {0, "Cat", K::Category}, {0, "Address Book", K::AddressBook}});
    const PageSettings settings;
    // Neither a width nor a unit is set, so nothing stands before the comma that separates the two
    // columns.
    EXPECT_EQ(Lines(Frameset(settings, "x"))[6], R"(<FRAMESET COLS=",*">)");
    EXPECT_TRUE(HasBlock(
        Lines(Categories(tree, settings, "x")),
        {
            R"(</HEAD><BODY BACKGROUND="../Gfx/" BGCOLOR="#050000" LINK="#050000" VLINK="#050000" ALINK="#050000" TEXT="#000000">)",
            R"(<CENTER><A HREF="../Frame Files/x [01].html#AddrBook"><IMG SRC="../Gfx/" ALT="Address Book" BORDER=0></A><BR><BR>)",
            R"(<IMG SRC="../Gfx/" ALT="Categories"></CENTER><BR>)",
            R"(<B><FONT FACE="" SIZE= COLOR="#050000">)",
        }));
    EXPECT_TRUE(HasBlock(
        Lines(Links(tree, settings)),
        {
            R"(</HEAD><BODY BACKGROUND="../Gfx/" BGCOLOR="#050000" LINK="#0000ff" VLINK="#0000ff" ALINK="#ffff00" TEXT="#050000">)",
            R"(<A NAME="1"></A>)",
            R"(<CENTER><FONT FACE="" SIZE=+3><B>Cat</B></FONT></CENTER>)",
            R"(<BR><CENTER><FONT FACE="" COLOR="#050000" SIZE=>NO Links For This Category</FONT></CENTER>)",
            R"(<BR><BR><BR><HR>)",
            R"(<A NAME="AddrBook"></A>)",
            R"(<CENTER><FONT FACE="" SIZE=+3><B>Address Book</B></FONT></CENTER><BR>)",
            R"(<BR><CENTER><FONT FACE="" COLOR="#050000" SIZE=>NO People to Mail</FONT></CENTER><BR>)",
        }));
}

// ---- links and anchors ----

// Categories with and without links, two of the same name, main links with and without minor
// links, and persons.
void BuildVariedTree(LinkTree& tree) {
    // The positions matter to the anchor tests. From About at 0, the first Games is 1 and its four
    // links of three nodes each take 2 to 13, so Empty is 14 and the second Games 15. A row added
    // or removed before the last category changes those numbers.
    Build(tree, {
                    {0, "About", K::Category},
                    {0, "Games", K::Category},
                    {1, "Chess", K::LinkTitle},
                    {2, "https://chess.example/", K::LinkAddress},
                    {2, "Play online", K::LinkDescription},
                    {2, "Puzzles", K::LinkTitle},
                    {3, "https://chess.example/p", K::LinkAddress},
                    {3, "No Desc", K::LinkDescription},
                    {2, "Openings", K::LinkTitle},
                    {3, "https://chess.example/o", K::LinkAddress},
                    {3, "Theory", K::LinkDescription},
                    {1, "Go", K::LinkTitle},
                    {2, "https://go.example/", K::LinkAddress},
                    {2, "No Desc", K::LinkDescription},
                    {0, "Empty", K::Category},
                    {0, "Games", K::Category},
                    {1, "Cards", K::LinkTitle},
                    {2, "https://cards.example/", K::LinkAddress},
                    {2, "Solitaire", K::LinkDescription},
                    {2, "Bridge", K::LinkTitle},
                    {3, "https://bridge.example/", K::LinkAddress},
                    {3, "No Desc", K::LinkDescription},
                    {0, "Address Book", K::AddressBook},
                    {1, "Ann", K::Person},
                    {2, "ann@example.org", K::EmailAddress},
                    {2, "Friend", K::PersonDescription},
                    {1, "Bob", K::Person},
                    {2, "bob@example.org", K::EmailAddress},
                    {2, "No Desc", K::PersonDescription},
                    {1, "Cy", K::Person},
                    {2, "cy@example.org", K::EmailAddress},
                    {2, "Neighbour", K::PersonDescription},
                });
}

// The anchors the categories frame links to, and the anchors the links frame writes.
std::vector<int> LinkedAnchors(const std::string& page) {
    // The whole line must match, so the address book's link is not picked up: it is no list item
    // and its anchor is a word. The page name is matched loosely, which lets the same expression
    // serve pages of different names.
    static const std::regex item(
        R"re(<LI><A HREF="\.\./Frame Files/[^"]* \[01\]\.html#(\d+)">.*</A>)re");
    std::vector<int> anchors;
    for (const std::string& line : Lines(page)) {
        std::smatch m;
        if (std::regex_match(line, m, item))
            anchors.push_back(std::stoi(m[1]));
    }
    return anchors;
}
std::vector<int> WrittenAnchors(const std::string& page) {
    // Only numbers match, which leaves out the AddrBook anchor and keeps the result comparable
    // with what LinkedAnchors returns.
    static const std::regex anchor(R"re(<A NAME="(\d+)"></A>)re");
    std::vector<int> anchors;
    for (const std::string& line : Lines(page)) {
        std::smatch m;
        if (std::regex_match(line, m, anchor))
            anchors.push_back(std::stoi(m[1]));
    }
    return anchors;
}

// Both pages must number the categories alike, or a click in the categories frame would lead to
// the wrong place. Since the two Games categories share a title, only their positions, 1 and 15,
// tell them apart.
TEST(PagesTest, AnchorsAreTheCategoriesIndexesInBothFramePages) {
    LinkTree tree;
    BuildVariedTree(tree);
    const PageSettings settings = MyLinksSettings();
    EXPECT_EQ(LinkedAnchors(Categories(tree, settings, "Games")), (std::vector<int>{1, 14, 15}));
    EXPECT_EQ(WrittenAnchors(Links(tree, settings)), (std::vector<int>{1, 14, 15}));

    // A main link added to the first category moves every later anchor by its three nodes.
    LinkNode* link = tree.AddChild(tree.NodeAt(1), "New", K::LinkTitle);
    tree.AddChild(link, "new.htm", K::LinkAddress);
    tree.AddChild(link, "No Desc", K::LinkDescription);
    // The new nodes come after the first category, which therefore stays at 1, while 14 becomes 17
    // and 15 becomes 18. Both pages are written again, because a page keeps the numbers it was
    // written with.
    EXPECT_EQ(LinkedAnchors(Categories(tree, settings, "Games")), (std::vector<int>{1, 17, 18}));
    EXPECT_EQ(WrittenAnchors(Links(tree, settings)), (std::vector<int>{1, 17, 18}));
}

// Goes through the links page line by line and sorts the lines into mail links, which must not
// name the window, and lines that do name it, where its place is checked. The totals at the end
// make sure that no link was passed over.
TEST(PagesTest, OnlyMainAndMinorLinkAddressesNameTheSeparateWindow) {
    LinkTree tree;
    BuildVariedTree(tree);
    const PageSettings settings = MyLinksSettings();
    const std::string target = std::string(SeparateWindowTarget);
    EXPECT_EQ(target, R"( TARGET="QUILLORYOW")");

    const std::vector<std::string> lines = Lines(Links(tree, settings, SeparateWindowTarget));
    int targets = 0, mailtos = 0;
    for (const std::string& line : lines) {
        const std::size_t at = line.find(target);
        // Persons and the footer have mail links, which do not open in the separate window.
        // Leaving the loop early here keeps them out of the count of targets.
        if (line.find("HREF=\"mailto:") != std::string::npos) {
            ++mailtos;
            EXPECT_EQ(at, std::string::npos) << line;
            continue;
        }
        if (at == std::string::npos)
            continue;
        ++targets;
        // Directly after the address's closing quote.
        const std::size_t href = line.find("<A HREF=\"");
        ASSERT_NE(href, std::string::npos) << line;
        // The opening of the link is 9 characters long, so the search starts at the address itself
        // and finds its closing quote. The target begins with its own space directly behind that
        // quote.
        EXPECT_EQ(line.find('"', href + 9) + 1, at) << line;
        // A second target later in the same line would otherwise go unseen, as the line counts
        // only once.
        EXPECT_EQ(line.find(target, at + 1), std::string::npos) << line;
    }
    EXPECT_EQ(targets, 3 + 3); // main links Chess, Go, Cards; minor links Puzzles, Openings, Bridge
    EXPECT_EQ(mailtos, 3 + 1); // three persons and the footer

    const std::string without = Links(tree, settings);
    EXPECT_EQ(without.find("TARGET"), std::string::npos);
    // The categories page has a TARGET of its own, naming the Links frame as its base, so here the
    // search is for the window's name and not for the attribute.
    EXPECT_EQ(Categories(tree, settings, "x").find("QUILLORYOW"), std::string::npos);
}

// ---- values that carry HTML's special characters ----

TEST(PagesTest, AttributeValuesKeepInsideTheirQuotesAndTextsAreEscaped) {
    // One text with every special character, an apostrophe and a byte above 127. As an attribute
    // value only its double quote changes; as text the ampersand and the angle brackets change
    // too. The last two characters stay as they are in both.
    const std::string special = "a\"&<>'\xE9";
    const std::string asValue = "a&quot;&<>'\xE9";
    const std::string asText = "a&quot;&amp;&lt;&gt;'\xE9";
    PageSettings settings;
    settings.CatFrame.Width = special;
    settings.CatFrame.WType = 0;
    // Every face and image name of both frames gets the same text with a space on either side. The
    // expected lines hold it without the spaces, so this also checks the trimming of each field.
    for (std::string* value :
         {&settings.CatFrame.BGImg, &settings.CatFrame.ABImg, &settings.CatFrame.LnkImg,
          &settings.CatFrame.LnkFont, &settings.LnkFrame.BGImg, &settings.LnkFrame.CatFont,
          &settings.LnkFrame.MainImg, &settings.LnkFrame.MainTF, &settings.LnkFrame.MainDF,
          &settings.LnkFrame.MinImg, &settings.LnkFrame.MinTF, &settings.LnkFrame.MinDF,
          &settings.LnkFrame.AdImg, &settings.LnkFrame.AdTF, &settings.LnkFrame.AdDF})
        *value = " " + special + " ";
    // With the default size no font opening has a SIZE, so one expected opening fits main titles,
    // minor titles, persons and descriptions alike.
    for (std::int32_t* size :
         {&settings.CatFrame.LnkSize, &settings.LnkFrame.MainTS, &settings.LnkFrame.MainDS,
          &settings.LnkFrame.MinTS, &settings.LnkFrame.MinDS, &settings.LnkFrame.AdTS,
          &settings.LnkFrame.AdDS})
        *size = Default;
    const std::string address = " http://a.example/?q=\"x\"&y=<z>\t";
    LinkTree tree;
    Build(tree, {
                    {0, "About", K::Category},
                    {0, " " + special + " ", K::Category},
                    {1, special, K::LinkTitle},
                    {2, address, K::LinkAddress},
                    {2, special, K::LinkDescription},
                    {2, special, K::LinkTitle},
                    {3, address, K::LinkAddress},
                    {3, special, K::LinkDescription},
                    {0, "Address Book", K::AddressBook},
                    {1, special, K::Person},
                    {2, " \"Sales\" <s@x.example> ", K::EmailAddress},
                    {2, special, K::PersonDescription},
                });
    // The name goes into a title as text and into frame addresses as an attribute value, so its
    // ampersand and angle brackets are expected in two different forms.
    const std::string name = "Tom & \"Jerry\" <1>'";
    const std::string frameset = Frameset(settings, name);
    const std::string categories = Categories(tree, settings, name);
    const std::string links = Links(tree, settings, SeparateWindowTarget);

    // Every double quote left in the pages delimits an attribute value.
    for (const std::string* page : {&frameset, &categories, &links})
        for (const std::string& line : Lines(*page))
            EXPECT_EQ(std::count(line.begin(), line.end(), '"') % 2, 0) << line;

    // The colours were left at their initial value, which is written as #050000 for every text.
    const std::string font = "<FONT FACE=\"" + asValue + "\" COLOR=\"#050000\">";
    // The address without its leading space and trailing tab. Its ampersand and angle brackets
    // stay, since only a double quote could end the attribute early.
    const std::string linked = "http://a.example/?q=&quot;x&quot;&y=<z>";
    EXPECT_TRUE(HasBlock(Lines(frameset), {"<HTML><HEAD><TITLE>Quillory - Personal: Tom &amp; "
                                           "&quot;Jerry&quot; &lt;1&gt;'</TITLE>"}));
    EXPECT_TRUE(HasBlock(
        Lines(frameset),
        {"<FRAMESET COLS=\"" + asValue + "%,*\">",
         R"(<FRAME SRC="../Frame Files/Tom & &quot;Jerry&quot; <1>' [00].html" NAME="Categories">)",
         R"(<FRAME SRC="../Frame Files/Tom & &quot;Jerry&quot; <1>' [01].html" NAME="Links">)"}));
    EXPECT_TRUE(HasBlock(
        Lines(categories),
        {"</HEAD><BODY BACKGROUND=\"../Gfx/" + asValue +
             R"(" BGCOLOR="#050000" LINK="#050000" VLINK="#050000" ALINK="#050000" TEXT="#000000">)",
         R"(<CENTER><A HREF="../Frame Files/Tom & &quot;Jerry&quot; <1>' [01].html#AddrBook"><IMG SRC="../Gfx/)" +
             asValue + R"(" ALT="Address Book" BORDER=0></A><BR><BR>)",
         "<IMG SRC=\"../Gfx/" + asValue + R"(" ALT="Categories"></CENTER><BR>)",
         "<B><FONT FACE=\"" + asValue + R"(" COLOR="#050000">)", "<UL>",
         R"(<LI><A HREF="../Frame Files/Tom & &quot;Jerry&quot; <1>' [01].html#1">)" + asText +
             "</A>",
         "</UL>"}));
    EXPECT_TRUE(HasBlock(
        Lines(links),
        {"</HEAD><BODY BACKGROUND=\"../Gfx/" + asValue +
             R"(" BGCOLOR="#050000" LINK="#0000ff" VLINK="#0000ff" ALINK="#ffff00" TEXT="#050000">)",
         R"(<A NAME="1"></A>)",
         "<CENTER><FONT FACE=\"" + asValue + "\" SIZE=+3><B>" + asText + "</B></FONT></CENTER>",
         R"(<BR><CENTER><TABLE BORDER=0 Width="100%">)",
         "<TR><TD ALIGN=RIGHT WIDTH=\"50%\"><A HREF=\"" + linked +
             "\" TARGET=\"QUILLORYOW\"><IMG SRC=\"../Gfx/" + asValue +
             "\" ALT=\"Go Here\" BORDER=0></A></TD><TD>" + font + "<B>" + asText +
             "</B></FONT></TD></TR>",
         "<TR><TD COLSPAN=2 ALIGN=CENTER>" + font + "<P>" + asText + "</P></FONT></TD></TR>",
         "<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP>" + font + "<B>" + asText + "</B></FONT>",
         "<BR>" + font + asText + "</FONT>",
         "<BR><A HREF=\"" + linked + "\" TARGET=\"QUILLORYOW\"><IMG SRC=\"../Gfx/" + asValue +
             "\" ALT=\"Go Here\" BORDER=0></A>",
         "</TD></TR>"}));
    EXPECT_TRUE(HasBlock(
        Lines(links),
        {"<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP>" + font + "<B>" + asText + "</B></FONT>",
         "<BR>" + font + asText + "</FONT>",
         "<BR><A HREF=\"mailto:&quot;Sales&quot; <s@x.example>\"><IMG SRC=\"../Gfx/" + asValue +
             "\" ALT=\"Mail Person\" BORDER=0></A>",
         "</TD></TR>"}));
}

// ---- trees that break the shape rules ----

TEST(PagesTest, MalformedTreesStillGiveCompletePages) {
    // The blocks are runs of lines that must be found in the categories page and in the links
    // page. An empty list asks for nothing beyond the checks made for every case below. No block
    // may itself be empty, as its first line is printed on a failure.
    struct Case {
        std::string what;
        std::vector<Node> nodes;
        std::vector<std::vector<std::string>> categoriesBlocks, linksBlocks;
    };
    // Openings for an entry that fills a whole row, up to and including its font; the title is
    // added by the cases.
    const std::string minorFull = "<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP>" + MinorTitleFont;
    const std::string personFull = "<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP>" + PersonTitleFont;
    // Children are found by their kind and not by their place: a description that follows a stray
    // title is still used, and the stray itself leaves nothing on the page. A missing address
    // gives an empty HREF and a missing description reads like "No Desc". Without an address book
    // node, its section is written all the same, with the note that there is nobody to mail.
    const std::vector<Case> cases = {
        {"main link without children",
         {{0, "About", K::Category},
          {0, "Cat", K::Category},
          {1, "Main", K::LinkTitle},
          {0, "Address Book", K::AddressBook}},
         {},
         {{MainRow("", "Main"), EmptyDescriptionRow, "</TABLE></CENTER>"}}},
        {"main link with only its address",
         {{0, "About", K::Category},
          {0, "Cat", K::Category},
          {1, "Main", K::LinkTitle},
          {2, "main.htm", K::LinkAddress},
          {0, "Address Book", K::AddressBook}},
         {},
         {{MainRow("main.htm", "Main"), EmptyDescriptionRow, "</TABLE></CENTER>"}}},
        {"minor links without address or description",
         {{0, "About", K::Category},
          {0, "Cat", K::Category},
          {1, "Main", K::LinkTitle},
          {2, "main.htm", K::LinkAddress},
          {2, "Text", K::LinkDescription},
          {2, "Bare", K::LinkTitle},
          {2, "Half", K::LinkTitle},
          {3, "half.htm", K::LinkAddress},
          {2, "Extra", K::LinkTitle},
          {3, "extra.htm", K::LinkAddress},
          {3, "stray", K::LinkTitle},
          {3, "Last", K::LinkDescription},
          {0, "Address Book", K::AddressBook}},
         {},
         {{"<TR><TD ALIGN=CENTER VALIGN=TOP>" + MinorTitleFont + "<B>Bare</B></FONT>",
           MinorLink(""), "</TD>",
           "<TD ALIGN=CENTER VALIGN=TOP>" + MinorTitleFont + "<B>Half</B></FONT>",
           MinorLink("half.htm"), "</TD></TR>", minorFull + "<B>Extra</B></FONT>",
           "<BR>" + MinorDescFont + "Last</FONT>", MinorLink("extra.htm"), "</TD></TR>",
           "</TABLE></CENTER>"}}},
        {"persons without e-mail address or description",
         {{0, "About", K::Category},
          {0, "Address Book", K::AddressBook},
          {1, "Bare", K::Person},
          {1, "Half", K::Person},
          {2, "half@example.org", K::EmailAddress},
          {1, "Extra", K::Person},
          {2, "extra@example.org", K::EmailAddress},
          {2, "stray", K::LinkTitle},
          {2, "Last", K::PersonDescription}},
         {{"<UL>", "</UL>"}},
         {{"<TR><TD ALIGN=CENTER VALIGN=TOP>" + PersonTitleFont + "<B>Bare</B></FONT>",
           MailLink(""), "</TD>",
           "<TD ALIGN=CENTER VALIGN=TOP>" + PersonTitleFont + "<B>Half</B></FONT>",
           MailLink("half@example.org"), "</TD></TR>", personFull + "<B>Extra</B></FONT>",
           "<BR>" + PersonDescFont + "Last</FONT>", MailLink("extra@example.org"), "</TD></TR>",
           "</TABLE><BR>"}}},
        {"no address book",
         {{0, "About", K::Category},
          {0, "First", K::Category},
          {0, "Last", K::Category},
          {1, "Main", K::LinkTitle},
          {2, "main.htm", K::LinkAddress},
          {2, "No Desc", K::LinkDescription}},
         {{R"(<LI><A HREF="../Frame Files/x [01].html#1">First</A>)",
           R"(<LI><A HREF="../Frame Files/x [01].html#2">Last</A>)", "</UL>"}},
         {{R"(<A NAME="2"></A>)",
           R"(<CENTER><FONT FACE="Arial" SIZE=+3><B>Last</B></FONT></CENTER>)",
           R"(<BR><CENTER><TABLE BORDER=0 Width="100%">)", MainRow("main.htm", "Main"),
           EmptyDescriptionRow, "</TABLE></CENTER>", "<BR><BR><BR><HR>",
           R"(<A NAME="AddrBook"></A>)",
           R"(<CENTER><FONT FACE="Arial" SIZE=+3><B>Address Book</B></FONT></CENTER><BR>)",
           NoPeople, "<CENTER>"}}},
        {"only the about node and one category",
         {{0, "About", K::Category}, {0, "Only", K::Category}},
         {{R"(<LI><A HREF="../Frame Files/x [01].html#1">Only</A>)", "</UL>"}},
         {{R"(<A NAME="1"></A>)"}, {"<BR><BR><BR><HR>", R"(<A NAME="AddrBook"></A>)"}, {NoPeople}}},
        // Children a hand-edited file gives the About node are not categories.
        {"about node with children",
         {{0, "About", K::Category},
          {1, "Stray", K::Category},
          {2, "stray.htm", K::LinkAddress},
          {0, "Cat", K::Category},
          {0, "Address Book", K::AddressBook}},
         {{"<UL>", R"(<LI><A HREF="../Frame Files/x [01].html#3">Cat</A>)", "</UL>"}},
         {{R"(<A NAME="3"></A>)",
           R"(<CENTER><FONT FACE="Arial" SIZE=+3><B>Cat</B></FONT></CENTER>)"}}},
        {"no categories",
         {{0, "About", K::Category}, {0, "Address Book", K::AddressBook}},
         {{"<UL>", "</UL>"}},
         {{R"(</HEAD><BODY BACKGROUND="../Gfx/back.jpg" BGCOLOR="#FFFFFF" LINK="#0000ff" VLINK="#0000ff" ALINK="#ffff00" TEXT="#000000">)",
           R"(<A NAME="AddrBook"></A>)",
           R"(<CENTER><FONT FACE="Arial" SIZE=+3><B>Address Book</B></FONT></CENTER><BR>)",
           NoPeople, "<CENTER>", Footer, "</CENTER>", "</BODY></HTML>"}}},
    };
    const PageSettings settings = MyLinksSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkTree tree;
        Build(tree, c.nodes);
        const std::string categories = Categories(tree, settings, "x");
        const std::string links = Links(tree, settings);
        // Reaching the closing line shows that the writer did not give up halfway, whatever the
        // tree lacks.
        EXPECT_TRUE(EndsComplete(categories));
        EXPECT_TRUE(EndsComplete(links));
        for (const auto& block : c.categoriesBlocks)
            EXPECT_TRUE(HasBlock(Lines(categories), block)) << block.front();
        for (const auto& block : c.linksBlocks)
            EXPECT_TRUE(HasBlock(Lines(links), block)) << block.front();
        // Whatever is wrong with a tree, the categories page must link to exactly the anchors that
        // the links page writes, in the same order. In the case of the About node with children,
        // both must skip the stray nodes at 1 and 2 and give 3.
        EXPECT_EQ(LinkedAnchors(categories), WrittenAnchors(links));
    }
}

// A tree too small for a page makes the writer throw instead of producing a partial one. The links
// page needs a node after About, while the categories page is content with About alone.
TEST(PagesTest, FramePagesNeedTwoNodes) {
    const PageSettings settings = MyLinksSettings();
    LinkTree empty;
    LinkTree aboutOnly;
    aboutOnly.AddChild(nullptr, "About");
    // Turns the outcome into a string, so that a page written without an error shows up in the
    // comparison as "written". Only Error is caught; an exception of another type would end the
    // test as a failure.
    const auto fails = [](auto&& write) {
        try {
            write();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("written");
    };
    EXPECT_EQ(fails([&] { Categories(empty, settings, "x"); }), "Invalid index");
    EXPECT_EQ(fails([&] { Links(empty, settings); }), "Invalid index");
    EXPECT_EQ(fails([&] { Links(aboutOnly, settings); }), "Invalid index");
    // The categories frame only needs the About node: its list is empty.
    const std::vector<std::string> lines = Lines(Categories(aboutOnly, settings, "x"));
    EXPECT_TRUE(HasBlock(lines, {"<UL>", "</UL>", "</FONT></B>", "</BODY></HTML>"}));
}

// ---- scale ----

// Counts what would be written, so that a page of a million nodes needs no memory.
class CountingPageOut : public PageOut {
public:
    // The sum over all pieces handed over so far. It is never reset, so a page needs an object of
    // its own to be measured by itself.
    std::size_t bytes = 0;

protected:
    // Only the length is kept, so the time measured with this class is that of making the page and
    // not of storing it.
    void Write(std::string_view text) override { bytes += text.size(); }
};

// A links file of about `nodes` nodes, shaped like a real one: categories of ten main links with
// zero to three minor links each, and an address book with a person per hundred nodes.
void BuildRealisticTree(LinkTree& tree, int nodes) {
    // The address book is made first and the categories are later inserted before it, so that it
    // stays last among the top-level nodes although the persons are already in it.
    LinkNode* about = tree.AddChild(nullptr, "About");
    LinkNode* book = tree.AddSibling(about, "Address Book", K::AddressBook);
    for (int p = 0; p < nodes / 100; ++p) {
        LinkNode* person = tree.AddChild(book, "Person " + std::to_string(p), K::Person);
        tree.AddChild(person, "person" + std::to_string(p) + "@example.org", K::EmailAddress);
        tree.AddChild(person, p % 3 ? "A friend of the family" : "No Desc", K::PersonDescription);
    }
    // Counts the nodes made so far: About, the address book, and three for each person. For
    // 100,000 nodes that is 1,000 persons and a start of 3,002.
    int made = 2 + (nodes / 100) * 3;
    // The limit is checked only before a new category, so the last one is always finished and the
    // tree can end up slightly above the number asked for. A category has 70 to 82 nodes, which
    // keeps the excess below one such category.
    for (int c = 0; made < nodes; ++c) {
        LinkNode* category = tree.InsertBefore(book, "Category " + std::to_string(c));
        ++made;
        for (int m = 0; m < 10; ++m) {
            LinkNode* link =
                tree.AddChild(category, "Main link " + std::to_string(m), K::LinkTitle);
            tree.AddChild(link, "https://example.org/" + std::to_string(made), K::LinkAddress);
            tree.AddChild(link, "What this site is about", K::LinkDescription);
            made += 3;
            // The number of minor links runs through 0 to 3 from one main link to the next and
            // starts one further on in every category, so all the table layouts up to three cells
            // occur.
            for (int k = 0; k < (c + m) % 4; ++k) {
                LinkNode* minor = tree.AddChild(link, "Minor " + std::to_string(k), K::LinkTitle);
                tree.AddChild(minor, "https://example.org/m" + std::to_string(made),
                              K::LinkAddress);
                tree.AddChild(minor, k % 2 ? "No Desc" : "Another page", K::LinkDescription);
                made += 3;
            }
        }
    }
}

// Compares the time for one large tree with that for ten trees of a tenth of its size, for the
// categories, links and single pages together. Comparing two times from the same machine avoids a
// fixed limit in seconds.
TEST(PagesTest, WritingTimeGrowsLinearlyWithTheTree) {
    const PageSettings settings = MyLinksSettings();
    // The best of a few runs, to keep scheduling noise out of the ratio. Each run writes the
    // pages of every tree once.
    const auto seconds = [&](const std::vector<std::unique_ptr<LinkTree>>& trees, int runs) {
        // A start value far above any real run, so that the first measured time replaces it.
        double best = 1e9;
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            for (const auto& tree : trees) {
                // New counters for every tree, as the checks below compare the bytes with the size
                // of that one tree.
                CountingPageOut categories, links, single;
                WriteCategoriesFrame(categories, *tree, settings, "Big");
                WriteLinksFrame(links, *tree, settings, SeparateWindowTarget);
                WriteSinglePage(single, *tree, settings, "Big", true);
                // Makes sure that pages of a plausible size were written, since a writer that
                // stopped early would look fast. For 100,000 nodes this asks for more than 2
                // million bytes.
                EXPECT_GT(links.bytes, static_cast<std::size_t>(tree->NodeCount()) * 20);
                EXPECT_GT(single.bytes, static_cast<std::size_t>(tree->NodeCount()) * 20);
            }
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    // Ten trees of 100,000 nodes against one of 1,000,000: as much memory to walk on both sides,
    // so that the caches, which would hold one small tree but not the large one, favour
    // neither. Linear work takes about as long for both, work that grows with the square of the
    // size ten times as long.
    std::vector<std::unique_ptr<LinkTree>> small, large;
    for (int i = 0; i < 10; ++i) {
        small.push_back(std::make_unique<LinkTree>());
        BuildRealisticTree(*small.back(), 100'000);
    }
    large.push_back(std::make_unique<LinkTree>());
    BuildRealisticTree(*large.back(), 1'000'000);
    // The trees only come close to the size asked for, so their ratio is checked with some room
    // before the times are compared. Without it, a large tree that came out too small would make
    // the time limit meaningless.
    ASSERT_GE(large[0]->NodeCount(), 9 * small[0]->NodeCount());
    const double smallTime = seconds(small, 3);
    const double largeTime = seconds(large, 3);
    // Linear work gives a ratio near 1 and quadratic work one near 10. The limit of 5 lies between
    // them, with room for a noisy machine on one side and for a real slowdown to show on the
    // other.
    EXPECT_LT(largeTime, 5 * smallTime)
        << smallTime << " s for 10 x " << small[0]->NodeCount() << " nodes, " << largeTime
        << " s for " << large[0]->NodeCount();
}

// Keeps each piece a page is handed over in.
class PiecesPageOut : public PageOut {
public:
    // The pieces are kept apart in the order they arrive, because the test looks at where the page
    // was divided as well as at its text.
    std::vector<std::string> pieces;
    std::string Whole() const {
        std::string whole;
        for (const std::string& piece : pieces)
            whole += piece;
        return whole;
    }

protected:
    // Makes a string of its own from the view, which does not own the bytes it refers to.
    void Write(std::string_view bytes) override { pieces.emplace_back(bytes); }
};

TEST(PagesTest, ALongPageGoesOutInPiecesOfWholeLinesEncodedAsTheWholePageWouldBe) {
    // Accented titles and addresses with characters to escape over many pieces, and one title
    // longer than a piece, escaped to five times its length.
    LinkTree tree;
    // A null parent adds a node at the top level, behind those already there. So About comes
    // first, then the 20 categories and, at the end of the setup, the address book.
    tree.AddChild(nullptr, "About");
    for (int c = 0; c < 20; ++c) {
        LinkNode* category = tree.AddChild(nullptr, "Catégorie " + std::to_string(c));
        for (int m = 0; m < 50; ++m) {
            LinkNode* link = tree.AddChild(category, "Café € " + std::to_string(m), K::LinkTitle);
            tree.AddChild(link, "https://example.org/?q=\"" + std::to_string(m) + "\"&x=é",
                          K::LinkAddress);
            tree.AddChild(link, "Crème <brûlée> & tea", K::LinkDescription);
        }
    }
    // The title alternates between a character that escaping turns into five bytes and one that
    // takes two bytes in UTF-8. A division at a fixed number of bytes could thus fall inside an
    // entity or a character.
    std::string huge;
    for (int i = 0; i < 20'000; ++i)
        huge += "&é";
    // Added as the last link of the first category, so many ordinary lines come before the huge
    // one and many follow it.
    LinkNode* last = tree.AddChild(tree.TopLevel(1), huge, K::LinkTitle);
    tree.AddChild(last, "https://example.org/last", K::LinkAddress);
    // The inner call makes the address book and returns it as the parent for the person, who has
    // neither an e-mail address nor a description.
    tree.AddChild(tree.AddChild(nullptr, "Address Book", K::AddressBook), "Zoë", K::Person);

    const PageSettings settings = MyLinksSettings();
    // The charset is set on one output only; the other keeps its initial one, which the comparison
    // below expects to be Windows-1252. It must be set before writing, as the page is encoded
    // while it is handed over.
    PiecesPageOut utf8, windows;
    utf8.SetCharset(TextCharset::Utf8);
    WriteLinksFrame(utf8, tree, settings, SeparateWindowTarget);
    WriteLinksFrame(windows, tree, settings, SeparateWindowTarget);

    // Without several pieces the checks on their ends would prove nothing, as a page handed over
    // whole also ends in CR LF.
    ASSERT_GT(windows.pieces.size(), 3u);
    for (const std::string& piece : windows.pieces)
        EXPECT_TRUE(piece.ends_with("\r\n"));
    std::string page = utf8.Whole();
    std::string hugeEscaped;
    for (int i = 0; i < 20'000; ++i)
        hugeEscaped += "&amp;é";
    // The huge title must arrive complete and in one line, even though it is longer than a piece.
    EXPECT_NE(page.find("<B>" + hugeEscaped + "</B>"), std::string::npos);
    // The UTF-8 page has one line more than the other, the one that declares its charset. It is
    // taken out with its line ending so that the two pages have the same lines.
    const std::string declaration = std::string(Utf8Declaration) + "\r\n";
    ASSERT_NE(page.find(declaration), std::string::npos);
    page.erase(page.find(declaration), declaration.size());
    // Converting the finished page at once must give the same bytes as converting it piece by
    // piece. A character cut in two at the end of a piece would show up here as a difference.
    EXPECT_EQ(windows.Whole(), InCharset(page, TextCharset::Windows1252));
    EXPECT_TRUE(EndsComplete(windows.Whole()));
}

// Checks the functions that hand out the places, without writing a page. The results are the same
// as the layouts read from the pages in the tests above, so a failure there but not here points to
// the writing of the cells.
TEST(PagesTest, MinorLinksAndPersonsTakeTheirPlacesInTheTable) {
    constexpr Cell F = Cell::Full, L = Cell::Left, R = Cell::Right;
    // No minor links give no cells at all. From 3 links on the pattern of left, right and full
    // repeats, and a single link left over after it takes a full row, as with 4 and 7.
    const std::vector<std::pair<int, std::vector<Cell>>> minors = {
        {0, {}},
        {1, {F}},
        {2, {L, R}},
        {3, {L, R, F}},
        {4, {L, R, F, F}},
        {5, {L, R, F, L, R}},
        {6, {L, R, F, L, R, F}},
        {7, {L, R, F, L, R, F, F}},
    };
    for (const auto& [count, cells] : minors)
        EXPECT_EQ(MinorLinkCells(count), cells) << count << " minor links";
    // Pairs follow one another without a full row between them, and only an odd number ends in
    // one: 5 persons make two pairs and a full row.
    const std::vector<std::pair<int, std::vector<Cell>>> persons = {
        {1, {F}}, {2, {L, R}}, {3, {L, R, F}}, {4, {L, R, L, R}}, {5, {L, R, L, R, F}}};
    for (const auto& [count, cells] : persons)
        EXPECT_EQ(PersonCells(count), cells) << count << " persons";
}

} // namespace
} // namespace quillory
