// libFuzzer target for the main window as other processes reach it: packets of the
// window protocol (well formed or not, any message with any values) arrive on the
// window's socket from another process and go through the real window host, the
// window's filter and its procedure, with the page loads completing in between.
//
// Input: a series of steps. Each step begins with one byte:
//   0..63    the browser completes its oldest waiting load
//   64..127  raw bytes: the next byte % 48 bytes are sent as they are
//   128..255 a request: kind (1 byte, % 3 + 1), message (2 bytes), wParam (8 bytes),
//            lParam (8 bytes), little-endian, encoded for the window itself
// Whatever is sent comes from a helper process forked at start-up, so the window
// takes it for a stranger's.
//
// What must hold besides no crash: every send is answered, with 0 (no address ever
// goes out); no stranger's message sets the icon or paints.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HeadlessSite.h"
#include "MainWindowDriver.h"
#include "ProgramResources.h"
#include "QuenbyDlg.h"
#include "system/RuntimeFolder.h"
#include "system/UnixSocket.h"
#include "system/Window.h"
#include "system/WindowProtocol.h"
#include "ui/ModuleState.h"

namespace {

using sys::detail::Fd;

// The helper process: for each packet from the fuzzer ([path length: 2][path][bytes]),
// connects to the window's socket, sends the bytes and, for a send request, waits for
// the answer. Reports one byte: 0 fine, 1 answered with something other than 0,
// 2 not answered although the window took the request.
[[noreturn]] void ServeAsSender(int channel) {
    std::vector<std::uint8_t> buffer(4096);
    for (;;) {
        const ssize_t n = ::recv(channel, buffer.data(), buffer.size(), 0);
        if (n < 2) {
            ::_exit(0);
        }
        const std::size_t pathLength = buffer[0] | (std::size_t{buffer[1]} << 8);
        if (static_cast<std::size_t>(n) < 2 + pathLength) {
            ::_exit(0);
        }
        const std::string path(reinterpret_cast<const char*>(&buffer[2]), pathLength);
        const std::uint8_t* packet = &buffer[2 + pathLength];
        const std::size_t size = static_cast<std::size_t>(n) - 2 - pathLength;
        std::uint8_t verdict = 0;
        const auto deadline = sys::detail::Clock::now() + std::chrono::seconds(10);
        const Fd conn = sys::detail::ConnectTo(path, SOCK_SEQPACKET, deadline);
        const auto request = sys::detail::DecodeRequest(packet, size);
        if (conn && ::send(conn.get(), packet, size, MSG_NOSIGNAL) >= 0 && request &&
            request->kind == sys::detail::RequestKind::Send) {
            bool accepted = false;
            verdict = 2;
            while (sys::detail::WaitReadable(conn.get(), deadline)) {
                std::uint8_t reply[sys::detail::kReplySize + 1];
                const ssize_t got = ::recv(conn.get(), reply, sizeof(reply), 0);
                const auto decoded =
                    got > 0 ? sys::detail::DecodeReply(reply, static_cast<std::size_t>(got))
                            : std::nullopt;
                if (!decoded) {
                    // Closed: a request for another window (or a window that went)
                    // is dropped without an answer; a taken one never is.
                    verdict = accepted ? 2 : 0;
                    break;
                }
                if (decoded->kind == sys::detail::ReplyKind::Accepted) {
                    accepted = true;
                    continue;
                }
                verdict = decoded->result == 0 ? 0 : 1;
                break;
            }
        }
        if (::send(channel, &verdict, 1, MSG_NOSIGNAL) != 1) {
            ::_exit(0);
        }
    }
}

struct Harness {
    Fd channel;  // to the helper process

    Harness() {
        const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                           ("quenby-window-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        ::setenv("QUENBY_REGISTRY", (root / "registry.db").c_str(), 1);
        ui::ProgramModule().resources = &ProgramResourceTable();
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            std::abort();
        }
        if (::fork() == 0) {
            ::close(pair[0]);
            ServeAsSender(pair[1]);
        }
        ::close(pair[1]);
        channel.Reset(pair[0]);
    }

    // Sends packet to the window as the helper process, serving the window meanwhile.
    void SendAsStranger(HWND window, const std::vector<std::uint8_t>& packet) {
        const std::string path = sys::RuntimeFolder() + "/" +
                                 sys::detail::WindowFileStem(sys::detail::ProcessOf(window),
                                                             sys::detail::WindowIdOf(window)) +
                                 ".sock";
        std::vector<std::uint8_t> message{static_cast<std::uint8_t>(path.size()),
                                          static_cast<std::uint8_t>(path.size() >> 8)};
        message.insert(message.end(), path.begin(), path.end());
        message.insert(message.end(), packet.begin(), packet.end());
        if (::send(channel.get(), message.data(), message.size(), MSG_NOSIGNAL) < 0) {
            std::abort();
        }
        for (;;) {
            sys::DispatchWindowMessages();
            std::uint8_t verdict = 0;
            const ssize_t n = ::recv(channel.get(), &verdict, 1, MSG_DONTWAIT);
            if (n == 1) {
                if (verdict != 0) {
                    __builtin_trap();  // a send answered with an address, or not at all
                }
                return;
            }
            if (n == 0) {
                std::abort();  // the helper is gone
            }
            ::usleep(50);
        }
    }
};

std::uint64_t Take(const std::uint8_t*& data, const std::uint8_t* end, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes && data < end; ++i, ++data) {
        value |= std::uint64_t{*data} << (8 * i);
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    ui::ScriptedBackend scripted;
    HeadlessSite site;
    MainWindowDriver driver{scripted, site};
    ui::ScopedBackend backendScope{driver};
    ScopedWindowSite siteScope{site};
    AfxEnableControlContainer();

    const std::uint8_t* end = data + size;
    while (data < end) {
        const std::uint8_t op = *data++;
        if (op < 64) {
            driver.Queue([&site](ui::ScriptedDialog&) { site.browser().Complete(); });
            continue;
        }
        std::vector<std::uint8_t> packet;
        if (op < 128) {
            const std::size_t length = std::min<std::size_t>(data < end ? *data++ % 48 : 0,
                                                             static_cast<std::size_t>(end - data));
            packet.assign(data, data + length);
            data += length;
        } else {
            sys::detail::Request request;
            request.kind = static_cast<sys::detail::RequestKind>(Take(data, end, 1) % 3 + 1);
            request.message = static_cast<UINT>(Take(data, end, 2));
            request.wParam = static_cast<WPARAM>(Take(data, end, 8));
            request.lParam = static_cast<LPARAM>(Take(data, end, 8));
            packet = {};  // the window id is known only once the window runs
            driver.Queue([&site, request](ui::ScriptedDialog&) mutable {
                request.window = sys::detail::WindowIdOf(site.window());
                const auto bytes = sys::detail::EncodeRequest(request);
                harness.SendAsStranger(site.window(), {bytes.begin(), bytes.end()});
            });
            continue;
        }
        driver.Queue([&site, packet](ui::ScriptedDialog&) {
            harness.SendAsStranger(site.window(), packet);
        });
    }
    {
        CQuenbyDlg dlg;
        dlg.DoModal();
    }
    const std::vector<std::string>& log = site.log();
    const auto icons = std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("SetIcon", 0) == 0;
    });
    if (icons != 2 || std::find(log.begin(), log.end(), "BeginPaint") != log.end() ||
        std::find(log.begin(), log.end(), "Default WM_PAINT") != log.end()) {
        __builtin_trap();  // a stranger's message set the icon or painted
    }
    return 0;
}
