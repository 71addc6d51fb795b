#include "TestSupport.h"
#include "TreeHelpers.h"

#include "bookmarks/Bookmarks.h"
#include "bookmarks/Placement.h"
#include "document/FileCommands.h"
#include "document/ImportExport.h"
#include "document/LinksFile.h"
#include "format/Windows1252.h"
#include "model/Error.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <cctype>
#include <filesystem>
#include <random>

namespace quillory {
namespace {

using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;

// Pre-order rows "level/kind/text".
std::vector<std::string> Rows(const LinkTree& tree) {
    return test::Shape(tree);
}

// The placement of a file's bookmarks into a new links file's tree.
ImportReport PlaceInto(LinkTree& tree, std::string_view file,
                       DuplicateLinks duplicates = DuplicateLinks::Skip) {
    const Placement placement = PlaceBookmarks(ReadHtmlBookmarks(file), tree, duplicates);
    ApplyUnrecorded(PlacementCommand(tree, placement));
    return placement.report;
}

std::vector<std::string> Import(std::string_view file, ImportReport* read = nullptr) {
    LinkTree tree;
    tree.BuildDefaultTree();
    const ImportReport result = PlaceInto(tree, file);
    if (read)
        *read = result;
    std::vector<std::string> rows = Rows(tree);
    // About and the address book stand first and last; the cases list what lies between.
    EXPECT_EQ(rows.front(), "0/0/About");
    rows.erase(rows.begin());
    return rows;
}

// Rows written as the characters show in Windows-1252, as the tree holds them: in UTF-8.
std::vector<std::string> InMemory(std::vector<std::string> rows) {
    for (std::string& row : rows)
        row = Windows1252ToUtf8(row);
    return rows;
}

constexpr auto Header = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n"
                        "<H1>Bookmarks</H1>\n";

struct ImportCase {
    const char* what;
    std::string body; // after the header
    std::vector<std::string> rows;
};

class ImportForms : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportForms, GiveTheirCategoriesAndLinks) {
    ImportReport read;
    EXPECT_EQ(Import(Header + GetParam().body, &read), InMemory(GetParam().rows));
    EXPECT_FALSE(read.incomplete);
}

const std::string Book = "0/6/Address Book";

INSTANTIATE_TEST_SUITE_P(
    Bookmarks, ImportForms,
    ::testing::Values(
        ImportCase{"attributes, paragraphs and separators",
                   "<DL><p>\n<DT><H3 ADD_DATE=\"1\" LAST_MODIFIED=\"2\">News</H3>\n<DL><p>\n"
                   "<DT><A HREF=\"https://a.example/\" ADD_DATE=\"3\" ICON=\"data:image/png;"
                   "base64,AAA=\">A &amp; B</A>\n<DD>Daily &lt;news&gt;\n<HR>\n"
                   "<DT><A HREF='https://b.example/?x=1&amp;y=2'>B</A>\n</DL><p>\n</DL><p>\n",
                   {"0/0/News", "1/1/A & B", "2/2/https://a.example/", "2/3/Daily <news>", "1/1/B",
                    "2/2/https://b.example/?x=1&y=2", "2/3/No Desc", Book}},
        ImportCase{"lower-case tags, nested and empty folders",
                   "<dl><p>\n<dt><h3>Tools</h3>\n<dl><p>\n<dt><h3>Editors</h3>\n<dl><p>\n"
                   "<dt><a href=\"https://e.example/\">E</a>\n</dl><p>\n<dt><h3>Empty</h3>\n"
                   "<dl><p>\n</dl><p>\n<dt><a href=\"https://t.example/\">T</a>\n</dl><p>\n"
                   "</dl><p>\n",
                   {"0/0/Tools", "1/1/T", "2/2/https://t.example/", "2/3/No Desc",
                    "0/0/Tools / Editors", "1/1/E", "2/2/https://e.example/", "2/3/No Desc", Book}},
        ImportCase{"bookmarks outside folders and empty titles",
                   "<DL><p>\n<DT><A HREF=\"https://loose.example/\"></A>\n<DD>  spaced  \n"
                   "<DT><A>no address</A>\n</DL><p>\n",
                   {"0/0/Other Bookmarks", "1/1/https://loose.example/",
                    "2/2/https://loose.example/", "2/3/spaced", Book}},
        ImportCase{"numeric references and UTF-8",
                   "<DL><p>\n<DT><H3>Caf\xC3\xA9s</H3>\n<DL><p>\n"
                   "<DT><A HREF=\"https://c.example/\">&#233;t&#xE9; &#8364; &quot;q&quot;</A>\n"
                   "</DL><p>\n</DL><p>\n",
                   {"0/0/Caf\xE9s", "1/1/\xE9t\xE9 \x80 \"q\"", "2/2/https://c.example/",
                    "2/3/No Desc", Book}},
        ImportCase{"a folder after a bookmark of its title holds minor links; persons",
                   "<DL><p>\n<DT><H3>Dev</H3>\n<DL><p>\n<DT><A HREF=\"https://qt.example/\">Qt"
                   "</A>\n<DD>Toolkit\n<DT><H3>Qt</H3>\n<DL><p>\n<DT><A HREF=\"https://w.example/"
                   "\">Widgets</A>\n<DD>Module\n</DL><p>\n</DL><p>\n<DT><H3>Address Book</H3>\n"
                   "<DL><p>\n<DT><A HREF=\"mailto:ada@example.org\">Ada</A>\n</DL><p>\n</DL><p>\n",
                   {"0/0/Dev", "1/1/Qt", "2/2/https://qt.example/", "2/3/Toolkit", "2/1/Widgets",
                    "3/2/https://w.example/", "3/3/Module", Book, "1/9/Ada", "2/10/ada@example.org",
                    "2/11/No Desc"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Bookmarks, EveryCharacterIsKeptAndBytesThatAreNotUtf8BecomeReplacementCharacters) {
    ImportReport read;
    const auto rows =
        Import(std::string(Header) + "<DL><p><DT><A HREF=\"https://x.example/\">\xE4\xB8\x80 and "
                                     "&#x1F600; and \xFF</A></DL><p>",
               &read);
    EXPECT_EQ(rows[1], "1/1/\xE4\xB8\x80 and \xF0\x9F\x98\x80 and \xEF\xBF\xBD");
    EXPECT_EQ(
        ImportReportText(read),
        "Found 1 bookmark in 0 folders.\nInto the links file: 1 new category and 1 main link.");
}

// A DEL, raw or as "&#127;", is a control byte like a line break: blanked, then trimmed with the
// blanks. No imported text starts with a blank, which the tree file would read as a level. A
// bookmark whose address is nothing once trimmed is left out.
const std::string DelFile =
    std::string(Header) +
    "<DL><p>\n<DT><H3>&#127;Sports</H3>\n<DL><p>\n"
    "<DT><A HREF=\"&#127;https://s.example/\">\x7fScores&#127;</A>\n<DD>&#127; daily\x7f\n"
    "<DT><A HREF=\"\x7f\">&#127;</A>\n"
    "</DL><p>\n<DT><H3>Address Book</H3>\n<DL><p>\n"
    "<DT><A HREF=\"mailto:&#127;ada@example.org\">&#127;&#10;Ada</A>\n"
    "<DT><A HREF=\"mailto: bo@example.org\">Bo</A>\n"
    "</DL><p>\n</DL><p>\n";
const std::vector<std::string> DelRows = {"0/0/Sports",
                                          "1/1/Scores",
                                          "2/2/https://s.example/",
                                          "2/3/daily",
                                          Book,
                                          "1/9/Ada",
                                          "2/10/ada@example.org",
                                          "2/11/No Desc",
                                          "1/9/Bo",
                                          "2/10/bo@example.org",
                                          "2/11/No Desc"};

TEST(Bookmarks, ControlBytesAreBlankedBeforeTextsAreTrimmed) {
    EXPECT_EQ(Import(DelFile), DelRows);
}

// An address is decoded once: "&amp;amp;" is the text "&amp;", as a browser reads it.
TEST(Bookmarks, CharacterReferencesInAnAddressAreDecodedOnce) {
    const auto rows = Import(std::string(Header) +
                             "<DL><p><DT><A HREF=\"https://x.example/?a=1&amp;amp;b=&amp;lt;2&amp;"
                             "#38;&#38;amp;\">T &amp;amp; U</A></DL><p>");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1], "1/1/T &amp; U");
    EXPECT_EQ(rows[2], "2/2/https://x.example/?a=1&amp;b=&lt;2&#38;&amp;");
}

TEST(Bookmarks, MalformedFilesImportWhatTheyCanAndSaySo) {
    const std::vector<std::string> files = {
        "",
        "just text",
        std::string(Header) + "<DL><p><DT><H3>A</H3><DL><p><DT><A HREF=\"https://a/\">A</A>",
        std::string(Header) + "<DL><p><DT><A HREF=\"https://a/\">A</A></DL></DL></DL>",
        std::string(Header) + "<DL><p><DT><A HREF=\"https://a/>never closed",
        std::string(Header) + "<DL><!-- unfinished comment",
        "<DL><p><DT><A HREF=\"https://a/\">No header</A></DL><p>",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ImportReport read;
        Import(file, &read);
        EXPECT_TRUE(read.incomplete);
        EXPECT_NE(ImportReportText(read).find("not a complete bookmarks file"), std::string::npos);
    }
    // Arbitrary bytes never crash the reader.
    std::mt19937 random(7);
    const std::string alphabet = "<>/=\"' &;#DLTAHREF3p!-x\n\xC3\xA9\x80";
    for (int round = 0; round < 2000; ++round) {
        std::string file = Header;
        for (int i = 0; i < 200; ++i)
            file += alphabet[random() % alphabet.size()];
        LinkTree tree;
        tree.BuildDefaultTree();
        PlaceInto(tree, file);
        for (int i = 0; i < tree.NodeCount(); ++i)
            for (char c : tree.NodeAt(i)->Text())
                ASSERT_FALSE(c == '\r' || c == '\n') << "a node text must stay one line";
    }
}

// Files shaped as browsers export them, with what each browser writes beside the bookmarks: a
// description under a folder's heading (Firefox's toolbar folder), feed and keyword attributes,
// separators, attributes without values, raw ampersands in addresses, and the character set in
// a META tag.
struct BrowserFile {
    const char* browser;
    std::string file;
    std::vector<std::string> rows;
};

class BrowserFiles : public ::testing::TestWithParam<BrowserFile> {};

TEST_P(BrowserFiles, ImportAsTheBrowserShowsThem) {
    ImportReport read;
    EXPECT_EQ(Import(GetParam().file, &read), InMemory(GetParam().rows));
    EXPECT_FALSE(read.incomplete);
}

INSTANTIATE_TEST_SUITE_P(
    Bookmarks, BrowserFiles,
    ::testing::Values(
        BrowserFile{
            "Firefox",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
            "<!-- This is an automatically generated file.\n"
            "     It will be read and overwritten.\n"
            "     DO NOT EDIT! -->\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\"\n"
            "      content=\"default-src 'self'; script-src 'none'; img-src data: *; "
            "object-src 'none'\"></meta>\n"
            "<TITLE>Bookmarks</TITLE>\n"
            "<H1>Bookmarks Menu</H1>\n\n"
            "<DL><p>\n"
            "    <DT><A HREF=\"https://support.mozilla.org/products/firefox\" ADD_DATE=\"1\" "
            "LAST_MODIFIED=\"2\" ICON_URI=\"https://support.mozilla.org/favicon.ico\" "
            "ICON=\"data:image/png;base64,iVBORw0KGgo=\">Get Help</A>\n"
            "    <HR>\n"
            "    <DT><H3 ADD_DATE=\"3\" LAST_MODIFIED=\"4\" PERSONAL_TOOLBAR_FOLDER=\"true\">"
            "Bookmarks Toolbar</H3>\n"
            "    <DD>Add bookmarks to this folder to see them displayed on the Bookmarks "
            "Toolbar\n"
            "    <DL><p>\n"
            "        <DT><A HREF=\"https://news.example/\" ADD_DATE=\"5\" "
            "FEEDURL=\"https://news.example/feed.xml\" LAST_CHARSET=\"windows-1252\">"
            "Latest Headlines</A>\n"
            "        <DT><A HREF=\"https://search.example/?q=%s&amp;lang=en\" ADD_DATE=\"6\" "
            "SHORTCUTURL=\"s\" POST_DATA=\"\">Caf\xC3\xA9 Search</A>\n"
            "        <DD>Search with the keyword s\n"
            "    </DL><p>\n"
            "</DL>\n",
            {"0/0/Other Bookmarks", "1/1/Get Help",
             "2/2/https://support.mozilla.org/products/firefox", "2/3/No Desc",
             "0/0/Bookmarks Toolbar", "1/1/Latest Headlines", "2/2/https://news.example/",
             "2/3/No Desc", "1/1/Caf\xE9 Search", "2/2/https://search.example/?q=%s&lang=en",
             "2/3/Search with the keyword s", Book}},
        BrowserFile{
            "Chrome",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
            "<!-- This is an automatically generated file.\n"
            "     It will be read and overwritten.\n"
            "     DO NOT EDIT! -->\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
            "<TITLE>Bookmarks</TITLE>\n"
            "<H1>Bookmarks</H1>\n"
            "<DL><p>\n"
            "    <DT><H3 ADD_DATE=\"1\" LAST_MODIFIED=\"2\" PERSONAL_TOOLBAR_FOLDER=\"true\">"
            "Bookmarks bar</H3>\n"
            "    <DL><p>\n"
            "        <DT><A HREF=\"https://www.example.com/\" ADD_DATE=\"3\" "
            "ICON=\"data:image/png;base64,AAAA\">Example Domain</A>\n"
            "        <DT><H3 ADD_DATE=\"4\" LAST_MODIFIED=\"5\">Reading</H3>\n"
            "        <DL><p>\n"
            "            <DT><A HREF=\"https://news.example/a?x=1&y=2\" ADD_DATE=\"6\">"
            "News \xE2\x80\x93 Today</A>\n"
            "        </DL><p>\n"
            "    </DL><p>\n"
            "    <DT><H3 ADD_DATE=\"7\" LAST_MODIFIED=\"8\">Other bookmarks</H3>\n"
            "    <DL><p>\n"
            "        <DT><A HREF=\"https://cafe.example/\" ADD_DATE=\"9\">Caf\xC3\xA9</A>\n"
            "    </DL><p>\n"
            "</DL><p>\n",
            {"0/0/Bookmarks bar", "1/1/Example Domain", "2/2/https://www.example.com/",
             "2/3/No Desc", "0/0/Bookmarks bar / Reading", "1/1/News \x96 Today",
             "2/2/https://news.example/a?x=1&y=2", "2/3/No Desc", "0/0/Other bookmarks",
             "1/1/Caf\xE9", "2/2/https://cafe.example/", "2/3/No Desc", Book}},
        BrowserFile{
            "Internet Explorer",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
            "<!-- This is an automatically generated file.\n"
            "It will be read and overwritten.\n"
            "Do Not Edit! -->\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\n"
            "<TITLE>Bookmarks</TITLE>\n"
            "<H1>Bookmarks</H1>\n"
            "<DL><p>\n"
            "    <DT><H3 FOLDED ADD_DATE=\"1167609600\">Links</H3>\n"
            "    <DL><p>\n"
            "        <DT><A HREF=\"http://www.example.com/search?q=caf\xE9&lang=fr&copy=1\" "
            "ADD_DATE=\"1167609600\" LAST_VISIT=\"1167609601\" "
            "LAST_MODIFIED=\"1167609602\">Caf\xE9 \x80 Prices</A>\n"
            "    </DL><p>\n"
            "    <DT><H3 FOLDED ADD_DATE=\"1167609603\">Empty</H3>\n"
            "    <DL><p>\n"
            "    </DL><p>\n"
            "    <DT><A HREF=\"http://www.msn.com/\" ADD_DATE=\"1167609604\">MSN</A>\n"
            "</DL><p>\n",
            {"0/0/Links", "1/1/Caf\xE9 \x80 Prices",
             "2/2/http://www.example.com/search?q=caf\xE9&lang=fr&copy=1", "2/3/No Desc",
             "0/0/Other Bookmarks", "1/1/MSN", "2/2/http://www.msn.com/", "2/3/No Desc", Book}},
        BrowserFile{"Internet Explorer, ISO-8859-1",
                    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                    "<meta charset=\"ISO-8859-1\">\n"
                    "<DL><p><DT><H3 FOLDED>Fran\xE7"
                    "ais</H3>\n<DL><p>\n"
                    "<DT><A HREF=\"http://fr.example/\">Ann\xE9"
                    "e</A>\n<DD>\xC0 lire\n</DL><p>\n</DL><p>\n",
                    {"0/0/Fran\xE7"
                     "ais",
                     "1/1/Ann\xE9"
                     "e",
                     "2/2/http://fr.example/", "2/3/\xC0 lire", Book}},
        BrowserFile{
            "old Netscape on a Macintosh",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=x-mac-roman\">\n"
            "<TITLE>Bookmarks for Ann</TITLE>\n<H1>Bookmarks for Ann</H1>\n"
            "<DL><p>\n<DT><H3 FOLDED ADD_DATE=\"1\">Caf\x8E</H3>\n<DL><p>\n"
            "<DT><A HREF=\"http://m.example/\" ADD_DATE=\"2\">Price \xDB 5 \xD0 \xD2ok\xD3</A>\n"
            "</DL><p>\n</DL><p>\n",
            {"0/0/Caf\xE9", "1/1/Price \x80 5 \x96 \x93ok\x94", "2/2/http://m.example/",
             "2/3/No Desc", Book}}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.browser))
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
        return name;
    });

