/*
 * Tests the terrain tools that raise or lower, set and smooth heights, and the smoothing of grass
 * density. A test puts the brush over a cell, presses, updates and releases, then compares the
 * world's heights or densities and the undo list. Work is done at updates while a button is held,
 * or at the press itself with an apply-once record; after the release a stroke that changed
 * something stands as one undo entry. Further tests cover the rounding of points to cells, the map
 * edges, the drawn footprint and the way from window events to the active tool.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cmath>
#include <memory>
#include <vector>

#include "BaseTimer.h"
#include "DspStdMaterials.h"
#include "DspTestDoubles.h"
#include "EdBrush.h"
#include "EdGameWidget.h"
#include "EdMouseToolHeight.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoGrass.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "EdCameraManager.h"
#include "DspView.h"
#include "EdViewWindow.h"
#include "VisCameraController.h"
#include "EdToolDriveKit.h"
#include "EdWidgetTestKit.h"
#include "GdGrass.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "TestMessageBox.h"
#include "VisGrass.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

namespace {

// One point half a unit off the grid, as a spray brush makes them.
class COffGridBrush : public CEdBrushSquare {
public:
    // Replaces the whole pattern with a single point shifted by 0.5 world units, less than half a
    // cell of 1.4, so it stays in the tool's cell but off its sample.
    void Rebuild() override { m_Offsets = {CMatVector2(0.5f, 0.0f)}; }
};

class CCountingGrass : public IVisGrass {
public:
    // Deliberately empty: only refreshes are counted, so a rebuild of a layer does not show in the
    // number.
    void RebuildLayer(uint32_t) override {}
    void RefreshLayers() override { ++refreshes; }
    int refreshes = 0;
};

class EdMouseToolHeightTest : public EdGridToolFixture {
protected:
    static float Height(int x, int z) { return World().GetTileHeight(float(x), float(z)); }
    // Writes to the world past the tools, so preparing the terrain leaves no undo entry and does
    // not disturb the counts the tests check.
    static void SetHeights(const std::vector<std::pair<std::pair<int, int>, float>>& cells) {
        CGdWorldGrid grid;
        World().GetGridAccess(grid);
        for (const auto& [cell, h] : cells) grid.SetHeight(CMatVector2(float(cell.first), float(cell.second)), h);
        World().Commit(grid);
    }
    template <class T>
    T& Tool(CEdMouseTool::EMouseTool kind) {
        // An unchecked cast: the kind must belong to the requested class. The test of the three
        // tools verifies that pairing with dynamic casts.
        return *static_cast<T*>(widget->GetMouseTool(kind));
    }
    // The defaults give a tool that works at every update while the button is held; a step mode of
    // 1 makes it work once per press.
    static CEdMouseTool::SToolValue Value(float value, int32_t stepMode = 0, int32_t isRts = 0) {
        CEdMouseTool::SToolValue record;
        record.value = value;
        record.stepMode = stepMode;
        record.isRts = isRts;
        return record;
    }

};

// A point belongs to the nearest cell: 0.69 / 1.4 = 0.49 gives 0 and 0.71 / 1.4 = 0.51 gives 1.
// Slightly negative points still count as cell 0, but −2.2 / 1.4 + 0.5 = −1.07 becomes −1, which
// appears as 65535 and lies outside. Cells run from 0 to 63, so 64 is outside as well.
TEST_F(EdMouseToolHeightTest, PointsMapToCellsAndHeightsAreClampedInsideTheMapOnly) {
    struct SCase {
        float x;
        float cell;
        bool inside;
    };
    for (const SCase& c : {SCase{0.69f, 0, true}, SCase{0.71f, 1, true}, SCase{-2.0f, 0, true},
                           SCase{-2.2f, 65535, false}, SCase{63 * 1.4f, 63, true}, SCase{64 * 1.4f, 64, false}}) {
        float cx = -1, cz = -1;
        CEdMouseToolGrid::WorldToCell(c.x, 1.4f, cx, cz);
        EXPECT_EQ(cx, c.cell) << c.x;
        EXPECT_EQ(cz, 1.0f);
        EXPECT_EQ(CEdMouseToolGrid::IsInMap(c.x, 1.4f), c.inside) << c.x;
        // The same value on the other axis, so that neither axis goes unchecked.
        EXPECT_EQ(CEdMouseToolGrid::IsInMap(1.4f, c.x), c.inside) << c.x;
    }
    struct SHeight {
        float in, out;
    };
    CGdWorldGrid grid;
    World().GetGridAccess(grid);
    for (const SHeight& h : {SHeight{-5, 0}, SHeight{300, 300}, SHeight{1000, 300}, SHeight{299.5f, 299.5f}}) {
        // The point 2.8, 4.2 is cell 2, 3. Heights are limited to 0 … 300, and the value read back
        // is the limited one.
        CEdMouseToolGrid::SetHeight(grid, 2.8f, 4.2f, h.in);
        EXPECT_EQ(Height(2, 3), h.out) << h.in;
        EXPECT_EQ(CEdMouseToolGrid::GetHeight(2.8f, 4.2f), h.out);
    }
    // Off the map: nothing written (the height field would wrap onto cell 0), and 0 read.
    CEdMouseToolGrid::SetHeight(grid, -2.2f, 0.0f, 50.0f);
    // 64 × 1.4 is the first column past the far edge. The 50 would show up as a height on cell 0,
    // 0 if the write were wrapped.
    CEdMouseToolGrid::SetHeight(grid, 64 * 1.4f, 0.0f, 50.0f);
    World().Commit(grid);
    EXPECT_EQ(Height(0, 0), 0.0f);
    EXPECT_EQ(CEdMouseToolGrid::GetHeight(-2.2f, 0.0f), 0.0f);
}

TEST_F(EdMouseToolHeightTest, TheViewHoldsTheThreeToolsAndTheyDoNothingWithoutABrush) {
    EXPECT_NE(dynamic_cast<CEdMouseToolHeightAdditive*>(widget->GetMouseTool(2)), nullptr);
    EXPECT_NE(dynamic_cast<CEdMouseToolHeightFixed*>(widget->GetMouseTool(3)), nullptr);
    EXPECT_NE(dynamic_cast<CEdMouseToolSmooth*>(widget->GetMouseTool(4)), nullptr);
    auto& raise = Tool<CEdMouseToolHeightAdditive>(CEdMouseTool::eHeightAdditive);
    EXPECT_FLOAT_EQ(raise.GetStrength(), 0.2f);
    EXPECT_FLOAT_EQ(Tool<CEdMouseToolHeightFixed>(CEdMouseTool::eHeightFixed).GetTarget(), 0.5f);
    EXPECT_EQ(Tool<CEdMouseToolSmooth>(CEdMouseTool::eSmooth).GetMode(), 1);

    // With no brush set, a whole stroke including the draw has to run through without touching the
    // terrain or leaving an empty undo entry.
    widget->SetBrush(nullptr);
    MoveTo(raise, 5, 5);
    Press(raise, Qt::LeftButton);
    raise.Update();
    raise.Draw();
    Release(raise, Qt::LeftButton);
    EXPECT_EQ(Height(5, 5), 0.0f);
    EXPECT_EQ(Undo().GetCount(), 0u);
}

// The brush of size 3 grows from the tool's cell towards higher coordinates and covers cells 10 to
// 12, which is why 9 and 13 stay at 0. Two updates of 0.2 give 0.4, and 1.1 becomes 1.5.
TEST_F(EdMouseToolHeightTest, RaisingIsOneUndoStepPerStrokeAndUndoRestoresExactHeights) {
    square.SetSize(3, 0);
    SetHeights({{{11, 10}, 299.9f}, {{12, 12}, 1.1f}});
    auto& tool = Tool<CEdMouseToolHeightAdditive>(CEdMouseTool::eHeightAdditive);
    const CEdMouseTool::SToolValue strength = Value(0.2f);
    widget->SetMouseToolValue(CEdMouseTool::eHeightAdditive, &strength);
    MoveTo(tool, 10, 10);
    Press(tool, Qt::LeftButton);
    EXPECT_EQ(Height(10, 10), 0.0f);  // a press alone waits for the next update
    tool.Update();
    tool.Update();
    Release(tool, Qt::LeftButton);
    tool.Update();  // released: nothing more
    EXPECT_FLOAT_EQ(Height(10, 10), 0.4f);
    EXPECT_FLOAT_EQ(Height(12, 12), 1.5f);
    EXPECT_EQ(Height(11, 10), 300.0f);
    EXPECT_EQ(Height(13, 10), 0.0f);
    EXPECT_EQ(Height(9, 10), 0.0f);
    ASSERT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo Terrain modifications");
    EXPECT_TRUE(widget->IsAviaticMapOutdated());

    Undo().Undo();
    // Undo has to bring back stored heights and not subtract the stroke: the cell at 299.9 was cut
    // off at 300, and taking 0.4 from that would leave 299.6.
    EXPECT_EQ(Height(10, 10), 0.0f);
    EXPECT_EQ(Height(11, 10), 299.9f);
    EXPECT_EQ(Height(12, 12), 1.1f);
    Undo().Redo();
    EXPECT_FLOAT_EQ(Height(10, 10), 0.4f);
    EXPECT_EQ(Height(11, 10), 300.0f);

    // The right button lowers, clamped at 0; both buttons raise.
    SetHeights({{{10, 10}, 0.1f}});
    // An apply-once record works at the press, without waiting for an update, and later updates of
    // the same press add nothing.
    tool.SetValue(Value(0.2f, 1));
    Stroke(tool, Qt::RightButton, 0);
    EXPECT_EQ(Height(10, 10), 0.0f);
    // The left press raises to 0.2. The right press comes while the left button is still held, so
    // it raises as well, to 0.4.
    Press(tool, Qt::LeftButton);
    Press(tool, Qt::RightButton);
    EXPECT_FLOAT_EQ(Height(10, 10), 0.4f);  // once per press with apply-once
    tool.Update();
    EXPECT_FLOAT_EQ(Height(10, 10), 0.4f);
    Release(tool, Qt::RightButton);
    Release(tool, Qt::LeftButton);
    // The first stroke, the lowering and the press with both buttons: the two overlapping buttons
    // form one stroke and so one entry.
    EXPECT_EQ(Undo().GetCount(), 3u);
}

TEST_F(EdMouseToolHeightTest, AnEmptyCommitKeepsTheRedoEntries) {
    auto& tool = Tool<CEdMouseToolHeightAdditive>(CEdMouseTool::eHeightAdditive);
    MoveTo(tool, 4, 4);
    Stroke(tool, Qt::LeftButton, 1);
    Undo().Undo();
    ASSERT_TRUE(Undo().CanRedo());
    // A click off the map changes nothing and must not drop the redo entry.
    MoveTo(tool, 200, 4);
    Stroke(tool, Qt::LeftButton, 1);
    EXPECT_TRUE(Undo().CanRedo());
    // The count includes entries that were undone: the single one here is waiting for a redo.
    EXPECT_EQ(Undo().GetCount(), 1u);
}

// The raising tool multiplies its strength by the weight, 0.2 × 0.5 = 0.1, and the fixed tool its
// target, 40 × 0.5 = 20. The diagonal cell 21, 21 weighs the same as 22, 20, two cells away along
// one axis.
TEST_F(EdMouseToolHeightTest, TheRimRaisesByItsWeightAndScalesTheFixedTarget) {
    // Linear falloff over two tiles: the first ring weighs 1, the second 0.5.
    square.SetFunction(CEdBrushRange::eLinear);
    square.m_RangeActive = 1;
    square.SetSize(1, 2);
    auto& raise = Tool<CEdMouseToolHeightAdditive>(CEdMouseTool::eHeightAdditive);
    raise.SetValue(Value(0.2f, 1));
    MoveTo(raise, 20, 20);
    Stroke(raise, Qt::LeftButton, 0);
    EXPECT_FLOAT_EQ(Height(20, 20), 0.2f);
    EXPECT_FLOAT_EQ(Height(21, 20), 0.2f);
    EXPECT_FLOAT_EQ(Height(22, 20), 0.1f);
    EXPECT_FLOAT_EQ(Height(21, 21), 0.1f);
    EXPECT_EQ(Height(23, 20), 0.0f);

    auto& fixed = Tool<CEdMouseToolHeightFixed>(CEdMouseTool::eHeightFixed);
    fixed.SetValue(Value(40.0f, 1));
    MoveTo(fixed, 40, 40);
    Stroke(fixed, Qt::LeftButton, 0);
    EXPECT_EQ(Height(40, 40), 40.0f);
    EXPECT_EQ(Height(40, 41), 40.0f);
    EXPECT_EQ(Height(40, 42), 20.0f);
    EXPECT_EQ(Undo().GetCount(), 2u);
    Undo().Undo();
    EXPECT_EQ(Height(40, 42), 0.0f);
}

TEST_F(EdMouseToolHeightTest, TheFixedToolSetsWhileTheLeftButtonIsHeldAndTheRightButtonRecordsNothing) {
    square.SetSize(2, 0);
    auto& fixed = Tool<CEdMouseToolHeightFixed>(CEdMouseTool::eHeightFixed);
    fixed.SetValue(Value(1000.0f));
    // Of the four cells under the brush, the two in row 64 lie outside the map. They must be
    // neither written nor recorded, which is why the entry below holds two cells.
    MoveTo(fixed, 0, 63);  // half the brush hangs over the far edge
    Stroke(fixed, Qt::RightButton, 1);
    EXPECT_EQ(Undo().GetCount(), 0u);
    EXPECT_EQ(Height(0, 63), 0.0f);

    Stroke(fixed, Qt::LeftButton, 1);
    EXPECT_EQ(Height(0, 63), 300.0f);
    EXPECT_EQ(Height(1, 63), 300.0f);
    EXPECT_EQ(Height(0, 0), 0.0f);  // the row past the edge is not wrapped onto the first
    ASSERT_EQ(Undo().GetCount(), 1u);
    // The cast relies on the entry being a terrain change; the count is asserted first, so there
    // is an entry to look at.
    EXPECT_EQ(static_cast<CEdUndoRedoModifyTerrain*>(Undo().GetUndoEntry())->GetHeightCells().size(), 2u);
}

// Each cell moves half of the way to the mean of its eight neighbours: for the peak 8 − (8 − 0) ×
// 0.5 = 4. Results are written at once and feed the next cell, so another order of the brush cells
// would give other heights.
TEST_F(EdMouseToolHeightTest, SmoothingRelaxesTowardTheNeighboursInBrushOrder) {
    square.SetSize(2, 0);  // cells (0,0), (0,1), (1,0), (1,1) from the tool position
    SetHeights({{{30, 30}, 8.0f}});
    auto& smooth = Tool<CEdMouseToolSmooth>(CEdMouseTool::eSmooth);
    MoveTo(smooth, 30, 30);
    Press(smooth, Qt::LeftButton);
    EXPECT_EQ(Height(30, 30), 8.0f);  // the press alone does nothing
    smooth.Update();
    Release(smooth, Qt::LeftButton);
    EXPECT_EQ(Height(30, 30), 4.0f);
    // The next cell saw 4, not 8: 0 − (0 − 4 / 8) × 0.5; each later one sees all before it.
    EXPECT_FLOAT_EQ(Height(30, 31), 0.25f);
    // Its neighbours now hold 4 and 0.25, so the result is 4.25 / 8 × 0.5. The last cell adds this
    // result to the same sum.
    EXPECT_FLOAT_EQ(Height(31, 30), 4.25f / 16.0f);
    EXPECT_FLOAT_EQ(Height(31, 31), (4.25f + 4.25f / 16.0f) / 16.0f);
    EXPECT_TRUE(widget->IsAviaticMapOutdated());
    ASSERT_EQ(Undo().GetCount(), 1u);  // the grass entry recorded nothing and was dropped
    Undo().Undo();
    EXPECT_EQ(Height(30, 30), 8.0f);
    EXPECT_EQ(Height(31, 31), 0.0f);
}

// The density map is coarser than the terrain: 16 cells across 64, so terrain cell 20 falls into
// density cell 5. The densities are bytes, and a result outside 0 … 255 would wrap around.
TEST_F(EdMouseToolHeightTest, GrassSmoothingKeepsDensitiesInRangeAndCountsCellsOffTheGridAsZero) {
    CCountingGrass grass;
    IVisGrass::Set(&grass);
    widget->GetSessionData().SetGrassLayer(1);
    CGdGrass::CDensityMap& map = World().GetGrass().GetDensityMap(1);
    ASSERT_EQ(map.GetWidth(), 16u);
    map.At(0, 0) = 200;
    map.At(5, 5) = 255;
    // The eight neighbours are cleared explicitly, so their mean is 0 whatever density the map
    // started with.
    for (int u = 4; u <= 6; ++u)
        for (int v = 4; v <= 6; ++v)
            if (u != 5 || v != 5) map.At(uint32_t(u), uint32_t(v)) = 0;
    square.SetSize(1, 0);
    auto& smooth = Tool<CEdMouseToolSmooth>(CEdMouseTool::eSmooth);
    smooth.SetValue(Value(1.0f, 0, 0));
    ASSERT_EQ(smooth.GetMode(), 0);

    // The corner cell: five of its eight neighbours lie off the grid and count as 0.
    map.At(1, 0) = 80;
    map.At(0, 1) = 80;
    map.At(1, 1) = 80;
    MoveTo(smooth, 0, 0);
    Stroke(smooth, Qt::LeftButton, 1);
    EXPECT_EQ(map.At(0, 0), 30);  // 240 / 8
    EXPECT_EQ(grass.refreshes, 1);
    EXPECT_EQ(Height(0, 0), 0.0f);
    ASSERT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo grass smoothing");

    // Every strength from 0 to 1 keeps a full cell among empty ones inside 0 … 255.
    for (float strength : {0.0f, 0.3f, 0.5f, 1.0f}) {
        // Filled again for each strength, so every round starts from 255 and the final undo has
        // that value to restore.
        map.At(5, 5) = 255;
        smooth.SetValue(Value(strength, 0, 0));
        MoveTo(smooth, 20, 20);
        Press(smooth, Qt::LeftButton);
        smooth.Update();
        Release(smooth, Qt::LeftButton);
        // The fraction is cut off: strength 0.5 leaves 127.5, stored as 127.
        EXPECT_EQ(map.At(5, 5), uint8_t(255.0f - 255.0f * strength)) << strength;
    }
    Undo().Undo();
    EXPECT_EQ(map.At(5, 5), 255);
}

// The blue channel is enough to tell the three tools apart. Four draws are expected, one for each
// cell of the brush.
TEST_F(EdMouseToolHeightTest, EachToolDrawsTheBrushFootprintInItsColourOnTheTerrain) {
    square.SetSize(2, 0);
    SetHeights({{{5, 6}, 3.0f}});
    std::vector<CMatMatrix43> at;
    std::vector<float> diffuse;
    widget->SetDrawObserver([&](const CDspMesh&, const CDspMaterial& material, const CMatMatrix43& transform) {
        at.push_back(transform);
        // This unchecked cast holds only while the tools draw their footprint with single colour
        // materials.
        diffuse.push_back(static_cast<const CDspSingleColorMaterial&>(material).diffuse[2]);
    });
    struct SCase {
        CEdMouseTool::EMouseTool kind;
        float blue;
    };
    for (const SCase& c : {SCase{CEdMouseTool::eHeightAdditive, 0.7f}, SCase{CEdMouseTool::eHeightFixed, 0.0f},
                           SCase{CEdMouseTool::eSmooth, 0.42f}}) {
        at.clear();
        diffuse.clear();
        CEdMouseTool& tool = *widget->GetMouseTool(c.kind);
        MoveTo(tool, 5, 5);
        tool.Draw();
        ASSERT_EQ(at.size(), 4u);
        EXPECT_FLOAT_EQ(diffuse[0], c.blue);
        // The second draw is the brush cell 0, 1, here cell 5, 6: 5 × 1.4 = 7 and 6 × 1.4 = 8.4.
        // Only this cell was raised to 3, so its height shows that the marker follows the terrain.
        EXPECT_FLOAT_EQ(at[1].t.x, 7.0f);
        EXPECT_FLOAT_EQ(at[1].t.z, 8.4f);
        EXPECT_FLOAT_EQ(at[1].t.y, 3.0f);
    }
    widget->SetDrawObserver(nullptr);
}

// The other tests call the tools themselves; this one sends events to the window, so the picking,
// the choice of the active tool and the update from the key poll are all part of the path.
TEST_F(EdMouseToolHeightTest, TheViewDrivesTheActiveToolFromItsWindowAndItsKeyPoll) {
    widget->GoTo(CMatVector3(40.0f, 0.0f, 40.0f), 30.0f);
    // Runs the camera controller until the view has come to rest, so the point under the window's
    // centre does not move during the stroke.
    for (int i = 0; i < 200; ++i) widget->GetCameraManager()->GetCurrentController()->Update();
    widget->SetMouseTool(CEdMouseTool::eHeightAdditive);
    const CDspViewport viewport = widget->GetView()->GetViewport();
    const QPointF centre(viewport.width / 2.0, viewport.height / 2.0);
    auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, centre, centre, centre, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(widget->GetViewWindow(), &event);
    };
    send(QEvent::MouseMove, Qt::NoButton);
    uint16_t cx = 0, cz = 0;
    // The picked cell is asked for instead of assumed, so the check does not depend on the exact
    // camera angle.
    widget->GetMouseCell(cx, cz);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    widget->OnEvent();  // the key poll updates the active tool
    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_FLOAT_EQ(Height(cx, cz), 0.2f);
    EXPECT_EQ(Undo().GetCount(), 1u);
}

// The point 14.5 is 10.36 cells from the origin, so it belongs to cell 10, while the terrain there
// slopes from 2 up to 10 and stands near 4.9. Undo must store the cell's own height 2; the height
// read at the point would put a wrong value back.
TEST_F(EdMouseToolHeightTest, UndoOfTheFixedToolRestoresTheCellNotTheTerrainBetweenCells) {
    COffGridBrush brush;
    brush.Rebuild();
    widget->SetBrush(&brush);
    SetHeights({{{11, 10}, 10.0f}, {{10, 10}, 2.0f}});
    auto& fixed = Tool<CEdMouseToolHeightFixed>(CEdMouseTool::eHeightFixed);
    fixed.SetValue(Value(40.0f, 1));
    MoveTo(fixed, 10, 10);  // the point 14.5 lies in cell 10, between the samples of cells 10 and 11
    Stroke(fixed, Qt::LeftButton, 0);
    EXPECT_EQ(Height(10, 10), 40.0f);
    Undo().Undo();
    EXPECT_EQ(Height(10, 10), 2.0f);
    // The neighbour that shapes the slope was never under the brush, so neither the stroke nor the
    // undo may change it.
    EXPECT_EQ(Height(11, 10), 10.0f);
}

}  // namespace
