/*
 * Resolves the freedesktop base folders and the desktop names from the environment each time it is
 * called, and finds programs along PATH. Split underlies both: it turns a separated list into
 * parts and keeps the empty ones, which AbsoluteFolders then drops and FindProgram reads as the
 * current folder. UnderHome and AbsoluteFolders supply the defaults when a variable is unset,
 * empty or relative. XdgDataSearchPath puts the home before the system folders.
 */
#include "system/XdgPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace sys {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Keeps every part, empty ones included: "a::b:" gives a, "", b, "", and an empty list gives one
// empty part, because the loop runs while start is at most the size.
std::vector<std::string> Split(const std::string& list, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(separator, start), list.size());
        parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The absolute folders of a colon-separated list (the rules ignore relative ones).
std::vector<std::string> AbsoluteFolders(const std::string& list,
                                         std::vector<std::string> fallback) {
    std::vector<std::string> folders;
    for (const std::string& folder : Split(list, ':')) {
        if (!folder.empty() && folder[0] == '/') {
            folders.push_back(folder);
        }
    }
    return folders.empty() ? fallback : folders;
}

std::string UnderHome(const char* variable, const char* relative) {
    const std::string value = Environment(variable);
    // A relative or empty value counts as unset, so XDG_DATA_HOME=data with HOME=/home/u gives
    // /home/u/.local/share.
    if (!value.empty() && value[0] == '/') {
        return value;
    }
    const std::string home = Environment("HOME");
    return home.empty() ? std::string() : home + "/" + relative;
}

}  // namespace

std::string XdgDataHome() {
    return UnderHome("XDG_DATA_HOME", ".local/share");
}

std::vector<std::string> XdgDataDirs() {
    return AbsoluteFolders(Environment("XDG_DATA_DIRS"), {"/usr/local/share", "/usr/share"});
}

std::string XdgConfigHome() {
    return UnderHome("XDG_CONFIG_HOME", ".config");
}

std::vector<std::string> XdgConfigDirs() {
    return AbsoluteFolders(Environment("XDG_CONFIG_DIRS"), {"/etc/xdg"});
}

std::vector<std::string> XdgDataSearchPath() {
    std::vector<std::string> folders;
    if (const std::string home = XdgDataHome(); !home.empty()) {
        folders.push_back(home);
    }
    for (const std::string& folder : XdgDataDirs()) {
        folders.push_back(folder);
    }
    return folders;
}

std::vector<std::string> XdgCurrentDesktops() {
    std::vector<std::string> desktops;
    for (std::string name : Split(Environment("XDG_CURRENT_DESKTOP"), ':')) {
        if (name.empty()) {
            continue;
        }
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        desktops.push_back(name);
    }
    return desktops;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string FindProgram(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string::npos) {
        return IsExecutableFile(name) ? name : std::string();
    }
    // An unset PATH gets the default list, but a set and empty PATH splits into one empty entry,
    // so only the current folder is searched.
    const std::string path =
        std::getenv("PATH") != nullptr ? Environment("PATH") : "/usr/local/bin:/usr/bin:/bin";
    for (const std::string& entry : Split(path, ':')) {
        // An empty entry, as in "/bin::/usr/bin", stands for the current folder.
        const std::string candidate = (entry.empty() ? std::string(".") : entry) + "/" + name;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace sys
