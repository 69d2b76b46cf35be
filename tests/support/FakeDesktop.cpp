/*
 * Points the XDG data and config variables at four folders under a test root and writes desktop
 * files and MIME globs there. Each variable's earlier value, or its absence, is saved the first
 * time Set touches it. The destructor then puts back or unsets every saved name. AddGlob appends
 * to one shared globs2 file, so calls add up until the folder is removed.
 */
#include "FakeDesktop.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qbtest {

FakeDesktop::FakeDesktop(const std::string& root) : root_(root) {
    Set("XDG_DATA_HOME", DataHome());
    Set("XDG_DATA_DIRS", DataDir());
    Set("XDG_CONFIG_HOME", ConfigHome());
    Set("XDG_CONFIG_DIRS", ConfigDir());
    // Emptied as well, so the value from the machine running the test does not carry over.
    Set("XDG_CURRENT_DESKTOP", "");
}

FakeDesktop::~FakeDesktop() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

void FakeDesktop::Set(const char* name, const std::string& value) {
    // Only the first value is kept, so setting the same name twice still restores what was there
    // before the object existed.
    if (saved_.count(name) == 0) {
        const char* old = std::getenv(name);
        saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name, value.c_str(), 1);
}

void FakeDesktop::Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void FakeDesktop::AddGlob(const std::string& type, const std::string& pattern, int weight) {
    std::filesystem::create_directories(DataDir() + "/mime");
    // Opened in append mode: each call adds one line, and earlier lines stay until the file is
    // removed.
    std::ofstream(DataDir() + "/mime/globs2", std::ios::app)
        << weight << ":" << type << ":" << pattern << "\n";
}

void FakeDesktop::AddApplication(const std::string& id, const std::string& exec,
                                 const std::string& mimeTypes, const std::string& moreLines,
                                 const std::string& dataFolder) {
    // An empty dataFolder means the system data folder; passing DataHome() writes a user entry
    // with the same id as a system one.
    const std::string folder = dataFolder.empty() ? DataDir() : dataFolder;
    Write(folder + "/applications/" + id, "[Desktop Entry]\nType=Application\nName=" + id +
                                              "\nExec=" + exec + "\nMimeType=" + mimeTypes + "\n" +
                                              moreLines);
}

}  // namespace qbtest
