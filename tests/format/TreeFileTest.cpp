#include "format/TreeFile.h"

#include "TestSupport.h"

#include "model/Error.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using test::ListFolder;
using test::TempDir;

void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The tree in pre-order, one "level:text" per node: the levels in pre-order fix the shape.
std::vector<std::string> Outline(const LinkTree& tree) {
    std::vector<std::string> lines;
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const LinkNode* node = tree.NodeAt(i);
        lines.push_back(std::to_string(LinkTree::Level(node)) + ":" + std::string(node->Text()));
    }
    return lines;
}

std::vector<std::string> OutlineOf(std::string_view text) {
    LinkTree tree;
    ReadTreeText(tree, text);
    return Outline(tree);
}

std::string WriteToFile(const LinkTree& tree, const std::string& path) {
    AtomicFile out(path, "Cannot create file " + path);
    WriteTreeFile(tree, out);
    out.Commit();
    return ReadWholeFile(path).value_or("<unreadable>");
}

using Outlines = std::vector<std::string>;

// --- Reading ----------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string text;
    Outlines expected;
};

class TreeFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TreeFileRead, BuildsTheTree) {
    EXPECT_EQ(OutlineOf(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TreeFileLineEnds, TreeFileRead,
    ::testing::Values(ReadCase{"CrLf", "A\r\n\tB\r\nC\r\n", {"0:A", "1:B", "0:C"}},
                      ReadCase{"Lf", "A\n\tB\nC\n", {"0:A", "1:B", "0:C"}},
                      ReadCase{"Cr", "A\r\tB\rC\r", {"0:A", "1:B", "0:C"}},
                      ReadCase{"Mixed", "A\r\n\tB\n\tC\rD", {"0:A", "1:B", "1:C", "0:D"}},
                      ReadCase{"NoFinalLineEnd", "A\r\nB", {"0:A", "0:B"}},
                      ReadCase{"NothingAfterTheLastLineEnd", "A\r\n", {"0:A"}},
                      // CR then CR LF: an empty line between; LF then CR is two line ends, not one.
                      ReadCase{"CrBeforeCrLf", "A\r\r\nB", {"0:A", "0:", "0:B"}},
                      ReadCase{"LfBeforeCr", "A\n\rB", {"0:A", "0:", "0:B"}},
                      ReadCase{"OnlyALineEnd", "\r\n", {"0:"}}, ReadCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    TreeFileNul, TreeFileRead,
    ::testing::Values(ReadCase{"EndsTheText", "A\r\nB\0C\r\n\tD\r\n"s, {"0:A", "0:B"}},
                      ReadCase{"AfterALineEnd", "A\r\n\0B\r\n"s, {"0:A"}},
                      ReadCase{"AfterACr", "A\r\0\nB\r\n"s, {"0:A"}},
                      ReadCase{"First", "\0A\r\n"s, {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    TreeFileLevels, TreeFileRead,
    ::testing::Values(
        ReadCase{
            "SpacesCountLikeTabs", "A\n B\n\t C\n  D\n \tE", {"0:A", "1:B", "2:C", "2:D", "2:E"}},
        ReadCase{"TabSpaceText", "A\n\tB\n\t x", {"0:A", "1:B", "2:x"}},
        // The first line is top-level whatever its indent; the second compares with 0.
        ReadCase{"IndentedFirstLine", "\t\tA\n\tB\nC", {"0:A", "1:B", "0:C"}},
        ReadCase{"SameLevel", "A\n\tB\n\tC\n\tD", {"0:A", "1:B", "1:C", "1:D"}},
        ReadCase{"Climbing",
                 "A\n\tB\n\t\tC\n\t\t\tD\n\tE\n\t\tF\n\t\t\tG\nH\n\tI",
                 {"0:A", "1:B", "2:C", "3:D", "1:E", "2:F", "3:G", "0:H", "1:I"}},
        ReadCase{"EmptyLineIsATopLevelNode", "A\n\tB\n\nC", {"0:A", "1:B", "0:", "0:C"}},
        ReadCase{"BlankLineIsAnEmptyChild", "A\n\t\nB", {"0:A", "1:", "0:B"}},
        ReadCase{
            "TextKeptWhole",
            "Trailing blanks  \t\nInner\tTAB and  spaces\n\t8-bit \xE9\xFF\x80\x01",
            {"0:Trailing blanks  \t", "0:Inner\tTAB and  spaces", "1:8-bit \xE9\xFF\x80\x01"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TreeFileReadShape, NodesHangUnderTheRightParents) {
    LinkTree tree;
    ReadTreeText(tree, "A\n\tB\n\t\tC\n\tD\nE\n");
    ASSERT_EQ(tree.TopLevelCount(), 2);
    const LinkNode* a = tree.TopLevel(0);
    ASSERT_EQ(a->ChildCount(), 2);
    EXPECT_EQ(a->Child(0)->Text(), "B");
    EXPECT_EQ(a->Child(0)->Child(0)->Text(), "C");
    EXPECT_EQ(a->Child(1)->Text(), "D");
    EXPECT_EQ(tree.TopLevel(1)->Text(), "E");
    for (int i = 0; i < tree.NodeCount(); ++i)
        EXPECT_EQ(tree.NodeAt(i)->Kind(), NodeKind::Category);
}

TEST(TreeFileReadErrors, LevelJumpStopsTheReadAndKeepsEarlierNodes) {
    struct Case {
        std::string text;
        std::string message;
        Outlines kept;
    };
    const Case cases[] = {
        {"A\n\t\tx\nB\n", "Invalid level (2) for item \"x\"", {"0:A"}},
        {"A\n\tB\n\t\t\t\tdeep text  \n\tC\n",
         "Invalid level (4) for item \"deep text  \"",
         {"0:A", "1:B"}},
        // the first line counts as level 0, whatever its indent
        {"\t\tA\n\t\tB\n", "Invalid level (2) for item \"B\"", {"0:A"}},
        {"A\n \t \"quoted\"\n", "Invalid level (3) for item \"\"quoted\"\"", {"0:A"}},
    };
    for (const Case& c : cases) {
        LinkTree tree;
        try {
            ReadTreeText(tree, c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(Outline(tree), c.kept) << c.text;
    }
}

TEST(TreeFileReadErrors, UnreadableFileEmptiesTheTreeAndFails) {
    TempDir dir;
    fs::create_directory(dir.File("Folder.Dat"));
    for (const std::string& path : {dir.File("Missing.Dat"), dir.File("Folder.Dat")}) {
        LinkTree tree;
        tree.BuildDefaultTree();
        try {
            ReadTreeFile(tree, path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
        EXPECT_EQ(tree.NodeCount(), 0) << path;
    }
}

TEST(TreeFileReadFile, ReplacesTheTree) {
    TempDir dir;
    const std::string path = dir.File("Links.Dat");
    PutFile(path, "About\r\nNews\r\n\tPaper\r\nAddress Book\r\n");
    LinkTree tree;
    tree.BuildDefaultTree();
    ReadTreeFile(tree, path);
    EXPECT_EQ(Outline(tree), (Outlines{"0:About", "0:News", "1:Paper", "0:Address Book"}));
}

// Lines at levels 0, 1, 2, 1, 0 ... until text is size - 1 long, then end, whose first byte
// stands at size - 1.
void LinesUpTo(std::string& text, std::size_t size, std::string_view end) {
    for (int i = 0; text.size() + 80 < size - 1; ++i)
        text += std::string(std::size_t(i % 4 == 3 ? 1 : i % 4), '\t') + "line " +
                std::to_string(i) + std::string(std::size_t(i % 37), '.') + (i % 2 ? "\n" : "\r\n");
    text += std::string(size - 1 - text.size() - 2, '-') + "\r\n";
    text += end;
}

TEST(TreeFileReadFile, NodesMadeAsTheBytesComeInAreThoseOfTheWholeText) {
    // The bytes come in pieces of a MiB: a CR LF, a CR alone and a long line meet their ends.
    constexpr std::size_t Piece = std::size_t{1} << 20;
    std::string text;
    LinesUpTo(text, Piece, "\r\n");
    LinesUpTo(text, 2 * Piece, "\rB\r\n");
    LinesUpTo(text, 3 * Piece - Piece / 2, std::string(Piece, 'L') + "\r\nlast");
    TempDir dir;
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high);
        const std::string bytes = high ? text + " caf\xE9" : text;
        const std::string path = dir.File("Links.Dat");
        PutFile(path, bytes);
        IncomingFile file;
        std::thread reading([&] { file.Read(path); });
        LinkTree tree;
        const bool highBytes = ReadTreeFile(tree, file, path, false).highBytes;
        reading.join();
        EXPECT_EQ(highBytes, high);
        EXPECT_EQ(Outline(tree), OutlineOf(bytes));
        EXPECT_EQ(tree.NodeAt(tree.NodeCount() - 1)->Text(), high ? "last caf\xE9" : "last");
    }
}

// --- Writing ----------------------------------------------------------------------------------

TEST(TreeFileWrite, LevelTabsTextCrLfInPreOrder) {
    LinkTree tree;
    tree.AddChild(nullptr, "About");
    LinkNode* category = tree.AddChild(nullptr, "Caf\xE9 Search  ");
    LinkNode* link = tree.AddChild(category, "Engine", NodeKind::LinkTitle);
    tree.AddChild(link, "http://search.example/?q=a&b", NodeKind::LinkAddress);
    tree.AddChild(link, "Finds things", NodeKind::LinkDescription);
    LinkNode* minor = tree.AddChild(link, "Advanced", NodeKind::LinkTitle);
    tree.AddChild(minor, "http://search.example/adv", NodeKind::LinkAddress);
    tree.AddChild(nullptr, "Address Book", NodeKind::AddressBook);

    TempDir dir;
    const std::string bytes = WriteToFile(tree, dir.File("Links.Dat"));
    EXPECT_EQ(bytes, "About\r\n"
                     "Caf\xE9 Search  \r\n"
                     "\tEngine\r\n"
                     "\t\thttp://search.example/?q=a&b\r\n"
                     "\t\tFinds things\r\n"
                     "\t\tAdvanced\r\n"
                     "\t\t\thttp://search.example/adv\r\n"
                     "Address Book\r\n");

    LinkTree back;
    ReadTreeFile(back, dir.File("Links.Dat"));
    EXPECT_EQ(Outline(back), Outline(tree));
}

TEST(TreeFileWrite, EmptyTreeWritesAnEmptyFile) {
    TempDir dir;
    const std::string path = dir.File("Links.Dat");
    PutFile(path, "old content\r\n");
    EXPECT_EQ(WriteToFile(LinkTree(), path), "");
}

// A long Windows-1252 file: a text of high bytes comes out in its Windows-1252 form wherever it
// stands, and one that does not fit is found wherever it stands.
TEST(TreeFileWrite, Windows1252TextsAnywhereInALongFile) {
    struct Case {
        const char* name;
        std::string text;
        std::string stored; // empty: does not fit
    } cases[] = {
        {"fits", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80"},
        {"a character outside the set", "Zh \xD0\x96", ""},
        {"a character cut short at the text's end", "Caf\xC3", ""},
        {"a text starting inside a character", "\xA9 Caf", ""},
    };
    constexpr int Count = 20000; // several times what is written at once
    for (const Case& c : cases)
        for (const int at : {0, Count / 2, Count - 1}) {
            SCOPED_TRACE(std::string(c.name) + " at node " + std::to_string(at));
            LinkTree tree;
            std::string expected;
            LinkNode* category = nullptr;
            for (int i = 0; i < Count; ++i) {
                const bool odd = i == at;
                const std::string text = odd ? c.text : "Node " + std::to_string(i) + " \xC3\xBC";
                const int level = i % 10 == 0 ? 0 : 1;
                if (level == 0)
                    category = tree.AddChild(nullptr, text);
                else
                    tree.AddChild(category, text, NodeKind::LinkTitle);
                expected += std::string(static_cast<std::size_t>(level), '\t') +
                            (odd ? c.stored : "Node " + std::to_string(i) + " \xFC") + "\r\n";
            }
            TempDir dir;
            AtomicFile out(dir.File("Links.Dat"), "Cannot create file");
            const bool fits = WriteTreeFile(tree, out, TextCharset::Windows1252);
            EXPECT_EQ(fits, !c.stored.empty());
            if (fits) {
                out.Commit();
                EXPECT_EQ(ReadWholeFile(dir.File("Links.Dat")), expected);
            }
        }
}

// --- Scale ------------------------------------------------------------------------------------

TEST(TreeFileScale, VeryDeepTreeReadsAndWritesBackIdentically) {
    constexpr int Depth = 15000;
    std::string text;
    text.reserve(static_cast<std::size_t>(Depth) * (Depth + 1) / 2 + Depth * 10u);
    for (int level = 0; level < Depth; ++level) {
        text.append(static_cast<std::size_t>(level), '\t');
        text += "L" + std::to_string(level) + "\r\n";
    }
    TempDir dir;
    const std::string in = dir.File("Deep.Dat");
    const std::string out = dir.File("Written.Dat");
    PutFile(in, text);

    LinkTree tree;
    ReadTreeFile(tree, in);
    ASSERT_EQ(tree.NodeCount(), Depth);
    EXPECT_EQ(LinkTree::Level(tree.NodeAt(Depth - 1)), Depth - 1);
    EXPECT_TRUE(WriteToFile(tree, out) == text) << "written file differs";
}

// A links file as users grow them: categories of main links, each with its address and
// description, some with minor links; cut at exactly `nodes` lines.
std::string RealisticTreeText(int nodes) {
    std::string text;
    int lines = 0;
    const auto line = [&](int level, const std::string& s) {
        if (lines++ < nodes)
            text.append(static_cast<std::size_t>(level), '\t').append(s).append("\r\n");
    };
    line(0, "About");
    for (int cat = 0; lines < nodes; ++cat) {
        line(0, "Category " + std::to_string(cat));
        for (int main = 0; main < 12; ++main) {
            const std::string id = std::to_string(cat) + "-" + std::to_string(main);
            line(1, "Main link " + id);
            line(2, "http://www.example.com/links/" + id + "/index.html");
            line(2, "What this site offers, in a sentence of ordinary length " + id);
            if (main % 4 == 0)
                for (int minor = 0; minor < 2; ++minor) {
                    line(2, "Minor link " + id + "." + std::to_string(minor));
                    line(3, "http://www.example.com/links/" + id + "/more.html");
                    line(3, "No Desc");
                }
        }
    }
    return text;
}

// The time to read the tree file and write it out again. The flush to the disk at the end of
// the write is left out: it measures the disk, not the program.
// The time to read the tree file into `copies` trees, all kept until the end, and to write each
// out again. Ten small trees take as much fresh memory as one ten times their size, so the
// system's cost of first touching memory, which has nothing to do with the program's algorithms,
// weighs on both sizes alike. The flush to the disk at the end of each write is left out: it
// measures the disk, not the program.
double SecondsToReadAndWrite(const std::string& text, int copies, const TempDir& dir) {
    const std::string in = dir.File("In.Dat");
    const std::string out = dir.File("Out.Dat");
    PutFile(in, text);
    std::vector<std::unique_ptr<LinkTree>> trees;
    std::chrono::duration<double> elapsed{};
    for (int c = 0; c < copies; ++c) {
        const auto start = std::chrono::steady_clock::now();
        trees.push_back(std::make_unique<LinkTree>());
        ReadTreeFile(*trees.back(), in);
        AtomicFile file(out, "Cannot create file " + out);
        WriteTreeFile(*trees.back(), file);
        elapsed += std::chrono::steady_clock::now() - start;
        file.Commit();
        EXPECT_TRUE(ReadWholeFile(out) == text) << "written file differs";
    }
    return elapsed.count();
}

double BestOfThree(const std::string& text, int copies, const TempDir& dir) {
    double best = SecondsToReadAndWrite(text, copies, dir);
    for (int i = 0; i < 2; ++i)
        best = std::min(best, SecondsToReadAndWrite(text, copies, dir));
    return best;
}

TEST(TreeFileScale, TimeGrowsLinearlyWithTheNodeCount) {
    TempDir dir;
    const std::string small = RealisticTreeText(100'000);
    const std::string large = RealisticTreeText(1'000'000);
    // Ten files of 100,000 nodes against one of 1,000,000: linear work takes about as long for
    // both, and work that grows with the square of the size ten times as long. The margin is for
    // the caches, which hold much of a small tree and little of a large one. Best of three
    // each, so that one slow run on a busy machine decides nothing.
    const double smallTime = BestOfThree(small, 10, dir);
    const double largeTime = BestOfThree(large, 1, dir);
    EXPECT_LT(largeTime, 5 * smallTime)
        << "10 x 100,000 nodes: " << smallTime << " s; 1,000,000 nodes: " << largeTime << " s";
}

} // namespace
} // namespace quillory
