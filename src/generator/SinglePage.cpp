#include "generator/SinglePage.h"

#include "generator/HtmlText.h"
#include "model/Entry.h"
#include "model/Error.h"
#include "model/TextRules.h"

#include <algorithm>
#include <string>

namespace quillory {

std::string CssString(std::string_view text) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string css = "\"";
    css.reserve(text.size() + 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A hexadecimal escape ends at its blank; '<' and '>' are escaped so that no "</style"
        // can stand in the style element.
        if (c == '"' || c == '\\' || c == '<' || c == '>' || byte < 0x20 || byte == 0x7F)
            css.append("\\").append(1, Digits[byte >> 4]).append(1, Digits[byte & 0xF]).append(" ");
        else
            css += c;
    }
    return css + "\"";
}

bool IsScriptAddress(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos)
        return false;
    // Browsers drop tabs and line breaks anywhere in an address, blanks around it. A scheme
    // longer than the longest of the three is none of them.
    char kept[10];
    std::size_t size = 0;
    for (const char c : TrimView(address.substr(0, colon))) {
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (size == sizeof kept)
            return false;
        kept[size++] = c;
    }
    const std::string_view scheme(kept, size);
    return SameName(scheme, "JAVASCRIPT") || SameName(scheme, "VBSCRIPT") ||
           SameName(scheme, "DATA");
}

namespace {

using Part = PageOut::Part;

bool IsSystemColour(ColourValue colour) {
    return (static_cast<std::uint32_t>(colour) & 0x80000000u) != 0;
}

// The page's colours as CSS custom properties: each the colour the file gives, or the theme's
// when the file leaves it at the system colour.
struct ColourVariable {
    std::string_view name;
    ColourValue LnkFrameSettings::*lnk;
    ColourValue CatFrameSettings::*cat;
    std::string_view light, dark;
};

// Light: dark text on white; dark: light text on near-black. Every text and link colour has a
// contrast of at least 4.5:1 on both backgrounds of its scheme.
constexpr ColourVariable ColourVariables[] = {
    {"--bg", &LnkFrameSettings::BGCol, nullptr, "#FFFFFF", "#16181C"},
    {"--fg", &LnkFrameSettings::LnkFCol, nullptr, "#1F2328", "#E6E8EB"},
    {"--nav-bg", nullptr, &CatFrameSettings::BGCol, "#F2F4F7", "#1F2329"},
    {"--nav-link", nullptr, &CatFrameSettings::LnkCol, "#0B57D0", "#8AB4F8"},
    {"--nav-visited", nullptr, &CatFrameSettings::VLnkCol, "#6A3AB2", "#D0A8FF"},
    {"--nav-active", nullptr, &CatFrameSettings::ALnkCol, "#0B57D0", "#8AB4F8"},
    {"--main-t", &LnkFrameSettings::MainTC, nullptr, "#0B57D0", "#8AB4F8"},
    {"--main-d", &LnkFrameSettings::MainDC, nullptr, "#3B4149", "#C3C8CF"},
    {"--minor-t", &LnkFrameSettings::MinTC, nullptr, "#0B57D0", "#8AB4F8"},
    {"--minor-d", &LnkFrameSettings::MinDC, nullptr, "#3B4149", "#C3C8CF"},
    {"--person-t", &LnkFrameSettings::AdTC, nullptr, "#1F2328", "#E6E8EB"},
    {"--person-d", &LnkFrameSettings::AdDC, nullptr, "#3B4149", "#C3C8CF"},
};

ColourValue ColourOf(const PageSettings& settings, const ColourVariable& v) {
    return v.lnk ? settings.LnkFrame.*v.lnk : settings.CatFrame.*v.cat;
}

// A page whose colours are all left at the system colour follows the reader's light or dark
// scheme; one colour chosen, and the chosen look holds in both.
bool UsesDefaultColours(const PageSettings& settings) {
    return std::all_of(
        std::begin(ColourVariables), std::end(ColourVariables),
        [&](const ColourVariable& v) { return IsSystemColour(ColourOf(settings, v)); });
}

// A size step as a CSS size: the seven sizes of HTML's FONT, the default in the middle.
std::string_view CssSize(std::int32_t step) {
    static constexpr std::string_view Sizes[] = {"0.625rem", "0.8125rem", "1rem", "1.125rem",
                                                 "1.5rem",   "2rem",      "3rem"};
    if (step < 0)
        return Sizes[2];
    const int size = std::clamp(3 + step - 5, 1, 7);
    return Sizes[size - 1];
}

// The width of the categories beside the links on a wide screen, from the frame width; a width
// that is not a plain number gives the usual 30%.
std::string NavWidth(const CatFrameSettings& cat) {
    const std::string width = Trim(cat.Width);
    const bool number =
        !width.empty() && width.size() <= 5 &&
        std::all_of(width.begin(), width.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number && cat.WType == 1)
        return std::to_string(std::clamp(std::stoi(width), 120, 800)) + "px";
    if (number)
        return std::to_string(std::clamp(std::stoi(width), 10, 50)) + "%";
    return "30%";
}

// The page, written in its parts: head with style, search and categories, one section per
// category, the address book, the script.
class SinglePageWriter {
public:
    SinglePageWriter(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view name, bool separateWindow)
        : out_(out), tree_(tree), settings_(settings), name_(name),
          target_(separateWindow ? " target=\"QUILLORYOW\" rel=\"noopener\" aria-describedby=\"sw\""
                                 : "") {}

