// The main window under the scripted backend with the headless site: the orderly
// close, Escape, the reload message, the system menu and its commands, the icon.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <optional>
#include <thread>
#include <tuple>

#include "ChildProcess.h"
#include "HeadlessSite.h"
#include "MainWindowDriver.h"
#include "ManagerFixture.h"
#include "ProgramResources.h"
#include "QuenbyDlg.h"
#include "system/Window.h"
#include "ui/MessageBox.h"
#include "ui/ScriptedBackend.h"

namespace {

using Lines = std::vector<std::string>;

// The fixture wires the scripted UI backend through MainWindowDriver and sends window calls to the
// HeadlessSite. Members are built in declaration order, so scripted and site exist before the
// driver, and both scopes are installed before any test body runs.
class MainWindowTest : public qbtest::ManagerFixture {
  protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // HeadlessSite::BrowserOf returns null until the site's control container is enabled, so
        // this must happen before each window is created.
        AfxEnableControlContainer();
    }

    // Runs the window with the queued actions; returns DoModal's result.
    int RunWindow() {
        CQuenbyDlg dlg;
        // DoModal returns only when the dialog ends, and every queued action runs inside it.
        result_ = dlg.DoModal();
        return result_;
    }
    void Queue(std::function<void()> action) {
        // Wraps a plain action so that it ignores the dialog the driver passes in.
        driver.Queue([action = std::move(action)](ui::ScriptedDialog&) { action(); });
    }
    void Queue(MainWindowDriver::Action action) { driver.Queue(std::move(action)); }
    void Complete() {
        // The load is queued here, not performed now. It finishes only when the driver reaches
        // this action during DoModal.
        Queue([this] { site.browser().Complete(); });
    }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        // Calls the procedure of the site's current window directly and returns its result.
        return SendMessageA(site.window(), message, wParam, lParam);
    }
    std::size_t Count(const Lines& lines, const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Counts by suffix over every navigation made so far, including those already completed.
    std::size_t Navigations(const std::string& suffix) {
        std::size_t n = 0;
        for (const std::string& url : site.browser().navigations()) {
            n += url.ends_with(suffix) ? 1 : 0;
        }
        return n;
    }
    // Looks for the log line that marks a window ended by force. Every test expects none.
    bool Forced() const { return Count(site.log(), "Main window forced to end") != 0; }

    // qbsend with these arguments after the caption, as another process, while this
    // thread serves the window; what it printed.
    static std::string QbsendFromOutside(const std::string& args) {
        std::string out;
        std::atomic<bool> done{false};
        // qbsend waits for the window's answer, so it runs on a second thread while this thread
        // keeps dispatching messages. out is only read after join.
        std::thread sender([&] {
            qbtest::Run(qbtest::Tool("qbsend") + " 'Welcome to Quenby' " + args, &out);
            done = true;
        });
        // Polls every millisecond until the child has finished.
        while (!done) {
            sys::DispatchWindowMessages();
            ::usleep(1000);
        }
        sender.join();
        return out;
    }

    ui::ScriptedBackend scripted;
    HeadlessSite site;
    MainWindowDriver driver{scripted, site};
    ui::ScopedBackend backendScope{driver};
    ScopedWindowSite siteScope{site};
    int result_ = 0;
};

TEST_F(MainWindowTest, SystemMenuGainsExactlyTheSeparatorAndAboutBelowTheStandardEntries) {
    MENU menu;
    // The menu is copied while the window is open, after the window has appended its items.
    Queue([&] { menu = site.menu(); });
    RunWindow();
    MENU expected = StandardSystemMenu();
    expected.items.push_back(MenuItem{MF_SEPARATOR, 0, {}});
    expected.items.push_back(MenuItem{MF_STRING, IDM_ABOUTBOX, "&About Quenby..."});
    EXPECT_EQ(menu.items, expected.items);
}

