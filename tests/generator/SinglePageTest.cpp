/*
 * Writes single pages into memory and looks in their text for exact pieces of HTML, CSS and
 * script, so attribute order and spacing count. The trees come from the sample links file through
 * LoadSample or are built row by row with Build, and Single turns a tree and its settings into the
 * page's text. One test compares the sample's page with a stored file, one replays the page's
 * search folding against ICU for all of Unicode, and the last goes through GeneratePages to files
 * on disk.
 */
#include "generator/SinglePage.h"

#include "TestSupport.h"
#include "TreeHelpers.h"
#include "document/LinksFile.h"
#include "format/PageSettings.h"
#include "format/ProfileFile.h"
#include "generator/GeneratePages.h"
#include "model/Error.h"
#include "model/TextRules.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace quillory {
namespace {

using test::ListFolder;
using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;

const std::string SampleDir = QUILLORY_SAMPLE_DIR;
// Like the sample's folder, this one and the next are prefixes that end in a slash.
const std::string GoldenDir = QUILLORY_GOLDEN_DIR;
// Receives the page actually written when it differs from the golden file.
const std::string ActualDir = QUILLORY_ACTUAL_DIR;

// The sample links file as the program loads it, with a fixed list of installed faces so that
// the page does not depend on the machine's fonts.
void LoadSample(Workspace& ws) {
    // One directory serves all calls and outlives them, since ws.programDir goes on naming it
    // after the return. Each call writes the two data files anew.
    static const TempDir dir;
    std::filesystem::create_directories(DataFolder(dir.path()));
    for (const char* file : {"Quillory.Dat", "Quillory.Ini"})
        WriteBytes(DataFolder(dir.path()) + "/" + file,
                   ReadBytes(SampleDir + "Data Files/" + file));
    // Set before loading, as LoadLinksFile finds the data files through it.
    ws.programDir = dir.path();
    ws.fontFaces = {"Default", "DejaVu Sans", "DejaVu Serif"};
    ScriptedPrompts prompts;
    LoadLinksFile(ws, prompts, "Quillory");
}

// The page as one string. The charset is set on the output before anything is written; by default
// it is Windows-1252, the case in which a page could wrongly follow the links file.
std::string Single(const LinkTree& tree, const PageSettings& settings, std::string_view name,
                   bool separateWindow = false, TextCharset charset = TextCharset::Windows1252) {
    StringPageOut out;
    out.SetCharset(charset);
    WriteSinglePage(out, tree, settings, name, separateWindow);
    return out.text;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Small trees are listed in pre-order: About, then categories, main and minor links, the
// address book.
using Node = test::Row;
using test::Build;

using K = NodeKind;

TEST(SinglePage, SamplePageIsItsGoldenFileAndSmall) {
    Workspace ws;
    LoadSample(ws);
    const LinkTree& tree = ws.document.Tree();
    PageSettings& settings = ws.document.Settings();
    const std::string page = Single(tree, settings, "Quillory");
    const std::string golden = ReadBytes(GoldenDir + "Quillory.single.html");
    // Written before the expectation fails, so that the two files can be compared afterwards.
    if (page != golden)
        WriteBytes(ActualDir + "Quillory.single.html", page);
    EXPECT_EQ(page, golden) << "the page written is in " << ActualDir << "Quillory.single.html";
    // The limit is 30720 bytes for the whole page, its style and script included.
    EXPECT_LT(page.size(), 30u * 1024);
}

TEST(SinglePage, SeparateWindowMarksEveryMainAndMinorLinkAndNoMailLink) {
    Workspace ws;
    LoadSample(ws);
    const LinkTree& tree = ws.document.Tree();
    PageSettings& settings = ws.document.Settings();
    // One run of text with its leading space: a link counts just when it has all three attributes,
    // in this order.
    const std::string target = " target=\"QUILLORYOW\" rel=\"noopener\" aria-describedby=\"sw\"";
    const std::string separate = Single(tree, settings, "Quillory", true);
    // Five main links and three minor links in the sample; its two persons are mailed.
    EXPECT_EQ(Count(separate, target), 8);
    // The description that the links refer to by id must exist exactly once, or the reference is
    // empty or ambiguous.
    EXPECT_EQ(Count(separate, "<p id=\"sw\" hidden>Opens in a separate window</p>"), 1);
    EXPECT_EQ(Count(separate, "href=\"mailto:"), 2);
    // The class excludes line breaks, so the match stays within the mail link's own line and does
    // not reach a later link's target.
    EXPECT_FALSE(std::regex_search(separate, std::regex("mailto:[^\\n]*target")));

    // The hidden description goes together with the attributes that refer to it.
    const std::string same = Single(tree, settings, "Quillory", false);
    EXPECT_EQ(Count(same, "target="), 0);
    EXPECT_EQ(Count(same, "aria-describedby=\"sw\""), 0);
    EXPECT_FALSE(Has(same, "id=\"sw\""));
}

TEST(SinglePage, FollowsTheDarkSchemeOnlyWhileEveryColourIsTheDefault) {
    LinkTree tree;
    Build(tree, {{0, "About", K::Category},
                 {0, "Web", K::Category},
                 {1, "Site", K::LinkTitle},
                 {2, "https://example.org/", K::LinkAddress},
                 {2, "No Desc", K::LinkDescription},
                 {0, "Address Book", K::AddressBook}});
    PageSettings settings; // every colour the window colour, as a new links file has them
    // With all colours left at their defaults the page carries a light and a dark set, and the
    // browser picks one.
    const std::string themed = Single(tree, settings, "Mine");
    EXPECT_TRUE(Has(themed, ":root{color-scheme:light dark}"));
    EXPECT_TRUE(Has(themed, "@media (prefers-color-scheme:dark){:root{--bg:#16181C;"));
    EXPECT_TRUE(Has(themed, "--main-t:#0B57D0;"));

    // One chosen colour is enough to drop the dark set for the whole page, as a colour picked for
    // a light page may not suit a dark one. The low byte is red, so the value appears as #FF0000.
    settings.LnkFrame.MainTC = 0x0000FF; // red, chosen
    const std::string chosen = Single(tree, settings, "Mine");
    EXPECT_FALSE(Has(chosen, "prefers-color-scheme"));
    // This text is also part of "prefers-color-scheme", so it rules out both the media query and
    // the property.
    EXPECT_FALSE(Has(chosen, "color-scheme"));
    EXPECT_TRUE(Has(chosen, "--main-t:#FF0000;"));
    EXPECT_TRUE(Has(chosen, "--bg:#FFFFFF;")); // the colours left alone take the light theme's
}

TEST(SinglePage, IsUtf8WhateverTheCharsetOfTheLinksFile) {
    LinkTree tree;
    // The tree holds its texts in UTF-8: C3 A9 is an e with an acute accent. Each kind of row
    // carries one, so each place the page writes text is covered.
    Build(tree, {{0, "About \xC3\xA9", K::Category},
                 {0, "Caf\xC3\xA9", K::Category},
                 {1, "R\xC3\xA9sum\xC3\xA9", K::LinkTitle},
                 {2, "https://example.org/\xC3\xA9t\xC3\xA9", K::LinkAddress},
                 {2, "D\xC3\xA9j\xC3\xA0 vu", K::LinkDescription},
                 {1, "Minor \xC3\xA9", K::LinkTitle},
                 {2, "m\xC3\xA9.htm", K::LinkAddress},
                 {2, "\xC3\xA9", K::LinkDescription},
                 {0, "Address Book", K::AddressBook},
                 {1, "Ren\xC3\xA9", K::Person},
                 {2, "ren\xC3\xA9@example.org", K::EmailAddress},
                 {2, "Caf\xC3\xA9 owner", K::PersonDescription}});
    PageSettings settings;
    // The literal is split because "ade" are hex digits: in one piece they would be read as part
    // of the escape before them.
    settings.LnkFrame.MainTF = "Fa\xC3\xA7"
                               "ade";
    settings.LnkFrame.BGImg = "b\xC3\xA9.jpg";
    const std::string page = Single(tree, settings, "Mes li\xC3\xA9ns", false, TextCharset::Utf8);
    EXPECT_TRUE(Has(page, "<meta charset=\"utf-8\">"));
    // E9 alone is the same letter in Windows-1252. None of these texts has that byte in UTF-8, so
    // finding it would mean that one had been converted.
    EXPECT_EQ(page.find('\xE9'), std::string::npos);
    EXPECT_TRUE(Has(page, "<title>Mes li\xC3\xA9ns</title>"));
    EXPECT_TRUE(Has(page, "url(\"../Gfx/b\xC3\xA9.jpg\")"));

    // The page of a Windows-1252 links file is the same page: HTML knows only UTF-8.
    EXPECT_EQ(Single(tree, settings, "Mes li\xC3\xA9ns", false, TextCharset::Windows1252), page);
}

// The search folds letter case as the window does: a text whose folding is not its lower case
// (Stra\u00dfe folds to "strasse", \ufb01le to "file", an e with a combining accent to \u00e9,
// a final sigma to \u03c3) carries its folding, and then the script folds what is typed with a
// table made from ICU's foldings. A page none of whose texts needs one, as the sample's, is
// written as it was.
TEST(SinglePage, TextsFoldedOtherwiseThanLowerCasedCarryTheirFolding) {
    Workspace ws;
    LoadSample(ws);
    const std::string sample = Single(ws.document.Tree(), ws.document.Settings(), "Quillory");
    // No folding attribute and no normalizing script: the extra parts appear just in pages that
    // need them.
    EXPECT_FALSE(Has(sample, "data-f"));
    EXPECT_FALSE(Has(sample, "normalize"));

    LinkTree tree;
    // The texts take one case each: a letter that folds to two, a ligature, a combining accent and
    // a final sigma, with a plain link beside them that needs nothing.
    Build(tree, {{0, "About", K::Category},
                 {0, "Stra\u00dfen", K::Category},
                 {1, "Stra\u00dfe", K::LinkTitle},
                 {2, "https://strasse.example/", K::LinkAddress},
                 {2, "\ufb01le of streets", K::LinkDescription},
                 {1, "CAFE\u0301", K::LinkTitle},
                 {2, "https://cafe.example/", K::LinkAddress},
                 {2, "No Desc", K::LinkDescription},
                 {1, "Plain", K::LinkTitle},
                 {2, "https://plain.example/", K::LinkAddress},
                 {2, "Nothing to fold", K::LinkDescription},
                 {0, "Address Book", K::AddressBook},
                 {1, "\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3", K::Person},
                 {2, "odysseus@example.org", K::EmailAddress},
                 {2, "No Desc", K::PersonDescription}});
    const std::string page = Single(tree, PageSettings(), "Mine", false, TextCharset::Utf8);
    EXPECT_TRUE(Has(page, "<h3 data-f=\"strasse\"><a class=\"t\" href=\"https://strasse.example/\">"
                          "Stra\u00dfe</a></h3>"));
    EXPECT_TRUE(Has(page, "<p class=\"d\" data-f=\"file of streets\">\ufb01le of streets</p>"));
    // E and the combining accent compose to one letter, which then folds to U+00E9. Folded text
    // beyond ASCII is written as character references.
    EXPECT_TRUE(Has(page, "<h3 data-f=\"caf&#xE9;\">"));
    // Lower-casing would end this word in a final sigma, U+03C2, where folding gives U+03C3
    // throughout.
    EXPECT_TRUE(Has(page, "<h3 class=\"t\" data-f=\"&#x3BF;&#x3B4;&#x3C5;&#x3C3;&#x3C3;&#x3B5;"
                          "&#x3C5;&#x3C3;\">"));
    // Texts that fold as they lower-case carry nothing.
    EXPECT_TRUE(Has(page, "<p class=\"u\">https://strasse.example/</p>"));
    EXPECT_TRUE(Has(page, "<h3><a class=\"t\" href=\"https://plain.example/\">Plain</a></h3>"));
    EXPECT_TRUE(Has(page, "<p class=\"d\">Nothing to fold</p>"));
    // The script folds what is typed: in NFC, lower-cased, then by the table (\u00df to ss).
    EXPECT_TRUE(Has(page, "normalize('NFC').toLowerCase()"));
    // An entry is the character followed directly by its folding, with spaces between entries. The
    // doubled backslash looks for the escape as spelled in the script, not for the letter.
    EXPECT_TRUE(Has(page, " \\u00dfss "));
    EXPECT_TRUE(Has(page, " \\u03c2\\u03c3 "));
    EXPECT_TRUE(Has(page, " \\ufb01fi "));

    // What is typed, in NFC, lower-cased as a browser does and then folded by the table, is its
    // full case folding, character by character: every character of Unicode.
    const std::size_t start = page.find("  '") + 3;
    // The table is the text between the quote that follows two spaces and the call that splits it.
    const std::string table = page.substr(start, page.find("'.split(' ')") - start);
    // The key is one UTF-16 unit, so a character made of a surrogate pair gets no entry of its own
    // and has to come out right by lower-casing alone.
    std::map<char16_t, std::u16string> folding;
    std::u16string item;
    // Splits an entry into its first unit, the key, and the rest, the folding. Empty entries, as
    // from a space at either end, are passed over.
    const auto keep = [&] {
        if (!item.empty())
            folding[item.front()] = item.substr(1);
        item.clear();
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == ' ') {
            keep();
        } else if (table.compare(i, 2, "\\u") == 0) {
            item += static_cast<char16_t>(std::stoi(table.substr(i + 2, 4), nullptr, 16));
            i += 5;
        } else {
            item += static_cast<char16_t>(table[i]);
        }
    }
    // The last entry has no space after it to end it.
    keep();
    // Guards against a table cut short by the search above, or not found at all.
    EXPECT_GT(folding.size(), 100u);
    UErrorCode error = U_ZERO_ERROR;
    // ICU owns this instance, so it is not closed here. The error code has to start as zero, as
    // ICU functions do nothing when handed a failure.
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    ASSERT_TRUE(U_SUCCESS(error));
    // Runs one ICU call into a buffer and returns what it wrote. The 64 units are plenty for a
    // single character's result, and a call that ran out of room would report a failure.
    const auto map = [](auto&& call) {
        UChar out[64];
        UErrorCode failure = U_ZERO_ERROR;
        const std::int32_t length = call(out, 64, &failure);
        EXPECT_TRUE(U_SUCCESS(failure));
        // ICU may be built with UChar as another 16-bit type than char16_t, hence the cast.
        return std::u16string(reinterpret_cast<char16_t*>(out), static_cast<std::size_t>(length));
    };
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are halves of pairs, not characters in their own right.
        if (U_IS_SURROGATE(c))
            continue;
        // The macro does not check the room and moves used forward: 1 for most characters, 2 from
        // U+10000 on, which is what the array holds.
        UChar units[2];
        std::int32_t used = 0;
        U16_APPEND_UNSAFE(units, used, c);
        // Same order as in the script: compose, lower-case, then the table. Another order could
        // give another result for some characters.
        const std::u16string composed = map([&](UChar* out, std::int32_t room, UErrorCode* e) {
            return unorm2_normalize(nfc, units, used, out, room, e);
        });
        const std::u16string lower = map([&](UChar* out, std::int32_t room, UErrorCode* e) {
            return u_strToLower(out, room, composed.data(),
                                static_cast<std::int32_t>(composed.size()), "", e);
        });
        std::u16string typed;
        // A unit without an entry stands for itself. U+00DF stays as it is when lower-cased and
        // becomes "ss" here, while A becomes a and has no entry.
        for (const char16_t unit : lower) {
            const auto found = folding.find(unit);
            typed += found == folding.end() ? std::u16string(1, unit) : found->second;
        }
        // Folds the composed character directly, with the default mappings and not the Turkish
        // ones, as the result the three steps must reach.
        const std::u16string expected = map([&](UChar* out, std::int32_t room, UErrorCode* e) {
            return u_strFoldCase(out, room, composed.data(),
                                 static_cast<std::int32_t>(composed.size()), U_FOLD_CASE_DEFAULT,
                                 e);
        });
        EXPECT_EQ(typed, expected) << "U+" << std::hex << c;
    }

