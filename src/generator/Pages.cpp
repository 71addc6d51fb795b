#include "generator/Pages.h"

#include "generator/HtmlText.h"
#include "model/Entry.h"
#include "model/Error.h"
#include "model/OffPage.h"
#include "model/TextRules.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

namespace {

using Part = PageOut::Part;

Part Escaped(const LinkNode* node) {
    return PageOut::Html(TrimView(node->Text()));
}

// Addresses, image and font names are written as they stand, but cannot leave their quotes.
Part Attribute(std::string_view text) {
    return PageOut::Attribute(TrimView(text));
}
std::string AttributeText(std::string_view text) {
    return AttributeValue(TrimView(text));
}

std::string_view SizeText(std::int32_t step) {
    return ChoiceText(SizeStepTexts, step);
}

// The description, trimmed, or nothing when it reads "No Desc" in any case or is missing.
std::optional<std::string_view> Description(const LinkNode* node) {
    if (!node)
        return std::nullopt;
    const std::string_view text = TrimView(node->Text());
    if (SameName(text, NoDescText))
        return std::nullopt;
    return text;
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

// The fixed text around a minor link's or a person's title, description and address, made once
// per page: what lies between these texts is the same for every entry of a kind.
struct EntryStyle {
    EntryStyle(std::string_view titleFont, std::string_view descriptionFont,
               std::string_view hrefStart, std::string_view image, std::string_view alt,
               std::string_view target, std::string_view images)
        : titleOpening(std::string(titleFont) + "<B>"),
          descriptionOpening("<BR>" + std::string(descriptionFont)),
          addressOpening("<BR><A HREF=\"" + std::string(hrefStart)),
          addressClosing("\"" + std::string(target) + "><IMG SRC=\"" + std::string(images) +
                         std::string(image) + "\" ALT=\"" + std::string(alt) + "\" BORDER=0></A>") {
    }

    std::string titleOpening, descriptionOpening, addressOpening, addressClosing;
};

} // namespace

void WriteFramesetPage(PageOut& out, const PageSettings& settings, std::string_view name,
                       const PagePaths& paths) {
    const auto& cat = settings.CatFrame;
    const std::string file = AttributeValue(name);
    out.Line(
        {"<HTML><HEAD><TITLE>Quillory - ", EditionLabel, ": ", PageOut::Html(name), "</TITLE>"});
    out.CharsetDeclaration();
    CreditBlock(out);
    out.Line({"</HEAD>"});
    out.Line({"<FRAMESET COLS=\"", Attribute(cat.Width),
              TrimView(ChoiceText(WidthUnitTexts, cat.WType)), ",*\">"});
    out.Line({"<FRAME SRC=\"", paths.frames, file, " [00].html\" NAME=\"Categories\">"});
    out.Line({"<FRAME SRC=\"", paths.frames, file, " [01].html\" NAME=\"Links\">"});
    out.Line({"</FRAMESET>"});
    out.Line({"</HTML>"});
    out.Flush();
}

void WriteCategoriesFrame(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                          std::string_view name, const PagePaths& paths) {
    const auto& cat = settings.CatFrame;
    const std::string links = std::string(paths.frames) + AttributeValue(name) + " [01].html";
    const std::string alink = HtmlColour(cat.ALnkCol);

    out.Line({"<HTML><HEAD>"});
    out.CharsetDeclaration();
    CreditBlock(out);
    out.Line({"<BASE TARGET=\"Links\">"});
    out.Line({"</HEAD><BODY BACKGROUND=\"", paths.images, Attribute(cat.BGImg), "\" BGCOLOR=\"",
              HtmlColour(cat.BGCol), "\" LINK=\"", HtmlColour(cat.LnkCol), "\" VLINK=\"",
              HtmlColour(cat.VLnkCol), "\" ALINK=\"", alink, "\" TEXT=\"#000000\">"});
    out.Line({"<CENTER><A HREF=\"", links, "#AddrBook\"><IMG SRC=\"", paths.images,
              Attribute(cat.ABImg), "\" ALT=\"Address Book\" BORDER=0></A><BR><BR>"});
    out.Line({"<IMG SRC=\"", paths.images, Attribute(cat.LnkImg),
              "\" ALT=\"Categories\"></CENTER><BR>"});
    // This page's one FONT tag has its own attribute order, with SIZE before COLOR.
    const std::string_view size = TrimView(SizeText(cat.LnkSize));
    if (size == "<default>")
        out.Line({"<B><FONT FACE=\"", Attribute(cat.LnkFont), "\" COLOR=\"", alink, "\">"});
    else
        out.Line({"<B><FONT FACE=\"", Attribute(cat.LnkFont), "\" SIZE=", size, " COLOR=\"", alink,
                  "\">"});
    out.Line({"<UL>"});
    // Every top-level node up to the address book (or the last one), the About node and the
    // categories kept off the page excepted.
    for (const LinkNode* node = tree.NodeAt(0); node && node->Kind() != NodeKind::AddressBook;
         node = NextOnPage(tree, node)) {
        const int index = tree.AbsoluteIndex(node);
        if (index != 0)
            out.Line({"<LI><A HREF=\"", links, "#", std::to_string(index), "\">", Escaped(node),
                      "</A>"});
    }
    out.Line({"</UL>"});
    out.Line({"</FONT></B>"});
    out.Line({"</BODY></HTML>"});
    out.Flush();
}

Cell MinorLinkPlaces::Next(bool last) {
    // A shared row of two, then a row of one, over and over; a single minor link left at the
    // start of a shared row gets a full row.
    oddPlace_ = !oddPlace_;
    if (!oddPlace_) {
        afterPair_ = true;
        return Cell::Right;
    }
    if (!last && !afterPair_)
        return Cell::Left;
    if (afterPair_)
        oddPlace_ = false;
    afterPair_ = false;
    return Cell::Full;
}

Cell PersonPlace(bool right, bool last) {
    // Two to a row; an odd last one gets a full row.
    return right ? Cell::Right : last ? Cell::Full : Cell::Left;
}

std::vector<Cell> MinorLinkCells(int count) {
    std::vector<Cell> cells;
    MinorLinkPlaces places;
    for (int k = 0; k < count; ++k)
        cells.push_back(places.Next(k == count - 1));
    return cells;
}

std::vector<Cell> PersonCells(int count) {
    std::vector<Cell> cells;
    for (int p = 0; p < count; ++p)
        cells.push_back(PersonPlace(p % 2 == 1, p == count - 1));
    return cells;
}

namespace {

// The links frame, written in its parts: each category with its main links, each main link with
// its minor links, and the address book.
class LinksFrameWriter {
public:
    LinksFrameWriter(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view linkTarget, const PagePaths& paths)
        : out_(out), tree_(tree), lnk_(settings.LnkFrame), images_(paths.images),
          catFont_(AttributeText(lnk_.CatFont)),
          mainTitle_(FontOpening(lnk_.MainTF, lnk_.MainTC, SizeText(lnk_.MainTS))),
          mainAddressClosing_("\"" + std::string(linkTarget) + "><IMG SRC=\"" + images_ +
                              AttributeText(lnk_.MainImg) +
                              "\" ALT=\"Go Here\" BORDER=0></A></TD><TD>" + mainTitle_ + "<B>"),
          mainDescriptionOpening_("<TR><TD COLSPAN=2 ALIGN=CENTER>" +
                                  FontOpening(lnk_.MainDF, lnk_.MainDC, SizeText(lnk_.MainDS)) +
                                  "<P>"),
          minor_(FontOpening(lnk_.MinTF, lnk_.MinTC, SizeText(lnk_.MinTS)),
                 FontOpening(lnk_.MinDF, lnk_.MinDC, SizeText(lnk_.MinDS)), "",
                 AttributeText(lnk_.MinImg), "Go Here", linkTarget, images_),
          person_(FontOpening(lnk_.AdTF, lnk_.AdTC, SizeText(lnk_.AdTS)),
                  FontOpening(lnk_.AdDF, lnk_.AdDC, SizeText(lnk_.AdDS)),
                  "mailto:", AttributeText(lnk_.AdImg), "Mail Person", {}, images_),
          email_(settings.Email),
          // Where no script runs, the note stands in the descriptions' font.
          scriptAddressOpening_("<BR>" + FontOpening(lnk_.AdDF, lnk_.AdDC, SizeText(lnk_.AdDS)) +
                                "<SPAN DATA-I=\"" + images_ + AttributeText(lnk_.AdImg) +
                                "\" DATA-M=\"") {}