// Element names and their nesting, as a real HTML parser reads the file.
std::string Structure(const std::string& html, int* errors) {
    htmlParserCtxtPtr context =
        htmlCreateMemoryParserCtxt(html.data(), static_cast<int>(html.size()));
    htmlCtxtUseOptions(context, HTML_PARSE_NONET | HTML_PARSE_NOWARNING);
    htmlParseDocument(context);
    *errors = context->errNo != 0 ? 1 : 0;
    std::string out;
    std::vector<xmlNodePtr> pending{xmlDocGetRootElement(context->myDoc)};
    while (!pending.empty()) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        if (node->type == XML_ELEMENT_NODE)
            out += std::string(reinterpret_cast<const char*>(node->name)) + " ";
        for (xmlNodePtr child = node->last; child; child = child->prev)
            pending.push_back(child);
    }
    xmlFreeDoc(context->myDoc);
    htmlFreeParserCtxt(context);
    return out;
}

struct SampleFixture : ::testing::Test {
    TempDir dir;
    Workspace ws;
    ScriptedPrompts prompts;

    SampleFixture() {
        std::filesystem::copy(QUILLORY_SAMPLE_DIR, dir.path(),
                              std::filesystem::copy_options::recursive);
        ws.programDir = dir.path();
        ws.fontFaces = {"Default"};
        StartUpLoad(ws, prompts);
    }
};