    // A Windows-1252 links file's page too.
    LinkTree sizes;
    Build(sizes, {{0, "About", K::Category},
                  {0, "Sizes", K::Category},
                  {1, "5 \u00b5m GRO\u00dF", K::LinkTitle},
                  {2, "https://sizes.example/", K::LinkAddress},
                  {2, "No Desc", K::LinkDescription},
                  {0, "Address Book", K::AddressBook}});
    const std::string windows = Single(sizes, PageSettings(), "Mine");
    // The micro sign U+00B5 folds to the Greek mu U+03BC, which Windows-1252 lacks; a character
    // reference carries it whatever the charset.
    EXPECT_TRUE(Has(windows, "<h3 data-f=\"5 &#x3BC;m gross\">"));
    // The folding is for the search alone: the title shown keeps its own letters.
    EXPECT_TRUE(Has(windows, "5 \u00b5m GRO\u00df</a>"));
}

TEST(SinglePage, ScriptAddressesAreNeverLinks) {
    struct Case {
        std::string address;
        // Whether the address must be kept from becoming a link.
        bool script;
    } cases[] = {{"javascript:alert(1)", true},
                 {" JavaScript:alert(1)", true},
                 {"java\tscript:alert(1)", true},
                 {"vbscript:msgbox", true},
                 {"DATA:text/html,<b>", true},
                 {"https://example.org/", false},
                 {"page.htm", false},
                 {"java script:x", false},
                 {"", false},
                 {"ftp://example.org/javascript:", false}};
    // A leading space, letter case and a tab inside the scheme do not hide it, as browsers drop
    // such spaces and tabs and ignore case. A space within the word does break the scheme, and the
    // scheme counts just at the start, not later in the address.
    for (const Case& c : cases)
        EXPECT_EQ(IsScriptAddress(c.address), c.script) << c.address;

    LinkTree tree;
    Build(tree, {{0, "About", K::Category},
                 {0, "Tricks", K::Category},
                 {1, "Run", K::LinkTitle},
                 {2, "javascript:alert(1)", K::LinkAddress},
                 {2, "No Desc", K::LinkDescription},
                 {0, "Address Book", K::AddressBook}});
    const std::string page = Single(tree, PageSettings(), "Mine");
    // The title turns from a link into plain text, while the address is still shown below it for
    // the reader.
    EXPECT_TRUE(Has(page, "<h3><span class=\"t\">Run</span></h3>"));
    EXPECT_FALSE(Has(page, "href=\"javascript"));
    EXPECT_TRUE(Has(page, "<p class=\"u\">javascript:alert(1)</p>"));
}

