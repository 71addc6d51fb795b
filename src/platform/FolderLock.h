#pragma once

#include <chrono>
#include <string>

namespace quillory {

// An advisory lock (flock) on a folder, held for the life of the object: shared by readers,
// exclusive for a writer, so that two programs at once never see or leave a half-written set of
// files in it. A folder that cannot be opened is not locked: whatever is done in it then fails
// with its own message. The lock goes with the open folder, so it holds between two threads as
// between two processes.
class FolderLock {
public:
    enum class Mode { Shared, Exclusive };
    static constexpr std::chrono::milliseconds DefaultWait{5000};

    // Waits up to `wait` for the lock, then throws Error(busyMessage).
    FolderLock(const std::string& folder, Mode mode, const std::string& busyMessage,
               std::chrono::milliseconds wait = DefaultWait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace quillory
