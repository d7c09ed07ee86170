#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "DspBufferDX9.h"
#include "DspDeviceRecorder.h"
#include "GeoHeightField.h"
#include "TrnDecalNodeDynamic.h"
#include "TrnDecalNodeStatic.h"

// Terrain decals over a hilly 512 × 512 field (recording device buffers, no display): the change test of an
// unchanged static decal (run on every update), a 16 × 16-cell static rebuild, and a dynamic decal's refill of its
// 256 heights after a one-cell move. Each is timed beside a memcpy of the bytes it writes, in the same iteration.
namespace {

constexpr std::uint32_t kDecalMapSize = 512;
constexpr int kInner = 1000;  // updates per timed batch (the figures per update are counters)

struct SDecalBuffers {
    SDecalBuffers() : device(gpu::Caps{}, gpu::PresentParameters{}) { CDspBufferDX9::CreateInstance(device); }
    ~SDecalBuffers() { CDspBufferDX9::Destroy(); }
    gpu::CDspDeviceRecorder device;
};

struct SField {
    SField() : heights(kDecalMapSize, kDecalMapSize) { heights.Generate(40.0f, 0.5f, 4, 1.0f, 7); }
    CGeoHeightField heights;
};

CMatMatrix43 DecalBox(float cells, float x) {
    CMatMatrix43 box;
    box.SetRows({cells * 0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, cells * 0.5f});
    box.t = {x, 0.0f, 200.5f};
    return box;
}

// Seconds for `repeat` copies of `bytes` bytes between two buffers that stay in cache.
double CopySeconds(std::size_t bytes, int repeat, std::vector<char>& from, std::vector<char>& to) {
    from.resize(bytes);
    to.resize(bytes);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) {
        from[0] = char(i);
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using Clock = std::chrono::steady_clock;

}  // namespace

// The draw volume (six floats and a four-float sphere) is what an unchanged decal writes.
static void BM_StaticDecalChangeTest(benchmark::State& state) {
    SDecalBuffers buffers;
    SField field;
    CTrnDecalNodeStatic node(&field.heights, nullptr, nullptr, DecalBox(8.0f, 200.5f), nullptr, nullptr);
    const std::uint32_t builds = node.GetBuildCount();
    std::vector<char> a, b;
    double engine = 0.0, baseline = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kInner; ++i) node.UpdateVolumes();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        engine += seconds;
        baseline += CopySeconds(40, kInner, a, b);
        state.SetIterationTime(seconds);
    }
    if (node.GetBuildCount() != builds) state.SkipWithError("the unchanged decal was rebuilt");
    state.counters["ns_per_update"] = 1e9 * engine / double(state.iterations() * kInner);
    state.counters["ratio_vs_memcpy"] = engine / baseline;
}
BENCHMARK(BM_StaticDecalChangeTest)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Alternating between two placements a tenth of a cell apart, every update rebuilds 17 × 17 vertices and 16 × 16
// cells of indices (kept on the CPU and uploaded: written twice).
static void BM_StaticDecalRebuild16(benchmark::State& state) {
    SDecalBuffers buffers;
    SField field;
    CTrnDecalNodeStatic node(&field.heights, nullptr, nullptr, DecalBox(16.0f, 200.0f), nullptr, nullptr);
    std::vector<char> a, b;
    double engine = 0.0, baseline = 0.0;
    std::size_t bytes = 0;
    int flip = 0;
    constexpr int kBuilds = 50;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kBuilds; ++i) {
            node.SetDecalBox(DecalBox(16.0f, (flip ^= 1) ? 200.1f : 200.0f));
            node.UpdateVolumes();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        bytes = 2 * (node.GetBuiltVertices().size() * sizeof(CTrnDecalNodeStatic::SDecalVertex) +
                     node.GetBuiltIndices().size() * sizeof(std::uint16_t));
        engine += seconds;
        baseline += CopySeconds(bytes, kBuilds, a, b);
        state.SetIterationTime(seconds);
    }
    state.counters["us_per_build"] = 1e6 * engine / double(state.iterations() * kBuilds);
    state.counters["vertices"] = double(node.GetBuiltVertices().size());
    state.counters["bytes"] = double(bytes);
    state.counters["ratio_vs_memcpy"] = engine / baseline;
}
BENCHMARK(BM_StaticDecalRebuild16)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A 15-cell dynamic decal stepping one cell back and forth: each update refills its 256 heights (1 KB).
static void BM_DynamicDecalRefill256(benchmark::State& state) {
    SDecalBuffers buffers;
    SField field;
    CTrnDecalNodeDynamic node(&field.heights, static_cast<CDspTexture*>(nullptr), 14.5f, nullptr, nullptr);
    CMatMatrix43 at;
    at.t = {200.0f, 0.0f, 200.0f};
    node.SetTransform(at);
    std::vector<char> a, b;
    double engine = 0.0, baseline = 0.0;
    int flip = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kInner; ++i) {
            at.t.x = (flip ^= 1) ? 201.0f : 200.0f;
            node.SetTransform(at);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        engine += seconds;
        baseline += CopySeconds(256 * sizeof(float), kInner, a, b);
        state.SetIterationTime(seconds);
    }
    if (node.GetCells() != 15) state.SkipWithError("not the 15-cell mesh");
    state.counters["ns_per_update"] = 1e9 * engine / double(state.iterations() * kInner);
    state.counters["ratio_vs_memcpy"] = engine / baseline;
}
BENCHMARK(BM_DynamicDecalRefill256)->UseManualTime()->Unit(benchmark::kMicrosecond);
