#include <GL/gl.h>
#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "BenchFreshProcess.h"
#include "BenchVisScene.h"
#include "BenchZlibBaseline.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspDevice.h"
#include "DspView.h"
#include "EdCameraManager.h"
#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "RPGData.h"
#include "ResMain.h"
#include "SampleData.h"
#include "VisMain.h"

// The editor's start to its first drawn frame on the generated sample root, as much of it as runs headless
// (EGL on llvmpipe): the RPG data's services, the game database, the file system's home and archives, the display
// and its device at the view's first size, the visualisation root of the new 256 × 256 map the editor opens with,
// its camera and the first frame, finished. Each start runs in a fresh process of this program (it starts itself
// with KV2_BENCH_START_CHILD set and writes the seconds to a pipe; the process's own start and end are not
// timed), so nothing is warm but the files in the page cache and the driver's shader cache on disk, as for a user.
// Baseline, alternated with it, each in a fresh process too: the floor of such a start, reading and inflating the
// database files with plain zlib, then the same display and device and one cleared frame. `ratio_vs_floor` is
// the start over the floor. The driver's shader cache lies in the run's own temporary HOME: an untimed first start
// fills it and the timed ones read it (KV2_BENCH_START_NO_SHADER_CACHE=1 turns it off, every start compiling).
extern char** environ;
namespace bv = benchvis;

namespace {
constexpr std::uint32_t kStartViewWidth = 1024, kStartViewHeight = 768;

struct SStartDisplay {
    gpu::CDspEglContext context;
    bool Open() {
        context.SetClientSize(kStartViewWidth, kStartViewHeight);
        context.SetScreenSize(1920, 1080);
        if (!context.Create()) return false;
        return CreateDisplay(0, &context, 0, 0) &&
               DspGetDisplay()->CreateDevice(DSP_FMT_X8R8G8B8, kStartViewWidth, kStartViewHeight, false);
    }
};

double StartToFirstFrame() {
    const auto start = std::chrono::steady_clock::now();
    RpgInstallServices();
    benchmark::DoNotOptimize(&CResMain::GetInstance());
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    files.GetHomeDirectory("Korvath2");
    files.RegisterPaks("base/pak/kv2_base");
    static SStartDisplay display;  // left to the process's end, as the rest
    if (!display.Open()) throw std::runtime_error("no display");
    if (CDspBaseTextures* textures = DspGetTextures()) textures->SetSearchPath("base/gfx/common/", 0);
    CDspView* view = DspGetDisplay()->CreateView("view", -1, 0);
    view->SetViewport(0, 0, kStartViewWidth, kStartViewHeight);
    static CLogTriggerEditor trigger{10.0f};
    static CLogTypeEditorEmptyMap logic(&trigger, 256, 256, 0);
    static CVisMain vis(&logic, nullptr, nullptr, nullptr, nullptr);
    vis.SetAutoLighting(false);
    vis.SetFarDistance(1000.0f);
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    static CEdCameraManager camera(
        view, CMatVector3(world->GetWorldSizeXMeter() * 0.5f, 30.0f, world->GetWorldSizeYMeter() * 0.5f));
    bool reset = false;
    if (!DspGetDisplay()->GetValidDevice(reset)) throw std::runtime_error("no device");
    CBaseTimer::GetInstance().Update();
    vis.Update();
    camera.UpdateFrame(&vis);
    DspGetDisplay()->EndFrame();
    glFinish();
    return BenchSeconds(start);
}

double StartFloor() {
    const auto start = std::chrono::steady_clock::now();
    for (const char* file : {"base/data/GameData.cff", "base/data/english.cff"})
        benchmark::DoNotOptimize(BenchZlibReadAndInflate(file));
    static SStartDisplay display;
    if (!display.Open()) throw std::runtime_error("no display");
    gpu::IDspDevice& device = *DspGetDisplay()->GetDevice();
    device.Clear({}, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF204060u, 1.0f, 0);
    DspGetDisplay()->EndFrame();
    glFinish();
    return BenchSeconds(start);
}

// Runs `what` ("start" or "floor") in a fresh process of this program with the sample root `root` as its working
// directory and HOME; returns its seconds.
double TimeStartInFreshProcess(const char* what, const std::string& root) {
    return BenchTimeInFreshProcess("KV2_BENCH_START_CHILD", "BM_StartChild", what, root);
}

const bool kStartChildRegistered =
    BenchRegisterFreshProcessChild("KV2_BENCH_START_CHILD", "BM_StartChild", [](const std::string& what,
                                                                                const std::string& root) {
        // Left to the process's end, as the editor's teardown is not part of its start.
        new TestScopedHome(root);
        return what == "start" ? StartToFirstFrame() : StartFloor();
    });

void BM_EditorStartSample(benchmark::State& state) {
    if (std::getenv("KV2_BENCH_START_CHILD")) {
        state.SkipWithError("child");
        return;
    }
    TestTempDir root;
    SampleGenerate(root.Path());
    if (std::getenv("KV2_BENCH_START_NO_SHADER_CACHE")) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // A user's every start but the first finds the driver's shader cache filled.
    TimeStartInFreshProcess("start", root.Path().string());
    double startSeconds = 0.0, floorSeconds = 0.0;
    for (auto _ : state) {
        const double seconds = TimeStartInFreshProcess("start", root.Path().string());
        state.SetIterationTime(seconds);
        startSeconds += seconds;
        floorSeconds += TimeStartInFreshProcess("floor", root.Path().string());
    }
    const double n = double(state.iterations());
    state.counters["start_ms"] = 1e3 * startSeconds / n;
    state.counters["floor_ms"] = 1e3 * floorSeconds / n;
    state.counters["ratio_vs_floor"] = floorSeconds > 0.0 ? startSeconds / floorSeconds : 0.0;
}
BENCHMARK(BM_EditorStartSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
