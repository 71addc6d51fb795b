#include "generator/Pages.h"

#include "generator/HtmlText.h"
#include "model/TextRules.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

namespace {

std::string Escaped(const LinkNode* node) {
    return HtmlEscape(Trim(node->Text()));
}

// Addresses, image and font names are written as they stand, but cannot leave their quotes.
std::string Attribute(std::string_view text) {
    return AttributeValue(Trim(text));
}

std::string_view SizeText(std::int32_t step) {
    return ChoiceText(SizeStepTexts, step);
}

// A child a well-formed tree always has; a missing one reads as an empty text.
std::string_view ChildText(const LinkNode* node, int row) {
    return row < node->ChildCount() ? std::string_view(node->Child(row)->Text())
                                    : std::string_view();
}

// The description, escaped, or nothing when it reads "No Desc" in any case or is missing.
std::optional<std::string> Description(const LinkNode* node) {
    if (!node)
        return std::nullopt;
    const std::string text = Trim(node->Text());
    if (UpperCase(text) == UpperCase(NoDescText))
        return std::nullopt;
    return HtmlEscape(text);
}

void CreditBlock(PageOut& out) {
    out.Line({});
    out.Line(
        {"<!-- This Page Was Created Using The ", EditionLabel, " Version 1.0a of Quillory //-->"});
    out.Line({"<!-- Quillory keeps your links and writes these pages for you //-->"});
    out.Line({});
}

// Where a cell of the two-column tables stands.
std::string_view CellOpening(Cell cell) {
    switch (cell) {
    case Cell::Full:
        return "<TR><TD COLSPAN=2 ALIGN=CENTER VALIGN=TOP>";
    case Cell::Left:
        return "<TR><TD ALIGN=CENTER VALIGN=TOP>";
    case Cell::Right:
        break;
    }
    return "<TD ALIGN=CENTER VALIGN=TOP>";
}

std::string_view CellClosing(Cell cell) {
    return cell == Cell::Left ? "</TD>" : "</TD></TR>";
}

// The FONT openings of an entry's title and description.
struct EntryStyle {
    std::string titleFont, descriptionFont;
};

} // namespace

void WriteFramesetPage(PageOut& out, const PageSettings& settings, std::string_view name) {
    const auto& cat = settings.CatFrame;
    const std::string file = AttributeValue(name);
    out.Line({"<HTML><HEAD><TITLE>Quillory - ", EditionLabel, ": ", HtmlEscape(name), "</TITLE>"});
    out.CharsetDeclaration();
    CreditBlock(out);
    out.Line({"</HEAD>"});
    out.Line({"<FRAMESET COLS=\"", Attribute(cat.Width),
              Trim(ChoiceText(WidthUnitTexts, cat.WType)), ",*\">"});
    out.Line({"<FRAME SRC=\"../Frame Files/", file, " [00].html\" NAME=\"Categories\">"});
    out.Line({"<FRAME SRC=\"../Frame Files/", file, " [01].html\" NAME=\"Links\">"});
    out.Line({"</FRAMESET>"});
    out.Line({"</HTML>"});
}

void WriteCategoriesFrame(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                          std::string_view name) {
    const auto& cat = settings.CatFrame;
    const std::string links = "../Frame Files/" + AttributeValue(name) + " [01].html";
    const std::string alink = HtmlColour(cat.ALnkCol);

    out.Line({"<HTML><HEAD>"});
    out.CharsetDeclaration();
    CreditBlock(out);
    out.Line({"<BASE TARGET=\"Links\">"});
    out.Line({"</HEAD><BODY BACKGROUND=\"../Gfx/", Attribute(cat.BGImg), "\" BGCOLOR=\"",
              HtmlColour(cat.BGCol), "\" LINK=\"", HtmlColour(cat.LnkCol), "\" VLINK=\"",
              HtmlColour(cat.VLnkCol), "\" ALINK=\"", alink, "\" TEXT=\"#000000\">"});
    out.Line({"<CENTER><A HREF=\"", links, "#AddrBook\"><IMG SRC=\"../Gfx/", Attribute(cat.ABImg),
              "\" ALT=\"Address Book\" BORDER=0></A><BR><BR>"});
    out.Line({"<IMG SRC=\"../Gfx/", Attribute(cat.LnkImg), "\" ALT=\"Categories\"></CENTER><BR>"});
    // This page's one FONT tag has its own attribute order, with SIZE before COLOR.
    const std::string size = Trim(SizeText(cat.LnkSize));
    if (size == "<default>")
        out.Line({"<B><FONT FACE=\"", Attribute(cat.LnkFont), "\" COLOR=\"", alink, "\">"});
    else
        out.Line({"<B><FONT FACE=\"", Attribute(cat.LnkFont), "\" SIZE=", size, " COLOR=\"", alink,
                  "\">"});
    out.Line({"<UL>"});
    // Every top-level node up to the address book (or the last one), the About node excepted.
    for (const LinkNode* node = tree.NodeAt(0); node && node->Kind() != NodeKind::AddressBook;
         node = tree.NextSibling(node)) {
        const int index = tree.AbsoluteIndex(node);
        if (index != 0)
            out.Line({"<LI><A HREF=\"", links, "#", std::to_string(index), "\">", Escaped(node),
                      "</A>"});
    }
    out.Line({"</UL>"});
    out.Line({"</FONT></B>"});
    out.Line({"</BODY></HTML>"});
}

