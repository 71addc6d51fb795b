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

    void DeleteAddressBook() {
        Record(ws, DeleteCommand(ws.tree, "Delete Item", ws.tree.NodeAt(1)));
    }
};

TEST_F(DocumentTest, TheModifiedFlagFollowsTheHistoryAndTheLastSave) {
    DeleteAddressBook();
    EXPECT_TRUE(ws.modified);
    Undo(ws);
    EXPECT_FALSE(ws.modified); // edit, undo: as on disk
    Redo(ws);
    EXPECT_TRUE(ws.modified);

    SaveCurrentFile(ws, prompts);
    EXPECT_FALSE(ws.modified);
    Undo(ws);
    EXPECT_TRUE(ws.modified); // save, undo: the disk holds the edit
    Redo(ws);
    EXPECT_FALSE(ws.modified); // redo back to the save
}

TEST_F(DocumentTest, SettingEditsAreOneCommandPerFieldAndUndoToTheFirstValue) {
    const std::string before = ws.settings.CatFrame.BGImg;
    for (const char* typed : {"a", "ab", "abc"})
        EditField(ws, "CatFrame.BGImg", std::string(typed));
    EditField(ws, "LnkFrame.MainTC", std::int32_t{0x123456});
    EXPECT_EQ(ws.history.Count(), 2u);
    EXPECT_EQ(ws.history.UndoLabel(), "Page Setup");
    EXPECT_TRUE(ws.modified);

    Undo(ws);
    EXPECT_NE(ws.settings.LnkFrame.MainTC, 0x123456);
    Undo(ws);
    EXPECT_EQ(ws.settings.CatFrame.BGImg, before);
    EXPECT_FALSE(ws.modified);
    Redo(ws);
    EXPECT_EQ(ws.settings.CatFrame.BGImg, "abc");

    // The same value again is no edit.
    const std::size_t count = ws.history.Count();
    EditField(ws, "CatFrame.BGImg", std::string("abc"));
    EXPECT_EQ(ws.history.Count(), count);
}

TEST_F(DocumentTest, TheLayoutIsAnUndoableSettingThatASaveKeeps) {
    const std::string layout(LayoutFieldKey);
    ASSERT_EQ(FieldValueOf(ws.settings, layout), FieldValue(std::int32_t{0}));
    EditField(ws, layout, std::int32_t{1});
    EXPECT_EQ(ws.settings.Layout, PageLayout::Single);
    EXPECT_EQ(FieldValueOf(ws.settings, layout), FieldValue(std::int32_t{1}));
    EXPECT_TRUE(ws.modified);
    EXPECT_EQ(ws.history.UndoLabel(), "Page Setup");

    SaveCurrentFile(ws, prompts);
    Workspace loaded;
    loaded.programDir = ws.programDir;
    LoadLinksFile(loaded, prompts, "Mine");
    EXPECT_EQ(loaded.settings.Layout, PageLayout::Single);

    Undo(ws);
    EXPECT_EQ(ws.settings.Layout, PageLayout::Frames);
    EXPECT_TRUE(ws.modified); // the disk holds the single page
    Redo(ws);
    EXPECT_EQ(ws.settings.Layout, PageLayout::Single);
    EXPECT_FALSE(ws.modified);
}

TEST_F(DocumentTest, LoadNewAndASwitchStartAHistoryOfTheirOwn) {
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
        ASSERT_TRUE(ws.history.CanUndo());
        command();
        EXPECT_FALSE(ws.history.CanUndo());
        EXPECT_FALSE(ws.history.CanRedo());
        EXPECT_FALSE(ws.modified);
    }
}

TEST_F(DocumentTest, ALoadThatFailsPartWayLeavesNothingToUndo) {
    DeleteAddressBook();
    test::WriteBytes(DataFolder(ws.programDir) + "/Mine.Dat", "About\r\n\t\t\tDeep\r\n");
    EXPECT_THROW(LoadCurrentFile(ws, prompts), Error);
    EXPECT_FALSE(ws.history.CanUndo());
}

} // namespace
} // namespace quillory