    void Write() {
        out_.Line({"<!doctype html>"});
        out_.Line({"<html lang=\"en\">"});
        out_.Line({"<head>"});
        out_.Line({"<meta charset=\"",
                   out_.Charset() == TextCharset::Utf8 ? "utf-8" : "windows-1252", "\">"});
        out_.Line({"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"});
        out_.Line({"<meta name=\"generator\" content=\"Quillory\">"});
        out_.Line({"<title>", Html(name_), "</title>"});
        WriteStyle();
        out_.Line({"</head>"});
        out_.Line({"<body>"});
        out_.Line({"<a class=\"skip\" href=\"#links\">Skip to the links</a>"});
        out_.Line({"<div class=\"site\">"});
        out_.Line({"<header>"});
        out_.Line({"<h1>", Html(name_), "</h1>"});
        // Without a script there is nothing to search with: the field shows once it works.
        out_.Line({"<div class=\"find\" id=\"find\" role=\"search\" hidden>"});
        out_.Line({"<label for=\"q\">Search the links</label>"});
        out_.Line({"<input type=\"search\" id=\"q\" autocomplete=\"off\" spellcheck=\"false\" "
                   "aria-describedby=\"count\" aria-keyshortcuts=\"/\">"});
        out_.Line({"<p id=\"count\" aria-live=\"polite\"></p>"});
        out_.Line({"</div>"});
        if (!target_.empty())
            out_.Line({"<p id=\"sw\" hidden>", SeparateWindowHint, "</p>"});
        out_.Line({"</header>"});

        // The categories: the top-level nodes after the About node, up to the address book (or
        // the last one). A tree of fewer than two nodes has none and fails here.
        if (tree_.NodeCount() < 2)
            throw Error("Invalid index");
        const LinkNode* first = tree_.NextSibling(tree_.NodeAt(0));
        const LinkNode* book = first;
        while (book && book->Kind() != NodeKind::AddressBook)
            book = tree_.NextSibling(book);
        WriteNav(first, book);
        out_.Line({"<main id=\"links\">"});
        for (const LinkNode* category = first; category != book;
             category = tree_.NextSibling(category))
            WriteCategory(category);
        WriteAddressBook(book);
        out_.Line({"</main>"});
        out_.Line({"<footer><p>Made with Quillory</p></footer>"});
        out_.Line({"</div>"});
        WriteScript();
        out_.Line({"</body>"});
        out_.Line({"</html>"});
        out_.Flush();
    }

private:
    // A stored text as HTML text, escaped: also every attribute value, always in double quotes.
    std::string Text(std::string_view text) const { return HtmlEscape(TrimView(text)); }
    // The same, escaped on its way into the line.
    static Part Html(std::string_view text) { return PageOut::Html(TrimView(text)); }
    std::string Css(std::string_view text) const { return CssString(Trim(text)); }

