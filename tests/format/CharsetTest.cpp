/*
 * Takes links files through import, load, save, export, page generation and the command line's
 * show, and compares the raw bytes going in with those coming out. Texts are held as UTF-8 in
 * memory, while on disk a file is Windows-1252 unless its settings file names UTF-8 under [Text].
 * The fixture shares one temporary program folder, one workspace and one prompt log among its
 * helpers, so a message from any load ends up in the same log. A test either writes the .Dat and
 * .Ini bytes itself or builds a tree and saves it, then works with the file by its bare name.
 */
#include "TestSupport.h"

#include "bookmarks/Bookmarks.h"
#include "document/ImportExport.h"
#include "document/LinksFile.h"
#include "format/Windows1252.h"
#include "generator/GeneratePages.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace quillory {
namespace {

using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;

// Texts in many scripts: Cyrillic, Greek, CJK, Arabic, a base letter with combining marks, and
// characters of four UTF-8 bytes.
const std::vector<std::string> World = {
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80", // Привет мир
    "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",          // Καλημέρα
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8",
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9"
    "\x85",
    "e\xCC\x81\xCC\xA7 a\xCC\x8A combining",
    "emoji \xF0\x9F\x98\x80 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB \xF0\x9D\x84\x9E",
};

// The text of every node, in pre-order.
std::vector<std::string> Texts(const LinkTree& tree) {
    // Each text is copied into a string of its own, so the result stays valid after the tree is
    // gone; some callers pass the tree of a workspace that lives only for that one expression.
    std::vector<std::string> texts;
    tree.ForEachInPreOrder([&](const LinkNode* n, int) { texts.emplace_back(n->Text()); });
    return texts;
}

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The section as it must stand in a saved settings file, line ends included. Searching for it
// finds the bytes exactly as spelled here, so "utf-8" in small letters would not match.
constexpr std::string_view Utf8Mark = "[Text]\r\nCharset=UTF-8\r\n";

// The program folder, the prompts and the workspace are made anew for each test, so no character
// set or logged message carries over from one test to the next.
class Charsets : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    Workspace ws;

    // The data folder has to exist before a test writes its .Dat and .Ini files there. One font
    // face is enough, since these tests look at the bytes of texts and not at the choice of a
    // face.
    Charsets() {
        std::filesystem::create_directory(DataFolder(dir.path()));
        ws.programDir = dir.path();
        ws.fontFaces = {"Default"};
    }
    std::string Data(const std::string& file) const { return DataFolder(dir.path()) + "/" + file; }
    // Loads into a second workspace, so what a test finds there can only have come from the files
    // and not from what ws still holds. It uses the shared prompts, so the messages of this load
    // are added to the same log.
    std::unique_ptr<Workspace> Loaded(const std::string& name) {
        auto loaded = std::make_unique<Workspace>();
        loaded->programDir = dir.path();
        loaded->fontFaces = ws.fontFaces;
        LoadLinksFile(*loaded, prompts, name);
        return loaded;
    }
    // A small links file with the given texts as categories.
    void Build(const std::vector<std::string>& categories) {
        // The default tree starts with About and ends with Address Book. Inserting before the last
        // top-level entry keeps the categories between these two and in the order given: {"A",
        // "B"} gives About, A, B, Address Book.
        ws.document.Tree().BuildDefaultTree();
        for (const std::string& text : categories)
            ws.document.Tree().InsertBefore(
                ws.document.Tree().TopLevel(ws.document.Tree().TopLevelCount() - 1), text);
    }
};

