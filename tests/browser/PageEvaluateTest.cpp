// Expressions evaluated in a page for the program: plain values, promises, failures,
// and pages that never answer or go away.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWebEnginePage>
#include <memory>
#include <optional>

#include "QtTestApp.h"
#include "TestEnvironment.h"
#include "browser/BrowserProcess.h"
#include "browser/PageEvaluate.h"
#include "browser/WebBrowser.h"

namespace {

// The defaulted == compares both fields, so an expected failure also requires an empty json.
struct Outcome {
    bool ok = false;
    std::string json;
    bool operator==(const Outcome&) const = default;
};
// gtest uses this to print an Outcome in failure messages.
void PrintTo(const Outcome& o, std::ostream* out) {
    *out << (o.ok ? "ok " : "failed ") << o.json;
}

class PageEvaluateTest : public qbtest::TempEnvironment {
  protected:
    // The run folder is limited to its owner before the browser is prepared. Every test then
    // starts with page.htm loaded.
    void SetUp() override {
        TempEnvironment::SetUp();
        std::filesystem::permissions(Path("run"), std::filesystem::perms::owner_all);
        qbtest::QtApp([] { browser::PrepareBrowserProcess(); });
        browser_ = std::make_unique<browser::WebBrowser>();
        qbtest::WriteFile(Path("page.htm"), "<html><body>page</body></html>");
        Load("file://" + Path("page.htm"));
    }
    void TearDown() override {
        browser_.reset();
        TempEnvironment::TearDown();
    }

    // Only a top-level completion ends the wait, so events from frames are ignored.
    void Load(const std::string& url) {
        bool complete = false;
        browser_->SetDocumentCompleteHandler(
            [&](const browser::DocumentCompleteEvent& e) { complete = complete || e.topLevel; });
        browser_->Navigate(url);
        ASSERT_TRUE(qbtest::RunEventsUntil([&] { return complete; })) << url;
        // The handler captures the local `complete` by reference, so it must be removed before
        // this method returns.
        browser_->SetDocumentCompleteHandler({});
    }

    // Evaluates and waits for the answer; also checks that it came once, not inside
    // the call.
    Outcome Evaluate(const char* expression, int timeoutMs,
                     const std::function<void()>& meanwhile = {}) {
        // answers must still be 0 when EvaluateInPage returns, which shows that the callback comes
        // later, from the event loop.
        int answers = 0;
        Outcome outcome;
        browser::EvaluateInPage(browser_->Page(), QString::fromUtf8(expression), timeoutMs,
                                [&](bool ok, const QString& json) {
                                    ++answers;
                                    outcome = {ok, json.toStdString()};
                                });
        EXPECT_EQ(answers, 0) << "answered inside the call";
        if (meanwhile) {
            // meanwhile runs while the evaluation is still pending, for example to navigate away
            // or destroy the browser.
            meanwhile();
        }
        EXPECT_TRUE(qbtest::RunEventsUntil([&] { return answers > 0; })) << expression;
        // After the first answer, events run for 200 more ms so that a duplicate answer would be
        // counted.
        bool settled = false;  // a second answer would show now
        QTimer::singleShot(200, [&] { settled = true; });
        qbtest::RunEventsUntil([&] { return settled; });
        EXPECT_EQ(answers, 1) << expression;
        return outcome;
    }

    std::unique_ptr<browser::WebBrowser> browser_;
};

// undefined comes back as null. A function has no JSON form and so fails. The promise that
// resolves after 150 ms is well inside its 2000 ms limit.
TEST_F(PageEvaluateTest, ValuesAndPromisesComeBackAsJsonAndFailuresAsFailures) {
    struct Case {
        const char* expression;
        int timeoutMs;
        Outcome expected;
    } const cases[] = {
        {"1 + 1", 2000, {true, "2"}},
        {"undefined", 2000, {true, "null"}},
        {"'a\"b'", 2000, {true, R"("a\"b")"}},
        {"Promise.resolve({a: ['x', 1]})", 2000, {true, R"({"a":["x",1]})"}},
        {"new Promise(function (r) { setTimeout(function () { r('late'); }, 150); })",
         2000,
         {true, R"("late")"}},
        {"Promise.reject(new Error('no'))", 2000, {false, ""}},
        {"(function () { throw new Error('no'); })()", 2000, {false, ""}},
        {"(function () {})", 2000, {false, ""}},                // no JSON form
        {"new Promise(function () {})", 300, {false, ""}},      // never settles: timed out
        {"1; }); (function () { return 2", 2000, {false, ""}},  // cannot leave its brackets
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Evaluate(c.expression, c.timeoutMs), c.expected) << c.expression;
    }
}

TEST_F(PageEvaluateTest, APageThatGoesOrIsDestroyedAnswersAsAFailure) {
    qbtest::WriteFile(Path("other.htm"), "<html><body>other</body></html>");
    // The promise resolves after 1500 ms, well before the 5000 ms limit, so a failure can only
    // come from the page going away.
    const char* const pending = "new Promise(function (r) { setTimeout(r, 1500, 'x'); })";
    EXPECT_EQ(Evaluate(pending, 5000, [&] { Load("file://" + Path("other.htm")); }),
              (Outcome{false, ""}));
    // Once browser_ is reset here, the reset in TearDown has nothing left to destroy.
    EXPECT_EQ(Evaluate(pending, 5000, [&] { browser_.reset(); }), (Outcome{false, ""}))
        << "destroyed with the page";
}

}  // namespace
