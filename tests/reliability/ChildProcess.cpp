/*
 * Runs a piece of work in a forked child under optional limits and brings its string back through
 * a pipe, so a crash, hang or exhausted limit ends the child and not the caller. Limits are set
 * after the fork and before the work, so the parent keeps its own. Failures come back as text in
 * angle brackets in place of the result. Separately, folder trees are captured into a map and
 * written out again from one.
 */
#include "ChildProcess.h"

#include "TestSupport.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <filesystem>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillory::test {

namespace {

constexpr auto FolderMark = "<folder>";

// Clears every capability of this process, root's included.
bool DropCapabilities() {
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Zeroed sets clear the effective, permitted and inheritable capabilities; without them root
    // is held to file permission bits like other users.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

std::string RunWithLimits(const ChildLimits& limits, const std::function<std::string()>& work) {
    if (limits.fileSize) {
        // Ignored, the signal no longer kills the process, and a write past the limit fails with
        // EFBIG, which the work can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*limits.fileSize, *limits.fileSize};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "<cannot limit the file size>";
    }
    if (limits.obeyPermissions && !DropCapabilities())
        return "<cannot drop root's capabilities>";
    // AddressSanitizer reserves a vast address range for its shadow memory, which a cap on address
    // space would break.
    if (limits.memory && !UnderAddressSanitizer()) {
        const rlimit limit{*limits.memory, *limits.memory};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return "<cannot limit the memory>";
    }
    // SIGALRM's default action kills a child that hangs, which the parent reports as "<child
    // killed by signal 14>" on Linux.
    if (limits.seconds)
        ::alarm(*limits.seconds);
    try {
        return work();
    } catch (const std::exception& e) {
        return std::string("<exception: ") + e.what() + ">";
    } catch (...) {
        return "<exception>";
    }
}

} // namespace

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

std::string RunInChild(const ChildLimits& limits, const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child < 0)
        return "<no fork>";
    // The child must leave through _exit, which skips the exit handlers and stdio buffers
    // inherited from the parent.
    if (child == 0) {
        ::close(fds[0]);
        const std::string result = RunWithLimits(limits, work);
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // Read to the end before waiting: a child with more to send than the pipe holds would
    // otherwise block forever.
    std::string result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // How the child ended outranks what it sent, so a partial result is dropped.
    if (WIFSIGNALED(status))
        return "<child killed by signal " + std::to_string(WTERMSIG(status)) + ">";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child exited with " + std::to_string(WEXITSTATUS(status)) + ">";
    return result;
}

FolderSnapshot Snapshot(const std::string& root) {
    FolderSnapshot snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = std::filesystem::relative(entry.path(), root).string();
        snapshot[path] = entry.is_directory() ? FolderMark : ReadBytes(entry.path().string());
    }
    return snapshot;
}

void LayDown(const std::string& root, const FolderSnapshot& snapshot) {
    // The map's order puts every folder before what it holds.
    for (const auto& [path, content] : snapshot) {
        const std::string full = root + "/" + path;
        if (content == FolderMark)
            std::filesystem::create_directories(full);
        else
            WriteBytes(full, content);
    }
}

} // namespace quillory::test
