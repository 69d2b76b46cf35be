// How the pages keep up with the size of the identity store: the start until the list
// is complete, a click on an identity until its fields show, and one keystroke in the
// search box until the list is filtered. Wall-clock times of one process; the targets
// are ratios against the same figures with 10 identities.
//
// Run from the build's bin folder (it registers QBStorage.so there in a private hive):
//   QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ./pages_bench
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>
#include <string>

#include "PagesFixture.h"
#include "RatioReporter.h"
#include "StoreFiles.h"

namespace {

// The page tests' fixture driven outside a test: a temporary installation with the
// server registered, and the pages in a browser.
class Pages : public qbtest::PagesTest {
  public:
    void TestBody() override {}
    void Start(int identities) {
        SetUp();
        std::vector<storetest::Entry> entries;
        entries.reserve(static_cast<std::size_t>(identities));
        for (int i = 0; i < identities; ++i) {
            storetest::Entry entry{"Person " + std::to_string(i), true, {}};
            for (int f = 0; f < 10; ++f) {
                entry.fields.emplace_back("Field " + std::to_string(f), std::to_string(i * f));
            }
            entries.push_back(std::move(entry));
        }
        Seed(entries);
    }
    void Stop() { TearDown(); }
    bool Load() { return Open(600000); }
    void Choose(const std::string& name) { ClickRow("list", name); }
    std::string Shown() {
        return TextInMain("document.getElementById('identity-name').textContent");
    }
    // Milliseconds the page spends on one keystroke that makes the search text `text`.
    double Keystroke(const std::string& text) {
        return std::stod(InMain(
            "(function () { var s = document.getElementById('search'); s.value = " +
            qbtest::JsString(text) +
            "; var t = performance.now(); s.dispatchEvent(new Event('input', {bubbles: true})); "
            "return performance.now() - t; })()"));
    }
};

void BM_StartToCompleteList(benchmark::State& state) {
    Pages pages;
    pages.Start(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!pages.Load()) {
            state.SkipWithError("the list was never complete");
            break;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    pages.Stop();
}

void BM_ClickToFields(benchmark::State& state) {
    Pages pages;
    pages.Start(static_cast<int>(state.range(0)));
    if (!pages.Load()) {
        state.SkipWithError("the list was never complete");
    }
    int next = 1;
    for (auto _ : state) {
        const std::string name = "Person " + std::to_string(next);
        next = next == 1 ? 2 : 1;
        QElapsedTimer clock;
        clock.start();
        pages.Choose(name);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (pages.Shown() != name) {
            state.SkipWithError("the fields did not show");
            break;
        }
    }
    pages.Stop();
}

void BM_SearchKeystroke(benchmark::State& state) {
    Pages pages;
    pages.Start(static_cast<int>(state.range(0)));
    if (!pages.Load()) {
        state.SkipWithError("the list was never complete");
    }
    const char* typed[] = {"4", "47", "471", "4711", ""};
    std::size_t at = 0;
    for (auto _ : state) {
        state.SetIterationTime(pages.Keystroke(typed[at]) / 1000);
        at = (at + 1) % (sizeof typed / sizeof typed[0]);
    }
    pages.Stop();
}

BENCHMARK(BM_StartToCompleteList)
    ->Arg(10)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickToFields)
    ->Arg(10)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)
    ->Arg(10)
    ->Arg(100000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);  // the fixture reports through gtest
    benchmark::Initialize(&argc, argv);
    qbbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string start = "BM_StartToCompleteList/", click = "BM_ClickToFields/";
    const std::string tail = "/iterations:1/manual_time", clicks = "/iterations:10/manual_time";
    reporter.PrintRatio("start to complete list, 10,000 / 10", start + "10000" + tail,
                        start + "10" + tail, 2);
    reporter.PrintRatio("start to complete list, 100,000 / 10", start + "100000" + tail,
                        start + "10" + tail, 5);
    reporter.PrintRatio("click to fields, 10,000 / 10", click + "10000" + clicks,
                        click + "10" + clicks, 2);
    reporter.PrintRatio("click to fields, 100,000 / 10", click + "100000" + clicks,
                        click + "10" + clicks, 2);
    if (const auto key = reporter.Find("BM_SearchKeystroke/100000/iterations:20/manual_time")) {
        std::printf("search keystroke at 100,000 identities: %.1f ms (target < 50 ms) %s\n",
                    key->wallNs / 1e6, key->wallNs < 50e6 ? "ok" : "OVER");
    }
    benchmark::Shutdown();
    return 0;
}
