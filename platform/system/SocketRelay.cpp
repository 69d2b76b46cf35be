#include "system/SocketRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "system/OwnFiles.h"
#include "system/UnixSocket.h"

namespace sys {
namespace {

using detail::Fd;

// A client that comes before the service listens waits this long for it.
constexpr auto kServicePatience = std::chrono::seconds(30);
// This is the pause between connect tries and after transient accept errors.
constexpr auto kRetryEvery = std::chrono::milliseconds(100);
constexpr int kBacklog = 16;
constexpr std::size_t kBuffer = 64 * 1024;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // Callers pass an absolute path, so a slash is always found: "/x.sock" gives "/", and
    // "/run/u/d.sock" gives "/run/u".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// If getsockopt fails, the peer counts as not this user.
bool FromThisUser(int connection) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

Fd ConnectToService(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto deadline = std::chrono::steady_clock::now() + kServicePatience;
    for (;;) {
        // Each try gets a new socket; the previous one is closed when its Fd leaves scope.
        Fd sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!sock) {
            return {};
        }
        if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
            0) {
            return sock;
        }
        // Only a refusal (nothing listening yet) is retried: about 300 tries of 100 ms within 30
        // s.
        if (errno != ECONNREFUSED || std::chrono::steady_clock::now() >= deadline) {
            return {};
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
}

// Copies what is readable on from to to; false when from has closed or either fails.
bool CopyOnce(int from, int to, char* buffer) {
    const ssize_t got = ::recv(from, buffer, kBuffer, 0);
    // A return of 0 (orderly close) or a real error ends the relay; EINTR returns true so the loop
    // polls again.
    if (got <= 0) {
        return got < 0 && errno == EINTR;
    }
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t n =
            ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR) {
            return false;
        }
        // An interrupted send counts as 0 bytes and is retried; MSG_NOSIGNAL keeps a closed peer
        // from raising SIGPIPE.
        sent += n < 0 ? 0 : n;
    }
    return true;
}

void Relay(Fd client, int port) {
    const Fd service = ConnectToService(port);
    if (!service) {
        return;
    }
    // One heap buffer serves both directions because the copies run one after the other on this
    // thread.
    auto buffer = std::make_unique<char[]>(kBuffer);
    pollfd fds[2] = {{client.get(), POLLIN, 0}, {service.get(), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Returning destroys both Fds, so each side sees the other close.
        if (fds[0].revents != 0 && !CopyOnce(client.get(), service.get(), buffer.get())) {
            return;
        }
        if (fds[1].revents != 0 && !CopyOnce(service.get(), client.get(), buffer.get())) {
            return;
        }
    }
}

void Accept(Fd listener, int port) {
    for (;;) {
        Fd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) {
            // These errors are retried after a pause, and the pause gives descriptors time to be
            // freed. Any other error ends the thread, which closes the listener.
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                std::this_thread::sleep_for(kRetryEvery);
                continue;
            }
            return;
        }
        if (!FromThisUser(client.get())) {
            continue;  // hung up on by the Fd going out of scope
        }
        std::thread(Relay, std::move(client), port).detach();
    }
}

}  // namespace

std::string WhyNotPrivateSocketPath(const std::string& path) {
    // A trailing slash is rejected so that FolderOf never yields the file's own name.
    if (path.empty() || path[0] != '/' || path.back() == '/') {
        return "is not an absolute file path";
    }
    const std::string folder = FolderOf(path);
    // WhyNotOwn's reason is appended, giving for example "is in a folder that " followed by that
    // text.
    if (std::string why = WhyNotOwn(folder); !why.empty()) {
        return "is in a folder that " + why;
    }
    struct stat st {};
    // Any group or other bit fails the check, read-only ones included.
    if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & 077) != 0) {
        return "is in a folder that other users can open";
    }
    return {};
}

std::string StartSocketRelay(const std::string& socketPath, int port) {
    if (std::string why = WhyNotPrivateSocketPath(socketPath); !why.empty()) {
        return socketPath + " " + why;
    }
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The steps run in order and stop at the first failure; its errno is the one reported, and the
    // listener closes on return.
    if (!listener || !detail::BindReplacingStale(listener.get(), socketPath) ||
        ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listener.get(), kBacklog) != 0) {
        return socketPath + ": " + std::strerror(errno);
    }
    // The listener moves into the thread, and the function returns before any client connects.
    std::thread(Accept, std::move(listener), port).detach();
    return {};
}

}  // namespace sys
