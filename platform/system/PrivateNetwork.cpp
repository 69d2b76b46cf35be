/*
 * Moves the process into a new network namespace and raises its loopback interface. A process that
 * is not root first enters a user namespace with its own ids mapped. Each step returns the message
 * Failed builds, and EnterPrivateNetwork stops at the first non-empty one.
 */
#include "system/PrivateNetwork.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sys {
namespace {

std::string Failed(const char* what) {
    // errno must be read right after the failing call, before anything else can change it.
    return std::string(what) + ": " + std::strerror(errno);
}

bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A short write counts as failure. A proc map file must receive its whole line in one write.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// In a new user namespace the process maps to nobody until its ids are mapped.
std::string MapOwnIds(uid_t uid, gid_t gid) {
    // Without setgroups off an unprivileged process may not map its group.
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
        // "id id 1" maps exactly one id, the caller's, to itself inside the namespace.
        return Failed("mapping the user into its namespace");
    }
    return {};
}

// A new network namespace has its loopback interface down.
std::string BringLoopbackUp() {
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        return Failed("a socket to configure the loopback");
    }
    ifreq request{};
    // The zeroed struct plus the IFNAMSIZ-1 limit keeps the name NUL-terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::string why;
    if (::ioctl(sock, SIOCGIFFLAGS, &request) != 0) {
        why = Failed("reading the loopback's flags");
    } else {
        // The flags are read first and IFF_UP is OR'd in, so the interface's other flags stay as
        // they were.
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (::ioctl(sock, SIOCSIFFLAGS, &request) != 0) {
            why = Failed("bringing the loopback up");
        }
    }
    ::close(sock);
    // why was captured before close, so close cannot alter the message.
    return why;
}

}  // namespace

std::string EnterPrivateNetwork() {
    // The ids are read before unshare: once inside a new user namespace they read as the overflow
    // ids until the maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Root can create the network namespace directly, without a user namespace.
    if (uid == 0) {
        if (::unshare(CLONE_NEWNET) != 0) {
            return Failed("a network namespace");
        }
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            return Failed("a user and network namespace");
        }
        if (std::string why = MapOwnIds(uid, gid); !why.empty()) {
            return why;
        }
    }
    return BringLoopbackUp();
}

}  // namespace sys
