/*
 * Implements CFile over a POSIX descriptor. Open turns the MFC-style flags into open(2) flags,
 * inspects the opened descriptor (directory, owner write bit), and only then truncates. Read and
 * Write loop over partial transfers, retry on EINTR and throw CFileException on error. A
 * process-wide test hook can make any Write fail as on a full disk. Close reports errors, while
 * Abort and the destructor discard them.
 */
#include "files/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Empty until a test sets it; an empty std::function tests false, so Write then skips it.
files::WriteFaultHook g_writeFault;
}  // namespace

void files::SetWriteFaultHookForTesting(WriteFaultHook hook) {
    g_writeFault = std::move(hook);
}

CFile::~CFile() {
    Abort();
}

bool CFile::Open(const std::string& fileName, UINT openFlags, CFileException* error) {
    Abort();
    auto fail = [&](int err) {
        if (error != nullptr) {
            *error = CFileException(CFileException::CauseFromErrno(err), err, fileName);
        }
        return false;
    };
    // Only the low two bits select access; the sharing and type flags play no part in the open.
    const UINT access = openFlags & 0x3;
    const bool writing = access == modeWrite || access == modeReadWrite;
    int flags = O_CLOEXEC;
    flags |= access == modeWrite ? O_WRONLY : access == modeReadWrite ? O_RDWR : O_RDONLY;
    if ((openFlags & modeCreate) != 0) {
        flags |= O_CREAT;
        // O_EXCL makes open fail with EEXIST when anything, even a dangling link, already has the
        // name.
        if ((openFlags & modeCreateNew) != 0) {
            flags |= O_EXCL | O_NOFOLLOW;
        }
    }
    // Truncation waits until we know the file may be written (see below).
    const int fd = ::open(fileName.c_str(), flags, 0600);
    if (fd < 0) {
        return fail(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    // open(2) succeeds on a directory opened for reading, so it is caught here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(EISDIR);
    }
    // Read-only is the owner's write bit, honoured for every user (root included).
    if (writing && (st.st_mode & S_IWUSR) == 0) {
        ::close(fd);
        return fail(EACCES);
    }
    // Truncating only after the checks keeps a read-only file intact even for root, and only
    // regular files are truncated. Example: modeCreate|modeWrite on a 100-byte writable file
    // leaves length 0; adding modeNoTruncate keeps 100.
    if (writing && (openFlags & modeCreate) != 0 && (openFlags & modeNoTruncate) == 0 &&
        S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    fd_ = fd;
    path_ = fileName;
    return true;
}

void CFile::Attach(int fd, std::string fileName) {
    Abort();
    fd_ = fd;
    path_ = std::move(fileName);
}

UINT CFile::Read(void* buffer, UINT count) {
    auto* out = static_cast<char*>(buffer);
    UINT total = 0;
    while (total < count) {
        const ssize_t n = ::read(fd_, out + total, count - total);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            throw CFileException(CFileException::CauseFromErrno(err), err, path_);
        }
        // End of file: the bytes read so far are returned, possibly fewer than count.
        if (n == 0) {
            break;
        }
        total += static_cast<UINT>(n);
    }
    return total;
}

void CFile::Write(const void* buffer, UINT count) {
    if (g_writeFault && g_writeFault(path_)) {
        throw CFileException(CFileException::diskFull, ENOSPC, path_);
    }
    const auto* in = static_cast<const char*>(buffer);
    UINT total = 0;
    while (total < count) {
        const ssize_t n = ::write(fd_, in + total, count - total);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns 0 without an error is reported as ENOSPC.
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            throw CFileException(CFileException::CauseFromErrno(err), err, path_);
        }
        total += static_cast<UINT>(n);
    }
}

std::uint64_t CFile::GetLength() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        throw CFileException(CFileException::CauseFromErrno(err), err, path_);
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from) {
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    // lseek returns a negative result on failure, for example for a target before offset 0, and
    // that is reported as badSeek.
    const off_t pos = ::lseek(fd_, offset, whence);
    if (pos < 0) {
        const int err = errno;
        throw CFileException(CFileException::badSeek, err, path_);
    }
    return static_cast<std::uint64_t>(pos);
}

void CFile::Close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = fd_;
    // The descriptor is forgotten before close, so after a throw the object is already closed and
    // Abort or the destructor will not close it again; EINTR counts as closed.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int err = errno;
        throw CFileException(CFileException::CauseFromErrno(err), err, path_);
    }
}

void CFile::Abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
