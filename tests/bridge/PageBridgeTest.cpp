// The object bridge with real pages in Qt WebEngine: pages of the Resources folder
// create objects by ProgID and by <object classid>, read properties, call methods, see
// failures as rejected promises, from the top document and from a frame; pages
// elsewhere get nothing; leaving the pages releases their objects so that the module
// can unload.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "BridgeFixture.h"
#include "Probe.h"
#include "QBStorageClasses.h"
#include "QtTestApp.h"
#include "browser/BrowserProcess.h"
#include "browser/BrowserUrls.h"
#include "browser/ResourceSchemeHandler.h"
#include "browser/WebBrowser.h"
#include "browser/bridge/ObjectBridge.h"
#include "com/Runtime.h"

namespace {

// A page that tries everything and shows each outcome in a table. Each outcome goes to
// window.results and, in a frame, to the top window as well (window.frameResults).
const char* const kProbePage = R"(<!DOCTYPE html>
<html><head><title>Probe</title><style>
body { margin: 0; padding: 14px 20px; font: 13px "DejaVu Sans", sans-serif; background: #fafafa; }
h1 { font-size: 15px; font-weight: normal; color: #1f4e79; margin: 0 0 8px; }
td { padding: 2px 14px 2px 0; vertical-align: top; } td:first-child { color: #555; }
</style></head><body><h1>Objects of this page</h1>
<object id="probe" classid="clsid:B41D0E00-5A1E-4C3B-9D2A-7E0B5F10A001"></object>
<table id="out"></table>
<script>
var results = {}, messagesSeen = 0;
window.addEventListener('message', function () { messagesSeen++; });
function report(name, value) {
    results[name] = value;
    var row = document.getElementById('out').insertRow();
    row.insertCell().textContent = name;
    row.insertCell().textContent = JSON.stringify(value);
    if (window !== window.top) window.top.postMessage({probeResult: [name, value]}, '*');
}
async function step(name, action) {
    try { report(name, await action()); }
    catch (e) { report(name, e.constructor.name + ': ' + e.message + ' [' + e.number + ']'); }
}
async function run() {
    report('ActiveXObject', typeof ActiveXObject);
    report('qt', typeof qt);
    var probe = window.keep = new ActiveXObject('QBBridgeTest.Probe');
    var element = document.getElementById('probe');
    await step('greeting', function () { return probe.Greeting; });
    await step('join', function () { return probe.Join('ab', 3); });
    await step('half', function () { return probe.Half(5); });
    await step('unknown', function () { return probe.Frobnicate(1); });
    await step('fail', function () { return probe.Fail('disk full'); });
    await step('badArgument', function () { return probe.Join({}, 1); });
    await step('references', async function () {
        var length = ActiveXObject.Ref(), tail = ActiveXObject.Ref('x:');
        var result = await probe.Measure('abc', length, tail);
        return [result === undefined, length.value, tail.value];
    });
    await step('set', function () { probe.Greeting = 'x'; return 'allowed'; });
    await step('notThenable', async function () { return (await probe) === probe; });
    await step('element', function () { return element.Join('x', 2); });
    await step('elementObject', function () { return element.object.Greeting; });
    await step('elementStillElement', function () {
        return element instanceof HTMLObjectElement && element.id;
    });
    await step('elementShown', function () { return getComputedStyle(element).display; });
    await step('missingProgId', function () {
        return new ActiveXObject('QBBridgeTest.Missing').Greeting;
    });
    report('messagesSeen', messagesSeen);  // the bridge's own messages stay hidden
    report('done', true);
}
run();
</script></body></html>
)";

// The frameset of the program's pages, collecting what its frames report.
const char* const kFrameset = R"(<!DOCTYPE html>
<html><head><title>Quenby</title><script>
var frameResults = {}, otherMessages = 0;
window.addEventListener('message', function (event) {
    if (event.data && event.data.probeResult) {
        frameResults[event.data.probeResult[0]] = event.data.probeResult[1];
        frameResults.otherMessages = otherMessages;
    } else {
        otherMessages++;
    }
});
</script></head>
<frameset rows="40,*" border="0">
<frame name="top" src="top.htm" scrolling="no"><frame name="main" src="main.htm">
</frameset></html>
)";
// The frameset's top frame has no script and reports nothing.
const char* const kTopFrame = R"(<!DOCTYPE html><html><body style="margin:0;padding:10px 20px;
background:#1f4e79;color:white;font:16px 'DejaVu Sans',sans-serif">Quenby</body></html>)";
// Where the main frame is sent in LeavingThePagesReleasesTheirObjects; it creates no objects.
const char* const kOther = "<!DOCTYPE html><html><body>other</body></html>";
// Served as resource 146 of kProgramPath by the provider set in SetUp; its title is checked to
// confirm it loaded.
const char* const kBlankPage =
    "<HTML>\r\n<HEAD>\r\n<TITLE>sdfsdfk</TITLE>\r\n</HEAD>\r\n<BODY>\r\n</BODY>\r\n</HTML>\r\n";
// The only module the resource provider answers for.
const char* const kProgramPath = "/opt/quenby/Quenby";

// Calls made without awaiting each: more of them than one batch carries, on two objects,
// with failures among them and one call too long for the bridge. What settles, in
// which order, goes to window.results (and to the top window from a frame).
const char* const kPipelinePage = R"(<!DOCTYPE html><html><body><script>
var results = {};
function report(name, value) {
    results[name] = value;
    if (window !== window.top) window.top.postMessage({probeResult: [name, value]}, '*');
}
var a = new ActiveXObject('QBBridgeTest.Probe'), b = new ActiveXObject('QBBridgeTest.Probe');
var settled = [], calls = [], count = 3000;
for (var i = 0; i < count; i++) {
    (function (i) {
        var object = i % 2 ? b : a;
        var call = i % 500 === 7 ? object.Join('x', -1) : object.Join('n' + i, 1);
        calls.push(call.then(function (v) { settled.push(v === 'n' + i ? i : 'wrong ' + i); },
                             function (e) { settled.push(i % 500 === 7 ? i : 'failed ' + i); }));
    })(i);
}
var tooLong = a.Join('y'.repeat(1100000), 1).then(function () { return 'answered'; },
                                                 function (e) { return e.message; });
Promise.all(calls).then(async function () {
    var inOrder = settled.length === count && settled.every(function (v, i) { return v === i; });
    report('inOrder', inOrder || settled.filter(function (v, i) { return v !== i; }).slice(0, 3));
    report('tooLong', await tooLong);
    report('after', await b.Join('z', 2));
    report('done', true);
});
</script></body></html>)";

// What the probe page reports, in a document that may use objects.
const std::pair<const char*, const char*> kExpected[] = {
    {"ActiveXObject", R"("function")"},
    {"qt", R"("undefined")"},  // the channel stays in the isolated world
    {"greeting", R"("Hello from the probe")"},
    {"join", R"("ab|ab|ab")"},
    {"half", "2.5"},
    {"unknown", R"("Error: Frobnicate: Unknown name. [-2147352570]")"},
    {"fail", R"("Error: Fail: disk full [-2147467259]")"},
    {"badArgument",
     R"("TypeError: Join: argument 1 must be a string, a finite number, a boolean, null or )"
     R"(undefined (or a reference to one) [undefined]")"},
    {"references", R"([true,3,"x:abc"])"},
    {"set", R"("TypeError: Cannot set Greeting: properties of server objects are read through the )"
            R"(bridge only [undefined]")"},
    {"notThenable", "true"},
    {"element", R"("x|x")"},
    {"elementObject", R"("Hello from the probe")"},
    {"elementStillElement", R"("probe")"},
    {"elementShown", R"("none")"},  // invisible at run time
    {"missingProgId",
     R"("Error: Automation server can't create object (QBBridgeTest.Missing): Invalid class )"
     R"(string. [-2147221005]")"},
    {"messagesSeen", "0"},
    {"done", "true"},
};