    // A font face as a CSS font family; the list's "Default" face and an empty one leave the
    // browser's own.
    std::string Font(std::string_view face) const {
        const std::string trimmed = Trim(face);
        if (trimmed.empty() || trimmed == "Default")
            return "system-ui, sans-serif";
        return Css(trimmed) + ", system-ui, sans-serif";
    }
    std::string Image(std::string_view image) const {
        return Trim(image).empty() ? "none" : "url(" + Css("../Gfx/" + Trim(image)) + ")";
    }

    void WriteStyle() {
        const auto& cat = settings_.CatFrame;
        const auto& lnk = settings_.LnkFrame;
        const bool themed = UsesDefaultColours(settings_);
        std::string colours;
        for (const ColourVariable& v : ColourVariables) {
            const ColourValue colour = ColourOf(settings_, v);
            colours.append(v.name).append(":").append(IsSystemColour(colour) ? std::string(v.light)
                                                                             : HtmlColour(colour));
            colours += ";";
        }
        out_.Line({"<style>"});
        out_.Line({":root{", colours, "}"});
        if (themed) {
            // The background images are drawn for a light page: a dark one goes without them.
            std::string dark;
            for (const ColourVariable& v : ColourVariables)
                dark.append(v.name).append(":").append(v.dark).append(";");
            out_.Line({":root{color-scheme:light dark}"});
            out_.Line({"@media (prefers-color-scheme:dark){:root{", dark,
                       "}body,nav{background-image:none!important}}"});
        }
        out_.Line({"*,*::before,*::after{box-sizing:border-box}"});
        out_.Line({"[hidden]{display:none!important}"});
        out_.Line({"html{-webkit-text-size-adjust:100%;text-size-adjust:100%}"});
        out_.Line({"body{margin:0;background:var(--bg) ", Image(lnk.BGImg),
                   ";color:var(--fg);font:1rem/1.5 system-ui,sans-serif;overflow-wrap:anywhere}"});
        out_.Line({"a{color:inherit}"});
        out_.Line({":focus-visible{outline:3px solid currentColor;outline-offset:2px}"});
        out_.Line({".skip{position:absolute;left:-100vw;top:.5rem;padding:.5rem;"
                   "background:var(--bg)}.skip:focus{left:.5rem;z-index:1}"});
        out_.Line({".site{display:grid;grid-template-areas:\"h\" \"n\" \"m\" \"f\";"
                   "max-width:100rem;margin:0 auto}"});
        out_.Line({"header{grid-area:h;padding:1rem 1rem .5rem}"});
        out_.Line({"h1{margin:0 0 .5rem;font-size:1.75rem;line-height:1.2;font-family:",
                   Font(lnk.CatFont), "}"});
        out_.Line({".find{display:flex;flex-wrap:wrap;align-items:center;gap:.25rem .75rem}"});
        out_.Line({".find label{font-weight:bold}"});
        out_.Line({".find input{flex:1 1 12rem;max-width:32rem;min-height:2.75rem;"
                   "padding:.25rem .5rem;font:inherit;color:var(--fg);background:var(--bg);"
                   "border:2px solid var(--fg);border-radius:.25rem}"});
        out_.Line({"#count{margin:0;flex-basis:100%;min-height:1.5em}"});
        out_.Line({"nav{grid-area:n;padding:.5rem 1rem;background:var(--nav-bg) ", Image(cat.BGImg),
                   ";font-family:", Font(cat.LnkFont), ";font-size:", CssSize(cat.LnkSize), "}"});
        out_.Line(
            {"nav h2{margin:0;padding:0;border:0;font-size:1rem}nav img{max-width:100%;height:auto;"
             "vertical-align:middle}"});
        out_.Line({"nav ul{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;"
                   "gap:0 1rem}"});
        out_.Line({"nav a{display:inline-block;min-width:24px;min-height:24px;padding:.375rem 0;"
                   "font-weight:bold;color:var(--nav-link)}"});
        out_.Line({"nav a:visited{color:var(--nav-visited)}nav a:active{color:var(--nav-active)}"});
        out_.Line({"main{grid-area:m;min-width:0;padding:0 1rem 1rem}"});
        out_.Line({"section{scroll-margin-top:.5rem}"});
        out_.Line({"h2{font-family:", Font(lnk.CatFont),
                   ";font-size:1.5rem;line-height:1.25;margin:1.5rem 0 .75rem;"
                   "padding-bottom:.25rem;border-bottom:1px solid}"});
        out_.Line({"main ul{list-style:none;margin:0;padding:0}"});
        out_.Line({".links{display:grid;gap:1.25rem;"
                   "grid-template-columns:repeat(auto-fill,minmax(min(100%,22rem),1fr))}"});
        out_.Line({".minor{margin:.5rem 0 0 1rem;display:grid;gap:.5rem}"});
        out_.Line({"h3,h4{margin:0;font-size:inherit}p{margin:0}"});
        out_.Line({".t{display:inline-block;min-width:24px;min-height:24px;font-weight:bold}"});
        out_.Line({".u{font-size:.875rem;color:var(--fg)}.d{margin-top:.125rem}"});
        out_.Line({".u a{display:inline-block;min-width:24px;min-height:24px;padding:.125rem 0}"});
        out_.Line({".e>h3 a::before,.e>h4 a::before,.e>.u a::before{content:\"\";"
                   "display:inline-block;width:1.5em;height:1.5em;margin-right:.375em;"
                   "vertical-align:middle;background:center/contain no-repeat}"});
        WriteEntryStyle(".link", lnk.MainTF, lnk.MainTS, "--main-t", lnk.MainDF, lnk.MainDS,
                        "--main-d", lnk.MainImg, ">.e>h3 a");
        WriteEntryStyle(".minor>li", lnk.MinTF, lnk.MinTS, "--minor-t", lnk.MinDF, lnk.MinDS,
                        "--minor-d", lnk.MinImg, ">.e>h4 a");
        WriteEntryStyle(".person", lnk.AdTF, lnk.AdTS, "--person-t", lnk.AdDF, lnk.AdDS,
                        "--person-d", lnk.AdImg, ">.e>.u a");
        out_.Line({"footer{grid-area:f;padding:1rem;font-size:.875rem}"});
        out_.Line({"@media (min-width:48em){.site{grid-template-columns:minmax(11rem,",
                   NavWidth(cat),
                   ") minmax(0,1fr);grid-template-areas:\"n h\" \"n m\" \"n f\"}"
                   "nav{position:sticky;top:0;align-self:start;max-height:100vh;overflow:auto;"
                   "padding:1rem}nav ul{display:block}nav h2{margin:.75rem 0 .25rem}}"});
        out_.Line({"</style>"});
    }

