/*
 * Drives the terrain docks of a real main window from control to map. A test sets a field or
 * button on a panel, sends keys to the view or a stroke to its current tool, then reads the cells
 * of the loaded world. The fixture opens the window in its constructor and keeps the view, so a
 * test body starts with both ready. World and undo stack are singletons, so changes made through a
 * panel can be read back directly.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QButtonGroup>
#include <QTest>
#include <QToolButton>

#include "DockWindow.h"
#include "EdAutoTexturerMask.h"
#include "EdBrush.h"
#include "EdBrushSettings.h"
#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdGameWidget.h"
#include "EdGrassParameterWidget.h"
#include "EdGrassSettings.h"
#include "EdMouseToolGrass.h"
#include "EdHeightToolSettings.h"
#include "EdSmoothSettings.h"
#include "EdUndoRedoBase.h"
#include "EdTextureSettings.h"
#include "EdToolDriveKit.h"
#include "EdUndoRedoManager.h"
#include "GdIdAdministration.h"
#include "GdByteGrid.h"
#include "GdWorld.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "TestTempDir.h"
#include "VisMain.h"
#include "EdWindowActive.h"

namespace {

class MainWindowTerrainPanelsTest : public MainWindowFixture {
protected:
    MainWindowTerrainPanelsTest() {
        Open();
        view = CEdGameWidget::GetInstance();
    }
    // The main window hears the view's keys as they are released.
    void TypeKey(int key) {
        // sendEvent delivers before it returns and leaves the event with the caller, so both
        // events can live on the stack and their effect can be checked at once.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
    }
    template <typename T>
    T* Panel(CMainWindow::EDock dock) {
        // qobject_cast gives null for a panel of another class, so a test's check for null also
        // proves that the right panel sits in the dock.
        return qobject_cast<T*>(window->GetDock(dock)->GetPanelWidget());
    }

    CEdGameWidget* view = nullptr;
};

TEST_F(MainWindowTerrainPanelsTest, TheDocksHoldThePanelsAndTheSizeKeysStepTheBrush) {
    auto* brushes = Panel<CEdBrushSettings>(CMainWindow::kDockBrushSettings);
    ASSERT_NE(brushes, nullptr);
    ASSERT_NE(Panel<CEdHeightToolSettings>(CMainWindow::kDockHeightSettings), nullptr);
    ASSERT_NE(Panel<CEdSmoothSettings>(CMainWindow::kDockSmoothingSettings), nullptr);
    EXPECT_EQ(window->GetBrushSettings(), brushes);
    ASSERT_EQ(view->GetBrush(), brushes->GetBrushByKey(0));

    auto* size = EdFindChild<QSpinBox>(*brushes, "m_pSpinBoxSize");
    TypeKey(Qt::Key_Period);
    TypeKey(Qt::Key_Period);
    EXPECT_EQ(size->value(), 3);
    TypeKey(Qt::Key_Comma);
    EXPECT_EQ(size->value(), 2);
    uint16_t brushSize = 0;
    view->GetBrush()->GetSize(brushSize);
    EXPECT_EQ(brushSize, 2);
}

TEST_F(MainWindowTerrainPanelsTest, AStrokeWithThePanelsBrushAndHeightRaisesTheCellsAsOneUndoStep) {
    auto* brushes = Panel<CEdBrushSettings>(CMainWindow::kDockBrushSettings);
    auto* height = Panel<CEdHeightToolSettings>(CMainWindow::kDockHeightSettings);
    ASSERT_NE(brushes, nullptr);
    ASSERT_NE(height, nullptr);
    EdFindChild<QToolButton>(*brushes, "m_pBrushButton3")->click();  // square of 5
    EdFindChild<QSpinBox>(*height, "m_pAdditiveValue")->setValue(50);
    QAction* heightAction = window->findChild<QAction*>(QStringLiteral("m_pMouseToolsHeightModifier"));
    ASSERT_NE(heightAction, nullptr);
    heightAction->trigger();
    CEdMouseTool& tool = *view->GetCurrentMouseTool();
    ASSERT_EQ(tool.GetType(), CEdMouseTool::eHeightAdditive);
    EdFindChild<QSpinBox>(*height, "m_pFixedHeightValue")->setValue(41);  // radio still chooses additive

    // The cell comes from this pick, not from the position 1,1 in the mouse events: the checks
    // below look around cell 20,20.
    SPickResult pick;
    pick.cellX = pick.cellY = 20;
    pick.hitX = pick.hitZ = 28.0f;
    view->SetPick(pick);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // The events go straight to the tool in the order of a real stroke. Update has to come between
    // press and release; the texture test shows a stroke without it painting nothing.
    tool.MouseMove(&move);
    tool.MousePress(&press);
    tool.Update();
    tool.MouseRelease(&release);
    const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    // A square of five: 25 cells raised, none around them.
    auto raisedCells = [&world] {
        // Scans 20 by 20 cells, 10 to 29 each way. A square of five around cell 20 covers 18 to
        // 22, well inside, so a brush that reaches too far shows as a count above 25.
        int count = 0;
        for (int z = 10; z < 30; ++z)
            for (int x = 10; x < 30; ++x) count += world.GetTileHeight(float(x), float(z)) > 0.0f;
        return count;
    };
    EXPECT_EQ(raisedCells(), 25);
    EXPECT_GT(world.GetTileHeight(20.0f, 20.0f), 0.0f);
    EXPECT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eHeightAdditive);

    // One Undo has to bring all 25 cells back to zero; a stroke split into several entries would
    // leave some raised.
    CEdUndoRedoManager::GetInstance().Undo();
    EXPECT_EQ(raisedCells(), 0);

    // "Fixed" with a height tool active switches to the fixed-height tool; the action then keeps it.
    EdFindChild<QRadioButton>(*height, "m_pFixedHeight")->click();
    EXPECT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eHeightFixed);
    heightAction->trigger();
    EXPECT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eHeightFixed);
}

TEST_F(MainWindowTerrainPanelsTest, ASlotPressedOnTheTexturePanelIsWhatTheTextureToolPaints) {
    auto* textures = Panel<CEdTextureSettings>(CMainWindow::kDockTextureSettings);
    ASSERT_NE(textures, nullptr);
    EdClickButtonWith(textures->GetButtonGroup()->button(7), Qt::RightButton);
    CEdMouseTool& tool = *view->GetCurrentMouseTool();
    ASSERT_EQ(tool.GetType(), CEdMouseTool::eTexture);
    EdMoveTo(*view, tool, 20, 20);
    EdStroke(tool, Qt::RightButton, 1);
    EdStroke(tool, Qt::MiddleButton, 0);  // released before any update: nothing painted
    const CGdByteGrid& types = CGdIdAdministration::GetInstance().GetWorld()->GetTypes();
    EXPECT_EQ(types.Get(20, 20), 7);
    EXPECT_EQ(types.Get(19, 20), 0);
    // A single Undo must reach the right-button stroke. Had the empty middle-button stroke left an
    // entry of its own, that one would be undone here and the cell would still hold 7.
    CEdUndoRedoManager::GetInstance().Undo();
    EXPECT_EQ(types.Get(20, 20), 0);
}

TEST_F(MainWindowTerrainPanelsTest, TheGrassPanelsDriveTheGrassToolFollowANewMapAndTakeCtrlWInside) {
    auto* settings = Panel<CEdGrassSettings>(CMainWindow::kDockGrassSettings);
    auto* parameters = Panel<CEdGrassParameterWidget>(CMainWindow::kDockGrassParameters);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(parameters, nullptr);
    window->findChild<QAction*>(QStringLiteral("m_pMouseToolsGrass"))->trigger();
    ASSERT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eGrass);
    auto& tool = static_cast<CEdMouseToolGrass&>(*view->GetCurrentMouseTool());
    EdFindChild<QRadioButton>(*settings, "m_pFixedHeight")->click();
    auto* layers = EdFindChild<QComboBox>(*settings, "m_pComboGrassLayer");
    layers->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit layers->activated(2);
    EXPECT_EQ(tool.GetAmount(), 40);
    EXPECT_EQ(tool.GetLayer(), 2);
    EXPECT_EQ(tool.GetSetMode(), 1);
    EXPECT_EQ(view->GetSessionData().GetGrassLayer(), 2);

    auto* width = EdFindChild<QLineEdit>(*parameters, "m_pGrassWidth");
    width->setText(QStringLiteral("4.5"));
    // setText alone sends no returnPressed or editingFinished; the Return key does. The width
    // lands in layer 0 although the settings panel has just chosen layer 2, so that choice does
    // not move this panel.
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetWorld()->GetGrass().GetLayer(0).Width, 4.5f);
    view->NewMap(256, 256);
    EXPECT_EQ(width->text(), QStringLiteral("2"));

    // Ctrl+W: the Wireframe command in the view, the wipe inside the grass panel.
    window->GetDock(CMainWindow::kDockGrassParameters)->show();
    window->show();
    window->activateWindow();
    // Qt serves a window's shortcuts only while the window is active, so without this wait Ctrl+W
    // could go unheard in both halves below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kEdWindowActiveMs));
    // Fetched after NewMap, so that it belongs to the world now loaded. The 90 at cell 4,4 is the
    // mark that the panel's wipe has to clear and the Wireframe command must leave alone.
    CGdGrass& grass = CGdIdAdministration::GetInstance().GetWorld()->GetGrass();
    grass.SetDensity(0, 4, 4, 90);
    const CVisMain& vis = *view->GetVisMain();
    const int mode = vis.GetTerrainDebugMode();

    view->setFocus();
    QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
    EXPECT_NE(vis.GetTerrainDebugMode(), mode);
    EXPECT_EQ(grass.GetDensityMap(0).At(4, 4), 90);

    // The mode reached in the view is the new baseline: with the focus in the grass panel the same
    // keys must leave it and clear the density instead.
    const int cycled = vis.GetTerrainDebugMode();
    auto* field = EdFindChild<QLineEdit>(*parameters, "m_pWindSpeed");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(vis.GetTerrainDebugMode(), cycled);
    EXPECT_EQ(grass.GetDensityMap(0).At(4, 4), 0);
}

}  // namespace

TEST_F(MainWindowTerrainPanelsTest, TheAutoTexturerDockPaintsOnlyTheViewsAreaSelectionWhenThereIsOne) {
    auto* mask = Panel<CEdAutoTexturerMask>(CMainWindow::kDockAutoTexturer);
    ASSERT_NE(mask, nullptr);
    TestTempDir dir;
    // Neither rule has a condition, so the texture on a cell tells which one was used: 4 for the
    // first, 5 for the second.
    dir.WriteFile("sel.at", "<pass><rule><texture id=\"4\"/></rule><rule><texture id=\"5\"/></rule></pass>");
    mask->findChild<QLineEdit*>(QStringLiteral("m_pPath"))->setText(QString::fromStdString(dir.Path().string()));
    mask->findChild<QComboBox*>(QStringLiteral("m_pCurrentFile"))->setEditText(QStringLiteral("sel.at"));
    mask->OnLoad();
    const CGdByteGrid& types = CGdIdAdministration::GetInstance().GetWorld()->GetTypes();
    CEdAreaSelection& selection = view->GetAreaSelection();
    // Row 10 from 5 up to but not including 8, which is cells 5, 6 and 7. The zeros checked at
    // 8,10 and 5,11 lie just past the end and one row on.
    selection.SetSpan(10, 5, 8);
    mask->OnRun();
    // The first matching rule only, on the selected cells only.
    for (uint32_t x : {5u, 6u, 7u}) EXPECT_EQ(types.Get(x, 10), 4) << x;
    EXPECT_EQ(types.Get(8, 10), 0);
    EXPECT_EQ(types.Get(5, 11), 0);

    // With the selection empty the run also reaches cells outside the old span. They end with 5,
    // the second rule's texture, so the two runs differ in the rule that wins as well as in their
    // reach.
    selection.ClearCells();
    mask->OnRun();
    EXPECT_EQ(types.Get(8, 10), 5);
    EXPECT_EQ(types.Get(5, 11), 5);
    EXPECT_EQ(CEdUndoRedoManager::GetInstance().GetUndoEntry()->GetLabel(), "Undo autotexturer");
}
