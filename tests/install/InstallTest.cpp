// The installer as a user runs it: into a home of the test's own (HOME, XDG_DATA_HOME
// and the hive all inside the test's folder), then updated, uninstalled and purged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "system/DesktopEntry.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

const char* const kIconSizes[] = {"16x16", "22x22", "24x24",   "32x32",
                                  "48x48", "64x64", "128x128", "256x256"};

// Width and height of a PNG file, from its header; 0 x 0 when it is no PNG.
std::pair<int, int> PngSize(const std::string& path) {
    // The width and height sit big-endian at bytes 16 and 20, right after the eight-byte PNG
    // signature and the IHDR chunk's length and type. So a file must hold at least 24 bytes before
    // both numbers can be read.
    const std::string bytes = qbtest::ReadFile(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return {0, 0};
    }
    // Joins four bytes, high byte first: bytes 00 00 01 00 give 256.
    auto number = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    return {number(16), number(20)};
}

// Every path the tests build goes through Path() or root() of the base fixture, so the installer,
// the hive and the checks all work inside the test's own folder.
class InstallTest : public qbtest::TempEnvironment {
  protected:
    // The base SetUp runs first so that Path() is usable. The three variables are saved before any
    // is changed, so TearDown can write back what the tests' process had. XDG_CONFIG_HOME is
    // removed so that browser manifests fall back to home/.config unless a test sets it.
    void SetUp() override {
        TempEnvironment::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value != nullptr ? value : "");
        }
        fs::create_directories(Path("home"));
        ::setenv("HOME", Path("home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", Path("home/data").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // The saved values are written back before the base TearDown runs.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        TempEnvironment::TearDown();
    }

    // An install folder whose name needs quoting everywhere it is written.
    std::string Prefix() const { return Path("home/Quenby $App \"1\" & \\co"); }
    std::string Applications() const { return Path("home/data/applications"); }

    // Runs the built installer with `args` (quoted for the shell).
    int Installer(const std::string& args, std::string* out = nullptr,
                  const std::string& input = "") {
        // With no input, stdin is /dev/null, so a prompting installer reads end of file instead of
        // waiting. Otherwise the answer is given as a here-string.
        const std::string feed = input.empty() ? " </dev/null" : " <<<'" + input + "'";
        return qbtest::Run(qbtest::Tool("quenby-install") + " " + args + feed, out);
    }
    int Install(std::string* out = nullptr) {
        // Prefix() holds a dollar sign, double quotes, an ampersand and a backslash, so it is
        // passed single-quoted to survive the shell.
        return Installer("--prefix " + Quoted(Prefix()), out);
    }
    // Wraps the text in single quotes and turns each single quote into '\'' (close, escaped quote,
    // reopen). For example, it's becomes 'it'\''s'.
    static std::string Quoted(const std::string& text) {
        std::string quoted = "'";
        for (char c : text) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return quoted + "'";
    }

    // The registry's values, one "key: value line" each, in order.
    std::vector<std::string> RegistryValues() {
        // The query's exit status is ignored, so a hive with nothing in it gives an empty list
        // rather than a failure.
        std::string out;
        qbtest::Run(qbtest::Tool("qbreg") + " query HKLM /s", &out);
        std::vector<std::string> values;
        std::istringstream lines(out);
        std::string key;
        for (std::string line; std::getline(lines, line);) {
            // A line starting with HKEY_ starts a key. Each value line after it, indented by four
            // spaces, is stored under that key with the indent cut. For example, "    AppValue
            // REG_SZ    secret" under HKEY_LOCAL_MACHINE\SOFTWARE\Quenby becomes the string the
            // uninstall test expects.
            if (line.rfind("HKEY_", 0) == 0) {
                key = line;
            } else if (line.rfind("    ", 0) == 0) {
                values.push_back(key + ": " + line.substr(4));
            }
        }
        return values;
    }

    // Every file and link under the test's folder (the hive and runtime folder left
    // out), relative to it.
    std::set<std::string> Files() const {
        std::set<std::string> files;
        // Directories are left out, so an empty folder left behind does not show here. The browser
        // test checks those folders itself.
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            const std::string relative = fs::relative(entry.path(), root()).string();
            // These are prefix tests: any relative path that begins with "run" or "registry.db" is
            // skipped.
            if (relative.rfind("run", 0) != 0 && relative.rfind("registry.db", 0) != 0 &&
                !entry.is_directory()) {
                files.insert(relative);
            }
        }
        return files;
    }

    // The host manifest the form filler's installation writes for `host`.
    void WriteHostManifest(const std::string& path, const std::string& host) {
        fs::create_directories(fs::path(path).parent_path());
        // Quotes and backslashes in the host path are escaped for JSON, since the test's folder
        // may hold them.
        std::string json = "{\"name\": \"quenby.fill\", \"path\": \"";
        for (char c : host) {
            json += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        }
        qbtest::WriteFile(path, json + "\", \"type\": \"stdio\"}\n");
    }

  private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// The applications folder is read under XDG_DATA_HOME, which SetUp points at home/data.
