#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "MatKeyPointSpline.h"

// A key added to a 50-key camera path (dense solve of the control points plus the arc-length table at 10
// samples a segment): the work of every key drag in the sequence editor. Baseline in the same iteration: a
// 50 × 50 float matrix product, about the solve's order of arithmetic.
namespace {
using Clock = std::chrono::steady_clock;

CMatVector3 PathPoint(int i) {
    return {40.0f * std::cos(0.3f * i), 5.0f + 2.0f * std::sin(0.7f * i), 40.0f * std::sin(0.3f * i) + 3.0f * i};
}

void MatrixProduct(const std::vector<float>& a, const std::vector<float>& b, std::vector<float>& c, int n) {
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) {
            const float v = a[r * n + k];
            for (int col = 0; col < n; ++col) c[r * n + col] += v * b[k * n + col];
        }
}
}  // namespace

static void BM_SplineAddKey50(benchmark::State& state) {
    CMatKeyPointSpline base(CMatKeyPointSpline::KIND_ARC_LENGTH);
    for (int i = 0; i < 49; ++i) base.AddKey(PathPoint(i));
    const int n = 50;
    std::vector<float> a(n * n), b(n * n), c(n * n);
    for (int i = 0; i < n * n; ++i) a[i] = float(i % 7) * 0.5f, b[i] = float(i % 5) * 0.25f;
    double splineSeconds = 0.0, productSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        CMatKeyPointSpline spline = base;
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        spline.AddKey(PathPoint(49));
        const Clock::time_point t1 = Clock::now();
        MatrixProduct(a, b, c, n);
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(spline.GetTotal());
        benchmark::DoNotOptimize(c.data());
        splineSeconds += std::chrono::duration<double>(t1 - t0).count();
        productSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    state.counters["add_key_ms"] = 1e3 * splineSeconds / iterations;
    state.counters["matrix_product_ms"] = 1e3 * productSeconds / iterations;
    state.counters["ratio_vs_product"] = productSeconds > 0.0 ? splineSeconds / productSeconds : 0.0;
}
BENCHMARK(BM_SplineAddKey50)->Unit(benchmark::kMicrosecond);