TEST(SinglePage, EmptyAndMalformedTreesStillGiveACompletePageWithNamedLinks) {
    LinkTree tree;
    // The gaps are a category name of blanks, an empty title, a link with neither address nor
    // description, a category without links and a person without an address.
    Build(tree, {{0, "About", K::Category},
                 {0, "  ", K::Category},
                 {1, "", K::LinkTitle},
                 {2, "https://example.org/", K::LinkAddress},
                 {2, "NO DESC", K::LinkDescription},
                 {1, "Bare", K::LinkTitle},
                 {0, "Empty", K::Category},
                 {0, "Address Book", K::AddressBook},
                 {1, "Nobody", K::Person}});
    const std::string page = Single(tree, PageSettings(), "Mine");
    // The numbering starts after About, so the blank category is c1. Its heading and its entry in
    // the list take the same substitute name.
    EXPECT_TRUE(Has(page, "<h2 id=\"c1h\">Untitled category</h2>"));
    EXPECT_TRUE(Has(page, "<li><a href=\"#c1\">Untitled category</a></li>"));
    // A link without a title is named by its address; "No Desc" in any case is no description.
    EXPECT_TRUE(Has(page, "<a class=\"t\" href=\"https://example.org/\">https://example.org/</a>"));
    EXPECT_FALSE(Has(page, "NO DESC"));
    // Without an address row the link is kept, with an empty address.
    EXPECT_TRUE(Has(page, "<a class=\"t\" href=\"\">Bare</a>"));
    EXPECT_TRUE(Has(page, "<p class=\"none\">No Links For This Category</p>"));
    EXPECT_TRUE(Has(page, "<a href=\"mailto:\">No address</a>"));
    // The page reaches its closing tags, with CR LF line ends, in spite of the gaps above.
    EXPECT_TRUE(page.ends_with("</body>\r\n</html>\r\n"));

    LinkTree bookOnly;
    // The smallest tree that gives a page: About and the address book, with no category between
    // them.
    Build(bookOnly, {{0, "About", K::Category}, {0, "Address Book", K::AddressBook}});
    const std::string empty = Single(bookOnly, PageSettings(), "Mine");
    EXPECT_FALSE(Has(empty, "<section id=\"c"));
    EXPECT_TRUE(Has(empty, "<p class=\"none\">No People to Mail</p>"));

    LinkTree one;
    Build(one, {{0, "About", K::Category}});
    StringPageOut out;
    // About alone is not enough: without an address book the page is refused with an Error.
    EXPECT_THROW(WriteSinglePage(out, one, PageSettings(), "Mine", false), Error);
}

