// Texts, addresses, image and font names full of markup and control bytes, written into the
// three pages of the frames site and into the single page, and read back by libxml2's HTML
// parser: the pages have exactly the elements and attributes that the same tree with harmless
// texts gives. No text can open, close or cut short an element, or add an attribute; in the
// single page none can leave its string in the style sheet or reach the script. Entered through
// the Add commands and renamed, the same texts never change the shape of the tree they are stored
// in: not through a save and a load, nor through an export read back by an import.
#include "TestSupport.h"
#include "TreeHelpers.h"

#include "bookmarks/HtmlScanner.h"
#include "bookmarks/Utf8Text.h"
#include "document/FileCommands.h"
#include "document/ImportExport.h"
#include "document/LinksFile.h"
#include "generator/Pages.h"
#include "generator/SinglePage.h"
#include "model/EditCommands.h"
#include "model/TextRules.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace quillory {
namespace {

// Where each text of the tree and the settings comes from: `text(role, n)` gives the n-th text
// of a role.
using TextSource = std::function<std::string(const std::string& role, int n)>;

// About; a category with a main link holding three minor links (a shared row, then a full
// row) and a main link without any; a category without links; the address book with three
// persons (a shared row and a full one).
void BuildTree(LinkTree& tree, const TextSource& text) {
    int n = 0;
    tree.Clear();
    tree.AddChild(nullptr, text("about", ++n));
    const auto link = [&](LinkNode* parent, int minors) {
        LinkNode* main = tree.AddChild(parent, text("title", ++n), NodeKind::LinkTitle);
        tree.AddChild(main, text("address", ++n), NodeKind::LinkAddress);
        tree.AddChild(main, text("description", ++n), NodeKind::LinkDescription);
        for (int m = 0; m < minors; ++m) {
            LinkNode* minor = tree.AddChild(main, text("title", ++n), NodeKind::LinkTitle);
            tree.AddChild(minor, text("address", ++n), NodeKind::LinkAddress);
            tree.AddChild(minor, text("description", ++n), NodeKind::LinkDescription);
        }
    };
    LinkNode* first = tree.AddChild(nullptr, text("category", ++n));
    link(first, 3);
    link(first, 0);
    tree.AddChild(nullptr, text("category", ++n));
    LinkNode* book = tree.AddChild(nullptr, "Address Book", NodeKind::AddressBook);
    for (int p = 0; p < 3; ++p) {
        LinkNode* person = tree.AddChild(book, text("person", ++n), NodeKind::Person);
        tree.AddChild(person, text("email", ++n), NodeKind::EmailAddress);
        tree.AddChild(person, text("description", ++n), NodeKind::PersonDescription);
    }
}

void FillSettings(PageSettings& settings, const TextSource& text) {
    auto& c = settings.CatFrame;
    auto& l = settings.LnkFrame;
    int n = 0;
    for (std::string* image :
         {&c.BGImg, &c.ABImg, &c.LnkImg, &l.BGImg, &l.MainImg, &l.MinImg, &l.AdImg})
        *image = text("image", ++n);
    for (std::string* face :
         {&c.LnkFont, &l.CatFont, &l.MainTF, &l.MainDF, &l.MinTF, &l.MinDF, &l.AdTF, &l.AdDF})
        *face = text("font", ++n);
    c.Width = text("width", ++n);
    c.WType = 0;
    c.LnkSize = 7;
    l.MainTS = 3;
}

// The element tree of a page as libxml2's HTML parser reads it: one line per element with its
// attribute names, indented by depth; comments as "#comment"; text left out.
std::string Structure(const std::string& page) {
    // Every byte is a character in Latin-1, and all markup is ASCII whatever the page's 8-bit
    // character set.
    const htmlDocPtr doc =
        htmlReadMemory(page.data(), static_cast<int>(page.size()), "page.html", "ISO-8859-1",
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    if (!doc)
        return "<unreadable>";
    std::string structure;
    const std::function<void(xmlNodePtr, int)> walk = [&](xmlNodePtr node, int depth) {
        for (; node; node = node->next) {
            if (node->type == XML_COMMENT_NODE)
                structure.append(static_cast<std::size_t>(depth) * 2, ' ').append("#comment\n");
            if (node->type != XML_ELEMENT_NODE)
                continue;
            structure.append(static_cast<std::size_t>(depth) * 2, ' ')
                .append(reinterpret_cast<const char*>(node->name));
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                structure.append(" ").append(reinterpret_cast<const char*>(attribute->name));
            structure.append("\n");
            walk(node->children, depth + 1);
        }
    };
    walk(xmlDocGetRootElement(doc), 0);
    xmlFreeDoc(doc);
    return structure;
}

struct Site {
    std::string frameset, categories, links, single;
};

Site Generate(const TextSource& text, const std::string& name, std::string_view target) {
    LinkTree tree;
    BuildTree(tree, text);
    PageSettings settings;
    FillSettings(settings, text);
    Site site;
    StringPageOut frameset, categories, links, single;
    WriteFramesetPage(frameset, settings, name);
    WriteCategoriesFrame(categories, tree, settings, name);
    WriteLinksFrame(links, tree, settings, target);
    WriteSinglePage(single, tree, settings, name, !target.empty());
    return {frameset.text, categories.text, links.text, single.text};
}

// The text between the first `open` and the `close` after it.
std::string Between(const std::string& page, const std::string& open, const std::string& close) {
    const std::size_t start = page.find(open);
    const std::size_t end = start == std::string::npos ? start : page.find(close, start);
    return end == std::string::npos ? "<missing>" : page.substr(start, end - start);
}

// The single page's style sheet with the contents of its strings left out: the rules that are
// left are the page's own.
std::string StyleRules(const std::string& page) {
    const std::string style = Between(page, "<style>", "</style>");
    std::string rules;
    bool inString = false;
    for (std::size_t i = 0; i < style.size(); ++i) {
        if (inString && style[i] == '\\')
            ++i;
        else if (style[i] == '"')
            inString = !inString, rules += '"';
        else if (!inString)
            rules += style[i];
    }
    return rules;
}

// Markup a text might carry, closings of what the pages open, and every control byte.
std::vector<std::string> HostileTexts() {
    std::string controls = "c";
    for (char b = 1; b < 0x20; ++b)
        controls += b;
    controls += "\x7F"
                "c";
    return {
        "\"",
        "\"><SCRIPT>alert(1)</SCRIPT><A HREF=\"",
        "' ONMOUSEOVER='alert(1)",
        "\" ONMOUSEOVER=\"alert(1)\" X=\"",
        "x\" BORDER=0 SRC=\"evil.gif",
        "<B>bold</B> & <I>italic",
        "</A></TD></TR></TABLE></CENTER></BODY></HTML><TABLE><TR><TD>",
        "</FONT></B></UL><UL><LI>",
        "</FRAMESET><FRAMESET COLS=\"1,2\"><FRAME SRC=\"x\">",
        "<!-- open comment",
        "close comment -->",
        "<![CDATA[ x ]]>",
        "<?xml version=\"1.0\"?>",
        "<!DOCTYPE html>",
        "&quot;\"&amp;&lt;&gt;&#34;&#x22;&",
        "<<<>>>\"\"\"'''&&&",
        "<",
        ">",
        "&",
        "=\"",
        "/>",
        "<SCRIPT>document.write('<A HREF=\"x\">')</SCRIPT>",
        "<STYLE>* { display: none }</STYLE>",
        "<TEXTAREA><TITLE><XMP><PLAINTEXT>",
        controls,
        "\x01\"\x02<\x03>\x04&\x05'\x7F",
        "\x93quoted\x94 \x85 caf\xE9 \xA0nbsp",
        "a\tb\rc\nd",
    };
}

// Texts from an alphabet that is mostly markup, the same for every run.
std::vector<std::string> RandomHostileTexts(int count) {
    const std::string alphabet = "\"'<>&=/!-?;#[] \t\x01\x1F\x7F\x93"
                                 "aZ09";
    std::mt19937 random(20240229);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 24);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string text = "h";
        for (std::size_t k = length(random); k > 0; --k)
            text += alphabet[pick(random)];
        texts.push_back(text + "h");
    }
    return texts;
}

