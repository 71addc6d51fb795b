/*
 * Measures the time and peak resident memory of working on a corpus that must already lie in the
 * program folder. Most cases here load it into a new workspace, take the memory figure from a
 * first run, and then time the operation in turns with a floor, which is the bare file work or
 * tree building that the operation cannot do without. RunCase picks the case by name and hands
 * imports and window cases to other functions. A load or undo that gives a wrong node count
 * throws, so no figure is reported for it.
 */
#include "Cases.h"

#include "Corpus.h"
#include "Import.h"
#include "Measure.h"
#include "TestSupport.h"

#include "document/Document.h"
#include "document/LinksFile.h"
#include "generator/GeneratePages.h"
#include "model/TreeEdits.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quillory::bench {

// Declared outside the unnamed namespace below, because a declaration inside it would name a
// different function, local to this file.
CaseResult RunWindowCase(const std::string& name, const std::string& programDir, int repeats,
                         int argc, char** argv);

namespace {

std::unique_ptr<Workspace> NewWorkspace(const std::string& programDir) {
    auto ws = std::make_unique<Workspace>();
    ws->programDir = programDir;
    ws->fontFaces = {"DejaVu Sans", "DejaVu Serif"};
    return ws;
}

// Any logged prompt counts as a failed load, so the prompts passed in must have an empty log
// beforehand too.
void Load(Workspace& ws, test::ScriptedPrompts& prompts, std::size_t nodes) {
    LoadLinksFile(ws, prompts, CorpusName);
    if (static_cast<std::size_t>(ws.document.Tree().NodeCount()) != nodes || !prompts.log.empty())
        throw std::runtime_error("the corpus did not load as written");
}

std::string Bytes(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes)
        throw std::runtime_error("cannot read " + path);
    // The move is needed because *bytes is not itself a local variable: a plain return would copy
    // the whole file's contents.
    return std::move(*bytes);
}

// Runs the case and its floor in turns, so that a neighbour's load on the machine weighs on
// both alike, and keeps the best time of each.
template <class Op, class Floor>
void Time(CaseResult& result, int repeats, Op&& op, Floor&& floor) {
    // A start value above any real time, so the first run replaces it. With no repeats both fields
    // stay at 1e30. Both callables return their own seconds, which lets them do setup that is not
    // counted.
    result.seconds = result.floorSeconds = 1e30;
    for (int r = 0; r < repeats; ++r) {
        result.seconds = std::min(result.seconds, op());
        result.floorSeconds = std::min(result.floorSeconds, floor());
    }
}

// The load's floor: reading the links file's two files into buffers and finding their line ends.
double LoadFloorSeconds(const CorpusInfo& info, const std::string& programDir,
                        std::vector<std::string>& buffers) {
    const LinksFilePaths paths = PathsOf(programDir, CorpusName);
    // Both files together must give at least two lines a node: with 1000 nodes, fewer than 2000
    // lines throws.
    return Seconds([&] {
        if (ReadAndSplitLines({paths.treeFile, paths.settingsFile}, buffers) < 2 * info.nodes)
            throw std::runtime_error("short corpus");
    });
}

CaseResult LoadCase(const std::string& programDir, int repeats) {
    const CorpusInfo info = ReadCorpusInfo(programDir);
    test::ScriptedPrompts prompts;
    CaseResult result;
    {
        // The memory run comes before any timed load, while the process has not yet held a loaded
        // corpus, and the block frees its workspace before timing starts.
        auto ws = NewWorkspace(programDir);
        ResetPeak();
        const std::size_t before = ResidentBytes();
        Load(*ws, prompts, info.nodes);
        result.peakBytes = PeakResidentBytes() - before;
    }
    Time(
        result, repeats,
        [&] {
            // Making and destroying the workspace both fall outside Seconds, so only the load is
            // timed.
            auto ws = NewWorkspace(programDir);
            const double s = Seconds([&] { Load(*ws, prompts, info.nodes); });
            return s;
        },
        [&] {
            // New buffers each time, so the floor pays for fresh memory as a load into a new
            // workspace does.
            std::vector<std::string> fresh;
            return LoadFloorSeconds(info, programDir, fresh);
        });
    return result;
}

