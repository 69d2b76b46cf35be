// A temporary registry hive for a benchmark program, and the registration of a server
// module beside the program into it, as the installer does. Header-only; the program
// links the platform library.
//
// Lifetime: the hive is used from construction (QUENBY_REGISTRY names it) and its folder
// removed at destruction. Thread: the program's main thread.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "com/ModulePath.h"
#include "com/Runtime.h"
#include "registry/Registry.h"

namespace qbbench {

struct TemporaryHive {
    std::filesystem::path folder;  // also room for the benchmark's own files

    TemporaryHive() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "quenby-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) {
            std::abort();
        }
        folder = templ;
        ::setenv("QUENBY_REGISTRY", (folder / "registry.db").c_str(), 1);
        registry::ResetHive();
    }
    ~TemporaryHive() {
        registry::ResetHive();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    TemporaryHive(const TemporaryHive&) = delete;
    TemporaryHive& operator=(const TemporaryHive&) = delete;
};

// Registers the module `name` (e.g. "QBStorage.so") found beside this program; false,
// with a message, when it cannot.
inline bool RegisterModuleBesideProgram(const char* name) {
    const std::filesystem::path self = com::RealPath("/proc/self/exe");
    const std::string module = (self.parent_path() / name).string();
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto reg = handle != nullptr
                   ? reinterpret_cast<HRESULT (*)()>(::dlsym(handle, "DllRegisterServer"))
                   : nullptr;
    const bool registered = reg != nullptr && SUCCEEDED(reg());
    if (handle != nullptr) {
        ::dlclose(handle);
    }
    if (!registered) {
        std::fprintf(stderr, "cannot register %s\n", module.c_str());
    }
    return registered;
}

}  // namespace qbbench