    // The title, description and click image of one kind of entry.
    void WriteEntryStyle(std::string_view entry, std::string_view titleFont, std::int32_t titleSize,
                         std::string_view titleColour, std::string_view descFont,
                         std::int32_t descSize, std::string_view descColour, std::string_view image,
                         std::string_view imageLink) {
        out_.Line({entry, ">.e .t{font-family:", Font(titleFont), ";font-size:", CssSize(titleSize),
                   ";color:var(", titleColour, ")}"});
        out_.Line({entry, ">.e .d{font-family:", Font(descFont), ";font-size:", CssSize(descSize),
                   ";color:var(", descColour, ")}"});
        out_.Line({entry, imageLink, "::before{background-image:", Image(image), "}"});
    }

    void WriteNav(const LinkNode* first, const LinkNode* book) {
        const auto& cat = settings_.CatFrame;
        out_.Line({"<nav aria-label=\"Categories\">"});
        const std::string addressBook =
            Trim(cat.ABImg).empty()
                ? std::string("Address Book")
                : "<img src=\"../Gfx/" + Text(cat.ABImg) + "\" alt=\"Address Book\">";
        out_.Line({"<p><a href=\"#AddrBook\">", addressBook, "</a></p>"});
        out_.Line({"<h2>",
                   Trim(cat.LnkImg).empty()
                       ? std::string("Categories")
                       : "<img src=\"../Gfx/" + Text(cat.LnkImg) + "\" alt=\"Categories\">",
                   "</h2>"});
        out_.Line({"<ul>"});
        for (const LinkNode* category = first; category != book;
             category = tree_.NextSibling(category))
            out_.Line({"<li><a href=\"#c", std::to_string(tree_.AbsoluteIndex(category)), "\">",
                       Label(category->Text(), "Untitled category"), "</a></li>"});
        out_.Line({"</ul>"});
        out_.Line({"</nav>"});
    }

