#include "platform/Files.h"

#include "model/Error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <pthread.h>
#include <span>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillory {

namespace {

constexpr std::size_t BufferSize = 1 << 16;
constexpr std::uint64_t WritebackStep = 1 << 22;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::uint64_t LoadableSizeLimit() {
    // A loaded file takes several times its own size in memory: allow a quarter of what there is.
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        limit = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 4;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl {};
        if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
            limit = std::min<std::uint64_t>(limit, rl.rlim_cur / 4);
    }
    return limit;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

namespace {

// Opens a file to be read whole, with the checks of ReadWholeFile; gives back the descriptor
// and the size the file has now, or nothing when it is missing or cannot be opened.
std::optional<std::pair<int, std::uint64_t>> OpenToRead(const std::string& path) {
    // Without blocking: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // A folder cannot be read, as a missing file cannot; a FIFO or a device could hold the
        // program up for ever or feed it without end.
        if (S_ISDIR(st.st_mode))
            return std::nullopt;
        throw Error("Cannot open file " + path + " - Not a Regular File");
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > LoadableSizeLimit()) {
        ::close(fd);
        throw Error("File " + path + " is Too Large to Load");
    }
    return std::pair{fd, size};
}

// Reads the open file fd to its end and closes it. Each read goes into the span nextSpan() gives,
// of at least one byte (an empty one ends the read there), and took(n) is told of the n bytes that
// came there. Throws Error("File <path> is Too Large to Load") once more than LoadableSizeLimit()
// bytes came, before they are taken. False when a read fails, after what came before it was taken.
template <typename NextSpan, typename Took>
bool ReadToEnd(int fd, const std::string& path, NextSpan nextSpan, Took took) {
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const std::uint64_t limit = LoadableSizeLimit();
    std::uint64_t total = 0;
    for (;;) {
        const std::span<char> into = nextSpan();
        if (into.empty())
            return true;
        const ssize_t n = ::read(fd, into.data(), into.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        total += static_cast<std::uint64_t>(n);
        if (total > limit)
            throw Error("File " + path + " is Too Large to Load");
        took(static_cast<std::size_t>(n));
    }
}

} // namespace

bool ReadFileInLines(const std::string& path, const std::function<void(std::string_view)>& take) {
    const auto opened = OpenToRead(path);
    if (!opened)
        return false;
    // As large as the file, up to a piece: the byte over its size lets the read that finds its
    // end come without growing the buffer. Once more than that has come (a large file, one that
    // grew meanwhile), each read has room for half a piece at least, a long line's bytes
    // included.
    constexpr std::size_t Piece = std::size_t{1} << 18;
    const std::size_t first =
        static_cast<std::size_t>(std::min<std::uint64_t>(Piece, opened->second + 1));
    std::string buffer(first, '\0');
    std::size_t held = 0; // bytes of a line not yet ended, at the start of buffer
    std::size_t least = 1;
    std::uint64_t came = 0;
    const bool read = ReadToEnd(
        opened->first, path,
        [&] {
            if (buffer.size() - held < least)
                buffer.resize(std::max(2 * buffer.size(), held + least));
            return std::span(buffer.data() + held, buffer.size() - held);
        },
        [&](std::size_t got) {
            came += got;
            if (came >= first)
                least = Piece / 2;
            const std::size_t filled = held + got;
            const std::string_view bytes(buffer.data(), filled);
            const std::size_t lastEnd = bytes.find_last_of('\n');
            if (lastEnd == std::string_view::npos) {
                held = filled;
                return;
            }
            take(bytes.substr(0, lastEnd + 1));
            held = filled - (lastEnd + 1);
            std::memmove(buffer.data(), buffer.data() + lastEnd + 1, held);
        });
    if (!read)
        return false;
    if (held > 0)
        take(std::string_view(buffer.data(), held));
    return true;
}

void IncomingFile::Read(const std::string& path) {
    try {
        const auto opened = OpenToRead(path);
        if (!opened) {
            End(false);
            return;
        }
        const auto capacity = static_cast<std::size_t>(opened->second);
        char* data = static_cast<char*>(std::malloc(std::max<std::size_t>(capacity, 1)));
        try {
            if (!data)
                throw std::bad_alloc();
            bytes_ = std::shared_ptr<const char[]>(
                data, [](const char* p) { std::free(const_cast<char*>(p)); });
        } catch (...) {
            ::close(opened->first);
            throw;
        }
        capacity_ = capacity;
        // A piece at a time, each handed over while the next one is read; no further than the
        // room there is.
        constexpr std::size_t Piece = std::size_t{1} << 20;
        std::size_t size = 0;
        const bool read = ReadToEnd(
            opened->first, path,
            [&] { return std::span(data + size, std::min(capacity - size, Piece)); },
            [&](std::size_t got) {
                size += got;
                progress_.store(size, std::memory_order_release);
                progress_.notify_all();
            });
        End(read);
    } catch (...) {
        failure_ = std::current_exception();
        End(false);
        throw;
    }
}

void IncomingFile::End(bool found) {
    found_ = found;
    progress_.store(progress_.load(std::memory_order_relaxed) | Ended, std::memory_order_release);
    progress_.notify_all();
}

IncomingFile::Arrival IncomingFile::Arrived(std::size_t seen) const {
    std::uint64_t progress = progress_.load(std::memory_order_acquire);
    while (!(progress & Ended) && progress <= seen) {
        progress_.wait(progress, std::memory_order_acquire);
        progress = progress_.load(std::memory_order_acquire);
    }
    if ((progress & Ended) && failure_)
        std::rethrow_exception(failure_);
    return {std::string_view(bytes_.get(), static_cast<std::size_t>(progress & ~Ended)),
            (progress & Ended) != 0};
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    const auto opened = OpenToRead(path);
    if (!opened)
        return std::nullopt;
    // Straight into the string at the size the file has now, then on in chunks to its end (a
    // file that grows meanwhile).
    std::string content(static_cast<std::size_t>(opened->second), '\0');
    std::size_t filled = 0;
    char chunk[BufferSize];
    const bool read = ReadToEnd(
        opened->first, path,
        [&] {
            if (filled == content.size())
                return std::span<char>(chunk);
            return std::span(content.data() + filled, content.size() - filled);
        },
        [&](std::size_t got) {
            if (filled == content.size())
                content.append(chunk, got);
            filled += got;
        });
    if (!read)
        return std::nullopt;
    content.resize(filled);
    return content;
}

AtomicFile::AtomicFile(std::string target, std::string failureMessage, TempName naming)
    : target_(std::move(target)), failureMessage_(std::move(failureMessage)) {
    if (naming == TempName::Unique) {
        std::string temp = target_ + ".XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            throw Error(FailureText(errno));
        temp_ = std::move(temp);
        Open(fd);
        return;
    }
    std::string temp = TempOf(target_);
    // A temporary left by a write that was cut short (the program killed, the machine down) is
    // replaced here. Whatever stands under that name goes first, a link included, and the
    // temporary is made new, so that nothing is written through a link.
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error(FailureText(errno));
    temp_ = std::move(temp);
    Open(fd);
}

void AtomicFile::Open(int fd) {
    fd_ = fd;
    // The temporary starts private; give it the mode a plain create would, or the mode of the
    // file it replaces.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    buffer_.reserve(BufferSize);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
}

std::string AtomicFile::FailureText(int error) const {
    return failureMessage_.empty() ? std::string(std::strerror(error)) : failureMessage_;
}

void AtomicFile::Fail() {
    const int error = errno;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    temp_.clear();
    throw Error(FailureText(error));
}

void AtomicFile::WriteThrough(std::string_view bytes) {
    if (!WriteAll(fd_, bytes.data(), bytes.size()))
        Fail();
    written_ += bytes.size();
    // A large file sets off on its way to disk as it is written, so that the disk works while
    // the rest is made and the flush at the end waits for the last part only.
    if (written_ - sent_ >= WritebackStep)
        StartWriteback();
}

void AtomicFile::StartWriteback() {
    // Only a start: Finish still waits for all of it and reports any failure.
    if (written_ > sent_)
        ::sync_file_range(fd_, static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_),
                          SYNC_FILE_RANGE_WRITE);
    sent_ = written_;
}

