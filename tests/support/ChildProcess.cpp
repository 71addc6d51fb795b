/*
 * Runs work in a forked child, so that limits, crashes and hangs stay out of the test runner, and
 * brings the outcome back as text or as an exit status. A child running a function takes on its
 * limits, does the work and sends its text through a pipe, which the parent reads to the end
 * before it reaps the child. A child running a program takes on the same limits before execv and
 * writes into temporary files instead. Folder trees can be read into a map and laid down again, to
 * compare or restore what a child touched.
 */
#include "ChildProcess.h"

#include "TestSupport.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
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
    // Permission bits already bind any other user, so there is nothing to drop.
    if (::geteuid() != 0)
        return true;
    // Pid 0 means the caller itself. This version takes its 64 capability bits as two 32-bit
    // structs, hence the array; all zero clears every set.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Takes on the limits in the child; the text of the first that cannot be taken on.
std::optional<std::string> TakeOnLimits(const ChildLimits& limits) {
    if (limits.fileSize) {
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are set alike, so a child without privileges cannot raise it again.
        const rlimit limit{*limits.fileSize, *limits.fileSize};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "<cannot limit the file size>";
    }
    if (limits.obeyPermissions && !DropCapabilities())
        return "<cannot drop root's capabilities>";
    if (limits.memory && !UnderAddressSanitizer()) {
        const rlimit limit{*limits.memory, *limits.memory};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return "<cannot limit the memory>";
    }
    if (limits.stack) {
        const rlimit limit{*limits.stack, *limits.stack};
        if (::setrlimit(RLIMIT_STACK, &limit) != 0)
            return "<cannot limit the stack>";
    }
    // Set last, so the time runs from the start of the work. A pending alarm outlives execv and so
    // covers RunProgram too; 0 seconds sets no alarm.
    if (limits.seconds)
        ::alarm(*limits.seconds);
    return std::nullopt;
}

std::string RunWithLimits(const ChildLimits& limits, const std::function<std::string()>& work) {
    if (const auto refused = TakeOnLimits(limits))
        return *refused;
    // An exception must not leave here: it would unwind into the child's copy of the test runner.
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
    // GCC defines the macro, Clang answers __has_feature. The inner test stands on its own because
    // a compiler without __has_feature could not parse it.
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

Child StartInChild(const ChildLimits& limits, const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        // A Child with pid -1 makes FinishChild answer "<no child>".
        return {};
    }
    // The child leaves by _exit, so it runs no exit handlers and flushes no stdio buffers copied
    // from the runner.
    if (pid == 0) {
        ::close(fds[0]);
        const std::string result = RunWithLimits(limits, work);
        // A write to a pipe may take only part of the text, so the rest is offered again.
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now; left open, it would keep FinishChild from ever
    // seeing the end of the text.
    return {pid, fds[0]};
}

std::string FinishChild(Child& child) {
    if (child.pid < 0)
        return "<no child>";
    std::string result;
    char buffer[4096];
    // Read to the end before waitpid: a child with more text than the pipe holds blocks until
    // someone reads, and waiting first would hang both.
    for (;;) {
        const ssize_t n = ::read(child.result, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(child.result);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Forgetting the pid and descriptor makes a second call answer "<no child>" instead of
    // touching numbers that may be in use again.
    child = {};
    if (WIFSIGNALED(status))
        return "<child killed by signal " + std::to_string(WTERMSIG(status)) + ">";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child exited with " + std::to_string(WEXITSTATUS(status)) + ">";
    return result;
}

std::string RunInChild(const ChildLimits& limits, const std::function<std::string()>& work) {
    Child child = StartInChild(limits, work);
    return FinishChild(child);
}

std::vector<std::string> RunAtOnce(const std::vector<std::function<std::string()>>& works) {
    std::vector<Child> children;
    // Every child is started before the first is waited for, which is what makes them overlap.
    for (const auto& work : works)
        children.push_back(StartInChild({}, work));
    std::vector<std::string> results;
    for (Child& child : children)
        results.push_back(FinishChild(child));
    return results;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ChildLimits& limits, const std::vector<std::string>& environment) {
    TempDir io;
    const std::string out = io.path() + "out", err = io.path() + "err";
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        // Status 126 stands for limits that could not be taken on, 127 for an execv that failed.
        if (TakeOnLimits(limits))
            ::_exit(126);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        // putenv keeps the pointer, not a copy; the caller's strings last until execv.
        for (const std::string& variable : environment)
            ::putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by SIGALRM, signal 14, gives 128 + 14 = 142.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadBytes(out),
            ReadBytes(err)};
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
        // Nothing is cleared first, so files under root that the snapshot lacks stay.
        const std::string full = root + "/" + path;
        if (content == FolderMark)
            std::filesystem::create_directories(full);
        else
            WriteBytes(full, content);
    }
}

} // namespace quillory::test
