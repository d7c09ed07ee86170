#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BaseSingleton.h"
#include "EdCameraManager.h"
#include "EdGameWidget.h"
#include "MainWindow.h"
#include "SampleData.h"
#include "TestTempDir.h"
#include "VisMain.h"

// A whole backdrop capture at 256 × 256 in the main window on a generated sample root (44 offscreen renders,
// the pixel work, four Targa reads and two writes). Baseline in the same iteration: 44 plain offscreen shots of
// the same view at the same size, the renders the capture cannot avoid. Goal: capture ≤ 5 s on llvmpipe. Needs a
// display with OpenGL 3.3 (xvfb-run -a).
namespace {
using Clock = std::chrono::steady_clock;

QApplication& CaptureApplication() {
    static int argc = 1;
    static char name[] = "kv2_bench_EdMapImpostorCapture";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
}  // namespace

static void BM_MainWindowImpostorCapture256(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run -a");
        return;
    }
    TestTempDir root;
    TestScopedHome home(root.Path());
    SampleGenerate(root.Path());
    std::filesystem::create_directories(root.Path() / "addon1/gfx/common");
    qputenv("QT_QPA_PLATFORM", "xcb");
    CaptureApplication();
    {
        CMainWindow window;
        CEdGameWidget& view = *CEdGameWidget::GetInstance();
        const std::string pair = (root.Path() / "addon1/gfx/common/bench").string();
        const std::string shot = (root.Path() / "shot.tga").string();
        double captureSeconds = 0.0, rendersSeconds = 0.0;
        for (auto _ : state) {
            const Clock::time_point t0 = Clock::now();
            view.CreateImpostor(256, 256, pair);
            const Clock::time_point t1 = Clock::now();
            CVisMain::SScreenshotRequest request;
            request.camera = view.GetCameraManager()->GetCurrentController();
            request.fileName = shot;
            request.width = request.height = 256;
            request.fileFormat = 2;
            for (int i = 0; i < 44; ++i) view.GetCameraManager()->RenderRequest(view.GetVisMain(), request);
            const Clock::time_point t2 = Clock::now();
            captureSeconds += std::chrono::duration<double>(t1 - t0).count();
            rendersSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
        const double iterations = double(state.iterations());
        state.counters["capture_ms"] = 1e3 * captureSeconds / iterations;
        state.counters["renders_ms"] = 1e3 * rendersSeconds / iterations;
        state.counters["ratio_vs_renders"] = rendersSeconds > 0.0 ? captureSeconds / rendersSeconds : 0.0;
    }
    CBaseSingleton::DestroyAll();
}
BENCHMARK(BM_MainWindowImpostorCapture256)->Unit(benchmark::kMillisecond)->Iterations(2);
