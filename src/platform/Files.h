#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// True when path names a regular file (a folder of that name does not count).
bool IsRegularFile(const std::string& path);

// The largest file the program takes into memory: a part of what the machine and the process's
// limits leave, so that a huge or sparse file is refused before anything is allocated for it.
std::uint64_t LoadableSizeLimit();

// The size of the regular file at path, or nothing when there is none.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

// The whole content of a file, or nothing when it is missing or cannot be opened or read. Only a
// regular file is read: it is opened without blocking (a FIFO or a device never holds the
// program up); a folder reads as missing, and anything else, or a file above LoadableSizeLimit,
// is refused with
// Error("Cannot open file <path> - Not a Regular File") or Error("File <path> is Too Large to
// Load").
std::optional<std::string> ReadWholeFile(const std::string& path);
// A file whose bytes are to be kept as they are, read whole with the checks of ReadWholeFile
// into memory that is not cleared first and never moves. While one thread reads, another may use
// what has come in so far. The file is read to the size it had when opened.
class IncomingFile {
public:
    IncomingFile() = default;
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;

    // Reads the file at path (once), handing the bytes over a piece at a time. What it throws
    // is thrown again to the side waiting in Arrived.
    void Read(const std::string& path);

    struct Arrival {
        std::string_view bytes; // all that has come in so far
        bool ended = false;     // nothing more will come
    };
    // Waits until more than `seen` bytes are in, or the read has ended.
    Arrival Arrived(std::size_t seen) const;

    // Once the read has ended: whether the file was there to be read (not missing, and read
    // through without a failure); then its bytes, to be kept as long as anything points into
    // them.
    bool Found() const { return found_; }
    const std::shared_ptr<const char[]>& Bytes() const { return bytes_; }
    // Once a byte is in: the room the bytes have, the size the file had when opened.
    std::size_t Capacity() const { return capacity_; }

private:
    void End(bool found);

    // The bytes in, and the Ended bit once the read is over: the one thing both sides touch
    // while the read goes on. Everything else is set before it is published.
    static constexpr std::uint64_t Ended = std::uint64_t{1} << 63;
    std::atomic<std::uint64_t> progress_{0};
    std::shared_ptr<const char[]> bytes_;
    std::size_t capacity_ = 0;
    std::exception_ptr failure_;
    bool found_ = false;
};
// Reads a file as ReadWholeFile does, a piece at a time: hands take the bytes in pieces of whole
// lines (ended by LF; the last piece may lack its end), in order, so that only a piece is held.
// False when the file is missing or cannot be opened or read; a read that fails part-way has
// handed over what came before it.
bool ReadFileInLines(const std::string& path, const std::function<void(std::string_view)>& take);

// Writes a file so that it is replaced whole or not at all: the content goes to a temporary file
// in the target's folder, which Commit renames over the target once it is complete and flushed.
// Any failure throws Error(failureMessage), or Error with the system's text for the failure when
// failureMessage is empty; a temporary that was not committed is removed.
class AtomicFile {
public:
    // Inside the program's own folders a temporary has a fixed name (TempOf), so that one left
    // by a write cut short is found and replaced. Elsewhere it is made under a unique name that
    // no file had, and only ever the temporary this object made is removed.
    enum class TempName { Fixed, Unique };

    AtomicFile(std::string target, std::string failureMessage, TempName naming = TempName::Fixed);
    // The temporary that a write of target goes through: a fixed name beside it, so that one
    // left by a write cut short is found again.
    static std::string TempOf(const std::string& target) { return target + ".new"; }
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::string_view bytes);
    // Hands what is buffered to the file now, so that a failure to write it shows here, and
    // sets what the file holds off on its way to disk.
    void Flush();
    // Flushes the content to disk and closes the temporary; after this only Commit is left.
    void Finish();
    void Commit();

    const std::string& Target() const { return target_; }
    const std::string& Temp() const { return temp_; }
    // After Finish: the complete temporary is no longer this object's to remove; whoever takes
    // it over renames it into place.
    void Disown() { committed_ = true; }

private:
    void Open(int fd);
    [[noreturn]] void Fail();
    std::string FailureText(int error) const;
    void FlushBuffer();
    void WriteThrough(std::string_view bytes);
    void StartWriteback();

    std::string target_;
    std::string failureMessage_;
    std::string temp_;
    std::string buffer_;
    std::uint64_t written_ = 0; // bytes written so far
    std::uint64_t sent_ = 0;    // of which the writing to disk has been set off
    int fd_ = -1;
    bool committed_ = false;
};

// Writes bytes to the file a user named (an export's target), into what stands there rather
// than in its place. A regular file, or none, is replaced whole or not at all, through a
// temporary under a unique name beside it; a symbolic link is followed (the links after it
// too), and the file it ends at is replaced or made there while the link stays. A FIFO or a
// character device (a terminal, /dev/null) is written into and stays: a FIFO only while a
// program reads it, for it is opened without waiting and one that nobody reads is refused at
// once. Anything else (a folder, a block device, a socket, links that go round) is refused.
// Any failure throws Error(failureMessage).
void WriteUserFile(const std::string& path, std::string_view bytes,
                   const std::string& failureMessage);

// Copies a file's bytes to a new file beside it (replaced atomically); throws
// Error(failureMessage).
void CopyFileAtomically(const std::string& from, const std::string& to,
                        const std::string& failureMessage);

// Writes a file that is new at path, whole or not at all, and never in the place of one that is
// there: false, with nothing written, when anything stands at path already (however it came
// there meanwhile). Any other failure throws Error(failureMessage).
bool WriteNewFile(const std::string& path, std::string_view bytes,
                  const std::string& failureMessage);

// Makes the renames done in the folder of path durable; failures are of no consequence.
void SyncFolderOf(const std::string& path);

} // namespace quillory
