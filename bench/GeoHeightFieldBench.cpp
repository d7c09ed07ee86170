/*
 * Times height lookups and ray intersections on one generated terrain. Field() builds it on first
 * use and both benchmarks share it read-only, while their random inputs are prepared before the
 * timed loops.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "GeoHeightField.h"
#include "GeoRay.h"

// Entities ask for their ground height every step; picking and camera collision cast rays each frame.
namespace {
const CGeoHeightField& Field() {
    static const CGeoHeightField field = [] {
        CGeoHeightField f(512, 512);
        f.Generate(40.0f, 0.2f, 2, 1.5f, 12345);
        f.SetSize(512 * 1.4f, 512 * 1.4f);
        return f;
    }();
    return field;
}
}  // namespace

static void BM_GetHeight(benchmark::State& state) {
    const CGeoHeightField& f = Field();
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(0.0f, 512.0f);
    std::vector<std::pair<float, float>> points(4096);
    for (auto& p : points) p = {pos(rng), pos(rng)};
    size_t n = 0;
    for (auto _ : state) {
        const auto& p = points[n++ & 4095];
        benchmark::DoNotOptimize(f.GetHeight(p.first, p.second));
    }
}
BENCHMARK(BM_GetHeight);

// Mouse picks: from a camera 120 units up, slanted rays 2,000 units long onto the terrain.
static void BM_IntersectRay(benchmark::State& state) {
    const CGeoHeightField& f = Field();
    const auto stopLevel = static_cast<uint32_t>(state.range(0));
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> pos(0.0f, f.GetSizeX()), dir(-1.0f, 1.0f);
    std::vector<CGeoRay> rays(1024);
    for (auto& r : rays) {
        const CMatVector3 eye(pos(rng), 120.0f, pos(rng));
        // The direction is scaled to the full length of 2000. Even the flattest case, (1, -0.6, 1)
        // with length about 1.54, drops some 781 units, far more than the eye's 120. Falling those
        // 120 units moves a ray at most 200 units along x or z.
        const CMatVector3 d = CMatVector3(dir(rng), -0.6f, dir(rng)).GetNormalized() * 2000.0f;
        r = CGeoRay(eye, d);
    }
    size_t n = 0, hits = 0;
    for (auto _ : state) {
        const CGeoHeightFieldHit h = f.IntersectRay(rays[n++ & 1023], stopLevel);
        hits += size_t(h.hit);
        benchmark::DoNotOptimize(h);
    }
    // The share of rays that hit, from 0 to 1. The fallback to 1 avoids dividing by zero when no
    // iteration ran.
    state.counters["hit rate"] = benchmark::Counter(double(hits) / double(n ? n : 1));
}
BENCHMARK(BM_IntersectRay)->Arg(0)->Arg(3);