TEST_F(SampleFixture, ExportThenImportGivesBackTheSameLinksFile) {
    // Hostile texts too: they must come back byte for byte.
    LinkNode* odd = ws.document.Tree().InsertBefore(
        ws.document.Tree().TopLevel(ws.document.Tree().TopLevelCount() - 1),
        "Odd \"<b>\" & </DL> caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", NodeKind::Category);
    LinkNode* link = ws.document.Tree().AddChild(odd, "<A HREF=x>", NodeKind::LinkTitle);
    ws.document.Tree().AddChild(link, "https://x.example/?a=1&b=\"2\"", NodeKind::LinkAddress);
    ws.document.Tree().AddChild(link, "&amp; stays", NodeKind::LinkDescription);

    const std::string exported = dir.path() + "bookmarks.html";
    ExportBookmarks(ws, exported);
    const std::string file = ReadBytes(exported);

    int errors = 0;
    const std::string structure = Structure(file, &errors);
    EXPECT_EQ(errors, 0) << file;
    EXPECT_EQ(structure.find("B "), std::string::npos) << "no markup from the texts: " << structure;

    ScriptedPrompts importPrompts;
    Workspace imported;
    imported.programDir = dir.path();
    imported.files = ws.files;
    ASSERT_TRUE(ImportBookmarks(imported, importPrompts, "Again", exported));
    EXPECT_EQ(Rows(imported.document.Tree()), Rows(ws.document.Tree()));
    EXPECT_EQ(
        importPrompts.log.back(),
        "message: Found 11 bookmarks in 7 folders.\nInto the links file: 4 new categories, 6 main "
        "links, 3 minor links and 2 persons.");
    EXPECT_EQ(imported.files.CurrentName(), "Again");
    EXPECT_TRUE(std::filesystem::exists(DataFolder(dir.path()) + "/Again.Dat"));
    EXPECT_FALSE(imported.document.IsModified());
}

