/*
 * Runs the host program as a child process whose standard input, output and error are pipes, and
 * speaks to it in length-prefixed frames. The constructor spawns the child and keeps the parent's
 * end of each pipe. Write and Send push bytes into the child's input, and Reply reads a four-byte
 * length and then that many bytes through ReadOutput. Standard error is drained into errors_ after
 * each chunk written, whenever ReadOutput sees it readable, and while Wait reaps the child. Wait
 * caches the exit status, and the destructor kills and reaps a child that was never waited for.
 */
#include "HostProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TestEnvironment.h"

extern char** environ;

namespace qbtest {
namespace {

// Each ReadOutput call gets its own deadline of this length, and Reply makes two calls.
constexpr int kTimeoutMs = 20000;

}  // namespace

HostProcess::HostProcess() {
    int in[2];
    int out[2];
    int err[2];
    // Close-on-exec keeps these ends out of the child; the dup2 copies onto 0, 1 and 2 do not
    // inherit the flag, so they survive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        // With pid_ and every descriptor still -1, Started() is false and the other methods skip
        // the pipes.
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const std::string program = Tool("quenby-fill");
    // As Chromium starts a host: the caller's origin as the only argument.
    std::vector<char*> argv = {
        const_cast<char*>(program.c_str()),
        const_cast<char*>("chrome-extension://imfadlflfleedggoniophnichgkohfjn/"), nullptr};
    // On failure pid_ is set back to -1, so the destructor never signals a process id that spawn
    // may have left behind.
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends were closed above so that, once the child exits, reads from out_ and err_
    // see end-of-file instead of waiting on a writer the parent still holds.
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    ::signal(SIGPIPE, SIG_IGN);  // a host that ended makes our writes fail, not kill us
}

HostProcess::~HostProcess() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
    for (int fd : {in_, out_, err_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Native byte order matches Reply's decoding; on a little-endian machine "{}" becomes 02 00 00 00
// followed by '{' '}'.
std::string HostProcess::Frame(std::string_view message) {
    const auto length = static_cast<std::uint32_t>(message.size());
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    frame.append(message);
    return frame;
}

// A pipe write may take only part of the buffer, so the loop writes again. Draining standard error
// between chunks lets a host blocked on a full error pipe go on reading its input.
void HostProcess::Write(std::string_view bytes) {
    while (!bytes.empty() && in_ >= 0) {
        const ssize_t n = ::write(in_, bytes.data(), bytes.size());
        if (n <= 0) {
            return;  // the host went away; its exit status tells the test why
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        DrainErrors(0);
    }
}

// Each poll restarts the wait, so it returns only after timeoutMs with nothing to read.
// End-of-file closes err_ and sets it to -1, which Wait checks.
void HostProcess::DrainErrors(int timeoutMs) {
    if (err_ < 0) {
        return;
    }
    pollfd p{err_, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(err_, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(err_);
            err_ = -1;
            return;
        }
        errors_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool HostProcess::ReadOutput(std::size_t count, std::string& out) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    out.clear();
    while (out.size() < count) {
        pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // One deadline covers the whole count and the remaining time is recomputed on each pass; a
        // poll error, such as an interrupted call, also gives false.
        if (left.count() <= 0 ||
            ::poll(p, err_ >= 0 ? 2 : 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        if (err_ >= 0 && p[1].revents != 0) {
            DrainErrors(0);
        }
        if (p[0].revents == 0) {
            continue;
        }
        char buffer[65536];
        // It reads no more than is still missing, so the bytes of the next frame stay in the pipe
        // for the next Reply.
        const std::size_t want = std::min(sizeof buffer, count - out.size());
        const ssize_t n = ::read(out_, buffer, want);
        if (n <= 0) {
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// For a header of 05 00 00 00 on a little-endian machine the body is the next 5 bytes; a length of
// 0 gives an empty message without reading.
std::optional<std::string> HostProcess::Reply() {
    std::string header;
    if (!ReadOutput(4, header)) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    std::memcpy(&length, header.data(), sizeof length);
    std::string message;
    if (!ReadOutput(length, message)) {
        return std::nullopt;
    }
    return message;
}

std::optional<std::string> HostProcess::Ask(std::string_view message) {
    Send(message);
    return Reply();
}

void HostProcess::CloseInput() {
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
}

int HostProcess::Wait() {
    if (status_) {
        return *status_;
    }
    CloseInput();
    int status = 0;
    // While the error pipe is open, it drains for up to 10 ms between non-blocking waits. Once the
    // pipe is closed, a blocking wait is used.
    for (;;) {
        if (err_ < 0) {
            ::waitpid(pid_, &status, 0);
            break;
        }
        DrainErrors(10);
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || done < 0) {
            break;
        }
    }
    DrainErrors(100);
    // A child killed by SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *status_;
}

// Waiting first means no writer is left, so the blocking reads end at end-of-file.
std::string HostProcess::RemainingOutput() {
    Wait();
    std::string rest;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(out_, buffer, sizeof buffer)) > 0) {
        rest.append(buffer, static_cast<std::size_t>(n));
    }
    return rest;
}

}  // namespace qbtest
