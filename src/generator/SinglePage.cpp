#include "generator/SinglePage.h"

#include "generator/HtmlText.h"
#include "model/Entry.h"
#include "model/Error.h"
#include "model/OffPage.h"
#include "model/TextRules.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

namespace {

using Part = PageOut::Part;

// ---- letter case as the window finds it ----
//
// The page's search compares texts lower-cased by the browser, which for most texts is what the
// window compares: their full case folding, in NFC. For the others (Straße folds to "strasse",
// ﬁle to "file", a final sigma to σ, an e with a combining accent to é) the page holds each
// text's folding beside it, and its script then folds what is typed as the window does: in NFC,
// lower-cased, then by a table of the characters that lower-casing leaves alone and folding does
// not, made here from ICU's data. A page none of whose texts needs it is written without either.

// A text as UTF-16, the browser's way: a byte that is no part of a character reads as U+FFFD.
std::u16string Utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            c = 0xFFFD;
        UChar units[2];
        std::int32_t used = 0;
        U16_APPEND_UNSAFE(units, used, c);
        out.append(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(used));
    }
    return out;
}

// One of ICU's string mappings into a string; the source as it is should it fail.
template <class Map> std::u16string Mapped(const std::u16string& source, Map&& map) {
    std::u16string out(source.size() * 3 + 4, u'\0');
    for (int round = 0; round < 2; ++round) {
        UErrorCode error = U_ZERO_ERROR;
        const std::int32_t length =
            map(out.data(), static_cast<std::int32_t>(out.size()), source.data(),
                static_cast<std::int32_t>(source.size()), &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(length) + 1);
            continue;
        }
        if (U_FAILURE(error))
            return source;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return source;
}

// The text lower-cased as a browser's toLowerCase does (Unicode's full mapping, no language's).
std::u16string LowerCased(const std::u16string& text) {
    return Mapped(text,
                  [](UChar* out, std::int32_t room, const UChar* in, std::int32_t length,
                     UErrorCode* error) { return u_strToLower(out, room, in, length, "", error); });
}

// The text in NFC, case folded: what the window compares.
std::u16string Folded(const std::u16string& text) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    const std::u16string composed =
        U_FAILURE(error) ? text
                         : Mapped(text, [nfc](UChar* out, std::int32_t room, const UChar* in,
                                              std::int32_t length, UErrorCode* failure) {
                               return unorm2_normalize(nfc, in, length, out, room, failure);
                           });
    return Mapped(composed, [](UChar* out, std::int32_t room, const UChar* in, std::int32_t length,
                               UErrorCode* error) {
        return u_strFoldCase(out, room, in, length, U_FOLD_CASE_DEFAULT, error);
    });
}