    void Write() {
        out_.Line({"<HTML><HEAD>"});
        out_.CharsetDeclaration();
        CreditBlock(out_);
        out_.Line({"</HEAD><BODY BACKGROUND=\"", images_, Attribute(lnk_.BGImg), "\" BGCOLOR=\"",
                   HtmlColour(lnk_.BGCol),
                   "\" LINK=\"#0000ff\" VLINK=\"#0000ff\" ALINK=\"#ffff00\" TEXT=\"",
                   HtmlColour(lnk_.LnkFCol), "\">"});

        // The categories: the top-level nodes after the About node, up to the address book (or
        // the last one). A tree of fewer than two nodes has none and fails here.
        if (tree_.NodeCount() < 2)
            throw Error("Invalid index");
        const LinkNode* node = NextOnPage(tree_, tree_.NodeAt(0));
        for (; node && node->Kind() != NodeKind::AddressBook; node = NextOnPage(tree_, node))
            WriteCategory(node);
        // The address book: the node the walk stopped at; without one, an empty address book.
        WriteAddressBook(node);
        // Right after the addresses it turns into links, before the closing lines.
        if (addressScript_)
            WriteAddressScript();

        out_.Line({"<CENTER>"});
        out_.Line({"<BR><BR><H5><EM>This page was made with Quillory. Questions or ideas? Write to "
                   "<A HREF=\"mailto:quillory@example.org\">quillory@example.org</A></EM></H5>"});
        out_.Line({"</CENTER>"});
        out_.Line({"</BODY></HTML>"});
        out_.Flush();
    }

private:
    void WriteCategory(const LinkNode* category) {
        out_.Line({"<A NAME=\"", std::to_string(tree_.AbsoluteIndex(category)), "\"></A>"});
        out_.Line({"<CENTER><FONT FACE=\"", catFont_, "\" SIZE=+3><B>", Escaped(category),
                   "</B></FONT></CENTER>"});
        const LinkNode* main = FirstOnPage(category);
        if (!main)
            out_.Line({"<BR><CENTER>", mainTitle_, "NO Links For This Category</FONT></CENTER>"});
        for (; main; main = NextOnPage(tree_, main))
            WriteMainLink(Link::Main(main));
        out_.Line({"<BR><BR><BR><HR>"});
    }

