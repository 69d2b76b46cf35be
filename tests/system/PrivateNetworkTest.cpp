// A process in its own network: what it serves on 127.0.0.1 is reachable from it and
// from nobody outside, whether it runs as root or as any other user (who first enters
// a user namespace that keeps its own ids).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "system/PrivateNetwork.h"

namespace {

int ListenOnLoopback(int* port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(s, 4) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(s);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return s;
}

// 0 when a connection to 127.0.0.1:port succeeds, else the errno.
int ConnectToLoopback(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result =
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? 0 : errno;
    ::close(s);
    return result;
}

// In a child (as `uid`, root or not): enters a private network, listens on loopback,
// checks that it reaches itself, and reports "<why or ok> <uid> <port> <self-connect>".
// The child keeps listening until the parent closes the write end of `hold`.
struct Child {
    pid_t pid = -1;
    std::string report;
};

Child StartListeningChild(uid_t uid, const int hold[2]) {
    int reportPipe[2];
    if (::pipe(reportPipe) != 0) {
        return {};
    }
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::close(reportPipe[0]);
        ::close(hold[1]);  // so that the parent's close ends the wait below
        std::string report;
        // A process that changed its user is not dumpable, so its /proc files are
        // root's; a program the user starts is dumpable, as the child is made again.
        if (uid != 0 &&
            (::setgid(uid) != 0 || ::setuid(uid) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0)) {
            report = "could not change user";
        } else if (const std::string why = sys::EnterPrivateNetwork(); !why.empty()) {
            report = why;
        } else {
            int port = 0;
            const int listener = ListenOnLoopback(&port);
            report = "ok " + std::to_string(::geteuid()) + " " + std::to_string(port) + " " +
                     std::to_string(listener < 0 ? -1 : ConnectToLoopback(port));
        }
        report += "\n";
        (void)!::write(reportPipe[1], report.data(), report.size());
        char byte;
        (void)!::read(hold[0], &byte, 1);  // until the parent is done
        ::_exit(0);
    }
    ::close(reportPipe[1]);
    char buffer[256];
    for (ssize_t n; child.report.find('\n') == std::string::npos &&
                    (n = ::read(reportPipe[0], buffer, sizeof(buffer))) > 0;) {
        child.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(reportPipe[0]);
    return child;
}

TEST(PrivateNetworkTest, WhatAProcessServesOnItsLoopbackNobodyOutsideReaches) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the case of another user";
    }
    for (const uid_t uid : {0u, 65534u}) {
        int hold[2];
        ASSERT_EQ(::pipe(hold), 0);
        Child child = StartListeningChild(uid, hold);
        ::close(hold[0]);
        ASSERT_GT(child.pid, 0);
        char why[256] = {};
        unsigned reportedUid = 0;
        int port = 0;
        int selfConnect = -2;
        ASSERT_EQ(std::sscanf(child.report.c_str(), "%255s %u %d %d", why, &reportedUid, &port,
                              &selfConnect),
                  4)
            << "uid " << uid << ": " << child.report;
        EXPECT_EQ(std::string(why), "ok");
        EXPECT_EQ(reportedUid, uid) << "the user keeps its own id";
        EXPECT_EQ(selfConnect, 0) << "the process reaches its own loopback";
        EXPECT_EQ(ConnectToLoopback(port), ECONNREFUSED)
            << "port " << port << " of uid " << uid << " is reachable from outside";
        ::close(hold[1]);
        ::waitpid(child.pid, nullptr, 0);
    }
}

}  // namespace
