/*
 * Runs the program's own pages in a WebBrowser widget and lets tests drive them from C++ by
 * running JavaScript. SetUp copies the four pages into the installation's Resources folder, sizes
 * the browser like the main window and turns on the object bridge for the storage classes. Every
 * script goes through InFrame: it is run in the top document, evaluated in the named frame, and
 * its value comes back as JSON text, while the Qt event loop is spun by Wait. Seed writes the
 * store before Open navigates. Open then waits for a new top-level document and for the identities
 * frame to say it is ready and not busy. Because the lists draw only the rows in view, ListedIn
 * and ClickRow scroll through them screen by screen.
 */
#include "PagesFixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>

#include "EntryMap.h"
#include "QBStorageClasses.h"
#include "QtTestApp.h"
#include "StoreFiles.h"
#include "browser/BrowserProcess.h"
#include "browser/BrowserUrls.h"
#include "ui/qt/DialogMetrics.h"

namespace qbtest {
namespace {

// The pages SetUp copies from QB_PAGES_DIR into the installation's Resources folder, under the
// same names.
const char* const kPages[] = {"frameset.htm", "top.htm", "main.htm", "down.htm"};

}  // namespace

// Text that is not a JSON array, including the "" that InFrame returns on failure, gives an empty
// array, because a null QJsonDocument has no array.
QJsonArray ParseArray(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
}

// done() is checked before the clock, so a condition that holds is reported true even after the
// limit. Each turn hands the event loop at most 10 ms, which lets the page, the timers and the
// runJavaScript callbacks make progress between checks.
bool Wait(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The text is encoded as a compact one-element JSON array, and then the brackets are cut off. For
// a"b, ["a\"b"] becomes "a\"b", a quoted and escaped JSON string that JavaScript also reads as a
// string literal.
std::string JsString(const std::string& text) {
    const QByteArray json =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2).toStdString();
}

void PagesTest::SetUp() {
    // The base fixture's installation comes first, because the pages are copied into its folder
    // and the bridge is pointed there.
    InstalledServerTest::SetUp();
    QtApp([] { browser::PrepareBrowserProcess(); });
    const std::filesystem::path resources = Path("app/Resources");
    std::filesystem::create_directories(resources);
    for (const char* page : kPages) {
        std::filesystem::copy_file(std::filesystem::path(QB_PAGES_DIR) / page, resources / page);
    }
    browser_ = std::make_unique<browser::WebBrowser>();
    // The client area of the main window: template 102, 503 x 316 dialog units, in the
    // dialog font the Qt backend uses.
    const ui::qt::DialogUnits units(ui::qt::DialogFont("MS Sans Serif", 8));
    // 503 x 316 dialog units are turned into pixels for the dialog font, so the pages get the same
    // room the main window gives them.
    browser_->resize(units.ToPixels(503, 316));
    browser_->show();
    browser_->EnableObjectBridge(InstallFolder() + "/Resources/",
                                 {kQBStorageClasses.begin(), kQBStorageClasses.end()});
    // Counts only top-level completions; Open compares this count before and after navigating, so
    // frames finishing one by one do not end its first wait.
    browser_->SetDocumentCompleteHandler([this](const browser::DocumentCompleteEvent& event) {
        topDocuments_ += event.topLevel ? 1 : 0;
    });
}

void PagesTest::TearDown() {
    // Releases the browser and the objects the pages hold before the base class tears down what it
    // set up.
    browser_.reset();  // the pages' objects go with it
    InstalledServerTest::TearDown();
}

void PagesTest::Seed(const std::vector<storetest::Entry>& entries) const {
    WriteStore(IdentityStore(), entries);
}

std::vector<std::string> PagesTest::StoredNames() const {
    EntryMap map;
    store::LoadStore(IdentityStore(), map);
    std::vector<std::string> names;
    for (const storetest::Entry& entry : storetest::Enumerate(map)) {
        names.push_back(entry.name);
    }
    return names;
}

bool PagesTest::Open(int limitMs) {
    // Taken before navigating, so only a document completed by this navigation ends the first
    // wait.
    const int before = topDocuments_;
    browser_->Navigate(browser::PagesUrl(InstallFolder()));
    // The first wait uses the default 30 s. limitMs bounds only the wait for the frame's
    // data-state to become ready with no busy flag, and a failed first wait skips the second.
    return Wait([&] { return topDocuments_ > before; }) &&
           Wait(
               [&] {
                   return InMain(
                              "document.body.dataset.state === 'ready' && "
                              "!('busy' in document.body.dataset)") == "true";
               },
               limitMs);
}

void PagesTest::OpenPasscards() {
    InFrame("top", "document.getElementById('passcards').click()");
    ASSERT_TRUE(Wait([&] {
        return InMain(
                   "document.getElementById('passcards').open && "
                   "!('busy' in document.body.dataset)") == "true";
    }));
}

std::string PagesTest::InFrame(const char* frame, const std::string& script) {
    // By its element: frames['top'] would be the top window itself.
    const std::string wrapped =
        std::string("(function () { try { var w = document.querySelector(") +
        JsString(std::string("frame[name=") + frame + "]") +
        ").contentWindow; return JSON.stringify(w.eval(" + JsString(script) +
        ")); } catch (e) { return ''; } })()";
    bool done = false;
    QString result;
    browser_->Page()->runJavaScript(QString::fromStdString(wrapped), QWebEngineScript::MainWorld,
                                    [&](const QVariant& value) {
                                        result = value.toString();
                                        done = true;
                                    });
    // Blocks until the callback has stored the result. If the 30 s limit passes first, the caller
    // gets "".
    Wait([&] { return done; });
    return result.toStdString();
}

std::string PagesTest::TextInFrame(const char* frame, const std::string& script) {
    // Wrapping the JSON value in brackets lets a bare string such as "abc" be parsed. A failed
    // call gives [] and then "", because at(0) of an empty array is undefined.
    return ParseArray("[" + InFrame(frame, script) + "]").at(0).toString().toStdString();
}

std::string PagesTest::InMain(const std::string& script) {
    return InFrame("main", script);
}

void PagesTest::Act(const std::string& script) {
    InMain(script);
    // Polls the busy flag with one round trip per check until the command the script started has
    // ended. If it has not ended within 30 s, the test fails and names the script.
    EXPECT_TRUE(Wait([&] { return InMain("'busy' in document.body.dataset") == "false"; }))
        << "the command did not end: " << script;
}

void PagesTest::MouseClick(const std::string& selector) {
    // The element's centre in the view: its place in the frame plus the frame's place.
    const QJsonArray at = ParseArray(InFrame(
        "main", "(function () { var r = document.querySelector(" + JsString(selector) +
                    ").getBoundingClientRect(); var f = frameElement.getBoundingClientRect(); "
                    "return [f.left + r.left + r.width / 2, f.top + r.top + r.height / 2]; })()"));
    // Anything other than two numbers means the selector matched nothing or the script failed.
    ASSERT_EQ(at.size(), 2) << selector;
    // Input reaches the page through the innermost widget of the view, the one drawing it.
    const QPoint point(static_cast<int>(at.at(0).toDouble()),
                       static_cast<int>(at.at(1).toDouble()));
    // childAt returns the deepest child widget at the point, and that widget receives the mouse
    // event, in its own coordinates through mapFrom.
    QWidget* target = browser_->childAt(point);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                      target->mapFrom(browser_.get(), point));
}

