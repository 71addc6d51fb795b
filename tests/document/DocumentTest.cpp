/*
 * Checks how a document's modified flag, undo history and settings edits hold up against the save,
 * load, new and switch commands. The fixture starts a workspace on two listed links files in a
 * temporary folder. A test then edits the tree or a settings field, runs undo, redo or a file
 * command, and compares the flag, the history and the values in memory with what it expects. Two
 * tests also load the saved file into a second workspace, so that what they compare has been
 * through the disk.
 */
#include "TestSupport.h"

#include "document/Document.h"
#include "document/FileCommands.h"
#include "document/LinksFile.h"
#include "model/Error.h"
#include "model/TreeEdits.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillory {
namespace {

using test::ScriptedPrompts;
using test::TempDir;

// Leaves a test on Mine, the first of the two listed files, holding the default tree, with no
// unsaved change and an empty prompt log.
struct DocumentTest : ::testing::Test {
    TempDir dir;
    Workspace ws;
    ScriptedPrompts prompts;

    DocumentTest() {
        ws.programDir = dir.path();
        ws.fontFaces = {"Arial"};
        std::filesystem::create_directory(DataFolder(ws.programDir));
        test::WriteBytes(ConfigFilePath(ws.programDir), "[LnkFiles]\r\nn1=Mine\r\nn2=Other\r\n");
        StartUpLoad(ws, prompts); // both missing: each starts as the default tree, saved
        prompts.log.clear();
    }

