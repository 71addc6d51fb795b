#include "TestSupport.h"

#include "document/Document.h"
#include "document/PageImages.h"
#include "format/PageSettings.h"
#include "model/Error.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillory {
namespace {

using test::ListFolder;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// An image from elsewhere is copied into Gfx under its name; one of the same name and other
// bytes never replaces what is there but goes in beside it; the same image again, or one that
// lies in Gfx already, is named without a copy.
TEST(PageSetupTest, AnImageFromElsewhereIsCopiedWithoutReplacingAnother) {
    TempDir program, elsewhere, other;
    const std::string gfx = ImagesFolder(program.path());
    EXPECT_EQ(gfx, program.path() + "Gfx/");
    WriteBytes(elsewhere.File("back.jpg"), "my background");
    WriteBytes(other.File("back.jpg"), "another background");
    WriteBytes(other.File("noext"), "plain");

    // Gfx is made where missing.
    EXPECT_EQ(TakeIntoImagesFolder(program.path(), elsewhere.File("back.jpg")), "back.jpg");
    EXPECT_EQ(ReadBytes(gfx + "back.jpg"), "my background");
    EXPECT_EQ(TakeIntoImagesFolder(program.path(), elsewhere.File("back.jpg")), "back.jpg");
    EXPECT_EQ(TakeIntoImagesFolder(program.path(), other.File("back.jpg")), "back-2.jpg");
    EXPECT_EQ(ReadBytes(gfx + "back.jpg"), "my background");
    EXPECT_EQ(ReadBytes(gfx + "back-2.jpg"), "another background");
    EXPECT_EQ(TakeIntoImagesFolder(program.path(), other.File("back.jpg")), "back-2.jpg");
    WriteBytes(gfx + "noext", "not the same");
    EXPECT_EQ(TakeIntoImagesFolder(program.path(), other.File("noext")), "noext-2");

    // In Gfx already, also by another way there.
    WriteBytes(gfx + "cat.gif", "cat");
    EXPECT_EQ(TakeIntoImagesFolder(program.path(), gfx + "cat.gif"), "cat.gif");
    EXPECT_EQ(TakeIntoImagesFolder(program.path(), program.path() + "Gfx/../Gfx/cat.gif"),
              "cat.gif");
    EXPECT_EQ(ListFolder(gfx),
              (std::vector<std::string>{"back-2.jpg", "back.jpg", "cat.gif", "noext", "noext-2"}));
}

TEST(PageSetupTest, AnImageThatCannotBeReadOrCopiedFailsWithItsMessage) {
    TempDir program, elsewhere;
    const auto fails = [](const std::function<void()>& take, const std::string& message) {
        try {
            take();
            ADD_FAILURE() << "taken";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    fails([&] { TakeIntoImagesFolder(program.path(), elsewhere.File("missing.gif")); },
          "Cannot open file " + elsewhere.File("missing.gif"));
    // A file where the folder should be: nothing can be copied into it.
    WriteBytes(elsewhere.File("a.gif"), "a");
    WriteBytes(program.File("Gfx"), "not a folder");
    fails([&] { TakeIntoImagesFolder(program.path(), elsewhere.File("a.gif")); },
          "Unable to write to " + program.path() + "Gfx/a.gif");
    EXPECT_EQ(ListFolder(program.path()), std::vector<std::string>{"Gfx"});
}

// Reset: the values a links file without settings reads, in one command that Undo takes back
// whole; nothing to do when they are those already.
TEST(PageSetupTest, ResetSetsEverySettingAsOneChange) {
    const std::vector<std::string> faces = {"Arial", "Default", "MS Sans Serif"};
    const PageSettings defaults = DefaultPageSettings(faces);
    EXPECT_EQ(defaults.CatFrame.BGImg, "back.jpg");
    EXPECT_EQ(defaults.CatFrame.Width, "30");
    EXPECT_EQ(defaults.CatFrame.WType, 0);
    EXPECT_EQ(defaults.CatFrame.BGCol, WindowColour);
    EXPECT_EQ(defaults.LnkFrame.AdImg, "gotomail.gif");
    EXPECT_EQ(defaults.LnkFrame.MainTS, 5);
    EXPECT_EQ(defaults.LnkFrame.MainTF, "MS Sans Serif");
    EXPECT_EQ(defaults.LnkFrame.AdDC, WindowColour);
    EXPECT_EQ(DefaultPageSettings({"Arial"}).LnkFrame.CatFont, "Arial");

    LinksDocument document;
    PageSettings& s = document.Settings();
    s.CatFrame.BGImg = "mine.png";
    s.CatFrame.LnkCol = 255;
    s.LnkFrame.MinTS = 8;
    s.Layout = PageLayout::Single;
    document.MarkClean();
    ASSERT_TRUE(ResetPageSettings(document, faces));
    EXPECT_EQ(s.CatFrame.BGImg, "back.jpg");
    EXPECT_EQ(s.CatFrame.LnkCol, WindowColour);
    EXPECT_EQ(s.LnkFrame.MinTS, 5);
    EXPECT_EQ(s.Layout, PageLayout::Frames);
    EXPECT_TRUE(document.IsModified());
    EXPECT_FALSE(ResetPageSettings(document, faces));
    EXPECT_EQ(document.Changes().UndoLabel(), "Reset Page Setup");
    document.Undo();
    EXPECT_EQ(s.CatFrame.BGImg, "mine.png");
    EXPECT_EQ(s.CatFrame.LnkCol, 255);
    EXPECT_EQ(s.LnkFrame.MinTS, 8);
    EXPECT_EQ(s.Layout, PageLayout::Single);
    EXPECT_FALSE(document.IsModified());
    document.Redo();
    EXPECT_EQ(s.LnkFrame.MinTS, 5);

    // The e-mail choice alone is a change to reset too.
    s.Email = EmailDisplay::Script;
    ASSERT_TRUE(ResetPageSettings(document, faces));
    EXPECT_EQ(s.Email, EmailDisplay::Links);
}

} // namespace
} // namespace quillory