void PagesTest::TypeIn(const char* rows, int row, const char* which, const std::string& text) {
    // Picks the row-th tr of the table body with id rows and its input of class which, then sets
    // the value and fires a bubbling input event, as typing does. It does not wait for a command
    // to end.
    InMain(std::string("(function () { var input = document.querySelectorAll('#") + rows +
           " tr')[" + std::to_string(row) + "].querySelector('input." + which +
           "'); input.focus(); " + "input.value = " + JsString(text) +
           "; input.dispatchEvent(new Event('input', {bubbles: true})); })()");
}

bool PagesTest::ActAndAnswer(const std::string& script, const std::string& answer) {
    InMain(script);
    // The page's own unsaved-changes dialog must be open within 30 s; otherwise the function
    // returns false and the script's effect is left as it is.
    if (!Wait([&] { return InMain("document.getElementById('unsaved').open") == "true"; })) {
        return false;
    }
    // Clicking the answer goes through Act, so the command that the answer resumes has ended on
    // return.
    Act("document.getElementById('unsaved-" + answer + "').click()");
    return true;
}

namespace {

// A script that steps through the list element `list` a screenful at a time (as the
// scroll bar does), calling visit(row) for every drawn row, in order, until it returns
// true; then it puts the list back where it was.
std::string WalkRows(const char* list, const std::string& visit) {
    // Each step fires a scroll event so that the page draws the rows for that position before they
    // are read. Rows are taken by data-index, and seen keeps rows that overlap two screens from
    // being visited twice. The walk stops at the end, when the list has no height, or after 100000
    // steps. When nothing is found, the list is scrolled back; when a row is found, it stays in
    // view.
    return std::string("(function () { var list = document.getElementById('") + list +
           "'); var start = list.scrollTop, seen = new Set(), found = false; "
           "var visit = " +
           visit +
           "; list.scrollTop = 0; for (var step = 0; step < 100000 && !found; step++) { "
           "list.dispatchEvent(new Event('scroll')); "
           "var rows = Array.from(list.querySelectorAll('li')).sort((a, b) => "
           "a.dataset.index - b.dataset.index); "
           "for (var row of rows) { if (seen.has(row.dataset.index)) continue; "
           "seen.add(row.dataset.index); if (visit(row)) { found = true; break; } } "
           "if (list.clientHeight === 0 || "
           "list.scrollTop + list.clientHeight >= list.scrollHeight) break; "
           "list.scrollTop += list.clientHeight; } "
           "if (!found) { list.scrollTop = start; list.dispatchEvent(new Event('scroll')); } "
           "return found; })()";
}

}  // namespace

