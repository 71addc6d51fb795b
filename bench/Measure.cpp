/*
 * Measures the process's memory through /proc/self and does bare file reading and writing with
 * POSIX calls, as a baseline for timings. The two resident-size getters share one parser of the
 * status file, and the peak they report counts from the last reset. A caller therefore resets the
 * peak, notes the resident size, runs the work and then reads the peak. Failed system calls end in
 * a runtime_error carrying the errno text.
 */
#include "Measure.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory::bench {

namespace {

std::size_t StatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, length, field) == 0)
            return std::stoull(line.substr(length)) * 1024; // "VmRSS:   1234 kB"
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

void Check(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

std::size_t ResidentBytes() {
    return StatusBytes("VmRSS:");
}

std::size_t PeakResidentBytes() {
    return StatusBytes("VmHWM:");
}

void ResetPeak() {
    ::malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream buffers the "5", so a refused write shows in its state only once close has
    // flushed it.
    clear.close();
    if (!clear)
        throw std::runtime_error("cannot reset the peak through /proc/self/clear_refs");
}

std::size_t ReadAndSplitLines(const std::vector<std::string>& paths,
                              std::vector<std::string>& buffers) {
    std::size_t lines = 0;
    buffers.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        Check(fd >= 0, "open " + path);
        struct stat st {};
        Check(::fstat(fd, &st) == 0, "stat " + path);
        std::string& bytes = buffers[i];
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            Check(n > 0, "read " + path);
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        // The condition is only there to declare end and is always true; the break ends the loop,
        // also for an empty file. Text after the last newline is not counted: "a\nb" gives 1.
        for (const char* p = bytes.data(); const char* end = bytes.data() + bytes.size();) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!nl)
                break;
            ++lines;
            p = static_cast<const char*>(nl) + 1;
        }
    }
    return lines;
}

void WriteFilesDurably(const std::vector<std::pair<std::string, std::string>>& files,
                       bool syncFolder) {
    for (const auto& [path, bytes] : files) {
        // mkstemp writes the chosen name over the X's, so temp is the real path in the rename
        // below.
        std::string temp = path + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        Check(fd >= 0, "create " + temp);
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            Check(n > 0, "write " + temp);
            done += static_cast<std::size_t>(n);
        }
        // The data must be on disk before the rename, or a crash could leave the final name on
        // incomplete contents.
        Check(::fsync(fd) == 0, "fsync " + temp);
        Check(::close(fd) == 0, "close " + temp);
        Check(::rename(temp.c_str(), path.c_str()) == 0, "rename " + temp);
    }
    if (syncFolder && !files.empty()) {
        // Only the first file's folder is synced, so the files should share one, and that path
        // needs a '/'.
        const std::string& path = files.front().first;
        const int fd = ::open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
        Check(fd >= 0, "open folder of " + path);
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace quillory::bench
