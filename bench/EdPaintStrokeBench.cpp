#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <vector>

#include "BaseSingleton.h"
#include "EdBrush.h"
#include "EdGameWidget.h"
#include "EdMouseToolGrass.h"
#include "EdMouseToolTexture.h"
#include "EdQuietBoxPrompt.h"
#include "EdUndoRedoManager.h"
#include "GdByteGrid.h"
#include "GdGrass.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "MatVector2.h"
#include "OsMessageBox.h"

// The painting tools on a 512 × 512 map, the central view made on Qt's offscreen platform (no GL: frames are
// skipped, the tools work on the world).
//
// BM_TexturePaintPass: two painting passes of a held button with a circle brush of size 20 (about 440 cells),
// each one grid access, the undo record of every cell (first value per cell) and one commit. Baseline in the
// same iteration: the same two passes without recording (one grid access, SetType per brush cell inside the
// map, one CGdWorld::Commit). "ratio_vs_plain" goal ≤ 2; "pass_ms" (one recorded pass) goal ≤ 0.5 ms, so a
// held button at 40 updates a second stays far inside a 40 ms frame.
//
// BM_GrassStroke40: a grass stroke of 40 steps in density mode (press, 40 updates, release) against the
// same 40 steps without recording, done by hand on the grid access. "ratio_vs_plain" goal ≤ 2.
namespace {
using Clock = std::chrono::steady_clock;

constexpr uint16_t kSide = 512;

QApplication& StrokeApplication() {
    static int argc = 1;
    static char name[] = "kv2_bench_EdPaintStroke";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    // The view's tools report missing game data (the waterfall definitions) in boxes: nobody answers here.
    static CEdQuietBoxPrompt quiet;
    return *app;
}

struct SStrokeFixture {
    os::MessageBoxHandler previous;
    CEdBrushCircle brush;
    CEdGameWidget* view = nullptr;

    SStrokeFixture() {
        StrokeApplication();
        // The missing GL context and terrain textures are said in boxes: nobody answers them here.
        previous = os::SetMessageBoxHandler([](const os::MessageBoxRequest&) { return os::MessageBoxAnswer::Ignore; });
        view = CEdGameWidget::NewInstance(kSide, kSide, nullptr);
        brush.SetSize(20, 0);
        view->SetBrush(&brush);
        MoveTo(256, 256);
    }
    ~SStrokeFixture() {
        CEdUndoRedoManager::GetInstance().Clear();
        CEdGameWidget::ReleaseInstance();
        CBaseSingleton::DestroyAll();
        os::SetMessageBoxHandler(previous);
    }
    static CGdWorld& World() { return *CGdIdAdministration::GetInstance().GetWorld(); }
    void MoveTo(uint16_t x, uint16_t z) {
        SPickResult pick;
        pick.cellX = x;
        pick.cellY = z;
        view->SetPick(pick);
        for (int kind : {CEdMouseTool::eTexture, CEdMouseTool::eGrass}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            view->GetMouseTool(kind)->MouseMove(&move);
        }
    }
    static void Button(CEdMouseTool& tool, QEvent::Type type) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, held, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress)
            tool.MousePress(&event);
        else
            tool.MouseRelease(&event);
    }
    // The plain pass: what painting costs without the undo record.
    void PlainTexturePass(uint8_t texture) {
        CGdWorld& world = World();
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (const CMatVector2& offset : brush.GetOffsets()) {
            const float x = 256 * 1.4f + offset.x, z = 256 * 1.4f + offset.y;
            if (!CEdMouseToolGrid::IsInMap(x, z)) continue;
            float cx = 0, cz = 0;
            CEdMouseToolGrid::WorldToCell(x, z, cx, cz);
            grid.SetType(CMatVector2(cx, cz), texture);
        }
        world.Commit(grid);
    }
    // One grass step in density mode without the record, as the tool does it.
    void PlainGrassStep(int32_t amount) {
        CGdWorld& world = World();
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        const float cx = 256, cz = 256;
        const int32_t d = CEdMouseToolGrid::GetGrassDensity(cx, cz);
        const int32_t density = std::clamp(d + amount, 0, 255);
        if (density != d) {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz)
                    grid.SetGrassBit(CMatVector2(cx + float(dx), cz + float(dz)), density != 0);
            grid.SetGrassValue(CMatVector2(cx, cz), 0, uint8_t(density));
        }
        world.Commit(grid);
    }
};

void Report(benchmark::State& state, double tool, double plain, double passes) {
    const double iterations = double(state.iterations());
    state.counters["pass_ms"] = 1e3 * tool / iterations / passes;
    state.counters["plain_pass_ms"] = 1e3 * plain / iterations / passes;
    state.counters["ratio_vs_plain"] = plain > 0.0 ? tool / plain : 0.0;
}

}  // namespace

static void BM_TexturePaintPass(benchmark::State& state) {
    SStrokeFixture fixture;
    auto& tool = *static_cast<CEdMouseToolTexture*>(fixture.view->GetMouseTool(CEdMouseTool::eTexture));
    double toolSeconds = 0.0, plainSeconds = 0.0;
    uint8_t texture = 1;
    for (auto _ : state) {
        CEdMouseTool::SToolValue value;
        value.slot[0] = texture;
        tool.SetValue(value);
        SStrokeFixture::Button(tool, QEvent::MouseButtonPress);
        const Clock::time_point t0 = Clock::now();
        tool.Paint();
        tool.Paint();
        const Clock::time_point t1 = Clock::now();
        SStrokeFixture::Button(tool, QEvent::MouseButtonRelease);
        CEdUndoRedoManager::GetInstance().Clear();
        texture = uint8_t(texture % 30 + 1);

        const Clock::time_point t2 = Clock::now();
        fixture.PlainTexturePass(texture);
        fixture.PlainTexturePass(uint8_t(texture + 1));
        const Clock::time_point t3 = Clock::now();
        toolSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    Report(state, toolSeconds, plainSeconds, 2.0);
    state.counters["cells"] = double(fixture.brush.GetOffsets().size());
}
BENCHMARK(BM_TexturePaintPass)->Unit(benchmark::kMicrosecond);

static void BM_GrassStroke40(benchmark::State& state) {
    SStrokeFixture fixture;
    auto& tool = *static_cast<CEdMouseToolGrass*>(fixture.view->GetMouseTool(CEdMouseTool::eGrass));
    CEdMouseTool::SToolValue value;
    value.slot[0] = 5;
    value.spray = 1;
    tool.SetValue(value);
    CGdGrass::CDensityMap& densities = SStrokeFixture::World().GetGrass().GetDensityMap(0);
    double toolSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state) {
        densities.Fill(0);
        const Clock::time_point t0 = Clock::now();
        SStrokeFixture::Button(tool, QEvent::MouseButtonPress);
        for (int i = 0; i < 40; ++i) tool.Update();
        SStrokeFixture::Button(tool, QEvent::MouseButtonRelease);
        const Clock::time_point t1 = Clock::now();
        CEdUndoRedoManager::GetInstance().Clear();
        densities.Fill(0);

        const Clock::time_point t2 = Clock::now();
        for (int i = 0; i < 40; ++i) fixture.PlainGrassStep(5);
        const Clock::time_point t3 = Clock::now();
        toolSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    Report(state, toolSeconds, plainSeconds, 40.0);
}
BENCHMARK(BM_GrassStroke40)->Unit(benchmark::kMicrosecond);
