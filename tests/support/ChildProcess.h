#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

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
    // The child's stack; it applies to a program from its start, so only RunProgram uses it.
    std::optional<rlim_t> stack = std::nullopt;
};

// Whether this build runs under AddressSanitizer.
bool UnderAddressSanitizer();

// Runs `work` in a forked child and gives back the text it returned. A child that throws,
// dies or cannot take on its limits gives a text in angle brackets saying so.
std::string RunInChild(const ChildLimits& limits, const std::function<std::string()>& work);

// The same in two steps, for children that run side by side or are killed part-way.
struct Child {
    pid_t pid = -1;
    int result = -1; // the read end of the pipe the child writes its text into
};
Child StartInChild(const ChildLimits& limits, const std::function<std::string()>& work);
// Waits for the child and gives back its text, as RunInChild does.
std::string FinishChild(Child& child);
// Runs every work in a child of its own, all at once; their texts in the order given.
std::vector<std::string> RunAtOnce(const std::vector<std::function<std::string()>>& works);

// What a program run by RunProgram did.
struct ProgramResult {
    int status = -1; // the exit code, or 128 + the signal that ended it
    std::string out, err;
};
// Runs `program` with these arguments, byte for byte, under `limits`, with `environment`
// ("NAME=value") added to this process's own.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ChildLimits& limits = {},
                         const std::vector<std::string>& environment = {});

// Every file and folder under `root`, by path relative to it: a file's bytes, or "<folder>".
using FolderSnapshot = std::map<std::string, std::string>;
FolderSnapshot Snapshot(const std::string& root);
// Lays the snapshot down under `root`.
void LayDown(const std::string& root, const FolderSnapshot& snapshot);

} // namespace quillory::test