// The load and its floor once more where memory has been touched before: the file loaded again
// into the workspace that held it, as when it is reopened, and the floor reading into the buffers
// of a first run. What is left of both on a machine where a page fault costs next to nothing.
CaseResult TouchedCase(const std::string& programDir, int repeats) {
    const CorpusInfo info = ReadCorpusInfo(programDir);
    std::vector<std::string> buffers;
    LoadFloorSeconds(info, programDir, buffers);
    test::ScriptedPrompts prompts;
    auto ws = NewWorkspace(programDir);
    Load(*ws, prompts, info.nodes);
    CaseResult result;
    Time(
        result, repeats, [&] { return Seconds([&] { Load(*ws, prompts, info.nodes); }); },
        [&] { return LoadFloorSeconds(info, programDir, buffers); });
    return result;
}

CaseResult SaveCase(const std::string& programDir, int repeats) {
    const CorpusInfo info = ReadCorpusInfo(programDir);
    const LinksFilePaths paths = PathsOf(programDir, CorpusName);
    test::ScriptedPrompts prompts;
    CaseResult result;
    // Taken before the workspace exists, so the peak covers the loaded document as well as what
    // saving adds to it.
    const std::size_t empty = ResidentBytes();
    auto ws = NewWorkspace(programDir);
    Load(*ws, prompts, info.nodes);
    // Without this reset the high-water mark could be that of the load, not of the save.
    ResetPeak();
    SaveLinksFile(*ws, CorpusName);
    result.peakBytes = PeakResidentBytes() - empty;

    // Read after the save and outside the timing, so the floor only writes bytes already in
    // memory.
    const std::vector<std::pair<std::string, std::string>> files = {
        {paths.settingsFile, Bytes(paths.settingsFile)}, {paths.treeFile, Bytes(paths.treeFile)}};
    Time(
        result, repeats, [&] { return Seconds([&] { SaveLinksFile(*ws, CorpusName); }); },
        [&] { return Seconds([&] { WriteFilesDurably(files, true); }); });
    return result;
}

CaseResult GenerateCase(const std::string& programDir, int repeats) {
    const CorpusInfo info = ReadCorpusInfo(programDir);
    test::ScriptedPrompts prompts;
    CaseResult result;
    const std::size_t empty = ResidentBytes();
    auto ws = NewWorkspace(programDir);
    Load(*ws, prompts, info.nodes);
    // Links open in a separate window: the longer pages.
    const auto generate = [&] {
        // Each run queues its own answer, the untimed first one included.
        prompts.answers.push_back(test::ScriptedPrompts::Answer::Yes);
        GeneratePages(programDir, ws->document.Tree(), ws->document.Settings(), CorpusName,
                      prompts);
    };
    ResetPeak();
    generate();
    result.peakBytes = PeakResidentBytes() - empty;

    // The first run's pages become the floor's data. A page that is missing makes Bytes throw.
    std::vector<std::pair<std::string, std::string>> pages;
    for (const std::string& path : {programDir + "BookMark Files/" + CorpusName + ".html",
                                    programDir + "Frame Files/" + CorpusName + " [00].html",
                                    programDir + "Frame Files/" + CorpusName + " [01].html"})
        pages.emplace_back(path, Bytes(path));
    Time(
        result, repeats, [&] { return Seconds(generate); },
        [&] { return Seconds([&] { WriteFilesDurably(pages, false); }); });
    return result;
}

// The largest category: deleting it and taking the delete back, against making the same nodes
// in a fresh tree. The peak is what the command holds.
CaseResult UndoCase(const std::string& programDir, int repeats) {
    const CorpusInfo info = ReadCorpusInfo(programDir);
    test::ScriptedPrompts prompts;
    CaseResult result;
    auto ws = NewWorkspace(programDir);
    Load(*ws, prompts, info.nodes);
    LinkTree& tree = ws->document.Tree();
    // The size counts the top-level node itself. Only a strictly larger one replaces the best, so
    // sizes 5, 9, 9 pick row 1.
    std::size_t largestRow = 0, largestSize = 0;
    for (int row = 0; row < tree.TopLevelCount(); ++row) {
        std::size_t size = 0;
        for (const LinkNode* n = tree.TopLevel(row); n;
             n = LinkTree::NextInSubtree(n, tree.TopLevel(row)))
            ++size;
        if (size > largestSize) {
            largestSize = size;
            largestRow = static_cast<std::size_t>(row);
        }
    }
    // Copied before the memory baseline is taken, so the floor's data does not count towards the
    // command's peak.
    const Subtree copy = CopySubtree(tree, tree.TopLevel(static_cast<int>(largestRow)));
    const std::size_t resident = ResidentBytes();
    ResetPeak();
    ws->document.Apply(
        DeleteCommand(tree, "Delete Item", tree.TopLevel(static_cast<int>(largestRow))));
    ws->document.Undo();
    // The sizes are unsigned, so the smaller value is subtracted: a peak of 90 against a baseline
    // of 100 gives 90 - 90 = 0, not a huge wrapped number.
    result.peakBytes = PeakResidentBytes() - std::min(resident, PeakResidentBytes());
    Time(
        result, repeats,
        [&] {
            // Each delete is undone at once, which leaves the row valid for the next repeat. The
            // node is looked up again by row, so nothing relies on a pointer from before the
            // delete.
            return Seconds([&] {
                ws->document.Apply(DeleteCommand(tree, "Delete Item",
                                                 tree.TopLevel(static_cast<int>(largestRow))));
                ws->document.Undo();
            });
        },
        [&] {
            // The tree is made before the clock starts and destroyed after it stops.
            LinkTree fresh;
            return Seconds([&] { InsertSubtree(fresh, {0}, copy); });
        });
    if (static_cast<std::size_t>(tree.NodeCount()) != info.nodes)
        throw std::runtime_error("the undo did not give the tree back");
    return result;
}

