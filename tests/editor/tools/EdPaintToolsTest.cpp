/*
 * Drives the terrain texture tool and the grass tool with simulated mouse, key and update calls,
 * then checks the map, the undo history and the drawn footprint. Settings travel as one general
 * record through the widget into the tool; a press opens a stroke, updates or the press itself
 * change cells, and the release closes the stroke as one undo step. The set-up helpers write
 * straight to the world and leave no undo step, so a count of steps speaks for the tools alone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <vector>

#include "BaseTimer.h"
#include "DspStdMaterials.h"
#include "DspTestDoubles.h"
#include "EdBrush.h"
#include "EdGameWidget.h"
#include "EdMouseToolGrass.h"
#include "EdMouseToolTexture.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoGrass.h"
#include "EdUndoRedoManager.h"
#include "EdViewWindow.h"
#include "EdToolDriveKit.h"
#include "EdWidgetTestKit.h"
#include "GdByteGrid.h"
#include "GdGrass.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "TestMessageBox.h"
#include "VisGrass.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

namespace {

// Stands in for the grass visual and counts refreshes, so a test can tell how often a grass step
// asked for a redraw without rendering anything. Layer rebuilds are ignored.
class CPaintCountingGrass : public IVisGrass {
public:
    void RebuildLayer(uint32_t) override {}
    void RefreshLayers() override { ++refreshes; }
    int refreshes = 0;
};

using Cell = std::pair<int, int>;

// The grid-tool fixture with a square brush of size 3 and a counting grass visual; the new map has all
// textures 0, no grass density and every stencil bit set.
class EdPaintToolsTest : public EdGridToolFixture {
protected:
    // The visual is registered by address and stays a member of the fixture, so it lives as long
    // as the test that counts with it.
    EdPaintToolsTest() {
        square.SetSize(3, 0);
        IVisGrass::Set(&grassVisual);
        boxes.Clear();  // the new map's missing terrain textures
    }
    // The result is widened to int, so a failed expectation prints a number and not a character.
    static int Type(int x, int z) { return World().GetTypes().Get(uint32_t(x), uint32_t(z)); }
    static int Bit(int x, int z) { return World().GetGrass().GetStencil().Get(uint32_t(x), uint32_t(z)) ? 1 : 0; }
    // One density value covers 4 × 4 world cells, hence the division: world cell (10, 10) reads
    // density cell (2, 2), which spans cells 8 to 11 on both axes.
    static int Density(uint32_t layer, int x, int z) {
        return World().GetGrass().GetDensityMap(layer).At(uint32_t(x / 4), uint32_t(z / 4));
    }
    // Collects the writes in a grid access object and commits them together; without the commit
    // the world would not take the new types.
    static void SetTypes(const std::vector<std::pair<Cell, uint8_t>>& cells) {
        CGdWorldGrid grid;
        World().GetGridAccess(grid);
        for (const auto& [cell, type] : cells) grid.SetType(CMatVector2(float(cell.first), float(cell.second)), type);
        World().Commit(grid);
    }
    // Takes world cells like Density(), so a test can use the same coordinates for writing and
    // reading. Two cells within one 4 × 4 group overwrite each other's value.
    static void SetDensity(uint32_t layer, int x, int z, uint8_t value) {
        World().GetGrass().SetDensity(layer, x / 4, z / 4, value);
    }
    // Both corners are included: 8, 8, 12, 12 covers 25 cells.
    static void SetBits(int x0, int z0, int x1, int z1, bool on) {
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) World().GetGrass().SetStencilBit(x, z, on);
    }
    // The cast is unchecked, so the index has to be the one under which the widget keeps this very
    // tool type.
    CEdMouseToolTexture& Texture() { return *static_cast<CEdMouseToolTexture*>(widget->GetMouseTool(5)); }
    CEdMouseToolGrass& Grass() { return *static_cast<CEdMouseToolGrass*>(widget->GetMouseTool(15)); }
    // sendEvent delivers before it returns, so the key state holds from the next statement on. A
    // press has to be followed by its release, or later strokes would still run with the key held.
    void Key(QEvent::Type type, int key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget->GetViewWindow(), &event);
    }
    // The grass panel's record: amount, layer, set mode, density mode, apply-once.
    void SetGrass(uint8_t amount, uint8_t layer, int32_t setMode, int32_t densityMode, int32_t applyOnce) {
        // The record is shared by several tools, so field names do not match their use here:
        // snapToGrid carries the set mode, spray the density mode and stepMode the apply-once
        // switch.
        CEdMouseTool::SToolValue value;
        value.slot[0] = amount;
        value.slot[1] = layer;
        value.snapToGrid = setMode;
        value.spray = densityMode;
        value.stepMode = applyOnce;
        widget->SetMouseToolValue(CEdMouseTool::eGrass, &value);
    }
    void SetTextures(uint8_t left, uint8_t middle, uint8_t right) {
        // Slots 0, 1 and 2 belong to the left, middle and right button, in the order the tool's
        // own texture slots are read back in these tests.
        CEdMouseTool::SToolValue value;
        value.slot[0] = left;
        value.slot[1] = middle;
        value.slot[2] = right;
        widget->SetMouseToolValue(CEdMouseTool::eTexture, &value);
    }

    CPaintCountingGrass grassVisual;
};

// With a brush of size 3 and the mouse on cell (10, 10), the painted square is 10 to 12 on both
// axes: it starts at the mouse cell and is not centred on it. Cells (13, 10) and (9, 11) lie just
// outside and have to keep their types.
TEST_F(EdPaintToolsTest, EachButtonPaintsItsTextureUnderTheBrushAsOneUndoStep) {
    // These are the textures of a tool that has not been given a record yet, so the check has to
    // come before the first SetTextures.
    EXPECT_EQ(Texture().GetTexture(CEdMouseToolTexture::eLeft), 0);
    EXPECT_EQ(Texture().GetTexture(CEdMouseToolTexture::eMiddle), 1);
    EXPECT_EQ(Texture().GetTexture(CEdMouseToolTexture::eRight), 2);
    struct SCase {
        uint8_t texture[3];
        Qt::MouseButton button;
        int written;
    };
    // The second case paints texture 0 over types 3 and 5, which shows that 0 is a texture like
    // the others and not a sign for "paint nothing".
    for (const SCase& c : {SCase{{0, 1, 2}, Qt::MiddleButton, 1}, SCase{{0, 1, 2}, Qt::LeftButton, 0},
                           SCase{{4, 9, 31}, Qt::RightButton, 31}, SCase{{6, 9, 31}, Qt::LeftButton, 6}}) {
        Undo().Clear();
        // Different old types at two corners of the square let the undo check prove that each cell
        // gets its own former type back, not one common value.
        SetTypes({{{10, 10}, 3}, {{12, 12}, 5}, {{13, 10}, 8}});
        SetTextures(c.texture[0], c.texture[1], c.texture[2]);
        auto& tool = Texture();
        MoveTo(tool, 10, 10);
        Press(tool, c.button);
        EXPECT_EQ(Type(11, 11), 0);  // a press waits for the next update
        // The second update repaints the same cells within the same stroke. It must neither open
        // another step nor record the new texture as the old one, or the undo below would bring
        // back the wrong types.
        tool.Update();
        tool.Update();
        Release(tool, c.button);
        tool.Update();  // released: nothing more
        for (int x = 10; x <= 12; ++x)
            for (int z = 10; z <= 12; ++z) EXPECT_EQ(Type(x, z), c.written) << x << "," << z;
        EXPECT_EQ(Type(13, 10), 8);
        EXPECT_EQ(Type(9, 11), 0);
        // This has to stop the test on failure, since the next line dereferences the undo entry.
        ASSERT_EQ(Undo().GetCount(), 1u);
        EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo Terrain modifications");
        Undo().Undo();
        EXPECT_EQ(Type(10, 10), 3);
        EXPECT_EQ(Type(12, 12), 5);
        EXPECT_EQ(Type(11, 11), 0);
    }
}

// The map's last cell is 63. From cell 62 the brush would reach 64, so a 2 × 2 corner is painted
// and the rest is dropped.
TEST_F(EdPaintToolsTest, TexturesStopAtTheMapEdgeAndNothingIsPaintedWithoutAButton) {
    auto& tool = Texture();
    SetTextures(7, 7, 7);
    MoveTo(tool, 62, 62);
    tool.Update();  // no button
    EXPECT_EQ(Type(63, 63), 0);
    Stroke(tool, Qt::LeftButton, 1);
    EXPECT_EQ(Type(62, 62), 7);
    EXPECT_EQ(Type(63, 63), 7);
    Undo().Undo();
    EXPECT_EQ(Type(63, 63), 0);
    // An assertion raised by a write outside the map would end up as a recorded box; each one
    // becomes a failure that carries its title and text.
    for (const auto& box : boxes.Requests()) ADD_FAILURE() << box.title << ": " << box.text;
}

// While Control is held, the stroke copies the type under the mouse into the slot of the pressed
// button. Cell (21, 20) would lie under the brush, so its 0 shows that nothing was painted, and
// the other buttons' slots stay as they were.
TEST_F(EdPaintToolsTest, ControlPicksTheTextureUnderTheMouseForTheHeldButtonAndPaintsNothing) {
    SetTypes({{{20, 20}, 7}});
    auto& tool = Texture();
    MoveTo(tool, 20, 20);
    Key(QEvent::KeyPress, Qt::Key_Control);
    Stroke(tool, Qt::RightButton, 3);
    Key(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_EQ(tool.GetTexture(CEdMouseToolTexture::eRight), 7);
    EXPECT_EQ(tool.GetTexture(CEdMouseToolTexture::eLeft), 0);
    EXPECT_EQ(Type(21, 20), 0);
    EXPECT_EQ(Type(20, 20), 7);
    EXPECT_EQ(Undo().GetCount(), 0u);

    // With Control released, the same button paints with the picked texture 7, over cells 30 to
    // 32.
    MoveTo(tool, 30, 30);
    Stroke(tool, Qt::RightButton, 1);
    EXPECT_EQ(Type(30, 30), 7);
    EXPECT_EQ(Type(31, 32), 7);
    EXPECT_EQ(Undo().GetCount(), 1u);
}

// In density mode the amount 20 is added or taken away within 0 to 255: 250 becomes 255 and 10
// becomes 0. In set mode the left button writes 20 itself and the right button 0. With density
// mode off the density stays, and the mouse cell's stencil bit alone changes, provided the density
// there is above 0.
TEST_F(EdPaintToolsTest, AGrassStepChangesDensityAndStencilByMode) {
    struct SCase {
        const char* name;
        int32_t densityMode, setMode;
        Qt::MouseButton button;
        uint8_t before;
        bool bitsBefore;
        int density;   // after one step
        int bits;      // stencil bits set in the 3 × 3 block after the step
        int centreBit; // the mouse cell's bit after the step
    };
    for (const SCase& c : {
             SCase{"add in density mode", 1, 0, Qt::LeftButton, 250, false, 255, 9, 1},
             SCase{"remove in density mode", 1, 0, Qt::RightButton, 10, true, 0, 0, 0},
             SCase{"remove to 0 in set mode", 1, 1, Qt::RightButton, 100, true, 0, 0, 0},
             SCase{"add in set mode", 1, 1, Qt::LeftButton, 100, false, 20, 9, 1},
             SCase{"density unchanged keeps the bits", 1, 1, Qt::LeftButton, 20, false, 20, 0, 0},
             SCase{"mask mode clears where grass grows", 0, 0, Qt::RightButton, 50, true, 50, 8, 0},
             SCase{"mask mode sets where grass grows", 0, 0, Qt::LeftButton, 50, false, 50, 1, 1},
             SCase{"mask mode over density 0", 0, 0, Qt::RightButton, 0, true, 0, 9, 1},
         }) {
        SCOPED_TRACE(c.name);
        Undo().Clear();
        // The area is one cell wider than the 3 × 3 block on each side, so the check of cell (8,
        // 10) can tell a block that spreads too far.
        SetBits(8, 8, 12, 12, c.bitsBefore);
        SetDensity(0, 10, 10, c.before);
        SetGrass(20, 0, c.setMode, c.densityMode, 1);
        auto& tool = Grass();
        MoveTo(tool, 10, 10);
        // The counter runs on through all cases, so the step is measured against its value just
        // before the stroke. One refresh is expected even where nothing changes.
        const int refreshes = grassVisual.refreshes;
        Stroke(tool, c.button, 2);  // apply-once: the press steps, updates do not
        EXPECT_EQ(Density(0, 10, 10), c.density);
        int bits = 0;
        for (int x = 9; x <= 11; ++x)
            for (int z = 9; z <= 11; ++z) bits += Bit(x, z);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(Bit(10, 10), c.centreBit);
        EXPECT_EQ(Bit(8, 10), c.bitsBefore ? 1 : 0);  // outside the block
        EXPECT_EQ(grassVisual.refreshes, refreshes + 1);
        // A step that alters neither density nor bits must not leave an empty undo entry. Two
        // cases take this path: setting 20 over 20, and mask mode over density 0.
        const bool changed = c.density != c.before || c.bits != (c.bitsBefore ? 9 : 0);
        EXPECT_EQ(Undo().GetCount(), changed ? 1u : 0u);
        if (changed) {
            EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo grass modifications");
            Undo().Undo();
            EXPECT_EQ(Density(0, 10, 10), c.before);
            for (int x = 9; x <= 11; ++x)
                for (int z = 9; z <= 11; ++z) EXPECT_EQ(Bit(x, z), c.bitsBefore ? 1 : 0);
        }
    }
}

// The bit records start at the mouse cell and wind round it, and two steps leave nine of them, not
// eighteen. The density cell is recorded once, with the value it had before the first step.
TEST_F(EdPaintToolsTest, TheDensityStepRecordsTheBlockInItsOrderAndTheDensityOnce) {
    SetGrass(20, 0, 0, 1, 0);
    auto& tool = Grass();
    MoveTo(tool, 10, 10);
    Press(tool, Qt::RightButton);
    // Written after the press and before the first update: the record holds 90, so the old value
    // is read when the step runs and not when the button goes down. Two updates then give 90, 70
    // and 50.
    SetDensity(0, 10, 10, 90);
    tool.Update();
    tool.Update();
    const CEdUndoRedoGrass* entry = tool.GetPendingEntry();
    ASSERT_NE(entry, nullptr);
    std::vector<Cell> order;
    for (const auto& cell : entry->GetBitCells()) order.emplace_back(cell.x, cell.y);
    EXPECT_EQ(order, (std::vector<Cell>{{10, 10}, {11, 10}, {11, 11}, {10, 11}, {9, 11}, {9, 10}, {9, 9}, {10, 9},
                                        {11, 9}}));
    ASSERT_EQ(entry->GetDensityCells().size(), 1u);
    EXPECT_EQ(entry->GetDensityCells()[0].density, 90);
    // World cell 10 divided by 4 is density cell 2; density records use density cells, while bit
    // records use world cells.
    EXPECT_EQ(entry->GetDensityCells()[0].x, 2);
    EXPECT_EQ(Density(0, 10, 10), 50);
    Release(tool, Qt::RightButton);
    // The release hands the entry over, so `entry` is not read from here on.
    EXPECT_EQ(tool.GetPendingEntry(), nullptr);
    Undo().Undo();
    EXPECT_EQ(Density(0, 10, 10), 90);
}

// With apply-once set, the press makes the one step and the five updates add nothing: 20 after the
// first click, 40 after the second. Without it the press changes nothing and each update adds 20.
TEST_F(EdPaintToolsTest, ApplyOnceStepsPerClickElseEveryUpdateUpTo255) {
    auto& tool = Grass();
    SetGrass(20, 0, 0, 1, 1);
    MoveTo(tool, 10, 10);
    Stroke(tool, Qt::LeftButton, 5);
    EXPECT_EQ(Density(0, 10, 10), 20);
    Stroke(tool, Qt::LeftButton, 0);
    EXPECT_EQ(Density(0, 10, 10), 40);

    SetGrass(20, 0, 0, 1, 0);
    MoveTo(tool, 30, 30);
    Press(tool, Qt::LeftButton);
    EXPECT_EQ(Density(0, 30, 30), 0);
    for (int i = 1; i <= 40; ++i) {
        tool.Update();
        // Twelve updates give 240; the thirteenth would give 260 and is held at 255 instead of
        // wrapping round.
        ASSERT_EQ(Density(0, 30, 30), std::min(20 * i, 255)) << i;
    }
    Release(tool, Qt::LeftButton);
    tool.Update();
    EXPECT_EQ(Density(0, 30, 30), 255);
    // Two clicks and one held stroke make three steps; a single undo takes back all 40 updates of
    // the last one.
    EXPECT_EQ(Undo().GetCount(), 3u);
    Undo().Undo();
    EXPECT_EQ(Density(0, 30, 30), 0);
}

// The second press finds the first stroke still open and has to close it as a step of its own. If
// it just started afresh, the density at (10, 10) could no longer be undone.
TEST_F(EdPaintToolsTest, APressAfterALostReleaseKeepsThePreviousStrokeUndoable) {
    auto& tool = Grass();
    SetGrass(20, 0, 0, 1, 1);
    MoveTo(tool, 10, 10);
    Press(tool, Qt::LeftButton);  // its release goes to another window
    MoveTo(tool, 30, 30);
    Press(tool, Qt::LeftButton);
    Release(tool, Qt::LeftButton);
    EXPECT_EQ(Density(0, 10, 10), 20);
    EXPECT_EQ(Density(0, 30, 30), 20);
    ASSERT_EQ(Undo().GetCount(), 2u);
    Undo().Undo();
    Undo().Undo();
    EXPECT_EQ(Density(0, 10, 10), 0);
    EXPECT_EQ(Density(0, 30, 30), 0);
}

// The density goes 0, 20, 0: the update with both buttons adds, the one with the right button
// alone removes. Undoing the second step therefore brings back 20, and undoing the first brings
// back 0.
TEST_F(EdPaintToolsTest, ASecondButtonStillHeldAfterTheFirstReleaseOpensANewStep) {
    auto& tool = Grass();
    SetGrass(20, 0, 0, 1, 0);
    MoveTo(tool, 10, 10);
    Press(tool, Qt::LeftButton);
    Press(tool, Qt::RightButton);  // add wins while both are held
    tool.Update();
    Release(tool, Qt::LeftButton);
    tool.Update();  // only remove now, outside the pushed step
    Release(tool, Qt::RightButton);
    EXPECT_EQ(Density(0, 10, 10), 0);
    ASSERT_EQ(Undo().GetCount(), 2u);
    Undo().Undo();
    EXPECT_EQ(Density(0, 10, 10), 20);
    Undo().Undo();
    EXPECT_EQ(Density(0, 10, 10), 0);
}

TEST_F(EdPaintToolsTest, ALayerChosenForSessionAndToolIsTheOnlyOneReadAndWritten) {
    // The layer is set in the session and in the tool's record below, and the two agree here.
    // Layers 0 and 1 hold values of their own, so a read or write on the wrong layer would show.
    widget->GetSessionData().SetGrassLayer(2);
    SetDensity(0, 10, 10, 7);
    SetDensity(1, 10, 10, 8);
    SetDensity(2, 10, 10, 100);
    SetGrass(20, 2, 0, 1, 1);
    auto& tool = Grass();
    MoveTo(tool, 10, 10);
    Stroke(tool, Qt::LeftButton, 0);
    EXPECT_EQ(Density(2, 10, 10), 120);
    EXPECT_EQ(Density(0, 10, 10), 7);
    EXPECT_EQ(Density(1, 10, 10), 8);
    Undo().Undo();
    EXPECT_EQ(Density(2, 10, 10), 100);
}

TEST_F(EdPaintToolsTest, AtTheMapCornerTheBlockCellsOutsideAreSkipped) {
    auto& tool = Grass();
    SetGrass(20, 0, 0, 1, 1);
    // A new map has all stencil bits set, so they are cleared first; otherwise the bit set by the
    // step could not be seen.
    SetBits(0, 0, 63, 63, false);
    for (const Cell& corner : {Cell{0, 0}, Cell{63, 63}}) {
        Undo().Clear();
        MoveTo(tool, uint16_t(corner.first), uint16_t(corner.second));
        Press(tool, Qt::LeftButton);
        // Two of the three columns and two of the three rows lie on the map at either corner,
        // which leaves 4 of 9 cells. The entry is read before the release, while it is still
        // pending.
        EXPECT_EQ(tool.GetPendingEntry()->GetBitCells().size(), 4u);
        Release(tool, Qt::LeftButton);
        EXPECT_EQ(Density(0, corner.first, corner.second), 20);
        EXPECT_EQ(Bit(corner.first, corner.second), 1);
        Undo().Undo();
        EXPECT_EQ(Bit(corner.first, corner.second), 0);
    }
    MoveTo(tool, 64, 10);  // off the map: nothing
    Stroke(tool, Qt::LeftButton, 0);
    EXPECT_EQ(Undo().GetCount(), 1u);
    for (const auto& box : boxes.Requests()) ADD_FAILURE() << box.title << ": " << box.text;
}

// A cell is 1.4 wide, so cell (5, 9) starts at 7.0 and 12.6. In density mode the grass footprint
// sits in the middle of density cell (1, 2): (1 × 4 + 2) × 1.4 = 8.4 and (2 × 4 + 2) × 1.4 = 14.0.
TEST_F(EdPaintToolsTest, TheFootprintsUseTheirColoursAndGrassCentresOnTheDensityCell) {
    // One cell gives one drawn mesh, so the single recorded transform is the footprint's.
    square.SetSize(1, 0);
    std::vector<CMatMatrix43> at;
    std::vector<float> green;
    widget->SetDrawObserver([&](const CDspMesh&, const CDspMaterial& material, const CMatMatrix43& transform) {
        at.push_back(transform);
        green.push_back(static_cast<const CDspSingleColorMaterial&>(material).diffuse[1]);
    });
    struct SCase {
        CEdMouseTool* tool;
        int32_t densityMode;
        float green, x, z;
    };
    for (const SCase& c : {SCase{&Texture(), 0, 0.35f, 7.0f, 12.6f}, SCase{&Grass(), 1, 0.7f, 8.4f, 14.0f},
                           SCase{&Grass(), 0, 0.7f, 7.0f, 12.6f}}) {
        at.clear();
        green.clear();
        SetGrass(20, 0, 0, c.densityMode, 0);
        MoveTo(*c.tool, 5, 9);
        c.tool->Draw();
        ASSERT_EQ(at.size(), 1u);
        EXPECT_FLOAT_EQ(green[0], c.green);
        EXPECT_FLOAT_EQ(at[0].t.x, c.x);
        EXPECT_FLOAT_EQ(at[0].t.z, c.z);
    }
    // The observer refers to local vectors, while the widget belongs to the fixture and outlives
    // them.
    widget->SetDrawObserver(nullptr);
}

}  // namespace
