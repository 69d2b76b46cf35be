#include "QuenbyWindow.h"

#include <sys/stat.h>
#include <unistd.h>

#include "InstallFolder.h"
#include "Json.h"
#include "SettingsKey.h"
#include "system/Shell.h"
#include "system/Window.h"

namespace fillhost {
namespace {

constexpr const char* kMainWindowCaption = "Welcome to Quenby";
constexpr UINT WM_RELOADPAGES = WM_USER + 0x105;  // 0x0505, the main window's reload request

void WriteHandOver(const std::string& storedName) {
    settings::Key key(settings::kAppPathKey);
    const LSTATUS written = key.IsOpen()
                                ? RegSetValueExA(key.handle(), "Identity", 0, REG_SZ,
                                                 reinterpret_cast<const BYTE*>(storedName.c_str()),
                                                 static_cast<DWORD>(storedName.size() + 1))
                                : ERROR_ACCESS_DENIED;
    if (written != ERROR_SUCCESS) {
        throw RequestError(
            "the identity cannot be handed over to Quenby: the registry cannot be written");
    }
}

// The installed program, checked before anything is handed over: only the program
// itself is started, since anything else would go to the desktop's opener.
std::string InstalledProgram(std::string& folder) {
    GetInstallFolder(folder);
    const std::string program = folder + "/Quenby";
    struct stat st {};
    if (folder.empty() || ::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(program.c_str(), X_OK) != 0) {
        throw RequestError("Quenby is not installed where the registry says (" + program + ")");
    }
    return program;
}

}  // namespace

void ShowIdentityInQuenby(const std::string& storedName) {
    if (storedName.size() > kMaxHandOverName) {
        throw RequestError("the identity's name is too long to hand over to Quenby");
    }
    const HWND window = FindWindowA(nullptr, kMainWindowCaption);
    std::string folder;
    const std::string program = window != nullptr ? std::string() : InstalledProgram(folder);
    WriteHandOver(storedName);
    if (window != nullptr) {
        SetForegroundWindow(window);
        if (PostMessageA(window, WM_RELOADPAGES, 0, 0) != FALSE) {
            return;
        }
    }
    // No window, or it went away since: a fresh start reads the hand-over as well.
    const std::string started = program.empty() ? InstalledProgram(folder) : program;
    if (ShellExecuteResult(ShellExecuteA(nullptr, "open", started.c_str(), nullptr, folder.c_str(),
                                         SW_SHOWNORMAL)) <= 32) {
        throw RequestError("Quenby could not be started");
    }
}

}  // namespace fillhost
