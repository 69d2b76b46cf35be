// Stores for benchmarks: a private folder per run, and installations whose identity
// store holds n identities, made once per folder and then reused within the run.
// For programs that link qbstore.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Crypto.h"
#include "EntryMap.h"
#include "StoreFiles.h"
#include "registry/Registry.h"

namespace qbbench {

// A folder of this run's own under the temp folder (made on first use).
inline const std::filesystem::path& BenchRoot() {
    static const std::filesystem::path root = [] {
        std::string templ =
            (std::filesystem::temp_directory_path() / "quenby-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(templ);
    }();
    return root;
}

// Gives the run a registry hive of its own inside BenchRoot(); call it first in main.
inline void UseOwnHive() {
    ::setenv("QUENBY_REGISTRY", (BenchRoot() / "registry.db").c_str(), 1);
    registry::ResetHive();
}

// Field f of identity i: its key and value.
using FieldMaker = std::function<std::pair<std::string, std::string>(std::int64_t i, int f)>;

// The names of a store's identities, in store order; asked for only when the store is made.
using NamesMaker = std::function<std::vector<std::string>()>;

// Points HKLM\SOFTWARE\Quenby\AppPath\Path at an installation whose identity store
// holds the identities `names` gives, each of `fields` fields made by `field`. The store
// is written once per installation name; later calls only point at it.
inline std::filesystem::path UseStoreOfNames(const std::string& name, const NamesMaker& makeNames,
                                             int fields, const FieldMaker& field) {
    const std::filesystem::path install = BenchRoot() / name;
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quenby\\AppPath", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    const std::string path = install.string();
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
    if (std::filesystem::exists(install / "Data" / "QbIDStorage.cfg")) {
        return install;
    }
    std::filesystem::create_directories(install / "Data");
    const std::vector<std::string> names = makeNames();
    EntryMap entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto values = std::make_unique<CMapStringToString>();
        for (int f = 0; f < fields; ++f) {
            const auto [k, v] = field(static_cast<std::int64_t>(i), f);
            values->SetAt(k, v);
        }
        entries.SetAt(names[i], std::move(values));
    }
    const std::string plain = (install / "plain.dat").string();
    store::WriteArchiveFile(plain, entries);
    CCrypto().ConvertFile(plain, (install / "Data" / "QbIDStorage.cfg").string());
    std::filesystem::remove(plain);
    return install;
}

// The same with n identities named "Identity 0" ... "Identity n-1".
inline std::filesystem::path UseIdentityStore(const std::string& name, std::int64_t n, int fields,
                                              const FieldMaker& field) {
    const auto names = [n] {
        std::vector<std::string> out;
        for (std::int64_t i = 0; i < n; ++i) {
            out.push_back("Identity " + std::to_string(i));
        }
        return out;
    };
    return UseStoreOfNames(name, names, fields, field);
}

}  // namespace qbbench
