// Files that are not what they claim to be: a FIFO, a device, a sparse file of a terabyte. Each
// read fails at once with its message, within a time and memory limit, and writes nothing.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "document/ImportExport.h"
#include "document/LinksFile.h"
#include "document/Workspace.h"
#include "format/FileList.h"
#include "model/Error.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::ChildLimits;
using test::ReadBytes;
using test::RunInChild;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;

// A small pair that the cases start from: Kinds has one entry for each of the two lines of Tree,
// counted from 0. Where a case spoils one file of the pair, the other stays well formed, so the
// message can only come from the spoiled one.
const std::string Tree = "About\r\nAddress Book\r\n";
const std::string Kinds = "[Images]\r\nIm0=0\r\nIm1=6\r\n";

// Ten seconds and two gigabytes: a read that blocks or swallows memory fails the case.
const ChildLimits Limits{.seconds = 10u, .memory = rlim_t(2) << 30};

// Gives back the message of the Error that `work` throws, or "no error", which no case expects.
// Any other exception, and a child killed by the time limit, comes back as RunInChild's text in
// angle brackets, so the comparison fails instead of the test run hanging.
std::string Outcome(const std::function<void()>& work) {
    return RunInChild(Limits, [&] {
        try {
            work();
            return std::string("no error");
        } catch (const Error& e) {
            return std::string(e.what());
        }
    });
}

TEST(HostileFiles, AreRefusedAtOnceAndNothingIsWritten) {
    // `lay` runs in the test process and `work` in the child. `expected` takes the directory
    // because most messages name a path inside it, and that directory is new for each case.
    struct Case {
        const char* label;
        std::function<void(const std::string& dir)> lay; // puts the hostile file in place
        std::function<void(Workspace&, Prompts&)> work;  // what the program does then
        std::function<std::string(const std::string& dir)> expected;
    };
    const auto data = [](const std::string& dir, const std::string& file) {
        return DataFolder(dir) + "/" + file;
    };
    // Opening a FIFO for reading normally waits until a writer appears, and /dev/zero never
    // reaches an end, so a plain open and read would not return in these cases.
    const Case cases[] = {
        {"a FIFO as the config file",
         [](const std::string& dir) { ::mkfifo(ConfigFilePath(dir).c_str(), 0644); },
         [](Workspace& ws, Prompts&) { ReadFileList(ws.programDir); },
         [](const std::string& dir) {
             return "Cannot open file " + ConfigFilePath(dir) + " - Not a Regular File";
         }},
        {"/dev/zero as the config file",
         [](const std::string& dir) { fs::create_symlink("/dev/zero", ConfigFilePath(dir)); },
         [](Workspace& ws, Prompts&) { ReadFileList(ws.programDir); },
         [](const std::string& dir) {
             return "Cannot open file " + ConfigFilePath(dir) + " - Not a Regular File";
         }},
        {"a FIFO as the settings file",
         [&](const std::string& dir) {
             WriteBytes(data(dir, "Mine.Dat"), Tree);
             ::mkfifo(data(dir, "Mine.Ini").c_str(), 0644);
         },
         [](Workspace& ws, Prompts& p) { LoadLinksFile(ws, p, "Mine"); },
         [&](const std::string& dir) {
             return "Cannot open file " + data(dir, "Mine.Ini") + " - Not a Regular File";
         }},
        {"a sparse terabyte as the tree file",
         [&](const std::string& dir) {
             WriteBytes(data(dir, "Mine.Dat"), Tree);
             // 2^40 bytes is 512 times the child's 2 GiB memory limit. Growing the file leaves a
             // hole, which takes almost no disk space where sparse files are supported.
             fs::resize_file(data(dir, "Mine.Dat"), std::uintmax_t(1) << 40);
             WriteBytes(data(dir, "Mine.Ini"), Kinds);
         },
         [](Workspace& ws, Prompts& p) { LoadLinksFile(ws, p, "Mine"); },
         [](const std::string&) { return std::string("Links File Mine is Too Large to Load"); }},
        {"a sparse terabyte as the bookmarks file",
         [](const std::string& dir) {
             // `dir` ends with a separator, so the name is appended directly. The file lies beside
             // the data folder, not in it.
             WriteBytes(dir + "bookmarks.html", "<DL>");
             fs::resize_file(dir + "bookmarks.html", std::uintmax_t(1) << 40);
         },
         [](Workspace& ws, Prompts& p) {
             ImportBookmarks(ws, p, "Imported", ws.programDir + "bookmarks.html");
         },
         [](const std::string& dir) {
             return "File " + dir + "bookmarks.html is Too Large to Load";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        fs::create_directory(DataFolder(dir.path()));
        c.lay(dir.path());
        // Listed after `lay`, so that the hostile file itself counts as already there.
        const auto before = test::ListFolder(DataFolder(dir.path()));
        EXPECT_EQ(Outcome([&] {
                      Workspace ws;
                      ws.programDir = dir.path();
                      ScriptedPrompts prompts;
                      c.work(ws, prompts);
                  }),
                  c.expected(dir.path()));
        EXPECT_EQ(test::ListFolder(DataFolder(dir.path())), before);
        // Both calls follow symbolic links. The FIFO and the link to /dev/zero exist but are not
        // regular files, so they pass unless replaced by a written config; in the other cases no
        // config may appear at all.
        EXPECT_FALSE(fs::exists(ConfigFilePath(dir.path())) &&
                     fs::is_regular_file(ConfigFilePath(dir.path())));
    }
}

} // namespace
} // namespace quillory
