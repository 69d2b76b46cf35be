// qbregsvr [/u] [/s] MODULE: registers a server module (calls its DllRegisterServer)
// or, with /u, unregisters it (DllUnregisterServer), like the Windows regsvr32.
//
// Exit status: 0 done, 1 bad command line, 3 the module does not load, 4 it lacks the
// entry point, 5 the entry point failed (its HRESULT is printed).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Usage.h"
#include "com/HResult.h"
#include "com/Runtime.h"

namespace {

constexpr char kUsage[] =
    "usage: qbregsvr [/u] [/s] MODULE\n"
    "Registers the server module MODULE (for example QBStorage.so) in the registry\n"
    "hive; /u unregisters it; /s prints nothing on success. Switches may also start\n"
    "with '-'. Exit status: 0 done, 1 bad command line, 3 the module does not load,\n"
    "4 it lacks the entry point, 5 the entry point failed.\n";

int Refuse(const std::string& problem) {
    return tools::RefuseCommandLine("qbregsvr", problem, kUsage, 1);
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    bool silent = false;
    const char* module = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (tools::AsksForHelp(argv[i], tools::Switches::AlsoWindows)) {
            return tools::ShowUsage(kUsage);
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A switch is one letter after '/' or '-'; anything longer that starts with '/'
        // is an absolute path and names the module, anything longer that starts with
        // '-' is a switch we do not know (a module of such a name is "./-name").
        const bool isSwitch = (arg.size() == 2 && (arg[0] == '/' || arg[0] == '-')) ||
                              (arg.size() > 2 && arg[0] == '-');
        if (isSwitch && (arg[1] == 'u' || arg[1] == 'U')) {
            unregister = true;
        } else if (isSwitch && (arg[1] == 's' || arg[1] == 'S')) {
            silent = true;
        } else if (isSwitch) {
            return Refuse("unknown switch '" + arg + "'");
        } else if (module == nullptr && !arg.empty()) {
            module = argv[i];
        } else {
            return Refuse("unexpected argument '" + arg + "'");
        }
    }
    if (module == nullptr) {
        return Refuse("a MODULE is needed");
    }
    // A name without a slash would make dlopen search the library path; the user means
    // the file of that name here.
    std::string path = module;
    if (path.find('/') == std::string::npos) {
        path = "./" + path;
    }
    CoInitialize(nullptr);
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "qbregsvr: the module \"%s\" failed to load: %s\n", module,
                     ::dlerror());
        CoUninitialize();
        return 3;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto* call = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, entry));
    int status = 0;
    if (call == nullptr) {
        std::fprintf(
            stderr,
            "qbregsvr: the module \"%s\" was loaded but the entry point %s was not found.\n",
            module, entry);
        status = 4;
    } else {
        const HRESULT hr = call();
        if (FAILED(hr)) {
            std::fprintf(stderr, "qbregsvr: %s in \"%s\" failed. Return code was: %s (%s)\n", entry,
                         module, com::FormatHResult(hr).c_str(), com::DescribeHResult(hr).c_str());
            status = 5;
        } else if (!silent) {
            std::printf("%s in \"%s\" succeeded.\n", entry, module);
        }
    }
    ::dlclose(handle);
    CoUninitialize();
    return status;
}