// Addresses that hold character references as text: the export escapes them, and the import
// decodes them once, back to what they were.
TEST_F(SampleFixture, AnExportReadBackGivesTheSameAddresses) {
    LinkTree& tree = ws.document.Tree();
    LinkNode* refs = tree.InsertBefore(tree.TopLevel(tree.TopLevelCount() - 1), "References");
    const char* addresses[] = {"https://x.example/?a=1&amp;b=2", "https://x.example/?q=&lt;&gt;",
                               "https://x.example/&#38;&#x26;&quot;",
                               "https://x.example/&amp;amp;"};
    for (const char* address : addresses) {
        LinkNode* link = tree.AddChild(refs, std::string("Link ") + address, NodeKind::LinkTitle);
        tree.AddChild(link, address, NodeKind::LinkAddress);
        tree.AddChild(link, "No Desc", NodeKind::LinkDescription);
    }
    const std::string exported = dir.path() + "bookmarks.html";
    ExportBookmarks(ws, exported);

    Workspace imported;
    imported.programDir = dir.path();
    imported.files = ws.files;
    ASSERT_TRUE(ImportBookmarks(imported, prompts, "Again", exported));
    EXPECT_EQ(Rows(imported.document.Tree()), Rows(ws.document.Tree()));
}

// An imported text that started with a DEL keeps its level once saved and loaded again.
TEST_F(SampleFixture, ImportedTextsKeepTheirLevelsThroughSaveAndLoad) {
    const std::string file = dir.path() + "del.html";
    WriteBytes(file, DelFile);
    ASSERT_TRUE(ImportBookmarks(ws, prompts, "Dels", file));
    std::vector<std::string> rows = Rows(ws.document.Tree());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()), DelRows);

    Workspace loaded;
    loaded.programDir = dir.path();
    ScriptedPrompts loadPrompts;
    LoadLinksFile(loaded, loadPrompts, "Dels");
    EXPECT_EQ(loadPrompts.log, std::vector<std::string>{});
    EXPECT_EQ(Rows(loaded.document.Tree()), rows);
}

