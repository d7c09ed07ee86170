#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "BaseTimer.h"
#include "BenchRealisticMap.h"
#include "BenchVisScene.h"
#include "CnkFileInput.h"
#include "DspBaseMain.h"
#include "DspView.h"
#include "EdCameraManager.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "LogMapFile.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "SampleData.h"
#include "VisMain.h"

// The editor's Open of a realistic 1024 × 1024 map on the generated sample root, headless on llvmpipe (EGL):
// the calls the view's Open makes (the map file read into a new world, the visualisation root built on it, the
// editor camera made) and its first frame drawn and finished. Baseline in the same iteration: the world load
// alone, the first of those steps. `ratio_vs_world_load` is the whole road over it; goal at most 2.0. The old
// map's teardown is not timed (as in the map load benchmarks).
namespace bv = benchvis;

namespace {
constexpr int kOpenMapSize = 1024;

struct SOpenRoad {
    CLogTriggerEditor trigger{10.0f};
    std::unique_ptr<CLogTypeBase> logic;
    std::unique_ptr<CVisMain> vis;
    std::unique_ptr<CEdCameraManager> camera;

    // As the view's map replacement: the visualisation root with the editor's settings, then its camera over the
    // map's middle.
    void Build(CDspView* view) {
        vis = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        vis->SetAutoLighting(false);
        vis->SetFarDistance(1000.0f);
        const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
        camera = std::make_unique<CEdCameraManager>(
            view, CMatVector3(world->GetWorldSizeXMeter() * 0.5f, 30.0f, world->GetWorldSizeYMeter() * 0.5f));
    }
    // One frame as the view's timer draws it, waited for. With `passes`, each step's time goes there.
    void Frame(bv::SPassTimes* passes = nullptr) {
        CDspBaseMain& display = *DspGetDisplay();
        bool reset = false;
        if (!display.GetValidDevice(reset)) return;
        CBaseTimer::GetInstance().Update();
        if (passes) {
            passes->Mark("update");
            vis->SetPassTrace([passes](const std::string& step) { passes->Mark(step); });
        }
        vis->Update();
        if (passes) passes->Mark("camera and prepare");
        camera->UpdateFrame(vis.get());
        if (passes) passes->Mark("end frame");
        display.EndFrame();
        glFinish();
        if (passes) {
            passes->EndFrame();
            vis->SetPassTrace({});
        }
    }
    void TearDown() {
        camera.reset();
        vis.reset();
        logic.reset();
    }
};
}  // namespace

static void BM_OpenMap1024(benchmark::State& state) {
    bv::SFolder folder;
    SampleGenerate(folder.dir.Path());
    const std::string path = (folder.dir / "realistic.map").string();
    {
        CLogTriggerEditor trigger{10.0f};
        CLogTypeEditorEmptyMap logic(&trigger, kOpenMapSize, kOpenMapSize, 0);
        benchmap::PaintRealisticWorld(*CGdIdAdministration::GetInstance().GetWorld(), kOpenMapSize);
        LogSaveMapFile(logic, path, 1);
    }
    gpu::CDspEglContext context;
    if (const std::string error = bv::OpenGlDisplay(context); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    CDspView* view = nullptr;
    {
        VisWorldGuard guard;
        view = DspGetDisplay()->CreateView("view", -1, 0);
        view->SetViewport(0, 0, bv::kWidth, bv::kHeight);
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        // The editor has drawn its start map before any Open.
        {
            SOpenRoad start;
            start.logic = std::make_unique<CLogTypeEditorEmptyMap>(&start.trigger, 256, 256, 0);
            start.Build(view);
            start.Frame();
            start.TearDown();
        }
        // Where the first frame's time goes: KV2_BENCH_PASSES=1 prints each step's wall and CPU time;
        // KV2_BENCH_PASSES=next prints the next frame's instead, to tell a step's first use from its every frame.
        bv::SPassTimes passes;
        const char* passesSetting = std::getenv("KV2_BENCH_PASSES");
        const bool tracePasses = passesSetting != nullptr;
        const bool traceNext = tracePasses && std::string(passesSetting) == "next";
        double worldSeconds = 0.0, visSeconds = 0.0, frameSeconds = 0.0, nextSeconds = 0.0;
        for (auto _ : state) {
            SOpenRoad open;
            const auto t0 = std::chrono::steady_clock::now();
            {
                CCnkFileInput reader(path);
                open.logic = std::make_unique<CLogTypeEditorLoadMap>(&open.trigger, &reader, nullptr);
            }
            const auto t1 = std::chrono::steady_clock::now();
            open.Build(view);
            const auto t2 = std::chrono::steady_clock::now();
            open.Frame(tracePasses && !traceNext ? &passes : nullptr);
            const auto t3 = std::chrono::steady_clock::now();
            state.SetIterationTime(bv::Seconds(t0, t3));
            worldSeconds += bv::Seconds(t0, t1);
            visSeconds += bv::Seconds(t1, t2);
            frameSeconds += bv::Seconds(t2, t3);
            // The next frame, for what of the first is the frame's own cost (not part of the Open).
            open.Frame(traceNext ? &passes : nullptr);
            nextSeconds += bv::Seconds(t3, std::chrono::steady_clock::now());
            open.TearDown();
        }
        const double n = double(state.iterations());
        state.counters["world_load_ms"] = 1e3 * worldSeconds / n;
        state.counters["vis_build_ms"] = 1e3 * visSeconds / n;
        state.counters["first_frame_ms"] = 1e3 * frameSeconds / n;
        state.counters["next_frame_ms"] = 1e3 * nextSeconds / n;
        state.counters["ratio_vs_world_load"] =
            worldSeconds > 0.0 ? (worldSeconds + visSeconds + frameSeconds) / worldSeconds : 0.0;
        if (tracePasses) passes.Print(state.iterations());
        view->Release();
        CBaseTimer::GetInstance().ClearFixedDelta();
    }
    DestroyDisplay();
}
BENCHMARK(BM_OpenMap1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