TEST_F(Charsets, EveryScriptComesBackByteForByteFromImportToExportAndPages) {
    std::string bookmarks = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                            "charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
    // Each text is used as folder name, inside the address, as title and as description. The
    // suffixes " title" and " description" keep the three node texts of one round apart, so that
    // finding one does not pass for another.
    for (std::size_t i = 0; i < World.size(); ++i)
        bookmarks += "<DT><H3>" + World[i] + "</H3>\n<DL><p>\n<DT><A HREF=\"https://" +
                     std::to_string(i) + ".example/" + World[i] + "\">" + World[i] +
                     " title</A>\n<DD>" + World[i] + " description\n</DL><p>\n";
    bookmarks += "</DL><p>\n";
    WriteBytes(dir.path() + "in.html", bookmarks);

    ASSERT_TRUE(ImportBookmarks(ws, prompts, "World", dir.path() + "in.html"));
    // Only the last entry of the log is compared. The six folders and six bookmarks are the six
    // texts of World, so the counts change when a text is added there.
    EXPECT_EQ(prompts.log.back(),
              "message: Found 6 bookmarks in 6 folders.\nInto the links file: 6 new "
              "categories and 6 main links.");
    const std::vector<std::string> imported = Texts(ws.document.Tree());
    for (const std::string& text : World) {
        EXPECT_NE(std::find(imported.begin(), imported.end(), text), imported.end()) << text;
        EXPECT_NE(std::find(imported.begin(), imported.end(), text + " title"), imported.end());
        EXPECT_NE(std::find(imported.begin(), imported.end(), text + " description"),
                  imported.end());
    }

    // Saved as UTF-8, marked, and read back the same.
    EXPECT_EQ(ws.document.Charset(), TextCharset::Utf8);
    EXPECT_TRUE(Contains(ReadBytes(Data("World.Ini")), Utf8Mark));
    const std::string tree = ReadBytes(Data("World.Dat"));
    // A category stands at the start of its line and its link on the next line after one TAB. The
    // search spans both lines, so it also proves that the link stayed under its own category.
    for (const std::string& text : World)
        EXPECT_TRUE(Contains(tree, "\r\n" + text + "\r\n\t" + text + " title\r\n")) << text;
    const auto loadedFile = Loaded("World");
    const Workspace& loaded = *loadedFile;
    EXPECT_EQ(loaded.document.Charset(), TextCharset::Utf8);
    EXPECT_EQ(Texts(loaded.document.Tree()), imported);

    // Exported in UTF-8, and imported again to the same texts.
    ExportBookmarks(loaded, dir.path() + "out.html");
    const std::string exported = ReadBytes(dir.path() + "out.html");
    for (const std::string& text : World)
        EXPECT_TRUE(Contains(exported, ">" + text + " title</A>\n")) << text;
    // The exported file is placed into a fresh default tree, so equality with the first import
    // covers the order and number of the nodes as well as their texts.
    LinkTree again;
    again.BuildDefaultTree();
    ApplyUnrecorded(PlacementCommand(again, PlaceBookmarks(ReadHtmlBookmarks(exported), again)));
    EXPECT_EQ(Texts(again), imported);

    // The three pages declare UTF-8 and hold every text.
    GeneratePages(dir.path(), loaded.document.Tree(), loaded.document.Settings(), "World", prompts,
                  CharsetForTexts(loaded.document));
    // The order matters below: pages[1] is searched for the categories and pages[2] for titles and
    // descriptions, while pages[0] is only checked for its character set.
    const std::string pages[] = {ReadBytes(dir.path() + "BookMark Files/World.html"),
                                 ReadBytes(dir.path() + "Frame Files/World [00].html"),
                                 ReadBytes(dir.path() + "Frame Files/World [01].html")};
    // Cutting the page at </HEAD> makes a declaration further down not count. Without a </HEAD>,
    // find gives npos and substr hands over the whole page.
    for (const std::string& page : pages)
        EXPECT_TRUE(Contains(page.substr(0, page.find("</HEAD>")),
                             "\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                             "charset=UTF-8\">\r\n"))
            << page;
    for (const std::string& text : World) {
        EXPECT_TRUE(Contains(pages[1], "\">" + text + "</A>\r\n")) << text;
        EXPECT_TRUE(Contains(pages[2], "<B>" + text + " title</B>")) << text;
        EXPECT_TRUE(Contains(pages[2], "<P>" + text + " description</P>")) << text;
    }
}