TEST_F(SampleFixture, ImportFollowsTheNameRulesOfNew) {
    const std::string file = dir.path() + "b.html";
    WriteBytes(file, std::string(Header) + "<DL><p><DT><A HREF=\"https://a/\">A</A></DL><p>");
    const std::string before = ReadBytes(DataFolder(dir.path()) + "/Quillory.Dat");

    EXPECT_FALSE(ImportBookmarks(ws, prompts, "  ", file));
    EXPECT_FALSE(ImportBookmarks(ws, prompts, "a-b", file));
    prompts.answers = {Prompts::Answer::No};
    EXPECT_FALSE(ImportBookmarks(ws, prompts, "QUILLORY", file));
    EXPECT_EQ(prompts.log,
              (std::vector<std::string>{"message: No Name Entered - File Not Created!",
                                        "message: Name is Invalid - Characters Must be "
                                        "[A..Z],' ' or [0..9]",
                                        "confirm: Name Has Already Been Used - Overwrite?"}));
    EXPECT_EQ(ReadBytes(DataFolder(dir.path()) + "/Quillory.Dat"), before);

    try {
        ImportBookmarks(ws, prompts, "New", dir.path() + "missing.html");
        FAIL() << "a missing file was imported";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir.path() + "missing.html");
    }
}