// Called in every SetUp after the base fixture is set up.
void PrepareApp() {
    qbtest::QtApp([] { browser::PrepareBrowserProcess(); });
}

class PageBridgeTest : public qbtest::BridgeTest {
  protected:
    // The control is shown at a fixed size so the screenshot is stable, and each document
    // completion records the event and the object count at that moment, which
    // LeavingThePagesReleasesTheirObjects reads.
    void SetUp() override {
        BridgeTest::SetUp();
        PrepareApp();
        browser::SetResourceProvider(
            [](const std::string& module, int id) -> std::optional<std::string> {
                if (module == kProgramPath && id == 146) {
                    return std::string(kBlankPage);
                }
                return std::nullopt;
            });
        control_ = std::make_unique<browser::WebBrowser>();
        control_->resize(754, 474);
        control_->show();
        control_->SetDocumentCompleteHandler([this](const browser::DocumentCompleteEvent& e) {
            events_.push_back(e);
            objectsAtEvent_.push_back(control_->Bridge()->ObjectCount());
        });
        // The bridge serves the QBStorage classes and the two probes; the server control test
        // needs QBStorage.IdentityCtr among them.
        browser::ClassList classes(kQBStorageClasses.begin(), kQBStorageClasses.end());
        classes.insert(classes.end(), {CLSID_Probe, CLSID_UnsafeProbe});
        control_->EnableObjectBridge(ResourcesFolder(), classes);
        Put(ResourcesFolder() + "main.htm", kProbePage);
        Put(ResourcesFolder() + "frameset.htm", kFrameset);
        Put(ResourcesFolder() + "top.htm", kTopFrame);
        Put(ResourcesFolder() + "other.htm", kOther);
    }
    void TearDown() override {
        // The browser goes before the resource provider is cleared, so nothing it still loads
        // finds the provider gone.
        control_.reset();
        browser::SetResourceProvider({});
        BridgeTest::TearDown();
    }

