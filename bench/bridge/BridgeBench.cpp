// Calls per second from a page to the server module through the object bridge: a page
// of the pages folder reads IdentityCtr.Count, awaiting each call before the next
// (sequential) or issuing a whole run at once and awaiting them together (pipelined),
// from the top document and from a frame of a frameset as the program's pages sit.
// A page that lists 10,000 identities makes a few calls per identity, so the
// pipelined way must manage at least 20,000 calls per second.
//
// Each benchmark iteration is one run of kCallsPerRun calls; items per second are calls
// per second (wall clock: the work is spread over the browser's processes).
//
// Run from the build's bin folder (the module is found beside the program), with
// QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 when there is no display;
// the hive and the pages folder are temporary ones, removed at the end.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "QBStorageClasses.h"
#include "QtTestApp.h"
#include "RatioReporter.h"
#include "TemporaryHive.h"
#include "browser/BrowserProcess.h"
#include "browser/WebBrowser.h"

namespace {

constexpr int kCallsPerRun = 2000;

// run(kind, n, tag): n reads of Count, sequential or pipelined; the title becomes tag
// when all have settled (or "failed: ..." when one failed).
const char* const kBenchPage = R"(<!DOCTYPE html><html><body><script>
var ctr = new ActiveXObject('QBStorage.IdentityCtr');
function done(tag) {
    if (window === window.top) document.title = tag;
    else window.top.postMessage({benchDone: tag}, '*');
}
async function run(kind, n, tag) {
    try {
        if (kind === 'sequential') {
            for (var i = 0; i < n; i++) await ctr.Count;
        } else {
            var calls = [];
            for (var i = 0; i < n; i++) calls.push(ctr.Count);
            await Promise.all(calls);
        }
        done(tag);
    } catch (e) {
        done('failed: ' + e.message);
    }
}
window.addEventListener('message', function (event) {
    if (event.data && event.data.benchRun) run.apply(null, event.data.benchRun);
});
</script></body></html>)";

// The page in the frame 'main', as the program's pages are framed.
const char* const kFrameset = R"(<!DOCTYPE html><html><head><script>
function run(kind, n, tag) { frames['main'].postMessage({benchRun: [kind, n, tag]}, '*'); }
window.addEventListener('message', function (event) {
    if (event.data && event.data.benchDone) document.title = event.data.benchDone;
});
</script></head><frameset rows="40,*"><frame name="top" src="about:blank">
<frame name="main" src="bench.htm"></frameset></html>)";

struct Environment {
    std::filesystem::path folder;
    browser::WebBrowser* browser = nullptr;
    int tag = 0;
    std::string loaded;  // "top" or "frame"
} g_env;

void WriteText(const std::filesystem::path& path, const char* text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the event loop until the page's title is `tag` or 60 s passed.
bool WaitForTitle(const QString& tag) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection = QObject::connect(
        g_env.browser->Page(), &QWebEnginePage::titleChanged, [&](const QString& title) {
            if (title == tag || title.startsWith(QLatin1String("failed"))) {
                loop.quit();
            }
        });
    timeout.start(60000);
    if (g_env.browser->Page()->title() != tag) {
        loop.exec();
    }
    QObject::disconnect(connection);
    return g_env.browser->Page()->title() == tag;
}

// Loads the bench page at the top or inside the frameset, once per way.
bool Load(const std::string& where) {
    if (g_env.loaded == where) {
        return true;
    }
    const std::string page = where == "top" ? "bench.htm" : "frameset.htm";
    bool complete = false;
    g_env.browser->SetDocumentCompleteHandler(
        [&](const browser::DocumentCompleteEvent& e) { complete = complete || e.topLevel; });
    g_env.browser->Navigate("file://" + (g_env.folder / "Resources" / page).string());
    qbtest::RunEventsUntil([&] { return complete; });
    // The frame's object is made when its script runs; a first run shows it is there.
    g_env.loaded = where;
    const QString tag = QStringLiteral("warm-%1").arg(++g_env.tag);
    g_env.browser->Page()->runJavaScript(QStringLiteral("run('pipelined', 10, '%1')").arg(tag));
    return WaitForTitle(tag);
}

void RunCalls(benchmark::State& state, const char* kind) {
    const std::string where = state.range(0) == 0 ? "top" : "frame";
    if (!Load(where)) {
        state.SkipWithError(
            ("the page did not answer: " + g_env.browser->Page()->title().toStdString()).c_str());
        return;
    }
    for (auto _ : state) {
        const QString tag = QStringLiteral("run-%1").arg(++g_env.tag);
        g_env.browser->Page()->runJavaScript(QStringLiteral("run('%1', %2, '%3')")
                                                 .arg(QLatin1String(kind))
                                                 .arg(kCallsPerRun)
                                                 .arg(tag));
        if (!WaitForTitle(tag)) {
            state.SkipWithError(g_env.browser->Page()->title().toStdString().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    state.SetLabel(where);
}

void BM_Sequential(benchmark::State& state) {
    RunCalls(state, "sequential");
}
void BM_Pipelined(benchmark::State& state) {
    RunCalls(state, "pipelined");
}

BENCHMARK(BM_Sequential)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pipelined)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pages folder inside the temporary hive's folder, holding the bench's pages.
void WritePages() {
    std::filesystem::create_directories(g_env.folder / "Resources");
    WriteText(g_env.folder / "Resources" / "bench.htm", kBenchPage);
    WriteText(g_env.folder / "Resources" / "frameset.htm", kFrameset);
}

}  // namespace

int main(int argc, char** argv) {
    qbbench::TemporaryHive hive;
    if (!qbbench::RegisterModuleBesideProgram("QBStorage.so")) {
        return 1;
    }
    g_env.folder = hive.folder;
    WritePages();
    qbtest::QtApp([] { browser::PrepareBrowserProcess(); });
    benchmark::Initialize(&argc, argv);
    int status = 0;
    {
        browser::WebBrowser browser;
        browser.resize(640, 400);
        browser.show();
        browser.EnableObjectBridge((g_env.folder / "Resources").string() + "/",
                                   {kQBStorageClasses.begin(), kQBStorageClasses.end()});
        g_env.browser = &browser;

        qbbench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\npage-to-server calls per second (goal: at least 20,000 pipelined):\n");
        for (const auto& [name, times] : reporter.all()) {
            const double perSecond = kCallsPerRun * 1e9 / times.wallNs;
            std::printf("  %-40s %10.0f calls/s\n", name.c_str(), perSecond);
        }
        for (const char* where : {"0", "1"}) {
            const std::string suffix = std::string("/") + where + "/real_time";
            reporter.PrintRatio(
                std::string("pipelined/sequential ") + (*where == '0' ? "top" : "frame"),
                "BM_Pipelined" + suffix, "BM_Sequential" + suffix, 1.0);
        }
        if (reporter.all().empty()) {
            status = 1;
        }
        g_env.browser = nullptr;
    }
    benchmark::Shutdown();
    return status;
}
