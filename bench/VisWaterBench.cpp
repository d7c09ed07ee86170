#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchRecordingDisplay.h"
#include "GdIdAdministration.h"
#include "GdWater.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "MtlWaterParameters.h"
#include "TestDrwScene.h"
#include "VisMainTestKit.h"
#include "VisOcean.h"
#include "VisWater.h"

// The ocean's full build on a 512 × 512 map (every row's depth and fade, then the index list with the dry
// quads left out, both uploaded), one editor row of it, and the water surface of a lake of 128 × 128 cells.
// Each is timed beside a memcpy of the vertex bytes the same work writes, in the same iteration, on the
// recording display (no GL).
namespace {
using Clock = std::chrono::steady_clock;
double WaterSeconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// An editor world of 512 × 512 with rolling ground around the ocean level and a basin for the lake.
struct SWaterWorld {
    SWaterWorld() : logic(&trigger, true, 512, 512) {
        CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
        auto& field = const_cast<CGeoHeightField&>(world->GetHeightField());
        for (std::uint32_t z = 0; z < field.GetRows(); ++z)
            for (std::uint32_t x = 0; x < field.GetColumns(); ++x)
                field.SetSample(x, z, 5.0f + 6.0f * std::sin(0.05f * float(x)) * std::cos(0.04f * float(z)));
        // A basin of 128 × 128 samples inside a high rim, so the lake's flood stays in it.
        for (std::uint32_t z = 298; z < 430; ++z)
            for (std::uint32_t x = 298; x < 430; ++x)
                field.SetSample(x, z, x >= 300 && x < 428 && z >= 300 && z < 428 ? 1.0f : 20.0f);
        CGdWater::SWaterData data;
        data.Level = 3.0f;
        data.Type = 1;
        lake = new CGdWater({301.0f * 1.4f, 0.0f, 301.0f * 1.4f}, data, 0x85);
        CGdIdAdministration::GetInstance().AddEntity(lake);
    }
    ~SWaterWorld() { CMtlWaterParameters::DestroyTheInstance(); }

    SBenchRecordingDisplay display;
    VisWorldGuard guard;
    VisTestTrigger trigger;
    VisTestLogType logic;
    CGdWater* lake = nullptr;
};

// Runs `work` once per iteration, then a memcpy of `bytes`, and reports both times and their ratio.
template <typename FWork>
void TimeBesideMemcpy(benchmark::State& state, std::size_t bytes, const char* name, FWork&& work) {
    std::vector<char> source(bytes, 1), target(bytes);
    double workSeconds = 0.0, copySeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        work();
        const Clock::time_point t1 = Clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        const Clock::time_point t2 = Clock::now();
        workSeconds += WaterSeconds(t0, t1);
        copySeconds += WaterSeconds(t1, t2);
    }
    const double iterations = double(state.iterations());
    state.counters[name] = 1e6 * workSeconds / iterations;
    state.counters["memcpy_us"] = 1e6 * copySeconds / iterations;
    state.counters["ratio_vs_memcpy"] = copySeconds > 0.0 ? workSeconds / copySeconds : 0.0;
}
}  // namespace

static void BM_OceanFullBuild512(benchmark::State& state) {
    SWaterWorld world;
    CVisOcean ocean(512, 512, 1.4f, 5.0f);
    TimeBesideMemcpy(state, ocean.GetVertices().size() * sizeof(CVisOcean::SOceanVertex), "full_build_us", [&] {
        for (std::uint32_t row = 0; row < ocean.GetRows(); ++row) ocean.RefreshRow();
        ocean.BuildIndices();
    });
}
BENCHMARK(BM_OceanFullBuild512)->Unit(benchmark::kMillisecond);

static void BM_OceanEditorRow512(benchmark::State& state) {
    SWaterWorld world;
    CVisOcean ocean(512, 512, 1.4f, 5.0f);
    for (std::uint32_t row = 0; row < ocean.GetRows(); ++row) ocean.RefreshRow();
    ocean.BuildIndices();
    // One row per frame; every rows-th frame also uploads the grid, as the editor's frames do.
    const std::size_t rowBytes = ocean.GetVertices().size() * sizeof(CVisOcean::SOceanVertex) / ocean.GetRows();
    TimeBesideMemcpy(state, rowBytes, "row_us", [&] { ocean.RefreshRow(); });
}
BENCHMARK(BM_OceanEditorRow512)->Unit(benchmark::kMicrosecond);

static void BM_WaterBuildSurface128(benchmark::State& state) {
    SWaterWorld world;
    CTestDrwScene scene;
    auto* node = new CVisWater(&scene, world.lake, true);  // deleted with the lake
    std::size_t vertices = 0;
    for (const CVisWater::SPatch& patch : node->GetPatches()) vertices += patch.vertices.size();
    TimeBesideMemcpy(state, vertices * sizeof(CVisWater::SWaterVertex), "build_us", [&] { node->BuildSurface(); });
    state.counters["patches"] = double(node->GetPatches().size());
    delete world.lake;
}
BENCHMARK(BM_WaterBuildSurface128)->Unit(benchmark::kMillisecond);