std::vector<Cell> MinorLinkCells(int count) {
    // A shared row of two, then a row of one, over and over; a single minor link left at the
    // start of a shared row gets a full row.
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(std::max(count, 0)));
    bool oddPlace = false;
    bool afterPair = false;
    for (int k = 0; k < count; ++k) {
        oddPlace = !oddPlace;
        Cell cell = Cell::Right;
        if (oddPlace) {
            if (k == count - 1 || afterPair) {
                cell = Cell::Full;
                if (afterPair)
                    oddPlace = false;
                afterPair = false;
            } else {
                cell = Cell::Left;
            }
        } else {
            afterPair = true;
        }
        cells.push_back(cell);
    }
    return cells;
}

std::vector<Cell> PersonCells(int count) {
    // Two to a row; an odd last one gets a full row.
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int p = 0; p < count; ++p)
        cells.push_back(p % 2 == 1 ? Cell::Right : p + 1 < count ? Cell::Left : Cell::Full);
    return cells;
}

namespace {

// The links frame, written in its parts: each category with its main links, each main link with
// its minor links, and the address book.
class LinksFrameWriter {
public:
    LinksFrameWriter(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view linkTarget)
        : out_(out), tree_(tree), lnk_(settings.LnkFrame), linkTarget_(linkTarget),
          catFont_(Attribute(lnk_.CatFont)),
          mainTitle_(FontOpening(lnk_.MainTF, lnk_.MainTC, SizeText(lnk_.MainTS))),
          mainDescription_(FontOpening(lnk_.MainDF, lnk_.MainDC, SizeText(lnk_.MainDS))),
          mainImage_(Attribute(lnk_.MainImg)), minor_{FontOpening(lnk_.MinTF, lnk_.MinTC,
                                                                  SizeText(lnk_.MinTS)),
                                                      FontOpening(lnk_.MinDF, lnk_.MinDC,
                                                                  SizeText(lnk_.MinDS))},
          minorImage_(Attribute(lnk_.MinImg)), person_{FontOpening(lnk_.AdTF, lnk_.AdTC,
                                                                   SizeText(lnk_.AdTS)),
                                                       FontOpening(lnk_.AdDF, lnk_.AdDC,
                                                                   SizeText(lnk_.AdDS))},
          personImage_(Attribute(lnk_.AdImg)) {}

    void Write() {
        out_.Line({"<HTML><HEAD>"});
        out_.CharsetDeclaration();
        CreditBlock(out_);
        out_.Line({"</HEAD><BODY BACKGROUND=\"../Gfx/", Attribute(lnk_.BGImg), "\" BGCOLOR=\"",
                   HtmlColour(lnk_.BGCol),
                   "\" LINK=\"#0000ff\" VLINK=\"#0000ff\" ALINK=\"#ffff00\" TEXT=\"",
                   HtmlColour(lnk_.LnkFCol), "\">"});

        // The categories: the top-level nodes after the About node, up to the address book (or
        // the last one). A tree of fewer than two nodes has none and fails here.
        tree_.NodeAt(1);
        const LinkNode* node = tree_.NextSibling(tree_.NodeAt(0));
        for (; node && node->Kind() != NodeKind::AddressBook; node = tree_.NextSibling(node))
            WriteCategory(node);
        // The address book: the node the walk stopped at; without one, an empty address book.
        WriteAddressBook(node);

        out_.Line({"<CENTER>"});
        out_.Line({"<BR><BR><H5><EM>This page was made with Quillory. Questions or ideas? Write to "
                   "<A HREF=\"mailto:quillory@example.org\">quillory@example.org</A></EM></H5>"});
        out_.Line({"</CENTER>"});
        out_.Line({"</BODY></HTML>"});
    }

private:
    void WriteCategory(const LinkNode* category) {
        out_.Line({"<A NAME=\"", std::to_string(tree_.AbsoluteIndex(category)), "\"></A>"});
        out_.Line({"<CENTER><FONT FACE=\"", catFont_, "\" SIZE=+3><B>", Escaped(category),
                   "</B></FONT></CENTER>"});
        if (category->ChildCount() == 0)
            out_.Line({"<BR><CENTER>", mainTitle_, "NO Links For This Category</FONT></CENTER>"});
        for (int m = 0; m < category->ChildCount(); ++m)
            WriteMainLink(category->Child(m));
        out_.Line({"<BR><BR><BR><HR>"});
    }

