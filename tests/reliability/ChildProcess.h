#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>

namespace quillory::test {

// What a child process runs under. Its limits never reach the test runner.
struct ChildLimits {
    // The largest size any file may grow to; writes past it fail with EFBIG (SIGXFSZ ignored),
    // as they would on a full disk.
    std::optional<rlim_t> fileSize = std::nullopt;
    // Drops root's power to write where permission bits forbid it, so that a read-only folder
    // is read-only for the child even when the tests run as root.
    bool obeyPermissions = false;
    // The child is killed after this many seconds (SIGALRM), so that a hang fails the test.
    std::optional<unsigned> seconds = std::nullopt;
    // The most address space the child may take; ignored in a build with AddressSanitizer,
    // which reserves far more than it uses.
    std::optional<rlim_t> memory = std::nullopt;
};

// Whether this build runs under AddressSanitizer.
bool UnderAddressSanitizer();

// Runs `work` in a forked child and gives back the text it returned. A child that throws,
// dies or cannot take on its limits gives a text in angle brackets saying so.
std::string RunInChild(const ChildLimits& limits, const std::function<std::string()>& work);

// Every file and folder under `root`, by path relative to it: a file's bytes, or "<folder>".
using FolderSnapshot = std::map<std::string, std::string>;
FolderSnapshot Snapshot(const std::string& root);
// Lays the snapshot down under `root`.
void LayDown(const std::string& root, const FolderSnapshot& snapshot);

} // namespace quillory::test
