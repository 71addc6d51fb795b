#pragma once

#include <cstddef>
#include <string>

namespace quillory::bench {

// What one case measured in its own process.
struct CaseResult {
    double seconds = 0;        // best of the repeats
    double floorSeconds = 0;   // best of the repeats; 0 when the case has no floor
    std::size_t peakBytes = 0; // resident high-water mark of the first run beyond an empty process
};

// The cases that run in a child process: "load", "save", "generate", "undo", "history",
// "window", "bare", "find" and "find-cyrillic".
// programDir holds a corpus written by WriteCorpus.
CaseResult RunCase(const std::string& name, const std::string& programDir, int repeats, int argc,
                   char** argv);

} // namespace quillory::bench