// A name that is not taken is asked again with the reason and the name to mend, until one is
// taken or the user gives up: Cancel, or an invalid name given back unchanged. A listed name the
// user would not overwrite is asked again too, and may then be overwritten after all.
TEST_F(SampleFixture, ARefusedImportNameIsAskedAgainWithItsReason) {
    const std::string file = dir.path() + "b.html";
    WriteBytes(file, std::string(Header) + "<DL><p><DT><A HREF=\"https://a/\">A</A></DL><p>");
    const std::string prompt = "\nPlease Enter a Name for the File";
    const std::string invalid = "Name is Invalid - Characters Must be [A..Z],' ' or [0..9]";
    const auto import = [&](const std::string& first) {
        prompts.log.clear();
        return ImportBookmarks(
            ws, prompts, file, [&] { return std::optional<std::string>(first); }, {}, {},
            [&](std::string_view reason, std::string_view refused) {
                prompts.log.push_back("refused: " + std::string(refused));
                return AskNameAgain(prompts, "Import Bookmarks", reason, refused);
            });
    };

    prompts.texts = {"", "Browser 2024"};
    ASSERT_TRUE(import("Browser-2024"));
    EXPECT_EQ(prompts.log,
              (std::vector<std::string>{
                  "refused: Browser-2024", "ask: Import Bookmarks: " + invalid + prompt,
                  "refused: ", "ask: Import Bookmarks: No Name Entered" + prompt,
                  "message: Found 1 bookmark in 0 folders.\nInto the links file: 1 "
                  "new category and 1 main link."}));
    EXPECT_EQ(ws.files.CurrentName(), "Browser 2024");
    EXPECT_EQ(ws.files.Names(), (std::vector<std::string>{"Browser 2024", "Quillory"}));

    // Cancel, or the invalid name unchanged: nothing made, nothing more said.
    for (const std::deque<std::string>& answers :
         {std::deque<std::string>{}, std::deque<std::string>{" a-b "}}) {
        prompts.texts = answers;
        EXPECT_FALSE(import("a-b"));
        EXPECT_EQ(prompts.log, (std::vector<std::string>{
                                   "refused: a-b", "ask: Import Bookmarks: " + invalid + prompt}));
    }
    // A cancelled first name dialog ends the import as New's does, and asks nothing again.
    EXPECT_FALSE(import(""));
    EXPECT_EQ(prompts.log,
              std::vector<std::string>{"message: No Name Entered - File Not Created!"});

    // Not overwritten: asked again; the same name again asks about overwriting once more.
    prompts.answers = {Prompts::Answer::No, Prompts::Answer::Yes};
    prompts.texts = {"browser 2024"};
    ASSERT_TRUE(import("Browser 2024"));
    EXPECT_EQ(prompts.log[1], "refused: Browser 2024");
    EXPECT_EQ(prompts.log[2], "ask: Import Bookmarks: Name Has Already Been Used" + prompt);
    EXPECT_EQ(prompts.log[3], "confirm: Name Has Already Been Used - Overwrite?");
    EXPECT_EQ(ws.files.Names(), (std::vector<std::string>{"Browser 2024", "Quillory"}));
}

