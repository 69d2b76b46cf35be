// The start-up sequence under the scripted backend, with the headless window site:
// the four exits with their exact trace logs, pages and single-instance mutex, the
// password gate's cases, and what a crashed copy leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "ChildProcess.h"
#include "Crypto.h"
#include "HeadlessSite.h"
#include "MainWindowDriver.h"
#include "ManagerFixture.h"
#include "PasswordDlg.h"
#include "ProgramResources.h"
#include "QuenbyApp.h"
#include "QuenbyDlg.h"
#include "Settings.h"
#include "system/ModuleFile.h"
#include "ui/MessageBox.h"
#include "ui/ModuleState.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kCaption = "Welcome to Quenby";
// The trace lines the password gate writes: the first after a stored password was entered, the
// second after the set-password dialog.
const std::string kGateEntered = "After \tif (PDlg.DoModal() == IDCANCEL) return FALSE";
const std::string kGateSet = "After PDlg.DoModal()";
const std::string kAfterWindow = "After dlg.DoModal()";
// The transcript line of the message box shown when InitInstance catches an exception. It is
// expected for both exit-D tests.
const std::string kCatchAll =
    "MessageBox \"Quenby\" 0x30 \"Unhandled exception in CQuenbyApp::InitInstance()\" -> OK";

// Takes a by value and appends b. For example, Concat({"x"}, {"y"}) gives {"x", "y"}.
Lines Concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class StartupTest : public qbtest::ManagerFixture {
  protected:
    // Runs InitInstance; the mutex handle an early exit leaves open is closed
    // afterwards (the process would end there), after noting whether it was open.
    BOOL RunProgram() {
        CQuenbyApp app;
        const BOOL result = app.InitInstance();
        // Recorded before closing, so the tests can tell exit A and exit B, which leave the handle
        // open, from exits that clean up.
        mutexLeftOpen_ = app.m_hMutex != nullptr;
        if (app.m_hMutex != nullptr) {
            // Checked while the handle is still open, so it shows whether the mutex still marks a
            // running copy.
            heldAfterRun_ = qbtest::MutexHeld();
            CloseHandle(app.m_hMutex);
        }
        return result;
    }

    // Finishes the headless browser's current navigation. Queued actions are used by the driver in
    // queue order, one per step of the main window.
    MainWindowDriver::Action Complete() {
        return [this](ui::ScriptedDialog&) { site.browser().Complete(); };
    }
    static MainWindowDriver::Action Escape() {
        return [](ui::ScriptedDialog& window) { window.UserEscape(); };
    }
    static MainWindowDriver::Action CloseBox() {
        return [](ui::ScriptedDialog& window) { window.UserClose(); };
    }
    // The frameset loads, then the user closes the window and the blank page loads.
    void QueueOrdinaryRun() {
        driver.Queue(Complete());
        driver.Queue(CloseBox());
        driver.Queue(Complete());
    }

    // True once the headless site logged the main window being shown.
    bool MainWindowShown() const {
        const Lines& log = site.log();
        return std::find(log.begin(), log.end(), "Main window shown") != log.end();
    }
    void ExpectNoPages() {
        for (const auto& page : qbtest::FixturePages()) {
            EXPECT_FALSE(PageExists(page.plain)) << page.plain;
        }
    }
    // Reads each enciphered page and runs it through CCrypto's ConvertBuffer in place. Getting the
    // fixture HTML back shows that the program left the enciphered files as they were.
    void ExpectEncipheredPagesUnchanged() {
        for (const auto& page : qbtest::FixturePages()) {
            std::string plain = qbtest::ReadFile(Page(page.cipher));
            CCrypto().ConvertBuffer(reinterpret_cast<unsigned char*>(plain.data()),
                                    static_cast<short>(plain.size()));
            EXPECT_EQ(plain, page.html) << page.cipher;
        }
    }
    std::string FileUrl(const std::string& path) const {
        std::string url = "file:///";
        for (const char c : path) {
            url += c == ' ' ? std::string("%20") : std::string(1, c);
        }
        return url;
    }

    ui::ScriptedBackend scripted;
    HeadlessSite site;
    // The driver wraps the scripted backend and the headless site. backendScope installs the
    // driver, not scripted, as the backend, so the queued actions take part.
    MainWindowDriver driver{scripted, site};
    ui::ScopedBackend backendScope{driver};
    ScopedWindowSite siteScope{site};
    bool mutexLeftOpen_ = false;
    bool heldAfterRun_ = false;
};

