// The placement of imported bookmarks: into a new links file and into one that holds some of the
// links already, as one change for Undo, with its report.
#include "TestSupport.h"
#include "TreeHelpers.h"

#include "bookmarks/Bookmarks.h"
#include "bookmarks/Placement.h"
#include "document/Document.h"
#include "document/ImportExport.h"
#include "document/LinksFile.h"
#include "model/Error.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillory {
namespace {

using test::Render;
using test::Row;
using test::ScriptedPrompts;
using test::Shown;
using test::TempDir;
using test::WriteBytes;

constexpr auto Header = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n"
                        "<H1>Bookmarks</H1>\n";

std::string Bookmark(std::string_view title, std::string_view address) {
    return "<DT><A HREF=\"" + std::string(address) + "\">" + std::string(title) + "</A>\n";
}
std::string Folder(std::string_view title, const std::string& inside) {
    return "<DT><H3>" + std::string(title) + "</H3>\n<DL><p>\n" + inside + "</DL><p>\n";
}
std::string File(const std::string& body) {
    return std::string(Header) + "<DL><p>\n" + body + "</DL><p>\n";
}

ImportReport PlaceInto(LinkTree& tree, const std::string& file,
                       DuplicateLinks duplicates = DuplicateLinks::Skip) {
    const Placement placement = PlaceBookmarks(ReadHtmlBookmarks(file), tree, duplicates);
    ApplyUnrecorded(PlacementCommand(tree, placement));
    return placement.report;
}

// Links keep web and e-mail addresses; the rest is left out and counted.
TEST(Placement, KeepsWebAndMailAddressesAndLeavesOutTheRest) {
    const struct {
        const char* address;
        bool kept;
    } addresses[] = {
        {"https://a.example/", true},
        {"HTTP://b.example/", true},
        {"ftp://files.example/", true},
        {"mailto:ada@example.org", true},
        {"place:sort=8", false},
        {"javascript:alert(1)", false},
        {"chrome://settings/", false},
        {"about:config", false},
        {"file:///home/ann/x.html", false},
        {"?Z-mb0g", false},
        {"www.example.com", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& a : addresses) {
        SCOPED_TRACE(a.address);
        LinkTree tree;
        tree.BuildDefaultTree();
        const ImportReport report = PlaceInto(tree, File(Bookmark("T", a.address)));
        EXPECT_EQ(report.mainLinks, a.kept ? 1 : 0);
        EXPECT_EQ(report.leftOut, a.kept ? 0 : 1);
        EXPECT_EQ(report.leftOutExample, a.kept ? "" : a.address);
        EXPECT_EQ(Render(tree, Shown::Shape),
                  a.kept ? "About Other Bookmarks(T) Address Book" : "About Address Book");
    }
}

// The numbers of the report and its text, for a Firefox export with all a links file cannot hold.
TEST(Placement, TheReportCountsWhatTheImportFindsMakesAndLeavesOut) {
    const std::string file =
        std::string(Header) +
        "<DL><p>\n"
        "<DT><A HREF=\"place:sort=8\" ADD_DATE=\"1\">Most Visited</A>\n<HR>\n"
        "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\" ADD_DATE=\"2\">Bookmarks Toolbar</H3>\n<DL><p>\n"
        "<DT><A HREF=\"https://qt.example/\" TAGS=\"ui,c++\" ICON=\"data:x\">Qt</A>\n"
        "<DT><H3>Qt</H3>\n<DL><p>\n" +
        Bookmark("Widgets", "https://w.example/") + "</DL><p>\n" +
        Folder("Tools", Folder("Editors", Bookmark("Kate", "https://kate.example/")) +
                            Folder("Empty", "<HR>\n")) +
        "</DL><p>\n" + Folder("Address Book", Bookmark("Ada", "mailto:ada@example.org")) +
        "</DL><p>\n";
    LinkTree tree;
    tree.BuildDefaultTree();
    const ImportReport report = PlaceInto(tree, file);
    EXPECT_EQ(Render(tree, Shown::Shape), "About Bookmarks Toolbar(Qt(Widgets)) Bookmarks Toolbar "
                                          "/ Tools / Editors(Kate) Address Book(Ada)");
    EXPECT_EQ(report.bookmarks, 5);
    EXPECT_EQ(report.folders, 6);
    EXPECT_EQ(report.newCategories, 2);
    EXPECT_EQ(report.mainLinks, 2);
    EXPECT_EQ(report.minorLinks, 1);
    EXPECT_EQ(report.persons, 1);
    EXPECT_EQ(report.nestedFolders, 1);
    EXPECT_EQ(report.leftOut, 1);
    EXPECT_EQ(report.emptyFolders, 1);
    EXPECT_EQ(report.separators, 2);
    EXPECT_EQ(report.tags, 2);
    EXPECT_EQ(report.icons, 1);
    EXPECT_EQ(report.dated, 2);
    EXPECT_EQ(ImportReportText(report),
              "Found 5 bookmarks in 6 folders.\n"
              "Into the links file: 2 new categories, 2 main links, 1 minor link and 1 person.\n"
              "1 folder within a folder becomes a category named by its folder path, such as "
              "\"Bookmarks Toolbar / Tools / Editors\".\n"
              "1 address that is no web or e-mail address is left out, such as "
              "\"place:sort=8\".\n"
              "1 empty folder and 2 separators are dropped.\n"
              "A links file holds no tags, icons or dates: 2 tags, 1 icon and 2 dates are not "
              "imported.");
}

// A links file holding some of the links already: About, Tools (Editor, Qt), Games, and the
// address book with Ada.
void BuildExisting(LinkTree& tree) {
    using K = NodeKind;
    test::Build(tree, {{0, "About", K::Category},
                       {0, "Tools", K::Category},
                       {1, "Editor", K::LinkTitle},
                       {2, "https://editor.example/", K::LinkAddress},
                       {2, "No Desc", K::LinkDescription},
                       {1, "Qt", K::LinkTitle},
                       {2, "https://qt.example", K::LinkAddress},
                       {2, "Toolkit", K::LinkDescription},
                       {0, "Games", K::Category},
                       {0, "Address Book", K::AddressBook},
                       {1, "Ada", K::Person},
                       {2, "ada@example.org", K::EmailAddress},
                       {2, "No Desc", K::PersonDescription}});
}

// The import into that file: Tools in other letter case with a link the file has (http against
// https, a slash at the end), a new one, Qt again with a folder of minor links; a new folder; the
// address book with Ada again and Bo.
const std::string MergedFile =
    File(Folder("TOOLS", Bookmark("Editor again", "http://editor.example") +
                             Bookmark("New Tool", "https://new.example/") +
                             Bookmark("Qt", "https://qt.example/") +
                             Folder("Qt", Bookmark("Widgets", "https://w.example/"))) +
         Folder("Fresh", Bookmark("F1", "https://f1.example/")) +
         Folder("Address Book", Bookmark("Ada", "mailto:ada@example.org") +
                                    Bookmark("Bo", "mailto:bo@example.org")));

struct MergeCase {
    DuplicateLinks duplicates;
    std::string shape;
    int present, mainLinks, persons;
    std::string duplicatesLine;
};

class Merge : public ::testing::TestWithParam<MergeCase> {};

// One change for Undo: undone, the tree is as it was, selection and expansion too; redone, the
// import again.
TEST_P(Merge, AddsToTheOpenFileAsOneUndoableChange) {
    LinksDocument document;
    BuildExisting(document.Tree());
    const std::string before = test::Dump(document.Tree());
    const Placement placement =
        PlaceBookmarks(ReadHtmlBookmarks(MergedFile), document.Tree(), GetParam().duplicates);
    document.Apply(PlacementCommand(document.Tree(), placement));
    EXPECT_EQ(Render(document.Tree(), Shown::Shape), GetParam().shape);
    const std::string after = test::Dump(document.Tree());
    EXPECT_EQ(document.Changes().Count(), 1u);
    EXPECT_EQ(document.Changes().UndoLabel(), "Import Bookmarks");

    const ImportReport& report = placement.report;
    EXPECT_EQ(report.present, GetParam().present);
    EXPECT_EQ(report.mainLinks, GetParam().mainLinks);
    EXPECT_EQ(report.minorLinks, 1);
    EXPECT_EQ(report.persons, GetParam().persons);
    EXPECT_EQ(report.newCategories, 1);
    EXPECT_EQ(report.joinedCategories, 1);
    const std::string text = ImportReportText(report);
    EXPECT_NE(text.find("1 category of the links file takes new links at its end."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(GetParam().duplicatesLine), std::string::npos) << text;

    document.Undo();
    EXPECT_EQ(test::Dump(document.Tree()), before);
    EXPECT_FALSE(document.IsModified());
    document.Redo();
    EXPECT_EQ(test::Dump(document.Tree()), after);
}

INSTANTIATE_TEST_SUITE_P(
    Placement, Merge,
    ::testing::Values(
        // Skipped: the minor links of Qt, which the file has, go to the Qt already there.
        MergeCase{DuplicateLinks::Skip,
                  "About Tools(Editor Qt(Widgets) New Tool) Games Fresh(F1) Address Book(Ada Bo)",
                  3, 2, 1, "3 links are in the links file already: left out."},
        MergeCase{DuplicateLinks::Add,
                  "About Tools(Editor Qt Editor again New Tool Qt(Widgets)) Games Fresh(F1) "
                  "Address Book(Ada Ada Bo)",
                  3, 4, 2, "3 links are in the links file already: added all the same."}),
    [](const auto& info) { return info.index == 0 ? "Skip" : "Add"; });

// Nothing new: no change at all, and nothing for Undo.
// A new links file is laid out at once: the same nodes, kinds and texts as the change applied to
// the default tree gives, every node open, with folders in folders, minor links, persons and a
// text that is empty or cut to one line.
TEST(Placement, ANewFileIsLaidOutAsTheChangeWouldLeaveTheDefaultTree) {
    const std::string file = File(
        "<DT><A HREF=\"https://qt.example/\">Qt</A>\n<DD>Line one\n   line two\n"
        "<DT><H3>Qt</H3>\n<DL><p>\n" +
        Bookmark("", "https://w.example/") + "</DL><p>\n" +
        Folder("Tools", Folder("Editors", Bookmark("Kate &amp; co", "https://kate.example/"))) +
        Bookmark("Loose", "https://loose.example/") +
        Folder("Address Book", Bookmark("Ada", "mailto:ada@example.org")));
    LinkTree changed;
    changed.BuildDefaultTree();
    const ImportReport report = PlaceInto(changed, file);
    changed.ExpandAll();

    LinkTree laidOut;
    laidOut.AddChild(nullptr, "What was there before");
    laidOut.BuildDefaultTree();
    Placement placement = PlaceBookmarks(ReadHtmlBookmarks(file), laidOut);
    BuildPlacedTree(laidOut, std::move(placement));

    EXPECT_EQ(report.Added(), 5);
    EXPECT_EQ(test::Dump(laidOut), test::Dump(changed));
    EXPECT_EQ(test::Shape(laidOut), test::Shape(changed));
    EXPECT_EQ(laidOut.NodeCount(), changed.NodeCount());
}

TEST(Placement, AnImportOfLinksTheFileHoldsMakesNoChange) {
    LinkTree tree;
    BuildExisting(tree);
    const Placement placement = PlaceBookmarks(
        ReadHtmlBookmarks(File(Folder("Games", Bookmark("Editor", "https://editor.example")))),
        tree);
    EXPECT_EQ(placement.report.present, 1);
    EXPECT_EQ(placement.report.Added(), 0);
    EXPECT_EQ(ImportReportText(placement.report),
              "Found 1 bookmark in 1 folder.\nNothing new for the links file.\n1 link is in the "
              "links file already: left out.");
    EXPECT_EQ(PlacementCommand(tree, placement), nullptr);
}

// Import Bookmarks into This File on a loaded links file: the preview sees the report for either
// choice before anything changes, its choice is the one made, a preview that stops changes
// nothing, and the closing message is the report.
struct IntoFileFixture : ::testing::Test {
    TempDir dir;
    Workspace ws;
    ScriptedPrompts prompts;
    const std::string path = dir.path() + "bookmarks.html";

    IntoFileFixture() {
        std::filesystem::copy(QUILLORY_SAMPLE_DIR, dir.path(),
                              std::filesystem::copy_options::recursive);
        ws.programDir = dir.path();
        ws.fontFaces = {"Default"};
        StartUpLoad(ws, prompts);
        prompts.log.clear();
        BuildExisting(ws.document.Tree());
        WriteBytes(path, MergedFile);
    }
};

TEST_F(IntoFileFixture, ThePreviewShowsTheReportAndMakesTheChoice) {
    const std::string before = Render(ws.document.Tree());
    std::vector<std::string> seen;
    const ImportPreview stop = [&](bool into, const ImportReportFor& reportFor,
                                   DuplicateLinks& duplicates) {
        EXPECT_TRUE(into);
        EXPECT_EQ(duplicates, DuplicateLinks::Skip);
        seen.push_back(ImportReportText(reportFor(DuplicateLinks::Skip)));
        seen.push_back(ImportReportText(reportFor(DuplicateLinks::Add)));
        return false;
    };
    EXPECT_FALSE(ImportBookmarksInto(ws, prompts, path, stop));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].find("left out."), std::string::npos);
    EXPECT_NE(seen[1].find("added all the same."), std::string::npos);
    EXPECT_EQ(Render(ws.document.Tree()), before);
    EXPECT_FALSE(ws.document.Changes().CanUndo());
    EXPECT_TRUE(prompts.log.empty());

    const ImportPreview add = [&](bool, const ImportReportFor&, DuplicateLinks& duplicates) {
        duplicates = DuplicateLinks::Add;
        return true;
    };
    EXPECT_TRUE(ImportBookmarksInto(ws, prompts, path, add));
    EXPECT_EQ(prompts.log, std::vector<std::string>{"message: " + seen[1]});
    EXPECT_TRUE(ws.document.IsModified());
    EXPECT_EQ(ws.document.Changes().UndoLabel(), "Import Bookmarks");
    ws.document.Undo();
    EXPECT_EQ(Render(ws.document.Tree()), before);
}

TEST_F(IntoFileFixture, AFileWithoutBookmarksAddsNothing) {
    WriteBytes(path, "just some text\n");
    const std::string before = Render(ws.document.Tree());
    EXPECT_FALSE(ImportBookmarksInto(ws, prompts, path));
    EXPECT_EQ(prompts.log, std::vector<std::string>{"message: No Bookmarks Found in " + path +
                                                    " - Nothing Imported"});
    EXPECT_EQ(Render(ws.document.Tree()), before);
    EXPECT_THROW(ImportBookmarksInto(ws, prompts, dir.path() + "missing.html"), Error);
}

} // namespace
} // namespace quillory
