#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchAgedFolders.h"
#include "OsPath.h"
#include "TestTempDir.h"

// The case-insensitive look-up every file service of the engine makes, beside the floor of a look-up: one
// stat of the name as the disk spells it, in the same iteration. The names are a data tree's (64 folders of
// 48 files, aged as a shipped game's are) given in another case, so every component goes through the folder
// listings; "ratio_vs_stat" is the look-ups' time over the stats'. Warm: the listings are taken once per run.
namespace {

struct SBenchTree {
    SBenchTree() {
        for (int folder = 0; folder < 64; ++folder) {
            for (int file = 0; file < 48; ++file) {
                const std::string name = "Base/Texture" + std::to_string(folder) + "/Ground_" + std::to_string(file) + ".Dds";
                dir.WriteFile(name, "x");
                spelt.push_back((dir.Path() / name).string());
                std::string given = dir.Path().string() + "/BASE/TEXTURE" + std::to_string(folder) + "/GROUND_" + std::to_string(file);
                asked.push_back(given + ".DDS");
                missing.push_back(given + ".TGA");
            }
        }
        BenchAgeFolders(dir.Path());
    }
    TestTempDir dir;
    std::vector<std::string> spelt, asked, missing;
};

SBenchTree& BenchTree() {
    static SBenchTree tree;
    return tree;
}

void BenchResolve(benchmark::State& state, const std::vector<std::string>& names) {
    const std::vector<std::string>& spelt = BenchTree().spelt;
    for (const std::string& name : names) benchmark::DoNotOptimize(os::ResolvePath(name));
    double resolveSeconds = 0.0, statSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const std::string& name : names) benchmark::DoNotOptimize(os::ResolvePath(name));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        resolveSeconds += seconds;
        start = std::chrono::steady_clock::now();
        for (const std::string& name : spelt) {
            struct stat st {};
            benchmark::DoNotOptimize(::stat(name.c_str(), &st));
        }
        statSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ratio_vs_stat"] = statSeconds > 0.0 ? resolveSeconds / statSeconds : 0.0;
    state.counters["lookups/s"] = double(names.size()) * double(state.iterations()) / resolveSeconds;
}

}  // namespace

// Names that exist in another case.
static void BM_ResolveMiscasedNames(benchmark::State& state) {
    BenchResolve(state, BenchTree().asked);
}
BENCHMARK(BM_ResolveMiscasedNames)->UseManualTime()->Unit(benchmark::kMillisecond);

// Names whose folders exist in another case and whose files do not.
static void BM_ResolveMissingNames(benchmark::State& state) {
    BenchResolve(state, BenchTree().missing);
}
BENCHMARK(BM_ResolveMissingNames)->UseManualTime()->Unit(benchmark::kMillisecond);