TEST_F(MainWindowTest, CloseWhileTheFramesetStillLoadsEndsAtItsFirstDocument) {
    Queue([] {});
    // The close arrives while the frameset's load is still queued. The window asks for the blank
    // page and then waits for a document.
    driver.Queue([](ui::ScriptedDialog& w) { w.UserClose(); });
    Queue([this] {
        site.browser().Complete();  // the frameset's first frame
    });
    EXPECT_EQ(RunWindow(), IDCANCEL);
    EXPECT_FALSE(Forced());
    EXPECT_EQ(site.browser().Pending(), 1u) << "the blank page had not even loaded";
}

TEST_F(MainWindowTest, EscapeEndsOnlyAPendingClose) {
    // The first Complete loads the frameset, so the close below has a loaded page to leave.
    Complete();
    driver.Queue([](ui::ScriptedDialog& w) { w.UserEscape(); });
    driver.Queue([](ui::ScriptedDialog& w) { w.UserEscape(); });
    driver.Queue([](ui::ScriptedDialog& w) {
        EXPECT_FALSE(w.ended()) << "Escape alone never closes the window";
        w.UserClose();
        w.UserEscape();
        EXPECT_TRUE(w.ended()) << "Escape after a close request ends it at once";
    });
    EXPECT_EQ(RunWindow(), IDCANCEL);
    EXPECT_FALSE(Forced());
    // The blank page asked for by the close is still pending, so Escape ended the window without
    // waiting for it.
    EXPECT_EQ(site.browser().Pending(), 1u);
}

TEST_F(MainWindowTest, CloseCommandsGoThroughTheBlankPage) {
    // Close in the system menu (SC_CLOSE) and WM_CLOSE from outside alike.
    for (const UINT command : {WM_SYSCOMMAND, WM_CLOSE}) {
        // Each round runs a new window on the same site. The first Complete loads the frameset,
        // and the second completes the blank page the close asked for, which ends the window.
        Complete();
        Queue([this, command] {
            // The count is taken before the send because navigations accumulate across both
            // rounds.
            const std::size_t blanks = Navigations("/146");
            Send(command, command == WM_SYSCOMMAND ? SC_CLOSE : 0);
            EXPECT_EQ(Navigations("/146"), blanks + 1);
        });
        Complete();
        EXPECT_EQ(RunWindow(), IDCANCEL) << command;
        EXPECT_FALSE(Forced());
    }
}

TEST_F(MainWindowTest, ReloadMessageReloadsTheFramesetAndRaisesTheWindow) {
    Complete();
    Queue([this] {
        // The reload answers 0 at once and asks for the frameset a second time; the parameters are
        // arbitrary.
        EXPECT_EQ(Send(WM_RELOADPAGES, 7, 9), 0);
        sys::DispatchWindowMessages();  // the raise request is queued
    });
    Complete();
    RunWindow();
    EXPECT_EQ(Navigations("/Resources/frameset.htm"), 2u);
    const Lines& log = site.log();
    // ASSERT stops the test if no raise was logged; the count then checks that it happened exactly
    // once.
    const auto raise = std::find(log.begin(), log.end(), "Raise");
    ASSERT_NE(raise, log.end());
    EXPECT_EQ(Count(log, "Raise"), 1u);
}

TEST_F(MainWindowTest, ReloadFromAnotherProcessWhileClosingEndsAtTheNextDocument) {
    Complete();
    driver.Queue([](ui::ScriptedDialog& w) { w.UserClose(); });
    Queue([this] {
        qbtest::ChildProcess qbsend(qbtest::Tool("qbsend"), {"Welcome to Quenby", "0x0505"});
        // Serves the window for at most about two seconds, until a second frameset navigation
        // appears.
        for (int i = 0; i < 2000 && Navigations("/Resources/frameset.htm") < 2; ++i) {
            sys::DispatchWindowMessages();
            ::usleep(1000);
        }
        // The child prints the result of its send, which here is 0.
        EXPECT_EQ(qbsend.ReadAll(), "0\n");
        EXPECT_EQ(qbsend.Wait(), 0);
    });
    Queue([this] {
        // The blank page was asked for first and completes first: that ends it.
        site.browser().Complete();
    });
    EXPECT_EQ(RunWindow(), IDCANCEL);
    EXPECT_FALSE(Forced());
    // The reload still navigated, even though the close had ended the window before that load
    // completed.
    EXPECT_EQ(Navigations("/Resources/frameset.htm"), 2u);
}

