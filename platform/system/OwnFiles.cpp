/*
 * Checks whether a path belongs to the effective user and cannot be written by its group or
 * others. It also creates chains of folders with mode 0700.
 */
#include "system/OwnFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

std::string WhyNotOwn(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return "does not exist";
    }
    if (st.st_uid != ::geteuid()) {
        return "belongs to another user";
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "can be changed by other users";
    }
    return {};
}

bool MakePrivateFolders(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        return true;
    }
    if (errno != ENOENT) {
        return false;
    }
    const std::size_t slash = path.find_last_of('/');
    // With only /a present, MakePrivateFolders("/a/b/c") fails with ENOENT, recurses to create
    // /a/b, then retries c. An EEXIST on the retry also counts as success.
    if (slash == std::string::npos || slash == 0 || !MakePrivateFolders(path.substr(0, slash))) {
        return false;
    }
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace sys