std::vector<std::string> PagesTest::ListedIn(const char* list, const char* property) {
    // The collecting array is reset on the window before the walk, because it outlives each
    // script. Any property other than textContent reads the row's data-name.
    InMain(std::string("window.quenbyTestRows = []; ") +
           WalkRows(list, std::string("function (row) { window.quenbyTestRows.push(") +
                              (std::string(property) == "textContent" ? "row.textContent"
                                                                      : "row.dataset.name") +
                              "); return false; }"));
    std::vector<std::string> names;
    // The names come back as one JSON array, in the list's order.
    for (const QJsonValue& name : ParseArray(InMain("window.quenbyTestRows"))) {
        names.push_back(name.toString().toStdString());
    }
    return names;
}

std::string PagesTest::ClickRowScript(const char* list, const std::string& name) {
    // Rows marked draft, such as a new identity not yet saved, are never clicked, even when their
    // data-name matches.
    return WalkRows(list, "function (row) { if (row.dataset.name !== " + JsString(name) +
                              " || row.classList.contains('draft')) return false; "
                              "row.click(); return true; }");
}

void PagesTest::ClickRow(const char* list, const std::string& name) {
    Act(ClickRowScript(list, name));
}

std::string PagesTest::SelectedName() {
    // Only a drawn row in the identity list counts. When no row is selected or in view, the empty
    // object makes the value ''.
    return TextInFrame(
        "main",
        "(document.querySelector('#list li[aria-selected=\"true\"]') || {}).textContent || ''");
}

Fields PagesTest::ShownFields() {
    Fields fields;
    // One [key, value] pair per row of the field table, read from the inputs' current values,
    // edits included.
    for (const QJsonValue& row : ParseArray(InMain(
             "Array.from(document.querySelectorAll('#field-rows tr')).map(tr => "
             "[tr.querySelector('input.key').value, tr.querySelector('input.value').value])"))) {
        fields.emplace_back(row.toArray().at(0).toString().toStdString(),
                            row.toArray().at(1).toString().toStdString());
    }
    // Sorted, so a comparison with the sorted fields of a stored entry does not depend on the
    // order the page shows.
    std::sort(fields.begin(), fields.end());
    return fields;
}

std::string PagesTest::Message() {
    const QJsonArray message =
        ParseArray(InMain("document.getElementById('message').hidden ? [] : "
                          "[document.getElementById('message').className, "
                          "Array.from(document.getElementById('message-text').children)"
                          ".map(line => line.textContent).join('\\n')]"));
    if (message.isEmpty()) {
        return "";
    }
    return message.at(0).toString().toStdString() + ": " + message.at(1).toString().toStdString();
}

void PagesTest::Screenshot(const std::string& name) {
    // A 300 ms timer is waited out before grabbing, while Wait keeps the event loop running.
    bool painted = false;  // let the last changes reach the screen
    QTimer::singleShot(300, [&] { painted = true; });
    Wait([&] { return painted; });
    EXPECT_TRUE(browser_->grab().toImage().save(QString::fromStdString(ScreenshotPath(name))));
}

}  // namespace qbtest
