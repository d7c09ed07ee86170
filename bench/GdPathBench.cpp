#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "GdWorld.h"
#include "GdPathLLPGrid.h"
#include "PathRect.h"
#include "PathRectWorld.h"
#include "PathSectorManager.h"
#include "TestPathMaps.h"

// The path maps of a 512 × 512-tile map (1024 × 1024 fine cells): building them after a map load
// (Create and ApplyPendingBlocking (0)) and the local rebuild around one blocking change in a running
// game. Maps: 0 open, 1 cluttered (20 % blocked tiles and 3000 shapes), 2 corridors, 3 two halves joined
// by a 2-cell gap, 4 two halves apart.
namespace {
constexpr uint32_t kTiles = 512;

const STestPathMap& Map(int64_t kind) {
    static std::vector<STestPathMap> maps = [] {
        std::vector<STestPathMap> all;
        for (int k = 0; k < 5; ++k) all.push_back(MakeTestPathMap(ETestPathMap(k), kTiles));
        return all;
    }();
    return maps[size_t(kind)];
}

CGdPathManager& BuildMap(const STestPathMap& map) {
    CGdPathManager& paths = CGdPathManager::Create(uint16_t(map.tiles), uint16_t(map.tiles), map.block);
    for (const STestPathShape& shape : map.shapes) {
        paths.GetRectWorld().QueueBlocker(nullptr, shape.transform, map.meshes[shape.mesh]);
    }
    paths.ApplyPendingBlocking(0);
    return paths;
}

void BM_PathMapBuild(benchmark::State& state) {
    const STestPathMap& map = Map(state.range(0));
    for (auto _ : state) {
        // Only the build is timed, not the release of the previous map.
        state.PauseTiming();
        CGdPathManager::Destroy();
        state.ResumeTiming();
        CGdPathManager& paths = BuildMap(map);
        benchmark::DoNotOptimize(&paths);
    }
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    state.counters["rects"] = double(paths.GetRectWorld().GetIndex().GetCount());
    state.counters["sectors"] = double(paths.GetRectWorld().GetSectorManager().GetSectors().size());
    state.counters["gridBytes"] = double(paths.GetGrid().GetCells().size());
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathMapBuild)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Adding and removing a 6 × 6-tile building with local rebuilds: arg 0 the map, arg 1 the place
// (0 open ground, 1 across the gap of map 3, which splits the sector and merges it again).
void BM_PathBlockerUpdate(benchmark::State& state) {
    const STestPathMap& map = Map(state.range(0));
    CGdPathManager& paths = BuildMap(map);
    const CGeoMesh building = TestPathBoxMesh(6 * 1.4f, 6 * 1.4f);
    const float at = state.range(1) == 1 ? (float(kTiles / 2) + 0.5f) * 1.4f : 100.5f * 1.4f;
    const CMatMatrix43 placement = TestPathPlacement(at, at, 0.0f);
    static const char entity = 0;
    const auto* owner = reinterpret_cast<const CGdEntityPositioned*>(&entity);
    for (auto _ : state) {
        paths.GetRectWorld().AddBlocker(owner, placement, building, false, true);
        paths.GetRectWorld().RemoveBlocker(owner, placement, building, true);
    }
    state.counters["updates"] = benchmark::Counter(double(state.iterations()) * 2, benchmark::Counter::kIsRate);
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathBlockerUpdate)->Args({0, 0})->Args({1, 0})->Args({3, 1})->Unit(benchmark::kMicrosecond);
}  // namespace

// The editor's pathing reports on the cluttered map (1) and the corridors (2): the sector-isle check
// rebuilds every rectangle and then floods the open cells once; the dead-end check traces from every tip.
namespace {
void BM_PathSectorIsles(benchmark::State& state) {
    CGdPathManager& paths = BuildMap(Map(state.range(0)));
    TGdSectorCellLists report;
    for (auto _ : state) {
        benchmark::DoNotOptimize(paths.FindSectorIsles(report));
    }
    state.counters["sectorsWithIsles"] = double(report.size());
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathSectorIsles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PathDeadEnds(benchmark::State& state) {
    CGdPathManager& paths = BuildMap(Map(state.range(0)));
    TGdSectorCellLists report;
    for (auto _ : state) {
        benchmark::DoNotOptimize(paths.FindDeadEnds(report));
    }
    size_t corridors = 0;
    for (const auto& entry : report) corridors += entry.second.size();
    state.counters["corridors"] = double(corridors);
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathDeadEnds)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}  // namespace

// A ring search that finds nothing (step 0.1, distances 1 to 20, about 126,000 candidates) on the cluttered
// map inside a registered world: the walker asks for a sector no point has, so every candidate pays for its
// ring geometry, the border margin and a sector look-up. Figure queries are not part of it (no figures).
namespace {
void BM_PathExhaustedRingSearch(benchmark::State& state) {
    CGdIdAdministration::GetInstance().AddEntity(new CGdWorld(uint16_t(kTiles), uint16_t(kTiles)));
    CGdPathManager& paths = BuildMap(Map(1));
    const CPathSector nowhere;  // in no rectangle
    SGdFreePositionParams params;
    params.SizeClass = 1;
    params.Step = 0.1f;
    params.Radius = 0.6f;
    params.Sector = &nowhere;
    const CMatVector2 centre(float(kTiles) * 0.7f, float(kTiles) * 0.7f);
    CMatVector2 out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(paths.FindFreePositionOnRings(centre, out, CMatVector2(1.0f, 20.0f), params, true));
    }
    double candidates = 0.0;
    for (int k = 1; k <= 200; ++k) candidates += std::ceil(double(6.2831855f / std::atan(1.0f / float(k))));
    state.counters["candidates"] = candidates;
    CGdPathManager::Destroy();
    CGdIdAdministration::DestroyTheInstance();
}
BENCHMARK(BM_PathExhaustedRingSearch)->Unit(benchmark::kMillisecond);
}  // namespace
