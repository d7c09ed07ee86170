/*
 * Operates the brush and height tool panels on a real map and reads the result back from the
 * view's brush, the height field, the waters and the undo list. The base fixture builds the view
 * with its world and empties the undo list; the derived fixtures add the panel as a member, so it
 * is created after the view and destroyed before it. A height change runs from the panel's button
 * into the world and leaves one undo entry, which the tests then play back. Prompts and message
 * boxes are recorded, so error paths can be checked without a user.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "BaseTimer.h"
#include "EdAreaSelection.h"
#include "EdBrush.h"
#include "EdBrushSettings.h"
#include "EdCreateWater.h"
#include "EdFindChild.h"
#include "EdGameWidget.h"
#include "EdHeightToolSettings.h"
#include "EdID.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoRaiseWorld.h"
#include "EdWidgetTestKit.h"
#include "GdEntityIterator.h"
#include "GdIdAdministration.h"
#include "GdWater.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "TestMessageBox.h"

namespace {

// The central view on a flat 64 × 64 map and an empty undo list.
class EdTerrainPanelsTest : public ::testing::Test {
protected:
    EdTerrainPanelsTest() {
        EdTestApplication();
        // A fixed time step keeps the results independent of how fast the test runs.
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        view = CEdGameWidget::NewInstance(64, 64, nullptr);
        // The undo manager is a singleton, so entries left by an earlier test would distort checks
        // such as CanUndo.
        Undo().Clear();
    }
    // The undo list is emptied while the world its entries refer to still exists; only then does
    // the view go. The panel is already gone here, as members of a derived fixture are destroyed
    // first.
    ~EdTerrainPanelsTest() override {
        Undo().Clear();
        if (CEdGameWidget::GetInstance()) CEdGameWidget::ReleaseInstance();
        CBaseTimer::DestroyTheInstance();
    }
    static CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    static CGdWorld& World() { return *CGdIdAdministration::GetInstance().GetWorld(); }
    static const CGeoHeightField& Field() { return World().GetHeightField(); }
    static float Height(uint32_t x, uint32_t z) { return Field().GetSample(x, z); }
    // Collects all heights in a grid and writes them with one Commit. This leaves no undo entry,
    // which the scale test relies on when it expects CanUndo to be false. The parameter is a plain
    // function pointer, so a lambda passed here cannot capture anything.
    static void SetHeights(float (*height)(uint32_t x, uint32_t z)) {
        CGdWorldGrid grid;
        World().GetGridAccess(grid);
        for (uint32_t z = 0; z < Field().GetRows(); ++z)
            for (uint32_t x = 0; x < Field().GetColumns(); ++x) grid.SetHeight({float(x), float(z)}, height(x, z));
        World().Commit(grid);
    }
    static std::vector<CGdWater*> Waters() {
        std::vector<CGdWater*> out;
        CGdEntityIterator it(CGdEntity::CATEGORY_WATER);
        while (CGdEntity* entity = it.Next())
            if (auto* water = dynamic_cast<CGdWater*>(entity)) out.push_back(water);
        return out;
    }

    CEdGameWidget* view = nullptr;
};

// ---- brush settings

class EdBrushSettingsTest : public EdTerrainPanelsTest {
protected:
    QSpinBox* Size() { return EdFindChild<QSpinBox>(panel, "m_pSpinBoxSize"); }
    QComboBox* Shape() { return EdFindChild<QComboBox>(panel, "m_pBrushType"); }
    // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the signal
    // is sent by hand to reach a handler connected to it.
    void Choose(int index) {
        Shape()->setCurrentIndex(index);
        emit Shape()->activated(index);
    }
    std::vector<bool> Buttons() {
        std::vector<bool> on;
        for (const char* name : {"m_pBrushButton1", "m_pBrushButton2", "m_pBrushButton3", "m_pBrushButton4"})
            on.push_back(EdFindChild<QToolButton>(panel, name)->isChecked());
        return on;
    }
    // Asks the view's current brush and not the spin box, so it shows whether the panel's value
    // really arrived.
    uint16_t BrushSize() {
        uint16_t size = 0;
        view->GetBrush()->GetSize(size);
        return size;
    }

    CEdBrushSettings panel{nullptr};
};

TEST_F(EdBrushSettingsTest, StartsWithTheSquareOfSizeOneInKeyOrder) {
    ASSERT_NE(view->GetBrush(), nullptr);
    EXPECT_EQ(view->GetBrush()->GetType(), CEdBrush::eSquare);
    ASSERT_EQ(Shape()->count(), 4);
    // The position in this list is the index that Choose takes: 1 is the circle, 3 the diamond.
    const char* names[] = {"Square", "Circle", "Spray", "Diamond"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Shape()->itemText(i), QString::fromLatin1(names[i]));
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false, false}));
    auto* function = EdFindChild<QComboBox>(panel, "m_pBoxFunction");
    EXPECT_EQ(function->itemText(3), QStringLiteral("Random"));
    EXPECT_FALSE(function->isEnabled());
}

// Traces: the circle goes from 5 to 7, and the size stays when the square is chosen, which then
// steps by one to 8. From 19 the circle would reach 21 and is held at 20. At the lower end the
// size stops at 1.
TEST_F(EdBrushSettingsTest, SizeKeysStepTwoForTheCircleAndStopAtTheEnds) {
    Choose(1);
    Size()->setValue(5);
    panel.IncreaseSize();
    EXPECT_EQ(Size()->value(), 7);
    Choose(0);
    panel.IncreaseSize();
    EXPECT_EQ(Size()->value(), 8);
    EXPECT_EQ(BrushSize(), 8);

    Choose(1);
    Size()->setValue(19);
    panel.IncreaseSize();
    EXPECT_EQ(Size()->value(), 20);
    panel.IncreaseSize();
    EXPECT_EQ(Size()->value(), 20);

    Choose(3);
    Size()->setValue(2);
    panel.DecreaseSize();
    EXPECT_EQ(Size()->value(), 1);
    panel.DecreaseSize();
    EXPECT_EQ(Size()->value(), 1);
}

// A size without a preset, such as 4, leaves all four buttons off; 8 lights the last one. In the
// other direction, the third button sets 5 in both the box and the brush.
TEST_F(EdBrushSettingsTest, SizeButtonsFollowThePresetsAndSetTheSize) {
    Size()->setValue(4);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
    Size()->setValue(8);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, true}));
    EdFindChild<QToolButton>(panel, "m_pBrushButton3")->click();
    EXPECT_EQ(Size()->value(), 5);
    EXPECT_EQ(BrushSize(), 5);
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, true, false}));
}

// The settings are made while the square is active, so finding them on the diamond proves that
// they are carried over when a brush is chosen.
TEST_F(EdBrushSettingsTest, ChoosingABrushAppliesThePanelsSettingsToIt) {
    Size()->setValue(3);
    EdFindChild<QCheckBox>(panel, "m_pCheckBoxRangeActive")->setChecked(true);
    EdFindChild<QSpinBox>(panel, "m_pSpinBoxRangeInTiles")->setValue(2);
    // Taken as an image while the square is chosen, because icons cannot be compared directly. The
    // button's picture has to change with the brush shape.
    const QImage squareIcon = EdFindChild<QToolButton>(panel, "m_pBrushButton4")->icon().pixmap(24).toImage();
    Choose(3);
    // Fetched only after the choice, since choosing a shape can replace the brush.
    CEdBrush* brush = view->GetBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetType(), CEdBrush::eDiamond);
    EXPECT_EQ(BrushSize(), 3);
    EXPECT_EQ(brush->m_RangeActive, 1);
    EXPECT_FALSE(brush->GetRim().GetTiles().empty());
    EXPECT_NE(EdFindChild<QToolButton>(panel, "m_pBrushButton4")->icon().pixmap(24).toImage(), squareIcon);

    EdFindChild<QCheckBox>(panel, "m_pCheckBoxRangeActive")->setChecked(false);
    // The same brush object is read again: the check box acts on the active brush at once, without
    // choosing it anew.
    EXPECT_EQ(brush->m_RangeActive, 0);
    EXPECT_FALSE(EdFindChild<QSpinBox>(panel, "m_pSpinBoxRangeInTiles")->isEnabled());
    EXPECT_FALSE(EdFindChild<QComboBox>(panel, "m_pBoxFunction")->isEnabled());
}

TEST_F(EdBrushSettingsTest, AnUnknownSizeButtonIsReportedAndChangesNothing) {
    TestMessageBoxRecorder boxes;
    Size()->setValue(4);
    // Called directly, as none of the four size buttons stands for 7. The recorder has to exist
    // already, so that it catches the message.
    panel.ClickBrushIcon(7);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("Recieved invalid brush icon #: 7."), std::string::npos);
    EXPECT_EQ(Size()->value(), 4);
}

// ---- height tool settings: Raise World and Scale Terrain

class EdHeightPanelTest : public EdTerrainPanelsTest {
protected:
    // Sets both inputs on each call, so an ignore-ground tick from an earlier raise cannot carry
    // over.
    void Raise(int centimetres, bool ignoreGround = false) {
        EdFindChild<QSpinBox>(panel, "m_pRaiseWorldValue")->setValue(centimetres);
        EdFindChild<QCheckBox>(panel, "m_pCheckBoxIgnoreGround")->setChecked(ignoreGround);
        EdFindChild<QPushButton>(panel, "m_pBtnRaiseWorld")->click();
    }
    void Scale(const char* factor) {
        EdFindChild<QLineEdit>(panel, "m_pScaleFactor")->setText(QString::fromLatin1(factor));
        EdFindChild<QPushButton>(panel, "m_pBtnScaleTerrain")->click();
    }

    CEdScriptedPrompt prompt;
    CEdHeightToolSettings panel{nullptr};
};

// Trace for 40 cm: 2.0 becomes 2.4, while 299.9 would become 300.3 and is held at 300.
TEST_F(EdHeightPanelTest, RaiseWorldClampsAndOneUndoRestoresEveryHeight) {
    SetHeights([](uint32_t x, uint32_t z) { return x == 3 && z == 4 ? 299.9f : float(x % 5); });
    Raise(40);
    EXPECT_FLOAT_EQ(Height(0, 0), 0.4f);
    EXPECT_FLOAT_EQ(Height(2, 9), 2.0f + 0.4f);
    EXPECT_FLOAT_EQ(Height(3, 4), 300.0f);
    ASSERT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo raise heightfield");
    EXPECT_TRUE(view->IsAviaticMapOutdated());
    Undo().Undo();
    // Undo must bring back the stored height. Subtracting the raise from the clamped value would
    // give 299.6 instead of 299.9.
    EXPECT_EQ(Height(3, 4), 299.9f);
    EXPECT_EQ(Height(2, 9), 2.0f);

    // Lowers by 300 m, more than any height on this map, so each cell has to stop at 0. The loops
    // sample every seventh row and column.
    Raise(-30000);
    for (uint32_t z = 0; z < Field().GetRows(); z += 7)
        for (uint32_t x = 0; x < Field().GetColumns(); x += 7) EXPECT_EQ(Height(x, z), 0.0f) << x << "," << z;
}

// With ignore ground set, a height of exactly 0 stays, while 0.01 already counts as terrain and
// rises to 0.41.
TEST_F(EdHeightPanelTest, IgnoreGroundKeepsZeroCellsAndASelectionLimitsTheRaise) {
    SetHeights([](uint32_t x, uint32_t) { return x == 1 ? 0.01f : 0.0f; });
    Raise(40, true);
    EXPECT_EQ(Height(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(Height(1, 0), 0.41f);

    Undo().Clear();
    SetHeights([](uint32_t, uint32_t) { return 1.0f; });
    // Row 5 from column 2 up to, but not including, column 4: cells 2 and 3 are raised, 4 is not.
    view->GetAreaSelection().SetSpan(5, 2, 4);
    Raise(100);
    EXPECT_FLOAT_EQ(Height(2, 5), 2.0f);
    EXPECT_FLOAT_EQ(Height(3, 5), 2.0f);
    EXPECT_EQ(Height(4, 5), 1.0f);
    EXPECT_EQ(Height(2, 6), 1.0f);
    auto* entry = dynamic_cast<CEdUndoRedoModifyTerrain*>(Undo().GetUndoEntry());
    ASSERT_NE(entry, nullptr);
    // The undo entry holds just the two selected cells, not the whole map.
    EXPECT_EQ(entry->GetHeightCells().size(), 2u);
}

// Unlike raising, scaling may pass 300: 200 times 2 gives 400. The factors 1, 0, -2 and "abc" must
// change nothing and leave no undo entry.
TEST_F(EdHeightPanelTest, ScaleTerrainMultipliesWithoutClampingAndIgnoresBadFactors) {
    SetHeights([](uint32_t x, uint32_t) { return x == 0 ? 200.0f : 1.5f; });
    for (const char* factor : {"1", "0", "-2", "abc"}) {
        Scale(factor);
        EXPECT_FALSE(Undo().CanUndo()) << factor;
        EXPECT_EQ(Height(0, 0), 200.0f) << factor;
    }
    Scale("2");
    EXPECT_EQ(Height(0, 3), 400.0f);
    EXPECT_EQ(Height(5, 3), 3.0f);
    ASSERT_TRUE(Undo().CanUndo());
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo scale terrain");
    Undo().Undo();
    EXPECT_EQ(Height(0, 3), 200.0f);
}

// A pit of 10 × 10 cells at 0 in ground of 10; a water of level 5 fills it.
float Pit(uint32_t x, uint32_t z) {
    // Both bounds are exclusive: samples 21 to 29 lie at 0, and the walls at 20 and 30 already
    // have the full height.
    return (x > 20 && x < 30 && z > 20 && z < 30) ? 0.0f : 10.0f;
}

// Follows one water through two raises, an undo and a redo. Its registered id must lead to the
// water whenever it exists, even if the entity behind it has been created anew.
TEST_F(EdHeightPanelTest, RaiseWorldRecreatesWatersThatFitAndUndoBringsBackTheOthers) {
    TestMessageBoxRecorder boxes;
    SetHeights(Pit);
    CGdWater::SWaterData data;
    data.Level = 5.0f;
    CEdID& ids = CEdID::GetInstance();
    // Cell 25 is the middle of the pit; times 1.4 this gives the position 35 on both axes.
    CGdWater* water = CreateWater({25.0f * 1.4f, 0.0f, 25.0f * 1.4f}, data, 5);
    ASSERT_NE(water, nullptr);
    const uint32_t id = ids.Register(water->GetRef());

    // The pit now lies at 0.4 and the ground at 10.4, so level 5 still fits between them and no
    // prompt may appear.
    Raise(40);
    ASSERT_EQ(Waters().size(), 1u);
    EXPECT_EQ(ids.FindEntity(Waters()[0]->GetRef()), id);
    EXPECT_TRUE(prompt.Records().empty());

    // The pit's walls go: the water floods to the edge.
    Raise(-30000);
    EXPECT_TRUE(Waters().empty());
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Error"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Water is not placeable! See logfile for details!"));
    // The id has to be free along with the water, or it would point to an entity that no longer
    // exists.
    EXPECT_EQ(ids.Find(id), nullptr);

    // Takes back only the second raise: the ground returns to 10.4, not 10, and the water comes
    // back with its level and its id.
    Undo().Undo();
    ASSERT_EQ(Waters().size(), 1u);
    EXPECT_EQ(Waters()[0]->GetData().Level, 5.0f);
    EXPECT_EQ(ids.FindEntity(Waters()[0]->GetRef()), id);
    EXPECT_EQ(Height(0, 0), 10.4f);

    Undo().Redo();
    EXPECT_TRUE(Waters().empty());
    EXPECT_EQ(ids.Find(id), nullptr);
    // Still the one prompt from the raise itself: redo removes the water again without reporting
    // it a second time.
    EXPECT_EQ(prompt.Records().size(), 1u);
}

}  // namespace