    // A text that names something a reader needs to see: never left empty.
    static Part Label(std::string_view text, Part fallback) {
        const std::string_view shown = TrimView(text);
        return shown.empty() ? fallback : PageOut::Html(shown);
    }

    void WriteCategory(const LinkNode* category) {
        const std::string id = "c" + std::to_string(tree_.AbsoluteIndex(category));
        out_.Line({"<section id=\"", id, "\" aria-labelledby=\"", id, "h\">"});
        out_.Line({"<h2 id=\"", id, "h\">", Label(category->Text(), "Untitled category"), "</h2>"});
        if (!LinkTree::HasChildren(category)) {
            out_.Line({"<p class=\"none\">No Links For This Category</p>"});
        } else {
            out_.Line({"<ul class=\"links\">"});
            for (const LinkNode* main = LinkTree::FirstChild(category); main;
                 main = tree_.NextSibling(main))
                WriteLink(Link::Main(main), "link", "h3");
            out_.Line({"</ul>"});
        }
        out_.Line({"</section>"});
    }

    // A main link (heading h3, its minor links beneath it) or a minor link (h4).
    void WriteLink(Link link, std::string_view kind, std::string_view heading) {
        const std::string_view address = link.AddressText();
        const Part title = Label(link.Node()->Text(), Label(address, "Untitled link"));

        out_.Line({kind.empty() ? "<li>" : "<li class=\"", kind, kind.empty() ? "" : "\">",
                   "<div class=\"e\">"});
        if (IsScriptAddress(address))
            // A script in place of an address never runs from the page: the title stays text.
            out_.Line({"<", heading, "><span class=\"t\">", title, "</span></", heading, ">"});
        else
            out_.Line({"<", heading, "><a class=\"t\" href=\"", Html(address), "\"", target_, ">",
                       title, "</a></", heading, ">"});
        out_.Line({"<p class=\"u\">", Html(address), "</p>"});
        WriteDescription(link.Description());
        out_.Line({"</div>"});
        if (link.HasMinorLinks()) {
            out_.Line({"<ul class=\"minor\">"});
            for (const Link minor : link.MinorLinks())
                WriteLink(minor, "", "h4");
            out_.Line({"</ul>"});
        }
        out_.Line({"</li>"});
    }

    void WriteDescription(const LinkNode* node) {
        if (!node)
            return;
        const std::string_view text = TrimView(node->Text());
        if (!SameName(text, NoDescText) && !text.empty())
            out_.Line({"<p class=\"d\">", PageOut::Html(text), "</p>"});
    }

