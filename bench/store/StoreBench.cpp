// Benchmarks of the identity store, reported as ratios against baselines measured in
// the same run:
//   ReadFromFile(N) / Baseline(N)       loading vs. reading and deciphering the file
//   ReadFromFile(100000) / (10000)      growth: linear is ~10, quadratic ~100
//   WriteToFile(N) / ReadFromFile(N)    one save (load, write, encipher, reload)
//   ReadCraftedNames(N) / ReadPlainNames(N)  names chosen to collide in an unkeyed
//                                       index hash load as fast as plain ones
//   ReadCraftedNames(8000) / (2000)     growth: linear is ~4, quadratic ~16
// N identities of 10 fields each. Run: build/bin/store_bench
//
// By default the allocator keeps freed memory (no trimming, no fresh mappings for big
// blocks), so that every run measures the code on a warm heap, as a long-running
// server sees it, and not the kernel's page-fault path (very slow in some VMs).
// QUENBY_BENCH_COLD=1 leaves the allocator at its defaults.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include "BenchStores.h"
#include "RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Crypto.h"
#include "EntryMap.h"
#include "QBIdentityList.h"
#include "StoreFiles.h"
#include "files/File.h"
#include "registry/Registry.h"

namespace {

// Points the install folder at a folder holding a store of n identities (made once).
void UseStoreOf(std::int64_t n) {
    qbbench::UseIdentityStore("install-" + std::to_string(n), n, 10, [](std::int64_t i, int f) {
        return std::make_pair("Field" + std::to_string(f),
                              "value " + std::to_string(f) + " of identity " + std::to_string(i));
    });
}

// n identity names that an unkeyed index hash (the standard library's, which anyone can
// compute) sends to the same few slots: equal in their low 12 bits. A file of such
// names made the index of a list probe through one long run for every key.
std::vector<std::string> CollidingNames(std::int64_t n) {
    std::vector<std::string> names;
    for (std::uint64_t i = 0; static_cast<std::int64_t>(names.size()) < n; ++i) {
        std::string name = "Crafted " + std::to_string(i);
        if ((std::hash<std::string_view>{}(name)&0xfff) == 0) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// A store of n identities of one field: named as a crafted file would name them, or
// plainly (the baseline of the same size).
void UseNamedStoreOf(std::int64_t n, bool crafted) {
    const auto names = [n, crafted] {
        if (crafted) {
            return CollidingNames(n);
        }
        std::vector<std::string> plain;
        for (std::int64_t i = 0; i < n; ++i) {
            plain.push_back("Plain " + std::to_string(i));
        }
        return plain;
    };
    qbbench::UseStoreOfNames(
        (crafted ? "crafted-" : "plain-") + std::to_string(n), names, 1, [](std::int64_t i, int) {
            return std::make_pair(std::string("Field0"), "value of identity " + std::to_string(i));
        });
}

std::string StorePath() {
    return store::StorePathFor("identity");
}

void BM_Baseline(benchmark::State& state) {
    UseStoreOf(state.range(0));
    const std::string path = StorePath();
    for (auto _ : state) {
        CFile file;
        if (!file.Open(path, CFile::modeRead)) {
            state.SkipWithError("no store");
            return;
        }
        std::string bytes(file.GetLength(), '\0');
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        CCrypto crypto;
        for (std::size_t at = 0; at < bytes.size(); at += CCrypto::kBlockSize) {
            crypto.ConvertBuffer(
                reinterpret_cast<unsigned char*>(bytes.data() + at),
                static_cast<short>(std::min<std::size_t>(CCrypto::kBlockSize, bytes.size() - at)));
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

// Loads the identity store the install folder holds, state.range(0) identities.
void LoadTheStore(benchmark::State& state) {
    for (auto _ : state) {
        auto list = std::make_unique<CQBIdentityList>();
        list->ReadFromFile("identity");
        if (list->GetCount() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("store not loaded whole");
        }
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

void BM_ReadFromFile(benchmark::State& state) {
    UseStoreOf(state.range(0));
    LoadTheStore(state);
}

void BM_WriteToFile(benchmark::State& state) {
    UseStoreOf(state.range(0));
    for (auto _ : state) {
        auto list = std::make_unique<CQBIdentityList>();
        for (int f = 0; f < 10; ++f) {
            list->AddValue("Field" + std::to_string(f), "new value " + std::to_string(f));
        }
        list->WriteToFile("Identity new", "identity");
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

#define STORE_SIZES Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()
void BM_ReadPlainNames(benchmark::State& state) {
    UseNamedStoreOf(state.range(0), false);
    LoadTheStore(state);
}
void BM_ReadCraftedNames(benchmark::State& state) {
    UseNamedStoreOf(state.range(0), true);
    LoadTheStore(state);
}

BENCHMARK(BM_Baseline)->STORE_SIZES;
BENCHMARK(BM_ReadFromFile)->STORE_SIZES;
BENCHMARK(BM_WriteToFile)->STORE_SIZES;
#define CRAFTED_SIZES Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_ReadPlainNames)->CRAFTED_SIZES;
BENCHMARK(BM_ReadCraftedNames)->CRAFTED_SIZES;

}  // namespace

int main(int argc, char** argv) {
    const char* cold = std::getenv("QUENBY_BENCH_COLD");
    const bool warm = cold == nullptr || std::string(cold) != "1";
    if (warm) {
        ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
        ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
    }
    qbbench::UseOwnHive();
    benchmark::Initialize(&argc, argv);
    qbbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto name = [](const char* function, std::int64_t n) {
        return std::string(function) + "/" + std::to_string(n) + "/real_time";
    };
    auto ratio = [&](const char* a, std::int64_t na, const char* b, std::int64_t nb, double limit) {
        const std::string label = std::string(a + 3) + "/" + std::to_string(na) + " vs " +
                                  std::string(b + 3) + "/" + std::to_string(nb);
        reporter.PrintRatio(label, name(a, na), name(b, nb), limit);
    };
    std::printf("\nRatios (same run, %s heap):\n", warm ? "warm" : "cold");
    for (const std::int64_t n : {1000, 10000, 100000}) {
        ratio("BM_ReadFromFile", n, "BM_Baseline", n, 5.0);
    }
    ratio("BM_ReadFromFile", 100000, "BM_ReadFromFile", 10000, 12.0);
    for (const std::int64_t n : {1000, 10000, 100000}) {
        ratio("BM_WriteToFile", n, "BM_ReadFromFile", n, 3.5);
    }
    // Names crafted against an unkeyed index hash load like any others, and the load
    // grows linearly with their number (quadratic growth would be ~16).
    for (const std::int64_t n : {2000, 8000}) {
        ratio("BM_ReadCraftedNames", n, "BM_ReadPlainNames", n, 2.0);
    }
    ratio("BM_ReadCraftedNames", 8000, "BM_ReadCraftedNames", 2000, 6.0);
    benchmark::Shutdown();
    std::filesystem::remove_all(qbbench::BenchRoot());
    return 0;
}