// Unsaved edits in the page: each answer, for a close and for a reload.
struct EditsCase {
    const char* name;
    std::optional<FakePage> page;  // none: a page without the functions
    std::vector<int> answers;      // to the message boxes, in order
    bool timeOut;                  // the page's unanswered calls time out
    bool goesOn;                   // the close or reload happens
    // The expected "Evaluate" log lines, excluding the query made by the driver's final close.
    Lines evaluations;
    // The number of message boxes shown.
    std::size_t boxes;
    // The page's pending edits as read just before the page is detached.
    std::string pendingAfter;
};

// gtest uses this to print a case by its name in failure messages.
void PrintTo(const EditsCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string kName = "Anna Lee \xC3\xA9t\xC3\xA9";  // a name with accents
// FakePage{kName} saves successfully and answers every call. With saved left empty, the save is
// parked until TimeOut, and the second answer, IDOK, dismisses the notice that the save failed.
const EditsCase kEditsCases[] = {
    {"no page functions", std::nullopt, {}, false, true, {"Evaluate pending"}, 0, ""},
    {"nothing unsaved", FakePage{""}, {}, false, true, {"Evaluate pending"}, 0, ""},
    {"save ok",
     FakePage{kName},
     {IDYES},
     false,
     true,
     {"Evaluate pending", "Evaluate save"},
     1,
     ""},
    {"save failed",
     FakePage{kName, false},
     {IDYES},
     false,
     false,
     {"Evaluate pending", "Evaluate save"},
     1,
     kName},
    {"discard",
     FakePage{kName},
     {IDNO},
     false,
     true,
     {"Evaluate pending", "Evaluate discard"},
     1,
     ""},
    {"cancel", FakePage{kName}, {IDCANCEL}, false, false, {"Evaluate pending"}, 1, kName},
    {"page does not answer",
     FakePage{kName, true, false},
     {},
     true,
     true,
     {"Evaluate pending"},
     0,
     kName},
    {"save does not answer",
     FakePage{kName, std::nullopt},
     {IDYES, IDOK},
     true,
     false,
     {"Evaluate pending", "Evaluate save"},
     2,
     kName},
};

class UnsavedEditsTest : public MainWindowTest,
                         public ::testing::WithParamInterface<std::tuple<EditsCase, UINT>> {
  protected:
    // Runs the request `message` against the case's page; the blank-page navigations
    // (close) or frameset navigations (reload) it caused.
    std::size_t RunRequest(const EditsCase& c, UINT message) {
        // Each run works on its own copy, so the shared table is never changed. The pointer given
        // to the browser stays valid because the copy outlives RunWindow.
        std::optional<FakePage> page = c.page;
        if (page) {
            site.browser().SetPage(&*page);
        }
        for (const int answer : c.answers) {
            scripted.QueueMessageBoxAnswer(answer);
        }
        // WM_CLOSE and WM_SYSCOMMAND both close the window, so only the reload counts frameset
        // navigations.
        const bool close = message != WM_RELOADPAGES;
        const std::string target = close ? "/146" : "/Resources/frameset.htm";
        std::size_t before = 0;
        // Loads the frameset before the request, so the page is in place when it is asked.
        Complete();
        // These lambdas capture locals by reference. All of them run inside RunWindow below,
        // before those locals go out of scope.
        Queue([&] {
            before = Navigations(target);
            // WM_SYSCOMMAND: Close in the system menu.
            Send(message, message == WM_SYSCOMMAND ? SC_CLOSE : 0);
        });
        // Fails every parked evaluation, as the real timeout would.
        if (c.timeOut) {
            Queue([this] { site.browser().TimeOut(); });
        }
        std::size_t after = 0;
        Queue([&] {
            after = Navigations(target);
            if (page) {
                pendingAfter_ = page->pending;
            }
            site.browser().SetPage(nullptr);  // the driver's own close at the end goes on
        });
        // Completes the navigation the request caused, if there was one.
        Complete();
        RunWindow();
        // A close that goes on navigates to the blank page once and gives 1; a cancelled one gives
        // 0.
        return after - before;
    }

    Lines Evaluations() const {
        Lines lines;
        for (const std::string& line : site.log()) {
            if (line.starts_with("Evaluate ")) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    std::vector<ui::UiEvent> Boxes() const {
        std::vector<ui::UiEvent> boxes;
        for (const ui::UiEvent& event : scripted.transcript()) {
            if (event.kind == ui::UiEvent::Kind::MessageBox) {
                boxes.push_back(event);
            }
        }
        return boxes;
    }

    std::string pendingAfter_;
};

TEST_P(UnsavedEditsTest, TheUserSavesDiscardsOrStaysAndAPageThatCannotAnswerHoldsNothingUp) {
    const auto& [c, message] = GetParam();
    const std::size_t navigations = RunRequest(c, message);
    EXPECT_EQ(navigations, c.goesOn ? 1u : 0u);
    EXPECT_FALSE(Forced());
    Lines evaluations = Evaluations();
    // The driver's own close at the end asks a page without functions once more.
    ASSERT_FALSE(evaluations.empty());
    // The extra query happens only when the window is still open at the end, that is after a
    // reload or after a close that did not go on.
    if (message == WM_RELOADPAGES || !c.goesOn) {
        EXPECT_EQ(evaluations.back(), "Evaluate pending");
        evaluations.pop_back();
    }
    EXPECT_EQ(evaluations, c.evaluations);
    const std::vector<ui::UiEvent> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    if (!boxes.empty()) {
        // The first box is the question, with Yes, No and Cancel buttons.
        EXPECT_EQ(boxes[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(boxes[0].caption, "Quenby");
        EXPECT_TRUE(boxes[0].text.starts_with("\"" + kName + "\" has unsaved changes."))
            << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(message != WM_RELOADPAGES ? "before closing?"
                                                               : "before reloading the pages?"),
                  std::string::npos)
            << boxes[0].text;
    }
    if (boxes.size() > 1) {
        EXPECT_EQ(boxes[1].text,
                  "The changes could not be saved: the page did not answer. They are still in "
                  "the window.");
    }
    EXPECT_EQ(pendingAfter_, c.pendingAfter);
}

// Every case runs with each of the three requests, giving 8 × 3 = 24 tests.
INSTANTIATE_TEST_SUITE_P(CloseAndReload, UnsavedEditsTest,
                         ::testing::Combine(::testing::ValuesIn(kEditsCases),
                                            ::testing::Values(UINT{WM_CLOSE}, UINT{WM_SYSCOMMAND},
                                                              UINT{WM_RELOADPAGES})),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (char& ch : name) {
                                 // gtest names may hold only letters, digits and underscores. For
                                 // example, "save ok" with WM_SYSCOMMAND becomes
                                 // "save_ok_system_menu_close".
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
                             }
                             const UINT message = std::get<1>(info.param);
                             return name + (message == WM_CLOSE        ? "_close"
                                            : message == WM_SYSCOMMAND ? "_system_menu_close"
                                                                       : "_reload");
                         });

TEST_F(MainWindowTest, ACloseWhileAReloadIsBeingSettledTakesItsPlace) {
    FakePage page{"Anna", true, false};  // asked, the page does not answer at first
    site.browser().SetPage(&page);
    Complete();
    Queue([this] {
        // The reload starts settling the edits, but the page leaves the query unanswered.
        Send(WM_RELOADPAGES);
        Send(WM_CLOSE);
        Send(WM_RELOADPAGES);  // dropped: the close is already waiting
        // No blank page has been asked for yet, because the close waits on the same unanswered
        // query.
        EXPECT_EQ(Navigations("/146"), 0u);
        // The timeout fails the query, and the close goes on in place of the reload.
        site.browser().TimeOut();
        EXPECT_EQ(Navigations("/146"), 1u);
    });
    Complete();
    EXPECT_EQ(RunWindow(), IDCANCEL);
    EXPECT_FALSE(Forced());
    EXPECT_EQ(Navigations("/Resources/frameset.htm"), 1u) << "no reload before the close";
    // Only one query was made: the close took over the reload's unanswered query instead of asking
    // again.
    EXPECT_EQ(Count(site.log(), "Evaluate pending"), 1u);
}

TEST(PendingNameTest, OnlyTheEncodedNameTheScriptGivesIsTaken) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("Anna%20Lee")", "Anna Lee"},
        {R"("%C3%A9t%C3%A9%22%5C")", "\xC3\xA9t\xC3\xA9\"\\"},
        {R"("")", ""},
        {R"("%ZZ")", ""},  // not an escape
        {R"("%4")", ""},   // cut short
        {R"("a"b")", ""},  // not what encodeURIComponent gives
        {R"("a\"b")", ""},
        {"null", ""},
        {"12", ""},
        {R"(")", ""},
    };
    for (const auto& [json, name] : cases) {
        // Only a JSON string holding a valid encoded form is decoded; bad escapes, truncated
        // escapes, bare quotes and values that are not strings all give an empty name.
        EXPECT_EQ(PendingNameFromJson(json), name) << json;
    }
}

TEST_F(MainWindowTest, OtherProcessesGetOnlyTheClientMessagesHandledAndNoAddress) {
    struct Case {
        std::string args;  // qbsend's arguments after the caption
        Lines handled;     // what the window did (log lines), nothing for a refusal
    } cases[] = {
        {"0x80 0 0x41414141", {}},  // WM_SETICON with a made-up icon address
        {"0x80 1 0", {}},
        {"0x37", {}},             // WM_QUERYDRAGICON: no address goes out
        {"0x0F", {}},             // WM_PAINT
        {"0x27 0x41414141", {}},  // WM_ICONERASEBKGND with a made-up context
        {"0x112 0xF100 32", {}},  // SC_KEYMENU
        {"0x112 0xF030", {}},     // SC_MAXIMIZE: the window keeps its size
        {"0x112 0x1F020", {}},    // not a command number
        {"0x0504", {}},
        {"0x112 0xF020 0x41414141", {"Default WM_SYSCOMMAND 0xF020", "Minimize"}},
        {"0x112 0xF122", {"Default WM_SYSCOMMAND 0xF122", "Restore"}},
    };
    Complete();
    for (const Case& c : cases) {
        Queue([this, &c] {
            const std::size_t before = site.log().size();
            // Each send comes from another process while this action serves the window, and every
            // send prints 0.
            EXPECT_EQ(QbsendFromOutside(c.args), "0\n") << c.args;
            // Only the log lines added by this send are compared, so an empty expectation means
            // nothing was done.
            EXPECT_EQ(
                Lines(site.log().begin() + static_cast<std::ptrdiff_t>(before), site.log().end()),
                c.handled)
                << c.args;
        });
    }
    RunWindow();
    EXPECT_FALSE(Forced());
    // None of the outside messages opened the About box.
    EXPECT_EQ(Count(scripted.Lines(), "Dialog 100 \"About Quenby\" shown"), 0u);
}

TEST_F(MainWindowTest, SystemCommands0x10To0x1FOpenTheAboutBox) {
    Complete();
    for (UINT id = 0x10; id <= 0x1F; ++id) {
        // The OK click is queued before the send so that the box finds its answer waiting. Each of
        // the 16 ids opens and closes one box.
        scripted.QueueClick(IDOK);
        Queue([this, id] { Send(WM_SYSCOMMAND, id); });
    }
    RunWindow();
    const Lines lines = scripted.Lines();
    EXPECT_EQ(Count(lines, "Dialog 100 \"About Quenby\" shown"), 16u);
    EXPECT_EQ(Count(lines, "Dialog 100 ended -> OK"), 16u);
}

TEST_F(MainWindowTest, RestoreAndMinimiseGoToTheDefaultProcessing) {
    Complete();
    Queue([this] {
        Send(WM_SYSCOMMAND, SC_MINIMIZE);
        Send(WM_SYSCOMMAND, SC_RESTORE);
    });
    RunWindow();
    const Lines& log = site.log();
    const Lines expected = {"Default WM_SYSCOMMAND 0xF020", "Minimize",
                            "Default WM_SYSCOMMAND 0xF120", "Restore"};
    // std::search requires the four lines to appear consecutively and in this order.
    EXPECT_NE(std::search(log.begin(), log.end(), expected.begin(), expected.end()), log.end());
}

TEST_F(MainWindowTest, MinimisedWindowPaintsItsIconCentred) {
    Complete();
    Queue([this] {
        Send(WM_PAINT);  // open: default painting
        Send(WM_SYSCOMMAND, SC_MINIMIZE);
        // With a 160 by 101 client area and a 32-pixel icon, the logged origin is 64, 35.
        site.SetClientSize(160, 101);
        Send(WM_PAINT);
        // The answer is the handle of the loaded program icon.
        EXPECT_EQ(Send(WM_QUERYDRAGICON),
                  reinterpret_cast<LRESULT>(LoadIconA(nullptr, IDI_QUENBY)));
    });
    RunWindow();
    const Lines& log = site.log();
    const Lines expected = {
        "Default WM_PAINT",          "Default WM_SYSCOMMAND 0xF020", "Minimize", "BeginPaint",
        "Default WM_ICONERASEBKGND", "DrawIcon 64 35 139",           "EndPaint"};
    EXPECT_NE(std::search(log.begin(), log.end(), expected.begin(), expected.end()), log.end())
        << ::testing::PrintToString(log);
}

TEST(CenteredIconOrigin, TruncatesTowardsZero) {
    struct Case {
        int width, height, x, y;
    };
    // Every expected value fits (size - 32 + 1) / 2 with truncation toward zero. For example, 101
    // gives 70 / 2 = 35, and 20 gives -11 / 2 = -5.
    for (const Case c : {Case{754, 474, 361, 221}, Case{33, 33, 1, 1}, Case{32, 32, 0, 0},
                         Case{31, 20, 0, -5}, Case{0, 0, -15, -15}}) {
        const IconOrigin origin = CenteredIconOrigin(c.width, c.height, 32, 32);
        EXPECT_EQ(origin.x, c.x) << c.width;
        EXPECT_EQ(origin.y, c.y) << c.height;
    }
}

// Which entries of the main window's system menu can be chosen: a fixed-size window
// with a minimise box, open or minimised.
TEST(SystemMenu, EntriesFollowTheWindowsAbilitiesAndState) {
    MENU menu = StandardSystemMenu();
    AppendMenuA(&menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(&menu, MF_STRING, IDM_ABOUTBOX, "&About Quenby...");
    // AppendMenuA fails for a string item with no text, and for a null menu.
    EXPECT_FALSE(AppendMenuA(&menu, MF_STRING, 1, nullptr)) << "a string item needs its text";
    EXPECT_FALSE(AppendMenuA(nullptr, MF_SEPARATOR, 0, nullptr));

    struct Case {
        bool minimized;
        std::vector<UINT_PTR> enabled;
    };
    for (const Case& c : {Case{false, {SC_MOVE, SC_MINIMIZE, SC_CLOSE, IDM_ABOUTBOX}},
                          Case{true, {SC_RESTORE, SC_CLOSE, IDM_ABOUTBOX}}}) {
        WindowAbilities window;
        window.minimizeBox = true;
        window.minimized = c.minimized;
        std::vector<UINT_PTR> enabled;
        for (const MenuItem& item : menu.items) {
            // Separators are skipped, so only selectable ids are compared.
            if (!item.IsSeparator() && IsMenuItemEnabled(item, window)) {
                enabled.push_back(item.id);
            }
        }
        EXPECT_EQ(enabled, c.enabled) << "minimised: " << c.minimized;
    }
}

}  // namespace