    // Loads a URL and waits for its top document to complete.
    void Load(const std::string& url) {
        // Both lists are cleared so that they hold only this navigation's events; frames complete
        // before the top document, so waiting for a top-level event waits for the whole page.
        events_.clear();
        objectsAtEvent_.clear();
        control_->Navigate(url);
        ASSERT_TRUE(qbtest::RunEventsUntil([&] {
            return !events_.empty() && events_.back().topLevel;
        })) << url;
    }

    // Runs a script in the page's own world of the top document; its result as JSON.
    std::string Eval(const QString& script) {
        // MainWorld is the page's own world, where ActiveXObject is defined and qt is not.
        bool done = false;
        QVariant result;
        control_->Page()->runJavaScript(script, QWebEngineScript::MainWorld,
                                        [&](const QVariant& value) {
                                            result = value;
                                            done = true;
                                        });
        qbtest::RunEventsUntil([&] { return done; });
        return result.toString().toStdString();
    }

    // The results object `name` of the top window once it reports done.
    QJsonObject WaitForResults(const char* name) {
        // The script yields "null" until the named object exists and has done set; an empty result
        // (page not ready) also keeps the loop waiting.
        const QString script =
            QStringLiteral("JSON.stringify(window.%1 && window.%1.done ? window.%1 : null)")
                .arg(QLatin1String(name));
        std::string json;
        qbtest::RunEventsUntil([&] {
            json = Eval(script);
            return json != "null" && !json.empty();
        });
        return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    }

    // Each value is wrapped in a one-element array because a QJsonDocument holds only an array or
    // an object; stripping the brackets leaves its JSON text, so a string compares with its
    // quotes, e.g. "\"ab|ab|ab\"".
    static void ExpectProbeResults(const QJsonObject& results) {
        for (const auto& [name, expected] : kExpected) {
            const QJsonValue value = results.value(QLatin1String(name));
            const QByteArray actual =
                QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            EXPECT_EQ(actual.mid(1, actual.size() - 2).toStdString(), expected) << name;
        }
    }

    // Recreated for each test; TearDown destroys it first.
    std::unique_ptr<browser::WebBrowser> control_;
    std::vector<browser::DocumentCompleteEvent> events_;
    // ObjectCount at each recorded completion, in step with events_.
    std::vector<std::size_t> objectsAtEvent_;
};