void AtomicFile::Flush() {
    FlushBuffer();
    StartWriteback();
}

void AtomicFile::FlushBuffer() {
    WriteThrough(buffer_);
    buffer_.clear();
}

void AtomicFile::Write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > BufferSize) {
        FlushBuffer();
        if (bytes.size() >= BufferSize) {
            WriteThrough(bytes);
            return;
        }
    }
    buffer_.append(bytes);
}

void AtomicFile::Finish() {
    FlushBuffer();
    if (::fsync(fd_) != 0)
        Fail();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fd_ = -1;
        Fail();
    }
}

void AtomicFile::Commit() {
    if (fd_ >= 0)
        Finish();
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        Fail();
    committed_ = true;
}

namespace {

// Where the symbolic links at path lead: the path of the first thing on the way that is no link,
// or is missing. Nothing when the links go round.
std::optional<std::string> LinkEnd(std::string path) {
    for (int hop = 0; hop <= 40; ++hop) { // the system's own limit on links in a row
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string to(PATH_MAX, '\0');
        const ssize_t size = ::readlink(path.c_str(), to.data(), to.size());
        if (size <= 0 || static_cast<std::size_t>(size) >= to.size())
            return std::nullopt;
        to.resize(static_cast<std::size_t>(size));
        // A relative link leads on from the folder that holds it.
        path = to.front() == '/' ? to : FolderOf(path) + "/" + to;
    }
    return std::nullopt;
}

// While it lives, SIGPIPE does not reach this thread: a write into a FIFO whose reader went away
// fails with EPIPE instead of ending the program. A signal raised meanwhile is taken away.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!pendingBefore_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_{}, old_{};
    bool pendingBefore_ = false;
};