// The text with every byte outside printable ASCII shown as \xNN.
std::string Printable(const std::string& text) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            shown += c;
        else
            shown.append("\\x").append(1, Digits[byte >> 4]).append(1, Digits[byte & 0xF]);
    }
    return shown;
}

// A links-file name holds no '/', '\' or NUL: those are refused before any page is written.
std::string AsName(std::string text) {
    std::erase_if(text, [](char c) { return c == '/' || c == '\\'; });
    return "n" + text + "n";
}

TEST(HostileText, LeavesThePagesWithTheElementsOfAHarmlessTreeOfTheSameShape) {
    const TextSource harmless = [](const std::string& role, int n) {
        return role + std::to_string(n);
    };
    std::vector<std::string> texts = HostileTexts();
    const std::vector<std::string> random = RandomHostileTexts(200);
    texts.insert(texts.end(), random.begin(), random.end());

    int cases = 0, pages = 0;
    for (const std::string_view target : {std::string_view(), SeparateWindowTarget}) {
        const Site expected = Generate(harmless, "Links", target);
        const std::string structure[] = {Structure(expected.frameset),
                                         Structure(expected.categories), Structure(expected.links),
                                         Structure(expected.single)};
        const std::string rules = StyleRules(expected.single);
        const std::string script = Between(expected.single, "<script>", "</script>");
        ASSERT_NE(structure[3].find("      main id\n        section id aria-labelledby style\n"),
                  std::string::npos)
            << structure[3];
        // The parser reads the harmless pages as the pages they are meant to be.
        ASSERT_NE(structure[0].find("  frameset cols\n    frame src name\n    frame src name\n"),
                  std::string::npos)
            << structure[0];

        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& hostile = texts[i];
            SCOPED_TRACE("case " + std::to_string(i) + ": " + Printable(hostile));
            // Every text of the pages carries the hostile one, numbered so that no two are
            // alike; descriptions stay descriptions (never read as the "No Desc" mark).
            const TextSource source = [&](const std::string& role, int n) {
                return hostile + std::to_string(n) + role + hostile;
            };
            const Site site = Generate(source, AsName(hostile), target);
            EXPECT_EQ(Structure(site.frameset), structure[0]);
            EXPECT_EQ(Structure(site.categories), structure[1]);
            EXPECT_EQ(Structure(site.links), structure[2]);
            EXPECT_EQ(Structure(site.single), structure[3]);
            EXPECT_EQ(StyleRules(site.single), rules);
            EXPECT_EQ(Between(site.single, "<script>", "</script>"), script);
            ++cases;
            pages += 4;
        }
    }
    std::cout << "[figure] hostile cases parsed: " << cases << " (" << pages << " pages)"
              << std::endl;
}

