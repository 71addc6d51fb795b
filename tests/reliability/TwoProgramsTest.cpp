// Programs working on one program directory at once, as two windows or a window and
// quillory-cli do: each save lands whole, each load sees one save whole, and each change of the
// list keeps the others'.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "document/FileCommands.h"
#include "document/LinksFile.h"
#include "document/Workspace.h"
#include "format/FileList.h"
#include "model/Error.h"
#include "model/Prompts.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillory {
namespace {

using test::RunAtOnce;
using test::ScriptedPrompts;
using test::TempDir;

constexpr int Rounds = 120;

// Two versions of one links file that differ in every text, in the kinds and in their size: a
// tree file of one read with the settings file of the other shows.
void Build(LinkTree& t, const std::string& word, int links) {
    t.BuildDefaultTree();
    LinkNode* category = t.InsertBefore(t.NodeAt(1), word + " category");
    for (int l = 0; l < links; ++l) {
        const std::string n = std::to_string(l);
        LinkNode* link = t.AddChild(category, word + " link " + n, NodeKind::LinkTitle);
        t.AddChild(link, "https://" + word + ".example/" + n, NodeKind::LinkAddress);
        t.AddChild(link, word + " description " + n, NodeKind::LinkDescription);
    }
}

std::string Content(const LinkTree& t) {
    std::string content;
    for (int i = 0; i < t.NodeCount(); ++i) {
        const LinkNode* n = t.NodeAt(i);
        content += std::to_string(KindCode(n->Kind())) + " " + std::string(n->Text()) + "\n";
    }
    return content;
}

TEST(TwoPrograms, SavesAndLoadsOfOneLinksFileNeverMixTwoSaves) {
    TempDir dir;
    std::filesystem::create_directory(DataFolder(dir.path()));
    LinkTree a, b;
    Build(a, "Alpha", 300);
    Build(b, "Beta", 500);
    const std::string contentA = Content(a), contentB = Content(b);
    {
        Workspace ws;
        ws.programDir = dir.path();
        Build(ws.document.Tree(), "Alpha", 300);
        SaveLinksFile(ws, "Race");
    }

    const auto saver = [&](const std::string& word, int links) {
        return [&dir, word, links] {
            Workspace ws;
            ws.programDir = dir.path();
            Build(ws.document.Tree(), word, links);
            for (int round = 0; round < Rounds; ++round) {
                SaveLinksFile(ws, "Race");
                // A program saves when its user says so, not back to back: give the others a
                // moment to take the lock on a loaded machine.
                ::usleep(2000);
            }
            return std::string();
        };
    };
    // Says how many loads were neither save whole.
    const auto loader = [&] {
        int mixed = 0;
        for (int round = 0; round < Rounds; ++round) {
            Workspace ws;
            ws.programDir = dir.path();
            ScriptedPrompts prompts;
            LoadLinksFile(ws, prompts, "Race");
            const std::string content = Content(ws.document.Tree());
            mixed += content != contentA && content != contentB;
            ::usleep(1000);
        }
        return mixed == 0 ? std::string() : std::to_string(mixed) + " loads mixed two saves";
    };
    EXPECT_EQ(RunAtOnce({saver("Alpha", 300), saver("Beta", 500), loader}),
              (std::vector<std::string>{"", "", ""}));

    Workspace ws;
    ws.programDir = dir.path();
    ScriptedPrompts prompts;
    LoadLinksFile(ws, prompts, "Race");
    const std::string content = Content(ws.document.Tree());
    EXPECT_TRUE(content == contentA || content == contentB);
    EXPECT_TRUE(prompts.log.empty());
}

TEST(TwoPrograms, NewFilesMadeAtOnceAllStayListed) {
    TempDir dir;
    std::filesystem::create_directory(DataFolder(dir.path()));
    constexpr int Files = 40;
    const auto maker = [&](const std::string& prefix) {
        return [&dir, prefix] {
            Workspace ws;
            ws.programDir = dir.path();
            ScriptedPrompts prompts;
            for (int k = 0; k < Files; ++k) {
                prompts.texts = {prefix + std::to_string(k)};
                NewFile(ws, prompts);
            }
            return std::string();
        };
    };
    EXPECT_EQ(RunAtOnce({maker("Window"), maker("Script")}), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(ReadFileList(dir.path()).Count(), 2 * Files);
}

TEST(TwoPrograms, ASecondWriterThatCannotWaitFailsWithItsMessageAndWritesNothing) {
    TempDir dir;
    std::filesystem::create_directory(DataFolder(dir.path()));
    Workspace ws;
    ws.programDir = dir.path();
    ws.document.Tree().BuildDefaultTree();
    SaveLinksFile(ws, "Held");
    const auto before = test::ListFolder(DataFolder(dir.path()));
    const std::string tree = test::ReadBytes(DataFolder(dir.path()) + "/Held.Dat");

    // Another program holds the links files for longer than a writer waits.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const FolderLock lock(DataFolder(dir.path()), FolderLock::Mode::Exclusive, "busy");
        ::write(ready[1], "x", 1);
        ::sleep(30);
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ws.document.Tree().AddChild(ws.document.Tree().NodeAt(0), "Not saved");
    try {
        SaveLinksFile(ws, "Held");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Links File Held is being saved by another Quillory - Try Again");
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(test::ListFolder(DataFolder(dir.path())), before);
    EXPECT_EQ(test::ReadBytes(DataFolder(dir.path()) + "/Held.Dat"), tree);
}

// Another program holds the links files for longer than a reader waits, until it is killed.
struct LockHolder {
    pid_t pid = -1;
    explicit LockHolder(const std::string& programDir) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            const FolderLock lock(DataFolder(programDir), FolderLock::Mode::Exclusive, "busy");
            (void)!::write(ready[1], "x", 1);
            ::sleep(30);
            ::_exit(0);
        }
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder() { Release(); }
    void Release() {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

TEST(TwoPrograms, ALoadThatFindsTheFilesBusyLeavesTheWindowOnTheFileItShowed) {
    TempDir dir;
    std::filesystem::create_directory(DataFolder(dir.path()));
    test::WriteBytes(ConfigFilePath(dir.path()), "[LnkFiles]\r\nn1=Alpha\r\nn2=Beta\r\n");
    for (const char* name : {"Alpha", "Beta"}) {
        Workspace maker;
        maker.programDir = dir.path();
        Build(maker.document.Tree(), name, 2);
        SaveLinksFile(maker, name);
    }
    const std::string alpha = test::ReadBytes(DataFolder(dir.path()) + "/Alpha.Dat");
    Workspace ws;
    ws.programDir = dir.path();
    ws.reopenName = "Beta";
    ScriptedPrompts prompts;
    StartUpLoad(ws, prompts);
    const std::string beta = Content(ws.document.Tree());

    // A switch to Alpha while another program saves: Beta stays, under its own name.
    {
        LockHolder holder(dir.path());
        EXPECT_THROW(FileListPicked(ws, prompts, 0, true), Error);
        EXPECT_EQ(ws.files.CurrentName(), "Beta");
        EXPECT_EQ(Content(ws.document.Tree()), beta);
    }
    ws.document.MarkModified();
    EXPECT_TRUE(SaveCurrentFile(ws, prompts));
    EXPECT_EQ(test::ReadBytes(DataFolder(dir.path()) + "/Alpha.Dat"), alpha);
    EXPECT_TRUE(prompts.log.empty());

    // A start-up whose load found the files busy holds no file's tree: Save asks before it
    // replaces the files of the name shown.
    Workspace late;
    late.programDir = dir.path();
    {
        LockHolder holder(dir.path());
        EXPECT_THROW(StartUpLoad(late, prompts), Error);
    }
    EXPECT_EQ(late.files.CurrentName(), "Alpha");
    prompts.answers = {Prompts::Answer::No};
    EXPECT_FALSE(SaveCurrentFile(late, prompts));
    EXPECT_EQ(prompts.log,
              std::vector<std::string>{"confirm: " + ChangedByAnotherProgramQuestion("Alpha")});
    EXPECT_EQ(test::ReadBytes(DataFolder(dir.path()) + "/Alpha.Dat"), alpha);
}

} // namespace
} // namespace quillory
