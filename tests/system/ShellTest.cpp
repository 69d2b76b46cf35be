/*
 * Tests the Windows-style shell layer as it runs here: ShellExecuteA starting programs and
 * documents, OpenWebAddress handing links to applications, and SplitCommandLine. A recorder script
 * sits in a bin folder placed first on PATH and stands in for every program started. It writes its
 * working folder, process id and arguments to $QB_RECORD, and Recorded() waits for that file and
 * then removes it, so cases run strictly one after another. Document tests build a FakeDesktop of
 * their own, so file types and applications come only from the test. A ScriptedBackend records
 * every message box shown to the person.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "FakeDesktop.h"
#include "TestEnvironment.h"
#include "system/CommandLine.h"
#include "system/Shell.h"
#include "ui/Backend.h"
#include "ui/ScriptedBackend.h"

namespace {

// A program that writes its folder, its process id and its arguments, one a line, to
// $QB_RECORD (atomically, so the test never reads half of it).
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "{ pwd; echo $$; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$QB_RECORD.part\"\n"
    "mv \"$QB_RECORD.part\" \"$QB_RECORD\"\n";

// Each test gets a temporary folder with bin/record and docs/, PATH starting with that bin folder,
// and QB_RECORD pointing at record.txt. TearDown restores PATH before the base fixture cleans up.
class ShellTest : public qbtest::TempEnvironment {
  protected:
    void SetUp() override {
        TempEnvironment::SetUp();
        std::filesystem::create_directories(Path("bin"));
        std::filesystem::create_directories(Path("docs"));
        Executable("bin/record", kRecorder);  // stands in for every program started
        ::setenv("QB_RECORD", Path("record.txt").c_str(), 1);
        // PATH is saved before it is prefixed so TearDown can put it back; an unset PATH comes
        // back as an empty one.
        savedPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", (Path("bin") + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        TempEnvironment::TearDown();
    }

    void Executable(const std::string& relative, const std::string& content) {
        // The file is written first and then given mode 0755, so the shell layer can start the
        // script directly.
        qbtest::WriteFile(Path(relative), content);
        ::chmod(Path(relative).c_str(), 0755);
    }

    // The lines the started program recorded; waits for them (they come from another
    // process) and removes the record for the next case.
    std::vector<std::string> Recorded() {
        const std::string path = Path("record.txt");
        // Polls every 5 ms up to 2000 times, about ten seconds. The recorder renames its .part
        // file into place, so once the file exists it is complete.
        for (int i = 0; i < 2000 && !std::filesystem::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::vector<std::string> lines;
        std::istringstream in(qbtest::ReadFile(path));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        // The record is removed so the next case waits for a fresh one. Several tests also check
        // that no record.txt remains, which shows nothing else was started.
        std::filesystem::remove(path);
        return lines;
    }

  private:
    std::string savedPath_;
};

TEST_F(ShellTest, ExecutablesStartDirectlyWithTheirParametersAndNothingElseInterpretsThem) {
    const std::string cwd = std::filesystem::current_path().string();
    // The cases are an absolute path whose parameters are split by the Windows rules, a bare name
    // started in the given folder, a relative path with null parameters resolved against the given
    // folder, and shell syntax that must arrive as plain words.
    struct Case {
        std::string file;
        const char* parameters;
        std::string directory;  // "" for none
        std::string folder;
        std::vector<std::string> arguments;
    } cases[] = {
        {Path("bin/record"),
         R"(one "two words" three\"quote)",
         "",
         cwd,
         {"one", "two words", "three\"quote"}},
        {"record", "", Path("bin"), Path("bin"), {}},
        {"bin/record", nullptr, root().string(), root().string(), {}},
        {"record",
         "; touch pwned $(touch pwned2)",
         Path("docs"),
         Path("docs"),
         {";", "touch", "pwned", "$(touch", "pwned2)"}},
    };
    for (const Case& c : cases) {
        const HINSTANCE result =
            ShellExecuteA(nullptr, "open", c.file.c_str(), c.parameters,
                          c.directory.empty() ? nullptr : c.directory.c_str(), SW_SHOWNORMAL);
        // As with ShellExecute on Windows, a result above 32 means success and 32 or below is an
        // error number.
        ASSERT_GT(ShellExecuteResult(result), 32) << c.file;
        std::vector<std::string> lines = Recorded();
        ASSERT_GE(lines.size(), 2u) << c.file;
        EXPECT_EQ(lines[0], c.folder) << c.file;
        // lines[0] is the working folder and lines[1] the process id, so the arguments start at
        // index 2.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.arguments) << c.file;

        // Nobody waits for the program, yet it leaves no zombie behind.
        const std::string stat = "/proc/" + lines[1] + "/stat";
        // The /proc entry for the recorder's pid disappears only once the process has been reaped.
        // The loop polls for up to about ten seconds.
        for (int i = 0; i < 2000 && std::filesystem::exists(stat); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(std::filesystem::exists(stat)) << "process " << lines[1] << " not reaped";
    }
    // Had the parameters gone through a shell, the recorder, started in docs, would have created
    // these files there.
    EXPECT_FALSE(std::filesystem::exists(Path("docs/pwned")));
    EXPECT_FALSE(std::filesystem::exists(Path("docs/pwned2")));
}

// The variables that open DevTools to the user's tests are for this process alone: a
// started program (a Qt WebEngine one would open a DevTools port of its own) gets
// the rest of the environment without them.
TEST_F(ShellTest, StartedProgramsDoNotGetTheVariablesMeantForThisProcess) {
    // This script records its whole environment instead of its arguments, using the same rename so
    // it is never read half-written.
    Executable("bin/environment",
               "#!/bin/sh\nenv > \"$QB_RECORD.part\"\nmv \"$QB_RECORD.part\" \"$QB_RECORD\"\n");
    ::setenv("QUENBY_DEVTOOLS_SOCKET", Path("run/devtools").c_str(), 1);
    ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:9222", 1);
    ::setenv("QB_KEPT", "kept", 1);
    const HINSTANCE result =
        ShellExecuteA(nullptr, "open", "environment", nullptr, nullptr, SW_SHOWNORMAL);
    ::unsetenv("QUENBY_DEVTOOLS_SOCKET");
    ::unsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    ::unsetenv("QB_KEPT");
    // The variables were unset right after the start and before any assertion, so a failing
    // assertion cannot leave them set for later tests.
    ASSERT_GT(ShellExecuteResult(result), 32);
    const std::vector<std::string> lines = Recorded();
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        // Only the names before '=' are compared, so the values do not matter.
        names.push_back(line.substr(0, line.find('=')));
    }
    auto has = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has("QB_KEPT"));
    EXPECT_TRUE(has("PATH"));
    EXPECT_FALSE(has("QUENBY_DEVTOOLS_SOCKET"));
    EXPECT_FALSE(has("QTWEBENGINE_REMOTE_DEBUGGING"));
}

// A link the program's window does not show goes to the application the desktop names
// for its scheme, as the address itself (whatever file code its Exec line uses).
TEST_F(ShellTest, WebAddressesOpenWithTheApplicationOfTheirScheme) {
    // Both entries use the same recorder. The expected arguments show that %U and %f alike receive
    // the address itself, not a file path.
    qbtest::FakeDesktop desktop(Path("desktop"));
    desktop.AddApplication("browser.desktop", "record --new-tab %U",
                           "x-scheme-handler/http;x-scheme-handler/https;");
    desktop.AddApplication("mail.desktop", "record --compose %f", "x-scheme-handler/mailto;");
    const struct {
        std::string url;
        bool opened;
        std::vector<std::string> arguments;
    } cases[] = {
        {"https://example.org/a?b=c#d", true, {"--new-tab", "https://example.org/a?b=c#d"}},
        {"http://example.org/", true, {"--new-tab", "http://example.org/"}},
        {"mailto:anna@example.org", true, {"--compose", "mailto:anna@example.org"}},
        {"file:///etc/passwd", false, {}},
        {"javascript:alert(1)", false, {}},
        {"ftp://example.org/", false, {}},
        {"example.org", false, {}},
    };
    // Only the http, https and mailto cases open. The file, javascript, ftp and bare-host cases
    // return false and must start nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(sys::OpenWebAddress(c.url), c.opened) << c.url;
        if (c.opened) {
            const std::vector<std::string> lines = Recorded();
            ASSERT_GE(lines.size(), 2u) << c.url;
            EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.arguments);
        }
    }
    // Each opened case removed its own record, so a record here could only come from a refused
    // address.
    EXPECT_FALSE(std::filesystem::exists(Path("record.txt"))) << "nothing else was started";
}

// Each case is a desktop of its own: the file types and applications it declares, and
// the file opened; the recorder stands in for every application.
TEST_F(ShellTest, DocumentsOpenWithTheApplicationTheDesktopNamesForTheirType) {
    // The full path is needed in the case that quotes the program name in its Exec line.
    const std::string recorder = Path("bin/record");
    const std::string chm = "application/vnd.ms-htmlhelp";
    struct Case {
        const char* what;
        std::string file;  // under docs/
        std::function<void(qbtest::FakeDesktop&)> setUp;
        std::vector<std::string> arguments;  // what the application receives
    } cases[] = {
        {"the application that declares the type gets the file",
         "Help.chm",
         [&](qbtest::FakeDesktop& d) {
             d.AddGlob(chm, "*.chm");
             d.AddApplication("viewer.desktop", "record --view %f", chm + ";");
         },
         {"--view", Path("docs/Help.chm")}},
        {"names match without regard to case; %U is a file URL",
         "My Help #1.CHM",
         [&](qbtest::FakeDesktop& d) {
             d.AddGlob(chm, "*.chm");
             // %U turns the path into a file URL, so the spaces and '#' in the name appear as %20
             // and %23. The upper-case .CHM still matches *.chm.
             d.AddApplication("viewer.desktop", "record %U", chm);
         },
         {"file://" + Path("docs/My%20Help%20%231.CHM")}},
        {"without a file code the file comes last; quoting and the other codes",
         "Help.chm",
         [&](qbtest::FakeDesktop& d) {
             d.AddGlob(chm, "*.chm");
             // The quoted program path and words are unquoted, and the escaped $HOME stays
             // literal. %c gives the entry's Name (the id), %i gives --icon with the Icon value,
             // %k gives the entry's own file path, and %% gives one percent sign. With no file
             // code, the file is appended last.
             d.AddApplication("viewer.desktop",
                              "\"" + recorder + R"(" "two words" "\\$HOME" %c %i %k 100%%)", chm,
                              "Icon=help-icon\n");
         },
         {"two words", "$HOME", "viewer.desktop", "--icon", "help-icon",
          Path("desktop/data-system/applications/viewer.desktop"), "100%", Path("docs/Help.chm")}},
        {"the heaviest pattern wins, then the longest",
         "notes.tar.gz",
         [&](qbtest::FakeDesktop& d) {
             d.AddGlob("application/gzip", "*.gz");
             d.AddGlob("application/x-compressed-tar", "*.tar.gz");
             // *.gz and *.tar.gz carry the default weight of 50 and * only 10, so the catch-all
             // loses on weight. *.tar.gz then beats *.gz because it is longer.
             d.AddGlob("text/plain", "*", 10);
             d.AddApplication("gzip.desktop", "record gzip %f", "application/gzip");
             d.AddApplication("tar.desktop", "record tar %f", "application/x-compressed-tar");
             d.AddApplication("text.desktop", "record text %f", "text/plain");
         },
         {"tar", Path("docs/notes.tar.gz")}},
        {"the user's default comes before what other applications declare",
         "Help.chm",
         [&](qbtest::FakeDesktop& d) {
             d.AddGlob(chm, "*.chm");
             d.AddApplication("a.desktop", "record a %f", chm);
             d.AddApplication("b.desktop", "record b %f", chm);
             // gone.desktop does not exist, so the next default in the list, b, is chosen over a,
             // which only declares the type.
             d.Write(d.ConfigHome() + "/mimeapps.list",
                     "[Default Applications]\n" + chm + "=gone.desktop;b.desktop;\n");
         },
         {"b", Path("docs/Help.chm")}},
        {"a default named under the type's other name counts too",
         "Help.chm",
         [&](qbtest::FakeDesktop& d) {
             d.AddGlob(chm, "*.chm");
             // The aliases file makes application/x-chm another name for the chm type. The default
             // listed under the alias in the data-home mimeapps.list therefore selects b.
             d.Write(d.DataDir() + "/mime/aliases", "application/x-chm " + chm + "\n");
             d.AddApplication("a.desktop", "record a %f", "application/x-chm");
             d.AddApplication("b.desktop", "record b %f", "application/x-chm");
             d.Write(d.DataHome() + "/applications/mimeapps.list",
                     "[Default Applications]\napplication/x-chm=b.desktop\n");
         },
         {"b", Path("docs/Help.chm")}},
        {"the user's own entry hides the system's of the same id",
         "Help.chm",
         [&](qbtest::FakeDesktop& d) {
             d.AddGlob(chm, "*.chm");
             d.AddApplication("viewer.desktop", "record system %f", chm);
             // This entry has the same id but lives in the user's data folder, and its Exec is the
             // one that runs.
             d.AddApplication("viewer.desktop", "record user %f", chm, "", d.DataHome());
         },
         {"user", Path("docs/Help.chm")}},
        {"entries that cannot open files are passed over",
         "Help.chm",
         [&](qbtest::FakeDesktop& d) {
             // Every entry but g is skipped for its own reason: Hidden, an unclosed quote in Exec,
             // an empty Exec, Terminal=true, a missing TryExec program, an Exec program not on
             // PATH, an association removed in the system mimeapps.list, and a Link entry instead
             // of an Application.
             d.AddGlob(chm, "*.chm");
             d.AddApplication("a-hidden.desktop", "record a %f", chm, "Hidden=true\n");
             d.AddApplication("a-quote.desktop", "\"record a %f", chm);
             d.AddApplication("a-empty.desktop", "", chm);
             d.AddApplication("b-terminal.desktop", "record b %f", chm, "Terminal=true\n");
             d.AddApplication("c-tryexec.desktop", "record c %f", chm, "TryExec=not-here\n");
             d.AddApplication("d-gone.desktop", "not-here %f", chm);
             d.AddApplication("e-removed.desktop", "record e %f", chm);
             d.Write(d.DataDir() + "/applications/f-link.desktop",
                     "[Desktop Entry]\nType=Link\nExec=record f %f\nMimeType=" + chm + "\n");
             d.AddApplication("g-fine.desktop", "record g %f", chm);
             d.Write(d.ConfigDir() + "/mimeapps.list",
                     "[Removed Associations]\n" + chm + "=e-removed.desktop\n");
         },
         {"g", Path("docs/Help.chm")}},
        {"a type no application takes falls back to what it is a kind of",
         "page.htm",
         [&](qbtest::FakeDesktop& d) {
             d.AddGlob("text/html", "*.htm");
             // subclasses makes text/html a kind of text/plain. No entry takes text/html, so the
             // text/plain editor is used.
             d.Write(d.DataDir() + "/mime/subclasses", "text/html text/plain\n");
             d.AddApplication("editor.desktop", "record editor %f", "text/plain");
         },
         {"editor", Path("docs/page.htm")}},
        {"a cache of the declared types is used where there is one",
         "Help.chm",
         [&](qbtest::FakeDesktop& d) {
             d.AddGlob(chm, "*.chm");
             d.AddApplication("a.desktop", "record a %f", chm);
             d.AddApplication("b.desktop", "record b %f", chm);
             // The cache lists b before a and b is chosen, so here the cache's order decides
             // between entries that both declare the type.
             d.Write(d.DataDir() + "/applications/mimeinfo.cache",
                     "[MIME Cache]\n" + chm + "=b.desktop;a.desktop;\n");
         },
         {"b", Path("docs/Help.chm")}},
        {"folders have a type of their own",
         "folder",
         [&](qbtest::FakeDesktop& d) {
             // There is no glob: a folder gets inode/directory because it is a folder, and %U
             // passes it as a file URL.
             d.AddApplication("files.desktop", "record files %U", "inode/directory");
         },
         {"files", "file://" + Path("docs/folder")}},
    };
    // Created once, outside the loop, because the last case opens this folder rather than a
    // written file.
    std::filesystem::create_directories(Path("docs/folder"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty desktop folder; otherwise globs2 lines appended by
        // earlier cases would still apply.
        std::filesystem::remove_all(Path("desktop"));
        qbtest::FakeDesktop desktop(Path("desktop"));
        c.setUp(desktop);
        if (c.file != "folder") {
            qbtest::WriteFile(Path("docs/" + c.file), "content");
        }
        ui::ScriptedBackend ui;
        ui::ScopedBackend installed(ui);
        // The parameters are ignored for documents: the expected arguments contain only the Exec
        // words and the file, never --ignored.
        ASSERT_GT(ShellExecuteResult(ShellExecuteA(nullptr, "open", Path("docs/" + c.file).c_str(),
                                                   "--ignored", nullptr, SW_SHOW)),
                  32);
        const std::vector<std::string> lines = Recorded();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.arguments);
        // A successful open shows no message box.
        EXPECT_TRUE(ui.Lines().empty());
    }
}

TEST_F(ShellTest, ARelativeDocumentIsFoundInTheFolderGiven) {
    qbtest::FakeDesktop desktop(Path("desktop"));
    desktop.AddGlob("application/vnd.ms-htmlhelp", "*.chm");
    desktop.AddApplication("viewer.desktop", "record %f", "application/vnd.ms-htmlhelp");
    qbtest::WriteFile(Path("docs/Help.chm"), "help");
    // The verb is given in capitals, and the relative name must be found in the given folder,
    // where the program is also started.
    ASSERT_GT(ShellExecuteResult(ShellExecuteA(nullptr, "OPEN", "Help.chm", nullptr,
                                               Path("docs").c_str(), SW_SHOW)),
              32);
    const std::vector<std::string> lines = Recorded();
    // Exactly three lines: the folder, the process id and one argument, the full path that %f
    // produced.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Path("docs")) << "started in the folder given";
    EXPECT_EQ(lines[2], Path("docs") + "/Help.chm");
}

TEST_F(ShellTest, FailuresGiveTheWindowsErrorNumbersAndTellThePerson) {
    qbtest::FakeDesktop desktop(Path("desktop"));
    desktop.AddGlob("text/html", "*.htm");
    desktop.AddGlob("application/vnd.ms-htmlhelp", "*.chm");
    qbtest::WriteFile(Path("docs/page.htm"), "<html></html>");
    qbtest::WriteFile(Path("docs/Help.chm"), "help");
    // This file is executable but holds content that cannot be run, so starting it must give
    // SE_ERR_BADFORMAT.
    Executable("bin/broken",
               "\x7f"
               "ELF but not really");
    // The text for a missing file or folder. The path reported is the one that failed: the folder
    // itself when the given folder does not exist.
    auto missing = [](const std::string& path) {
        return "Cannot find \"" + path + "\". It may have been moved or deleted.";
    };
    // An empty message means no box is shown: the empty file name, and the print and edit verbs,
    // fail silently. A missing relative program is reported with the current folder prepended. A
    // file with no application gets SE_ERR_NOASSOC, plus a viewer hint for help files.
    struct Case {
        const char* operation;
        std::string file;
        std::string directory;  // "" for none
        int result;
        std::string message;  // "" for none
    } cases[] = {
        {"open", Path("docs/missing.htm"), "", SE_ERR_FNF, missing(Path("docs/missing.htm"))},
        {"open", "missing-program", "", SE_ERR_FNF,
         missing(std::filesystem::current_path().string() + "/missing-program")},
        {"open", "", "", SE_ERR_FNF, ""},
        {"open", Path("nowhere/page.htm"), "", SE_ERR_PNF, missing(Path("nowhere/page.htm"))},
        {"open", "page.htm", Path("nowhere"), SE_ERR_PNF, missing(Path("nowhere"))},
        {"print", Path("docs/page.htm"), "", SE_ERR_NOASSOC, ""},
        {"edit", Path("bin/record"), "", SE_ERR_NOASSOC, ""},
        {"open", Path("bin/broken"), "", SE_ERR_BADFORMAT,
         "\"" + Path("bin/broken") + "\" is not a program this computer can run."},
        {"open", Path("docs/page.htm"), "", SE_ERR_NOASSOC,
         "No program on this computer opens \"" + Path("docs/page.htm") +
             "\" (a file of type text/html)."},
        {"open", Path("docs/Help.chm"), "", SE_ERR_NOASSOC,
         "No program on this computer opens \"" + Path("docs/Help.chm") +
             "\" (a file of type application/vnd.ms-htmlhelp).\n\nHelp files like this one open "
             "in a help viewer such as xCHM or KchmViewer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.file);
        ui::ScriptedBackend ui;
        ui::ScopedBackend installed(ui);
        EXPECT_EQ(ShellExecuteResult(
                      ShellExecuteA(nullptr, c.operation, c.file.c_str(), nullptr,
                                    c.directory.empty() ? nullptr : c.directory.c_str(), SW_SHOW)),
                  c.result);
        if (c.message.empty()) {
            EXPECT_TRUE(ui.Lines().empty());
            continue;
        }
        // For the case with directory Path("nowhere") the caption is "nowhere"; otherwise it is
        // the file's name, such as "page.htm".
        const std::string caption =
            std::filesystem::path(c.directory.empty() ? c.file : c.directory).filename().string();
        // Exactly one box is shown: its caption, its flags, its text, and the button the scripted
        // backend answers with.
        EXPECT_EQ(ui.Lines(), std::vector<std::string>{"MessageBox \"" + caption + "\" 0x30 \"" +
                                                       c.message + "\" -> OK"});
    }
    // A null file name fails the same way an empty one does.
    EXPECT_EQ(
        ShellExecuteResult(ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, SW_SHOW)),
        SE_ERR_FNF);
    // None of the failing cases started the recorder.
    EXPECT_FALSE(std::filesystem::exists(Path("record.txt")));
}

// Help.chm has its pages in app/Help/html. Whether the file is missing or just has no viewer, the
// box ends by pointing to index.htm for a web browser.
TEST_F(ShellTest, AHelpFileThatCannotBeShownNamesItsPagesForABrowser) {
    qbtest::FakeDesktop desktop(Path("desktop"));
    desktop.AddGlob("application/vnd.ms-htmlhelp", "*.chm");
    std::filesystem::create_directories(Path("app/Help/html"));
    qbtest::WriteFile(Path("app/Help/html/index.htm"), "<html></html>");
    const std::string help = Path("app/Help/Help.chm");
    const std::string pages =
        "\n\nThe same help can be read in a web browser:\n" + Path("app/Help/html/index.htm");
    struct Case {
        bool helpFileThere;
        std::string message;
    } cases[] = {
        {true, "No program on this computer opens \"" + help +
                   "\" (a file of type application/vnd.ms-htmlhelp).\n\nHelp files like this "
                   "one open in a help viewer such as xCHM or KchmViewer." +
                   pages},
        {false, "Cannot find \"" + help + "\". It may have been moved or deleted." + pages},
    };
    for (const Case& c : cases) {
        if (c.helpFileThere) {
            qbtest::WriteFile(help, "help");
        } else {
            std::filesystem::remove(help);
        }
        ui::ScriptedBackend ui;
        ui::ScopedBackend installed(ui);
        // Either failure gives a result of 32 or below, and the message is what tells the two
        // apart.
        EXPECT_LE(ShellExecuteResult(ShellExecuteA(nullptr, "open", help.c_str(), nullptr, nullptr,
                                                   SW_SHOWNORMAL)),
                  32);
        EXPECT_EQ(ui.Lines(), std::vector<std::string>{"MessageBox \"Help.chm\" 0x30 \"" +
                                                       c.message + "\" -> OK"});
    }
}

TEST(CommandLineTest, SplitsByTheWindowsRules) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {R"("two words" x)", {"two words", "x"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"("")", {""}},
        {R"(x "" y)", {"x", "", "y"}},
        {R"(C:\Program Files\x)", {R"(C:\Program)", R"(Files\x)"}},
        {R"(a\\b)", {R"(a\\b)"}},
        {R"(a\"b)", {R"(a"b)"}},
        {R"(a\\"b c")", {R"(a\b c)"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"("a""b")", {R"(a"b)"}},
        {R"("unterminated quote)", {"unterminated quote"}},
        {R"(end\)", {R"(end\)"}},
    };
    // Backslashes count only before a quote: 2n of them give n and a quote that opens or closes,
    // while 2n+1 give n and a literal quote. So a\\"b c" becomes a\b c and a\\\"b becomes a\"b.
    // Inside quotes "" gives one quote, an unterminated quote runs to the end, and a trailing
    // backslash stays.
    for (const Case& c : cases) {
        EXPECT_EQ(sys::SplitCommandLine(c.line), c.arguments) << c.line;
    }
}

}  // namespace
