// A desktop of the test's own: the XDG data and config folders point under `root`, so
// that the file types and applications the shell finds are only those the test
// writes there. The environment is restored when the object goes.
//
// Lifetime: one per test, inside the test's temporary folder.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace qbtest {

class FakeDesktop {
  public:
    explicit FakeDesktop(const std::string& root);
    ~FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    // $XDG_DATA_HOME, the one folder of $XDG_DATA_DIRS, $XDG_CONFIG_HOME and the one
    // folder of $XDG_CONFIG_DIRS.
    std::string DataHome() const { return root_ + "/data-home"; }
    std::string DataDir() const { return root_ + "/data-system"; }
    std::string ConfigHome() const { return root_ + "/config-home"; }
    std::string ConfigDir() const { return root_ + "/config-system"; }

    // Writes `text` to `path`, creating its folders.
    static void Write(const std::string& path, const std::string& text);
    // Appends "weight:type:pattern" to the system folder's mime/globs2.
    void AddGlob(const std::string& type, const std::string& pattern, int weight = 50);
    // An application entry `id` in `dataFolder`/applications (the system folder when
    // empty) with the given Exec and MimeType values and any more lines.
    void AddApplication(const std::string& id, const std::string& exec,
                        const std::string& mimeTypes, const std::string& moreLines = "",
                        const std::string& dataFolder = "");

  private:
    void Set(const char* name, const std::string& value);

    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace qbtest