// Whether every character of text lower-cases to what it folds to, one for one and whatever
// stands around it, and is one that NFC keeps and joins to nothing before it: as in most texts
// (ASCII, Cyrillic, accented Latin letters), found by a look-up a character. Made once from ICU's
// data; the few others (ß, Σ, a combining mark) are told by mapping the whole text.
bool LowerCasesAsItFolds(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    std::uint8_t high = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        high |= s[i];
    if (high < 0x80)
        return true; // ASCII
    static const std::vector<std::uint8_t> simple = [] {
        std::vector<std::uint8_t> table(0x10000, 0);
        UErrorCode error = U_ZERO_ERROR;
        const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
        if (U_FAILURE(error))
            return table;
        for (UChar32 c = 0; c < 0x10000; ++c) {
            // NFC keeps a text of characters that it keeps and never joins to what precedes.
            // The capital sigma lower-cases to a final sigma at a word's end, which folds to σ.
            if (U_IS_SURROGATE(c) || c == 0x03A3 || u_getCombiningClass(c) != 0 ||
                u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) != UNORM_YES ||
                !unorm2_hasBoundaryBefore(nfc, c))
                continue;
            const UChar character = static_cast<UChar>(c);
            UChar lower[8], folded[8];
            UErrorCode lowerError = U_ZERO_ERROR, foldError = U_ZERO_ERROR;
            const std::int32_t lowerLength = u_strToLower(lower, 8, &character, 1, "", &lowerError);
            const std::int32_t foldedLength =
                u_strFoldCase(folded, 8, &character, 1, U_FOLD_CASE_DEFAULT, &foldError);
            table[static_cast<std::size_t>(c)] = U_SUCCESS(lowerError) && U_SUCCESS(foldError) &&
                                                 lowerLength == 1 && foldedLength == 1 &&
                                                 lower[0] == folded[0];
        }
        return table;
    }();
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (std::int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        // Two bytes make most letters beyond ASCII: a lead byte from C2 and a trail byte.
        if (s[i] >= 0xC2 && s[i] < 0xE0 && i + 1 < length && (s[i + 1] & 0xC0) == 0x80) {
            c = ((s[i] & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else {
            U8_NEXT(s, i, length, c);
            if (c < 0 || c > 0xFFFF)
                return false;
        }
        if (!simple[static_cast<std::size_t>(c)])
            return false;
    }
    return true;
}

// Where a shown text folds otherwise than it lower-cases: its folding, as an attribute's value in
// ASCII (a character beyond ASCII as a character reference, whatever the page's character set);
// nothing otherwise.
std::optional<std::string> FoldingUnlikeLowerCase(std::string_view shown) {
    if (LowerCasesAsItFolds(shown))
        return std::nullopt;
    const std::u16string text = Utf16(shown);
    const std::u16string folded = Folded(text);
    if (folded == LowerCased(text))
        return std::nullopt;
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string value;
    const auto length = static_cast<std::int32_t>(folded.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(folded.data(), i, length, c);
        if (c == '&')
            value += "&amp;";
        else if (c == '"')
            value += "&quot;";
        else if (c == '<')
            value += "&lt;";
        else if (c == '>')
            value += "&gt;";
        else if (c >= 0x20 && c < 0x7F)
            value += static_cast<char>(c);
        else {
            if (U_IS_SURROGATE(c))
                c = 0xFFFD;
            std::string hex;
            for (UChar32 rest = c; rest > 0 || hex.empty(); rest >>= 4)
                hex.insert(hex.begin(), Digits[rest & 0xF]);
            value += "&#x" + hex + ";";
        }
    }
    return value;
}

// The table the script folds what is typed by, after lower-casing it: each character of the Basic
// Multilingual Plane that lower-casing leaves alone and folding does not, with its folding, as
// the JavaScript text of items "<character><folding>" between blanks. No character beyond the
// plane is such (lower-casing them is their folding). Made once.
const std::string& FoldingTable() {
    static const std::string table = [] {
        std::string table;
        const auto escaped = [&](char16_t unit) {
            static constexpr char Digits[] = "0123456789abcdef";
            table += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                table += Digits[(unit >> shift) & 0xF];
        };
        for (UChar32 c = 0x80; c <= 0xFFFF; ++c) {
            if (U_IS_SURROGATE(c))
                continue;
            const std::u16string character(1, static_cast<char16_t>(c));
            if (LowerCased(character) != character)
                continue;
            UErrorCode error = U_ZERO_ERROR;
            UChar folded[8];
            const std::int32_t length =
                u_strFoldCase(folded, 8, character.data(), 1, U_FOLD_CASE_DEFAULT, &error);
            if (U_FAILURE(error) || (length == 1 && folded[0] == character[0]))
                continue;
            if (!table.empty())
                table += ' ';
            escaped(character[0]);
            for (std::int32_t k = 0; k < length; ++k) {
                if (folded[k] > 0x20 && folded[k] < 0x7F && folded[k] != '\\' && folded[k] != '\'')
                    table += static_cast<char>(folded[k]);
                else
                    escaped(folded[k]);
            }
        }
        return table;
    }();
    return table;
}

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
                     std::string_view name, bool separateWindow, const SinglePagePaths& paths)
        : out_(out), tree_(tree), settings_(settings), name_(name), paths_(paths),
          target_(separateWindow ? " target=\"QUILLORYOW\" rel=\"noopener\" aria-describedby=\"sw\""
                                 : "") {}

    void Write() {
        out_.SetCharset(TextCharset::Utf8);
        out_.Line({"<!doctype html>"});
        out_.Line({"<html lang=\"en\">"});
        out_.Line({"<head>"});
        out_.Line({"<meta charset=\"utf-8\">"});
        out_.Line({"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"});
        out_.Line({"<meta name=\"generator\" content=\"Quillory\">"});
        out_.Line({"<meta name=\"description\" content=\"", PageOut::Html(PageDescription(tree_)),
                   "\">"});
        out_.Line({"<title>", Html(name_), "</title>"});
        if (!paths_.icon.empty())
            out_.Line({"<link rel=\"icon\" href=\"", paths_.icon, "\">"});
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
        // Categories kept off the page are passed over.
        const LinkNode* first = NextOnPage(tree_, tree_.NodeAt(0));
        const LinkNode* book = first;
        while (book && book->Kind() != NodeKind::AddressBook)
            book = NextOnPage(tree_, book);
        WriteNav(first, book);
        out_.Line({"<main id=\"links\">"});
        for (const LinkNode* category = first; category != book;
             category = NextOnPage(tree_, category))
            WriteCategory(category);
        WriteAddressBook(book);
        out_.Line({"</main>"});
        out_.Line({"<footer><p>Made with Quillory</p></footer>"});
        out_.Line({"</div>"});
        // The addresses first, so that the search finds them as the page shows them.
        if (addressScript_)
            WriteAddressScript();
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
        return Trim(image).empty() ? "none"
                                   : "url(" + Css(std::string(paths_.images) + Trim(image)) + ")";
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
        // A section off screen is not laid out; its size till then is guessed from its number of
        // entries (--n). Its room around the links keeps their focus outlines inside it.
        out_.Line({"main>section{content-visibility:auto;contain-intrinsic-block-size:auto "
                   "calc(4.5rem + var(--n,1) * 6rem);padding:0 .5rem .5rem;margin:0 -.5rem}"});
        out_.Line({"main.s li:not([data-v]),main.s>section:not([data-v]){display:none}"});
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
                   "padding:1rem}nav ul{display:block}nav h2{margin:.75rem 0 .25rem}"
                   "main>section{contain-intrinsic-block-size:auto calc(4.5rem + var(--n,1) * "
                   "2.5rem)}}"});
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
        const std::string addressBook = Trim(cat.ABImg).empty()
                                            ? std::string("Address Book")
                                            : "<img src=\"" + Text(paths_.images) +
                                                  Text(cat.ABImg) + "\" alt=\"Address Book\">";
        out_.Line({"<p><a href=\"#AddrBook\">", addressBook, "</a></p>"});
        out_.Line({"<h2>",
                   Trim(cat.LnkImg).empty() ? std::string("Categories")
                                            : "<img src=\"" + Text(paths_.images) +
                                                  Text(cat.LnkImg) + "\" alt=\"Categories\">",
                   "</h2>"});
        out_.Line({"<ul>"});
        for (const LinkNode* category = first; category != book;
             category = NextOnPage(tree_, category))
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
    // The same as the text shown.
    static std::string_view Shown(std::string_view text, std::string_view fallback) {
        const std::string_view shown = TrimView(text);
        return shown.empty() ? fallback : shown;
    }

    // The attribute giving a shown text's folding, where it folds otherwise than it lower-cases,
    // with a blank before it; nothing otherwise. The page's search then folds as the window does.
    std::string FoldingOf(std::string_view shown) {
        const std::optional<std::string> folding = FoldingUnlikeLowerCase(shown);
        if (!folding)
            return {};
        folds_ = true;
        return " data-f=\"" + *folding + "\"";
    }

    // A section's number of entries, for the size it is given until it is laid out.
    static std::string Size(std::size_t entries) {
        return " style=\"--n:" + std::to_string(std::max<std::size_t>(entries, 1)) + "\"";
    }

    void WriteCategory(const LinkNode* category) {
        const std::string id = "c" + std::to_string(tree_.AbsoluteIndex(category));
        const LinkNode* first = FirstOnPage(category);
        // The entries the page shows: those kept off take no room.
        std::size_t entries = 0;
        for (const LinkNode* main = first; main; main = NextOnPage(tree_, main)) {
            ++entries;
            for (const Link minor : Link::Main(main).MinorLinks())
                entries += minor.Node()->OffPage() ? 0 : 1;
        }
        out_.Line({"<section id=\"", id, "\" aria-labelledby=\"", id, "h\"", Size(entries), ">"});
        out_.Line({"<h2 id=\"", id, "h\">", Label(category->Text(), "Untitled category"), "</h2>"});
        if (!first) {
            out_.Line({"<p class=\"none\">No Links For This Category</p>"});
        } else {
            out_.Line({"<ul class=\"links\">"});
            for (const LinkNode* main = first; main; main = NextOnPage(tree_, main))
                WriteLink(Link::Main(main), "link", "h3");
            out_.Line({"</ul>"});
        }
        out_.Line({"</section>"});
    }

    // A main link (heading h3, its minor links beneath it) or a minor link (h4).
    void WriteLink(Link link, std::string_view kind, std::string_view heading) {
        const std::string_view address = link.AddressText();
        const std::string_view shownTitle =
            Shown(link.Node()->Text(), Shown(address, "Untitled link"));
        const Part title = PageOut::Html(shownTitle);
        const std::string titleFolding = FoldingOf(shownTitle);

        out_.Line({kind.empty() ? "<li>" : "<li class=\"", kind, kind.empty() ? "" : "\">",
                   "<div class=\"e\">"});
        if (IsScriptAddress(address))
            // A script in place of an address never runs from the page: the title stays text.
            out_.Line({"<", heading, titleFolding, "><span class=\"t\">", title, "</span></",
                       heading, ">"});
        else
            out_.Line({"<", heading, titleFolding, "><a class=\"t\" href=\"", Html(address), "\"",
                       target_, ">", title, "</a></", heading, ">"});
        out_.Line({"<p class=\"u\"", FoldingOf(TrimView(address)), ">", Html(address), "</p>"});
        WriteDescription(link.Description());
        out_.Line({"</div>"});
        const MinorLinkList minors = link.MinorLinks();
        bool anyShown = false;
        for (const Link minor : minors)
            anyShown = anyShown || !minor.Node()->OffPage();
        if (anyShown) {
            out_.Line({"<ul class=\"minor\">"});
            for (const Link minor : minors)
                if (!minor.Node()->OffPage())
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
            out_.Line({"<p class=\"d\"", FoldingOf(text), ">", PageOut::Html(text), "</p>"});
    }

    void WriteAddressBook(const LinkNode* book) {
        const LinkNode* person = FirstOnPage(book);
        std::size_t persons = 0;
        for (const LinkNode* p = person; p; p = NextOnPage(tree_, p))
            ++persons;
        out_.Line({"<section id=\"AddrBook\" aria-labelledby=\"AddrBookh\"", Size(persons), ">"});
        out_.Line({"<h2 id=\"AddrBookh\">Address Book</h2>"});
        if (!person) {
            out_.Line({"<p class=\"none\">No People to Mail</p>"});
        } else {
            out_.Line({"<ul class=\"links\">"});
            for (; person; person = NextOnPage(tree_, person)) {
                const Person entry(person);
                const std::string_view email = entry.EmailText();
                out_.Line({"<li class=\"person\"><div class=\"e\">"});
                const std::string_view name = Shown(person->Text(), "Unnamed person");
                out_.Line({"<h3 class=\"t\"", FoldingOf(name), ">", PageOut::Html(name), "</h3>"});
                const std::string_view shownEmail = Shown(email, "No address");
                if (settings_.Email == EmailDisplay::Links) {
                    out_.Line({"<p class=\"u\"", FoldingOf(shownEmail), "><a href=\"mailto:",
                               Html(email), "\">", PageOut::Html(shownEmail), "</a></p>"});
                } else if (settings_.Email == EmailDisplay::Script) {
                    // The address only in the form the script reads, and no folding of it.
                    out_.Line({"<p class=\"u\" data-m=\"", ScriptAddress(TrimView(email)), "\">",
                               HiddenAddressText, "</p>"});
                    addressScript_ = true;
                }
                WriteDescription(entry.Description());
                out_.Line({"</div></li>"});
            }
            out_.Line({"</ul>"});
        }
        out_.Line({"</section>"});
    }

    // Narrows the entries to those whose title, address or description holds the search text
    // (letter case aside, as the window's Find sets it aside); an entry whose minor link matches
    // stays as its heading. "/" goes to the field, Esc empties it, Enter opens the first match,
    // Down and Up move through the matches; "?q=TEXT" in the page's address starts with that
    // search. No text of the links file is part of the script. Where a text folds otherwise than
    // it lower-cases, each entry is its texts' foldings, and what is typed is folded by the table.
    //
    // Kept fast at tens of thousands of links: each entry's text is read once, a search runs at
    // most once a frame, only the entries and sections whose state changes are touched (an
    // attribute each), an empty search is one class on <main>, and nothing in the loop reads the
    // layout.
    void WriteScript() {
        out_.Line({"<script>"});
        out_.Line({"(function () {"});
        out_.Line(
            {"  var find = document.getElementById('find'), q = document.getElementById('q'),"});
        out_.Line({"      count = document.getElementById('count'), "
                   "main = document.getElementById('links');"});
        out_.Line({"  var sections = main.children, entries = null, seen = [], open = [], "
                   "matches = [], last = '', frame = 0;"});
        out_.Line({"  function prepare() {"});
        out_.Line({"    if (entries) return;"});
        out_.Line({"    entries = [];"});
        out_.Line({"    var at = new Map();"});
        out_.Line({"    for (var k = 0; k < sections.length; k++) {"});
        out_.Line({"      var es = sections[k].getElementsByClassName('e');"});
        out_.Line({"      for (var i = 0; i < es.length; i++) {"});
        out_.Line(
            {"        var e = es[i], li = e.parentNode, up = at.get(li.parentNode.parentNode);"});
        out_.Line({"        at.set(li, entries.length);"});
        if (!folds_) {
            out_.Line({"        entries.push({ e: e, li: li, k: k, up: up === undefined ? -1 : up, "
                       "text: e.textContent.toLowerCase() });"});
        } else {
            out_.Line({"        entries.push({ e: e, li: li, k: k, up: up === undefined ? -1 : up, "
                       "text: [].map.call(e.children, function (c) {"});
            out_.Line({"          return c.hasAttribute('data-f') ? c.getAttribute('data-f') : "
                       "c.textContent.toLowerCase();"});
            out_.Line({"        }).join('\\n') });"});
        }
        out_.Line({"      }"});
        out_.Line({"    }"});
        out_.Line({"    seen = new Uint8Array(entries.length);"});
        out_.Line({"    open = new Uint8Array(sections.length);"});
        out_.Line({"  }"});
        if (folds_) {
            out_.Line({"  var folding = {};"});
            out_.Line({"  '", FoldingTable(), "'.split(' ').forEach(function (f) {"});
            out_.Line({"    folding[f.charAt(0)] = f.slice(1);"});
            out_.Line({"  });"});
            out_.Line({"  function fold(t) {"});
            out_.Line({"    return t.normalize('NFC').toLowerCase().replace(/[\\u0080-\\uffff]/g, "
                       "function (c) {"});
            out_.Line({"      return folding.hasOwnProperty(c) ? folding[c] : c;"});
            out_.Line({"    });"});
            out_.Line({"  }"});
        } else {
            out_.Line({"  function fold(t) { return t.toLowerCase(); }"});
        }
        out_.Line({"  function update() {"});
        out_.Line({"    if (frame) cancelAnimationFrame(frame);"});
        out_.Line({"    frame = 0;"});
        out_.Line({"    var t = fold(q.value.trim());"});
        out_.Line({"    if (t === last) return;"});
        out_.Line({"    last = t;"});
        out_.Line({"    main.classList.toggle('s', t !== '');"});
        out_.Line({"    matches = [];"});
        out_.Line({"    if (t !== '') {"});
        out_.Line({"      prepare();"});
        out_.Line({"      var show = new Uint8Array(entries.length), "
                   "shown = new Uint8Array(sections.length), i, x;"});
        out_.Line({"      for (i = 0; i < entries.length; i++) {"});
        out_.Line({"        x = entries[i];"});
        out_.Line({"        if (x.text.indexOf(t) < 0) continue;"});
        out_.Line({"        matches.push(i);"});
        out_.Line({"        show[i] = 1;"});
        out_.Line({"        if (x.up >= 0) show[x.up] = 1;"});
        out_.Line({"        shown[x.k] = 1;"});
        out_.Line({"      }"});
        out_.Line({"      for (i = 0; i < entries.length; i++)"});
        out_.Line({"        if (show[i] !== seen[i]) entries[i].li.toggleAttribute('data-v', "
                   "show[i] === 1);"});
        out_.Line({"      for (i = 0; i < sections.length; i++)"});
        out_.Line({"        if (shown[i] !== open[i]) sections[i].toggleAttribute('data-v', "
                   "shown[i] === 1);"});
        out_.Line({"      seen = show;"});
        out_.Line({"      open = shown;"});
        out_.Line({"    }"});
        out_.Line({"    var n = matches.length;"});
        out_.Line({"    count.textContent = t === '' ? '' : n === 0 ? 'No matches' : "
                   "n === 1 ? '1 match' : n + ' matches';"});
        out_.Line({"  }"});
        out_.Line({"  function schedule() {"});
        out_.Line({"    if (!frame) frame = requestAnimationFrame(update);"});
        out_.Line({"  }"});
        out_.Line({"  // The link a match opens: its title's, or a person's e-mail address."});
        out_.Line(
            {"  function linkOf(m) { return entries[matches[m]].e.querySelector('a[href]'); }"});
        out_.Line({"  // The match whose link has the focus: -1 in the field, -2 elsewhere."});
        out_.Line({"  function current() {"});
        out_.Line({"    var a = document.activeElement;"});
        out_.Line({"    if (a === q) return -1;"});
        out_.Line({"    var e = a && a.tagName === 'A' ? a.closest('.e') : null;"});
        out_.Line({"    if (e) for (var m = 0; m < matches.length; m++) "
                   "if (entries[matches[m]].e === e) return m;"});
        out_.Line({"    return -2;"});
        out_.Line({"  }"});
        out_.Line({"  // Focuses the next match with a link from m on, by step; the field before "
                   "the first."});
        out_.Line({"  function move(m, step) {"});
        out_.Line({"    for (m += step; m >= 0 && m < matches.length; m += step) {"});
        out_.Line({"      var a = linkOf(m);"});
        out_.Line({"      if (a) { a.focus(); return; }"});
        out_.Line({"    }"});
        out_.Line({"    if (step < 0) q.focus();"});
        out_.Line({"  }"});
        out_.Line({"  q.addEventListener('input', schedule);"});
        out_.Line({"  q.addEventListener('keydown', function (e) {"});
        out_.Line({"    if (e.key === 'Escape') { e.preventDefault(); q.value = ''; update(); }"});
        out_.Line({"    else if (e.key === 'Enter' && !e.shiftKey && !e.ctrlKey && !e.metaKey && "
                   "!e.altKey) {"});
        out_.Line({"      e.preventDefault();"});
        out_.Line({"      update();"});
        out_.Line({"      for (var m = 0; m < matches.length; m++) {"});
        out_.Line({"        var a = linkOf(m);"});
        out_.Line({"        if (a) { a.click(); return; }"});
        out_.Line({"      }"});
        out_.Line({"    }"});
        out_.Line({"  });"});
        out_.Line({"  document.addEventListener('keydown', function (e) {"});
        out_.Line({"    var el = e.target;"});
        out_.Line({"    if (e.ctrlKey || e.metaKey || e.altKey) return;"});
        out_.Line({"    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {"});
        out_.Line({"      if (frame) update();"});
        out_.Line({"      var m = last === '' ? -2 : current();"});
        out_.Line({"      if (m === -2) return;"});
        out_.Line({"      e.preventDefault();"});
        out_.Line({"      move(m, e.key === 'ArrowDown' ? 1 : -1);"});
        out_.Line({"      return;"});
        out_.Line({"    }"});
        out_.Line({"    if (e.key !== '/' || el.isContentEditable ||"});
        out_.Line({"        /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName)) return;"});
        out_.Line({"    e.preventDefault();"});
        out_.Line({"    q.focus();"});
        out_.Line({"  });"});
        out_.Line({"  find.hidden = false;"});
        out_.Line({"  var given = new URLSearchParams(location.search).get('q');"});
        out_.Line({"  if (given) {"});
        out_.Line({"    q.value = given;"});
        out_.Line({"    update();"});
        out_.Line({"    q.focus();"});
        out_.Line({"  } else {"});
        out_.Line({"    (window.requestIdleCallback || setTimeout)(prepare);"});
        out_.Line({"  }"});
        out_.Line({"})();"});
        out_.Line({"</script>"});
    }

    // Puts each hidden address together as the mail link the page would otherwise hold.
    void WriteAddressScript() {
        out_.Line({"<script>"});
        out_.Line({"(function () {"});
        out_.Line({"  ", AddressScriptDecoder});
        out_.Line({"  [].forEach.call(document.querySelectorAll('p[data-m]'), function (p) {"});
        out_.Line(
            {"    var m = address(p.getAttribute('data-m')), a = document.createElement('a');"});
        out_.Line({"    if (m === null) return;"});
        out_.Line({"    a.href = 'mailto:' + m;"});
        out_.Line({"    a.textContent = m || 'No address';"});
        out_.Line({"    p.textContent = '';"});
        out_.Line({"    p.appendChild(a);"});
        out_.Line({"  });"});
        out_.Line({"})();"});
        out_.Line({"</script>"});
    }

    PageOut& out_;
    const LinkTree& tree_;
    const PageSettings& settings_;
    std::string_view name_;
    const SinglePagePaths& paths_;
    std::string_view target_;
    // Whether a text shown folds otherwise than it lower-cases: the script folds, then.
    bool folds_ = false;
    // A hidden address was written: the script that puts it together goes with it.
    bool addressScript_ = false;
};

} // namespace

void WriteSinglePage(PageOut& out, const LinkTree& tree, const PageSettings& settings,
                     std::string_view name, bool separateWindow, const SinglePagePaths& paths) {
    SinglePageWriter(out, tree, settings, name, separateWindow, paths).Write();
}

std::string PageDescription(const LinkTree& tree) {
    // About a search result's snippet: whole category names up to it, then "and more".
    constexpr std::size_t Longest = 150;
    std::string names;
    bool more = false;
    // The categories the page shows: one kept off names nothing here either.
    const LinkNode* node = tree.NodeCount() < 2 ? nullptr : NextOnPage(tree, tree.NodeAt(0));
    for (; node && node->Kind() != NodeKind::AddressBook; node = NextOnPage(tree, node)) {
        const std::string_view name = TrimView(node->Text());
        if (name.empty())
            continue;
        if (names.size() + name.size() + 2 > Longest) {
            more = true;
            break;
        }
        if (!names.empty())
            names += ", ";
        names += name;
    }
    if (names.empty())
        return "Links kept with Quillory";
    return "Links on " + names + (more ? " and more" : "");
}

} // namespace quillory