TEST_F(StartupTest, ExitC_PagesExistOnlyWhileTheWindowRunsAndTheLogIsComplete) {
    bool checkedDuringRun = false;
    // The first queued action runs while the main window is open. It checks the deciphered pages,
    // their 0600 mode, the held mutex, the window found by caption and the trace so far.
    driver.Queue([&](ui::ScriptedDialog&) {
        for (const auto& page : qbtest::FixturePages()) {
            EXPECT_EQ(qbtest::ReadFile(Page(page.plain)), page.html) << page.plain;
            struct stat info {};
            ASSERT_EQ(::stat(Page(page.plain).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u) << page.plain;
        }
        EXPECT_TRUE(qbtest::MutexHeld());
        EXPECT_EQ(FindWindowA(nullptr, kCaption), site.window());
        EXPECT_EQ(TakeTrace(), qbtest::TraceUpToMainWindow({})) << "no gate: no dialog, no line";
        checkedDuringRun = true;
    });
    // Loads the frameset. Then Escape is tried, the close box is pressed, and the blank page is
    // completed.
    driver.Queue(Complete());
    driver.Queue(Escape());  // does nothing in the open window
    driver.Queue(CloseBox());
    driver.Queue(Complete());

    EXPECT_EQ(RunProgram(), FALSE);
    EXPECT_TRUE(checkedDuringRun);
    EXPECT_EQ(TakeTrace(), Lines{kAfterWindow});
    ExpectNoPages();
    ExpectEncipheredPagesUnchanged();
    EXPECT_FALSE(mutexLeftOpen_) << "the clean-up closed the mutex";
    EXPECT_FALSE(qbtest::MutexHeld());
    EXPECT_FALSE(qbtest::ComLeftInitialised());
    EXPECT_EQ(FindWindowA(nullptr, kCaption), nullptr);

    // The pages are loaded from the install folder's Resources subfolder as file URLs.
    const std::string pages = FileUrl(InstallFolder()) + "/Resources/";
    char exe[260];
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof(exe)), 0u);
    EXPECT_EQ(site.log(), (Lines{
                              "Attach Welcome to Quenby",
                              "SetIcon big 139",
                              "SetIcon small 139",
                              "Navigate " + pages + "frameset.htm",
                              "Main window shown",
                              "DocumentComplete " + pages + "top.htm frame",
                              "DocumentComplete " + pages + "down.htm frame",
                              "DocumentComplete " + pages + "frameset.htm top",
                              "Evaluate pending",  // unsaved edits? (none)
                              "Navigate res://" + std::string(exe) + "/146",
                              "DocumentComplete res://" + std::string(exe) + "/146 top",
                              "Main window ended 2",
                              "Detach",
                          }));
    // Only the two user actions appear: no dialog and no message box was shown on this exit.
    EXPECT_EQ(scripted.Lines(), (Lines{"User presses Escape", "User closes the dialog"}))
        << "no dialog and no message box";
}

TEST_F(StartupTest, ExitA_AnotherCopyIsRestoredAndNothingElseHappens) {
    // A helper process creates the single-instance mutex, and a second helper owns a window with
    // the program's caption. Each reports on its first line that it is ready.
    qbtest::ChildProcess holder(qbtest::Tool("qbsystem_helper"), {"mutex", "QUENBY_MAIN_GUI"});
    ASSERT_EQ(holder.ReadLine(), "created");
    qbtest::ChildProcess window(qbtest::Tool("qbsystem_helper"), {"window", kCaption});
    ASSERT_EQ(window.ReadLine(), "ready");

    EXPECT_EQ(RunProgram(), FALSE);
    // The running copy is first raised and then gets WM_SYSCOMMAND SC_RESTORE. Nothing else is
    // logged, traced or written.
    EXPECT_EQ(window.ReadLine(), "raise");
    EXPECT_EQ(window.ReadLine(), "message 274 61728 0") << "WM_SYSCOMMAND SC_RESTORE";
    EXPECT_TRUE(mutexLeftOpen_) << "the handle stays open until the process ends";
    EXPECT_EQ(TakeTrace(), Lines{});
    EXPECT_FALSE(qbtest::ComLeftInitialised());
    EXPECT_TRUE(site.log().empty());
    EXPECT_TRUE(scripted.Lines().empty());
    ExpectNoPages();
}

