#include "platform/UserData.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "model/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::Snapshot;
using test::TempDir;
using test::WriteBytes;

// An install as the build lays it out: help, config, one sample links file, two images.
class Install {
public:
    Install() {
        fs::create_directories(dir() + "Data Files");
        fs::create_directories(dir() + "Gfx");
        WriteBytes(dir() + "Quillory.hlp", "help");
        WriteBytes(dir() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Sample\r\n");
        WriteBytes(dir() + "Data Files/Sample.Dat", "About\r\n");
        WriteBytes(dir() + "Data Files/Sample.Ini", "[Images]\r\nIm0=0\r\n");
        WriteBytes(dir() + "Gfx/back.jpg", "jpeg");
        WriteBytes(dir() + "Gfx/cat.gif", "gif");
    }
    const std::string& dir() const { return dir_.path(); }

private:
    TempDir dir_;
};

TEST(UserDataFolder, FollowsTheBaseDirectoryRules) {
    const struct {
        std::optional<std::string> xdg, home;
        std::string expected;
    } cases[] = {
        {"/x/data", "/h", "/x/data/quillory/"},
        {"/x/data/", "/h", "/x/data/quillory/"},
        {std::nullopt, "/h", "/h/.local/share/quillory/"},
        {"", "/h/", "/h/.local/share/quillory/"},
        {"relative/data", "/h", "/h/.local/share/quillory/"}, // relative values are ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserDataFolder({c.xdg, c.home}), c.expected) << c.xdg.value_or("(unset)");
    // Without HOME, the account's home folder.
    EXPECT_TRUE(UserDataFolder({std::nullopt, std::nullopt}).ends_with("/.local/share/quillory/"));
    // The cache folder by the same rules, from its own variable only.
    EXPECT_EQ(UserCacheFolder({.xdgDataHome = "/x/data", .home = "/h", .xdgCacheHome = "/x/c/"}),
              "/x/c/quillory/");
    EXPECT_EQ(UserCacheFolder({.xdgDataHome = "/x/data", .home = "/h"}), "/h/.cache/quillory/");
    EXPECT_EQ(UserCacheFolder({.home = "/h/", .xdgCacheHome = "c"}), "/h/.cache/quillory/");
}

TEST(CanCreateFilesIn, TriesAndLeavesNothingBehind) {
    TempDir dir;
    EXPECT_TRUE(CanCreateFilesIn(dir.path()));
    EXPECT_TRUE(test::ListFolder(dir.path()).empty());
    EXPECT_FALSE(CanCreateFilesIn(dir.path() + "missing"));
    WriteBytes(dir.path() + "file", "x");
    EXPECT_FALSE(CanCreateFilesIn(dir.path() + "file"));
}

TEST(FillDataFolder, FirstRunCopiesTheSampleConfigAndImagesButNotTheHelp) {
    Install install;
    const auto before = Snapshot(install.dir());
    TempDir home;
    const std::string data = home.path() + "share/quillory/"; // folders above it made too

    FillDataFolder(install.dir(), data);

    auto expected = before;
    expected.erase("Quillory.hlp");
    auto filled = Snapshot(data);
    // Besides the copies, the record of the images the install put there.
    EXPECT_EQ(filled.erase("Gfx/.installed"), 1u);
    EXPECT_EQ(filled, expected);
    EXPECT_EQ(Snapshot(install.dir()), before);
}

TEST(FillDataFolder, LaterRunsKeepTheUsersFilesAndRefreshChangedImages) {
    Install install;
    TempDir data;
    FillDataFolder(install.dir(), data.path());

    // The user edits, deletes and adds; an install update changes an image.
    WriteBytes(data.path() + "Quillory.Cfg", "[LnkFiles]\r\nn1=Mine\r\n");
    fs::remove(data.path() + "Data Files/Sample.Dat");
    fs::remove(data.path() + "Data Files/Sample.Ini");
    WriteBytes(data.path() + "Data Files/Mine.Dat", "Mine\r\n");
    WriteBytes(data.path() + "Gfx/own.png", "own");
    WriteBytes(install.dir() + "Gfx/back.jpg", "new jpeg");
    fs::remove(data.path() + "Gfx/cat.gif");
    const auto before = Snapshot(install.dir());

    FillDataFolder(install.dir(), data.path());

    EXPECT_EQ(ReadBytes(data.path() + "Quillory.Cfg"), "[LnkFiles]\r\nn1=Mine\r\n");
    EXPECT_EQ(test::ListFolder(data.path() + "Data Files"), std::vector<std::string>{"Mine.Dat"});
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/back.jpg"), "new jpeg");
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/cat.gif"), "gif");
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/own.png"), "own");
    EXPECT_EQ(Snapshot(install.dir()), before);
}

TEST(FillDataFolder, LaterRunsKeepTheUsersOwnImages) {
    Install install;
    TempDir data;
    FillDataFolder(install.dir(), data.path());

    // The user puts a picture of their own in place of an installed one.
    WriteBytes(data.path() + "Gfx/back.jpg", "my own background");
    FillDataFolder(install.dir(), data.path());
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/back.jpg"), "my own background");

    // An install update changes both images: only the copy the install put there is refreshed.
    WriteBytes(install.dir() + "Gfx/back.jpg", "new jpeg");
    WriteBytes(install.dir() + "Gfx/cat.gif", "new gif");
    FillDataFolder(install.dir(), data.path());
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/back.jpg"), "my own background");
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/cat.gif"), "new gif");

    // Once the user deletes their own, the installed image comes back, and later updates reach it.
    fs::remove(data.path() + "Gfx/back.jpg");
    FillDataFolder(install.dir(), data.path());
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/back.jpg"), "new jpeg");
    WriteBytes(install.dir() + "Gfx/back.jpg", "newer jpeg");
    FillDataFolder(install.dir(), data.path());
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/back.jpg"), "newer jpeg");
}

TEST(FillDataFolder, AnImageWhoseOriginIsUnknownIsKept) {
    // A folder filled before installs were recorded, or an image of the user's that a later
    // install also brings: whether an install put it there cannot be told, so it stays.
    Install install;
    TempDir data;
    fs::create_directories(data.path() + "Gfx");
    WriteBytes(data.path() + "Gfx/back.jpg", "an older jpeg, or the user's");
    WriteBytes(data.path() + "Gfx/cat.gif", "gif");

    FillDataFolder(install.dir(), data.path());
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/back.jpg"), "an older jpeg, or the user's");
    // The copy that equals the install's is the install's from now on.
    WriteBytes(install.dir() + "Gfx/cat.gif", "new gif");
    FillDataFolder(install.dir(), data.path());
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/back.jpg"), "an older jpeg, or the user's");
    EXPECT_EQ(ReadBytes(data.path() + "Gfx/cat.gif"), "new gif");
}

TEST(FillDataFolder, ARunWithNothingToDoWritesNothing) {
    Install install;
    TempDir data;
    FillDataFolder(install.dir(), data.path());
    WriteBytes(data.path() + "Gfx/back.jpg", "my own background");
    FillDataFolder(install.dir(), data.path());
    const auto filled = Snapshot(data.path());
    const auto stamp = fs::last_write_time(data.path() + "Gfx/.installed");

    FillDataFolder(install.dir(), data.path());
    EXPECT_EQ(Snapshot(data.path()), filled);
    EXPECT_EQ(fs::last_write_time(data.path() + "Gfx/.installed"), stamp);
}

TEST(FillDataFolder, FirstRunKeepsFilesAlreadyThere) {
    Install install;
    TempDir data;
    fs::create_directories(data.path() + "Data Files");
    WriteBytes(data.path() + "Data Files/Sample.Dat", "kept\r\n");

    FillDataFolder(install.dir(), data.path());

    EXPECT_EQ(ReadBytes(data.path() + "Data Files/Sample.Dat"), "kept\r\n");
    EXPECT_EQ(ReadBytes(data.path() + "Data Files/Sample.Ini"), "[Images]\r\nIm0=0\r\n");
    EXPECT_EQ(ReadBytes(data.path() + "Quillory.Cfg"), "[LnkFiles]\r\nn1=Sample\r\n");
}

TEST(FillDataFolder, AFolderThatCannotBeMadeIsReported) {
    Install install;
    TempDir home;
    WriteBytes(home.path() + "share", "a file where a folder should be");
    try {
        FillDataFolder(install.dir(), home.path() + "share/quillory/");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + home.path() + "share");
    }
}

TEST(PrepareDataFolder, AWritableInstallHoldsTheUsersFilesItself) {
    Install install;
    TempDir xdg;
    const auto before = Snapshot(install.dir());
    EXPECT_EQ(PrepareDataFolder(install.dir(), {xdg.path(), xdg.path()}), install.dir());
    EXPECT_TRUE(test::ListFolder(xdg.path()).empty());
    EXPECT_EQ(Snapshot(install.dir()), before);
}

} // namespace
} // namespace quillory
