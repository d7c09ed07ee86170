#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <vector>

#include "EdBrush.h"
#include "EdMouseToolBlockBit.h"
#include "EdUndoRedoManager.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "MatVector2.h"

// One painting pass of the block-bit tool with a circle brush of size 20 on a 512 × 512 map, every cell
// changing: a setting pass, then a clearing pass over the same cells. Baseline in the same iteration: the
// world's own SetWorldFlags and ClearWorldFlags on the same cells; "ratio_vs_world" is the tool's time over
// the baseline's (goal ≤ 1.5: the bit test and the undo record stay small beside the world write, which
// recomputes the merged bit and tells the path manager per cell).
namespace {
using Clock = std::chrono::steady_clock;

constexpr uint16_t kMap = 512;
constexpr uint16_t kBrushSize = 20;

QApplication& Application() {
    static int argc = 1;
    static char name[] = "kv2_bench_EdBlockBit";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void Button(CEdMouseTool& tool, Qt::MouseButton button, bool press) {
    const QPointF at(1, 1);
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, at, at, button,
                      press ? button : Qt::NoButton, Qt::NoModifier);
    if (press)
        tool.MousePress(&event);
    else
        tool.MouseRelease(&event);
}

}  // namespace

static void BM_BlockBitPassCircle20Map512(benchmark::State& state) {
    Application();
    auto* world = new CGdWorld(kMap, kMap);
    CGdIdAdministration::GetInstance().AddEntity(world);
    CEdBrushCircle brush;
    brush.SetSize(kBrushSize, 0);
    const std::vector<CMatVector2> offsets = brush.GetOffsets();
    CEdMouseToolBlockBit tool;
    const float x = 256 * 1.4f, z = 256 * 1.4f;
    std::vector<CMatVector2> cells;
    for (const CMatVector2& o : offsets) {
        float cx = 0, cz = 0;
        CEdMouseToolGrid::WorldToCell(x + o.x, z + o.y, cx, cz);
        cells.emplace_back(cx, cz);
    }
    tool.SetPosition(x, z);
    double toolSeconds = 0.0, worldSeconds = 0.0;
    // One pass each way; the presses and releases around them (which push the entry) are not timed.
    auto toolPass = [&](Qt::MouseButton button) {
        Button(tool, button, true);
        const Clock::time_point t0 = Clock::now();
        tool.Paint(offsets);
        const Clock::time_point t1 = Clock::now();
        Button(tool, button, false);
        return std::chrono::duration<double>(t1 - t0).count();
    };
    auto worldPass = [&](bool set) {
        const Clock::time_point t0 = Clock::now();
        for (const CMatVector2& c : cells) {
            if (set)
                world->SetWorldFlags(c, CGdWorld::FLAG_BLOCK);
            else
                world->ClearWorldFlags(c, CGdWorld::FLAG_BLOCK);
        }
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    bool toolFirst = true;
    for (auto _ : state) {
        // Alternating the order keeps warm caches from favouring either side.
        if (toolFirst) {
            toolSeconds += toolPass(Qt::LeftButton) + toolPass(Qt::RightButton);
            worldSeconds += worldPass(true) + worldPass(false);
        } else {
            worldSeconds += worldPass(true) + worldPass(false);
            toolSeconds += toolPass(Qt::LeftButton) + toolPass(Qt::RightButton);
        }
        CEdUndoRedoManager::GetInstance().Clear();
        benchmark::DoNotOptimize(world->GetWorldFlags().GetCells().data());
        toolFirst = !toolFirst;
    }
    const double iterations = double(state.iterations());
    state.counters["tool_us"] = 1e6 * toolSeconds / iterations;
    state.counters["world_us"] = 1e6 * worldSeconds / iterations;
    state.counters["ratio_vs_world"] = worldSeconds > 0.0 ? toolSeconds / worldSeconds : 0.0;
    state.counters["cells"] = double(cells.size());
    CGdIdAdministration::DestroyTheInstance();
}
BENCHMARK(BM_BlockBitPassCircle20Map512)->Unit(benchmark::kMicrosecond);