TEST(SinglePage, FrameWidthSetsTheWidthOfTheCategoriesBesideTheLinks) {
    LinkTree tree;
    Build(tree, {{0, "About", K::Category}, {0, "Address Book", K::AddressBook}});
    // The width as typed in the settings, which may have blanks around it or not be a number.
    struct Case {
        std::string width;
        // 0 stands for percent and 1 for pixels; NoChoice means that none was picked.
        std::int32_t unit;
        std::string css;
    } cases[] = {{"22", 0, "minmax(11rem,22%)"},       {" 200 ", 1, "minmax(11rem,200px)"},
                 {"90", 0, "minmax(11rem,50%)"},       {"5", 1, "minmax(11rem,120px)"},
                 {"20%;}", 0, "minmax(11rem,30%)"},    {"", NoChoice, "minmax(11rem,30%)"},
                 {"30", NoChoice, "minmax(11rem,30%)"}};
    // " 200 " is trimmed, 90 percent is held to 50 and 5 pixels are raised to 120. A text that is
    // no number, or a missing unit, gives 30 percent, so "20%;}" does not reach the stylesheet and
    // cannot close its rule.
    for (const Case& c : cases) {
        // Made anew for each case, so no width or unit carries over from the case before.
        PageSettings settings;
        settings.CatFrame.Width = c.width;
        settings.CatFrame.WType = c.unit;
        EXPECT_TRUE(Has(Single(tree, settings, "Mine"), c.css)) << c.width;
    }
}