// With the mutex held but no window to restore, the run ends without trace, dialog or pages.
TEST_F(StartupTest, ExitA_AnotherCopyWithoutWindowYetEndsSilently) {
    qbtest::ChildProcess holder(qbtest::Tool("qbsystem_helper"), {"mutex", "QUENBY_MAIN_GUI"});
    ASSERT_EQ(holder.ReadLine(), "created");
    EXPECT_EQ(RunProgram(), FALSE);
    EXPECT_EQ(TakeTrace(), Lines{});
    EXPECT_TRUE(scripted.Lines().empty());
    ExpectNoPages();
}

TEST_F(StartupTest, ExitA_WhenTheMutexCannotBeCreated) {
    // A runtime folder that cannot be made: the mutex cannot exist.
    qbtest::WriteFile(Path("not-a-folder"), "");
    ::setenv("XDG_RUNTIME_DIR", Path("not-a-folder").c_str(), 1);
    EXPECT_EQ(RunProgram(), FALSE);
    EXPECT_FALSE(mutexLeftOpen_);
    EXPECT_TRUE(site.log().empty());
    EXPECT_TRUE(scripted.Lines().empty());
    ExpectNoPages();
}

TEST_F(StartupTest, ExitB_CancelledPasswordEndsBeforeAnyPage) {
    ASSERT_TRUE(SavePassword("Right", true));
    // Escape in the enter-password dialog (template 142) cancels it. The trace stops at "In try",
    // and no clean-up runs.
    scripted.QueueEscape();
    EXPECT_EQ(RunProgram(), FALSE);
    EXPECT_EQ(TakeTrace(), (Lines{"Before try", "In try"}));
    EXPECT_EQ(scripted.Lines(),
              (Lines{"Dialog 142 \"Quenby - Password\" shown", "Check 1008 checked", "Focus 1006",
                     "User presses Escape", "Dialog 142 ended -> Cancel"}));
    ExpectNoPages();
    EXPECT_FALSE(MainWindowShown());
    EXPECT_TRUE(mutexLeftOpen_);
    EXPECT_TRUE(heldAfterRun_) << "the mutex still marks a running copy";
    EXPECT_TRUE(qbtest::ComLeftInitialised()) << "no clean-up on this exit";
}

TEST_F(StartupTest, ExitD_MissingThirdPageIsReportedAndWhatWasWrittenIsDeleted) {
    // Without dn.tfl, the third ConvertFile fails after two pages were written. A stale down.htm
    // is planted beforehand.
    std::filesystem::remove(Page("dn.tfl"));
    qbtest::WriteFile(Page("down.htm"), "left by a crashed run");
    std::vector<bool> atMessage;
    // Takes a snapshot of which pages exist at the moment the catch-all message box appears,
    // before the clean-up deletes them.
    driver.OnMessageBox([&] {
        for (const char* page : {"main.htm", "top.htm", "down.htm", "frameset.htm"}) {
            atMessage.push_back(PageExists(page));
        }
    });

    EXPECT_EQ(RunProgram(), FALSE);
    EXPECT_EQ(TakeTrace(),
              (Lines{"Before try", "In try", "In DeCryptHTMLPages", "Before \tcrypto.ConvertFile",
                     "After \tcrypto.ConvertFile", "Before \tcrypto.ConvertFile",
                     "After \tcrypto.ConvertFile", "Before \tcrypto.ConvertFile"}));
    EXPECT_EQ(scripted.Lines(), Lines{kCatchAll});
    EXPECT_EQ(atMessage, (std::vector<bool>{true, true, true, false}))
        << "the first two pages written, the stale third untouched, no frameset";
    ExpectNoPages();
    EXPECT_FALSE(MainWindowShown());
    EXPECT_FALSE(qbtest::MutexHeld());
    EXPECT_FALSE(mutexLeftOpen_);
    EXPECT_FALSE(qbtest::ComLeftInitialised());
}

