// Every write of a save, of the file list and of a generation run, made to fail in turn: by a
// file-size limit at increasing sizes (a full disk) and by a folder that cannot be written.
// After each failure the files on disk are exactly what they were, apart from whole files the
// operation finished before it failed, no temporary file is left, and the failure is reported
// with the operation's own message.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "document/LinksFile.h"
#include "document/Workspace.h"
#include "format/FileList.h"
#include "generator/GeneratePages.h"
#include "model/Error.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sys/stat.h>

namespace quillory {
namespace {

using test::FolderSnapshot;
using test::LayDown;
using test::RunInChild;
using test::ScriptedPrompts;
using test::Snapshot;
using test::TempDir;

// One file an operation writes, in the order it writes them.
struct WriteStep {
    std::string file;    // relative to the program directory
    std::string message; // what the operation reports when this write fails
    // A file finished before a later write failed stays: a page or a kept copy is complete in
    // its own right, while the new half of a pair must go with its partner.
    bool staysAfterLaterFailure = false;
};

// An operation on a program directory laid down from `before`; `run` gives back the error it
// reported, or "done".
struct Operation {
    FolderSnapshot before;
    std::function<std::string(const std::string& programDir)> run;
    std::vector<WriteStep> steps;
};

std::string Outcome(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Error& e) {
        return e.what();
    }
    return "done";
}

// The files as they must be after a failure of step `failed`.
FolderSnapshot AfterFailureAt(const Operation& op, const FolderSnapshot& done, std::size_t failed) {
    FolderSnapshot expected = op.before;
    for (std::size_t k = 0; k < failed; ++k)
        if (op.steps[k].staysAfterLaterFailure)
            expected[op.steps[k].file] = done.at(op.steps[k].file);
    return expected;
}

// How many failures were injected into the writing of each file, and how.
using Tally = std::map<std::string, int>;

// Runs the operation under file-size limits that stop each of its writes in turn: limits from
// the size of the previous file up to its own, close enough that every write call of the file
// (at most 64 KiB each) is cut at least once.
void SweepFileSizeLimits(const Operation& op, Tally& tally) {
    TempDir reference;
    LayDown(reference.path(), op.before);
    EXPECT_EQ(op.run(reference.path()), "done");
    const FolderSnapshot done = Snapshot(reference.path());

    std::vector<std::size_t> sizes;
    for (const WriteStep& step : op.steps)
        sizes.push_back(done.at(step.file).size());
    // A limit stops the first file that outgrows it, so each file must outgrow the one before
    // for a limit to reach it.
    for (std::size_t k = 1; k < sizes.size(); ++k)
        EXPECT_GT(sizes[k], sizes[k - 1]) << op.steps[k].file << " is no larger than the file "
                                          << "written before it; no size limit reaches it";

    constexpr std::size_t Stride = 16 * 1024;
    std::set<rlim_t> limits;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const std::size_t from = k == 0 ? 0 : sizes[k - 1];
        for (std::size_t limit = from; limit < sizes[k]; limit += Stride)
            limits.insert(limit);
        if (from < sizes[k])
            limits.insert({from + 1, sizes[k] - 1});
    }

    std::set<std::size_t> failedSteps;
    for (const rlim_t limit : limits) {
        if (limit >= sizes.back())
            continue;
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        const auto failed = static_cast<std::size_t>(
            std::upper_bound(sizes.begin(), sizes.end(), limit) - sizes.begin());
        TempDir dir;
        LayDown(dir.path(), op.before);
        EXPECT_EQ(RunInChild({.fileSize = limit}, [&] { return op.run(dir.path()); }),
                  op.steps[failed].message);
        EXPECT_EQ(Snapshot(dir.path()), AfterFailureAt(op, done, failed));
        failedSteps.insert(failed);
        ++tally[op.steps[failed].file + " on a full disk"];
    }
    EXPECT_EQ(failedSteps.size(), op.steps.size()) << "some write was never made to fail";

    // Exactly enough room: the operation goes through and writes what it writes without limit.
    TempDir dir;
    LayDown(dir.path(), op.before);
    EXPECT_EQ(RunInChild({.fileSize = sizes.back()}, [&] { return op.run(dir.path()); }), "done");
    EXPECT_EQ(Snapshot(dir.path()), done);
}

