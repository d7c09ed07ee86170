/*
 * Measures two pieces of work per iteration with its own steady clock, the overlay call and the
 * node baseline, and turns the sums into per-iteration counters and a ratio. The framework's own
 * time also covers the baseline, so the counters are what to read. An SOverlayWorld has to exist
 * before the view is built, as it sets up the world, the pin mesh and the visual manager; being
 * declared first, it also outlives the view, which is given its scene.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchRecordingDisplay.h"
#include "DrwNode.h"
#include "FmtDrsFile.h"
#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "TestDrwScene.h"
#include "TestTempDir.h"
#include "VisEditorOverlays.h"
#include "VisMainTestKit.h"
#include "VisManager.h"

// The editor's aviatic height-map view: showing it (one pin node per cell, 65,536 on 256 × 256 and 262,144
// on 512 × 512) and the height refresh after a 10 × 10 edit (the edit grown by 10 cells: 900 pins). Each is
// timed beside making the same number of plain draw nodes, in the same iteration, on the recording display.
namespace {
using OverlayClock = std::chrono::steady_clock;
double OverlaySeconds(OverlayClock::time_point a, OverlayClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// An editor world of size × size with the pin mesh below a temporary working folder.
struct SOverlayWorld {
    explicit SOverlayWorld(std::uint32_t size) : logic(&trigger, true, size, size) {
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
        // The members are constructed before this body runs, so the scoped home is already in
        // place when the current path is read.
        const std::filesystem::path mesh = std::filesystem::current_path() / CVisAviaticHeightmapView::kMesh;
        std::filesystem::create_directories(mesh.parent_path());
        const std::string bytes = FmtWriteTaggedDrs({});
        // The stream is a temporary that closes at the end of this statement, so the mesh is
        // complete on disk before the manager is created.
        std::ofstream(mesh, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        CVisManager::CreateInstance();
    }
    ~SOverlayWorld() {
        // Runs before any member is destroyed, so the manager goes while the display and the world
        // still exist.
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }

    // Order matters: home takes the path of dir, and logic takes the address of trigger.
    // Destruction runs in reverse, so the folder goes last.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    SBenchRecordingDisplay display;
    VisWorldGuard guard;
    VisTestTrigger trigger;
    VisTestLogType logic;
    CTestDrwScene scene;
};

// Makes `count` plain draw nodes (the baseline), timed; deletes them untimed. → seconds.
double MakePlainNodes(std::size_t count) {
    std::vector<std::unique_ptr<CDrwNode>> nodes;
    // Reserved before the clock starts, so the baseline holds node creation without vector growth.
    nodes.reserve(count);
    const OverlayClock::time_point t0 = OverlayClock::now();
    for (std::size_t i = 0; i < count; ++i) nodes.push_back(std::make_unique<CDrwNode>(nullptr));
    const double seconds = OverlaySeconds(t0, OverlayClock::now());
    benchmark::DoNotOptimize(nodes.data());
    return seconds;
}

void Report(benchmark::State& state, const char* name, double workSeconds, double baseSeconds) {
    const double iterations = double(state.iterations());
    // Seconds to milliseconds per iteration: 0.5 s over 5 iterations gives 100. The ratio needs no
    // division by iterations, since both sums cover the same number.
    state.counters[name] = 1e3 * workSeconds / iterations;
    state.counters["plain_nodes_ms"] = 1e3 * baseSeconds / iterations;
    state.counters["ratio_vs_plain_nodes"] = baseSeconds > 0.0 ? workSeconds / baseSeconds : 0.0;
}

void ShowAviaticView(benchmark::State& state, std::uint32_t size) {
    SOverlayWorld world(size);
    CVisAviaticHeightmapView view(&world.scene);
    double work = 0.0, base = 0.0;
    for (auto _ : state) {
        const OverlayClock::time_point t0 = OverlayClock::now();
        view.SetVisible(true);
        work += OverlaySeconds(t0, OverlayClock::now());
        state.PauseTiming();
        // Hidden again so that the next iteration's show starts from a hidden view.
        view.SetVisible(false);
        state.ResumeTiming();
        base += MakePlainNodes(std::size_t(size) * size);
    }
    Report(state, "show_ms", work, base);
}
}  // namespace

static void BM_AviaticShow256(benchmark::State& state) { ShowAviaticView(state, 256); }
BENCHMARK(BM_AviaticShow256)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_AviaticShow512(benchmark::State& state) { ShowAviaticView(state, 512); }
BENCHMARK(BM_AviaticShow512)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_AviaticRefresh10(benchmark::State& state) {
    SOverlayWorld world(256);
    CVisAviaticHeightmapView view(&world.scene);
    view.SetVisible(true);
    CGdWorld* gdWorld = CGdIdAdministration::GetInstance().GetWorld();
    double work = 0.0, base = 0.0;
    for (auto _ : state) {
        const OverlayClock::time_point t0 = OverlayClock::now();
        // Cells 100 to 110 grown by 10 on each side span 90 to 120, hence the 30 × 30 baseline
        // nodes. No height is changed beforehand; the notification alone is timed.
        view.OnGridChanged(gdWorld, SGdCellRect{100, 100, 110, 110}, 0);
        work += OverlaySeconds(t0, OverlayClock::now());
        base += MakePlainNodes(30 * 30);
    }
    Report(state, "refresh_ms", work, base);
}
BENCHMARK(BM_AviaticRefresh10)->Unit(benchmark::kMicrosecond);