TEST_F(InstallTest, QuenbyAndThePasswordGeneratorAreInTheApplicationMenu) {
    std::string out;
    ASSERT_EQ(Install(&out), 0) << out;
    struct Case {
        std::string id;
        std::string program;
    } cases[] = {
        {"org.quenby.Quenby", Prefix() + "/Quenby"},
        {"org.quenby.PassMint", Prefix() + "/Bin/PassMint.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = Applications() + "/" + c.id + ".desktop";
        // out is reused from the install. Run is taken to refill it with the validator's output,
        // which must be empty.
        ASSERT_EQ(qbtest::Run("desktop-file-validate " + Quoted(path), &out), 0) << out;
        EXPECT_EQ(out, "") << "no warnings either";
        // Read back as the desktop reads it: the entry starts the installed program.
        const auto entry = sys::ReadDesktopEntry(path);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(sys::CanOpenFiles(*entry));
        const auto command = sys::CommandLineFor(*entry, "unused");
        ASSERT_TRUE(command);
        EXPECT_EQ((*command)[0], c.program);
        EXPECT_EQ(entry->tryExec, c.program);
        EXPECT_EQ(entry->icon, c.id);
        for (const char* size : kIconSizes) {
            const std::string icon =
                Path("home/data/icons/hicolor/") + size + "/apps/" + c.id + ".png";
            // std::stoi stops at the x, so "16x16" gives 16 and each icon must be square at that
            // size.
            const int side = std::stoi(size);
            EXPECT_EQ(PngSize(icon), std::make_pair(side, side)) << icon;
        }
    }
    const std::string metainfo = Path("home/data/metainfo/org.quenby.Quenby.metainfo.xml");
    // Passing validation can still print warnings; those lines are marked "W:", so their absence
    // is checked too.
    ASSERT_EQ(qbtest::Run("appstreamcli validate --no-net " + Quoted(metainfo), &out), 0) << out;
    EXPECT_EQ(out.find("W:"), std::string::npos) << out;
    EXPECT_NE(qbtest::ReadFile(metainfo).find(
                  "<launchable type=\"desktop-id\">org.quenby.Quenby.desktop</launchable>"),
              std::string::npos);
    // The help the Help button opens, and the same guide as web pages.
    EXPECT_TRUE(fs::is_regular_file(Prefix() + "/Help/Help.chm"));
    EXPECT_TRUE(fs::is_regular_file(Prefix() + "/Help/html/index.htm"));
    EXPECT_TRUE(fs::is_regular_file(Prefix() + "/Help/html/images/window.png"));
    // The installation can be taken away without the build.
    EXPECT_TRUE(fs::is_regular_file(Prefix() + "/Bin/quenby-install"));
}

TEST_F(InstallTest, TheFormFillerIsInstalledForEachBrowser) {
    std::string out;
    ASSERT_EQ(Install(&out), 0) << out;
    const std::string host = Prefix() + "/Bin/quenby-fill";
    // Only the owner's execute bit is masked out and compared.
    EXPECT_EQ(fs::status(host).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    for (const char* file : {"manifest.json", "background.js", "content.js", "popup.html",
                             "popup.js", "popup.css", "icons/128.png"}) {
        EXPECT_TRUE(fs::is_regular_file(Prefix() + "/Browser/" + file)) << file;
    }
    const nlohmann::json extension =
        nlohmann::json::parse(qbtest::ReadFile(Prefix() + "/Browser/manifest.json"));
    // This id is the same text the Firefox manifest's allowed_extensions must list below.
    EXPECT_EQ(extension["browser_specific_settings"]["gecko"]["id"], "form-filler@quenby");
    struct Case {
        std::string manifest;
        std::string allowedKey;
        std::string allowed;
    } cases[] = {
        {"home/.config/chromium/NativeMessagingHosts/quenby.fill.json", "allowed_origins",
         "chrome-extension://imfadlflfleedggoniophnichgkohfjn/"},
        {"home/.config/google-chrome/NativeMessagingHosts/quenby.fill.json", "allowed_origins",
         "chrome-extension://imfadlflfleedggoniophnichgkohfjn/"},
        {"home/.mozilla/native-messaging-hosts/quenby.fill.json", "allowed_extensions",
         "form-filler@quenby"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        // Read back as the browser reads it: the folder name needs JSON escapes.
        const nlohmann::json manifest = nlohmann::json::parse(qbtest::ReadFile(Path(c.manifest)));
        EXPECT_EQ(manifest["name"], "quenby.fill");
        EXPECT_EQ(manifest["type"], "stdio");
        EXPECT_EQ(manifest["path"], host);
        EXPECT_EQ(manifest[c.allowedKey], nlohmann::json::array({c.allowed}));
    }
}

TEST_F(InstallTest, UninstallLeavesNothingOfOursButTheDataAndThePassword) {
    // Both snapshots are taken before installing, so the expected state after uninstalling is this
    // one plus only what must be kept.
    const std::set<std::string> before = Files();
    const std::vector<std::string> registryBefore = RegistryValues();
    std::string out;
    ASSERT_EQ(Install(&out), 0) << out;
    // The user's data and password; of the form filler's host manifests the installer
    // wrote, one has since been taken over by another installation and must stay.
    qbtest::WriteFile(Prefix() + "/Data/QbIDStorage.cfg", "identities");
    ASSERT_EQ(qbtest::Run(qbtest::Tool("qbreg") +
                          " add 'HKLM\\SOFTWARE\\Quenby' /v AppValue /d secret /f"),
              0);
    const std::string chrome =
        Path("home/.config/google-chrome/NativeMessagingHosts/quenby.fill.json");
    ASSERT_TRUE(fs::exists(chrome));
    // This manifest now points to another installation's host. The uninstaller must recognise it
    // as not its own and leave it.
    WriteHostManifest(chrome, Path("elsewhere/Bin/quenby-fill"));
    ASSERT_FALSE(RegistryValues().empty());

    // Uninstalled with the installation's own installer, as a user without the build.
    const std::string own = Quoted(Prefix() + "/Bin/quenby-install");
    // The copy installed under Prefix() runs it, showing that the uninstall works from the
    // installation alone.
    ASSERT_EQ(qbtest::Run(own + " --uninstall </dev/null", &out), 0) << out;
    EXPECT_NE(out.find("Quenby is uninstalled."), std::string::npos) << out;

    std::set<std::string> expected = before;
    expected.insert(fs::relative(Prefix() + "/Data/QbIDStorage.cfg", root()).string());
    expected.insert(fs::relative(chrome, root()).string());
    EXPECT_EQ(Files(), expected);
    std::vector<std::string> registryExpected = registryBefore;
    // The comparison keeps order, so the kept password value is expected after every value that
    // was there before the install.
    registryExpected.push_back(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quenby: AppValue    REG_SZ    secret");
    EXPECT_EQ(RegistryValues(), registryExpected);

    // Twice is harmless: nothing more goes, and it says so.
    ASSERT_EQ(Installer("--uninstall --prefix " + Quoted(Prefix()), &out), 0) << out;
    EXPECT_NE(out.find("nothing to remove"), std::string::npos) << out;
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(RegistryValues(), registryExpected);
}

// The browsers find the form filler's host where each looks for it (Chromium and
// Chrome under XDG_CONFIG_HOME when it is set), start it and get its replies; an
// uninstall takes the manifests away again.
TEST_F(InstallTest, TheBrowsersFindAWorkingFormFillerHost) {
    const std::string host = Prefix() + "/Bin/quenby-fill";
    const std::string chromiumOrigins =
        R"(["chrome-extension://imfadlflfleedggoniophnichgkohfjn/"])";
    // There are two rounds. In the first, XDG_CONFIG_HOME is unset (SetUp removed it), so Chromium
    // and Chrome manifests go under home/.config. In the second, it points at home/config. Each
    // round ends with an uninstall, so the second starts clean. The variable stays set until
    // TearDown restores it.
    for (const char* config : {"", "home/config"}) {
        SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + config);
        const std::string configHome = *config ? Path(config) : Path("home/.config");
        if (*config) {
            ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        }
        struct Case {
            std::string manifest;
            const char* allowedKey;
            std::string allowed;
        } cases[] = {
            {configHome + "/chromium/NativeMessagingHosts/quenby.fill.json", "allowed_origins",
             chromiumOrigins},
            {configHome + "/google-chrome/NativeMessagingHosts/quenby.fill.json", "allowed_origins",
             chromiumOrigins},
            {Path("home/.mozilla/native-messaging-hosts/quenby.fill.json"), "allowed_extensions",
             R"(["form-filler@quenby"])"},
        };
        std::string out;
        ASSERT_EQ(Install(&out), 0) << out;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.manifest);
            // Parsing without exceptions gives a discarded value for broken JSON, which the
            // is_object check then reports along with the file's text.
            const Json manifest = Json::parse(qbtest::ReadFile(c.manifest), nullptr, false);
            ASSERT_TRUE(manifest.is_object()) << qbtest::ReadFile(c.manifest);
            EXPECT_EQ(manifest.value("name", ""), "quenby.fill");
            EXPECT_EQ(manifest.value("type", ""), "stdio");
            EXPECT_EQ(manifest.value("path", ""), host);
            EXPECT_EQ(manifest.value(c.allowedKey, Json()), Json::parse(c.allowed));
            // Started as the browser starts it: one framed request, one framed reply.
            const std::string command = "printf '\\033\\000\\000\\000%s' " +
                                        Quoted(R"({"id":1,"request":"status"})") + " | " +
                                        Quoted(manifest.value("path", "")) + " | tail -c +5";
            ASSERT_EQ(qbtest::Run(command, &out), 0) << out;
            const Json reply = Json::parse(out, nullptr, false);
            EXPECT_EQ(reply.value("id", 0), 1) << out;
            EXPECT_TRUE(reply.contains("result")) << out;
        }
        ASSERT_EQ(Installer("--uninstall --prefix " + Quoted(Prefix()), &out), 0) << out;
        for (const Case& c : cases) {
            EXPECT_FALSE(fs::exists(c.manifest)) << c.manifest;
            // Two levels up from the manifest is the browser folder, such as configHome/chromium
            // or home/.mozilla. It must be gone once its manifest was the only thing in it.
            EXPECT_FALSE(fs::exists(fs::path(c.manifest).parent_path().parent_path()))
                << "the browser folder the installer made, empty now";
            EXPECT_NE(out.find("Removed the browser host manifest " + c.manifest),
                      std::string::npos)
                << out;
        }
    }
}

TEST_F(InstallTest, PurgeAsksFirstThenDeletesTheDataAndSaysSo) {
    const std::set<std::string> before = Files();
    const std::vector<std::string> registryBefore = RegistryValues();
    // An empty command marks a case answered through a pseudo-terminal. A non-empty one is
    // appended as given.
    struct Case {
        const char* how;
        std::string command;  // after the installer and --uninstall --purge
        int status;
        bool deleted;
    } cases[] = {
        {"no terminal to ask in", "</dev/null", 1, false},
        {"the answer is no", "", 1, false},
        {"the answer is yes", "", 0, true},
        {"--yes answers for a script", "--yes </dev/null", 0, true},
    };
    // A refused purge leaves the installation in place for the next case. Only after a real purge
    // is everything installed again and the data and password written anew.
    bool installed = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::string out;
        if (!installed) {
            ASSERT_EQ(Install(&out), 0) << out;
            qbtest::WriteFile(Prefix() + "/Data/QbPASStorage.cfg", "passcards");
            ASSERT_EQ(qbtest::Run(qbtest::Tool("qbreg") +
                                  " add 'HKLM\\SOFTWARE\\Quenby' /v AppValue /d secret /f"),
                      0);
            installed = true;
        }
        // Snapshot of the installed state, which a refused purge must leave untouched.
        const std::set<std::string> files = Files();
        std::string command = qbtest::Tool("quenby-install") + " --uninstall --purge --prefix " +
                              Quoted(Prefix()) + " " + c.command;
        if (c.command.empty()) {
            // A terminal of its own, with the answer typed into it.
            const std::string answer = c.deleted ? "y" : "n";
            // script -q runs the command quietly in a terminal of its own, and -e passes on its
            // exit status. /dev/null takes the typescript. The piped y or n answers the purge
            // prompt.
            command = "printf '" + answer + "\\n' | script -qec " + Quoted(command) + " /dev/null";
        }
        ASSERT_EQ(qbtest::Run(command, &out), c.status) << out;
        if (!c.deleted) {
            EXPECT_NE(out.find("Nothing was removed."), std::string::npos) << out;
            EXPECT_EQ(Files(), files);
            continue;
        }
        installed = false;
        EXPECT_NE(out.find("Deleted your identities and passcards: " + Prefix() + "/Data"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("Deleted the master password and the settings"), std::string::npos)
            << out;
        // A purge restores the files and registry seen before the first install and removes the
        // install folder itself.
        EXPECT_EQ(Files(), before);
        EXPECT_FALSE(fs::exists(Prefix()));
        EXPECT_EQ(RegistryValues(), registryBefore);
    }
}

TEST_F(InstallTest, AFirstStartMarkerOnlyWhereNoPasswordIsKept) {
    // The query exits 0 only when the FIRSTRUN value exists.
    auto marked = [] {
        return qbtest::Run(qbtest::Tool("qbreg") + " query 'HKLM\\SOFTWARE\\Quenby' /v FIRSTRUN") ==
               0;
    };
    std::string out;
    ASSERT_EQ(Install(&out), 0) << out;
    EXPECT_TRUE(marked()) << "a first installation";
    // The first start sets a password and takes the marker away.
    qbtest::Run(qbtest::Tool("qbreg") + " add 'HKLM\\SOFTWARE\\Quenby' /v AppValue /d secret /f");
    qbtest::Run(qbtest::Tool("qbreg") + " delete 'HKLM\\SOFTWARE\\Quenby' /v FIRSTRUN /f");
    ASSERT_EQ(Install(&out), 0) << out;
    EXPECT_FALSE(marked()) << "an update";
    // A plain uninstall keeps the password (as the uninstall test shows), so the reinstall after
    // it must not mark a first start.
    ASSERT_EQ(Installer("--uninstall --prefix " + Quoted(Prefix()), &out), 0) << out;
    ASSERT_EQ(Install(&out), 0) << out;
    EXPECT_FALSE(marked()) << "the password kept from before must be asked for, not replaced";
}

TEST_F(InstallTest, NothingIsRemovedWhileQuenbyRuns) {
    std::string out;
    ASSERT_EQ(Install(&out), 0) << out;
    const std::set<std::string> installed = Files();
    // The helper opens a window with this title and prints "ready" once it exists. Waiting for
    // that line makes sure the uninstaller sees the window.
    qbtest::ChildProcess window(qbtest::Tool("qbsystem_helper"), {"window", "Welcome to Quenby"});
    ASSERT_EQ(window.ReadLine(), "ready");
    EXPECT_EQ(Installer("--uninstall --prefix " + Quoted(Prefix()), &out), 1) << out;
    EXPECT_NE(out.find("Quenby is running; close it first."), std::string::npos) << out;
    EXPECT_EQ(Files(), installed);
    // Closing stdin lets the helper end, and Wait reaps it before the fixture's TearDown.
    window.CloseStdin();
    window.Wait();
}

// The other installation comes first, so the menu entries are then rewritten for Prefix().
// Uninstalling the other one must take its own program but leave those entries and icons alone.
TEST_F(InstallTest, UninstallingOneInstallationLeavesTheMenuEntriesOfAnother) {
    std::string out;
    const std::string other = Path("home/other");
    ASSERT_EQ(Installer("--prefix " + Quoted(other), &out), 0) << out;
    ASSERT_EQ(Install(&out), 0) << out;  // the menu now starts this one
    ASSERT_EQ(Installer("--uninstall --prefix " + Quoted(other), &out), 0) << out;
    EXPECT_NE(out.find("another installation"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(other + "/Quenby"));
    const auto entry = sys::ReadDesktopEntry(Applications() + "/org.quenby.Quenby.desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->tryExec, Prefix() + "/Quenby");
    EXPECT_TRUE(fs::exists(Path("home/data/icons/hicolor/48x48/apps/org.quenby.Quenby.png")));
}

}  // namespace
