/*
 * Drives the editor's main window through its actions and checks what tools, docks, dialogs, the
 * camera and the undo history do in reply. A fixture opens a window for each test and keeps the
 * game widget at hand; the tests trigger actions by object name, then read the outcome back from
 * that widget, from the window's docks and dialogs, or from managers reached through GetInstance.
 * Because such managers are shared state, several tests compare undo counts with a value taken
 * beforehand. Where signals matter, a QSignalSpy counts them, and many tests end by requiring that
 * no warning was collected.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DockWindow.h"
#include "EdBrush.h"
#include "EdClanAiConfigMask.h"
#include "EdCameraManager.h"
#include "EdEntityMask.h"
#include "EdEntityPropertyWidget.h"
#include "EdGameWidget.h"
#include "EdGotoForm.h"
#include "EdListView.h"
#include "EdMouseToolPropertyWidget.h"
#include "EdPlayerKitMask.h"
#include "EdScrollSpeedWidget.h"
#include "EdSessionData.h"
#include "EdTsTeamSetupMask.h"
#include "EdUndoRedoManager.h"
#include "EdWeatherMixer.h"
#include "GdEntityZone.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GeoAABox.h"
#include "LogTeamSetup.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "ResRand.h"
#include "SignalHandler.h"
#include "TrnDisplay.h"
#include "VisFreeCameraController.h"
#include "EdWindowActive.h"

namespace {

using EDock = CMainWindow::EDock;

// gtest builds a new fixture object for each test, so the window is opened anew and no dock, tool
// or field state is carried over inside the fixture itself.
class MainWindowCommandsTest : public MainWindowFixture {
protected:
    // Open comes first, so that the game widget is fetched once the window has been set up.
    MainWindowCommandsTest() {
        Open();
        view = CEdGameWidget::GetInstance();
    }
    // Asks isHidden rather than isVisible: a dock counts as visible only while its window is on
    // screen, whereas the hidden flag also answers in tests that never show the window.
    bool Shown(EDock dock) const { return !window->GetDock(dock)->isHidden(); }
    // Delivers the event straight to the view, whatever has the focus, and returns once it is
    // handled. No release follows, so the key counts as held until something else clears it; the
    // panel action test builds on this.
    void PressKey(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    }
    // Where the free camera is heading (it glides there over the next frames).
    CMatVector3 CameraTarget() const {
        // The cast is unchecked and relies on the CAMERA_FREE slot holding a free camera
        // controller. Reading the desired target lets tests compare right after a command, without
        // running frames until the glide is over.
        return static_cast<CVisFreeCameraController&>(
                   *view->GetCameraManager()->GetController(CEdCameraManager::CAMERA_FREE))
            .GetDesiredTarget();
    }
    // Finds the field by its object name; an unknown name gives null, and the callers use the
    // result directly.
    QLineEdit* GotoField(const char* name) const {
        return window->GetGotoForm()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    CEdGameWidget* view = nullptr;
};

// The kind column is the numeric value of the tool type, compared through an int cast. kDockCount
// matches neither dock, so for those rows both panel checks demand a hidden dock.
TEST_F(MainWindowCommandsTest, EveryToolActionSetsItsToolAndThePlacementToolsShowTheirPanel) {
    const struct {
        const char* action;
        int kind;
        EDock shows;  // kDockCount: none
    } rows[] = {
        {"m_pMouseToolsSelect", 1, CMainWindow::kDockCount},
        {"m_pMouseToolsHeightModifier", 2, CMainWindow::kDockCount},
        {"m_pMouseToolsSmooth", 4, CMainWindow::kDockCount},
        {"m_pMouseToolsTexture", 5, CMainWindow::kDockCount},
        {"m_pMouseToolsUnit", 6, CMainWindow::kDockEntityPlacement},
        {"m_pMouseToolsObject", 7, CMainWindow::kDockEntityPlacement},
        {"m_pMouseToolsBuilding", 8, CMainWindow::kDockEntityPlacement},
        {"m_pMouseToolsBlockBits", 9, CMainWindow::kDockCount},
        {"m_pMouseToolsBlockBitsWater", 10, CMainWindow::kDockCount},
        {"m_pMouseToolsArea", 11, CMainWindow::kDockCount},
        {"m_pMouseToolsWater", 12, CMainWindow::kDockEntityPlacement},
        {"m_pMouseToolsMisc", 13, CMainWindow::kDockEntityPlacement},
        {"m_pMouseToolsCutsceneEdit", 14, CMainWindow::kDockCutsceneTool},
        {"m_pMouseToolsGrass", 15, CMainWindow::kDockCount},
        {"m_pMouseToolsWaterfall", 16, CMainWindow::kDockEntityPlacement},
    };
    // Both docks are hidden before each action, so a panel left open by the row before cannot pass
    // for one this action opened. The starting tool is 1, except for the row that selects 1, which
    // starts from 4.
    for (const auto& row : rows) {
        window->GetDock(CMainWindow::kDockEntityPlacement)->hide();
        window->GetDock(CMainWindow::kDockCutsceneTool)->hide();
        // Start from another tool, so each action really switches.
        view->SetMouseTool(row.kind == 1 ? 4 : 1);
        Action(row.action)->trigger();
        EXPECT_EQ(int(view->GetCurrentMouseTool()->GetType()), row.kind) << row.action;
        EXPECT_TRUE(Action(row.action)->isChecked()) << row.action;
        EXPECT_EQ(Shown(CMainWindow::kDockEntityPlacement), row.shows == CMainWindow::kDockEntityPlacement)
            << row.action;
        EXPECT_EQ(Shown(CMainWindow::kDockCutsceneTool), row.shows == CMainWindow::kDockCutsceneTool)
            << row.action;
    }
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list. The same holds for the other checks of this form.
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

// A tool panel whose type choice the test sets, as the height and grass panels report theirs.
class CTestToolPanel : public QWidget, public CEdMouseToolPropertyWidget {
public:
    explicit CTestToolPanel(CEdMouseTool::EMouseTool type) : m_Type(type) {}
    CEdMouseTool::EMouseTool GetToolType() const override { return m_Type; }
    // Read afresh on each GetToolType call, so a test can change the reported tool between two
    // triggers without installing another panel.
    CEdMouseTool::EMouseTool m_Type;
};

// Checks both directions: a tool action turns the palette to its page, and a page chosen by hand
// switches the tool. The row order matters: Select has no page of its own, so it must leave page
// 4, which the Misc row before it opened.
TEST_F(MainWindowCommandsTest, ThePlacementPaletteFollowsTheToolsAndItsPagesSwitchThem) {
    CEdEntityMask* palette = window->GetEntityMask();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(window->GetDock(CMainWindow::kDockEntityPlacement)->GetPanelWidget(), palette);
    auto* tab = palette->findChild<QTabWidget*>(QStringLiteral("m_pTab"));
    QSignalSpy changes(view, &CEdGameWidget::SigMouseToolChanged);
    const struct {
        const char* action;
        int page;
    } rows[] = {{"m_pMouseToolsBuilding", 2}, {"m_pMouseToolsWater", 3}, {"m_pMouseToolsWaterfall", 0},
                {"m_pMouseToolsMisc", 4}, {"m_pMouseToolsSelect", 4}, {"m_pMouseToolsUnit", 1}};
    for (const auto& row : rows) {
        // Cleared per row, so the count covers this trigger alone. A second signal would mean that
        // turning the page had switched the tool once more.
        changes.clear();
        Action(row.action)->trigger();
        EXPECT_EQ(tab->currentIndex(), row.page) << row.action;
        EXPECT_EQ(changes.count(), 1) << row.action;  // the page follows without switching again
    }
    // The last row left the palette on page 1, so choosing page 2 is a real change; a tab widget
    // reports no change when the index stays the same.
    tab->setCurrentIndex(2);
    EXPECT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eBuilding);

    // The view's snap flag and the palette's boxes agree.
    view->GetSessionData().SetSnapToGrid(true);
    EXPECT_TRUE(palette->findChild<QCheckBox*>(QStringLiteral("m_UnitsCheckBoxSnapToGrid"))->isChecked());
    // A check box signals only when its state changes. The flag can therefore fall here only if
    // this box had been checked along with the units box by SetSnapToGrid(true).
    palette->findChild<QCheckBox*>(QStringLiteral("m_BuildingsCheckBoxSnapToGrid"))->setChecked(false);
    EXPECT_FALSE(view->GetSessionData().GetSnapToGrid());
}

// The same two actions give kinds 2 and 15 in the tool table test, where no test panel is
// installed. Here a panel that reports a type decides instead.
TEST_F(MainWindowCommandsTest, TheHeightAndGrassActionsTakeTheToolTheirPanelReports) {
    auto* height = new CTestToolPanel(CEdMouseTool::eHeightFixed);
    window->GetDock(CMainWindow::kDockHeightSettings)->setWidget(height);
    Action("m_pMouseToolsHeightModifier")->trigger();
    EXPECT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eHeightFixed);
    // The second trigger comes while the height tool is already active, so the action has to ask
    // the panel again rather than keep the type it found first.
    height->m_Type = CEdMouseTool::eHeightAdditive;
    Action("m_pMouseToolsHeightModifier")->trigger();
    EXPECT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eHeightAdditive);

    // The panel reports a type that has nothing to do with grass, which shows that the action
    // takes the panel's answer as it is.
    window->GetDock(CMainWindow::kDockGrassSettings)->setWidget(new CTestToolPanel(CEdMouseTool::eSmooth));
    Action("m_pMouseToolsGrass")->trigger();
    EXPECT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eSmooth);
}

TEST_F(MainWindowCommandsTest, PlaceUnitsShowsTheHiddenPlacementPanelWithTheFocusAndKeepsItShown) {
    window->show();
    window->activateWindow();
    // Focus can be checked only in an active window, so the test stops here if activation does not
    // come in time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kEdWindowActiveMs));
    CDockWindowBase* dock = window->GetDock(CMainWindow::kDockEntityPlacement);
    ASSERT_TRUE(dock->isHidden());
    // The first round opens the hidden dock; the second triggers the action with the dock already
    // open and would fail if the action toggled it shut.
    for (int round = 0; round < 2; ++round) {
        Action("m_pMouseToolsUnit")->trigger();
        EXPECT_TRUE(dock->isVisible()) << round;
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit on the dock itself or on a widget inside it; both count.
        EXPECT_TRUE(focus == dock || dock->isAncestorOf(focus)) << round;
    }
}

// The first trigger of a row must show the dock and the second hide it, so each listed dock has to
// start hidden and is left hidden for the tests that follow in the loop.
TEST_F(MainWindowCommandsTest, PanelActionsReleaseHeldModifiersAndToggleTheirDock) {
    const struct {
        const char* action;
        EDock dock;
    } rows[] = {
        {"m_pSettingsBrush", CMainWindow::kDockBrushSettings},
        {"m_pSettingHeight", CMainWindow::kDockHeightSettings},
        {"m_pSettingsSmooth", CMainWindow::kDockSmoothingSettings},
        {"m_pSettingsTextures", CMainWindow::kDockTextureSettings},
        {"m_pSettingsEntity", CMainWindow::kDockEntityPlacement},
        {"m_pEditEntityProperties", CMainWindow::kDockProperties},
        {"m_pEditRotationType", CMainWindow::kDockSelectToolSettings},
        {"m_pToolsEntityList", CMainWindow::kDockEntities},
        {"m_pEditScrollSpeed", CMainWindow::kDockScrollSpeed},
        {"m_pSettingsGrass", CMainWindow::kDockGrassSettings},
        {"m_pToolsGrass", CMainWindow::kDockGrassParameters},
        {"m_pToolsCutscene", CMainWindow::kDockCutsceneTool},
        {"m_pWorldWeatherToolAction", CMainWindow::kDockWeatherTool},
        {"m_pToolsWeatherMixer", CMainWindow::kDockWeatherMixer},
    };
    // The keys are pressed again for each row because the row before released them. The ASSERT on
    // Shift makes sure that the zero read later comes from the action and not from a press that
    // never registered.
    for (const auto& row : rows) {
        PressKey(Qt::Key_Shift);
        PressKey(Qt::Key_Control);
        ASSERT_EQ(view->IsKeyPressed(Qt::Key_Shift), 1);
        Action(row.action)->trigger();
        EXPECT_EQ(view->IsKeyPressed(Qt::Key_Shift), 0) << row.action;
        EXPECT_EQ(view->IsKeyPressed(Qt::Key_Control), 0) << row.action;
        EXPECT_TRUE(Shown(row.dock)) << row.action;
        Action(row.action)->trigger();
        EXPECT_FALSE(Shown(row.dock)) << row.action;
    }

    // These toggle without touching the keys.
    const struct {
        const char* action;
        EDock dock;
    } plain[] = {{"m_pShowViewConfig", CMainWindow::kDockViewSettings},
                 {"m_pToolsGotoCoordinates", CMainWindow::kDockGotoCoordinates},
                 {"m_pActionAnimTool", CMainWindow::kDockSetAnimation},
                 {"m_pActionEffectTool", CMainWindow::kDockSetEffect}};
    // Pressed once before the loop and checked at the end of the test: Shift must outlast the
    // eight triggers here and the two of the auto-texturer.
    PressKey(Qt::Key_Shift);
    for (const auto& row : plain) {
        Action(row.action)->trigger();
        EXPECT_TRUE(Shown(row.dock)) << row.action;
        Action(row.action)->trigger();
        EXPECT_FALSE(Shown(row.dock)) << row.action;
    }
    // The auto-texturer only ever shows its panel.
    for (int round = 0; round < 2; ++round) {
        Action("m_pToolsAutoTexturer")->trigger();
        EXPECT_TRUE(Shown(CMainWindow::kDockAutoTexturer));
    }
    EXPECT_EQ(view->IsKeyPressed(Qt::Key_Shift), 1);
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

TEST_F(MainWindowCommandsTest, TheMapDataDialogsOpenAndCloseEachOnItsOwn) {
    using D = CMainWindow::EDialog;
    const struct {
        const char* action;
        D dialog;
    } toggles[] = {{"m_pEditPlayerKits", CMainWindow::kDialogPlayerKits},
                   {"m_pEditTeamSetup", CMainWindow::kDialogTeamSetup},
                   {"m_pEditClanAiConfig", CMainWindow::kDialogClanAiConfig},
                   {"m_pToolsTextureSet", CMainWindow::kDialogTextureSet}};
    // Comparing addresses makes the expectation true for the row's own dialog only. Opening one
    // must therefore leave the other three closed, and the second trigger closes it before the
    // next row begins.
    for (const auto& row : toggles) {
        Action(row.action)->trigger();
        for (const auto& other : toggles)
            EXPECT_EQ(window->GetDialog(other.dialog)->isVisible(), &other == &row)
                << row.action << " " << other.action;
        Action(row.action)->trigger();
        EXPECT_FALSE(window->GetDialog(row.dialog)->isVisible()) << row.action;
    }
    // Team setups and clan AI at once: closing one leaves the other open.
    Action("m_pEditTeamSetup")->trigger();
    // Opens the second dialog while the first is still open; the repeated team setup trigger then
    // has to close its own dialog and nothing else.
    Action("m_pEditClanAiConfig")->trigger();
    Action("m_pEditTeamSetup")->trigger();
    EXPECT_FALSE(window->GetDialog(CMainWindow::kDialogTeamSetup)->isVisible());
    EXPECT_TRUE(window->GetDialog(CMainWindow::kDialogClanAiConfig)->isVisible());

    // The show-only dialogs stay open when asked again.
    const struct {
        const char* action;
        D dialog;
    } shows[] = {{"m_pEditLevelConfig", CMainWindow::kDialogLevelConfig},
                 {"m_pActionImpostor", CMainWindow::kDialogImpostor},
                 {"m_pBackdropAction", CMainWindow::kDialogImpostorScreenshot},
                 {"m_pActionValidateMap", CMainWindow::kDialogValidateMap},
                 {"m_pActionMassLevelTool", CMainWindow::kDialogMassChangeLevel}};
    // Two rounds tell showing from toggling: a toggle would leave the dialog closed after the
    // second trigger. The dialogs are not closed between rows.
    for (const auto& row : shows) {
        for (int round = 0; round < 2; ++round) {
            Action(row.action)->trigger();
            EXPECT_TRUE(window->GetDialog(row.dialog)->isVisible()) << row.action;
        }
        EXPECT_EQ(window->GetDialog(row.dialog)->parent(), window.get());
    }
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

TEST_F(MainWindowCommandsTest, ThePlayerKitMenuOpensTheKitDialogAndClosingPushesItsUndoEntry) {
    auto* kits = dynamic_cast<CEdPlayerKitMask*>(window->GetDialog(CMainWindow::kDialogPlayerKits));
    ASSERT_NE(kits, nullptr);
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    // The undo manager is shared, so the test counts from the present size instead of assuming an
    // empty history.
    const size_t before = undo.GetCount();
    Action("m_pEditPlayerKits")->trigger();
    ASSERT_TRUE(kits->isVisible());
    // Makes a change while the dialog is open, so that there is something to undo. The second
    // trigger of the action closes the dialog, and exactly one entry must have been added by then.
    kits->OnCreate(QStringLiteral("pk_menu"));
    Action("m_pEditPlayerKits")->trigger();
    EXPECT_FALSE(kits->isVisible());
    EXPECT_EQ(undo.GetCount(), before + 1);
    // The placement palette hears of kit changes.
    EXPECT_TRUE(CEdGameDataListener::DisconnectSource(kits, window->GetEntityMask()));
}

TEST_F(MainWindowCommandsTest, TheTeamSetupMenuEditsTheMapsSetupsAndTellsThePanels) {
    auto* setups = dynamic_cast<CEdTsTeamSetupMask*>(window->GetDialog(CMainWindow::kDialogTeamSetup));
    ASSERT_NE(setups, nullptr);
    // Dialog and session must share one access object, not equal copies; otherwise setups made in
    // the dialog would not reach the session's data.
    EXPECT_EQ(setups->GetTeamSetupAccess(), view->GetSessionData().GetTeamSetupAccess());
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    const size_t before = undo.GetCount();
    Action("m_pEditTeamSetup")->trigger();
    ASSERT_TRUE(setups->isVisible());
    ASSERT_TRUE(setups->OnTeamSetupCreated(QStringLiteral("ts_menu")));
    EXPECT_TRUE(setups->GetTeamSetupAccess()->TeamSetupExists(view->GetLogType(), "ts_menu"));
    // Closes the dialog directly instead of through its action; the undo entry is expected on this
    // way as well.
    setups->close();
    EXPECT_EQ(undo.GetCount(), before + 1);
    // The palette and the property page hear of team changes.
    EXPECT_TRUE(CEdGameDataListener::DisconnectSource(setups, window->GetEntityMask()));
    EXPECT_TRUE(CEdGameDataListener::DisconnectSource(setups, window->GetPropertyWidget()));
}

TEST_F(MainWindowCommandsTest, TheAiMenuEditsTheComputerPlayersOfTheTeamSetupsAndHidingPushesItsUndoEntry) {
    auto* clans = dynamic_cast<CEdClanAiConfigMask*>(window->GetDialog(CMainWindow::kDialogClanAiConfig));
    ASSERT_NE(clans, nullptr);
    EXPECT_EQ(clans->parent(), window.get());
    // The dialog reads the setups through the team setup dialog's access.
    CEdTsTeamSetupAccess& access = *view->GetSessionData().GetTeamSetupAccess();
    // Built from the outside in, setup, then team, then player, since each call names the one
    // before. All of it exists before the dialog opens, so the dialog can list the player.
    ASSERT_TRUE(access.TeamSetupAdd(view->GetLogType(), "ts_ai_menu"));
    ASSERT_TRUE(access.TeamAdd(view->GetLogType(), "ts_ai_menu", "tm_Team 1", 1));
    CLogTeamPlayer player;
    player.name = "ai_menu";
    player.fraction = CEdTsTeamSetupAccess::FRACTION_REALM;
    player.playerType = CEdTsTeamSetupAccess::PLAYERTYPE_COMPUTER;
    ASSERT_TRUE(access.PlayerAdd(view->GetLogType(), "ts_ai_menu", "tm_Team 1", player));

    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    const size_t before = undo.GetCount();
    Action("m_pEditClanAiConfig")->trigger();
    ASSERT_TRUE(clans->isVisible());
    // The new map's own setups come first.
    auto* players = clans->findChild<QComboBox*>(QStringLiteral("m_pComboClan"));
    ASSERT_NE(players, nullptr);
    const int row = players->findText(QStringLiteral("ai_menu"));
    // findText returns -1 when the text is missing, so any index from 0 up means the computer
    // player is listed.
    ASSERT_GE(row, 0);
    players->setCurrentIndex(row);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the test emits it itself. The returnPressed signal below is emitted by hand because
    // setText does not send it either.
    emit players->activated(row);
    EXPECT_EQ(clans->GetCurrentClan(), "ai_menu");
    auto* level = clans->findChild<QLineEdit*>(QStringLiteral("m_pValueLevel"));
    ASSERT_NE(level, nullptr);
    level->setText(QStringLiteral("5"));
    emit level->returnPressed();
    // The level typed into the field is stored as parameter 4 of the clan: 5 after the edit, and 1
    // again once the undo has run.
    EXPECT_EQ(IGdAiDataStore::Get().GetClanParameter("ai_menu", 4), 5);
    Action("m_pEditClanAiConfig")->trigger();
    EXPECT_FALSE(clans->isVisible());
    // Must hold before Undo is called, so that the entry taken back is the one this dialog pushed.
    ASSERT_EQ(undo.GetCount(), before + 1);
    undo.Undo();
    EXPECT_EQ(IGdAiDataStore::Get().GetClanParameter("ai_menu", 4), 1);
}

// Runs a whole stroke on the tool without a real mouse pick, then follows the terrain and the
// texts of both actions through undo and redo.
TEST_F(MainWindowCommandsTest, AHeightStrokeNamesUndoAndRedoReappliesIt) {
    CEdBrushSquare brush;
    brush.SetSize(1, 0);
    view->SetBrush(&brush);
    CEdMouseTool::SToolValue strength;
    strength.value = 0.5f;
    // The strength is set for the additive height tool before the action selects it, so the stroke
    // works with 0.5.
    view->SetMouseToolValue(CEdMouseTool::eHeightAdditive, &strength);
    Action("m_pMouseToolsHeightModifier")->trigger();
    CEdMouseTool& tool = *view->GetCurrentMouseTool();
    ASSERT_EQ(tool.GetType(), CEdMouseTool::eHeightAdditive);

    SPickResult pick;
    // Cell and hit point describe the same spot. A tile is 1.4 world units wide, as the goto
    // test's 716.8 for 512 tiles shows, so tile 20 begins at 20 * 1.4 = 28.0.
    pick.cellX = pick.cellY = 20;
    pick.hitX = pick.hitZ = 28.0f;
    view->SetPick(pick);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // The order is that of a real stroke: move to the spot, press, two updates with the button
    // held, release. The handlers are called directly, so no event loop takes part.
    tool.MouseMove(&move);
    tool.MousePress(&press);
    tool.Update();
    tool.Update();
    tool.MouseRelease(&release);
    const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    const float raised = world.GetTileHeight(20.0f, 20.0f);
    ASSERT_GT(raised, 0.0f);

    QAction* undo = Action("m_pActionUndo");
    QAction* redo = Action("m_pActionRedo");
    // The text carries the & that marks the shortcut letter in the menu; the icon text must come
    // without it.
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo Terrain modifications"));
    EXPECT_EQ(undo->iconText(), QStringLiteral("Undo Terrain modifications"));
    undo->trigger();
    // Compared exactly, because undo has to bring back the stored height of 0. Likewise redo must
    // give the very height of the stroke, not a second raise on top of it.
    EXPECT_EQ(world.GetTileHeight(20.0f, 20.0f), 0.0f);
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo"));
    // The stroke was the only entry, so nothing is left to undo.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo Terrain modifications"));
    redo->trigger();
    EXPECT_EQ(world.GetTileHeight(20.0f, 20.0f), raised);
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo Terrain modifications"));
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo"));
    // The brush is a local object, so the view is told to drop its pointer before the brush goes
    // out of scope.
    view->SetBrush(nullptr);
}

TEST_F(MainWindowCommandsTest, RotatingAnEmptySelectionPushesNothing) {
    for (const char* name :
         {"m_pActionResetEntityRotationX", "m_pActionResetEntityRotationY", "m_pActionResetEntityRotationZ",
          "m_pActionResetEntityRotationAll", "m_pActionRotateRandom"})
        Action(name)->trigger();
    // Expects an absolute count of 0, so opening the window must not have pushed an entry either.
    EXPECT_EQ(CEdUndoRedoManager::GetInstance().GetCount(), 0u);
    EXPECT_FALSE(Action("m_pActionUndo")->isEnabled());
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

// The random number is scaled by 32767, its greatest value, so both ends are reachable: 0 gives 0
// and 32767 the full turn. 16384 / 32767 * 6.2831855 gives 3.1416886, a little over half a turn.
TEST_F(MainWindowCommandsTest, RandomHeadingsReachBothEndsOfTheFullTurn) {
    const float turn = 6.2831855f;
    const struct {
        int (*rand)();
        float heading;
    } rows[] = {{[] { return 0; }, 0.0f}, {[] { return 32767; }, turn}, {[] { return 16384; }, 3.1416886f}};
    for (const auto& row : rows) {
        // The replacement is in force for the one call only. The previous function is put back
        // before the checks, so a failing check cannot leave the fixed number in place.
        const ResRandFunction previous = ResSetRandFunction(row.rand);
        const float heading = CMainWindow::RandomHeading();
        ResSetRandFunction(previous);
        EXPECT_FLOAT_EQ(heading, row.heading);
        EXPECT_GE(heading, 0.0f);
        // EXPECT_FLOAT_EQ allows a few rounding steps either way; this bound makes sure that the
        // result does not pass the full turn by even one.
        EXPECT_LE(heading, turn);
    }
}

TEST_F(MainWindowCommandsTest, SecureZonesFollowTheMapsZonesAndTheAction) {
    QSignalSpy spy(&CSignalHandler::GetInstance(), &CSignalHandler::SigSecureZonesChanged);
    // With no zone on the map the signal still goes out once, carrying 0, and the action ends up
    // unchecked.
    window->UpdateSecureZones();
    ASSERT_EQ(spy.count(), 1);
    // takeFirst removes the entry from the spy, so each later count of 1 stands for one new
    // signal.
    EXPECT_EQ(spy.takeFirst().at(0).value<b32>(), 0);
    EXPECT_FALSE(Action("m_pSecureZones")->isChecked());

    CGdIdAdministration::GetInstance().AddEntity(
        new CGdEntityScriptZone(CMatVector3(50.0f, 0.0f, 60.0f), CGeoAABox(-1, -1, -1, 1, 1, 1)));
    window->UpdateSecureZones();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<b32>(), 1);
    EXPECT_TRUE(Action("m_pSecureZones")->isChecked());

    // The user's switch goes out through the hub as well.
    Action("m_pSecureZones")->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<b32>(), 0);
}

TEST_F(MainWindowCommandsTest, AReportRowMovesTheCameraToItsEntityAndAGoneOneIsSkipped) {
    auto* zone = new CGdEntityScriptZone(CMatVector3(50.0f, 0.0f, 60.0f), CGeoAABox(-1, -1, -1, 1, 1, 1));
    CGdIdAdministration::GetInstance().AddEntity(zone);
    // The id is kept in a variable because the zone is deleted further down and can no longer be
    // asked for it.
    const unsigned id = zone->GetID();
    window->OnEntitySelected(id);
    EXPECT_FLOAT_EQ(CameraTarget().x, zone->GetWorldPosition().x);
    EXPECT_FLOAT_EQ(CameraTarget().z, zone->GetWorldPosition().z);

    // A row of either report list does the same.
    for (CEdListView* list : {window->GetBlockedAreaList(), window->GetLocatorList()}) {
        // Moves the camera away first; otherwise the target left by the step before would satisfy
        // the check without the list doing anything.
        view->GoTo(CMatVector3(10.0f, 0.0f, 10.0f), 0.0f);
        QTreeWidgetItem* row = list->AddItem(QStringLiteral("zone"));
        // The entity id goes into the second column as text, and the row is then selected by that
        // same id.
        row->setText(1, QString::number(id));
        list->SelectRowById(id);
        list->OnSelect();
        EXPECT_FLOAT_EQ(CameraTarget().x, zone->GetWorldPosition().x);
        EXPECT_TRUE(list->isHidden());  // a report the user never opened stays closed
    }

    // Puts the target on a known spot. Both calls after the delete must leave it at 10, 10, which
    // shows that an id without an entity is passed over.
    view->GoTo(CMatVector3(10.0f, 0.0f, 10.0f), 0.0f);
    delete zone;
    window->OnEntitySelected(id);
    window->OnEntitySelected(0xFFFFFFu);
    EXPECT_FLOAT_EQ(CameraTarget().x, 10.0f);
    EXPECT_FLOAT_EQ(CameraTarget().z, 10.0f);
}

// The fields hold the map's middle in world units. For 512 tiles the full width is 512 * 1.4 =
// 716.8 and the middle 358.4. The Y field steers the camera's z, since height is the y axis of the
// world.
TEST_F(MainWindowCommandsTest, GotoCentresTheCameraAndFollowsTheMapsSize) {
    QLineEdit* x = GotoField("m_pLineX");
    QLineEdit* y = GotoField("m_pLineY");
    EXPECT_EQ(x->text(), QStringLiteral("179.2"));
    EXPECT_EQ(y->text(), QStringLiteral("179.2"));
    QTest::keyClick(y, Qt::Key_Return);
    EXPECT_FLOAT_EQ(CameraTarget().x, 179.2f);
    EXPECT_FLOAT_EQ(CameraTarget().z, 179.2f);

    view->NewMap(512, 512);
    EXPECT_EQ(x->text(), QStringLiteral("358.4"));
    EXPECT_EQ(y->text(), QStringLiteral("358.4"));
    // Each key is accepted or refused by itself, with 716.8 as the upper limit and three decimals
    // at most. Typing 716.9 stops at "716." because the 9 would exceed the limit, 800 stops at 80,
    // and 1.2345 loses its fourth decimal.
    const struct {
        const char* typed;
        const char* kept;
    } rows[] = {
        {"716.8", "716.8"}, {"716.9", "716."}, {"800", "80"}, {"1.234", "1.234"}, {"1.2345", "1.234"}};
    for (const auto& row : rows) {
        x->clear();
        // Typed as key events because setText does not pass through the field's validation.
        QTest::keyClicks(x, QString::fromLatin1(row.typed));
        EXPECT_EQ(x->text(), QString::fromLatin1(row.kept)) << row.typed;
    }

    // An empty field goes to 0 on its axis.
    x->clear();
    y->setText(QStringLiteral("100"));
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_FLOAT_EQ(CameraTarget().x, 0.0f);
    EXPECT_FLOAT_EQ(CameraTarget().z, 100.0f);
    // Showing the panel fills only the empty field.
    Action("m_pToolsGotoCoordinates")->trigger();
    EXPECT_EQ(x->text(), QStringLiteral("358.4"));
    EXPECT_EQ(y->text(), QStringLiteral("100"));
}

TEST_F(MainWindowCommandsTest, TheWeatherMixerShowsTheSchedulePreviewsARowAndFollowsANewMap) {
    auto* mixer = dynamic_cast<CEdWeatherMixer*>(window->GetDock(CMainWindow::kDockWeatherMixer)->GetPanelWidget());
    ASSERT_NE(mixer, nullptr);
    auto* list = mixer->findChild<QTreeWidget*>(QStringLiteral("m_pWeatherList"));
    // The entry is added before the panel is shown, so the refill on becoming visible has to pick
    // it up.
    CGdWeatherManager::GetInstance()->AddWeather({"base/data/weather/missing.xml", 40});
    // The panel refills when it becomes visible, which needs a visible window.
    window->show();
    Action("m_pToolsWeatherMixer")->trigger();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("base/data/weather/missing.xml"));
    EXPECT_TRUE(mixer->HasPendingUndo());
    // A file that does not load previews as the base configuration, without a message.
    list->setCurrentItem(list->topLevelItem(0));
    mixer->findChild<QPushButton*>(QStringLiteral("m_pBtnWeatherPreview"))->click();

    // A new map has no weather entries, and the open panel must empty its list without being
    // hidden and shown again.
    view->NewMap(256, 256);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

TEST_F(MainWindowCommandsTest, TheScrollSpeedSliderSetsTheCameraSpeed) {
    auto* slider = window->GetScrollSpeedWidget()->findChild<QSlider*>(QStringLiteral("m_pScrollSpeed"));
    auto* label = window->GetScrollSpeedWidget()->findChild<QLabel*>(QStringLiteral("m_pScrollSpeedLabel"));
    EXPECT_EQ(view->GetSpeed(), 1.0f);
    // Step 0 gives 0.01 rather than 0, so the camera never stands still altogether. Step 6 comes
    // last and returns to the 1.0 the test started from. The labels drop trailing zeros, as in "2"
    // for 2.0.
    const struct {
        int step;
        float speed;
        const char* text;
    } rows[] = {{0, 0.01f, "0.01"}, {8, 2.0f, "2"}, {6, 1.0f, "1"}};
    for (const auto& row : rows) {
        slider->setValue(row.step);
        EXPECT_EQ(view->GetSpeed(), row.speed) << row.step;
        EXPECT_EQ(label->text(), QString::fromLatin1(row.text)) << row.step;
    }
}

TEST_F(MainWindowCommandsTest, QuitClosesTheWindow) {
    window->show();
    // Waits until the window is really on screen, so that its being invisible afterwards is the
    // work of the action.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Action("menuQuitAction")->trigger();
    EXPECT_FALSE(window->isVisible());
}

}  // namespace

namespace {

TEST_F(MainWindowCommandsTest, ABackdropCaptureWritesThePairAndListsItInBothDialogs) {
    QSignalSpy made(view, &CEdGameWidget::SigNewImpostor);
    auto* settings = window->GetDialog(CMainWindow::kDialogImpostor)->findChild<QComboBox*>(QStringLiteral("m_pName"));
    auto* pairs = window->GetDialog(CMainWindow::kDialogImpostorScreenshot)
                      ->findChild<QComboBox*>(QStringLiteral("m_pExistingNameCombo"));
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(pairs, nullptr);

    // With an empty name the capture still reports itself through the signal, but no file of the
    // later name may exist yet; the files checked below are then sure to come from the dialog.
    view->CreateImpostor(64, 64, "");
    EXPECT_EQ(made.count(), 1);
    EXPECT_FALSE(std::filesystem::exists("addon1/gfx/common/acc_sh4.tga"));

    // Through the dialog, which makes the product's folder when it is missing.
    QWidget* shot = window->GetDialog(CMainWindow::kDialogImpostorScreenshot);
    shot->findChild<QLineEdit*>(QStringLiteral("m_pName"))->setText(QStringLiteral("acc"));
    // Index 1 in both lists is the choice for 64 pixels, which the file headers confirm below.
    shot->findChild<QComboBox*>(QStringLiteral("m_pWidthCombo"))->setCurrentIndex(1);
    shot->findChild<QComboBox*>(QStringLiteral("m_pHeightCombo"))->setCurrentIndex(1);
    shot->findChild<QPushButton*>(QStringLiteral("m_pMake"))->click();
    EXPECT_EQ(made.count(), 2);
    // The capture must not leave global occlusion switched off for the normal view.
    EXPECT_FALSE(CTrnDisplay::IsGlobalOcclusionOff());
    // Reads the 18-byte TGA header. Width is in bytes 12 and 13 and height in 14 and 15, low byte
    // first, so 64 is stored as 64, 0 and 64 | (0 << 8) gives 64. Byte 16 is the number of bits
    // per pixel.
    for (const char* file : {"addon1/gfx/common/acc_color_depth.tga", "addon1/gfx/common/acc_sh4.tga"}) {
        std::ifstream in(file, std::ios::binary);
        unsigned char header[18] = {};
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), 18)) << file;
        EXPECT_EQ(header[12] | (header[13] << 8), 64) << file;
        EXPECT_EQ(header[14] | (header[15] << 8), 64) << file;
        EXPECT_EQ(header[16], 32) << file;
    }
    // Both dialogs list the pair once, under the path the two files share, without the endings
    // _color_depth.tga and _sh4.tga.
    EXPECT_GE(settings->findText(QStringLiteral("addon1/gfx/common/acc")), 0);
    EXPECT_GE(pairs->findText(QStringLiteral("addon1/gfx/common/acc")), 0);
    // Cleans up in the working directory; a leftover acc_sh4.tga would fail the check for its
    // absence on the next run.
    std::filesystem::remove("addon1/gfx/common/acc_color_depth.tga");
    std::filesystem::remove("addon1/gfx/common/acc_sh4.tga");
}

}  // namespace
