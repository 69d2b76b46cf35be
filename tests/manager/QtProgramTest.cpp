// The program's sequence in the real window, offscreen: the set-password dialog of
// the first start, the frameset in the Qt WebEngine view, the system menu on
// Alt+Space with the About box, a second copy of the real program restoring the
// minimised window, the reload message from qbsend, and the orderly close through
// the blank page. Screenshots go to <build>/tests/manager/screenshots.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QWebEnginePage>

#include "ManagerFixture.h"
#include "PasswordDlg.h"
#include "ProgramHtml.h"
#include "ProgramResources.h"
#include "QtBrowserControl.h"
#include "QtTestApp.h"
#include "QtUiRobot.h"
#include "QtWindowSite.h"
#include "QuenbyApp.h"
#include "Settings.h"
#include "browser/BrowserProcess.h"
#include "browser/ResourceSchemeHandler.h"
#include "browser/WebBrowser.h"
#include "browser/bridge/ObjectBridge.h"
#include "ui/Resources.h"
#include "ui/qt/QtBackend.h"

namespace {

using Lines = std::vector<std::string>;
using ui::qt::QtDialog;

// The colour the frameset's top frame is drawn in. The frameset counts as shown only once the
// sampled pixel of the view has exactly this colour.
const QColor kTopFrame(0x1f, 0x4e, 0x79);

// Returns the browser of the dialog's IDC_BROWSER control. It returns null when the control is
// missing or is not a QtBrowserControl, because qobject_cast yields null for any other type.
browser::WebBrowser* BrowserOf(QtDialog& dialog) {
    auto* control = qobject_cast<QtBrowserControl*>(dialog.Control(IDC_BROWSER));
    return control != nullptr ? control->Browser() : nullptr;
}

// The main window, once the frameset shows: its top frame is drawn.
QtDialog* ShowingFrameset() {
    // Only the active modal with the main window's template qualifies. While the set-password
    // dialog or the About box is active, this returns null and the caller keeps polling.
    auto* dialog = qbtest::QtUiRobot::ActiveModal<QtDialog>();
    if (dialog == nullptr || dialog->dialogTemplate().id != IDD_QUENBY_DIALOG) {
        return nullptr;
    }
    browser::WebBrowser* view = BrowserOf(*dialog);
    // A page that is still loading, or whose title is not yet "Quenby", is not the finished
    // frameset.
    if (view == nullptr || view->Page()->isLoading() || view->Page()->title() != "Quenby") {
        return nullptr;
    }
    // Grabs what the view has drawn and samples 20 px in from the right edge and 20 px down. For
    // an 800-wide view, that is pixel (780, 20), inside the top frame.
    const QImage shot = view->grab().toImage();
    return shot.pixelColor(shot.width() - 20, 20) == kTopFrame ? dialog : nullptr;
}

class QtProgramTest : public qbtest::ManagerFixture {
  protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // Gives the owner full access to the run folder (0700) before the Qt application and its
        // browser process are prepared.
        std::filesystem::permissions(Path("run"), std::filesystem::perms::owner_all);
        qbtest::QtApp([] { browser::PrepareBrowserProcess(); });
        // Without this, Qt would quit the event loop when the last visible window closes, for
        // example between the password dialog and the main window.
        QApplication::setQuitOnLastWindowClosed(false);
        // Pages are served from ProgramHtml. TearDown sets an empty provider again so that no
        // later test sees it.
        browser::SetResourceProvider(ProgramHtml);
    }
    void TearDown() override {
        browser::SetResourceProvider({});
        ManagerFixture::TearDown();
    }

    // Starts a program of the build; it inherits our hive and runtime folder.
    static void Start(QProcess& process, const std::string& tool, const QStringList& args = {}) {
        // Merged channels let readAll return stdout and stderr together. The second copy's output
        // is shown when its exit code is wrong.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromStdString(qbtest::Tool(tool)), args);
    }

