#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BaseSingleton.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "MainWindow.h"
#include "SampleData.h"
#include "TestTempDir.h"

// The editor's Save of a 512 × 512 map with hills, in the main window on a generated sample root: the water
// pass, the minimap painted from the terrain (one texel per cell), the chunk file through its temporary name,
// the backup and the renames. "minimap_ms" is the minimap pass alone, timed in the same iteration. Goal: the
// whole save ≤ 400 ms. Needs a display with OpenGL 3.3 (xvfb-run -a).
namespace {
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

QApplication& MapSaveApplication() {
    static int argc = 1;
    static char name[] = "kv2_bench_EdMapSave";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
}  // namespace

static void BM_MainWindowSaveMap512(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run -a");
        return;
    }
    TestTempDir root;
    TestScopedHome home(root.Path());
    SampleGenerate(root.Path());
    qputenv("QT_QPA_PLATFORM", "xcb");
    MapSaveApplication();
    {
        CMainWindow window;
        window.OnCreateMap(512, 512);
        CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (uint32_t r = 0; r < 512; ++r)
            for (uint32_t c = 0; c < 512; ++c)
                grid.SetHeight({float(c), float(r)},
                               float(20.0 + 15.0 * std::sin(c * 0.031) * std::cos(r * 0.047) + (c * 7 + r * 3) % 5));
        world.Commit(grid);
        std::string path = (root.Path() / "bench.map").string();
        double minimap = 0.0;
        for (auto _ : state) {
            state.PauseTiming();
            const auto start = Clock::now();
            window.UpdateMinimap();
            minimap += Milliseconds(Clock::now() - start);
            state.ResumeTiming();
            if (!window.SaveMap(path)) state.SkipWithError("the save stopped");
        }
        state.counters["minimap_ms"] = minimap / double(state.iterations());
    }
    CBaseSingleton::DestroyAll();
}
BENCHMARK(BM_MainWindowSaveMap512)->Unit(benchmark::kMillisecond)->Iterations(5);