    // The default tree counts as About, then Address Book, so node 1 is the address book. Going
    // through Apply puts the deletion into the history, which is what lets the tests undo it.
    void DeleteAddressBook() {
        ws.document.Apply(
            DeleteCommand(ws.document.Tree(), "Delete Item", ws.document.Tree().NodeAt(1)));
    }
};

TEST_F(DocumentTest, TheModifiedFlagFollowsTheHistoryAndTheLastSave) {
    DeleteAddressBook();
    EXPECT_TRUE(ws.document.IsModified());
    ws.document.Undo();
    EXPECT_FALSE(ws.document.IsModified()); // edit, undo: as on disk
    ws.document.Redo();
    EXPECT_TRUE(ws.document.IsModified());

    // The save keeps the history and moves the point that counts as unmodified to just after the
    // deletion, so the same undo that cleared the flag above now sets it.
    SaveCurrentFile(ws, prompts);
    EXPECT_FALSE(ws.document.IsModified());
    ws.document.Undo();
    EXPECT_TRUE(ws.document.IsModified()); // save, undo: the disk holds the edit
    ws.document.Redo();
    EXPECT_FALSE(ws.document.IsModified()); // redo back to the save
}

TEST_F(DocumentTest, SettingEditsAreOneCommandPerFieldAndUndoToTheFirstValue) {
    const std::string before = ws.document.Settings().CatFrame.BGImg;
    // Each round hands over the whole text so far. The three edits of one field join into one
    // command and the colour below makes a second, hence a count of 2.
    for (const char* typed : {"a", "ab", "abc"})
        EditField(ws.document, "CatFrame.BGImg", std::string(typed));
    EditField(ws.document, "LnkFrame.MainTC", std::int32_t{0x123456});
    EXPECT_EQ(ws.document.Changes().Count(), 2u);
    EXPECT_EQ(ws.document.Changes().UndoLabel(), "Page Setup");
    EXPECT_TRUE(ws.document.IsModified());

    ws.document.Undo();
    EXPECT_NE(ws.document.Settings().LnkFrame.MainTC, 0x123456);
    // One step goes from "abc" straight back to the value before the first edit, not to "ab".
    ws.document.Undo();
    EXPECT_EQ(ws.document.Settings().CatFrame.BGImg, before);
    EXPECT_FALSE(ws.document.IsModified());
    ws.document.Redo();
    EXPECT_EQ(ws.document.Settings().CatFrame.BGImg, "abc");

    // The same value again is no edit.
    const std::size_t count = ws.document.Changes().Count();
    EditField(ws.document, "CatFrame.BGImg", std::string("abc"));
    EXPECT_EQ(ws.document.Changes().Count(), count);
}

// A line break pasted into a text field is a blank there, as in a node's text: the settings file
// keeps one line for the key, and the sections after it stay theirs.
TEST_F(DocumentTest, ALineBreakPastedIntoASettingIsABlank) {
    // CR and LF each become one blank, so every "\r\n" here turns into two.
    EditField(ws.document, "CatFrame.BGImg", std::string("mine.jpg\r\n[Images]\r\nIm1=0"));
    EditField(ws.document, "LnkFrame.BGImg", std::string("\n[x]\nBGCol=1"));
    EXPECT_EQ(ws.document.Settings().CatFrame.BGImg, "mine.jpg  [Images]  Im1=0");
    EXPECT_EQ(ws.document.Settings().LnkFrame.BGImg, " [x] BGCol=1");
    // What only blanks a line break of the text the field has is no edit.
    const std::size_t count = ws.document.Changes().Count();
    // A tab and a CR stand where a CR and LF stood before. Both bytes become blanks, the result
    // equals the value held, and no command is added.
    EditField(ws.document, "CatFrame.BGImg", std::string("mine.jpg\r\n[Images]\t\rIm1=0"));
    EXPECT_EQ(ws.document.Changes().Count(), count);
    ASSERT_TRUE(SaveCurrentFile(ws, prompts));

    const std::string ini = test::ReadBytes(DataFolder(ws.programDir) + "/Mine.Ini");
    EXPECT_NE(ini.find("\r\nBGImg=mine.jpg  [Images]  Im1=0\r\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("\n[x]"), std::string::npos) << ini;
    // The first and the last match agree, so the pasted header has not started a second section of
    // that name.
    EXPECT_EQ(ini.find("\n[Images]"), ini.rfind("\n[Images]")) << ini;
    Workspace loaded;
    loaded.programDir = ws.programDir;
    LoadLinksFile(loaded, prompts, "Mine");
    EXPECT_EQ(loaded.document.Settings().CatFrame.BGImg, "mine.jpg  [Images]  Im1=0");
    EXPECT_EQ(loaded.document.Settings().LnkFrame.BGImg, " [x] BGCol=1");
    // The pasted "BGCol=1" must not be read back as the key of that name in the same section.
    EXPECT_EQ(loaded.document.Settings().LnkFrame.BGCol, ws.document.Settings().LnkFrame.BGCol);
    EXPECT_EQ(loaded.document.Tree().NodeAt(1)->Kind(), NodeKind::AddressBook);
}

TEST_F(DocumentTest, TheLayoutIsAnUndoableSettingThatASaveKeeps) {
    const std::string layout(LayoutFieldKey);
    ASSERT_EQ(FieldValueOf(ws.document.Settings(), layout), FieldValue(std::int32_t{0}));
    // The layout is edited as a number: 0 stands for Frames and 1 for Single.
    EditField(ws.document, layout, std::int32_t{1});
    EXPECT_EQ(ws.document.Settings().Layout, PageLayout::Single);
    EXPECT_EQ(FieldValueOf(ws.document.Settings(), layout), FieldValue(std::int32_t{1}));
    EXPECT_TRUE(ws.document.IsModified());
    EXPECT_EQ(ws.document.Changes().UndoLabel(), "Page Setup");

    SaveCurrentFile(ws, prompts);
    Workspace loaded;
    loaded.programDir = ws.programDir;
    LoadLinksFile(loaded, prompts, "Mine");
    EXPECT_EQ(loaded.document.Settings().Layout, PageLayout::Single);

    ws.document.Undo();
    EXPECT_EQ(ws.document.Settings().Layout, PageLayout::Frames);
    EXPECT_TRUE(ws.document.IsModified()); // the disk holds the single page
    ws.document.Redo();
    EXPECT_EQ(ws.document.Settings().Layout, PageLayout::Single);
    EXPECT_FALSE(ws.document.IsModified());
}

TEST_F(DocumentTest, LoadNewAndASwitchStartAHistoryOfTheirOwn) {
    // The commands run one after another on the same workspace. New leaves the list as Mine,
    // Other, Third with Third current, so picking index 1 then switches to Other. Each file still
    // has its address book on disk, which DeleteAddressBook needs at the start of the next round.
    const std::function<void()> commands[] = {
        [&] { LoadCurrentFile(ws, prompts); },
        [&] {
            prompts.answers = {Prompts::Answer::No};
            prompts.texts = {"Third"};
            NewFile(ws, prompts);
        },
        [&] {
            prompts.answers = {Prompts::Answer::No};
            FileListPicked(ws, prompts, 1, false);
        },
    };
    for (const auto& command : commands) {
        DeleteAddressBook();
        ASSERT_TRUE(ws.document.Changes().CanUndo());
        command();
        EXPECT_FALSE(ws.document.Changes().CanUndo());
        EXPECT_FALSE(ws.document.Changes().CanRedo());
        EXPECT_FALSE(ws.document.IsModified());
    }
}

TEST_F(DocumentTest, ALoadThatFailsPartWayLeavesNothingToUndo) {
    DeleteAddressBook();
    // The second line is three tabs deep right after a line with none, which makes the load throw.
    // The deletion made before it must be gone from the history, as it belongs to the tree from
    // before the load.
    test::WriteBytes(DataFolder(ws.programDir) + "/Mine.Dat", "About\r\n\t\t\tDeep\r\n");
    EXPECT_THROW(LoadCurrentFile(ws, prompts), Error);
    EXPECT_FALSE(ws.document.Changes().CanUndo());
}

} // namespace
} // namespace quillory