    // Declared before site and the two scopes, so it is built first and destroyed last. The scopes
    // end before what they install goes away.
    ui::qt::QtBackend backend;
    ui::ScopedBackend backendScope{backend};
    QtWindowSite site{backend};
    ScopedWindowSite siteScope{site};
};

// The window's browser gives its pages the server's objects only while the install
// folder and Resources are the user's alone; otherwise the pages learn why not.
TEST_F(QtProgramTest, TheWindowsPagesGetNoObjectsFromFoldersOthersCanChange) {
    namespace fs = std::filesystem;
    // Each case sets one folder's mode. An empty distrust string means the bridge trusts the
    // folders and gives the pages its objects.
    const std::string resources = InstallFolder() + "/Resources";
    fs::create_directories(resources);
    const struct {
        std::string folder;
        fs::perms mode;
        std::string distrust;
    } cases[] = {
        {InstallFolder(), fs::perms(0755), ""},
        {InstallFolder(), fs::perms(0777),
         "the folder " + InstallFolder() + " can be changed by other users."},
        {resources, fs::perms(0775), "the folder " + resources + " can be changed by other users."},
    };
    for (const auto& c : cases) {
        // Every case first resets both folders to private modes, so that only c.folder is loose
        // and no case inherits an earlier case's 0777.
        fs::permissions(InstallFolder(), fs::perms(0755));
        fs::permissions(resources, fs::perms(0700));
        fs::permissions(c.folder, c.mode);
        QtBrowserControl control(nullptr);
        control.Create();
        ASSERT_NE(control.Browser(), nullptr);
        ASSERT_NE(control.Browser()->Bridge(), nullptr);
        EXPECT_EQ(control.Browser()->Bridge()->Distrust().toStdString(), c.distrust) << c.folder;
    }
    // Leaves the install folder at 0755, whatever mode the loop set last.
    fs::permissions(InstallFolder(), fs::perms(0755));
}

