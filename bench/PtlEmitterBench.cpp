#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "BenchRecordingDisplay.h"
#include "DrwRenderContext.h"
#include "DspRenderState.h"
#include "DspView.h"
#include "PtlEmitter.h"
#include "PtlMesh.h"

// The emitter's main pass on the recording device with a full 48-sample trail, beside the baseline of copying
// the same constant registers (the trail and every other register the pass writes) with memcpy into the render
// state's store, timed in the same iteration; and the shared mesh's construction and random fill.
namespace {

void BM_EmitterRender(benchmark::State& state) {
    SBenchRecordingDisplay display;
    CPtlEmitter emitter("", nullptr);
    emitter.SetLegacy(false);
    emitter.settings.SetTrailLength(10.0f);
    emitter.ApplyChanges();
    CDrwRenderContext context;
    CDspRenderState& rs = *DspGetRenderState();
    // What the pass writes without point lights: 48 trail, 4 projection, 4 screen mapping, 3 world-view,
    // 3 cells, 16 single registers, 2 ambient and 2 directional.
    constexpr std::uint32_t kRegisters = 82;
    static float source[kRegisters][4] = {};
    constexpr int kDraws = 1000;
    double passSeconds = 0.0, baselineSeconds = 0.0;
    float t = 0.0f;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kDraws; ++i) {
            t += 0.001f;
            emitter.SetTime(t);
            benchmark::DoNotOptimize(emitter.RenderColor(*display.view, context, nullptr, 0));
        }
        const auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < kDraws; ++i) {
            source[0][0] = static_cast<float>(i);
            std::memcpy(&rs.vertexConstants[10][0], &source[0][0], sizeof(source));
            benchmark::ClobberMemory();
        }
        const auto end = std::chrono::steady_clock::now();
        passSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["us_per_draw"] = passSeconds * 1e6 / (static_cast<double>(state.iterations()) * kDraws);
    state.counters["ratio_to_memcpy"] = baselineSeconds > 0.0 ? passSeconds / baselineSeconds : 0.0;
}
BENCHMARK(BM_EmitterRender)->Unit(benchmark::kMillisecond);

void BM_SharedMeshBuild(benchmark::State& state) {
    SBenchRecordingDisplay display;
    for (auto _ : state) {
        CPtlMesh* mesh = CPtlMesh::GetSharedInstance();
        benchmark::DoNotOptimize(mesh);
        CPtlMesh::ReleaseSharedInstance();
    }
}
BENCHMARK(BM_SharedMeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace
