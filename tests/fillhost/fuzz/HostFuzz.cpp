// Fuzz target: quenby-fill's input as a browser sends it.
//
// When the first byte is odd, the rest is one message handed to the host as it is;
// else the rest is a stream of frames (32-bit length, message) read as the host reads
// standard input, each message handled in turn until the stream ends or breaks.
//
// The host runs against an installation of its own in a temp folder (own hive and
// runtime folder; no Quenby there to start; no master password, so every request that
// gives out values does). Whatever the input, every reply must be a JSON object of at
// most 1 MB with an "id" and exactly one of "result" and "error".
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Clock.h"
#include "EntryMap.h"
#include "Framing.h"
#include "Host.h"
#include "Json.h"
#include "StoreFiles.h"
#include "StoreLock.h"
#include "registry/Registry.h"

namespace {

namespace fs = std::filesystem;

fs::path g_root;
fs::path g_install;

void RemoveInstallation() {
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
}

void SetUpInstallation() {
    std::string templ = (fs::temp_directory_path() / "quenby-hostfuzz-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
        std::abort();
    }
    g_root = templ;
    std::atexit(RemoveInstallation);
    const fs::path& root = g_root;
    fs::create_directories(root / "run");
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("QUENBY_REGISTRY", (root / "registry.db").c_str(), 1);
    registry::ResetHive();
    g_install = root / "install";
    fs::create_directories(g_install / "Data");
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenby\\AppPath", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    const std::string path = g_install.string();
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
}

// Two identities for fill and edit to find; the passcard store starts empty and is
// emptied again when saved logins have made it big.
void SeedStores() {
    EntryMap entries;
    const char* const fields[][2] = {{"First name", "Anna"},
                                     {"E-mail", "anna@a.org"},
                                     {"Zip", "10115"},
                                     {"Country", "Germany"},
                                     {"Birthday", "1980-01-02"}};
    for (const char* name : {"Home", "Work"}) {
        auto values = std::make_unique<CMapStringToString>();
        for (const auto& [k, v] : fields) {
            values->SetAt(k, v);
        }
        entries.SetAt(name, std::move(values));
    }
    store::SaveStore(store::StoreLock(store::StorePathFor("identity")), entries);
}

void CheckReply(const std::string& reply) {
    if (reply.size() > fillhost::kMaxReplyBytes) {
        std::abort();
    }
    const fillhost::Json json = fillhost::Json::parse(reply, nullptr, false);
    if (!json.is_object() || !json.contains("id") ||
        json.contains("result") == json.contains("error")) {
        std::abort();
    }
}

void HandleStream(fillhost::Host& host, std::string_view bytes) {
    const int fd = ::memfd_create("frames", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        std::abort();
    }
    for (;;) {
        const fillhost::Frame frame = fillhost::ReadFrame(fd);
        if (frame.status != fillhost::Frame::Status::Message) {
            break;
        }
        CheckReply(host.HandleMessage(frame.message));
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpInstallation();
    SeedStores();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static fillhost::SteadyClock clock;
    static fillhost::Host host(clock);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) != 0) {
        CheckReply(host.HandleMessage(rest));
    } else {
        HandleStream(host, rest);
    }
    const fs::path passcards = store::StorePathFor("Passcards");
    std::error_code error;
    if (fs::file_size(passcards, error) > 64 * 1024 && !error) {
        fs::remove(passcards, error);
    }
    return 0;
}