// Runs the operation with `folder` read-only; it must fail at step `failed`.
void WithReadOnlyFolder(const Operation& op, const std::string& folder, std::size_t failed,
                        Tally& tally) {
    SCOPED_TRACE("read-only " + folder);
    TempDir reference;
    LayDown(reference.path(), op.before);
    EXPECT_EQ(op.run(reference.path()), "done");
    const FolderSnapshot done = Snapshot(reference.path());

    TempDir dir;
    LayDown(dir.path(), op.before);
    const std::string path = dir.path() + folder;
    ::chmod(path.c_str(), 0555);
    EXPECT_EQ(RunInChild({.obeyPermissions = true}, [&] { return op.run(dir.path()); }),
              op.steps[failed].message);
    ::chmod(path.c_str(), 0755);
    EXPECT_EQ(Snapshot(dir.path()), AfterFailureAt(op, done, failed));
    ++tally[op.steps[failed].file + " in a read-only folder"];
}

void Report(const std::string& operation, const Tally& tally) {
    int total = 0;
    std::string detail;
    for (const auto& [what, count] : tally) {
        total += count;
        detail += ", " + what + " " + std::to_string(count);
    }
    std::cout << "[figure] faults injected: " << total << " (" << operation << ": "
              << detail.substr(2) << ")" << std::endl;
}

// A tree of `categories` categories with `links` main links each, every text `textSize` bytes.
void BuildTree(LinkTree& tree, int categories, int links, std::size_t textSize,
               const std::string& word) {
    tree.BuildDefaultTree();
    LinkNode* book = tree.NodeAt(1);
    const auto text = [&](const std::string& head) {
        std::string t = head + " " + word;
        t.resize(std::max(textSize, t.size()), 'x');
        return t;
    };
    for (int c = 0; c < categories; ++c) {
        LinkNode* category = tree.InsertBefore(book, text("Category " + std::to_string(c)));
        for (int l = 0; l < links; ++l) {
            const std::string n = std::to_string(c) + "." + std::to_string(l);
            LinkNode* link = tree.AddChild(category, text("Link " + n), NodeKind::LinkTitle);
            tree.AddChild(link, text("https://example.org/" + n), NodeKind::LinkAddress);
            tree.AddChild(link, text("About " + n), NodeKind::LinkDescription);
            LinkNode* minor = tree.AddChild(link, text("Minor " + n), NodeKind::LinkTitle);
            tree.AddChild(minor, text("https://example.org/m" + n), NodeKind::LinkAddress);
            tree.AddChild(minor, "No Desc", NodeKind::LinkDescription);
        }
    }
    LinkNode* person = tree.AddChild(book, "Ada", NodeKind::Person);
    tree.AddChild(person, "ada@example.org", NodeKind::EmailAddress);
    tree.AddChild(person, "No Desc", NodeKind::PersonDescription);
}

constexpr auto OldDat = "About\r\nOld\r\nAddress Book\r\n";
constexpr auto OldIni = "[Images]\r\nIm0=0\r\nIm1=0\r\nIm2=6\r\n[Mine]\r\nkept=yes\r\n";

Operation SaveOperation(Workspace& ws, FolderSnapshot before,
                        const std::set<std::string>& unread = {}) {
    const std::string ini = "Data Files/P.Ini", dat = "Data Files/P.Dat";
    Operation op;
    op.before = std::move(before);
    op.run = [&ws, unread, ini, dat](const std::string& programDir) {
        ws.programDir = programDir;
        for (const std::string& file : unread)
            ws.document.KeepCopyOnSave(programDir + file);
        return Outcome([&] { SaveLinksFile(ws, "P"); });
    };
    // The messages name the files in the program directory, which is a fresh folder each run:
    // the child gives them back relative to it.
    op.steps = {{ini, "Unable to write to " + ini}, {dat, "Cannot create file " + dat}};
    return op;
}

// Gives back the operation's message with the program directory taken out.
Operation Relative(Operation op) {
    op.run = [run = op.run](const std::string& programDir) {
        std::string message = run(programDir);
        for (std::size_t at; (at = message.find(programDir)) != std::string::npos;)
            message.erase(at, programDir.size());
        return message;
    };
    return op;
}

