#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchRecordingDisplay.h"
#include "BenchVisScene.h"
#include "DspBaseMainDX9.h"
#include "DspEglContext.h"
#include "DspRecordingSystem.h"
#include "DspTestDoubles.h"

// One whole frame of the visualisation root (PrepareFrame and Render) as the editor draws it: a 1280 × 720
// back buffer, a 512 × 512 map with 32 layers painted in 8 × 8-cell patches and a hill in the middle, seen by
// the iso camera at its default step (62 units, pitched 46° down), shadow map and water off.
//
// BM_FrameGL draws on llvmpipe through EGL and waits for the picture (glFinish). Its baseline in the same
// iteration is the physical floor of filling such a frame with textures: one draw over a 1280 × 720 sRGB
// target with eight trilinear samples of a mip-mapped texture per pixel. BM_FrameRecording is the same frame
// on the recording device: the CPU time of the frame alone.
namespace bv = benchvis;

static void BM_FrameGL(benchmark::State& state) {
    bv::SFolder folder;
    gpu::CDspEglContext context;
    if (const std::string error = bv::OpenGlDisplay(context); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        bv::SScene scene(folder.dir.Path());
        bv::STexturedFill fill(*DspGetDisplay()->GetDevice());
        fill.Draw();  // compiles its program
        // Where a frame's time goes: KV2_BENCH_PASSES=1 prints each drawing step's wall and CPU time.
        bv::SPassTimes passes;
        const bool tracePasses = std::getenv("KV2_BENCH_PASSES") != nullptr;
        if (tracePasses) scene.vis->SetPassTrace([&passes](const std::string& step) { passes.Mark(step); });
        double frame = 0.0, baseline = 0.0, frameCpu = 0.0, baselineCpu = 0.0, mainCpu = 0.0;
        for (auto _ : state) {
            const double m0 = bv::ThreadCpuSeconds();
            const double c0 = bv::ProcessCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            scene.Frame();
            if (tracePasses) passes.EndFrame();
            glFinish();
            const auto t1 = std::chrono::steady_clock::now();
            const double c1 = bv::ProcessCpuSeconds();
            mainCpu += bv::ThreadCpuSeconds() - m0;
            fill.Draw();
            const auto t2 = std::chrono::steady_clock::now();
            frame += bv::Seconds(t0, t1);
            baseline += bv::Seconds(t1, t2);
            frameCpu += c1 - c0;
            baselineCpu += bv::ProcessCpuSeconds() - c1;
        }
        state.counters["ratio_vs_fill"] = baseline > 0.0 ? frame / baseline : 0.0;
        state.counters["fill_ms"] = 1000.0 * baseline / double(state.iterations());
        state.counters["frame_ms"] = 1000.0 * frame / double(state.iterations());
        state.counters["frame_cpu_ms"] = 1000.0 * frameCpu / double(state.iterations());
        state.counters["cpu_ratio_vs_fill"] = baselineCpu > 0.0 ? frameCpu / baselineCpu : 0.0;
        state.counters["main_cpu_ms"] = 1000.0 * mainCpu / double(state.iterations());
        state.counters["nodes"] = scene.vis->GetFrameStatistics()[0];
        if (tracePasses) {
            scene.vis->SetPassTrace({});
            passes.Print(state.iterations());
        }
        // To look at what was timed: KV2_BENCH_GRAB=<file.png> (one iteration, then a 1024 × 720 shot).
        if (const char* grab = std::getenv("KV2_BENCH_GRAB")) {
            scene.vis->TakeScreenshotNamed(*scene.camera, grab, 1024, 720);
        }
    }
    DestroyDisplay();
}
BENCHMARK(BM_FrameGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(std::getenv("KV2_BENCH_GRAB") ? 1 : 20);

static void BM_FrameRecording(benchmark::State& state) {
    bv::SFolder folder;
    SBenchRecordingDisplay display(0x300, bv::kWidth, bv::kHeight, false);
    {
        bv::SScene scene(folder.dir.Path());
        for (auto _ : state) scene.Frame();
        state.counters["nodes"] = scene.vis->GetFrameStatistics()[0];
    }
}
BENCHMARK(BM_FrameRecording)->Unit(benchmark::kMillisecond);