    void WriteMainLink(Link main) {
        // The address, the description, then the minor links.
        out_.Line({"<BR><CENTER><TABLE BORDER=0 Width=\"100%\">"});
        out_.Line({"<TR><TD ALIGN=RIGHT WIDTH=\"50%\"><A HREF=\"", Attribute(main.AddressText()),
                   mainAddressClosing_, Escaped(main.Node()), "</B></FONT></TD></TR>"});
        if (const auto text = Description(main.Description()))
            out_.Line({mainDescriptionOpening_, PageOut::Html(*text), "</P></FONT></TD></TR>"});
        else
            out_.Line({"<TR><TD COLSPAN=2></TD></TR>"});
        // The places follow the minor links that go onto the page.
        MinorLinkPlaces places;
        int left = 0;
        for (const Link minor : main.MinorLinks())
            left += minor.Node()->OffPage() ? 0 : 1;
        for (const Link minor : main.MinorLinks())
            if (!minor.Node()->OffPage())
                WriteCell(minor.Node(), minor.AddressText(), minor.Description(),
                          places.Next(--left == 0), minor_);
        out_.Line({"</TABLE></CENTER>"});
    }

    void WriteAddressBook(const LinkNode* book) {
        out_.Line({"<A NAME=\"AddrBook\"></A>"});
        out_.Line({"<CENTER><FONT FACE=\"", catFont_,
                   "\" SIZE=+3><B>Address Book</B></FONT></CENTER><BR>"});
        const LinkNode* person = FirstOnPage(book);
        if (!person) {
            out_.Line({"<BR><CENTER>", mainTitle_, "NO People to Mail</FONT></CENTER><BR>"});
            return;
        }
        out_.Line({"<TABLE BORDER=0 WIDTH=\"100%\"><TR><TD WIDTH=\"50%\"></TD><TD></TD></TR>"});
        for (bool right = false; person; right = !right) {
            const LinkNode* next = NextOnPage(tree_, person);
            const Person entry(person);
            const Cell cell = PersonPlace(right, !next);
            if (email_ == EmailDisplay::Links)
                WriteCell(person, entry.EmailText(), entry.Description(), cell, person_);
            else
                WritePersonWithoutAddress(person, entry, cell);
            person = next;
        }
        out_.Line({"</TABLE><BR>"});
    }