// A thousand edits of every kind in a row: the history's memory, which grows with what the
// edits changed, not with the tree.
CaseResult HistoryCase(const std::string& programDir, int) {
    const CorpusInfo info = ReadCorpusInfo(programDir);
    test::ScriptedPrompts prompts;
    CaseResult result;
    auto ws = NewWorkspace(programDir);
    Load(*ws, prompts, info.nodes);
    LinkTree& tree = ws->document.Tree();
    const std::size_t resident = ResidentBytes();
    ResetPeak();
    // Run once, whatever repeats says, since a second pass would start from a tree the first had
    // changed.
    result.seconds = Seconds([&] {
        // The row picked runs from 1 to the count less 2, skipping the first and last, so the tree
        // needs at least three top-level rows or the remainder divides by zero. With 12 rows, edit
        // 1 gives 1 + 7919 % 10 = 10.
        for (int edit = 0; edit < 1000; ++edit) {
            // Nodes found by rows, not by pre-order number: a renumbering after each structural
            // change would be the tree's cost, not the history's.
            LinkNode* category = tree.TopLevel(1 + (edit * 7919) % (tree.TopLevelCount() - 2));
            // An empty category, such as one added by an earlier edit, is edited itself in place
            // of a first child.
            LinkNode* node = category->ChildCount() > 0 ? category->Child(0) : category;
            switch (edit % 3) {
            case 0:
                ws->document.Apply(
                    TextCommand(tree, "Rename", node, "Edited " + std::to_string(edit)));
                break;
            case 1: {
                // This local hides the node pointer of the same name.
                Subtree category;
                category.rows = {{0, NodeKind::Category, false, "New"}};
                ws->document.Apply(InsertCommand(tree, "Add Category", {1}, std::move(category)));
                break;
            }
            default:
                // A node with children is left alone, so that turn adds nothing to the history.
                if (node->ChildCount() == 0)
                    ws->document.Apply(DeleteCommand(tree, "Delete Item", node));
                break;
            }
        }
    });
    result.peakBytes = PeakResidentBytes() - std::min(resident, PeakResidentBytes());
    // Not a time: this case has no floor, and the field carries the history's weight instead.
    result.floorSeconds = static_cast<double>(ws->document.Changes().Weight());
    return result;
}

} // namespace

// The names are matched exactly, apart from the import prefix. Only window cases use argc and
// argv.
CaseResult RunCase(const std::string& name, const std::string& programDir, int repeats, int argc,
                   char** argv) {
    if (name == "load")
        return LoadCase(programDir, repeats);
    if (name == "load-touched")
        return TouchedCase(programDir, repeats);
    if (name == "save")
        return SaveCase(programDir, repeats);
    if (name == "generate")
        return GenerateCase(programDir, repeats);
    if (name == "undo")
        return UndoCase(programDir, repeats);
    if (name == "history")
        return HistoryCase(programDir, repeats);
    // Dropping the 7 characters of the prefix leaves the format, so "import-x" passes "x".
    if (name.starts_with("import-"))
        return RunImportCase(std::string_view(name).substr(7), programDir, repeats);
    if (name == "window" || name == "bare" || name == "find" || name == "find-cyrillic")
        return RunWindowCase(name, programDir, repeats, argc, argv);
    // The edits cases also end here, as they go through RunEditsCase instead.
    throw std::runtime_error("no case " + name);
}

} // namespace quillory::bench