    void WriteAddressBook(const LinkNode* book) {
        out_.Line({"<section id=\"AddrBook\" aria-labelledby=\"AddrBookh\">"});
        out_.Line({"<h2 id=\"AddrBookh\">Address Book</h2>"});
        const LinkNode* person = book ? LinkTree::FirstChild(book) : nullptr;
        if (!person) {
            out_.Line({"<p class=\"none\">No People to Mail</p>"});
        } else {
            out_.Line({"<ul class=\"links\">"});
            for (; person; person = tree_.NextSibling(person)) {
                const Person entry(person);
                const std::string_view email = entry.EmailText();
                out_.Line({"<li class=\"person\"><div class=\"e\">"});
                out_.Line({"<h3 class=\"t\">", Label(person->Text(), "Unnamed person"), "</h3>"});
                out_.Line({"<p class=\"u\"><a href=\"mailto:", Html(email), "\">",
                           Label(email, "No address"), "</a></p>"});
                WriteDescription(entry.Description());
                out_.Line({"</div></li>"});
            }
            out_.Line({"</ul>"});
        }
        out_.Line({"</section>"});
    }

    // Narrows the entries to those whose title, address or description holds the search text
    // (letter case aside); an entry whose minor link matches stays as its heading. "/" goes to
    // the field, Esc empties it. No text of the links file is part of the script.
    void WriteScript() {
        out_.Line({"<script>"});
        out_.Line({"(function () {"});
        out_.Line(
            {"  var find = document.getElementById('find'), q = document.getElementById('q'),"});
        out_.Line({"      count = document.getElementById('count');"});
        out_.Line({"  var sections = [].slice.call(document.querySelectorAll('main section'));"});
        out_.Line({"  var entries = [].slice.call(document.querySelectorAll('main .e'))"
                   ".map(function (e) {"});
        out_.Line({"    return { li: e.parentNode, text: e.textContent.toLowerCase() };"});
        out_.Line({"  });"});
        out_.Line({"  function update() {"});
        out_.Line({"    var t = q.value.trim().toLowerCase(), n = 0;"});
        out_.Line({"    entries.forEach(function (x) { x.li.hidden = t !== '' && "
                   "x.text.indexOf(t) < 0; });"});
        out_.Line({"    entries.forEach(function (x) {"});
        out_.Line({"      if (x.li.hidden) return;"});
        out_.Line({"      if (t) n++;"});
        out_.Line({"      for (var p = x.li.parentNode.closest('li'); p; "
                   "p = p.parentNode.closest('li')) p.hidden = false;"});
        out_.Line({"    });"});
        out_.Line({"    sections.forEach(function (s) { s.hidden = t !== '' && "
                   "!s.querySelector('li:not([hidden])'); });"});
        out_.Line({"    count.textContent = !t ? '' : n === 0 ? 'No matches' : "
                   "n === 1 ? '1 match' : n + ' matches';"});
        out_.Line({"  }"});
        out_.Line({"  q.addEventListener('input', update);"});
        out_.Line({"  q.addEventListener('keydown', function (e) {"});
        out_.Line({"    if (e.key === 'Escape') { e.preventDefault(); q.value = ''; update(); }"});
        out_.Line({"  });"});
        out_.Line({"  document.addEventListener('keydown', function (e) {"});
        out_.Line({"    var el = e.target;"});
        out_.Line({"    if (e.key !== '/' || e.ctrlKey || e.metaKey || e.altKey || "
                   "el.isContentEditable ||"});
        out_.Line({"        /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName)) return;"});
        out_.Line({"    e.preventDefault();"});
        out_.Line({"    q.focus();"});
        out_.Line({"  });"});
        out_.Line({"  find.hidden = false;"});
        out_.Line({"})();"});
        out_.Line({"</script>"});
    }

    PageOut& out_;
    const LinkTree& tree_;
    const PageSettings& settings_;
    std::string_view name_;
    std::string_view target_;
};

} // namespace

void WriteSinglePage(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view name, bool separateWindow) {
    SinglePageWriter(out, tree, settings, name, separateWindow).Write();
}

} // namespace quillory