TEST(FaultInjection, EveryWriteOfASaveLeavesTheOldPairOrTheNewOne) {
    Workspace ws;
    ws.fontFaces = {"Arial", "Default"};
    // The tree file outgrows the settings file, so a size limit reaches both.
    BuildTree(ws.document.Tree(), 40, 100, 24, "new");
    ws.document.Settings().CatFrame.Width = "44";
    Tally tally;

    {
        SCOPED_TRACE("saving over a pair");
        const FolderSnapshot before = {
            {"Data Files", "<folder>"}, {"Data Files/P.Dat", OldDat}, {"Data Files/P.Ini", OldIni}};
        const Operation op = Relative(SaveOperation(ws, before));
        SweepFileSizeLimits(op, tally);
        WithReadOnlyFolder(op, "Data Files", 0, tally);

        // A folder where the mark of a complete pair goes: the last write of the save fails.
        FolderSnapshot blocked = before;
        blocked["Data Files/P.Dat.saving"] = "<folder>";
        TempDir dir;
        LayDown(dir.path(), blocked);
        EXPECT_EQ(RunInChild({}, [&] { return op.run(dir.path()); }),
                  "Unable to write to Data Files/P.Ini");
        EXPECT_EQ(Snapshot(dir.path()), blocked);
        ++tally["the mark of a complete pair blocked"];
    }
    {
        // Files a load could not read in full are copied aside before the pair is replaced; the
        // copies are written after both new files. The old files are large (a long section of
        // kinds that the save rewrites, a long tree) and the new tree small, so that each copy
        // outgrows the file written before it.
        SCOPED_TRACE("saving over files that were never read in full");
        Workspace smallWs;
        smallWs.fontFaces = ws.fontFaces;
        BuildTree(smallWs.document.Tree(), 10, 20, 24, "new");
        std::string oldIni = "[Images]\r\n", oldDat = "About\r\n";
        for (int k = 0; k < 20000; ++k)
            oldIni += "Im" + std::to_string(k) + "=0\r\n";
        for (int k = 0; k < 8000; ++k)
            oldDat += "A category that was never read in full " + std::to_string(k) + "\r\n";
        oldDat += "\t\t\tLevel jump\r\n";
        const FolderSnapshot before = {
            {"Data Files", "<folder>"}, {"Data Files/P.Dat", oldDat}, {"Data Files/P.Ini", oldIni}};
        Operation op = SaveOperation(smallWs, before, {"Data Files/P.Dat", "Data Files/P.Ini"});
        op.steps.push_back({"Data Files/P.Ini.bak", "Unable to write to Data Files/P.Ini", true});
        op.steps.push_back({"Data Files/P.Dat.bak", "Cannot create file Data Files/P.Dat", true});
        SweepFileSizeLimits(Relative(op), tally);
    }
    Report("SaveLinksFile", tally);
}

TEST(FaultInjection, EveryWriteOfTheFileListKeepsTheOldConfig) {
    FileList list;
    for (int i = 0; i < 4000; ++i)
        list.Add("Links file number " + std::to_string(i));
    Operation op;
    op.before = {{"Quillory.Cfg", "[LnkFiles]\r\nn1=Old\r\n[Keep]\r\nk=v\r\n"}};
    op.run = [&](const std::string& programDir) {
        return Outcome([&] { WriteFileList(programDir, list); });
    };
    op.steps = {{"Quillory.Cfg", "Unable to write to Quillory.Cfg"}};
    op = Relative(op);

    Tally tally;
    SweepFileSizeLimits(op, tally);
    WithReadOnlyFolder(op, ".", 0, tally);
    Report("WriteFileList", tally);
}

TEST(FaultInjection, EveryWriteOfAGenerationRunKeepsTheEarlierPageItWasWriting) {
    LinkTree tree;
    BuildTree(tree, 30, 30, 16, "page");
    PageSettings settings;
    ScriptedPrompts prompts;
    Operation op;
    op.before = {{"BookMark Files", "<folder>"},
                 {"BookMark Files/P.html", "old frameset"},
                 {"BookMark Files/Other.html", "another links file's frameset"},
                 {"Frame Files", "<folder>"},
                 {"Frame Files/P [00].html", "old categories"},
                 {"Frame Files/P [01].html", "old links"}};
    op.run = [&](const std::string& programDir) {
        return Outcome([&] { GeneratePages(programDir, tree, settings, "P", prompts); });
    };
    op.steps = {{"BookMark Files/P.html", "File too large", true},
                {"Frame Files/P [00].html", "File too large", true},
                {"Frame Files/P [01].html", "File too large", true}};

    Tally tally;
    SweepFileSizeLimits(op, tally);
    for (WriteStep& step : op.steps)
        step.message = "Permission denied";
    WithReadOnlyFolder(op, "BookMark Files", 0, tally);
    WithReadOnlyFolder(op, "Frame Files", 1, tally);
    Report("GeneratePages", tally);
}

} // namespace
} // namespace quillory
