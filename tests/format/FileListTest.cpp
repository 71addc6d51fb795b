#include "format/FileList.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include "format/ProfileFile.h"
#include "model/Error.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;

// A fresh program directory per test, with its config file at hand.
class ProgramDir : public test::TempDir {
public:
    // The program directory, ending in '/'.
    const std::string& Path() const { return path(); }
    std::string Config() const { return File("Quillory.Cfg"); }
    void PutConfig(const std::string& bytes) const { test::WriteBytes(Config(), bytes); }
    std::string ConfigText() const { return ReadWholeFile(Config()).value_or("<missing>"); }
    std::vector<std::string> Names() const { return test::ListFolder(path()); }
};

using Names = std::vector<std::string>;

FileList ListOf(const Names& names, int selected) {
    FileList list;
    list.Assign(names);
    list.Select(selected);
    return list;
}

TEST(FileListRead, SortedWithoutCaseAndFirstSelected) {
    ProgramDir dir;
    dir.PutConfig("[LnkFiles]\r\nn1=Zeta\r\nn2=alpha\r\nn3=Beta\r\n");
    const FileList list = ReadFileList(dir.Path());
    EXPECT_EQ(list.Names(), (Names{"alpha", "Beta", "Zeta"}));
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(list.CurrentName(), "alpha");
}

TEST(FileListRead, WhereTheListEnds) {
    struct Case {
        const char* config;
        Names expected;
    };
    const Case cases[] = {
        // the first missing key ends the list; n4 is never read
        {"[LnkFiles]\r\nn1=One\r\nn2=Two\r\nn4=Four\r\n", {"One", "Two"}},
        // a stored "!!!" ends it too
        {"[LnkFiles]\r\nn1=One\r\nn2=!!!\r\nn3=Three\r\n", {"One"}},
        // an empty value is an entry, and so is each copy of a name
        {"[LnkFiles]\r\nn1=\r\nn2=Work\r\nn3=Work\r\n", {"", "Work", "Work"}},
        // keys in any order and letter case; another section's keys do not count
        {"[Other]\r\nn1=Stray\r\n[lnkfiles]\r\nN2=Second\r\nn1=First\r\n", {"First", "Second"}},
        // the first entry of a key counts; "n01" is not "n1"
        {"[LnkFiles]\r\nn1=First\r\nN1=Again\r\nn02=Zero\r\n", {"First"}},
        // values are taken unchanged
        {"[LnkFiles]\r\nn1= Padded \r\n", {" Padded "}},
        {"[LnkFiles]\r\nn2=NoFirst\r\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        ProgramDir dir;
        dir.PutConfig(c.config);
        const FileList list = ReadFileList(dir.Path());
        EXPECT_EQ(list.Names(), c.expected) << c.config;
        EXPECT_EQ(list.Selected(), c.expected.empty() ? -1 : 0) << c.config;
    }
}

TEST(FileListRead, MissingConfigGivesAnEmptyListAndCreatesNothing) {
    ProgramDir dir;
    const FileList list = ReadFileList(dir.Path());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_EQ(list.CurrentName(), "");
    EXPECT_TRUE(dir.Names().empty());
}

TEST(FileListCurrentName, IsTheSelectedEntryTrimmed) {
    FileList list = ListOf({" \tMy Links\x01 ", "Other"}, 0);
    EXPECT_EQ(list.CurrentName(), "My Links");
    list.Select(1);
    EXPECT_EQ(list.CurrentName(), "Other");
    list.Select(-1);
    EXPECT_EQ(list.CurrentName(), "");
}

TEST(FileListAdd, PutsTheNameAtItsSortedPlaceAndKeepsTheSelection) {
    FileList list = ListOf({"alpha", "Gamma", "zeta"}, 1);
    EXPECT_EQ(list.Add("Beta"), 1);
    EXPECT_EQ(list.Names(), (Names{"alpha", "Beta", "Gamma", "zeta"}));
    EXPECT_EQ(list.CurrentName(), "Gamma");

    EXPECT_EQ(list.Add("Zulu"), 4);
    EXPECT_EQ(list.Add("Aardvark"), 0);
    EXPECT_EQ(list.Names(), (Names{"Aardvark", "alpha", "Beta", "Gamma", "zeta", "Zulu"}));
    EXPECT_EQ(list.CurrentName(), "Gamma");

    FileList empty;
    EXPECT_EQ(empty.Add("First"), 0);
    EXPECT_EQ(empty.Selected(), -1);
}

TEST(FileListRemove, KeepsTheSelectionOnTheSameEntry) {
    FileList list = ListOf({"a", "b", "c"}, 2);
    list.Remove(0);
    EXPECT_EQ(list.CurrentName(), "c");
    list.Remove(1);
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_EQ(list.Names(), Names{"b"});
}

TEST(FileListWrite, WritesTrimmedNamesInListOrderAndKeepsOtherSections) {
    ProgramDir dir;
    dir.PutConfig("; hand-written\r\n"
                  "[LnkFiles]\r\n"
                  "n1=Zeta\r\n"
                  "n2=alpha\r\n"
                  "n4=Stale\r\n"
                  "[Window]\r\n"
                  "Left=10\r\n");
    FileList list = ReadFileList(dir.Path());
    list.Add("New One \t");
    WriteFileList(dir.Path(), list);

    const std::string text = dir.ConfigText();
    const ProfileFile config = ProfileFile::Parse(text);
    using Entries = std::vector<std::pair<std::string_view, std::string_view>>;
    EXPECT_EQ(config.Entries("LnkFiles"),
              (Entries{{"n1", "alpha"}, {"n2", "New One"}, {"n3", "Zeta"}}));
    EXPECT_EQ(config.Entries("Window"), (Entries{{"Left", "10"}}));
    EXPECT_EQ(text.rfind("; hand-written\r\n", 0), 0u);
    EXPECT_EQ(ReadFileList(dir.Path()).Names(), (Names{"alpha", "New One", "Zeta"}));
    EXPECT_EQ(dir.Names(), Names{"Quillory.Cfg"}); // no temporary left
}

TEST(FileListWrite, EmptyListLeavesNoKeysAndCreatesTheConfig) {
    ProgramDir dir;
    WriteFileList(dir.Path(), ListOf({"Only"}, 0));
    EXPECT_EQ(dir.ConfigText(), "[LnkFiles]\r\nn1=Only\r\n");

    WriteFileList(dir.Path(), FileList());
    EXPECT_EQ(ReadFileList(dir.Path()).Count(), 0);
}

TEST(FileListWrite, MissingFolderFailsWithTheConfigPath) {
    ProgramDir dir;
    const std::string programDir = dir.Path() + "missing/";
    try {
        WriteFileList(programDir, ListOf({"Links"}, 0));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + programDir + "Quillory.Cfg");
    }
    EXPECT_TRUE(dir.Names().empty());
}

