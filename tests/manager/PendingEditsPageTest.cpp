// The question about unsaved edits against a real page in Qt WebEngine: the window's
// scripts reach the functions of the frame "main" of the frameset, wait for the save's
// promise, and hold nothing up when the functions are missing. The answers to the
// question come from the scripted backend.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QWebEnginePage>

#include "ManagerFixture.h"
#include "PendingEdits.h"
#include "QtBrowserControl.h"
#include "QtTestApp.h"
#include "QtUiRobot.h"
#include "browser/BrowserProcess.h"
#include "browser/BrowserUrls.h"
#include "ui/MessageBox.h"
#include "ui/ScriptedBackend.h"
#include "ui/qt/QtBackend.h"

namespace {

// The frames are named top and main; InMain reaches the second through window.frames['main'].
const char* const kFrameset = R"(<!DOCTYPE html><html><head><title>Quenby</title></head>
<frameset rows="40,*"><frame name="top" src="top.htm"><frame name="main" src="main.htm">
</frameset></html>)";
const char* const kTop = "<!DOCTYPE html><html><body>Quenby</body></html>";
// The page's side; setUp(pending, saved, functions) arranges a case, log lists calls.
const char* const kMain = R"(<!DOCTYPE html><html><body><p id="name"></p><script>
var state = {pending: '', saved: true}, log = [];
function setUp(pending, saved, functions) {
    state = {pending: pending, saved: saved};
    log = [];
    document.getElementById('name').textContent = pending;
    if (!functions) {
        delete window.quenbyPendingEdits;
        delete window.quenbySavePendingEdits;
        delete window.quenbyDiscardPendingEdits;
        return;
    }
    window.quenbyPendingEdits = function () { log.push('pending'); return state.pending; };
    window.quenbySavePendingEdits = function () {
        log.push('save');
        return new Promise(function (resolve) {
            setTimeout(function () {
                if (state.saved) state.pending = '';
                resolve(state.saved);
            }, 100);
        });
    };
    window.quenbyDiscardPendingEdits = function () { log.push('discard'); state.pending = ''; };
}
</script></body></html>)";

class PendingEditsPageTest : public qbtest::ManagerFixture {
  protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        std::filesystem::permissions(Path("run"), std::filesystem::perms::owner_all);
        qbtest::QtApp([] { browser::PrepareBrowserProcess(); });
        qbtest::WriteFile(Page("frameset.htm"), kFrameset);
        qbtest::WriteFile(Page("top.htm"), kTop);
        qbtest::WriteFile(Page("main.htm"), kMain);
        control_ = std::make_unique<QtBrowserControl>(nullptr);
        control_->Create();
        bool complete = false;
        control_->SetDocumentCompleteHandler(
            [&](const std::string&, bool top) { complete = complete || top; });
        control_->Navigate(browser::PagesUrl(InstallFolder()));
        ASSERT_TRUE(qbtest::RunEventsUntil([&] { return complete; }));
        // Clears the handler so that a later callback cannot touch the local flag after SetUp
        // returns.
        control_->SetDocumentCompleteHandler({});
        wrapper_.Attach(control_.get());
    }
    void TearDown() override {
        // The wrapper is detached before the control is destroyed, so it never holds a pointer to
        // a deleted control.
        wrapper_.Attach(nullptr);
        control_.reset();
        ManagerFixture::TearDown();
    }

    // Runs a script in the main frame's document (through the frameset); its value.
    std::string InMain(const std::string& script) {
        bool done = false;
        std::string value;
        // A script that returns no value comes back as "null", which is what the setUp calls
        // assert. A failed call yields "failed".
        control_->Evaluate("window.frames['main']." + script, 5000,
                           [&](bool ok, const std::string& json) {
                               value = ok ? json : "failed";
                               done = true;
                           });
        // The wait's result is not checked here; if it gives up, the value stays empty.
        qbtest::RunEventsUntil([&] { return done; });
        return value;
    }

    ui::ScriptedBackend scripted;
    ui::ScopedBackend backendScope{scripted};
    std::unique_ptr<QtBrowserControl> control_;
    CWebBrowser2 wrapper_;
};

