#include "StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "Crypto.h"
#include "SafeReplace.h"

namespace store {
namespace {

using std::chrono::milliseconds;

milliseconds g_timeout = StoreLock::kDefaultTimeout;

// flock(2) has no timeout, so a writer asks again and again, with pauses that grow to a
// few milliseconds: short enough that a waiter takes a free lock almost at once, long
// enough to cost nothing while it waits.
constexpr milliseconds kFirstPause{1};
constexpr milliseconds kLongestPause{4};

[[noreturn]] void CannotOpen() {
    throw CryptException("Error opening Destination file!\n");
}

// Opens (or creates, empty and private) the lock file. Never follows a link, and never
// waits on a FIFO planted under its name.
int OpenLockFile(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        CannotOpen();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        CannotOpen();
    }
    return fd;
}

// 0 once the lock is ours; EWOULDBLOCK when the timeout passed first; another errno
// when the file system cannot lock.
int Acquire(int fd, milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    milliseconds pause = kFirstPause;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return 0;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return errno;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return EWOULDBLOCK;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

// Clears what crashed saves of the store left behind. The lock file's time, set now by
// the file system's own clock, separates them from anything written from here on.
void RemoveStaleTemporaries(int fd, const std::string& store) {
    struct stat st {};
    if (::futimens(fd, nullptr) != 0 || ::fstat(fd, &st) != 0) {
        return;  // no reliable mark: leave them for a later save
    }
    SafeReplace::RemoveLeftovers(store, st.st_mtim);
}

}  // namespace

StoreBusyException::StoreBusyException(const std::string& store)
    : CFileException(CFileException::lockViolation, EWOULDBLOCK, store),
      text_("The store " + store +
            " is being saved by another program. Please try again in a moment.") {}

StoreLock::StoreLock(std::string storePath) : store_(std::move(storePath)) {
    const std::string lockPath = store_ + ".lock";
    fd_ = OpenLockFile(lockPath);
    const int err = Acquire(fd_, g_timeout);
    if (err != 0) {
        ::close(fd_);
        if (err == EWOULDBLOCK) {
            throw StoreBusyException(store_);
        }
        throw CFileException(CFileException::lockViolation, err, lockPath);
    }
    RemoveStaleTemporaries(fd_, store_);
}

StoreLock::~StoreLock() {
    ::close(fd_);  // releases the lock
}

void StoreLock::SetTimeoutForTesting(milliseconds timeout) {
    g_timeout = timeout.count() < 0 ? kDefaultTimeout : timeout;
}

}  // namespace store
