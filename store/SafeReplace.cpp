#include "SafeReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "files/File.h"
#include "files/FileException.h"

namespace {

constexpr char kTempMark[] = ".new-";
constexpr std::size_t kTempLetters = 6;  // the XXXXXX of mkostemp

[[noreturn]] void ThrowErrno(int err, const std::string& path) {
    throw CFileException(CFileException::CauseFromErrno(err), err, path);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save of target replaces: target itself, or the file its link names.
// Throws for a dangling link, a folder, and a read-only file.
std::string ResolveTarget(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        return target;  // a new file (or a path whose folder is missing: the create fails)
    }
    std::string resolved = target;
    if (S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(target.c_str(), nullptr),
                                                         &std::free);
        if (!real || ::stat(real.get(), &st) != 0) {
            throw CFileException(CFileException::badPath, errno != 0 ? errno : ENOENT, target);
        }
        resolved = real.get();
    }
    if (S_ISDIR(st.st_mode)) {
        ThrowErrno(EISDIR, target);
    }
    // Read-only is the owner's write bit, honoured for every user (root included).
    if ((st.st_mode & S_IWUSR) == 0) {
        ThrowErrno(EACCES, target);
    }
    return resolved;
}

// Makes the rename durable. File systems that cannot flush a folder say EINVAL.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ThrowErrno(errno, folder);
    }
    const int result = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (result != 0 && err != EINVAL) {
        ThrowErrno(err, folder);
    }
}

bool IsTempNameOf(const char* name, const std::string& prefix) {
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) {
        return false;
    }
    const std::string_view letters(name + prefix.size());
    auto isLetterOrDigit = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    return letters.size() == kTempLetters &&
           std::all_of(letters.begin(), letters.end(), isLetterOrDigit);
}

bool Earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

SafeReplace::SafeReplace(std::string target) : target_(ResolveTarget(target)) {
    std::string pattern = target_ + kTempMark + std::string(kTempLetters, 'X');
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600, never an existing file
    if (fd_ < 0) {
        ThrowErrno(errno, pattern);
    }
    temp_ = std::move(pattern);
}

SafeReplace::~SafeReplace() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_) {
        ::unlink(temp_.c_str());
    }
}

void SafeReplace::Attach(CFile& file) const {
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        ThrowErrno(errno, temp_);
    }
    file.Attach(fd, temp_);
}

void SafeReplace::Commit() {
    // The data must be on the disk before the name points at it.
    if (::fdatasync(fd_) != 0) {
        ThrowErrno(errno, temp_);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        ThrowErrno(errno, temp_);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        ThrowErrno(errno, target_);
    }
    committed_ = true;
    SyncFolder(FolderOf(target_));
}

int SafeReplace::RemoveLeftovers(const std::string& target, const timespec& before) {
    std::string resolved;
    try {
        resolved = ResolveTarget(target);
    } catch (const CFileException&) {
        return 0;  // not a file that saves replace: none of them can have run
    }
    DIR* dir = ::opendir(FolderOf(resolved).c_str());
    if (dir == nullptr) {
        return 0;
    }
    const std::string prefix = NameOf(resolved) + kTempMark;
    const int folder = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempNameOf(entry->d_name, prefix)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || !Earlier(st.st_mtim, before)) {
            continue;
        }
        if (::unlinkat(folder, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}
