#include "generator/Pages.h"

#include "generator/HtmlText.h"
#include "model/TextRules.h"

#include <optional>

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
enum class Cell { Full, Left, Right };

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

void WriteLinksFrame(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view linkTarget) {
    const auto& lnk = settings.LnkFrame;
    const std::string catFont = Attribute(lnk.CatFont);
    const std::string mainTitle = FontOpening(lnk.MainTF, lnk.MainTC, SizeText(lnk.MainTS));
    const std::string mainDescription = FontOpening(lnk.MainDF, lnk.MainDC, SizeText(lnk.MainDS));
    const std::string mainImage = Attribute(lnk.MainImg);
    const EntryStyle minor{FontOpening(lnk.MinTF, lnk.MinTC, SizeText(lnk.MinTS)),
                           FontOpening(lnk.MinDF, lnk.MinDC, SizeText(lnk.MinDS))};
    const std::string minorImage = Attribute(lnk.MinImg);
    const EntryStyle person{FontOpening(lnk.AdTF, lnk.AdTC, SizeText(lnk.AdTS)),
                            FontOpening(lnk.AdDF, lnk.AdDC, SizeText(lnk.AdDS))};
    const std::string personImage = Attribute(lnk.AdImg);

    // A minor link or a person: title, description when present, then its image link. Both
    // take their address from the first child and their description from the last.
    const auto writeCell = [&](const LinkNode* node, Cell cell, const EntryStyle& style,
                               std::string_view hrefStart, std::string_view image,
                               std::string_view alt, std::string_view target) {
        out.Line({CellOpening(cell), style.titleFont, "<B>", Escaped(node), "</B></FONT>"});
        const int count = node->ChildCount();
        if (const auto description = Description(count >= 2 ? node->Child(count - 1) : nullptr))
            out.Line({"<BR>", style.descriptionFont, *description, "</FONT>"});
        out.Line({"<BR><A HREF=\"", hrefStart, Attribute(ChildText(node, 0)), "\"", target,
                  "><IMG SRC=\"../Gfx/", image, "\" ALT=\"", alt, "\" BORDER=0></A>"});
        out.Line({CellClosing(cell)});
    };

    out.Line({"<HTML><HEAD>"});
    CreditBlock(out);
    out.Line({"</HEAD><BODY BACKGROUND=\"../Gfx/", Attribute(lnk.BGImg), "\" BGCOLOR=\"",
              HtmlColour(lnk.BGCol),
              "\" LINK=\"#0000ff\" VLINK=\"#0000ff\" ALINK=\"#ffff00\" TEXT=\"",
              HtmlColour(lnk.LnkFCol), "\">"});

    // The categories: the top-level nodes after the About node, up to the address book (or the
    // last one). A tree of fewer than two nodes has none and fails here.
    tree.NodeAt(1);
    const LinkNode* node = tree.NextSibling(tree.NodeAt(0));
    for (; node && node->Kind() != NodeKind::AddressBook; node = tree.NextSibling(node)) {
        out.Line({"<A NAME=\"", std::to_string(tree.AbsoluteIndex(node)), "\"></A>"});
        out.Line({"<CENTER><FONT FACE=\"", catFont, "\" SIZE=+3><B>", Escaped(node),
                  "</B></FONT></CENTER>"});
        if (node->ChildCount() == 0)
            out.Line({"<BR><CENTER>", mainTitle, "NO Links For This Category</FONT></CENTER>"});
        for (int m = 0; m < node->ChildCount(); ++m) {
            const LinkNode* main = node->Child(m);
            out.Line({"<BR><CENTER><TABLE BORDER=0 Width=\"100%\">"});
            out.Line({"<TR><TD ALIGN=RIGHT WIDTH=\"50%\"><A HREF=\"", Attribute(ChildText(main, 0)),
                      "\"", linkTarget, "><IMG SRC=\"../Gfx/", mainImage,
                      "\" ALT=\"Go Here\" BORDER=0></A></TD><TD>", mainTitle, "<B>", Escaped(main),
                      "</B></FONT></TD></TR>"});
            if (const auto description =
                    Description(main->ChildCount() >= 2 ? main->Child(1) : nullptr))
                out.Line({"<TR><TD COLSPAN=2 ALIGN=CENTER>", mainDescription, "<P>", *description,
                          "</P></FONT></TD></TR>"});
            else
                out.Line({"<TR><TD COLSPAN=2></TD></TR>"});

            // Minor links: a shared row of two, then a row of one, over and over; a single
            // minor link left at the start of a shared row gets a full row.
            bool oddPlace = false;
            bool afterPair = false;
            const int count = main->ChildCount();
            for (int k = 2; k < count; ++k) {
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
                writeCell(main->Child(k), cell, minor, "", minorImage, "Go Here", linkTarget);
            }
            out.Line({"</TABLE></CENTER>"});
        }
        out.Line({"<BR><BR><BR><HR>"});
    }

    // The address book: the node the walk stopped at; without one, an empty address book.
    out.Line({"<A NAME=\"AddrBook\"></A>"});
    out.Line(
        {"<CENTER><FONT FACE=\"", catFont, "\" SIZE=+3><B>Address Book</B></FONT></CENTER><BR>"});
    const int persons = node ? node->ChildCount() : 0;
    if (persons == 0) {
        out.Line({"<BR><CENTER>", mainTitle, "NO People to Mail</FONT></CENTER><BR>"});
    } else {
        out.Line({"<TABLE BORDER=0 WIDTH=\"100%\"><TR><TD WIDTH=\"50%\"></TD><TD></TD></TR>"});
        // Persons stand two to a row; an odd last one gets a full row.
        bool oddPlace = false;
        for (int p = 0; p < persons; ++p) {
            oddPlace = !oddPlace;
            const Cell cell = !oddPlace ? Cell::Right : p + 1 < persons ? Cell::Left : Cell::Full;
            writeCell(node->Child(p), cell, person, "mailto:", personImage, "Mail Person", {});
        }
        out.Line({"</TABLE><BR>"});
    }
    out.Line({"<CENTER>"});
    out.Line({"<BR><BR><H5><EM>This page was made with Quillory. Questions or ideas? Write to "
              "<A HREF=\"mailto:quillory@example.org\">quillory@example.org</A></EM></H5>"});
    out.Line({"</CENTER>"});
    out.Line({"</BODY></HTML>"});
}

} // namespace quillory
