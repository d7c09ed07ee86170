#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "DspBufferDX9.h"
#include "DspDeviceRecorder.h"
#include "GeoHeightField.h"
#include "TrnData.h"
#include "TrnDisplay.h"

// The terrain data of a 512 × 512 world with 32 layers: building the tree and filing every leaf's triangles
// (256 leaves), and the height refresh the sculpting path runs on every mouse move.
namespace {

struct SSectorWorld {
    SSectorWorld() : heights(512, 512), layers(512u * 512u) {
        heights.Generate(40.0f, 0.5f, 4, 1.0f, 7);
        for (std::uint32_t z = 0; z < 512; ++z)
            for (std::uint32_t x = 0; x < 512; ++x) {
                // Painted patches of 8 × 8 cells, each one of the 32 layers picked by a hash of the patch.
                const std::uint32_t patch = ((z / 8) * 64 + x / 8) * 2654435761u;
                layers[z * 512 + x] = static_cast<std::uint8_t>(patch >> 27);
            }
    }
    CGeoHeightField heights;
    std::vector<std::uint8_t> layers;
};

struct SSectorBuffers {
    SSectorBuffers() : device(gpu::Caps{}, gpu::PresentParameters{}) {
        CDspBufferDX9::CreateInstance(device);
    }
    ~SSectorBuffers() { CDspBufferDX9::Destroy(); }
    gpu::CDspDeviceRecorder device;
};

}  // namespace

static void BM_TerrainDataAndAttach512(benchmark::State& state) {
    SSectorBuffers buffers;
    SSectorWorld world;
    const STrnLayerGrid grid{512, 512, world.layers.data()};
    for (auto _ : state) {
        CTrnData data(&world.heights, grid);
        CTrnDisplay display(nullptr, &data);
        for (std::uint32_t id = 0; id < 32; ++id) display.SetLayerWeight(id, data.GetLayerCellCount(id));
        display.SortLayerTriples();
        data.AttachDisplay(display);
        benchmark::DoNotOptimize(data.GetRoots().data());
    }
}
BENCHMARK(BM_TerrainDataAndAttach512)->Unit(benchmark::kMillisecond);

static void BM_TerrainBrushHeights(benchmark::State& state) {
    SSectorBuffers buffers;
    SSectorWorld world;
    CTrnData data(&world.heights, {512, 512, world.layers.data()});
    CTrnDisplay display(nullptr, &data);
    data.AttachDisplay(display);
    std::int32_t x = 100;
    for (auto _ : state) {
        // A 20 × 20-cell stroke step grown by one cell, moving along like the brush.
        data.UpdateHeights({x - 1, 200 - 1, x + 21, 221});
        x = x < 400 ? x + 3 : 100;
    }
}
BENCHMARK(BM_TerrainBrushHeights)->Unit(benchmark::kMicrosecond);
