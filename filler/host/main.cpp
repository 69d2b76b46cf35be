// quenby-fill: the native messaging host that the browser starts for the form filler.
//
// It reads requests from standard input and writes one reply per request to standard
// output, each framed as Framing.h says, until the input ends. Standard output carries
// frames and nothing else; anything meant for people goes to standard error and never
// holds a value of an identity or passcard. A broken frame ends the host with status 1.
//
// The browser passes arguments of its own (Chromium: the caller's origin; Firefox:
// the manifest's path and the add-on's id); they are not needed and not used.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "Framing.h"
#include "Host.h"
#include "Usage.h"

namespace {

constexpr char kHelp[] =
    "usage: quenby-fill\n"
    "The native messaging host of Quenby's form filler. The browser starts it and\n"
    "talks to it over standard input and output (32-bit length, then UTF-8 JSON);\n"
    "quenby-install registers it with Chromium, Google Chrome and Firefox.\n";

// Keeps standard output for frames: the descriptor the replies go to is a private
// copy, and descriptor 1 itself points at standard error, so a stray print of any
// library lands there instead of corrupting the stream.
int TakeReplyChannel() {
    const int out = ::dup(STDOUT_FILENO);
    if (out >= 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && tools::AsksForHelp(argv[1])) {
        return tools::ShowUsage(kHelp);
    }
    // A browser that goes away closes the pipe; the write then fails instead of
    // killing the host in the middle of a save.
    std::signal(SIGPIPE, SIG_IGN);
    const int replies = TakeReplyChannel();
    if (replies < 0) {
        std::perror("quenby-fill: standard output");
        return 1;
    }
    fillhost::SteadyClock clock;
    fillhost::Host host(clock);
    for (;;) {
        const fillhost::Frame frame = fillhost::ReadFrame(STDIN_FILENO);
        if (frame.status == fillhost::Frame::Status::End) {
            return 0;
        }
        if (frame.status == fillhost::Frame::Status::Broken) {
            std::fprintf(stderr, "quenby-fill: %s; stopping.\n", frame.problem.c_str());
            return 1;
        }
        if (!fillhost::WriteFrame(replies, host.HandleMessage(frame.message))) {
            return 0;  // the browser went away
        }
    }
}
