#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "EdBrushRange.h"

// The falloff border of a 20 × 20-tile brush with range 6 (square root falloff), rebuilt by the brush
// settings whenever size or range change. Baseline in the same iteration: the physical minimum of the same
// result, a breadth-first search from all brush tiles at once over a flat grid that gives every tile within
// the range its step distance and strength.
namespace {
using Clock = std::chrono::steady_clock;

constexpr int kBrush = 20;
constexpr uint16_t kRange = 6;

std::vector<CMatVector2> SquareBrush() {
    std::vector<CMatVector2> offsets;
    for (int y = -kBrush / 2; y < kBrush / 2; ++y)
        for (int x = -kBrush / 2; x < kBrush / 2; ++x) offsets.emplace_back(x * 1.4f, y * 1.4f);
    return offsets;
}

struct SBaseline {
    std::vector<int> distance;
    std::vector<int> queue;
    std::vector<float> strength;
    int border = 0;

    void Run(const std::vector<CMatVector2>& offsets) {
        const int side = kBrush + 2 * kRange + 2, origin = kBrush / 2 + kRange + 1;
        distance.assign(size_t(side * side), -1);
        strength.assign(size_t(side * side), 0.0f);
        queue.clear();
        for (const CMatVector2& o : offsets) {
            const int cell = (CEdBrushRange::ToTile(o.y) + origin) * side + CEdBrushRange::ToTile(o.x) + origin;
            if (distance[size_t(cell)] < 0) distance[size_t(cell)] = 0, queue.push_back(cell);
        }
        border = 0;
        for (size_t head = 0; head < queue.size(); ++head) {
            const int cell = queue[head], d = distance[size_t(cell)];
            if (d > 0) {
                strength[size_t(cell)] = std::sqrt(float(kRange + 1 - d) / float(kRange));
                ++border;
            }
            if (d == kRange) continue;
            for (const int next : {cell - side, cell + side, cell - 1, cell + 1})
                if (distance[size_t(next)] < 0) distance[size_t(next)] = d + 1, queue.push_back(next);
        }
    }
};
}  // namespace

static void BM_BrushRange20Range6(benchmark::State& state) {
    const std::vector<CMatVector2> offsets = SquareBrush();
    CEdBrushRange rim;
    SBaseline baseline;
    double rangeSeconds = 0.0, baselineSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        rim.Compute(kRange, offsets);
        const Clock::time_point t1 = Clock::now();
        baseline.Run(offsets);
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(rim.GetTiles().data());
        benchmark::DoNotOptimize(baseline.strength.data());
        rangeSeconds += std::chrono::duration<double>(t1 - t0).count();
        baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    state.counters["range_ms"] = 1e3 * rangeSeconds / iterations;
    state.counters["bfs_ms"] = 1e3 * baselineSeconds / iterations;
    state.counters["ratio_vs_bfs"] = baselineSeconds > 0.0 ? rangeSeconds / baselineSeconds : 0.0;
    state.counters["tiles"] = double(rim.GetTiles().size());
    state.counters["bfs_tiles"] = double(baseline.border);
}
BENCHMARK(BM_BrushRange20Range6)->Unit(benchmark::kMicrosecond);
