// The block-bit tools and the area selection tool in the central view: painting passes, undo steps, the
// area's points and the bobbing indicator.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cmath>
#include <vector>

#include "BaseTimer.h"
#include "DspMesh.h"
#include "DspStdMaterials.h"
#include "DspTestDoubles.h"
#include "EdAreaSelection.h"
#include "EdBrush.h"
#include "EdGameWidget.h"
#include "EdMouseToolBlockBit.h"
#include "EdMouseToolSelectArea.h"
#include "EdUndoRedoBlockbits.h"
#include "EdUndoRedoManager.h"
#include "EdToolDriveKit.h"
#include "EdWidgetTestKit.h"
#include "GdByteGrid.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "TestMessageBox.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

namespace {

// A brush of the given cell offsets.
class CCellBrush : public CEdBrushSquare {
public:
    // The base part is already built when this body runs, so the call reaches this class's own
    // Rebuild, which needs m_Cells and throws away whatever offsets the square made.
    explicit CCellBrush(std::vector<std::pair<int, int>> cells) : m_Cells(std::move(cells)) { Rebuild(); }
    void Rebuild() override {
        m_Offsets.clear();
        for (const auto& [x, z] : m_Cells) m_Offsets.push_back(CEdBrush::CellToWorld(float(x), float(z)));
    }

private:
    std::vector<std::pair<int, int>> m_Cells;
};

// The central view on a flat 256 × 256 map and an empty undo list.
class EdBlockBitToolsTest : public ::testing::Test {
protected:
    // The application has to exist before a widget is made, and the fixed step makes each Update
    // advance by the same amount. The undo list is a singleton, so it is emptied to let the tests
    // count from 0.
    EdBlockBitToolsTest() {
        EdTestApplication();
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        widget = CEdGameWidget::NewInstance(256, 256, nullptr);
        Undo().Clear();
    }
    ~EdBlockBitToolsTest() override {
        Undo().Clear();
        if (CEdGameWidget::GetInstance()) CEdGameWidget::ReleaseInstance();
        CBaseTimer::DestroyTheInstance();
    }
    static CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    static CGdWorld& World() { return *CGdIdAdministration::GetInstance().GetWorld(); }
    static uint8_t Flags(int x, int z) { return World().GetWorldFlags().Get(uint32_t(x), uint32_t(z)); }
    static void SetFlags(int x, int z, uint8_t bits) { World().SetWorldFlags(CMatVector2(float(x), float(z)), bits); }
    // The cast is unchecked, so T must be the class that serves this kind. CEdMouseToolBlockBit
    // serves both eBlockBit and eBlockBitWater.
    template <class T>
    T& Tool(CEdMouseTool::EMouseTool kind) {
        return *static_cast<T*>(widget->GetMouseTool(kind));
    }
    void MoveTo(CEdMouseTool& tool, uint16_t x, uint16_t z) { EdMoveTo(*widget, tool, x, z); }
    static void Button(CEdMouseTool& tool, Qt::MouseButton button, bool press) {
        press ? EdPress(tool, button) : EdRelease(tool, button);
    }
    // Press, one update while held, release.
    void Stroke(CEdMouseTool& tool, Qt::MouseButton button, uint16_t x, uint16_t z) {
        // The move comes first because the update paints at the tool's current cell. The undo step
        // is looked for only after the release.
        MoveTo(tool, x, z);
        Button(tool, button, true);
        tool.Update();
        Button(tool, button, false);
    }

    CTestLog testLog;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    CEdGameWidget* widget = nullptr;
};

TEST_F(EdBlockBitToolsTest, TheLastTwoRowsAndColumnsAreNeverPainted) {
    // An L of four cells along x and four along z, so one stroke at 252 would reach 252 to 255 in
    // either direction.
    CCellBrush brush({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}, {0, 3}});
    widget->SetBrush(&brush);
    auto& tool = Tool<CEdMouseToolBlockBit>(CEdMouseTool::eBlockBit);
    // Along x at row 10, then along z at column 10 (the brush's column runs from 252 on as well).
    Stroke(tool, Qt::LeftButton, 252, 10);
    Stroke(tool, Qt::LeftButton, 10, 252);
    for (int c = 252; c < 256; ++c) {
        // On a map 256 wide the last paintable index is 253: the four brush cells land on 252,
        // 253, 254 and 255, and the last two stay 0.
        const uint8_t want = c < 254 ? CGdWorld::FLAG_BLOCK : 0;
        EXPECT_EQ(Flags(c, 10), want) << c;
        EXPECT_EQ(Flags(10, c), want) << c;
    }
    EXPECT_EQ(Flags(252, 12), CGdWorld::FLAG_BLOCK);
    EXPECT_EQ(Flags(252, 255), 0);
}