TEST_F(Charsets, AWindows1252FileKeepsEveryByteInItsFilesAndPages) {
    // Every byte from 0x20 up, DEL excepted: a control byte becomes a blank in any text but a TAB
    // inside a line of the tree file, which is kept.
    std::string bytes;
    // The counter is an int because a char could not pass 0xFF to end the loop. This gives 223
    // bytes: the 224 from 0x20 to 0xFF less 0x7F.
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != 0x7F)
            bytes += static_cast<char>(c);
    // The same bytes go into a category and into a link. The TAB before Link is its indent, and
    // the one after it belongs to the text and must survive the save.
    const std::string tree = "About\r\nAll " + bytes + "\r\n\tLink\t" + bytes +
                             "\r\n\t\thttp://x.example/\r\n\t\tNo Desc\r\nAddress Book\r\n";
    WriteBytes(Data("Old.Dat"), tree);
    WriteBytes(Data("Old.Ini"),
               "[Keep]\r\nnote=caf\xE9\r\n[CatFrame]\r\nBGImg=caf\xE9.jpg\r\n"
               "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=1\r\nIm3=2\r\nIm4=3\r\nIm5=6\r\n");
    LoadLinksFile(ws, prompts, "Old");
    EXPECT_TRUE(prompts.log.empty());
    // The settings file has no [Text] section, and that alone means Windows-1252; the log checked
    // above shows that nothing is said about it.
    EXPECT_EQ(ws.document.Charset(), TextCharset::Windows1252);
    // In memory every text is UTF-8: the euro sign, an unused byte as its control character.
    EXPECT_EQ(std::string(ws.document.Tree().NodeAt(1)->Text()), "All " + Windows1252ToUtf8(bytes));
    // 0x7F was left out, so 0x80 and 0x81 follow the tilde directly. 0x80 becomes the euro sign,
    // E2 82 AC, and 0x81, which has no character in the set, becomes U+0081, C2 81, from which the
    // save can restore the byte.
    EXPECT_TRUE(
        Contains(std::string(ws.document.Tree().NodeAt(1)->Text()), "~\xE2\x82\xAC\xC2\x81"));
    EXPECT_EQ(ws.document.Settings().CatFrame.BGImg, "caf\xC3\xA9.jpg");

    SaveLinksFile(ws, "Old");
    EXPECT_EQ(ReadBytes(Data("Old.Dat")), tree);
    const std::string ini = ReadBytes(Data("Old.Ini"));
    EXPECT_TRUE(Contains(ini, "[Keep]\r\nnote=caf\xE9\r\n[CatFrame]\r\nBGImg=caf\xE9.jpg\r\n"));
    // Saving adds no mark to a Windows-1252 file that had none, so such a file keeps the form it
    // came in.
    EXPECT_FALSE(Contains(ini, "[Text]"));

    GeneratePages(dir.path(), ws.document.Tree(), ws.document.Settings(), "Old", prompts,
                  CharsetForTexts(ws.document));
    const std::string links = ReadBytes(dir.path() + "Frame Files/Old [01].html");
    EXPECT_FALSE(Contains(links, "charset"));
    // The characters with a meaning in HTML are written as entities, and the TAB inside the title
    // reaches the page unchanged.
    EXPECT_TRUE(Contains(links, "<B>Link\t !&quot;#$%&amp;'()*+,-./0123456789:;&lt;=&gt;?@"));
    // Position 0x7F - 0x20 is 95. The bytes 0x20 to 0x7E fill positions 0 to 94 and 0x7F is
    // missing, so the part taken starts at 0x80 and runs to 0xFF. All of these must stand in the
    // page as single bytes.
    EXPECT_TRUE(Contains(links, std::string(bytes.substr(0x7F - 0x20)) + "</B>"));
    EXPECT_TRUE(Contains(ReadBytes(dir.path() + "Frame Files/Old [00].html"),
                         "BACKGROUND=\"../Gfx/caf\xE9.jpg\""));
}