// Plain text, an empty file, a page without links, a bookmarks file without bookmarks: the user
// is told, nothing is asked, and nothing changes, in memory or on disk.
TEST_F(SampleFixture, AFileWithoutBookmarksMakesNothing) {
    const std::vector<std::string> files = {
        "",
        "just some text\n",
        "<html><body><p>No links here.</p><a name=\"top\">An anchor</a></body></html>",
        std::string(Header) + "<DL><p>\n<DT><H3>Empty</H3>\n<DL><p>\n</DL><p>\n</DL><p>\n",
    };
    const std::string path = dir.path() + "nothing.html";
    const std::string dataFolder = DataFolder(dir.path());
    const std::vector<std::string> rows = Rows(ws.document.Tree());
    const std::vector<std::string> names = ws.files.Names();
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        WriteBytes(path, file);
        const auto before = test::ListFolder(dataFolder);
        const std::string cfg = ReadBytes(dir.path() + "Quillory.Cfg");
        prompts.log.clear();
        bool asked = false;
        EXPECT_FALSE(ImportBookmarks(ws, prompts, path, [&] {
            asked = true;
            return std::string("Fresh");
        }));
        EXPECT_FALSE(asked);
        EXPECT_EQ(prompts.log, std::vector<std::string>{"message: No Bookmarks Found in " + path +
                                                        " - File Not Created"});
        EXPECT_EQ(Rows(ws.document.Tree()), rows);
        EXPECT_EQ(ws.files.Names(), names);
        EXPECT_EQ(ws.files.CurrentName(), "Quillory");
        EXPECT_EQ(test::ListFolder(dataFolder), before);
        EXPECT_EQ(ReadBytes(dir.path() + "Quillory.Cfg"), cfg);
    }
}

