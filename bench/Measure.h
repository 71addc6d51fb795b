#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quillory::bench {

// Seconds taken by f.
template <class F> double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident set size now and its high-water mark, in bytes, from /proc/self/status.
std::size_t ResidentBytes();
std::size_t PeakResidentBytes();
// Returns freed heap to the system and lowers the high-water mark to what is resident now, so
// that the next peak belongs to what runs next.
void ResetPeak();

// The floors: what moving the same bytes costs without any of the program's work.
// Reads each file into a buffer of buffers, one a file, and finds every line end; returns the line
// count. Buffers kept from one call to the next hold memory already touched, so that the
// machine's cost of a page fault leaves the figure.
std::size_t ReadAndSplitLines(const std::vector<std::string>& paths,
                              std::vector<std::string>& buffers);
// Replaces each file by its bytes the way the program does: a temporary file beside it,
// write, fsync, close, rename; then, when syncFolder is set, an fsync of the folder.
void WriteFilesDurably(const std::vector<std::pair<std::string, std::string>>& files,
                       bool syncFolder);

} // namespace quillory::bench