TEST(SinglePage, CssStringsKeepEveryTextInside) {
    const std::pair<std::string, std::string> cases[] = {
        {"DejaVu Sans", "\"DejaVu Sans\""},
        {"a\"b", "\"a\\22 b\""},
        {"</style><script>", "\"\\3C /style\\3E \\3C script\\3E \""},
        {"x\\", "\"x\\5C \""},
        {"a\x01;}", "\"a\\01 ;}\""},
        {"", "\"\""}};
    // The space after each escape ends it: in "\22 b" the b would otherwise be read as another hex
    // digit. Angle brackets are escaped because a closing style tag ends the style element even
    // inside a CSS string. The semicolon and brace stay as they are, since within quotes they have
    // no meaning to CSS.
    for (const auto& [text, css] : cases)
        EXPECT_EQ(CssString(text), css) << text;
}

TEST(SinglePage, GenerationWritesOnlyThePageToBookmark) {
    // Separate from the sample's own directory, so the folders listed below hold just what
    // GeneratePages wrote.
    TempDir dir;
    Workspace ws;
    LoadSample(ws);
    const LinkTree& tree = ws.document.Tree();
    PageSettings& settings = ws.document.Settings();
    settings.Layout = PageLayout::Single;
    ScriptedPrompts prompts;
    // Answers the separate window question; the file is compared below with a page made with
    // separateWindow true.
    prompts.answers = {Prompts::Answer::Yes};
    GeneratePages(dir.path(), tree, settings, "My Links", prompts);
    EXPECT_EQ(ListFolder(dir.path() + "BookMark Files"), std::vector<std::string>{"My Links.html"});
    // The folder for frame pages exists but stays empty in this layout.
    EXPECT_EQ(ListFolder(dir.path() + "Frame Files"), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(dir.path() + "BookMark Files/My Links.html"),
              Single(tree, settings, "My Links", true));
    // The question comes before the message that the work is finished, and nothing else is asked
    // or told.
    EXPECT_EQ(prompts.log,
              (std::vector<std::string>{"confirm: " + std::string(SeparateWindowQuestion),
                                        "message: " + FinishedMessage("My Links")}));

    // Back to frames: the three pages, the frameset page in the single page's place.
    settings.Layout = PageLayout::Frames;
    // The second generation asks the question again and needs an answer of its own.
    prompts.answers = {Prompts::Answer::No};
    GeneratePages(dir.path(), tree, settings, "My Links", prompts);
    // The opening tag in capitals marks the frameset page, so the earlier single page of the same
    // name has been replaced.
    EXPECT_TRUE(ReadBytes(dir.path() + "BookMark Files/My Links.html").starts_with("<HTML>"));
    EXPECT_EQ(ListFolder(dir.path() + "Frame Files"),
              (std::vector<std::string>{"My Links [00].html", "My Links [01].html"}));
}

} // namespace
} // namespace quillory