// The new file is listed and current when the closing message comes.
TEST_F(SampleFixture, ImportListsTheNewFileBeforeItsClosingMessage) {
    const std::string file = dir.path() + "b.html";
    WriteBytes(file, std::string(Header) + "<DL><p><DT><A HREF=\"https://a/\">A</A></DL><p>");
    std::vector<std::string> seen;
    ASSERT_TRUE(ImportBookmarks(
        ws, prompts, file, [] { return std::string("Fresh"); },
        [&] {
            seen = prompts.log;
            seen.push_back("created: " + ws.files.CurrentName());
        }));
    EXPECT_EQ(seen, std::vector<std::string>{"created: Fresh"});
    EXPECT_EQ(prompts.log, std::vector<std::string>{
                               "message: Found 1 bookmark in 0 folders.\nInto the links file: 1 "
                               "new category and 1 main link."});
}

TEST_F(SampleFixture, ExportToAFolderThatIsMissingFails) {
    const std::string path = dir.path() + "nowhere/b.html";
    try {
        ExportBookmarks(ws, path);
        FAIL() << "exported";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
}

TEST_F(SampleFixture, ExportLeavesTheUsersOwnFilesBesideItsTarget) {
    const std::string target = dir.path() + "bookmarks.html";
    WriteBytes(target + ".new", "the user's own");
    WriteBytes(target, "an older export");
    ExportBookmarks(ws, target);
    EXPECT_EQ(ReadBytes(target + ".new"), "the user's own");
    EXPECT_NE(ReadBytes(target).find("<DL>"), std::string::npos);
    // Nothing of the export's own is left beside it.
    const auto files = test::ListFolder(dir.path());
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.starts_with("bookmarks.html"); }),
              2);
}

TEST(Bookmarks, DeeplyNestedFoldersGiveCategoriesOfBoundedNames) {
    // Each level adds a folder and a bookmark: the names of whole folder paths would grow with
    // the square of the depth.
    constexpr int Depth = 5000;
    std::string file = std::string(Header) + "<DL><p>\n";
    for (int level = 0; level < Depth; ++level)
        file += "<DT><H3>Folder " + std::to_string(level) +
                "</H3>\n<DL><p>\n<DT><A HREF=\"https://" + std::to_string(level) +
                ".example/\">Link</A>\n";
    for (int level = 0; level <= Depth; ++level)
        file += "</DL><p>\n";

    LinkTree tree;
    tree.BuildDefaultTree();
    const ImportReport read = PlaceInto(tree, file);
    EXPECT_EQ(read.mainLinks, Depth);
    EXPECT_EQ(read.newCategories, Depth);
    std::size_t longest = 0;
    for (int row = 0; row < tree.TopLevelCount(); ++row)
        longest = std::max(longest, tree.TopLevel(row)->Text().size());
    EXPECT_LE(longest, 240u);
    // The deepest category keeps the last folder names that fit.
    const int last = tree.TopLevelCount() - 2;
    const std::string_view deepest = tree.TopLevel(last)->Text();
    EXPECT_TRUE(deepest.ends_with(" / Folder 4998 / Folder 4999")) << deepest;
    EXPECT_GT(deepest.size(), 200u);
}

} // namespace
} // namespace quillory
