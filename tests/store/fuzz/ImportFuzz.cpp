// Fuzz target: importing a file the user chose (CQBIdentityList::Import).
//
// Each input is the chosen QbIDStorage.cfg, imported twice: into an installation
// without identity store and into one whose store holds two identities. A file that
// is refused (it throws, as a broken file must) leaves no store behind, or the store
// byte for byte as it was; a file that is taken makes a store that loads, holding
// what the file and (when merging) the store held. Nothing but the store and its lock
// file is ever left in the data folder.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "EntryMap.h"
#include "QBIdentityList.h"
#include "StoreFiles.h"
#include "StoreLock.h"
#include "files/ArchiveException.h"
#include "files/FileException.h"
#include "registry/Registry.h"
#include "ui/ScriptedBackend.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Check(out.good());
}

// An installation of its own (registry hive, install folder) for the whole run.
struct Installation {
    fs::path root;
    fs::path data;
    fs::path chosen;

    Installation() {
        // In memory where the machine has it: every import flushes its files to the disk.
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string templ = (base / "quenby-import-fuzz-XXXXXX").string();
        Check(::mkdtemp(templ.data()) != nullptr);
        root = templ;
        data = root / "install" / "Data";
        chosen = root / "usb" / "QbIDStorage.cfg";
        fs::create_directories(data);
        fs::create_directories(chosen.parent_path());
        ::setenv("QUENBY_REGISTRY", (root / "registry.db").c_str(), 1);
        registry::ResetHive();
        HKEY key = nullptr;
        Check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenby\\AppPath", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS);
        const std::string path = (root / "install").string();
        RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1));
        RegCloseKey(key);
    }
    ~Installation() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Store() const { return data / "QbIDStorage.cfg"; }
    // Only the store (if any) and lock files.
    bool DataFolderIsClean() const {
        for (const auto& entry : fs::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            if (name != "QbIDStorage.cfg" && entry.path().extension() != ".lock") {
                return false;
            }
        }
        return true;
    }
};

// Imports the chosen file; false when the import threw (the file was refused).
bool Import(ui::ScriptedBackend& ui, const Installation& install) {
    ui.ClearTranscript();
    ui.QueueFileDialogAnswer(install.chosen.string());
    CQBIdentityList list;
    try {
        list.Import();
        return true;
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    return false;
}

bool Loads(const fs::path& store, EntryMap& entries) {
    try {
        return store::LoadStore(store.string(), entries);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    return false;
}

// The two identities of the existing store, written once through the store's own save.
const std::string& SeededStore(const Installation& install) {
    static const std::string bytes = [&] {
        EntryMap entries;
        auto home = std::make_unique<CMapStringToString>();
        home->SetAt("City", "Paris");
        entries.SetAt("Home", std::move(home));
        entries.SetAt("Work", nullptr);
        store::StoreLock lock(install.Store().string());
        store::SaveStore(lock, entries);
        return ReadAll(install.Store());
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Installation install;
    static ui::ScriptedBackend ui;
    static ui::ScopedBackend scoped(ui);
    const std::string seeded = SeededStore(install);
    WriteAll(install.chosen, data, size);
    const std::string file(reinterpret_cast<const char*>(data), size);

    // No store yet: a taken file becomes the store unchanged and loads; a refused one
    // makes no store.
    fs::remove(install.Store());
    if (Import(ui, install)) {
        EntryMap entries;
        Check(ReadAll(install.Store()) == file);
        Check(Loads(install.Store(), entries));
    } else {
        Check(!fs::exists(install.Store()));
    }
    Check(install.DataFolderIsClean());

    // A store of two identities: a taken file is merged (both names stay, the rest of
    // the file comes along); a refused one leaves the store as it was.
    WriteAll(install.Store(), reinterpret_cast<const std::uint8_t*>(seeded.data()), seeded.size());
    if (Import(ui, install)) {
        EntryMap merged;
        Check(Loads(install.Store(), merged));
        Check(merged.Find("Home") != nullptr && merged.Find("Work") != nullptr);
        EntryMap fromFile;
        Check(Loads(install.chosen, fromFile));
        Check(merged.GetCount() >= fromFile.GetCount());
    } else {
        Check(ReadAll(install.Store()) == seeded);
    }
    Check(install.DataFolderIsClean());
    return 0;
}