TEST_F(EdBlockBitToolsTest, OnlyChangingCellsAreRecordedAndAStrokeWithoutChangeAddsNoStep) {
    CCellBrush brush({{0, 0}, {1, 0}, {2, 0}});
    widget->SetBrush(&brush);
    auto& tool = Tool<CEdMouseToolBlockBit>(CEdMouseTool::eBlockBit);
    // The stroke at (20, 5) covers x 20 to 22; 21 already has the bit, so only 20 and 22 change
    // and belong in the entry.
    SetFlags(21, 5, CGdWorld::FLAG_BLOCK);
    Stroke(tool, Qt::LeftButton, 20, 5);
    ASSERT_EQ(Undo().GetCount(), 1u);
    const auto* entry = dynamic_cast<const CEdUndoRedoBlockbits*>(Undo().GetUndoEntry());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLabel(), "Undo Blockbit modifications");
    std::vector<int> recorded;
    for (const auto& cell : entry->GetCells()) {
        EXPECT_EQ(cell.y, 5);
        EXPECT_EQ(cell.bits, CGdWorld::FLAG_BLOCK);
        EXPECT_EQ(cell.set, 1u);
        recorded.push_back(cell.x);
    }
    EXPECT_EQ(recorded, (std::vector<int>{20, 22}));
    // Painting again over set cells, or clearing where nothing is set, changes nothing and adds no step.
    Stroke(tool, Qt::LeftButton, 20, 5);
    Stroke(tool, Qt::RightButton, 100, 100);
    EXPECT_EQ(Undo().GetCount(), 1u);
    // Set wins while both buttons are held.
    MoveTo(tool, 30, 30);
    // The cell starts clear and the right button goes down first, so a set bit after the update
    // can only come from the left button.
    Button(tool, Qt::RightButton, true);
    Button(tool, Qt::LeftButton, true);
    tool.Update();
    EXPECT_EQ(Flags(30, 30), CGdWorld::FLAG_BLOCK);
}

TEST_F(EdBlockBitToolsTest, EachToolTouchesOnlyItsBitAndUndoRestoresTheBytesExactly) {
    struct SCase {
        CEdMouseTool::EMouseTool kind;
        uint8_t mask;
    };
    for (const SCase& c : {SCase{CEdMouseTool::eBlockBit, 4}, SCase{CEdMouseTool::eBlockBitWater, 8}}) {
        SCOPED_TRACE(int(c.kind));
        CCellBrush brush({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
        widget->SetBrush(&brush);
        auto& tool = Tool<CEdMouseToolBlockBit>(c.kind);
        EXPECT_EQ(tool.GetMask(), c.mask);
        const int row = 40 + c.mask;
        // Every other bit present somewhere; the tool's own bit on two cells.
        const uint8_t start[4] = {0x01, uint8_t(0x02 | c.mask), uint8_t(0xF0 & ~c.mask), uint8_t(0x0C)};
        // For mask 4 the bytes 01, 06, F0, 0C become 05, 06, F4, 0C after the setting stroke and
        // 01, 02, F0, 08 after the clearing one.
        for (int i = 0; i < 4; ++i) SetFlags(50 + i, row, start[i]);
        Stroke(tool, Qt::LeftButton, 50, row);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Flags(50 + i, row), start[i] | c.mask) << i;
        Stroke(tool, Qt::RightButton, 50, row);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Flags(50 + i, row), start[i] & ~c.mask) << i;
        // Undo of the clearing stroke sets the bit again exactly where it was; then undo of the setting stroke.
        Undo().Undo();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Flags(50 + i, row), start[i] | c.mask) << i;
        Undo().Undo();
        // Cells 1 and 3 had the bit before the first stroke, so this undo must leave it there;
        // clearing it on all four cells would fail.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Flags(50 + i, row), start[i]) << i;
        Undo().Clear();
        // The brush is local to this turn of the loop, so the view is given null before the brush
        // is destroyed.
        widget->SetBrush(nullptr);
    }
}

TEST_F(EdBlockBitToolsTest, AreaToolAddsRemovesAndClearsCornersAfterFittingTheMap) {
    auto& tool = Tool<CEdMouseToolSelectArea>(CEdMouseTool::eSelectArea);
    CEdAreaSelection& area = widget->GetAreaSelection();
    // A selection of another size is fitted to the map (and so emptied) by the next press.
    area.Resize(64, 64);
    const float old[2] = {1, 1};
    area.AddPoint(old);
    // A right triangle, so its bounding box holds cells that lie outside the shape.
    const std::pair<uint16_t, uint16_t> corners[3] = {{10, 10}, {40, 10}, {10, 40}};
    for (const auto& [x, z] : corners) {
        MoveTo(tool, x, z);
        Button(tool, Qt::LeftButton, true);
    }
    EXPECT_EQ(area.GetWidth(), 256);
    // Three points and not four: the old point at (1, 1) went with the resize.
    ASSERT_EQ(area.GetPoints().size(), 3u);
    EXPECT_EQ(area.GetPoints()[1].x, 40.0f);
    EXPECT_EQ(area.GetPoints()[1].z, 10.0f);
    EXPECT_FALSE(area.IsEmpty());
    // With legs of 30 from (10, 10), (15, 15) is inside since 5 + 5 < 30, while (35, 35) has 25 +
    // 25 > 30 and is only in the bounding box.
    EXPECT_TRUE(area.GetCells().GetBit(15, 15));
    EXPECT_FALSE(area.GetCells().GetBit(35, 35));
    Button(tool, Qt::RightButton, true);
    EXPECT_EQ(area.GetPoints().size(), 2u);
    EXPECT_TRUE(area.IsEmpty());
    Button(tool, Qt::LeftButton, true);
    Button(tool, Qt::MiddleButton, true);
    EXPECT_TRUE(area.GetPoints().empty());
    EXPECT_TRUE(area.IsEmpty());
}