TEST_F(Charsets, TheFirstTextThatDoesNotFitMakesTheFileUtf8FromItsNextSaveOn) {
    Build({"Caf\xC3\xA9 \xE2\x82\xAC"}); // fits Windows-1252
    // The settings file is there before the save, so the save has to merge with it. Its note
    // belongs to no known setting and shows what happens to entries that are merely carried along.
    WriteBytes(Data("Mine.Ini"), "[Keep]\r\nnote=caf\xE9\r\n");
    SaveLinksFile(ws, "Mine");
    // Both characters fit into one byte each: the é of two bytes in memory is E9 on disk, and the
    // euro sign of three bytes is 80.
    EXPECT_EQ(ReadBytes(Data("Mine.Dat")), "About\r\nCaf\xE9 \x80\r\nAddress Book\r\n");
    EXPECT_FALSE(Contains(ReadBytes(Data("Mine.Ini")), "[Text]"));

    const std::string cyrillic = World[0];
    // The change is stored as a function because it must run after the loop has reset and rebuilt
    // the document; made here, it would be lost again.
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a node's text",
         [&] {
             ws.document.Tree().SetText(ws.document.Tree().NodeAt(1), "Caf\xC3\xA9 " + cyrillic);
         }},
        {"a page setting", [&] { ws.document.Settings().LnkFrame.CatFont = cyrillic; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The document and the settings file both start over, so the second case owes its UTF-8 to
        // the font name alone and not to the Cyrillic node or the mark left by the first.
        ws.document.Reset();
        Build({"Caf\xC3\xA9 \xE2\x82\xAC"});
        WriteBytes(Data("Mine.Ini"), "[Keep]\r\nnote=caf\xE9\r\n");
        c.change();
        // The texts already ask for UTF-8 before anything is saved; the document's own character
        // set is looked at only after the save.
        EXPECT_EQ(CharsetForTexts(ws.document), TextCharset::Utf8);
        SaveLinksFile(ws, "Mine");
        EXPECT_EQ(ws.document.Charset(), TextCharset::Utf8);
        // With 0 as the last argument rfind matches only at the very start, so the check below
        // also demands that [Keep] is still the first section. Its é has grown from E9 to C3 A9.
        const std::string ini = ReadBytes(Data("Mine.Ini"));
        // What the settings file held besides moves to UTF-8 with the texts.
        EXPECT_EQ(ini.rfind("[Keep]\r\nnote=caf\xC3\xA9\r\n", 0), 0u) << ini;
        EXPECT_TRUE(Contains(ini, Utf8Mark)) << ini;
        EXPECT_TRUE(Contains(ReadBytes(Data("Mine.Dat")), "\r\nCaf\xC3\xA9 ")) << c.what;
        EXPECT_EQ(Loaded("Mine")->document.Charset(), TextCharset::Utf8);
    }

    // Once UTF-8, always UTF-8: even when every text fits again, here and after a load.
    ws.document.Tree().SetText(ws.document.Tree().NodeAt(1), "Plain");
    // Fresh settings remove the Cyrillic font name of the last case. With the node now plain
    // ASCII, no text needs UTF-8 any more and only the remembered character set can keep the mark.
    ws.document.Settings() = PageSettings();
    SaveLinksFile(ws, "Mine");
    const auto loaded = Loaded("Mine");
    EXPECT_EQ(loaded->document.Charset(), TextCharset::Utf8);
    SaveLinksFile(*loaded, "Mine");
    EXPECT_TRUE(Contains(ReadBytes(Data("Mine.Ini")), Utf8Mark));
    EXPECT_EQ(ReadBytes(Data("Mine.Dat")), "About\r\nPlain\r\nAddress Book\r\n");
}

TEST_F(Charsets, BytesThatAreNotUtf8InAUtf8FileAreKeptAsTheyAre) {
    // Three kinds of broken UTF-8: FF, which occurs in no valid text, C3 followed by "(" instead
    // of a second byte, and E2 82 with its third byte missing. The valid Cyrillic letter in the
    // next line must not suffer from them.
    const std::string tree =
        "About\r\nBad \xFF\xC3( \xE2\x82 end\r\nGood \xD0\x96\r\nAddress Book\r\n";
    WriteBytes(Data("Bad.Dat"), tree);
    // The name is given in small letters here and is still taken as UTF-8.
    WriteBytes(Data("Bad.Ini"), "[Text]\r\nCharset=utf-8\r\n[CatFrame]\r\nBGImg=\xFF.jpg\r\n"
                                "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=0\r\nIm3=6\r\n");
    LoadLinksFile(ws, prompts, "Bad");
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(ws.document.Charset(), TextCharset::Utf8);
    EXPECT_EQ(ws.document.Tree().NodeAt(1)->Text(), "Bad \xFF\xC3( \xE2\x82 end");
    EXPECT_EQ(ws.document.Settings().CatFrame.BGImg, "\xFF.jpg");
    SaveLinksFile(ws, "Bad");
    EXPECT_EQ(ReadBytes(Data("Bad.Dat")), tree);
    EXPECT_TRUE(Contains(ReadBytes(Data("Bad.Ini")), "BGImg=\xFF.jpg\r\n"));
}

