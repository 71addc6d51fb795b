/*
 * Exercises saving and loading of a links file, which is a pair in the data folder: a ".Dat" file
 * with one node text per line, indented by tabs, and an ".Ini" file with the page settings and the
 * node kinds. The tests build a tree or write raw bytes, go through SaveLinksFile, LoadLinksFile
 * or StartUpLoad, and compare the bytes on disk or the tree in a second Workspace with what is
 * expected. Node numbers in the settings file are pre-order indices, so the two files only make
 * sense together. Further tests cover failed and interrupted saves, name lookup, entries kept off
 * the page, exports and the time large files take.
 */
#include "ChildProcess.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include "document/ImportExport.h"
#include "document/LinksFile.h"
#include "format/Windows1252.h"
#include "model/Error.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sys/resource.h>

namespace quillory {
namespace {

using test::ListFolder;
using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;

// The log puts "message: " ahead of the text shown, so comparisons with this constant check both
// the kind of prompt and its wording.
constexpr auto Missing = "message: Data Files Do Not Exist - Using Default";

// A workspace on a program directory that has its data folder.
struct LinksFileTest : ::testing::Test {
    // Tests append file names straight to this path, so it has to end in a separator.
    TempDir dir;
    Workspace ws;
    ScriptedPrompts prompts;

    LinksFileTest() {
        ws.programDir = dir.path();
        // A load replaces a face that is not in this list, so a face a test wants back unchanged
        // has to be listed here.
        ws.fontFaces = {"Arial", "Default", "Times"};
        // A save does not create the data folder; without this step the saves here would fail as
        // in the test of the unwritable folder.
        std::filesystem::create_directory(DataFolder(ws.programDir));
    }

    // DataFolder gives a path without a separator at its end, unlike programDir, hence the slash.
    std::string Data(const std::string& file) const {
        return DataFolder(ws.programDir) + "/" + file;
    }

    // About, a category with a main link (address, description, one minor link), a node of an
    // unknown kind, and the address book with one person.
    void BuildSample() {
        LinkTree& t = ws.document.Tree();
        t.BuildDefaultTree();
        // The default tree is About at 0 and Address Book at 1. The pointer is taken before
        // anything is inserted, because the index of the address book moves with each node put in
        // front of it.
        LinkNode* book = t.NodeAt(1);
        LinkNode* games = t.InsertBefore(book, "Games", NodeKind::Category);
        LinkNode* main = t.AddChild(games, "Chess", NodeKind::LinkTitle);
        t.AddChild(main, "https://chess.example/", NodeKind::LinkAddress);
        t.AddChild(main, "Play  online ", NodeKind::LinkDescription);
        LinkNode* minor = t.AddChild(main, "Puzzles", NodeKind::LinkTitle);
        t.AddChild(minor, "https://chess.example/p", NodeKind::LinkAddress);
        t.AddChild(minor, "No Desc", NodeKind::LinkDescription);
        // Kind 4 has to come through a save and a load as the bare number, although nothing here
        // gives it a name; the first test expects it as "Im8=4".
        t.InsertBefore(book, "Odd", static_cast<NodeKind>(4));
        LinkNode* person = t.AddChild(book, "Ada", NodeKind::Person);
        t.AddChild(person, "ada@example.org", NodeKind::EmailAddress);
        // The byte E9 is the Windows-1252 form of the accented e, and the saved tree file is
        // expected to hold this same single byte.
        t.AddChild(person, "caf\xE9", NodeKind::PersonDescription);
    }

