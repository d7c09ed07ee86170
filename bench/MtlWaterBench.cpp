/*
 * Times two pieces of water work: filling the ripple map on the CPU, and 10,000 calls of one water
 * colour pass. Each fill is followed in the same iteration by SinCosOnly, which loops over the
 * same counts, so the ratio of the two sums depends less on the machine's load than the
 * milliseconds do. The pass has no baseline and reports microseconds per call.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchRecordingDisplay.h"
#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspView.h"
#include "MtlWater.h"

// The ripple map fill (256 × 256 texels × 20 sources) beside the same loop evaluating only the sines and
// cosines, and one water pass set-up on the recording device (the largest, pass 1 of the bump path).
namespace {

// The fill's loop with only its trigonometry: sin and cos of both angles per texel and source.
float SinCosOnly() {
    // kStep is 2π / 256, so the texel centres cover one full turn: u runs from 0.5 × kStep ≈
    // 0.0123 to 255.5 × kStep ≈ 6.271.
    constexpr float kStep = 0.024543693f, kTwoPi = 6.2831855f;
    float sum = 0.0f;
    for (int i = 0; i < 256; ++i) {
        const float v = (float(i) + 0.5f) * kStep;
        for (int j = 0; j < 256; ++j) {
            const float u = (float(j) + 0.5f) * kStep;
            for (int s = 0; s < 20; ++s) {
                const float a = u - kTwoPi * float(s), b = v - kTwoPi * float(s) * 0.5f;
                sum += std::sin(a) * std::cos(a) + std::sin(b) * std::cos(b);
            }
        }
    }
    return sum;
}

void BM_RippleMapFill(benchmark::State& state) {
    // Two bytes a texel: 256 texels fill the 512 bytes given to the fill as its second argument.
    std::vector<std::uint8_t> texels(256 * 512);
    double fillSeconds = 0.0, baselineSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        MtlFillRippleMap(texels.data(), 512);
        benchmark::DoNotOptimize(texels.data());
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SinCosOnly());
        const auto end = std::chrono::steady_clock::now();
        fillSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["fill_ms"] = fillSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio_to_sin_cos"] = baselineSeconds > 0.0 ? fillSeconds / baselineSeconds : 0.0;
}
BENCHMARK(BM_RippleMapFill)->Unit(benchmark::kMillisecond);

void BM_WaterPassSetup(benchmark::State& state) {
    SBenchRecordingDisplay display;
    // The display must exist before its parameters are reached here, and they are set before the
    // targets and the water are constructed.
    auto& parameters =
        const_cast<CDspDisplayParameters&>(CDspBaseMainDX9::GetInstance()->GetDisplayParameters());
    parameters.waterQuality = 2;
    parameters.features |= 3u;
    CDrwSceneTargets targets{CDrwSceneConfig{}};
    CDrwRenderContext context;
    context.sceneTargets = &targets;
    context.objectBlock[0][1] = 1.0f;
    CMtlWater water;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(water.RenderColor(*display.view, context, nullptr, 1));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // One iteration is 10,000 calls, so 0.02 s per iteration gives 2 µs per pass.
    state.counters["us_per_pass"] = seconds * 1e6 / 10000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaterPassSetup)->Unit(benchmark::kMillisecond);

}  // namespace