TEST_F(PageBridgeTest, PagesOfTheFolderScriptObjectsFromAFrameAndFromTheTopDocument) {
    // The top document is the frameset, so the probe page runs in its main frame and reports
    // through frameResults.
    Load(browser::PagesUrl(Path("My Apps/Quenby")));
    const QJsonObject fromFrame = WaitForResults("frameResults");
    ExpectProbeResults(fromFrame);
    // The frameset counts messages other than probe results; 0 means the frame's bridge traffic
    // never reached it.
    EXPECT_EQ(fromFrame.value("otherMessages").toInt(-1), 0)
        << "the frameset saw none of its frames' messages to the bridge";
    // The object kept in window.keep and the one behind the <object> element; the failed creation
    // holds none.
    EXPECT_EQ(control_->Bridge()->ObjectCount(), 2u) << "the page's object and its element's";

    // Waits 300 ms before the grab so the last table rows are painted.
    bool painted = false;  // let the last rows reach the screen
    QTimer::singleShot(300, [&] { painted = true; });
    qbtest::RunEventsUntil([&] { return painted; });
    const QImage shot = control_->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(qbtest::ScreenshotPath("bridge-frameset.png"))));

    // main.htm as the top document: the frameset's two objects are released and the page's own two
    // created.
    Load(FileUrl(ResourcesFolder() + "main.htm"));
    ExpectProbeResults(WaitForResults("results"));
    EXPECT_EQ(control_->Bridge()->ObjectCount(), 2u) << "the frameset's objects went";
}

TEST_F(PageBridgeTest, CallsInFlightTogetherSettleInTheirOrderFromTheTopAndFromAFrame) {
    // main.htm now holds the pipeline page: 3000 calls alternate over two objects, and those with
    // i % 500 equal to 7 (7, 507, ...) fail; each settled call records i, so inOrder is true only
    // if all settle in call order.
    Put(ResourcesFolder() + "main.htm", kPipelinePage);
    struct Case {
        std::string url;
        const char* results;
    } const cases[] = {
        {FileUrl(ResourcesFolder() + "main.htm"), "results"},
        {browser::PagesUrl(Path("My Apps/Quenby")), "frameResults"},
    };
    for (const Case& c : cases) {
        Load(c.url);
        const QJsonObject results = WaitForResults(c.results);
        EXPECT_EQ(results.value("inOrder"), QJsonValue(true)) << c.url;
        // The 1,100,000-character argument is above the limit the message names, so that call
        // alone is rejected.
        EXPECT_EQ(results.value("tooLong").toString().toStdString(),
                  "The call is too long for the bridge: its arguments hold more than 1048576 "
                  "characters.");
        // A call after all the others still succeeds on the second object.
        EXPECT_EQ(results.value("after").toString(), "z|z");
    }
}

TEST_F(PageBridgeTest, PagesElsewhereGetNoObjectsEvenWhenTheyFrameAPageOfTheFolder) {
    Put(Path("Elsewhere/page.htm"), kProbePage);
    Load(FileUrl(Path("Elsewhere/page.htm")));
    // Outside the folder there is no ActiveXObject, no scripting members on the element and no qt.
    EXPECT_EQ(Eval("typeof ActiveXObject"), "undefined");
    EXPECT_EQ(Eval("typeof document.getElementById('probe').object + ' ' + "
                   "typeof document.getElementById('probe').Greeting"),
              "undefined undefined");
    EXPECT_EQ(Eval("typeof qt"), "undefined");

    // A frameset elsewhere around the folder's page: the page has its ActiveXObject, but
    // the server refuses it objects.
    Put(Path("Elsewhere/frameset.htm"),
        std::string(kFrameset).replace(std::string(kFrameset).find("main.htm"), 8,
                                       FileUrl(ResourcesFolder() + "main.htm")));
    Load(FileUrl(Path("Elsewhere/frameset.htm")));
    const QJsonObject results = WaitForResults("frameResults");
    EXPECT_EQ(results.value("ActiveXObject").toString(), "function");
    // -2147024891 is kAccessDenied, 0x80070005, as a signed decimal.
    const QString refused = "Error: This page may not use the server's objects. [-2147024891]";
    EXPECT_EQ(results.value("greeting").toString(), refused);
    EXPECT_EQ(results.value("element").toString(), refused);
    // Every creation was refused, so no object exists and the probe module never loaded.
    EXPECT_EQ(control_->Bridge()->ObjectCount(), 0u);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ProbeLoaded()) << "nothing was ever created";
}

