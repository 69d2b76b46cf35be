// The relay that serves a local TCP service (the browser's DevTools) to the user's
// own programs only, through a Unix socket in a private folder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "TestEnvironment.h"
#include "system/SocketRelay.h"

namespace {

// A TCP service on 127.0.0.1 that answers every connection with "echo:" and what it got.
class EchoService {
  public:
    EchoService() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // The zeroed sin_port asks the kernel for any free loopback port, and getsockname later
        // reads the chosen port back into the same struct. size serves as the in-out length for
        // both calls.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(::listen(listener_, 8), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // The accept loop runs on a detached thread that captures only the descriptor, and it
        // stops only when accept returns an error. Each client gets a single recv of at most 256
        // bytes, is answered once, and is then closed.
        std::thread([fd = listener_] {
            for (int client; (client = ::accept(fd, nullptr, nullptr)) >= 0;) {
                char buffer[256];
                // The tests send each text in one short send, so one recv is enough. Closing the
                // client after the reply is what lets Exchange see the end of the answer.
                const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
                if (got > 0) {
                    const std::string reply = "echo:" + std::string(buffer, got);
                    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
                ::close(client);
            }
        }).detach();
    }
    ~EchoService() { ::shutdown(listener_, SHUT_RDWR); }
    int port() const { return port_; }

  private:
    int listener_;
    int port_ = 0;
};

// Connects to the socket at path, sends text and returns what comes back until the
// other side closes; "connect failed: <errno text>" when it cannot connect.
std::string Exchange(const std::string& path, const std::string& text) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A ten-second receive timeout keeps a silent peer from hanging the test: recv then fails and
    // the loop ends with whatever arrived so far.
    const timeval patience{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The struct was zeroed and at most size minus one bytes are copied, so sun_path always keeps
    // a terminating zero. An overlong path is cut short instead.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // errno is read at once, before close can overwrite it.
        const std::string why = std::strerror(errno);
        ::close(s);
        return "connect failed: " + why;
    }
    ::send(s, text.data(), text.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[256];
    // The loop reads until the peer closes (0) or recv fails or times out (negative). An empty
    // result therefore means the peer hung up without sending anything.
    for (ssize_t n; (n = ::recv(s, buffer, sizeof(buffer), 0)) > 0;) {
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(s);
    return reply;
}

// Exchange from a child process running as another user (nobody).
std::string ExchangeAsAnotherUser(const std::string& path, const std::string& text) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return "no pipe";
    }
    // The child drops the group before the user: once setuid has left root, setgid would no longer
    // be permitted. _exit ends the child without running the parent's test teardown, and the reply
    // returns through the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const std::string reply = ::setgid(65534) == 0 && ::setuid(65534) == 0
                                      ? Exchange(path, text)
                                      : std::string("could not become nobody");
        (void)!::write(pipeFds[1], reply.data(), reply.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string reply;
    char buffer[256];
    // The parent closed its write end first, so read returns 0 as soon as the child exits. Without
    // that close, this loop would never end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0;) {
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return reply;
}

class SocketRelayTest : public qbtest::TempEnvironment {
  protected:
    // The folder is created under the test's temporary root with mode 0700, the setting the relay
    // accepts. Other tests loosen or re-own it afterwards to build the refused cases.
    std::string PrivateFolder(const std::string& name) {
        const std::string folder = Path(name);
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        return folder;
    }
};

TEST_F(SocketRelayTest, TheUserReachesTheServiceThroughTheSocket) {
    EchoService service;
    const std::string path = PrivateFolder("private") + "/devtools";
    // An empty string means the relay started; any other string is the reason it refused.
    ASSERT_EQ(sys::StartSocketRelay(path, service.port()), "");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The socket file itself is owner read/write only, in addition to the private folder it sits
    // in.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Exchange(path, "GET /json/list"), "echo:GET /json/list");
    EXPECT_EQ(Exchange(path, "again"), "echo:again") << "every connection is relayed";
}

// Another user can neither open the socket (its folder is closed) nor, should the
// folder and the socket be opened up later, get a byte through: the relay checks the
// peer's credentials and hangs up.
TEST_F(SocketRelayTest, AnotherUserGetsNothingThrough) {
    // Becoming nobody needs the right to change user and group, so the test is skipped when not
    // running as root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    EchoService service;
    const std::string folder = PrivateFolder("private");
    const std::string path = folder + "/devtools";
    ASSERT_EQ(sys::StartSocketRelay(path, service.port()), "");
    // While the folder is closed, the other user is stopped at connect with EACCES.
    EXPECT_EQ(ExchangeAsAnotherUser(path, "GET /json/list"),
              "connect failed: " + std::string(std::strerror(EACCES)));
    ::chmod(root().c_str(), 0711);  // the test's own folder, made private by mkdtemp
    ::chmod(folder.c_str(), 0777);
    ::chmod(path.c_str(), 0777);
    // With the folder and the socket opened to everyone, connect succeeds, but the relay hangs up
    // after checking credentials. The result is an empty reply, not a connect error.
    EXPECT_EQ(ExchangeAsAnotherUser(path, "GET /json/list"), "");
    // The refusal applies per connection, so the relay keeps serving its own user afterwards.
    EXPECT_EQ(Exchange(path, "mine"), "echo:mine") << "the user still gets through";
}

TEST_F(SocketRelayTest, TheSocketMustBeInAFolderOnlyTheUserCanOpen) {
    EchoService service;
    PrivateFolder("private");
    const std::string open = PrivateFolder("open");
    ::chmod(open.c_str(), 0755);
    const std::string shared = PrivateFolder("shared");
    ::chmod(shared.c_str(), 0770);
    const std::string theirs = PrivateFolder("theirs");
    // As root the folder goes to nobody, and otherwise to root, so its owner is never the current
    // user.
    ASSERT_EQ(::chown(theirs.c_str(), ::geteuid() == 0 ? 65534 : 0, 65534), 0);
    const struct {
        std::string path;
        const char* why;  // "" when the relay starts
    } cases[] = {
        {Path("private/devtools"), ""},
        {"private/devtools", "is not an absolute file path"},
        {"", "is not an absolute file path"},
        {Path("theirs/devtools"), "is in a folder that belongs to another user"},
        {Path("open/devtools"), "is in a folder that other users can open"},
        {Path("shared/devtools"), "is in a folder that can be changed by other users"},
        {Path("missing/devtools"), "is in a folder that does not exist"},
    };
    // Each path is checked twice: WhyNotPrivateSocketPath gives the reason, and StartSocketRelay
    // must agree with it. The relay must start, and create the socket, exactly when the reason is
    // empty.
    for (const auto& c : cases) {
        const std::string why = sys::WhyNotPrivateSocketPath(c.path);
        EXPECT_EQ(why, c.why) << c.path;
        const std::string started = sys::StartSocketRelay(c.path, service.port());
        EXPECT_EQ(started.empty(), why.empty()) << c.path << ": " << started;
        // exists also shows that a refused start left no file behind.
        EXPECT_EQ(std::filesystem::exists(c.path), why.empty()) << c.path;
    }
}

}  // namespace
