/*
 * Times the processor side of the terrain display, with each baseline run straight after the
 * measured work in the same iteration. Clock readings around the two halves are summed by hand,
 * because the library's own time covers both. Every benchmark builds device, world and terrain in
 * that order: the terrain keeps pointers into the world's heights and layers, and the device
 * stands behind the shared buffer and texture instances. Leaving the function destroys them in
 * reverse, so nothing outlives what it points to.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DspBaseTexturesDX9.h"
#include "DspBufferDX9.h"
#include "DspTexture.h"
#include "DspDeviceRecorder.h"
#include "GeoFrustum.h"
#include "GeoHeightField.h"
#include "MatVector3.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnSectorList.h"

// The terrain display's per-frame preparation at the iso camera's default view and the normal map updates of
// sculpting (one 20 × 20 stroke) and of a map load (the whole grid). Each reports its time over a physical
// baseline in the same iteration: copying the bytes the frame streams (the near vertices), or one pass that
// reads every height sample of the rectangle and writes its texel.
namespace {

constexpr std::uint32_t kDisplayMapSize = 512;

struct SWorld {
    SWorld() : heights(kDisplayMapSize, kDisplayMapSize), layers(kDisplayMapSize * kDisplayMapSize) {
        heights.Generate(40.0f, 0.5f, 4, 1.0f, 7);
        for (std::uint32_t z = 0; z < kDisplayMapSize; ++z)
            for (std::uint32_t x = 0; x < kDisplayMapSize; ++x) {
                // The patch number (64 patches a row) is multiplied modulo 2^32 and its top five
                // bits become the layer, which keeps every value within 0 to 31. Patch 0 gives
                // layer 0, patch 1 gives 19 and patch 2 gives 7, so neighbouring patches differ
                // widely yet every run paints the same map.
                const std::uint32_t patch = ((z / 8) * 64 + x / 8) * 2654435761u;
                layers[z * kDisplayMapSize + x] = static_cast<std::uint8_t>(patch >> 27);
            }
    }
    CGeoHeightField heights;
    std::vector<std::uint8_t> layers;
};

// Buffers and textures over one recording device (no display main: views and bakes are left out).
struct SDevice {
    SDevice() : device(gpu::Caps{}, gpu::PresentParameters{}) {
        CDspBufferDX9::CreateInstance(device);
        CDspBaseTexturesDX9::Create(device, 3000);
    }
    // Undoes the constructor in reverse. The device is a member and so is destroyed only after
    // this body has run.
    ~SDevice() {
        CDspBaseTexturesDX9::Destroy();
        CDspBufferDX9::Destroy();
    }
    gpu::CDspDeviceRecorder device;
};

struct STerrain {
    explicit STerrain(SWorld& world)
        : data(&world.heights, {kDisplayMapSize, kDisplayMapSize, world.layers.data()}),
          display(nullptr, &data) {
        display.SetCellSize(1.0f, 1.0f);
        display.SetMapSize(float(kDisplayMapSize), float(kDisplayMapSize));
        // The 32 ids cover every value the world's layer hash can yield. Weights are set before
        // the triples are sorted, and the display is attached once both are done.
        for (std::uint32_t id = 0; id < 32; ++id) display.SetLayerWeight(id, data.GetLayerCellCount(id));
        display.SortLayerTriples();
        data.AttachDisplay(display);
    }
    // Must stay declared before the display, whose constructor takes its address.
    CTrnData data;
    CTrnDisplay display;
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// One read of every level-0 sample of the rectangle and one texel written per cell.
void BaselineMapPass(const CGeoHeightField& field, const STrnRect& r, std::vector<std::uint32_t>& texels) {
    // The upper edges are exclusive. Texels are indexed by whole map rows, so the vector must hold
    // the full 512 × 512 grid even for a small rectangle.
    for (std::int32_t z = r.z0; z < r.z1; ++z)
        for (std::int32_t x = r.x0; x < r.x1; ++x) {
            float h = field.GetSample(std::uint32_t(x), std::uint32_t(z));
            std::uint32_t bits;
            std::memcpy(&bits, &h, 4);
            texels[std::size_t(z) * kDisplayMapSize + std::size_t(x)] = bits;
        }
    benchmark::DoNotOptimize(texels.data());
}

}  // namespace

static void BM_PrepareFrameIso512(benchmark::State& state) {
    SDevice device;
    SWorld world;
    STerrain terrain(world);
    terrain.display.SetDetailRange(120.0f, 35000);
    // The iso camera's default: 62 units from the target, pitched down by 46 degrees.
    const float pitch = 46.0f * 3.14159265f / 180.0f;
    const CMatVector3 target(256.0f, world.heights.GetHeight(256.0f, 256.0f), 256.0f);
    // The eye sits about 44.6 units above the target and 43.1 behind it on z, which puts it 62
    // units away.
    const CMatVector3 eye(target.x, target.y + 62.0f * std::sin(pitch), target.z - 62.0f * std::cos(pitch));
    const CGeoFrustum frustum(1.0f, 2000.0f, eye, target, CMatVector3(0.0f, 1.0f, 0.0f), 1.2f, 16.0f / 9.0f);
    CTrnSectorList visible(256);
    // Room for 105,000 vertices of 16 bytes; the copy in the loop has no bounds check and relies
    // on the near batches staying within that.
    std::vector<std::uint8_t> source(3u * 35000u * 16u, 1), copy(source.size());
    double engine = 0.0, baseline = 0.0;
    for (auto _ : state) {
        visible.Clear();
        const auto t0 = std::chrono::steady_clock::now();
        terrain.data.CollectVisible(frustum, visible, 2000.0f);
        terrain.display.PrepareFrame(&visible, 2000.0f);
        const auto t1 = std::chrono::steady_clock::now();
        std::size_t bytes = 0;
        // The copy follows what the frame really streams: 10,000 near vertices make it 160,000
        // bytes.
        for (const CTrnNearBatch& b : terrain.display.GetNearBatches()) bytes += std::size_t(b.vertexCount) * 16u;
        std::memcpy(copy.data(), source.data(), bytes);
        benchmark::DoNotOptimize(copy.data());
        const auto t2 = std::chrono::steady_clock::now();
        engine += Seconds(t0, t1);
        baseline += Seconds(t1, t2);
    }
    state.counters["ratio_vs_memcpy"] = baseline > 0.0 ? engine / baseline : 0.0;
    state.counters["memcpy_ms"] = 1000.0 * baseline / double(state.iterations());
    state.counters["near"] = terrain.display.GetStatistics().words[3];
    state.counters["far"] = terrain.display.GetStatistics().words[4];
}
BENCHMARK(BM_PrepareFrameIso512)->Unit(benchmark::kMillisecond);

static void NormalMapBench(benchmark::State& state, std::int32_t side) {
    SDevice device;
    SWorld world;
    STerrain terrain(world);
    std::vector<std::uint32_t> texels(kDisplayMapSize * kDisplayMapSize);
    SDspTextureLock lock;
    // A trial lock before the loop turns an unusable normal map into a reported error instead of a
    // meaningless time.
    if (!terrain.display.GetNormalMap()->Lock(lock)) {
        state.SkipWithError(("the normal map cannot be locked, handle " + std::to_string(terrain.display.GetNormalMap()->GetHandle())).c_str());
        return;
    }
    terrain.display.GetNormalMap()->Unlock();
    double engine = 0.0, baseline = 0.0;
    std::int32_t x = 100;
    for (auto _ : state) {
        const STrnRect rect = side == std::int32_t(kDisplayMapSize) ? STrnRect{0, 0, side, side}
                                                                    : STrnRect{x, 200, x + side, 200 + side};
        // The stroke starts at 100, moves on by 3 up to 400 and then returns to 100, so a 20-cell
        // rectangle ends at 420 at most and stays on the map.
        x = x < 400 ? x + 3 : 100;
        const auto t0 = std::chrono::steady_clock::now();
        terrain.display.UpdateNormalMap(&terrain.data, rect);
        const auto t1 = std::chrono::steady_clock::now();
        BaselineMapPass(world.heights, rect, texels);
        const auto t2 = std::chrono::steady_clock::now();
        engine += Seconds(t0, t1);
        baseline += Seconds(t1, t2);
    }
    state.counters["ratio_vs_pass"] = baseline > 0.0 ? engine / baseline : 0.0;
    state.counters["pass_ms"] = 1000.0 * baseline / double(state.iterations());
}

static void BM_NormalMapStroke20(benchmark::State& state) { NormalMapBench(state, 20); }
BENCHMARK(BM_NormalMapStroke20)->Unit(benchmark::kMicrosecond);

// A side equal to the map size selects the fixed full rectangle, so the moving start has no effect
// here.
static void BM_NormalMapWhole512(benchmark::State& state) {
    NormalMapBench(state, std::int32_t(kDisplayMapSize));
}
BENCHMARK(BM_NormalMapWhole512)->Unit(benchmark::kMillisecond);
