#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchAgedFolders.h"
#include "BenchZlibBaseline.h"
#include "ResMain.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"

// The whole database load at the size of the shipped game: thousands of records per table, every record
// named by the language file, chunks compressed as the game's tools write them. Each iteration also reads
// and inflates the same files' chunks with plain zlib; "ratio_vs_zlib" is the load's time over that. The
// folders are aged, as a shipped game's are.
namespace {
constexpr uint32_t kCount = 3000;

struct SGeneratedDatabase {
    SGeneratedDatabase() { BenchAgeFolders(dir.Path()); }
    TestTempDir dir;
    uint32_t records = TestResWriteShippedSizeDatabase(dir, kCount);
};
}  // namespace

static void BM_ResMainLoad(benchmark::State& state) {
    static SGeneratedDatabase database;
    TestScopedHome home(database.dir.Path());
    const std::string files[] = {(database.dir / "base/data/GameData.cff").string(),
                                 (database.dir / "base/data/english.cff").string()};
    uint64_t unpacked = 0;
    const double seconds = BenchBesideZlib(
        state,
        [&] {
            CResMain::DestroyTheInstance();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(&CResMain::GetInstance());
            return BenchSeconds(start);
        },
        [&] {
            unpacked = 0;
            for (const std::string& file : files) unpacked += BenchZlibReadAndInflate(file);
        });
    CResMain::DestroyTheInstance();
    state.counters["records"] = database.records;
    state.counters["records/s"] = double(database.records) * double(state.iterations()) / seconds;
    state.counters["bytes_per_second"] = double(unpacked) * double(state.iterations()) / seconds;
}
BENCHMARK(BM_ResMainLoad)->UseManualTime()->Unit(benchmark::kMillisecond);