TEST_F(EdBlockBitToolsTest, AreaIndicatorIsABluePyramidThatSpinsAndBobsAboveTheTerrain) {
    auto& tool = Tool<CEdMouseToolSelectArea>(CEdMouseTool::eSelectArea);
    tool.BuildIndicator();
    CDspStdMesh& mesh = *tool.GetIndicatorMesh();
    // Two triangles close the square top and four run from its edges to the tip, 6 × 3 = 18
    // indices.
    EXPECT_EQ(mesh.GetVertexCount(), 5u);
    EXPECT_EQ(mesh.GetIndexCount(), 18u);
    const CDspSingleColorMaterial& material = *tool.GetIndicatorMaterial();
    // The material keeps the colour split into diffuse (0.8) and specular (0.2) parts.
    EXPECT_EQ(std::vector<float>(material.diffuse, material.diffuse + 3), (std::vector<float>{0, 0, 0.8f}));
    EXPECT_EQ(material.alpha, 1.0f);
    EXPECT_EQ(material.depthTestOff, 0u);
    // Position and normal of each vertex (then two unused texture coordinates).
    const float vertices[5][6] = {{-0.25f, 1, -0.25f, 0, 1, 0}, {0.25f, 1, -0.25f, 0, 1, 0},
                                  {0.25f, 1, 0.25f, 0, 1, 0},   {-0.25f, 1, 0.25f, 0, 1, 0},
                                  {0, 0, 0, 0, -1, 0}};
    void* locked = nullptr;
    ASSERT_TRUE(mesh.LockVertices(locked) && locked);
    for (int v = 0; v < 5; ++v)
        for (int k = 0; k < 6; ++k) EXPECT_EQ(static_cast<const float*>(locked)[v * 8 + k], vertices[v][k]) << v;
    mesh.UnlockVertices();
    uint16_t* indices = nullptr;
    ASSERT_TRUE(mesh.LockIndices(indices) && indices);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 18),
              (std::vector<uint16_t>{0, 1, 3, 1, 2, 3, 0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0}));
    mesh.UnlockIndices();

    std::vector<CMatMatrix43> drawn;
    // The observer holds references to mesh and drawn, which are locals of this test, so it is
    // taken off at the end while the view still lives. Other meshes are filtered out by address.
    widget->SetDrawObserver([&](const CDspMesh& m, const CDspMaterial&, const CMatMatrix43& at) {
        if (&m == &mesh) drawn.push_back(at);
    });
    MoveTo(tool, 20, 30);
    float low = 10.0f, high = -10.0f;
    for (int i = 0; i < 100; ++i) {
        tool.Update();
        drawn.clear();
        tool.Draw();
        ASSERT_EQ(drawn.size(), 1u);
        // Cell (20, 30) is at 20 × 1.4 = 28 and 30 × 1.4 = 42 in world units; the bob is measured
        // from the terrain there.
        const float above = drawn[0].t.y - World().GetHeight(28.0f, 42.0f);
        low = std::min(low, above);
        high = std::max(high, above);
        EXPECT_FLOAT_EQ(drawn[0].t.x, 28.0f);
        EXPECT_FLOAT_EQ(drawn[0].t.z, 42.0f);
    }
    EXPECT_GE(low, 0.1f - 1e-4f);
    EXPECT_LE(high, 1.8f + 1e-4f);
    // The bounds above would also hold for an indicator that stands still; these two require that
    // it really travels nearly the whole way.
    EXPECT_LT(low, 0.3f);
    EXPECT_GT(high, 1.6f);
    // Turned about the vertical: the up row stays, the x row has left its start.
    EXPECT_NEAR(drawn[0].GetRow(1).y, 1.0f, 1e-4f);
    // This entry is the cosine of the turn, which is 1 only without a turn or after whole ones.
    EXPECT_LT(drawn[0].GetRow(0).x, 0.9999f);
    widget->SetDrawObserver({});
}

}  // namespace
