// A save killed at random moments: whatever it leaves loads as the content saved before it or
// as the content it was saving, never as a mix of the two.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "document/LinksFile.h"
#include "document/Workspace.h"
#include "format/ProfileFile.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <thread>
#include <unistd.h>

namespace quillory {
namespace {

using test::ListFolder;
using test::ScriptedPrompts;
using test::TempDir;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> Faces = {"Arial", "Default", "Times"};

// A large links file; the two versions differ in every node and setting and in their size.
void Build(Workspace& ws, const std::string& word, int categories) {
    LinkTree& t = ws.document.Tree();
    t.BuildDefaultTree();
    LinkNode* book = t.NodeAt(1);
    for (int c = 0; c < categories; ++c) {
        LinkNode* category = t.InsertBefore(book, word + " category " + std::to_string(c));
        for (int l = 0; l < 50; ++l) {
            const std::string n = std::to_string(c) + "." + std::to_string(l);
            LinkNode* link = t.AddChild(category, word + " link " + n, NodeKind::LinkTitle);
            t.AddChild(link, "https://" + word + ".example/" + n, NodeKind::LinkAddress);
            t.AddChild(link, word + " description of link " + n, NodeKind::LinkDescription);
        }
    }
    LinkNode* person = t.AddChild(book, word + " person", NodeKind::Person);
    t.AddChild(person, word + "@example.org", NodeKind::EmailAddress);
    t.AddChild(person, "No Desc", NodeKind::PersonDescription);
    ws.document.Settings().CatFrame.Width = word == "Old" ? "25" : "40";
    ws.document.Settings().CatFrame.BGImg = word + ".jpg";
    ws.document.Settings().LnkFrame.MainTC = word == "Old" ? 0x112233 : 0x445566;
}

// Everything a load gives: every node's level, kind and text, and the page settings as stored.
std::string Content(const Workspace& ws) {
    std::string content;
    for (int i = 0; i < ws.document.Tree().NodeCount(); ++i) {
        const LinkNode* n = ws.document.Tree().NodeAt(i);
        content += std::to_string(LinkTree::Level(n)) + "/" + std::to_string(KindCode(n->Kind())) +
                   "/" + std::string(n->Text()) + "\n";
    }
    ProfileFile settings;
    WritePageSettings(settings, ws.document.Settings());
    return content + settings.Text();
}

test::Child StartSave(Workspace& ws) {
    return test::StartInChild({}, [&ws] {
        SaveLinksFile(ws, "P");
        return std::string();
    });
}

// Waits for the child; true when it was killed, false when its save went through.
bool Reap(test::Child child) {
    const std::string result = test::FinishChild(child);
    const bool killed = result == "<child killed by signal " + std::to_string(SIGKILL) + ">";
    EXPECT_TRUE(killed || result.empty()) << "the save failed on its own: " << result;
    return killed;
}

// The links file "P" as the program loads it. A load that finds no pair falls back to the
// default tree and saves it, which must never happen here.
std::string Loaded(const std::string& programDir) {
    Workspace ws;
    ws.programDir = programDir;
    ws.fontFaces = Faces;
    ScriptedPrompts prompts;
    LoadLinksFile(ws, prompts, "P");
    EXPECT_TRUE(prompts.log.empty()) << prompts.log.front();
    return Content(ws);
}

// Saves `ws` in a child process and kills it after `delay`; true when the kill came before
// the save was done.
bool SaveAndKill(Workspace& ws, std::chrono::microseconds delay) {
    const test::Child child = StartSave(ws);
    if (child.pid < 0)
        return false;
    std::this_thread::sleep_for(delay);
    ::kill(child.pid, SIGKILL);
    return Reap(child);
}

// A name with the random ending of a temporary file shown as XXXXXX.
std::string Pattern(const std::string& name) {
    for (const char* fixed : {"P.Ini.new", "P.Dat.new", "P.Dat.saving"})
        if (name == fixed)
            return name;
    if (name.size() > 7 && name[name.size() - 7] == '.')
        return name.substr(0, name.size() - 6) + "XXXXXX";
    return name;
}

TEST(CrashDuringSave, EveryKillLeavesTheOldContentOrTheNew) {
    TempDir dir;
    std::filesystem::create_directory(DataFolder(dir.path()));
    Workspace versions[2];
    Build(versions[0], "Old", 60);
    Build(versions[1], "New", 70);
    // Each version as the loader gives it back after a save that went through.
    std::map<std::string, int> which;
    for (int v = 0; v < 2; ++v) {
        versions[v].programDir = dir.path();
        versions[v].fontFaces = Faces;
        SaveLinksFile(versions[v], "P");
        which[Loaded(dir.path())] = v;
    }
    ASSERT_EQ(which.size(), 2u);

    // How long a whole save takes here, in a child as in the loop: the quickest of a few, so
    // that a slow one does not stretch the moments past the end of most saves.
    auto saveTime = std::chrono::microseconds::max();
    for (int v = 0; v < 4; ++v) {
        const auto start = Clock::now();
        EXPECT_FALSE(Reap(StartSave(versions[v % 2])));
        saveTime = std::min(
            saveTime, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
    }

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Any moment of a save; starting the child takes a little of it, so some saves get through.
    std::uniform_int_distribution<long> moment(0, saveTime.count());
    int kills = 0, completed = 0;
    std::map<std::string, int> leftBehind;
    int onDisk = 1;
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    for (int round = 0; round < 80 && Clock::now() < deadline; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        // Always save the version that is not on disk, so a mix could show.
        const int saving = 1 - onDisk;
        const bool killed =
            SaveAndKill(versions[saving], std::chrono::microseconds(moment(random)));
        for (const std::string& name : ListFolder(DataFolder(dir.path())))
            if (name != "P.Dat" && name != "P.Ini")
                ++leftBehind[Pattern(name)];

        const auto found = which.find(Loaded(dir.path()));
        ASSERT_NE(found, which.end()) << "the pair on disk is neither the old content nor the new";
        if (killed) {
            ++kills;
        } else {
            EXPECT_EQ(found->second, saving) << "a finished save left the old content";
            ++completed;
        }
        onDisk = found->second;
    }

    // A save after all this leaves the pair alone.
    SaveLinksFile(versions[0], "P");
    const auto files = ListFolder(DataFolder(dir.path()));
    EXPECT_EQ(files, (std::vector<std::string>{"P.Dat", "P.Ini"}));
    const auto pairSize = std::filesystem::file_size(DataFolder(dir.path()) + "/P.Dat") +
                          std::filesystem::file_size(DataFolder(dir.path()) + "/P.Ini");

    std::string left;
    for (const auto& [name, count] : leftBehind)
        left += " " + name + " x" + std::to_string(count);
    std::cout << "[figure] kills survived: " << kills << " (" << completed
              << " saves finished first; a save of " << pairSize / 1024 << " KiB takes "
              << saveTime.count() / 1000 << " ms; seed " << seed
              << "; found after kills:" << (left.empty() ? " nothing" : left) << ")" << std::endl;
    EXPECT_GE(kills, 20);
}

} // namespace
} // namespace quillory