    // A minor link or a person: title, description when present, then its image link.
    void WriteCell(const LinkNode* node, std::string_view address, const LinkNode* description,
                   Cell cell, const EntryStyle& style) {
        out_.Line({CellOpening(cell), style.titleOpening, Escaped(node), "</B></FONT>"});
        if (const auto text = Description(description))
            out_.Line({style.descriptionOpening, PageOut::Html(*text), "</FONT>"});
        out_.Line({style.addressOpening, Attribute(address), style.addressClosing});
        out_.Line({CellClosing(cell)});
    }

    // A person whose address the page's script puts together, or who is shown without one.
    void WritePersonWithoutAddress(const LinkNode* node, const Person& entry, Cell cell) {
        const EntryStyle& style = person_;
        out_.Line({CellOpening(cell), style.titleOpening, Escaped(node), "</B></FONT>"});
        if (const auto text = Description(entry.Description()))
            out_.Line({style.descriptionOpening, PageOut::Html(*text), "</FONT>"});
        if (email_ == EmailDisplay::Script) {
            out_.Line({scriptAddressOpening_, ScriptAddress(TrimView(entry.EmailText())), "\">",
                       HiddenAddressText, "</SPAN></FONT>"});
            addressScript_ = true;
        }
        out_.Line({CellClosing(cell)});
    }

    // Turns each hidden address into the image link to mail the person.
    void WriteAddressScript() {
        out_.Line({"<SCRIPT>"});
        out_.Line({"(function () {"});
        out_.Line({"  ", AddressScriptDecoder});
        out_.Line({"  var s = document.querySelectorAll('span[data-m]');"});
        out_.Line({"  for (var i = 0; i < s.length; i++) {"});
        out_.Line({"    var m = address(s[i].getAttribute('data-m'));"});
        out_.Line({"    if (m === null) continue;"});
        out_.Line({"    var a = document.createElement('a'), g = document.createElement('img');"});
        out_.Line({"    a.href = 'mailto:' + m;"});
        out_.Line({"    a.title = m;"});
        out_.Line({"    g.src = s[i].getAttribute('data-i');"});
        out_.Line({"    g.alt = 'Mail Person';"});
        out_.Line({"    g.border = 0;"});
        out_.Line({"    a.appendChild(g);"});
        out_.Line({"    s[i].parentNode.replaceChild(a, s[i]);"});
        out_.Line({"  }"});
        out_.Line({"})();"});
        out_.Line({"</SCRIPT>"});
    }

    PageOut& out_;
    const LinkTree& tree_;
    const LnkFrameSettings& lnk_;
    const std::string images_;
    // Per page: the fonts and images of the settings, and the fixed text around each entry's
    // texts.
    const std::string catFont_, mainTitle_, mainAddressClosing_, mainDescriptionOpening_;
    const EntryStyle minor_, person_;
    const EmailDisplay email_;
    const std::string scriptAddressOpening_;
    bool addressScript_ = false; // a hidden address was written: the script goes with it
};

} // namespace

void WriteLinksFrame(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view linkTarget, const PagePaths& paths) {
    LinksFrameWriter(out, tree, settings, linkTarget, paths).Write();
}

} // namespace quillory
