/*
 * Polls for the lock: the constructor retries a non-blocking flock until the wait runs out, and
 * the destructor gives up the descriptor it leaves in fd_.
 */
#include "platform/FolderLock.h"

#include "model/Error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace quillory {

FolderLock::FolderLock(const std::string& folder, Mode mode, const std::string& busyMessage,
                       std::chrono::milliseconds wait) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    // The deadline is tested only after a failed try, so a wait of 0 still tries once.
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    while (::flock(fd_, operation) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            // A file system without locks: go on as a single program would.
            return;
        }
        // The destructor does not run when a constructor throws, so the descriptor must be closed
        // here.
        if (std::chrono::steady_clock::now() >= giveUp) {
            ::close(fd_);
            fd_ = -1;
            throw Error(busyMessage);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing the folder releases the lock
}

} // namespace quillory