TEST_F(Charsets, AnUnknownCharacterSetIsReadAsWindows1252AndSaidOnce) {
    WriteBytes(Data("Odd.Dat"), "About\r\nCaf\xE9\r\nCr\xE8me\r\nAddress Book\r\n");
    WriteBytes(Data("Odd.Ini"), "[Text]\r\nCharset=KOI8-R\r\n[Images]\r\nIm3=6\r\n");
    LoadLinksFile(ws, prompts, "Odd");
    // Comparing the whole log proves that there was exactly one message, although two files were
    // read.
    EXPECT_EQ(prompts.log,
              std::vector<std::string>{"message: " + UnknownCharsetMessage("Odd", "KOI8-R")});
    EXPECT_EQ(ws.document.Charset(), TextCharset::Windows1252);
    EXPECT_EQ(ws.document.Tree().NodeAt(1)->Text(), "Caf\xC3\xA9");

    // Saved, it names the set it is written in, and loads without a word.
    SaveLinksFile(ws, "Odd");
    // Unlike a file that never had a [Text] section, this one keeps the section and has its value
    // replaced. The unknown name would otherwise bring the message back at each load.
    EXPECT_TRUE(Contains(ReadBytes(Data("Odd.Ini")), "[Text]\r\nCharset=Windows-1252\r\n"));
    EXPECT_EQ(ReadBytes(Data("Odd.Dat")), "About\r\nCaf\xE9\r\nCr\xE8me\r\nAddress Book\r\n");
    // Empties the log so that the last check covers the second load alone.
    prompts.log.clear();
    EXPECT_EQ(Texts(Loaded("Odd")->document.Tree()), Texts(ws.document.Tree()));
    EXPECT_TRUE(prompts.log.empty());
}

// quillory-cli show prints texts in the links file's own bytes; a notice about the character set
// goes to stderr and the command goes on.
TEST_F(Charsets, ShowPrintsTextsInTheFilesOwnBytes) {
    // Only Old is in the list of links files; New and Odd are shown by their names all the same.
    WriteBytes(dir.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Old\r\n");
    WriteBytes(Data("Old.Dat"), "About\r\nCaf\xE9 \x80\r\nAddress Book\r\n");
    WriteBytes(Data("Old.Ini"), "[CatFrame]\r\nBGImg=caf\xE9.jpg\r\n[Images]\r\nIm2=6\r\n");
    WriteBytes(Data("New.Dat"), "About\r\n" + World[0] + " \xFF\r\nAddress Book\r\n");
    WriteBytes(Data("New.Ini"), "[Text]\r\nCharset=UTF-8\r\n[CatFrame]\r\nBGImg=" + World[2] +
                                    ".jpg\r\n[Images]\r\nIm2=6\r\n");
    WriteBytes(Data("Odd.Dat"), "About\r\nCaf\xE9\r\nAddress Book\r\n");
    WriteBytes(Data("Odd.Ini"), "[Text]\r\nCharset=KOI8-R\r\n[Images]\r\nIm2=6\r\n");
    // Runs the real program through the shell and catches its two outputs in separate files, so
    // that a notice mixed into the texts would be noticed. The name goes into the command without
    // quotes and so must be a single plain word.
    const auto show = [&](const std::string& name) {
        const std::string out = dir.path() + "out", err = dir.path() + "err";
        const std::string command = std::string("'") + QUILLORY_CLI + "' --program-dir '" +
                                    dir.path() + "' show " + name + " >'" + out + "' 2>'" + err +
                                    "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(err);
        return std::pair{ReadBytes(out), ReadBytes(err)};
    };
    const auto [old, oldErr] = show("Old");
    EXPECT_TRUE(Contains(old, "1\t0\t0\tCaf\xE9 \x80\n")) << old;
    EXPECT_TRUE(Contains(old, "\nCatFrame.BGImg=caf\xE9.jpg\n"));
    EXPECT_EQ(oldErr, "");
    const auto [utf8, utf8Err] = show("New");
    // The stray FF after the valid Cyrillic text is printed as it is, neither dropped nor
    // replaced.
    EXPECT_TRUE(Contains(utf8, "1\t0\t0\t" + World[0] + " \xFF\n")) << utf8;
    EXPECT_TRUE(Contains(utf8, "\nCatFrame.BGImg=" + World[2] + ".jpg\n"));
    EXPECT_EQ(utf8Err, "");
    const auto [odd, oddErr] = show("Odd");
    EXPECT_TRUE(Contains(odd, "1\t0\t0\tCaf\xE9\n")) << odd;
    // The notice and one line end are all that stderr holds. The exit status of 0, checked in
    // show, means that the notice does not count as a failure.
    EXPECT_EQ(oddErr, UnknownCharsetMessage("Odd", "KOI8-R") + "\n");
}

} // namespace
} // namespace quillory