TEST_F(QtProgramTest, FirstStartToOrderlyCloseInTheRealWindow) {
    // The FIRSTRUN marker makes the gate show the set-password dialog.
    SetDword(kSettingsKey, "FIRSTRUN", 1);
    qbtest::QtUiRobot robot;
    QtDialog* window = nullptr;
    int reloads = 0;
    QProcess secondCopy;
    QProcess qbsend;
    std::string activeX;  // what the frameset sees of the object bridge

    // The two entries differ only in case and are still accepted. The check with "SECRET" near the
    // end relies on this.
    robot.OnDialog(IDD_SET_PASSWORD, [](QtDialog&) {
        qbtest::TypeText("Secret");
        qbtest::PressKey(Qt::Key_Tab);
        qbtest::TypeText("secret");
        qbtest::PressKey(Qt::Key_Return);
    });
    // Waits until ShowingFrameset finds the drawn main window, and keeps it in window for the
    // later steps.
    robot.Then([&] { return (window = ShowingFrameset()) != nullptr; },
               [&] {
                   for (const auto& page : qbtest::FixturePages()) {
                       struct stat info {};
                       ASSERT_EQ(::stat(Page(page.plain).c_str(), &info), 0) << page.plain;
                       EXPECT_EQ(info.st_mode & 0777, 0600u) << page.plain;
                   }
                   EXPECT_EQ(window->windowTitle(), "Welcome to Quenby");
                   EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Window)
                       << "a window of its own, with a taskbar entry";
                   EXPECT_FALSE(window->windowIcon().isNull());
                   EXPECT_EQ(window->size(), window->minimumSize()) << "fixed size";
                   EXPECT_EQ(window->size(), window->maximumSize()) << "fixed size";
                   qbtest::SaveScreenshot(*window, "quenby-main-window");
                   // The result comes back asynchronously. activeX is checked only after
                   // InitInstance has returned.
                   BrowserOf(*window)->Page()->runJavaScript(
                       "typeof ActiveXObject",
                       [&](const QVariant& value) { activeX = value.toString().toStdString(); });
                   // Connected only after the frameset has loaded, so reloads counts later loads,
                   // such as the one qbsend's message causes.
                   QObject::connect(BrowserOf(*window)->Page(), &QWebEnginePage::loadFinished,
                                    [&](bool) { ++reloads; });
                   qbtest::PressKey(Qt::Key_Escape);  // does nothing in the open window
                   qbtest::PressKey(Qt::Key_Return);  // the page's, not the window's
                   // Alt+Space opens the system menu, which the next step waits for as the active
                   // popup.
                   qbtest::PressKey(Qt::Key_Space, Qt::AltModifier);
               });
    robot.Then(
        [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
        [&] {
            EXPECT_TRUE(window->isVisible()) << "Escape and Enter left the window open";
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            Lines texts;
            Lines enabled;
            // Separators are recorded as "-" in texts and left out of enabled.
            for (QAction* action : menu->actions()) {
                texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
                if (action->isEnabled() && !action->isSeparator()) {
                    enabled.push_back(action->text().toStdString());
                }
            }
            EXPECT_EQ(texts, (Lines{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "-",
                                    "&Close\tAlt+F4", "-", "&About Quenby..."}));
            EXPECT_EQ(enabled, (Lines{"&Move", "Mi&nimize", "&Close\tAlt+F4", "&About Quenby..."}));
            EXPECT_TRUE(menu->grab().save(QStringLiteral(QUENBY_SCREENSHOT_DIR) +
                                          "/quenby-system-menu.png"));
            // The mnemonic A selects "&About Quenby...", which opens IDD_ABOUTBOX.
            QTest::keyClick(menu, Qt::Key_A);  // "&About Quenby..."
        });
    robot.OnDialog(IDD_ABOUTBOX, [](QtDialog& about) {
        qbtest::SaveScreenshot(about, "quenby-about");
        qbtest::PressKey(Qt::Key_Return);
    });
    // Once the About box is gone and the main window is the active modal again, the window is
    // minimised and a real second copy is started against it.
    robot.Then([&] { return qbtest::QtUiRobot::ActiveModal<QtDialog>() == window; },
               [&] {
                   window->showMinimized();
                   Start(secondCopy, "Quenby");
               });
    // The step is done only when the second copy has ended and the window is no longer minimised.
    robot.Then([&] { return secondCopy.state() == QProcess::NotRunning && !window->isMinimized(); },
               [&] {
                   EXPECT_EQ(secondCopy.exitCode(), 0) << secondCopy.readAll().toStdString();
                   Start(qbsend, "qbsend", {"Welcome to Quenby", "0x0505"});
               });
    // qbsend must have ended and the page must have loaded at least once more since the connection
    // above.
    robot.Then([&] { return qbsend.state() == QProcess::NotRunning && reloads >= 1; },
               [&] {
                   EXPECT_EQ(qbsend.readAll().toStdString(), "0\n");
                   EXPECT_EQ(qbsend.exitCode(), 0);
                   window->close();  // the close box: the blank page first
               });

    // Runs the program in this process. The robot's steps fire from within its modal loops, and it
    // returns FALSE after the orderly close.
    CQuenbyApp app;
    EXPECT_EQ(app.InitInstance(), FALSE);
    EXPECT_TRUE(robot.Done());
    EXPECT_EQ(activeX, "function") << "the pages of the Resources folder get the object bridge";
    // Expected trace: the gate's "After PDlg.DoModal()" line, the lines up to the main window,
    // then the line after it closes.
    EXPECT_EQ(TakeTrace(), [] {
        Lines trace = qbtest::TraceUpToMainWindow({"After PDlg.DoModal()"});
        trace.push_back("After dlg.DoModal()");
        return trace;
    }()) << "the second copy wrote nothing";
    for (const auto& page : qbtest::FixturePages()) {
        EXPECT_FALSE(PageExists(page.plain)) << page.plain;
    }
    // Accepted although "Secret" was typed, as the case-insensitive entry above requires.
    EXPECT_TRUE(CheckPassword("SECRET"));
    EXPECT_EQ(FindWindowA(nullptr, "Welcome to Quenby"), nullptr);
}

}  // namespace