// Writes bytes into the FIFO or character device at path, which stays as it is.
void WriteInto(const std::string& path, std::string_view bytes, const std::string& failure) {
    // Without waiting: a FIFO that no program reads fails here with ENXIO, and nothing is
    // created or cut short.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw Error(failure);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};
    struct stat st {};
    // Whatever came in its place meanwhile is not written into from its start.
    if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
        throw Error(failure);
    // The reader is there: from now on the writes wait for it to take what it is given.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw Error(failure);
    const PipeSignalHeld held;
    if (!WriteAll(fd, bytes.data(), bytes.size()))
        throw Error(failure);
    closer.fd = -1;
    if (::close(fd) != 0)
        throw Error(failure);
}

} // namespace

void WriteUserFile(const std::string& path, std::string_view bytes,
                   const std::string& failureMessage) {
    // What stands at the end of any links.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            // Through path itself: the system follows links a path cannot be read from (a
            // process's /proc/self/fd/N for a pipe).
            WriteInto(path, bytes, failureMessage);
            return;
        }
        if (!S_ISREG(st.st_mode))
            throw Error(failureMessage);
    } else if (errno != ENOENT) {
        throw Error(failureMessage); // links that go round, a folder that cannot be searched
    }
    // A regular file or none, perhaps behind links: the file where they end is replaced or made.
    const std::optional<std::string> end = LinkEnd(path);
    if (!end)
        throw Error(failureMessage);
    if (::lstat(end->c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw Error(failureMessage);
    AtomicFile out(*end, failureMessage, AtomicFile::TempName::Unique);
    out.Write(bytes);
    out.Commit();
}

void CopyFileAtomically(const std::string& from, const std::string& to,
                        const std::string& failureMessage) {
    const auto content = ReadWholeFile(from);
    if (!content)
        throw Error(failureMessage);
    AtomicFile out(to, failureMessage);
    out.Write(*content);
    out.Commit();
}

bool WriteNewFile(const std::string& path, std::string_view bytes,
                  const std::string& failureMessage) {
    if (::access(path.c_str(), F_OK) == 0)
        return false;
    AtomicFile out(path, failureMessage, AtomicFile::TempName::Unique);
    out.Write(bytes);
    out.Finish();
    // Put in place only where nothing is: a rename that refuses to replace, or, on a file
    // system without it, a second name for the temporary, which then goes.
    if (::renameat2(AT_FDCWD, out.Temp().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        out.Disown();
        SyncFolderOf(path);
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        throw Error(failureMessage);
    if (::link(out.Temp().c_str(), path.c_str()) != 0) {
        if (errno == EEXIST)
            return false;
        throw Error(failureMessage);
    }
    SyncFolderOf(path);
    return true; // the temporary is removed as the write ends
}

void SyncFolderOf(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace quillory