TEST_F(StartupTest, ExitD_ExceptionInsideTheMainWindowStillCleansUp) {
    driver.Queue(Complete());
    // The exception is thrown after the frameset has loaded. The catch-all still deletes the
    // pages, releases the mutex and removes the window.
    driver.Queue([](ui::ScriptedDialog&) { throw std::bad_alloc(); });
    EXPECT_EQ(RunProgram(), FALSE);
    EXPECT_EQ(TakeTrace(), qbtest::TraceUpToMainWindow({}));
    EXPECT_EQ(scripted.Lines(), Lines{kCatchAll});
    ExpectNoPages();
    EXPECT_FALSE(qbtest::MutexHeld());
    EXPECT_EQ(FindWindowA(nullptr, kCaption), nullptr);
}

TEST_F(StartupTest, StalePagesOfACrashedRunAreReplacedAndMadePrivate) {
    // A stale frameset from a crashed run, readable by others (0644). It must be overwritten with
    // the fourth fixture page and made 0600.
    qbtest::WriteFile(Page("frameset.htm"), "stale");
    ::chmod(Page("frameset.htm").c_str(), 0644);
    driver.Queue([&](ui::ScriptedDialog&) {
        EXPECT_EQ(qbtest::ReadFile(Page("frameset.htm")), qbtest::FixturePages()[3].html);
        struct stat info {};
        ASSERT_EQ(::stat(Page("frameset.htm").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    });
    QueueOrdinaryRun();
    EXPECT_EQ(RunProgram(), FALSE);
    ExpectNoPages();
}

TEST_F(StartupTest, LinksPlantedUnderThePagesNamesAreReplacedNeverFollowed) {
    // main.htm points at a file of the user's, top.htm at a name that does not exist.
    const std::string precious = Path("precious.txt");
    qbtest::WriteFile(precious, "the user's own file");
    // main.htm links to an existing user file, and top.htm to a file that does not exist.
    // Following either link would change or create a file outside the pages.
    std::filesystem::create_symlink(precious, Page("main.htm"));
    std::filesystem::create_symlink(Path("planted.htm"), Page("top.htm"));
    driver.Queue([&](ui::ScriptedDialog&) {
        for (const char* name : {"main.htm", "top.htm"}) {
            struct stat info {};
            // lstat does not follow links, so S_ISREG holds only when the link itself was replaced
            // by a regular file.
            ASSERT_EQ(::lstat(Page(name).c_str(), &info), 0) << name;
            EXPECT_TRUE(S_ISREG(info.st_mode)) << name << " is a page of its own";
            EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
        }
        EXPECT_EQ(qbtest::ReadFile(Page("main.htm")), qbtest::FixturePages()[0].html);
    });
    QueueOrdinaryRun();
    EXPECT_EQ(RunProgram(), FALSE);
    EXPECT_EQ(qbtest::ReadFile(precious), "the user's own file");
    EXPECT_FALSE(std::filesystem::exists(Path("planted.htm")));
    ExpectNoPages();
}

TEST_F(StartupTest, WhatACrashedCopyLeftBehindDoesNotCountAsARunningCopy) {
    {
        qbtest::ChildProcess holder(qbtest::Tool("qbsystem_helper"), {"mutex", "QUENBY_MAIN_GUI"});
        ASSERT_EQ(holder.ReadLine(), "created");
        qbtest::ChildProcess window(qbtest::Tool("qbsystem_helper"), {"window", kCaption});
        ASSERT_EQ(window.ReadLine(), "ready");
        // Both helpers are killed before the run, so only their leftovers remain. The run must
        // take the ordinary path to the main window.
        holder.Kill();
        window.Kill();
    }
    QueueOrdinaryRun();
    EXPECT_EQ(RunProgram(), FALSE);
    EXPECT_EQ(TakeTrace(), Concat(qbtest::TraceUpToMainWindow({}), {kAfterWindow}));
}

// ---- the password gate ----

struct GateCase {
    // Used as the parameterised test's name suffix, and by PrintTo.
    const char* name;
    // Sets the FIRSTRUN marker before the run.
    bool firstRun;
    // The password saved before the run, or none.
    std::optional<std::string> stored;
    // Queues the user's input in the scripted backend.
    std::function<void(ui::ScriptedBackend&)> user;
    int dialog;  // template shown, 0 for none
    // The gate's trace lines placed into TraceUpToMainWindow when the main window follows.
    Lines gateTrace;
    // Whether the gate lets the start go on to the main window.
    bool mainWindow;
    // Passwords CheckPassword accepts / refuses afterwards.
    std::optional<std::string> accepted;
    std::optional<std::string> refused;
    // Expected IsPasswordSet after the run.
    bool passwordSetAfter;
};

// gtest prints a failing parameter through this, showing only the case's name.
void PrintTo(const GateCase& c, std::ostream* out) {
    *out << c.name;
}

// Queues typing first into the password field and second into the retype field, then a click on
// OK.
void TypeTwiceAndOk(ui::ScriptedBackend& user, const std::string& first,
                    const std::string& second) {
    user.QueueType(IDC_PASSWORD, first);
    user.QueueType(IDC_RETYPE_PASSWORD, second);
    user.QueueClick(IDOK);
}

const std::vector<GateCase>& GateCases() {
    // Built once, on first use, and kept for the parameterised suite.
    static const std::vector<GateCase> cases = {
        {"FirstStartSetsPassword",
         true,
         std::nullopt,
         [](ui::ScriptedBackend& u) { TypeTwiceAndOk(u, "Secret", "SECRET"); },
         IDD_SET_PASSWORD,
         {kGateSet},
         true,
         "secret",
         "other",
         true},
        {"FirstStartCancelGoesOnWithoutPassword",
         true,
         std::nullopt,
         [](ui::ScriptedBackend& u) { u.QueueClick(IDCANCEL); },
         IDD_SET_PASSWORD,
         {kGateSet},
         true,
         std::nullopt,
         std::nullopt,
         false},
        {"StoredPasswordIsAskedFor",
         false,
         "Right",
         [](ui::ScriptedBackend& u) {
             // Accepted against the stored "Right", as the case's accepted field shows.
             u.QueueType(IDC_PASSWORD, "RIGHT");
             u.QueueClick(IDOK);
         },
         IDD_PASSWORD,
         {kGateEntered},
         true,
         "Right",
         "Wrong",
         true},
        {"StoredPasswordCancelledEndsTheProgram",
         false,
         "Right",
         [](ui::ScriptedBackend& u) { u.QueueCloseBox(); },
         IDD_PASSWORD,
         {},
         false,
         "Right",
         std::nullopt,
         true},
        {"NoPasswordNoFirstStartNoDialog",
         false,
         std::nullopt,
         [](ui::ScriptedBackend&) {},
         0,
         {},
         true,
         std::nullopt,
         std::nullopt,
         false},
        {"ReinstalledFirstStartReplacesStoredPassword",
         true,
         "Right",
         [](ui::ScriptedBackend& u) { TypeTwiceAndOk(u, "Newer", "newer"); },
         IDD_SET_PASSWORD,
         {kGateSet},
         true,
         "Newer",
         "Right",
         true},
        {"ReinstalledFirstStartCancelKeepsStoredPassword",
         true,
         "Right",
         [](ui::ScriptedBackend& u) { u.QueueClick(IDCANCEL); },
         IDD_SET_PASSWORD,
         {kGateSet},
         true,
         "Right",
         "Newer",
         true},
    };
    return cases;
}

class PasswordGateTest : public StartupTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(PasswordGateTest, ShowsTheRightDialogAndGoesOnOrEnds) {
    const GateCase& c = GetParam();
    if (c.firstRun) {
        SetDword(kSettingsKey, "FIRSTRUN", 1);
    }
    if (c.stored) {
        ASSERT_TRUE(SavePassword(*c.stored, false));
    }
    // Queues the user's input before the main window's actions, in the order the run needs them.
    c.user(scripted);
    if (c.mainWindow) {
        QueueOrdinaryRun();
    }

    EXPECT_EQ(RunProgram(), FALSE);
    // When the gate ends the program, the trace stops at "In try", before any page or window line.
    Lines expected = c.mainWindow ? Concat(qbtest::TraceUpToMainWindow(c.gateTrace), {kAfterWindow})
                                  : Lines{"Before try", "In try"};
    EXPECT_EQ(TakeTrace(), expected);
    const Lines lines = scripted.Lines();
    if (c.dialog != 0) {
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 tests for a prefix. The first transcript line must announce the
        // expected template.
        EXPECT_EQ(lines.front().rfind("Dialog " + std::to_string(c.dialog) + " ", 0), 0u)
            << lines.front();
    } else {
        for (const std::string& line : lines) {
            EXPECT_NE(line.rfind("Dialog ", 0), 0u) << "no dialog expected: " << line;
        }
    }
    EXPECT_EQ(MainWindowShown(), c.mainWindow);
    // The FIRSTRUN marker is cleared on every path, including a cancelled gate.
    EXPECT_FALSE(IsFirstRun()) << "the marker is gone after any start";
    EXPECT_EQ(IsPasswordSet(), c.passwordSetAfter);
    if (c.accepted) {
        EXPECT_TRUE(CheckPassword(*c.accepted));
    }
    if (c.refused) {
        EXPECT_FALSE(CheckPassword(*c.refused));
    }
}

// Each instance is named after its case, for example
// Gate/PasswordGateTest.ShowsTheRightDialogAndGoesOnOrEnds/FirstStartSetsPassword.
INSTANTIATE_TEST_SUITE_P(Gate, PasswordGateTest, ::testing::ValuesIn(GateCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, SecondStartAfterSettingThePasswordAsksForIt) {
    SetDword(kSettingsKey, "FIRSTRUN", 1);
    // The first run sets the password through the first-start dialog and closes normally.
    TypeTwiceAndOk(scripted, "Secret", "Secret");
    QueueOrdinaryRun();
    ASSERT_EQ(RunProgram(), FALSE);
    EXPECT_EQ(TakeTrace(), Concat(qbtest::TraceUpToMainWindow({kGateSet}), {kAfterWindow}));

    // Clears the first run's transcript, so front() is the second run's first dialog line.
    scripted.ClearTranscript();
    // The lower-case entry is accepted for "Secret".
    scripted.QueueType(IDC_PASSWORD, "secret");
    scripted.QueueClick(IDOK);
    QueueOrdinaryRun();
    ASSERT_EQ(RunProgram(), FALSE);
    EXPECT_EQ(TakeTrace(), Concat(qbtest::TraceUpToMainWindow({kGateEntered}), {kAfterWindow}));
    EXPECT_EQ(scripted.Lines().front(), "Dialog 142 \"Quenby - Password\" shown");
}

TEST_F(StartupTest, AnEnterPasswordDialogThatCannotBeShownIsARefusal) {
    // The program's resources without template 142: DoModal answers -1.
    ui::ResourceTable table = ProgramResourceTable();
    // Removes template 142 from a copy of the program's resources. The guard makes this module
    // current for the run, so the enter-password DoModal answers -1.
    std::erase_if(table.dialogs, [](const ui::DialogTemplate& t) { return t.id == IDD_PASSWORD; });
    ui::Module module{"Quenby", &table};
    ui::ModuleStateGuard guard(module);
    ASSERT_TRUE(SavePassword("Right", true));

    // A dialog that cannot be shown ends the run exactly like a cancel: trace up to "In try", no
    // pages, no main window.
    EXPECT_EQ(RunProgram(), FALSE);
    EXPECT_EQ(TakeTrace(), (Lines{"Before try", "In try"}));
    ExpectNoPages();
    EXPECT_FALSE(MainWindowShown());
}

}  // namespace