TEST_F(PendingEditsPageTest, TheWindowReachesTheMainFramesFunctionsAndWaitsForTheSave) {
    struct Case {
        const char* name;
        const char* setUp;
        int answer;  // 0: no question expected
        bool goesOn;
        const char* log;
        const char* pendingAfter;
    } const cases[] = {
        {"save ok", "setUp('Jo Doe', true, true)", IDYES, true, R"(["pending","save"])", R"("")"},
        {"save failed", "setUp('Jo Doe', false, true)", IDYES, false, R"(["pending","save"])",
         R"("Jo Doe")"},
        {"discard", "setUp('Jo Doe', true, true)", IDNO, true, R"(["pending","discard"])", R"("")"},
        {"cancel", "setUp('Jo Doe', true, true)", IDCANCEL, false, R"(["pending"])", R"("Jo Doe")"},
        {"nothing unsaved", "setUp('', true, true)", 0, true, R"(["pending"])", R"("")"},
        {"no functions", "setUp('Jo Doe', true, false)", 0, true, "[]", R"("Jo Doe")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the page and clears the transcript, so nothing leaks over from the
        // previous case.
        ASSERT_EQ(InMain(c.setUp), "null");
        scripted.ClearTranscript();
        if (c.answer != 0) {
            scripted.QueueMessageBoxAnswer(c.answer);
        }
        CPendingEdits edits(wrapper_);
        bool wentOn = false;
        // The callback runs only if the close goes on.
        edits.Then(nullptr, CPendingEdits::Action::Close, [&] { wentOn = true; });
        // Busy stays true until the question, the calls and any 100 ms save have all settled.
        ASSERT_TRUE(qbtest::RunEventsUntil([&] { return !edits.Busy(); }));
        EXPECT_EQ(wentOn, c.goesOn);
        EXPECT_EQ(scripted.transcript().size(), c.answer != 0 ? 1u : 0u);
        if (!scripted.transcript().empty()) {
            EXPECT_TRUE(scripted.transcript()[0].text.starts_with("\"Jo Doe\" has unsaved"))
                << scripted.transcript()[0].text;
        }
        // "[]" for the case without functions shows that none was called, because the page had
        // deleted them.
        EXPECT_EQ(InMain("log"), c.log);
        EXPECT_EQ(InMain("state.pending"), c.pendingAfter);
    }
}

TEST_F(PendingEditsPageTest, TheQuestionIsAMessageBoxOfThreeButtons) {
    ASSERT_EQ(InMain("setUp('Jo Doe', true, true)"), "null");
    ui::qt::QtBackend qt;
    // The real Qt backend replaces the scripted one inside this scope, and the robot answers the
    // box by clicking No, so the discard path runs.
    ui::ScopedBackend qtScope{qt};
    qbtest::QtUiRobot robot;
    robot.OnMessageBox([](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Quenby");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.text().toStdString(),
                  "\"Jo Doe\" has unsaved changes.\n\nSave them before closing?\n\nYes: save "
                  "them.  No: discard them.  Cancel: keep editing.");
        EXPECT_EQ(box.buttons().size(), 3);
        qbtest::SaveScreenshot(box, "unsaved-edits-question");
        qbtest::Click(box.button(QMessageBox::No));
    });
    CPendingEdits edits(wrapper_);
    bool wentOn = false;
    edits.Then(nullptr, CPendingEdits::Action::Close, [&] { wentOn = true; });
    ASSERT_TRUE(qbtest::RunEventsUntil([&] { return !edits.Busy(); }));
    EXPECT_TRUE(robot.Done());
    EXPECT_TRUE(wentOn);
    EXPECT_EQ(InMain("log"), R"(["pending","discard"])");
}

}  // namespace