TEST_F(PageBridgeTest, LeavingThePagesReleasesTheirObjects) {
    Load(browser::PagesUrl(Path("My Apps/Quenby")));
    WaitForResults("frameResults");
    ASSERT_EQ(control_->Bridge()->ObjectCount(), 2u);

    // The frame moves on: its document's objects go, the frameset stays.
    Eval("frames['main'].location.href = 'other.htm'; 0");
    EXPECT_TRUE(qbtest::RunEventsUntil([&] { return control_->Bridge()->ObjectCount() == 0; }));

    // Back to the pages, then to the blank page as the window does when it closes: the
    // objects are gone by the time the blank page reports its completion.
    Load(browser::PagesUrl(Path("My Apps/Quenby")));
    WaitForResults("frameResults");
    ASSERT_EQ(control_->Bridge()->ObjectCount(), 2u);
    // Leaving for the blank resource page gives one completion, and the count recorded there is 0,
    // so the objects were released before it completed.
    Load(browser::ResourceUrl(kProgramPath, 146));
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(objectsAtEvent_.back(), 0u);
    EXPECT_EQ(Eval("document.title"), "sdfsdfk");
    // The module stays loaded until unused libraries are freed.
    ASSERT_TRUE(ProbeLoaded());
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ProbeLoaded()) << "DllCanUnloadNow said S_OK and the module went";
}

TEST_F(PageBridgeTest, TheServerModulesControlIsCreatedByProgIdAndByClassId) {
    Put(ResourcesFolder() + "server.htm", R"(<!DOCTYPE html><html><body>
<object id="ctr" classid="clsid:7B42F47F-7322-4021-92FE-BAA20DE7FBAA"></object>
<script>
var results = {};
async function outcome(promise) {
    try { return 'resolved ' + await promise; } catch (e) { return e.message; }
}
(async function () {
    var byProgId = window.keep = new ActiveXObject('QBStorage.IdentityCtr');
    results.progId = await outcome(byProgId.NoSuchMember);
    results.classId = await outcome(document.getElementById('ctr').NoSuchMember());
    results.shown = getComputedStyle(document.getElementById('ctr')).display;
    results.done = true;
})();
</script></body></html>)");
    Load(FileUrl(ResourcesFolder() + "server.htm"));
    const QJsonObject results = WaitForResults("results");
    // Unknown names are refused by the control's own dispatch: both objects exist.
    EXPECT_EQ(results.value("progId").toString(), "NoSuchMember: Unknown name.");
    EXPECT_EQ(results.value("classId").toString(), "NoSuchMember: Unknown name.");
    EXPECT_EQ(results.value("shown").toString(), "none") << "the control is invisible at run time";
    EXPECT_EQ(control_->Bridge()->ObjectCount(), 2u);

    // The blank page releases both objects, after which no server module stays loaded.
    Load(browser::ResourceUrl(kProgramPath, 146));
    EXPECT_EQ(control_->Bridge()->ObjectCount(), 0u);
    CoFreeUnusedLibraries();
    EXPECT_EQ(com::LoadedServerCount(), 0u) << "QBStorage.so may unload";
}

TEST_F(PageBridgeTest, CallsWaitWhileAMemberRunsANestedMessageLoop) {
    // Keep the module loaded to set what Nested() runs: a nested loop, as a message box
    // runs, while the page has its next call on the way. (WebEngine itself holds that
    // call back until the loop ends; the bridge would queue it otherwise.)
    com::ComPtr<IDispatch> keeper = Create(u"QBBridgeTest.Probe");
    bool nestedRan = false;
    // The nested loop runs events for 300 ms; nestedRan records that it ran until the timer fired.
    SetNestedLoop([&] {
        bool later = false;
        QTimer::singleShot(300, [&] { later = true; });
        nestedRan = qbtest::RunEventsUntil([&] { return later; });
    });
    Put(ResourcesFolder() + "nested.htm", R"(<!DOCTYPE html><html><body><script>
var results = {}, order = [];
var probe = window.keep = new ActiveXObject('QBBridgeTest.Probe');
Promise.all([probe.Nested().then(function () { order.push('Nested'); }),
             probe.Join('a', 2).then(function (v) { order.push('Join ' + v); })])
    .then(async function () {
        results.order = order.join(',');
        results.log = await probe.Log;
        results.done = true;
    });
</script></body></html>)");
    Load(FileUrl(ResourcesFolder() + "nested.htm"));
    const QJsonObject results = WaitForResults("results");
    EXPECT_TRUE(nestedRan);
    // Join settles after Nested, and the log shows it ran only after Nested had ended.
    EXPECT_EQ(results.value("order").toString(), "Nested,Join a|a");
    EXPECT_EQ(results.value("log").toString(), "Nested>,Nested<,Join");
}

}  // namespace
