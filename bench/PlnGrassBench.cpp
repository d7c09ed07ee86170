#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "DspBufferDX9.h"
#include "DspDeviceRecorder.h"
#include "GeoHeightField.h"
#include "MatRandom.h"
#include "PlnGrassNode.h"
#include "TrnMain.h"

// Grass of a 512 × 512 world, three layers with patchy density: rebuilding every sector of the three windows
// (what the grass visual does on every grass-edit stroke) and scrolling the windows by one sector. Each is timed
// beside a baseline in the same iteration: the same blade count placed by the bare loop (two random draws and four
// 32-byte vertex writes per blade, no ground or colour look-ups), so the ratio holds on a loaded machine.
namespace {

constexpr std::uint32_t kGrassMapSize = 512;

struct SBuffers {
    SBuffers() : device(gpu::Caps{}, gpu::PresentParameters{}) { CDspBufferDX9::CreateInstance(device); }
    ~SBuffers() { CDspBufferDX9::Destroy(); }
    gpu::CDspDeviceRecorder device;
};

struct SGrassWorld {
    SGrassWorld()
        : heights(kGrassMapSize, kGrassMapSize),
          layers(kGrassMapSize * kGrassMapSize, 0),
          mask(kGrassMapSize * kGrassMapSize / 32, 0xFFFFFFFFu) {
        heights.Generate(40.0f, 0.5f, 4, 1.0f, 7);
        terrain.Create(&heights, {kGrassMapSize, kGrassMapSize, layers.data()});
        for (std::uint32_t l = 0; l < 3; ++l) {
            density[l].resize(128 * 128);
            // Patches of 4 × 4 density cells, a third of them bare, the rest 20 % to 100 %.
            for (std::uint32_t z = 0; z < 128; ++z)
                for (std::uint32_t x = 0; x < 128; ++x) {
                    const std::uint32_t h = (((z / 4) * 32 + x / 4) * 2654435761u + l * 40503u) >> 24;
                    density[l][z * 128 + x] = h % 3 == 0 ? 0 : std::uint8_t(20 + h % 81);
                }
            nodes[l] = std::make_unique<CPlnGrassNode>(
                &terrain, "grass01.dds", SPlnDensityMap{density[l].data(), 128, 128},
                SPlnGrassMask{mask.data(), kGrassMapSize, kGrassMapSize}, nullptr, nullptr);
            nodes[l]->GetMaterial().Parameters().fadeStart = 95.0f;
            nodes[l]->GetMaterial().Parameters().fadeEnd = 120.0f;
            nodes[l]->RebuildTemplates();
        }
    }
    std::uint64_t Blades() const {
        std::uint64_t n = 0;
        for (const auto& node : nodes)
            for (const auto& s : node->GetSectors()) n += s->GetBladeCount();
        return n;
    }

    CGeoHeightField heights;
    std::vector<std::uint8_t> layers;
    std::vector<std::uint32_t> mask;
    std::vector<std::uint8_t> density[3];
    CTrnMain terrain;
    std::unique_ptr<CPlnGrassNode> nodes[3];
};

CMatMatrix43 CameraAt(float x, float z) {
    CMatMatrix43 m;
    m.t = {x, 40.0f, z};
    return m;
}

// The bare placement of n blades.
double BaselineSeconds(std::uint64_t blades, std::vector<SGrassVertex>& out) {
    const auto start = std::chrono::steady_clock::now();
    CMatRandom random(1, CPlnGrassSector::kMultiplier);
    out.resize(4 * 64);
    for (std::uint64_t k = 0; k < blades; ++k) {
        const float x = random.GetFloat() * 2.0f, z = random.GetFloat() * 2.0f;
        SGrassVertex* v = &out[(k % 64) * 4];
        for (int i = 0; i < 4; ++i) {
            v[i].x = x;
            v[i].y = 0.0f;
            v[i].z = z;
            v[i].terrainColor = v[i].bladeColor = 0xFF808080u;
        }
    }
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

static void BM_GrassRebuildAll512(benchmark::State& state) {
    SBuffers buffers;
    SGrassWorld world;
    for (auto& node : world.nodes) node->Update(CameraAt(256.0f, 256.0f));
    const std::uint64_t blades = world.Blades();
    std::vector<SGrassVertex> scratch;
    double engine = 0.0, baseline = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (auto& node : world.nodes) node->RebuildAll();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        engine += seconds;
        baseline += BaselineSeconds(blades, scratch);
        state.SetIterationTime(seconds);
    }
    state.counters["blades"] = double(blades);
    state.counters["baseline_ms"] = 1000.0 * baseline / double(state.iterations());
    state.counters["ratio_vs_baseline"] = engine / baseline;
}
BENCHMARK(BM_GrassRebuildAll512)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_GrassScrollOneSector(benchmark::State& state) {
    SBuffers buffers;
    SGrassWorld world;
    float x = 200.0f;
    for (auto& node : world.nodes) node->Update(CameraAt(x, 256.0f));
    std::vector<SGrassVertex> scratch;
    double engine = 0.0, baseline = 0.0;
    std::uint64_t built = 0;
    for (auto _ : state) {
        // One sector along x; back to the start now and then (that step rebuilds everything and is not timed).
        x += 2.0f;
        if (x > 300.0f) {
            state.PauseTiming();
            x = 200.0f;
            for (auto& node : world.nodes) node->Update(CameraAt(x, 256.0f));
            state.ResumeTiming();
            x += 2.0f;
        }
        const auto start = std::chrono::steady_clock::now();
        for (auto& node : world.nodes) node->Update(CameraAt(x, 256.0f));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        engine += seconds;
        // A new column of count sectors per layer, at the map's mean blade count per sector.
        const std::uint64_t blades = 3 * std::uint64_t(world.nodes[0]->GetWindowSize()) * world.Blades() /
                                     (3 * world.nodes[0]->GetSectors().size());
        built += blades;
        baseline += BaselineSeconds(blades, scratch);
        state.SetIterationTime(seconds);
    }
    state.counters["blades"] = double(built) / double(state.iterations());
    state.counters["baseline_ms"] = 1000.0 * baseline / double(state.iterations());
    state.counters["ratio_vs_baseline"] = engine / baseline;
}
BENCHMARK(BM_GrassScrollOneSector)->UseManualTime()->Unit(benchmark::kMillisecond);