    // Texts, levels and kinds in pre-order, one string per node.
    static std::vector<std::string> Shape(const LinkTree& t) { return test::Shape(t); }
};

TEST_F(LinksFileTest, SaveThenLoadGivesBackTreeKindsAndSettings) {
    BuildSample();
    // The leading space is deliberate: a settings reader or writer that trims values would lose
    // it.
    ws.document.Settings().CatFrame.BGImg = " spaced.jpg";
    ws.document.Settings().CatFrame.BGCol = 255;
    ws.document.Settings().CatFrame.WType = 1;
    ws.document.Settings().LnkFrame.MainTS = 10;
    ws.document.Settings().LnkFrame.AdTF = "Times";
    ws.document.MarkModified();
    SaveLinksFile(ws, "Mine");
    EXPECT_FALSE(ws.document.IsModified());

    // The number of tabs is the level of the node. The double space and the trailing space of the
    // description must survive, so lines may not be trimmed either.
    EXPECT_EQ(ReadBytes(Data("Mine.Dat")),
              "About\r\nGames\r\n\tChess\r\n\t\thttps://chess.example/\r\n\t\tPlay  online \r\n"
              "\t\tPuzzles\r\n\t\t\thttps://chess.example/p\r\n\t\t\tNo Desc\r\nOdd\r\n"
              "Address Book\r\n\tAda\r\n\t\tada@example.org\r\n\t\tcaf\xE9\r\n");
    const std::string ini = ReadBytes(Data("Mine.Ini"));
    // The number after "Im" is the pre-order index and the value is the kind. Games is node 1 with
    // kind 0, its link Chess is node 2 with kind 1, and the address book, after seven more nodes,
    // is node 9 with kind 6.
    EXPECT_NE(ini.find("[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=1\r\nIm3=2\r\nIm4=3\r\nIm5=1\r\nIm6=2\r\n"
                       "Im7=3\r\nIm8=4\r\nIm9=6\r\nIm10=9\r\nIm11=10\r\nIm12=11\r\n"),
              std::string::npos)
        << ini;
    EXPECT_NE(ini.find("[CatFrame]\r\nBGImg= spaced.jpg\r\nBGCol=255\r\n"), std::string::npos);

    Workspace loaded;
    loaded.programDir = ws.programDir;
    loaded.fontFaces = ws.fontFaces;
    // Set before the load so that the later check of IsModified shows that the load clears the
    // flag, not that it was clear from the start.
    loaded.document.MarkModified();
    LoadLinksFile(loaded, prompts, "Mine");
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(Shape(loaded.document.Tree()), Shape(ws.document.Tree()));
    EXPECT_EQ(loaded.document.Settings().CatFrame.BGImg, " spaced.jpg");
    EXPECT_EQ(loaded.document.Settings().CatFrame.BGCol, 255);
    EXPECT_EQ(loaded.document.Settings().CatFrame.WType, 1);
    EXPECT_EQ(loaded.document.Settings().LnkFrame.MainTS, 10);
    EXPECT_EQ(loaded.document.Settings().LnkFrame.AdTF, "Times");
    EXPECT_EQ(loaded.document.Settings().LnkFrame.AdDF,
              "Arial"); // the initial empty face is not installed
    EXPECT_EQ(loaded.document.Settings().LnkFrame.BGCol, WindowColour);
    EXPECT_FALSE(loaded.document.IsModified());
    // A load leaves the first node selected and, as the loop checks, all nodes expanded.
    EXPECT_EQ(loaded.document.Tree().Selected(), loaded.document.Tree().NodeAt(0));
    for (int i = 0; i < loaded.document.Tree().NodeCount(); ++i)
        EXPECT_TRUE(loaded.document.Tree().NodeAt(i)->Expanded()) << i;
}

// Every number of the Images section as plain decimal: across 9 to 10, 99 to 100 and 999 to
// 1000, and kinds of every length and sign.
TEST_F(LinksFileTest, KindsAreNumberedInDecimalAcrossEveryNewDigit) {
    // The extremes of a 32-bit integer are included because the number is written as it stands,
    // sign and all, whatever the kind means.
    const std::vector<std::int32_t> kinds = {0, 9, 10, -1, 123456, INT32_MIN, INT32_MAX, 6};
    std::string expected = "[Images]\r\n";
    for (int k = 0; k < 1200; ++k) {
        // The eight kinds repeat along the nodes: node 1003 gets kinds[1003 % 8], which is
        // kinds[3], so its line is "Im1003=-1".
        const std::int32_t kind = kinds[static_cast<std::size_t>(k) % kinds.size()];
        // The nodes are added without a parent, one after the other, so the k-th one must have
        // pre-order index k for the expected text to match.
        ws.document.Tree().AddChild(nullptr, "n", static_cast<NodeKind>(kind));
        expected += "Im" + std::to_string(k) + "=" + std::to_string(kind) + "\r\n";
    }
    SaveLinksFile(ws, "Mine");
    const std::string ini = ReadBytes(Data("Mine.Ini"));
    // The section is searched for as one block, so a gap, a changed order or a stray line among
    // the 1200 entries fails the test.
    EXPECT_NE(ini.find(expected), std::string::npos);
}

TEST_F(LinksFileTest, SaveRewritesImagesAndKeepsEverythingElseInTheSettingsFile) {
    // The old section has three entries for a tree of two nodes, and stands between sections that
    // hold keys the program does not know.
    WriteBytes(Data("Mine.Ini"), "; mine\r\n[Extra]\r\nkeep=1\r\n[Images]\r\nIm0=3\r\nIm1=3\r\n"
                                 "Im99=3\r\n[CatFrame]\r\nBGImg=old.jpg\r\nOwn=yes\r\n");
    ws.document.Tree().BuildDefaultTree();
    SaveLinksFile(ws, "Mine");

    const std::string ini = ReadBytes(Data("Mine.Ini"));
    // A search with rfind from position 0 can only match at the start of the text. The comment
    // line, the unknown section and the unknown key "Own" stay in place, while the known key BGImg
    // takes the value from the document, which is empty here.
    EXPECT_EQ(ini.rfind("; mine\r\n[Extra]\r\nkeep=1\r\n[CatFrame]\r\nBGImg=\r\nOwn=yes\r\n", 0),
              0u)
        << ini;
    // The old section is taken out where it stood and written anew further down, with one line for
    // each of the two nodes.
    EXPECT_NE(ini.find("\r\n[Images]\r\nIm0=0\r\nIm1=6\r\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Im99"), std::string::npos);
    // Shows that no old entry survived. The search covers the whole file, so it would also trip on
    // any setting whose value begins with 3.
    EXPECT_EQ(ini.find("=3"), std::string::npos);
}

// The sample's settings file, of the frames layout, is written back as it was; the single page
// adds its one key, and taking it back gives the file of before.
TEST_F(LinksFileTest, OnlyASinglePageLayoutChangesTheSettingsFile) {
    // The macro is a string literal joined to the next one by the compiler. The path stops at the
    // dot so that "Ini" and "Dat" can be appended.
    const std::string sample = QUILLORY_SAMPLE_DIR "/Data Files/Quillory.";
    const std::string ini = ReadBytes(sample + "Ini");
    WriteBytes(Data("Mine.Ini"), ini);
    WriteBytes(Data("Mine.Dat"), ReadBytes(sample + "Dat"));
    // The byte comparison below needs the faces named in the sample to count as installed, since a
    // load would swap others and the save would then write different text.
    ws.fontFaces = {"Default", "DejaVu Sans", "DejaVu Serif"};
    LoadLinksFile(ws, prompts, "Mine");
    EXPECT_EQ(ws.document.Settings().Layout, PageLayout::Frames);
    SaveLinksFile(ws, "Mine");
    // The frames layout is the default and leaves no trace in the file, so files from before this
    // setting existed are not changed by a save.
    EXPECT_EQ(ReadBytes(Data("Mine.Ini")), ini);

    ws.document.Settings().Layout = PageLayout::Single;
    SaveLinksFile(ws, "Mine");
    const std::string single = ReadBytes(Data("Mine.Ini"));
    // The section goes directly ahead of "Images", and its presence is the only thing that tells a
    // reader the layout.
    EXPECT_NE(single.find("AdDF=DejaVu Sans\r\n[Page]\r\nLayout=Single\r\n[Images]\r\n"),
              std::string::npos)
        << single;
    Workspace loaded;
    loaded.programDir = ws.programDir;
    loaded.fontFaces = ws.fontFaces;
    LoadLinksFile(loaded, prompts, "Mine");
    EXPECT_EQ(loaded.document.Settings().Layout, PageLayout::Single);

    // Going back must remove the section header as well as the key; an empty "[Page]" left behind
    // would break the comparison.
    loaded.document.Settings().Layout = PageLayout::Frames;
    SaveLinksFile(loaded, "Mine");
    EXPECT_EQ(ReadBytes(Data("Mine.Ini")), ini);
}

// A settings file that an editor saved with a UTF-8 byte order mark: its first section is read
// as the section it is, and the save writes it back once, without the mark.
TEST_F(LinksFileTest, ASettingsFileThatStartsWithAByteOrderMarkKeepsItsFirstSection) {
    BuildSample();
    ws.document.Settings().CatFrame.BGImg = "mine.jpg";
    ws.document.Settings().CatFrame.BGCol = 255;
    SaveLinksFile(ws, "Mine");
    {
        // The first save wrote font faces that were still empty. This load puts installed ones in
        // their place and the save after it writes them, so a further load and save gives the same
        // bytes again. Without this round the last comparison would fail on the faces instead of
        // the mark.
        Workspace once; // the faces as a load gives them
        once.programDir = ws.programDir;
        once.fontFaces = ws.fontFaces;
        LoadLinksFile(once, prompts, "Mine");
        SaveLinksFile(once, "Mine");
    }
    const std::string ini = ReadBytes(Data("Mine.Ini"));
    // The test has a point only if a section header is the first thing in the file, as that is the
    // line the mark is put in front of.
    ASSERT_EQ(ini.rfind("[CatFrame]\r\n", 0), 0u) << ini;
    WriteBytes(Data("Mine.Ini"), "\xEF\xBB\xBF" + ini);

    Workspace loaded;
    loaded.programDir = ws.programDir;
    loaded.fontFaces = ws.fontFaces;
    LoadLinksFile(loaded, prompts, "Mine");
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(loaded.document.Settings().CatFrame.BGImg, "mine.jpg");
    EXPECT_EQ(loaded.document.Settings().CatFrame.BGCol, 255);
    EXPECT_EQ(Shape(loaded.document.Tree()), Shape(ws.document.Tree()));
    SaveLinksFile(loaded, "Mine");
    // Equality covers both ways to go wrong: the mark staying in the file, and a header that was
    // not recognised leading to a second "[CatFrame]" section.
    EXPECT_EQ(ReadBytes(Data("Mine.Ini")), ini);
}

TEST_F(LinksFileTest, KindsComeFromImagesWithCategoryForMissingOrUnreadableValues) {
    WriteBytes(Data("K.Dat"), "a\r\nb\r\nc\r\nd\r\ne\r\n");
    // Node 1 has a value that is no number and gets 0. Node 2 is named in lower case with a space
    // before its value and still gets 4. Node 3 is named twice and keeps the first value, -9.
    // Entry 7 lies beyond the five nodes. Node 4 is named only in a second section of the same
    // name, which does not count, so it gets 0.
    WriteBytes(Data("K.Ini"), "[Images]\r\nIm0=6\r\nIm1=x\r\nim2= "
                              "4\r\nIm3=-9\r\nIm3=5\r\nIm7=9\r\n[Images]\r\nIm4=1\r\n");
    LoadLinksFile(ws, prompts, "K");
    std::vector<int> kinds;
    for (int i = 0; i < ws.document.Tree().NodeCount(); ++i)
        kinds.push_back(KindCode(ws.document.Tree().NodeAt(i)->Kind()));
    EXPECT_EQ(kinds, (std::vector<int>{6, 0, 4, -9, 0}));
}

TEST_F(LinksFileTest, KindsInAnyOrderTheFirstEntryOfEachKeyCounting) {
    WriteBytes(Data("K.Dat"), "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n");
    // Keys ahead of their turn, again in turn and twice ahead; kinds that fit a byte and kinds
    // that do not; keys beyond the last node.
    WriteBytes(Data("K.Ini"), "[Images]\r\nIm3=300\r\nIm0=1\r\nIm1=-5\r\nIm2=14\r\nIm3=4\r\n"
                              "Im5=2\r\nIm5=8\r\nIm4=15\r\nIm5=3\r\nIm6=255\r\nIm1=9\r\n"
                              "Im9=1\r\nIm8=6\r\nIm99999999999=6\r\n");
    LoadLinksFile(ws, prompts, "K");
    std::vector<int> kinds;
    for (int i = 0; i < ws.document.Tree().NodeCount(); ++i)
        kinds.push_back(KindCode(ws.document.Tree().NodeAt(i)->Kind()));
    // Node 3 keeps 300 from its early entry, not the later 4. Node 5 keeps 2 although 8 and 3
    // follow, and node 1 keeps -5 over 9. Node 7 has no entry and becomes a category. The long key
    // does not fit 32 bits and, like 8 and 9, has to be passed over without touching a node.
    EXPECT_EQ(kinds, (std::vector<int>{1, -5, 14, 300, 15, 2, 255, 0}));
}

// Kinds as a save writes them, across many pieces of the file and numbers of every length, with
// lines in other forms between them: each names the same node as the usual form would.
TEST_F(LinksFileTest, KindsInTheUsualFormAndOthersAmongThem) {
    // Gives keys of one to six digits, and each odd form below occurs 150 times, at different
    // places in the file.
    constexpr int Nodes = 150000;
    // The lines of node k and the kind they give; case 7 has lines ahead of the usual one that
    // start alike.
    const auto line = [](int k) -> std::pair<std::string, int> {
        const std::string n = std::to_string(k), usual = std::to_string(k % 10);
        switch (k % 1000) {
        case 1:
            return {"iM" + n + "=" + usual + "\r\n", k % 10};
        case 2:
            // A zero in front does not change the number: "Im02=5" names node 2.
            return {"Im0" + n + "=5\r\n", 5};
        case 3:
            return {"Im" + n + "=12\r\n", 12};
        case 4:
            // This line ends in a bare line feed, while those around it end in carriage return and
            // line feed.
            return {"Im" + n + "=3\n", 3};
        case 5:
            return {"Im" + n + " = 4\r\n", 4};
        case 6:
            return {"Im" + n + "=x\r\n", 0};
        case 7:
            // For node 7 the first line is "Im70000000=9", a number beyond the last node, and the
            // second is "Im7x5", which has no equals sign. Both begin like the real key, so a
            // reader that compares only the first characters would take the wrong line.
            return {"Im" + n + "0000000=9\r\nIm" + n + "x5\r\nIm" + n + "=" + usual + "\r\n",
                    k % 10};
        default:
            return {"Im" + n + "=" + usual + "\r\n", k % 10};
        }
    };
    std::string dat, ini = "[Images]\r\n";
    std::vector<int> expected;
    for (int k = 0; k < Nodes; ++k) {
        dat += "n\r\n";
        const auto [text, kind] = line(k);
        ini += text;
        expected.push_back(kind);
    }
    WriteBytes(Data("U.Dat"), dat);
    // Another section follows, so the kinds end at a header and not at the end of the file.
    WriteBytes(Data("U.Ini"), ini + "[Last]\r\nk=v\r\n");
    LoadLinksFile(ws, prompts, "U");
    // The loop below asks for node numbers up to this count, so a shorter tree has to stop the
    // test here.
    ASSERT_EQ(ws.document.Tree().NodeCount(), Nodes);
    std::vector<int> kinds;
    for (int i = 0; i < Nodes; ++i)
        kinds.push_back(KindCode(ws.document.Tree().NodeAt(i)->Kind()));
    EXPECT_EQ(kinds, expected);
}

// A links file read into the tree that held another lies in that one's memory, and its bytes come
// into the room of the file read before: it reads as it does into a new workspace, larger after
// smaller and the other way round.
TEST_F(LinksFileTest, ReadIntoTheTreeThatHeldAnotherReadsAsIntoANewOne) {
    const auto write = [&](const std::string& name, int nodes) {
        std::string dat, ini = "[Images]\r\n";
        for (int k = 0; k < nodes; ++k) {
            // The levels run 0, 1, 2, 0, 1, 2, so a line is at most one level deeper than the line
            // before it; a jump of two would end the load with an error.
            dat += std::string(static_cast<std::size_t>(k % 3), '\t') + "Node " +
                   std::to_string(k) + " of the links file " + name + "\r\n";
            // The node count goes into the kind so that the files differ at the same index: node 0
            // gets 8 in "Big", 4 in "Other" and 2 in "Small". Kinds left from the file read before
            // would show.
            ini += "Im" + std::to_string(k) + "=" + std::to_string((k + nodes) % 12) + "\r\n";
        }
        WriteBytes(Data(name + ".Dat"), dat);
        WriteBytes(Data(name + ".Ini"), ini);
    };
    write("Big", 80000); // beyond 2 MiB, read into room kept for reuse
    write("Other", 79000);
    write("Small", 50);
    // The order gives a file of nearly the same size, then a much smaller one, then a much larger
    // one, all read into the same tree.
    for (const std::string name : {"Big", "Other", "Small", "Big"}) {
        SCOPED_TRACE(name);
        // Only this workspace is new in each round; ws carries over the memory of the rounds
        // before and is compared with it.
        Workspace fresh;
        fresh.programDir = ws.programDir;
        LoadLinksFile(fresh, prompts, name);
        LoadLinksFile(ws, prompts, name);
        EXPECT_EQ(Shape(ws.document.Tree()), Shape(fresh.document.Tree()));
    }
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(LinksFileTest, MissingFileFallsBackToTheDefaultTreeAndKeepsTheOtherFile) {
    for (const bool treePresent : {true, false}) {
        SCOPED_TRACE(treePresent ? "tree file present" : "settings file present");
        const std::string present = treePresent ? "X.Dat" : "X.Ini";
        const std::string content = treePresent ? "Old\r\n\tTree\r\n" : "[Own]\r\nk=v\r\n";
        // The first round leaves a full pair and a copy of the tree file. Both files have to go,
        // or the second round would find its "missing" file present. Removing a file that is not
        // there is no error.
        std::filesystem::remove(Data("X.Dat"));
        std::filesystem::remove(Data("X.Ini"));
        std::filesystem::remove(Data(present + ".bak"));
        WriteBytes(Data(present), content);
        BuildSample();
        ws.document.Settings() = PageSettings();
        // A value that is not the default, so that the checks can tell kept settings from reset
        // ones. The fallback replaces the tree but keeps the settings of the document.
        ws.document.Settings().CatFrame.Width = "40";
        ws.document.MarkModified();
        prompts.log.clear();

        LoadLinksFile(ws, prompts, "X");

        EXPECT_EQ(prompts.log, std::vector<std::string>{Missing});
        // Each string reads level, kind, text: "0/6/Address Book" is a top-level node of kind 6.
        EXPECT_EQ(Shape(ws.document.Tree()),
                  (std::vector<std::string>{"0/0/About", "0/6/Address Book"}));
        // The fallback is also written to disk at once, which is why a later load of the same name
        // gives no message and why the document counts as unmodified.
        EXPECT_EQ(ReadBytes(Data("X.Dat")), "About\r\nAddress Book\r\n");
        EXPECT_NE(ReadBytes(Data("X.Ini")).find("Width=40\r\n"), std::string::npos);
        EXPECT_EQ(ReadBytes(Data(present + ".bak")), content); // never read, so kept
        EXPECT_EQ(ws.document.Settings().CatFrame.Width, "40");
        EXPECT_EQ(ws.document.Tree().Selected(), ws.document.Tree().NodeAt(0));
        EXPECT_FALSE(ws.document.IsModified());
    }
}

TEST_F(LinksFileTest, EmptyNameUsesThePairWithoutAName) {
    LoadLinksFile(ws, prompts, "");
    EXPECT_EQ(prompts.log, std::vector<std::string>{Missing});
    // With an empty name the files are called just by their extensions. The first load creates
    // them, the second finds them and stays silent.
    EXPECT_EQ(ListFolder(DataFolder(ws.programDir)), (std::vector<std::string>{".Dat", ".Ini"}));
    prompts.log.clear();
    LoadLinksFile(ws, prompts, "");
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(ws.document.Tree().NodeCount(), 2);
}

TEST_F(LinksFileTest, TheNodesReadBeforeALevelJumpAreDecodedFromWindows1252) {
    WriteBytes(Data("Bad.Dat"), "About\r\nCaf\xE9\r\n\t\tDeep\r\nAddress Book\r\n");
    WriteBytes(Data("Bad.Ini"), "[Images]\r\nIm0=0\r\nIm1=0\r\n");
    // "Deep" has two tabs but follows a node of level 0, and only level 1 would be possible there.
    // The load throws, yet the two nodes read before it stay in the tree.
    EXPECT_THROW(LoadLinksFile(ws, prompts, "Bad"), Error);
    ASSERT_EQ(ws.document.Tree().NodeCount(), 2);
    // Inside the program the text is UTF-8, so the one byte E9 has become C3 A9. This conversion
    // has to happen for the nodes of a load that failed as well, or the next save would write them
    // wrongly.
    EXPECT_EQ(ws.document.Tree().NodeAt(1)->Text(), "Caf\xC3\xA9");
    EXPECT_EQ(ws.document.Charset(), TextCharset::Windows1252);
    // Saved, the text keeps its Windows-1252 byte.
    SaveLinksFile(ws, "Bad");
    EXPECT_EQ(ReadBytes(Data("Bad.Dat")), "About\r\nCaf\xE9\r\n");
}

TEST_F(LinksFileTest, ATreeFileThatANulEndsIsToldAndKeptBesideOnSave) {
    // A block of zeros where the file's last lines were: what a power cut can leave.
    const std::string dat = std::string("About\r\nGames\r\n\0\0\0\0Lost\r\nAddress Book\r\n", 32);
    // The content needed an explicit length when it was built, because a string made from a plain
    // literal would stop at the first zero byte.
    WriteBytes(Data("Cut.Dat"), dat);
    WriteBytes(Data("Cut.Ini"), "[Images]\r\nIm0=0\r\nIm1=0\r\n");
    // Unlike a level jump this does not throw: the nodes before the zeros are loaded and the user
    // gets a message that names the file.
    LoadLinksFile(ws, prompts, "Cut");
    EXPECT_EQ(prompts.log, std::vector<std::string>{"message: " + EndsAtNulMessage("Cut")});
    EXPECT_EQ(Shape(ws.document.Tree()), (std::vector<std::string>{"0/0/About", "0/0/Games"}));

    SaveLinksFile(ws, "Cut");
    // The tree file holds bytes that were not taken in, so the save puts a copy beside it before
    // replacing it. The settings file was read in full and gets no copy.
    EXPECT_EQ(ReadBytes(Data("Cut.Dat.bak")), dat);
    EXPECT_EQ(ReadBytes(Data("Cut.Dat")), "About\r\nGames\r\n");
    EXPECT_FALSE(std::filesystem::exists(Data("Cut.Ini.bak")));
}

TEST_F(LinksFileTest, LevelJumpStopsTheLoadAndASaveKeepsTheUnreadFiles) {
    const std::string dat = "About\r\nGames\r\n\t\tDeep\r\nAddress Book\r\n";
    const std::string ini = "[Images]\r\nIm0=0\r\nIm1=6\r\n[CatFrame]\r\nBGImg=x.jpg\r\n";
    WriteBytes(Data("Bad.Dat"), dat);
    WriteBytes(Data("Bad.Ini"), ini);
    // The flag is set first so that the check below shows a failed load leaving it alone.
    ws.document.MarkModified();

    try {
        LoadLinksFile(ws, prompts, "Bad");
        // FAIL returns from the test here, so a load that does not throw cannot reach the checks
        // after the handler.
        FAIL() << "the load went through";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Invalid level (2) for item \"Deep\"");
    }
    // Games has kind 0 although the settings file says "Im1=6". The kinds are not applied after a
    // failed load, and neither is BGImg.
    EXPECT_EQ(Shape(ws.document.Tree()), (std::vector<std::string>{"0/0/About", "0/0/Games"}));
    EXPECT_EQ(ws.document.Settings().CatFrame.BGImg, ""); // settings not applied
    EXPECT_TRUE(ws.document.IsModified());

    // Neither file was taken in completely, so both are copied before the two nodes in memory
    // overwrite them.
    SaveLinksFile(ws, "Bad");
    EXPECT_EQ(ReadBytes(Data("Bad.Dat.bak")), dat);
    EXPECT_EQ(ReadBytes(Data("Bad.Ini.bak")), ini);
    EXPECT_EQ(ReadBytes(Data("Bad.Dat")), "About\r\nGames\r\n");

    // Once saved, the files hold what the program wrote: no further copies are needed.
    std::filesystem::remove(Data("Bad.Dat.bak"));
    // The first save settled the matter: the copy is removed by hand and must not come back.
    SaveLinksFile(ws, "Bad");
    EXPECT_FALSE(std::filesystem::exists(Data("Bad.Dat.bak")));
}

TEST_F(LinksFileTest, UnwritableDataFolderFailsWithTheSettingsPathAndWritesNothing) {
    for (const bool fileInTheWay : {false, true}) {
        SCOPED_TRACE(fileInTheWay ? "a file stands where the folder should be" : "no folder");
        // Takes away the folder of the fixture in the first round and would equally take a plain
        // file standing in its place.
        std::filesystem::remove_all(DataFolder(ws.programDir));
        if (fileInTheWay)
            WriteBytes(DataFolder(ws.programDir), "not a folder");
        BuildSample();
        ws.document.MarkModified();
        try {
            SaveLinksFile(ws, "Mine");
            FAIL() << "the save went through";
        } catch (const Error& e) {
            // Of the two paths it is the one of the settings file that is reported, because this
            // file is written first.
            EXPECT_EQ(std::string(e.what()),
                      "Unable to write to " + DataFolder(ws.programDir) + "/Mine.Ini");
        }
        EXPECT_TRUE(ws.document.IsModified());
        // This builds a list of one name or none: only the plain file put there by the test may
        // exist, so the failed save has created neither the folder nor any file.
        EXPECT_EQ(ListFolder(ws.programDir),
                  std::vector<std::string>(fileInTheWay ? 1 : 0, "Data Files"));
    }
}

// Saves in a child process whose writes stop at `limit` bytes per file, so the save fails
// part-way as on a full disk. Returns the child's error message.
std::string SaveWithFileSizeLimit(Workspace& ws, const std::string& name, rlim_t limit) {
    // A limit on file size holds for a whole process. In a child it does not reach the test
    // itself, which goes on writing files and running further cases.
    return test::RunInChild({.fileSize = limit}, [&] {
        try {
            SaveLinksFile(ws, name);
        } catch (const Error& e) {
            return std::string(e.what());
        }
        // This word stands for success, and callers compare it like an error text.
        return std::string("saved");
    });
}

TEST_F(LinksFileTest, SaveFailingPartWayLeavesTheEarlierPairIntactAndNoTemporary) {
    const std::string oldDat = "About\r\nOld\r\nAddress Book\r\n";
    const std::string oldIni = "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=6\r\n";
    WriteBytes(Data("Big.Dat"), oldDat);
    WriteBytes(Data("Big.Ini"), oldIni);
    // The pair is loaded first, so the save replaces files whose content is known and makes no
    // ".bak" copies; the folder listings below count on that.
    LoadLinksFile(ws, prompts, "Big");
    LinkNode* cat = ws.document.Tree().NodeAt(1);
    for (int i = 0; i < 5000; ++i) {
        LinkNode* link =
            ws.document.Tree().AddChild(cat, "Link " + std::to_string(i), NodeKind::LinkTitle);
        ws.document.Tree().AddChild(link, "https://example.org/" + std::to_string(i),
                                    NodeKind::LinkAddress);
        ws.document.Tree().AddChild(
            link, "A description long enough to make the tree file the larger one",
            NodeKind::LinkDescription);
    }
    const std::string ini = Data("Big.Ini"), dat = Data("Big.Dat");
    // Limits that stop the settings file, then the tree file, each part-way.
    const std::vector<std::pair<rlim_t, std::string>> cases = {
        {100, "Unable to write to " + ini},
        {300000, "Cannot create file " + dat},
    };
    for (const auto& [limit, expected] : cases) {
        SCOPED_TRACE(limit);
        // The different messages show at which file the save stopped. In both cases neither old
        // file may have changed, not even when the new settings file was already complete.
        EXPECT_EQ(SaveWithFileSizeLimit(ws, "Big", limit), expected);
        EXPECT_EQ(ReadBytes(dat), oldDat);
        EXPECT_EQ(ReadBytes(ini), oldIni);
        EXPECT_EQ(ListFolder(DataFolder(ws.programDir)),
                  (std::vector<std::string>{"Big.Dat", "Big.Ini"}));
    }
    EXPECT_EQ(SaveWithFileSizeLimit(ws, "Big", RLIM_INFINITY), "saved");
    const std::string saved = ReadBytes(dat);
    // One line per node: the three nodes loaded and three more for each of the 5000 links.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 3 + 5000 * 3);
}

// What a save cut short leaves behind, at each step of its commit.
TEST_F(LinksFileTest, ASaveCutShortLeavesTheOldPairOrTheNewOne) {
    const std::string oldDat = "About\r\nOld\r\nAddress Book\r\n";
    const std::string oldIni = "[Images]\r\nIm2=6\r\n";
    const std::string newDat = "About\r\nNew\r\nAddress Book\r\n";
    const std::string newIni = "[Images]\r\nIm2=6\r\n[CatFrame]\r\nWidth=55\r\n";
    // The flags describe files on disk. New content is written beside the pair as ".new", then the
    // mark "P.Dat.saving" appears, and only then do the files move into place. The mark decides:
    // without it the old pair counts, with it the new one.
    struct Case {
        const char* what;
        bool settingsNew, treeNew, markBeingMade, mark, settingsMoved;
        const char* loaded;
    };
    // The rows follow the save in time. In the last one the settings file has already moved, so a
    // reader has to combine the final P.Ini with the tree still waiting in P.Dat.new.
    const std::vector<Case> cases = {
        {"settings file half written", true, false, false, false, false, "Old"},
        {"both written, not marked", true, true, false, false, false, "Old"},
        {"both written, mark being made", true, true, true, false, false, "Old"},
        {"marked", true, true, false, true, false, "New"},
        {"marked, settings in place", false, true, false, true, true, "New"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(DataFolder(ws.programDir));
        std::filesystem::create_directory(DataFolder(ws.programDir));
        WriteBytes(Data("P.Dat"), oldDat);
        WriteBytes(Data("P.Ini"), c.settingsMoved ? newIni : oldIni);
        // In the unmarked cases the new settings file is cut after 9 characters, in the middle of
        // its first line end, so a load that used it would read broken content.
        if (c.settingsNew)
            WriteBytes(Data("P.Ini.new"), c.mark ? newIni : newIni.substr(0, 9));
        if (c.treeNew)
            WriteBytes(Data("P.Dat.new"), newDat);
        if (c.markBeingMade)
            WriteBytes(Data("P.Dat.saving.new"), "");
        if (c.mark)
            WriteBytes(Data("P.Dat.saving"), "");
        const auto before = ListFolder(DataFolder(ws.programDir));

        LoadLinksFile(ws, prompts, "P");
        EXPECT_EQ(ws.document.Tree().NodeAt(1)->Text(), c.loaded);
        // The comparison goes through std::string because two plain character pointers would be
        // compared by address. The old settings file has no Width, for which a load gives 30.
        EXPECT_EQ(ws.document.Settings().CatFrame.Width,
                  c.loaded == std::string("New") ? "55" : "30");
        EXPECT_EQ(ListFolder(DataFolder(ws.programDir)), before); // reading writes nothing

        // The next save settles what was left and leaves only the pair.
        SaveLinksFile(ws, "P");
        // With the mark the save starts from the new pair and without it from the old one; either
        // way the mark and the ".new" files must be gone afterwards.
        EXPECT_EQ(ListFolder(DataFolder(ws.programDir)),
                  (std::vector<std::string>{"P.Dat", "P.Ini"}));
        EXPECT_NE(ReadBytes(Data("P.Dat")).find(c.loaded), std::string::npos);
    }
}

TEST_F(LinksFileTest, NamesReachTheExistingPairWhateverTheirLetterCase) {
    WriteBytes(Data("Games.Dat"), "About\r\nChess\r\nAddress Book\r\n");
    WriteBytes(Data("Games.Ini"), "[Images]\r\nIm2=6\r\n");
    // Neither this spelling nor the one used for the save below is the one on disk. Both have to
    // reach the same pair, and the files keep the spelling they had.
    LoadLinksFile(ws, prompts, "GAMES");
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(ws.document.Tree().NodeAt(1)->Text(), "Chess");

    ws.document.Tree().SetText(ws.document.Tree().NodeAt(1), "Go");
    SaveLinksFile(ws, "games");
    EXPECT_EQ(ListFolder(DataFolder(ws.programDir)),
              (std::vector<std::string>{"Games.Dat", "Games.Ini"}));
    EXPECT_EQ(ReadBytes(Data("Games.Dat")), "About\r\nGo\r\nAddress Book\r\n");
}

TEST_F(LinksFileTest, NamesThatWouldLeaveTheDataFolderAreRefusedBeforeAnyFileIsTouched) {
    // These lie one level above the data folder, exactly where "../Secret" would lead, so a name
    // that got through would find a complete pair to read or overwrite.
    WriteBytes(ws.programDir + "Secret.Dat", "About\r\n");
    WriteBytes(ws.programDir + "Secret.Ini", "[Images]\r\n");
    ws.document.Tree().BuildDefaultTree();
    // The third name has a zero byte in the middle and needs its length of 7; system calls would
    // see only "Sec". The backslash is refused too, although it does not separate folders on every
    // platform.
    for (const std::string& name :
         std::vector<std::string>{"../Secret", "..\\Secret", std::string("Sec\0ret", 7)}) {
        SCOPED_TRACE(name);
        for (const bool save : {false, true}) {
            try {
                if (save)
                    SaveLinksFile(ws, name);
                else
                    LoadLinksFile(ws, prompts, name);
                FAIL() << "accepted";
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()), InvalidNameMessage);
            }
        }
    }
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(ReadBytes(ws.programDir + "Secret.Dat"), "About\r\n");
    EXPECT_TRUE(ListFolder(DataFolder(ws.programDir)).empty());
    // The refused loads left the tree as it was, without the fallback to a default file or its
    // message.
    EXPECT_EQ(ws.document.Tree().NodeCount(), 2);
}

TEST_F(LinksFileTest, StartUpLoadsTheAlphabeticallyFirstName) {
    // The order must ignore letter case: compared by bytes, "Zeta" would come before "alpha",
    // since capital letters have the smaller codes.
    WriteBytes(ws.programDir + "Quillory.Cfg", "[LnkFiles]\r\nn1=Zeta\r\nn2=alpha\r\n");
    WriteBytes(Data("alpha.Dat"), "About\r\nA\r\nAddress Book\r\n");
    WriteBytes(Data("alpha.Ini"), "[Images]\r\nIm2=6\r\n");
    StartUpLoad(ws, prompts);
    EXPECT_EQ(ws.files.Names(), (std::vector<std::string>{"alpha", "Zeta"}));
    EXPECT_EQ(ws.files.CurrentName(), "alpha");
    EXPECT_EQ(ws.document.Tree().NodeAt(1)->Text(), "A");
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(LinksFileTest, StartUpReopensTheLastCurrentFileWhileItIsListed) {
    WriteBytes(ws.programDir + "Quillory.Cfg",
               "[LnkFiles]\r\nn1=alpha\r\nn2=Work\r\nn3=WORK\r\nn4=Zeta\r\n");
    // The second node of each file carries the file's own name, so its text tells which file was
    // really opened, apart from what the list reports as current.
    for (const char* name : {"alpha", "Work", "WORK", "Zeta"}) {
        WriteBytes(Data(std::string(name) + ".Dat"), std::string("About\r\n") + name + "\r\n");
        WriteBytes(Data(std::string(name) + ".Ini"), "[Images]\r\nIm1=0\r\n");
    }
    // An exact spelling wins over a match that ignores case, which matters for "Work" and "WORK";
    // a name without any match falls back to the first entry.
    const struct {
        std::string reopen, current;
    } cases[] = {
        {"Zeta", "Zeta"},
        {"WORK", "WORK"},  // its own spelling among names that differ only in case
        {"zeta", "Zeta"},  // the same name in other letter case
        {"Gone", "alpha"}, // no longer listed: the first entry
        {"", "alpha"},
    };
    for (const auto& c : cases) {
        Workspace run;
        run.programDir = ws.programDir;
        run.reopenName = c.reopen;
        ScriptedPrompts quiet;
        StartUpLoad(run, quiet);
        EXPECT_EQ(run.files.CurrentName(), c.current) << c.reopen;
        EXPECT_EQ(run.document.Tree().NodeAt(1)->Text(), c.current) << c.reopen;
        EXPECT_TRUE(quiet.log.empty());
    }
}

TEST_F(LinksFileTest, StartUpWithoutConfigUsesTheUnnamedPairFromThenOn) {
    StartUpLoad(ws, prompts);
    EXPECT_EQ(ws.files.Count(), 0);
    // With no names listed the start loads the empty name, finds no files and creates the pair. It
    // does not write a configuration file, so the second start takes the same path and finds the
    // pair.
    EXPECT_EQ(prompts.log, std::vector<std::string>{Missing});
    EXPECT_FALSE(std::filesystem::exists(ws.programDir + "Quillory.Cfg"));

    Workspace next;
    next.programDir = ws.programDir;
    ScriptedPrompts quiet;
    StartUpLoad(next, quiet);
    EXPECT_TRUE(quiet.log.empty());
    EXPECT_EQ(next.document.Tree().NodeCount(), 2);
}

// A realistic links file of about `nodes` nodes, saved under `name`.
void MakeLinksFile(Workspace& ws, const std::string& name, int nodes) {
    LinkTree& t = ws.document.Tree();
    // The tests call this repeatedly on one workspace, so it relies on the tree starting over here
    // and on the address book being node 1 again.
    t.BuildDefaultTree();
    LinkNode* book = t.NodeAt(1);
    // The count starts at 2 for the default nodes. A full category adds 121: itself, 30 links of 3
    // nodes, and 10 minor links of 3 nodes. Nodes are added in groups of up to 6, so the total can
    // pass the wanted number by at most 5 but does not fall short of it.
    for (int made = 2, c = 0; made < nodes; ++c) {
        LinkNode* cat = t.InsertBefore(book, "Category " + std::to_string(c));
        ++made;
        for (int m = 0; m < 30 && made < nodes; ++m) {
            LinkNode* link =
                t.AddChild(cat, "Main link title " + std::to_string(m), NodeKind::LinkTitle);
            t.AddChild(link, "https://www.example.org/path/" + std::to_string(m),
                       NodeKind::LinkAddress);
            t.AddChild(link, "A description of the link", NodeKind::LinkDescription);
            made += 3;
            if (m % 3 == 0) {
                LinkNode* minor = t.AddChild(link, "Minor", NodeKind::LinkTitle);
                t.AddChild(minor, "https://www.example.org/minor", NodeKind::LinkAddress);
                t.AddChild(minor, "No Desc", NodeKind::LinkDescription);
                made += 3;
            }
        }
    }
    SaveLinksFile(ws, name);
}

TEST_F(LinksFileTest, LoadAndSaveTimeGrowsLinearlyWithTheFile) {
    using Clock = std::chrono::steady_clock;
    // Building the tree and writing it the first time lie outside the measured span; only one load
    // and one save are timed.
    auto roundTrip = [&](const std::string& name, int nodes) {
        MakeLinksFile(ws, name, nodes);
        Workspace other;
        other.programDir = ws.programDir;
        const auto start = Clock::now();
        LoadLinksFile(other, prompts, name);
        SaveLinksFile(other, name);
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(other.document.Tree().NodeCount(), nodes);
        return std::chrono::duration<double>(elapsed).count();
    };
    const double small = roundTrip("Small", 100000);
    const double large = roundTrip("Large", 1000000);
    // Ten times the nodes should take about ten times as long, while quadratic work would take a
    // hundred times. The factor 25 leaves room for noise, and the half second keeps a very short
    // first run from making the limit too tight: 0.2 s allows 5.5 s.
    EXPECT_LT(large, 25 * small + 0.5) << "100k: " << small << " s, 1M: " << large << " s";
    EXPECT_LT(large, 15.0);
}

TEST_F(LinksFileTest, ThePairOfANameIsOneStemWhateverOtherSpellingsLieBeside) {
    using Files = std::vector<std::string>;
    struct Case {
        Files present;
        const char* name;
        std::pair<const char*, const char*> pair; // tree file, settings file
    };
    // A stem with both files wins over one with a single file, even when that one is spelled
    // exactly as asked, as in the first row. Between two complete pairs the exact spelling wins.
    // With no complete pair the existing tree file sets the stem, so "FOO.dat" goes with a new
    // "FOO.Ini" and not with "Foo.Ini". With no files at all the name is used as given.
    const Case cases[] = {
        {{"Foo.Dat", "Foo.Ini", "FOO.dat"}, "FOO", {"Foo.Dat", "Foo.Ini"}},
        {{"FOO.dat", "Foo.Dat", "Foo.Ini"}, "foo", {"Foo.Dat", "Foo.Ini"}},
        {{"foo.DAT", "foo.INI", "Foo.Dat", "Foo.Ini"}, "FOO", {"Foo.Dat", "Foo.Ini"}},
        {{"foo.DAT", "foo.INI", "Foo.Dat", "Foo.Ini"}, "foo", {"foo.DAT", "foo.INI"}},
        {{"FOO.dat", "Foo.Ini"}, "FOO", {"FOO.dat", "FOO.Ini"}},
        {{"FOO.dat", "Foo.Ini"}, "fOO", {"FOO.dat", "FOO.Ini"}},
        {{}, "Foo", {"Foo.Dat", "Foo.Ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " among " << testing::PrintToString(c.present));
        std::filesystem::remove_all(DataFolder(ws.programDir));
        std::filesystem::create_directory(DataFolder(ws.programDir));
        for (const std::string& file : c.present)
            WriteBytes(Data(file), file);
        const LinksFilePaths paths = PathsOf(ws.programDir, c.name);
        EXPECT_EQ(paths.treeFile, Data(c.pair.first));
        EXPECT_EQ(paths.settingsFile, Data(c.pair.second));
    }

    // A save through such a name replaces the pair's two files and nothing else.
    std::filesystem::remove_all(DataFolder(ws.programDir));
    std::filesystem::create_directory(DataFolder(ws.programDir));
    WriteBytes(Data("Foo.Dat"), "About\r\nAddress Book\r\n");
    WriteBytes(Data("Foo.Ini"), "[Images]\r\nIm1=6\r\n");
    // This has exactly the spelling used for the save but no settings file beside it. If the exact
    // name were preferred, its content would be overwritten.
    WriteBytes(Data("FOO.dat"), "someone else's");
    BuildSample();
    SaveLinksFile(ws, "FOO");
    EXPECT_EQ(ListFolder(DataFolder(ws.programDir)), (Files{"FOO.dat", "Foo.Dat", "Foo.Ini"}));
    EXPECT_EQ(ReadBytes(Data("FOO.dat")), "someone else's");
    Workspace again;
    again.programDir = ws.programDir;
    LoadLinksFile(again, prompts, "foo");
    EXPECT_EQ(Shape(again.document.Tree()), Shape(ws.document.Tree()));
}

TEST_F(LinksFileTest, TheInvalidLevelMessageQuotesAtMostTheStartOfAHugeLine) {
    // Three tabs after a node of level 0 cause the error, and the text is two million characters
    // long. The message may carry only the first 200 followed by dots.
    WriteBytes(Data("Big.Dat"), "About\r\n\t\t\t" + std::string(2'000'000, 'x') + "\r\n");
    WriteBytes(Data("Big.Ini"), "[Images]\r\n");
    try {
        LoadLinksFile(ws, prompts, "Big");
        FAIL() << "loaded";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Invalid level (3) for item \"" + std::string(200, 'x') + "...\"");
    }
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

using K = NodeKind;

// Entries kept off the page go into a section of their own, before "Images"; a file that keeps
// nothing off is written as it was, and one that no longer does loses the section.
TEST_F(LinksFileTest, EntriesKeptOffThePageHaveASectionOnlyWhileThereAreAny) {
    const std::string sample = QUILLORY_SAMPLE_DIR "/Data Files/Quillory.";
    const std::string ini = ReadBytes(sample + "Ini"), dat = ReadBytes(sample + "Dat");
    WriteBytes(Data("Mine.Ini"), ini);
    WriteBytes(Data("Mine.Dat"), dat);
    ws.fontFaces = {"Default", "DejaVu Sans", "DejaVu Serif"};
    LoadLinksFile(ws, prompts, "Mine");
    LinkTree& tree = ws.document.Tree();
    std::vector<LinkNode*> keep;
    std::string section = "[OffPage]\r\n";
    tree.ForEachInPreOrder([&](const LinkNode* n, int) {
        // A category, the second main link of each category, every person.
        const bool category = !n->Parent() && n != tree.TopLevel(0) && n->Kind() == K::Category;
        // A main link is a link title whose parent is a top-level node; minor links lie deeper.
        // Rows count from 0, so row 1 is the second child.
        const bool secondLink =
            n->Kind() == K::LinkTitle && n->Parent() && !n->Parent()->Parent() && n->Row() == 1;
        // A category is taken only while the list is still empty, so at most one gets in.
        if ((category && keep.empty()) || secondLink || n->Kind() == K::Person) {
            // The walk hands out const nodes, but the tree itself is not const, so casting this
            // away to mark the nodes later is allowed.
            keep.push_back(const_cast<LinkNode*>(n));
            // The expected entry is "N", the pre-order index and the text in the file's own
            // character set, in the order of the walk.
            section += "N" + std::to_string(tree.AbsoluteIndex(n)) + "=" +
                       InCharset(n->Text(), TextCharset::Windows1252) + "\r\n";
        }
    });
    // Guards against a sample with too few matching nodes, for which the checks below would prove
    // little.
    ASSERT_GE(keep.size(), 3u);
    for (LinkNode* n : keep)
        tree.SetOffPage(n, true);
    SaveLinksFile(ws, "Mine");
    // The marks live only in the settings file; the tree file must stay the same to the byte.
    EXPECT_EQ(ReadBytes(Data("Mine.Dat")), dat);
    const std::string saved = ReadBytes(Data("Mine.Ini"));
    EXPECT_NE(saved.find("\r\n" + section + "[Images]\r\n"), std::string::npos) << saved;

    Workspace loaded;
    loaded.programDir = ws.programDir;
    loaded.fontFaces = ws.fontFaces;
    LoadLinksFile(loaded, prompts, "Mine");
    std::vector<int> marked;
    loaded.document.Tree().ForEachInPreOrder([&](const LinkNode* n, int) {
        if (n->OffPage())
            marked.push_back(loaded.document.Tree().AbsoluteIndex(n));
    });
    std::vector<int> expected;
    for (LinkNode* n : keep)
        expected.push_back(tree.AbsoluteIndex(n));
    EXPECT_EQ(marked, expected);

    for (LinkNode* n : keep)
        tree.SetOffPage(n, false);
    SaveLinksFile(ws, "Mine");
    // With the last mark gone the section has to disappear together with its header.
    EXPECT_EQ(ReadBytes(Data("Mine.Ini")), ini);
}

// The section is in the file's character set, as every text of the settings file.
TEST_F(LinksFileTest, TheTextsOfEntriesKeptOffAreInTheFilesCharacterSet) {
    LinkTree& tree = ws.document.Tree();
    tree.BuildDefaultTree();
    // The text contains an equals sign and ends in a space. Only the first equals sign of the line
    // may split key from value, and the value may not be trimmed, or the text would no longer
    // match its node.
    LinkNode* cafe = tree.InsertBefore(tree.NodeAt(1), "Caf\xC3\xA9 = bar ", K::Category);
    tree.SetOffPage(cafe, true);
    SaveLinksFile(ws, "Mine");
    EXPECT_NE(ReadBytes(Data("Mine.Ini")).find("[OffPage]\r\nN1=Caf\xE9 = bar \r\n"),
              std::string::npos);
    Workspace loaded;
    loaded.programDir = ws.programDir;
    LoadLinksFile(loaded, prompts, "Mine");
    // The mark is set only if the text read from the section, once decoded, equals that of the
    // node.
    EXPECT_TRUE(loaded.document.Tree().NodeAt(1)->OffPage());

    // A text that does not fit Windows-1252 makes the file UTF-8, the section too.
    tree.SetText(cafe, "Caf\xC3\xA9 \xE2\x86\x92");
    SaveLinksFile(ws, "Mine");
    EXPECT_NE(ReadBytes(Data("Mine.Ini")).find("[OffPage]\r\nN1=Caf\xC3\xA9 \xE2\x86\x92\r\n"),
              std::string::npos);
    LoadLinksFile(loaded, prompts, "Mine");
    EXPECT_TRUE(loaded.document.Tree().NodeAt(1)->OffPage());
}

// A program that knows nothing of the section keeps it as it was while it edits the tree: the
// entries are then found by their texts, nearest to where they stood; what is no longer there,
// or is no entry, is kept off nowhere.
TEST_F(LinksFileTest, EntriesKeptOffAreFoundByTheirTextsWhenTheTreeChangedUnderThem) {
    // Category "Old" stood at index 1 and was deleted; all after it moved up by one.
    WriteBytes(Data("Mine.Dat"), "About\r\nGames\r\n\tChess\r\n\t\tchess.example\r\n\t\tNo Desc\r\n"
                                 "Misc\r\nMisc\r\nAddress Book\r\n\tAda\r\n\t\tada@example.org\r\n"
                                 "\t\tNo Desc\r\n");
    WriteBytes(Data("Mine.Ini"),
               "[OffPage]\r\nN2=Games\r\nN7=Misc\r\nN9=Ada\r\nN4=Gone\r\n"
               "N3=chess.example\r\nN11=No Desc\r\nN1=Games\r\nbad=Misc\r\n"
               "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=1\r\nIm3=2\r\nIm4=3\r\nIm5=0\r\n"
               "Im6=0\r\nIm7=6\r\nIm8=9\r\nIm9=10\r\nIm10=11\r\n");
    // Games is found at 1 instead of 2 and Ada at 8 instead of 9. "Misc" stands at 5 and 6, and 6
    // is nearer to 7. "Gone" matches nothing, "chess.example" and "No Desc" belong to address and
    // description nodes, and the key "bad" has no number.
    LoadLinksFile(ws, prompts, "Mine");
    std::vector<std::string> marked;
    ws.document.Tree().ForEachInPreOrder([&](const LinkNode* n, int) {
        if (n->OffPage())
            marked.push_back(std::to_string(ws.document.Tree().AbsoluteIndex(n)) + " " +
                             std::string(n->Text()));
    });
    // The second Misc, nearer to 7; "Games" named twice is kept off once.
    EXPECT_EQ(marked, (std::vector<std::string>{"1 Games", "6 Misc", "8 Ada"}));
    // The next save writes the section from the marks in the tree, so the indices are current
    // again and the lines that matched nothing are dropped.
    SaveLinksFile(ws, "Mine");
    EXPECT_NE(ReadBytes(Data("Mine.Ini")).find("[OffPage]\r\nN1=Games\r\nN6=Misc\r\nN8=Ada\r\n["),
              std::string::npos);
}

// An export holds the whole links file, whatever the page shows.
TEST_F(LinksFileTest, AnExportKeepsTheEntriesKeptOffThePage) {
    BuildSample();
    // Marking a category or a person could also hide what lies below it, so the texts checked
    // include their links, a minor link's address and the e-mail address.
    ws.document.Tree().SetOffPage(test::Find(ws.document.Tree(), "Games"), true);
    ws.document.Tree().SetOffPage(test::Find(ws.document.Tree(), "Ada"), true);
    for (const char* file : {"out.html", "out.xbel", "out.md"}) {
        ExportBookmarks(ws, dir.path() + file);
        const std::string exported = ReadBytes(dir.path() + file);
        for (const char* text :
             {"Games", "Chess", "Puzzles", "https://chess.example/p", "Ada", "ada@example.org"})
            EXPECT_NE(exported.find(text), std::string::npos) << file << ": " << text;
    }
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

// Many entries kept off, of few texts, all moved one place on by a program that kept the section
// as it was: each is found again where it went, and the load stays about as fast as without them.
TEST_F(LinksFileTest, ManyEntriesKeptOffAreFoundAgainInLinearTime) {
    using Clock = std::chrono::steady_clock;
    MakeLinksFile(ws, "Big", 300000);
    LinkTree& tree = ws.document.Tree();
    std::vector<LinkNode*> marked;
    tree.ForEachInPreOrder([&](const LinkNode* n, int) {
        // Thousands of minor links share one text, which is the hard case for a search by text;
        // every seventh category adds texts that occur once.
        if (n->Text() == "Minor" || (n->Kind() == K::Category && n->Row() % 7 == 1))
            marked.push_back(const_cast<LinkNode*>(n));
    });
    // About 2,480 categories with ten minor links each give some 24,800 marks, so a much smaller
    // number means the tree is not what the test needs.
    ASSERT_GT(marked.size(), 20000u);
    for (LinkNode* n : marked)
        tree.SetOffPage(n, true);
    SaveLinksFile(ws, "Big");
    const std::string ini = ReadBytes(Data("Big.Ini"));
    const std::size_t from = ini.find("[OffPage]\r\n"), to = ini.find("[Images]\r\n");
    // A section that is not found gives npos, the largest value, so its absence fails here too.
    ASSERT_LT(from, to);
    const std::string section = ini.substr(from, to - from);

    // The tree as the other program saved it: a category more at the top, the section as it was.
    for (LinkNode* n : marked)
        tree.SetOffPage(n, false);
    // One node in front moves all marked nodes on by one, while the saved section keeps the old
    // numbers. An entry at old index 100 is now at 101, and the next node with the text "Minor" is
    // about twelve places away, so the nearest match is the right one.
    tree.InsertBefore(tree.NodeAt(1), "New");
    SaveLinksFile(ws, "Big");
    Workspace plain;
    plain.programDir = ws.programDir;
    auto start = Clock::now();
    // This load of the same tree without the section is the measure for the second one.
    LoadLinksFile(plain, prompts, "Big");
    const double withoutSection = std::chrono::duration<double>(Clock::now() - start).count();
    std::string moved = ReadBytes(Data("Big.Ini"));
    // The old section goes back to its usual place, directly ahead of "Images".
    moved.insert(moved.find("[Images]\r\n"), section);
    WriteBytes(Data("Big.Ini"), moved);

    Workspace loaded;
    loaded.programDir = ws.programDir;
    start = Clock::now();
    LoadLinksFile(loaded, prompts, "Big");
    const double withSection = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<int> expected, found;
    for (LinkNode* n : marked)
        expected.push_back(tree.AbsoluteIndex(n));
    loaded.document.Tree().ForEachInPreOrder([&](const LinkNode* n, int) {
        if (n->OffPage())
            found.push_back(loaded.document.Tree().AbsoluteIndex(n));
    });
    // Both lists are in pre-order, so they compare element by element and show that each mark
    // landed on the very node it came from.
    EXPECT_EQ(found, expected);
    // Searching all nodes of the same text for each entry would grow with the square of their
    // number and go far past this limit. A load of 0.4 s without the section allows 1.7 s with it.
    EXPECT_LT(withSection, 3 * withoutSection + 0.5)
        << "without: " << withoutSection << " s, with: " << withSection << " s";
}

} // namespace
} // namespace quillory