using test::Shape;

// Every hostile text entered through the Add commands and a rename, each in a category of its own
// with a main link, a minor link and a person; then the tree saved and loaded, and exported and
// imported: the same levels, kinds and texts each time.
TEST(HostileText, EnteredKeepsTheShapeOfTheTreeThroughASaveAndAnExport) {
    std::vector<std::string> texts = HostileTexts();
    // Texts that start or end with a DEL, which is no blank until it is blanked.
    for (const char* del : {"\x7f", "\x7f\x7f", "\x7f\x01 \x7f", "\x7f\t"})
        texts.emplace_back(del);
    const std::vector<std::string> random = RandomHostileTexts(100);
    texts.insert(texts.end(), random.begin(), random.end());

    test::TempDir dir;
    test::ScriptedPrompts prompts;
    Workspace ws;
    ws.programDir = dir.path();
    ws.fontFaces = {"Default"};
    std::filesystem::create_directory(DataFolder(ws.programDir));
    test::WriteBytes(ConfigFilePath(ws.programDir), "[LnkFiles]\r\nn1=Mine\r\n");
    StartUpLoad(ws, prompts);
    LinkTree& tree = ws.document.Tree();
    const Applier apply = ws.document.Applying();

    LinkNode* last = tree.NodeAt(0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& hostile = texts[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + Printable(hostile));
        // Numbered, so that no two categories or links are alike.
        const auto text = [&](const std::string& role) {
            return hostile + role + std::to_string(i) + hostile;
        };
        // An import keeps only web and e-mail addresses: the hostile text follows the scheme.
        const auto address = [&](const std::string& role) { return "https://" + text(role); };
        tree.SetSelected(last);
        LinkNode* category = AddCategory(tree, text("category"), apply);
        ASSERT_NE(category, nullptr);
        tree.SetSelected(category);
        LinkNode* main =
            AddLink(tree, text("main"), address("address"), {text("line1"), text("line2")}, apply);
        ASSERT_NE(main, nullptr);
        tree.SetSelected(main);
        ASSERT_NE(AddLink(tree, text("minor"), address("address2"), {text("line")}, apply),
                  nullptr);
        tree.SetSelected(tree.TopLevel(tree.TopLevelCount() - 1));
        ASSERT_NE(AddEmailAddress(tree, text("person"), text("email"), {text("about")}, apply),
                  nullptr);
        Rename(tree, main->Child(1), text("renamed"), apply);
        last = category;
    }
    const std::vector<std::string> shape = Shape(tree);
    ASSERT_EQ(shape.size(), 2 + 10 * texts.size());
    for (int n = 1; n < tree.NodeCount(); ++n) {
        const std::string_view stored = tree.NodeAt(n)->Text();
        ASSERT_FALSE(stored.empty());
        EXPECT_FALSE(IsBlank(stored.front()) || IsBlank(stored.back())) << Printable(shape[n]);
    }

    ASSERT_TRUE(SaveCurrentFile(ws, prompts));
    Workspace loaded;
    loaded.programDir = ws.programDir;
    LoadLinksFile(loaded, prompts, "Mine");
    EXPECT_EQ(Shape(loaded.document.Tree()), shape);

    const std::string exported = dir.File("bookmarks.html");
    ExportBookmarks(ws, exported);
    Workspace imported;
    imported.programDir = ws.programDir;
    imported.files = ws.files;
    ASSERT_TRUE(ImportBookmarks(imported, prompts, "Again", exported));
    // The export is UTF-8, and its bytes that are not (some hostile texts hold them) come back as
    // U+FFFD.
    std::vector<std::string> importedShape;
    for (const std::string& row : shape)
        importedShape.push_back(ValidUtf8(row));
    EXPECT_EQ(Shape(imported.document.Tree()), importedShape);
    Workspace again;
    again.programDir = ws.programDir;
    LoadLinksFile(again, prompts, "Again");
    EXPECT_EQ(Shape(again.document.Tree()), importedShape);
    std::cout << "[figure] hostile texts entered, saved, loaded, exported and imported: "
              << texts.size() << " (" << shape.size() << " nodes)" << std::endl;
}

} // namespace
} // namespace quillory