// A write cut short by a kill leaves its temporary behind; the next write of the same file takes
// its place, and writes nothing through a link standing under that name.
TEST(FileListWrite, TemporaryLeftByAWriteCutShortIsReplacedByTheNextWrite) {
    ProgramDir dir;
    std::ofstream(dir.Path() + "Quillory.Cfg.new", std::ios::binary) << "[LnkFiles]\r\nn1=Ha";
    WriteFileList(dir.Path(), ListOf({"Links"}, 0));
    EXPECT_EQ(dir.ConfigText(), "[LnkFiles]\r\nn1=Links\r\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Quillory.Cfg"});

    const std::string elsewhere = dir.Path() + "elsewhere";
    std::ofstream(elsewhere, std::ios::binary) << "untouched";
    fs::create_symlink(elsewhere, dir.Path() + "Quillory.Cfg.new");
    WriteFileList(dir.Path(), ListOf({"Other"}, 0));
    EXPECT_EQ(dir.ConfigText(), "[LnkFiles]\r\nn1=Other\r\n");
    EXPECT_EQ(ReadWholeFile(elsewhere), "untouched");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() + "Quillory.Cfg.new")));
}

// A write that fails part-way (here: the file-size limit, set in a child process so that the
// test runner keeps its own) leaves the old config exactly as it was.
TEST(FileListWrite, FailedWriteLeavesTheOldConfigUntouched) {
    ProgramDir dir;
    const std::string old = "[LnkFiles]\r\nn1=Old\r\n[Keep]\r\nk=v\r\n";
    dir.PutConfig(old);
    FileList list;
    for (int i = 0; i < 50; ++i)
        list.Add("Links file number " + std::to_string(i));

    const std::string message = test::RunInChild({.fileSize = 16}, [&] {
        try {
            WriteFileList(dir.Path(), list);
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("<no error>");
    });

    EXPECT_EQ(message, "Unable to write to " + dir.Config());
    EXPECT_EQ(dir.ConfigText(), old);
    EXPECT_EQ(dir.Names(), Names{"Quillory.Cfg"});
}

} // namespace
} // namespace quillory