    void WriteMainLink(const LinkNode* main) {
        out_.Line({"<BR><CENTER><TABLE BORDER=0 Width=\"100%\">"});
        out_.Line({"<TR><TD ALIGN=RIGHT WIDTH=\"50%\"><A HREF=\"", Attribute(ChildText(main, 0)),
                   "\"", linkTarget_, "><IMG SRC=\"../Gfx/", mainImage_,
                   "\" ALT=\"Go Here\" BORDER=0></A></TD><TD>", mainTitle_, "<B>", Escaped(main),
                   "</B></FONT></TD></TR>"});
        if (const auto description =
                Description(main->ChildCount() >= 2 ? main->Child(1) : nullptr))
            out_.Line({"<TR><TD COLSPAN=2 ALIGN=CENTER>", mainDescription_, "<P>", *description,
                       "</P></FONT></TD></TR>"});
        else
            out_.Line({"<TR><TD COLSPAN=2></TD></TR>"});
        const int minors = std::max(main->ChildCount() - 2, 0);
        const std::vector<Cell> cells = MinorLinkCells(minors);
        for (int k = 0; k < minors; ++k)
            WriteCell(main->Child(k + 2), cells[static_cast<std::size_t>(k)], minor_, "",
                      minorImage_, "Go Here", linkTarget_);
        out_.Line({"</TABLE></CENTER>"});
    }

    void WriteAddressBook(const LinkNode* book) {
        out_.Line({"<A NAME=\"AddrBook\"></A>"});
        out_.Line({"<CENTER><FONT FACE=\"", catFont_,
                   "\" SIZE=+3><B>Address Book</B></FONT></CENTER><BR>"});
        const int persons = book ? book->ChildCount() : 0;
        if (persons == 0) {
            out_.Line({"<BR><CENTER>", mainTitle_, "NO People to Mail</FONT></CENTER><BR>"});
            return;
        }
        out_.Line({"<TABLE BORDER=0 WIDTH=\"100%\"><TR><TD WIDTH=\"50%\"></TD><TD></TD></TR>"});
        const std::vector<Cell> cells = PersonCells(persons);
        for (int p = 0; p < persons; ++p)
            WriteCell(book->Child(p), cells[static_cast<std::size_t>(p)], person_,
                      "mailto:", personImage_, "Mail Person", {});
        out_.Line({"</TABLE><BR>"});
    }

    // A minor link or a person: title, description when present, then its image link. Both
    // take their address from the first child and their description from the last.
    void WriteCell(const LinkNode* node, Cell cell, const EntryStyle& style,
                   std::string_view hrefStart, std::string_view image, std::string_view alt,
                   std::string_view target) {
        out_.Line({CellOpening(cell), style.titleFont, "<B>", Escaped(node), "</B></FONT>"});
        const int count = node->ChildCount();
        if (const auto description = Description(count >= 2 ? node->Child(count - 1) : nullptr))
            out_.Line({"<BR>", style.descriptionFont, *description, "</FONT>"});
        out_.Line({"<BR><A HREF=\"", hrefStart, Attribute(ChildText(node, 0)), "\"", target,
                   "><IMG SRC=\"../Gfx/", image, "\" ALT=\"", alt, "\" BORDER=0></A>"});
        out_.Line({CellClosing(cell)});
    }

    PageOut& out_;
    const LinkTree& tree_;
    const LnkFrameSettings& lnk_;
    std::string_view linkTarget_;
    const std::string catFont_, mainTitle_, mainDescription_, mainImage_;
    const EntryStyle minor_;
    const std::string minorImage_;
    const EntryStyle person_;
    const std::string personImage_;
};

} // namespace

void WriteLinksFrame(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view linkTarget) {
    LinksFrameWriter(out, tree, settings, linkTarget).Write();
}

} // namespace quillory
