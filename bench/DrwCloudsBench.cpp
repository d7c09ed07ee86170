/*
 * Measures how long the clouds take to build their quads, against a plain memory copy of the same
 * size. Textures, layers and both copy buffers are prepared once, then each iteration times the
 * build and the copy back to back. The sums become per-iteration averages and a ratio.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "DrwAtmosphere.h"
#include "DrwBatchRenderer.h"
#include "DrwClouds.h"
#include "MatRandom.h"

// The cloud system's per-frame quad building for four layers of 1,000 live puffs, beside a memcpy of the same
// 4,000 × 6 × 48 vertex bytes in the same iteration (ratio_vs_memcpy; goal: BuildQuads ≤ 0.4 ms).
static void BM_BuildQuads(benchmark::State& state) {
    CDrwAtmosphere atmosphere(64, 32);
    CMatRandom random(1, 0xEA8965F5u);
    CDrwClouds clouds(atmosphere, random);
    for (int i = 0; i < 4; ++i) clouds.AddTexture("cloud" + std::to_string(i) + ".tga");
    for (std::uint32_t k = 0; k < CDrwClouds::kLayers; ++k) {
        SDrwCloudParameters p;
        p.avgNumClouds = 1000.0f;
        p.displaySizeMin = 50.0f;
        p.displaySizeMax = 200.0f;
        // The height bands adjoin: 500 to 700 for layer 0, up to 1100 to 1300 for layer 3.
        p.displayHeightMin = 500.0f + 200.0f * float(k);
        p.displayHeightMax = 700.0f + 200.0f * float(k);
        const SDrwCloudSprite sprites[4] = {
            {0, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f}, {1, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f},
            {2, 0.8f, 0.0f, 0.5f, 0.5f, 1.0f}, {3, 0.6f, 0.5f, 0.5f, 1.0f, 1.0f}};
        clouds.GetLayer(k).SetTarget(p, 0.0f);
        clouds.GetLayer(k).SetSprites(sprites);
        // Reset runs after the layer has its parameters and sprites.
        clouds.GetLayer(k).Reset();
    }
    const std::size_t bytes = 4000 * 6 * sizeof(CDrwClouds::SVertex);
    // Filling both vectors here touches their memory before the first timed copy.
    std::vector<unsigned char> source(bytes, 1), target(bytes);
    double engine = 0.0, baseline = 0.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto a = Clock::now();
        clouds.BuildQuads();
        const auto b = Clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        // Without these two barriers the compiler could drop the copy, as nothing reads the
        // target.
        benchmark::ClobberMemory();
        const auto c = Clock::now();
        engine += std::chrono::duration<double>(b - a).count();
        baseline += std::chrono::duration<double>(c - b).count();
    }
    const double n = double(state.iterations());
    // The benchmark's own time spans build and copy together; this counter holds the build alone.
    state.counters["build_ms"] = 1e3 * engine / n;
    state.counters["memcpy_ms"] = 1e3 * baseline / n;
    state.counters["ratio_vs_memcpy"] = baseline > 0.0 ? engine / baseline : 0.0;
}
BENCHMARK(BM_BuildQuads)->Unit(benchmark::kMillisecond);
