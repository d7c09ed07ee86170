#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchRecordingDisplay.h"
#include "BenchVisScene.h"
#include "DrwScene.h"
#include "DspBaseMainDX9.h"
#include "DspEglContext.h"
#include "DspRecordingSystem.h"
#include "DspTestDoubles.h"
#include "FmtTreeKitFile.h"
#include "IDrwScene.h"
#include "PlnMain.h"
#include "PlnNode.h"
#include "SceDAQ.h"

// A forest in the editor's frame: 2,000 trees (one pine of four levels, 900 leaves at full detail) on a
// jittered grid over 160 × 160 units around the middle of the visualisation benchmarks' 512 × 512 map, seen by
// the iso camera at its default step, so near trees draw whole, farther ones lower levels and the farthest
// their billboards. Every iteration times the frame (Update, PrepareFrame, Render) with the forest and, as its
// baseline, the same frame with every tree hidden: the map as the empty-map frame benchmark draws it. The
// difference is the plant share.
//
// BM_ForestGL draws on llvmpipe through EGL and waits for each picture (glFinish); BM_ForestRecording runs
// the same frames on the recording device with its call log off: their CPU time alone.
namespace bv = benchvis;

namespace {

constexpr int kTrees = 2000;
constexpr float kForestSide = 160.0f;

// The pine and its two textures beside it in the data root.
std::string WriteForestTree(const std::filesystem::path& root) {
    FmtImage image;
    image.width = image.height = 64;
    for (std::uint32_t i = 0; i < 64u * 64u; ++i) {
        const bool leaf = ((i % 64) / 8 + (i / 64) / 8) % 2 == 0;
        image.rgba.insert(image.rgba.end(), {40, std::uint8_t(leaf ? 140 : 90), 30, std::uint8_t(leaf ? 255 : 0)});
    }
    bv::Write(root / "trees/forest_pine_leaves.tga", FmtWriteTga(image, true));
    bv::Write(root / "trees/forest_pine_bark.tga", FmtWriteTga(image, true));
    FmtTreeKitTree pine;
    pine.branchTexture = "forest_pine_bark.tga";
    pine.compositeTexture = "forest_pine_leaves.tga";
    pine.trunkHeight = 7.0f;
    pine.trunkRadius = 0.25f;
    pine.crownRadius[0] = pine.crownRadius[2] = 1.8f;
    pine.crownRadius[1] = 4.0f;
    pine.branchSides = {10, 7, 5, 4};
    pine.leaves = {900, 450, 220, 110};
    pine.leafSize = 0.9f;
    const std::filesystem::path file = root / "trees/forest_pine.spt";
    bv::Write(file, FmtWriteTreeKitFile(pine));
    return file.string();
}

// The trees as the object visual places them: plant nodes in the root's scene and its spatial tree, on the
// ground. They leave the tree and go before the root.
struct SForest {
    SForest(CVisMain& vis, const std::string& file) : scene(*vis.GetScene()) {
        const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        const float middle = bv::kMapSize * CGdWorld::kCellSize * 0.5f;
        const int side = int(std::ceil(std::sqrt(float(kTrees))));
        const float step = kForestSide / float(side);
        std::uint32_t seed = 4711;
        for (int i = 0; i < kTrees; ++i) {
            auto jitter = [&seed, step] {
                seed = seed * 1664525u + 1013904223u;
                return (float(seed >> 8) / float(1u << 24) - 0.5f) * step * 0.8f;
            };
            CMatMatrix43 m;
            m.t.x = middle - kForestSide / 2 + (float(i % side) + 0.5f) * step + jitter();
            m.t.z = middle - kForestSide / 2 + (float(i / side) + 0.5f) * step + jitter();
            m.t.y = world.GetHeight(m.t.x, m.t.z);
            auto node = std::make_unique<CPlnNode>(file, 1, vis.GetTreeWind(), &scene);
            node->SetTransform(m);
            trees.push_back(std::move(node));
        }
        Show(true);
    }
    ~SForest() { Show(false); }
    // Into the spatial tree or out of it: hidden trees cost the frame nothing.
    void Show(bool on) {
        if (on == shown) return;
        for (auto& node : trees) {
            if (on)
                scene.GetDAQ().AddElement(node.get(), 0, node->GetVolumes().GetBBox(CDrwVolumes::Draw));
            else
                scene.GetDAQ().DeleteElement(node.get(), 0);
        }
        shown = on;
    }
    IDrwScene& scene;
    bool shown = false;
    std::vector<std::unique_ptr<CPlnNode>> trees;
};

// Quads queued in the billboard batches this frame.
std::uint32_t ForestBillboards() {
    std::uint32_t n = 0;
    if (const CPlnMain* main = CPlnMain::GetMain())
        for (const SPlnBillboardBatch& batch : main->GetBatches()) n += batch.count;
    return n;
}

// Every iteration times one forest frame and one empty frame, each after an untimed frame of its own kind
// (the frame after the trees come or go also redoes the terrain's light map under them), closed by `finish`.
template <typename FFinish>
void RunForest(benchmark::State& state, bv::SScene& scene, SForest& forest, FFinish finish) {
    double withTrees = 0.0, without = 0.0, cpuWith = 0.0, cpuWithout = 0.0;
    std::uint32_t drawn = 0, billboards = 0;
    auto timed = [&](double& wall, double& cpu) {
        scene.Frame();
        finish();
        const double c0 = bv::ThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        scene.Frame();
        finish();
        const double seconds = bv::Seconds(t0, std::chrono::steady_clock::now());
        wall += seconds;
        cpu += bv::ThreadCpuSeconds() - c0;
        return seconds;
    };
    for (auto _ : state) {
        forest.Show(true);
        const double seconds = timed(withTrees, cpuWith);
        drawn = scene.vis->GetFrameStatistics()[0];
        billboards = ForestBillboards();
        forest.Show(false);
        timed(without, cpuWithout);
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["forest_ms"] = 1000.0 * withTrees / n;
    state.counters["empty_ms"] = 1000.0 * without / n;
    state.counters["plant_ms"] = 1000.0 * (withTrees - without) / n;
    state.counters["ratio_vs_empty"] = without > 0.0 ? withTrees / without : 0.0;
    state.counters["plant_cpu_ms"] = 1000.0 * (cpuWith - cpuWithout) / n;
    state.counters["nodes"] = drawn;
    state.counters["billboard_quads"] = billboards;
}

}  // namespace

static void BM_ForestGL(benchmark::State& state) {
    bv::SFolder folder;
    gpu::CDspEglContext context;
    if (const std::string error = bv::OpenGlDisplay(context); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        bv::SScene scene(folder.dir.Path());
        {
            SForest forest(*scene.vis, WriteForestTree(folder.dir.Path()));
            for (int i = 0; i < 3; ++i) scene.Frame();  // trees loaded, instances made, batches grown
            RunForest(state, scene, forest, [] { glFinish(); });
            // To look at what was timed: KV2_BENCH_GRAB=<file.png> saves a 1024 × 720 shot of the forest.
            if (const char* grab = std::getenv("KV2_BENCH_GRAB")) {
                forest.Show(true);
                scene.vis->TakeScreenshotNamed(*scene.camera, grab, 1024, 720);
            }
        }
    }
    DestroyDisplay();
}
BENCHMARK(BM_ForestGL)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

static void BM_ForestRecording(benchmark::State& state) {
    bv::SFolder folder;
    SBenchRecordingDisplay display(0x300, bv::kWidth, bv::kHeight, false, true);
    {
        bv::SScene scene(folder.dir.Path());
        {
            SForest forest(*scene.vis, WriteForestTree(folder.dir.Path()));
            for (int i = 0; i < 3; ++i) scene.Frame();
            RunForest(state, scene, forest, [] {});
        }
    }
}
BENCHMARK(BM_ForestRecording)->Unit(benchmark::kMillisecond)->UseManualTime();
