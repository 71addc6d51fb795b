#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quillory::bench {

// What one case measured in its own process.
struct CaseResult {
    double seconds = 0;        // best of the repeats
    double floorSeconds = 0;   // best of the repeats; 0 when the case has no floor
    std::size_t peakBytes = 0; // resident high-water mark of the first run beyond an empty process
};

// The cases that run in a child process: "load", "save", "generate", "undo", "history",
// "window", "bare", "find", "find-cyrillic" and "import-FORMAT" (Import.h).
// programDir holds a corpus written by WriteCorpus.
CaseResult RunCase(const std::string& name, const std::string& programDir, int repeats, int argc,
                   char** argv);

// The "edits" case on the program's window, or "edits-bare" on a bare QTreeView: each edit's best
// time from its call to the view's next paint, by name, in the order they ran. "edits-duplicates"
// edits links with Find Duplicate Addresses open, timed to the list's next paint, after a first
// pair giving the number of groups listed.
std::vector<std::pair<std::string, double>> RunEditsCase(const std::string& name,
                                                         const std::string& programDir, int repeats,
                                                         int argc, char** argv);

} // namespace quillory::bench
