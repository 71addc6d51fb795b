#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// True when path names a regular file (a folder of that name does not count).
bool IsRegularFile(const std::string& path);

// The whole content of a file, or nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes a file so that it is replaced whole or not at all: the content goes to a temporary file
// in the target's folder, which Commit renames over the target once it is complete and flushed.
// Any failure throws Error(failureMessage), or Error with the system's text for the failure when
// failureMessage is empty; a temporary that was not committed is removed.
class AtomicFile {
public:
    AtomicFile(std::string target, std::string failureMessage);
    // The temporary that a write of target goes through: a fixed name beside it, so that one
    // left by a write cut short is found again.
    static std::string TempOf(const std::string& target) { return target + ".new"; }
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::string_view bytes);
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

    std::string target_;
    std::string failureMessage_;
    std::string temp_;
    std::string buffer_;
    int fd_ = -1;
    bool committed_ = false;
};

// Copies a file's bytes to a new file beside it (replaced atomically); throws
// Error(failureMessage).
void CopyFileAtomically(const std::string& from, const std::string& to,
                        const std::string& failureMessage);

// Makes the renames done in the folder of path durable; failures are of no consequence.
void SyncFolderOf(const std::string& path);

} // namespace quillory
