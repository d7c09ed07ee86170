/*
 * Exercises the main window as a whole: what it starts with, what it stores on closing, and how
 * its menus, keys and docks stay in step with the view behind them. Tests trigger actions by
 * object name, emit signals or pass key events, then read the effect at the view, the display or a
 * manager, which are singletons. Tests about a restart close the window, delete it and destroy the
 * singletons before opening again, so that only the stored settings can carry a value over.
 * Message boxes are recorded in boxes, which lets a test also prove that none was asked for.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "BaseTimer.h"
#include "DebugPages.h"
#include "DockWindow.h"
#include "DspBaseMain.h"
#include "EdCameraManager.h"
#include "EdDockTestKit.h"
#include "EdGameWidget.h"
#include "EdListView.h"
#include "EdRenderFilter.h"
#include "EdRotationSettingsWidget.h"
#include "EdScriptedPrompt.h"
#include "EdSessionData.h"
#include "EdStatusBarQt.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "EdWeatherClouds.h"
#include "EdWeatherTexture.h"
#include "EdWeatherTool.h"
#include "EdWidgetTestKit.h"
#include "EdWindowActive.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "NewMapMask.h"
#include "SignalHandler.h"
#include "TrnDisplay.h"
#include "TrnMain.h"
#include "VisCameraController.h"
#include "VisLitConfig.h"
#include "VisMain.h"
#include "VisTerrain.h"

namespace {

QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) list << QString::fromLatin1(text);
    return list;
}

// A labelled entry that flips a number.
class CTestEntry : public CEdUndoRedoBase {
public:
    explicit CTestEntry(const char* label) : CEdUndoRedoBase(label) {}
    // Turns the label's first word, "Undo place figure" to "Redo place figure" and back, which the
    // menu texts then show. Redo can use the same step because two flips restore the label.
    void Apply() override { SwapLabelWord(); }
    void Redo() override { Apply(); }
    bool HasChanges() const override { return true; }
};

class MainWindowTest : public MainWindowFixture {
protected:
    // Closes the window the way the user does, then deletes it.
    void CloseAndDelete() {
        // Closing comes first because it writes the settings. The singletons stay alive here, so a
        // test that opens the window again has to destroy them itself.
        window->close();
        window.reset();
    }
    QStringList RecentMenuTexts() const {
        QStringList texts;
        // The menu holds other actions too; a recent file is known by "&" and a digit, as in "&1
        // two.map". Testing the "&" first keeps at(1) away from the empty text of a separator.
        for (QAction* action : window->GetMenu(2)->actions())
            if (action->text().startsWith(QLatin1Char('&')) && action->text().at(1).isDigit())
                texts << action->text();
        return texts;
    }
    void Key(int key) {
        // The release goes directly to the window's handler, so these tests need neither the focus
        // nor an active window.
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        window->OnKeyEvent(&event);
    }
};

TEST_F(MainWindowTest, AFirstStartUsesTheDefaults) {
    Open();
    EXPECT_EQ(window->pos(), QPoint(200, 200));
    // expandedTo takes the larger value for width and height separately, so a minimum size above
    // 400 in one direction still passes.
    EXPECT_EQ(window->size(), QSize(400, 400).expandedTo(window->minimumSize()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvath 2 Emberfall Editor - New Map  [256x256]"));
    EXPECT_TRUE(window->GetRecentFiles().isEmpty());
    EXPECT_TRUE(RecentMenuTexts().isEmpty());
    EXPECT_EQ(CEdRenderFilter::GetInstance().GetFilter(), 0u);
    const CEdSessionData& session = CEdGameWidget::GetInstance()->GetSessionData();
    EXPECT_EQ(session.GetWaterQuality(), 1);
    EXPECT_EQ(session.GetShadowMapFilter(), 0);
    // All view switches off: fog and shadows shown, the rest off.
    EXPECT_TRUE(session.GetFogDisplay());
    EXPECT_TRUE(session.GetShadows());
    EXPECT_FALSE(session.GetLodDisabled());
    // The View menu test below shows what the low bits mean: 0x5 goes with the shadow switch, 0x2
    // with fog and 0x8 with the ultra high setting. 0x7 is therefore shadows and fog on, ultra
    // high off.
    EXPECT_EQ(session.GetSettings().GetDisplayOptions()[0] & 0xF, 0x7u);

    const char* captions[] = {"Texture Settings",
                              "Brush settings",
                              "Height Settings",
                              "Smoothing Settings",
                              "Grass Settings",
                              "Auto Texturer",
                              "Scroll Speed",
                              "Properties",
                              "Select Tool Settings",
                              "Entities",
                              "Configure View Settings",
                              "Cutscene Tool",
                              "Goto Coordinates",
                              "Set Animation",
                              "Set Effect",
                              "Entity Placement",
                              "Weather Tool",
                              "Weather Mixer",
                              "Grass Parameters"};
    // The captions stand in the order of EDock, one for each dock. A new dock needs its caption at
    // the same position, or the loop compares the wrong pair or reads past the array.
    for (int i = 0; i < CMainWindow::kDockCount; ++i) {
        CDockWindowBase* dock = window->GetDock(CMainWindow::EDock(i));
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->windowTitle(), QString::fromLatin1(captions[i]));
        EXPECT_TRUE(dock->isHidden()) << captions[i];
    }
    // HOME must be set, since a path cannot be built from a null pointer. The folder is expected
    // to exist merely because the window was opened.
    const std::filesystem::path home = std::filesystem::path(std::getenv("HOME")) / "Documents" / "Korvath2";
    EXPECT_TRUE(std::filesystem::is_directory(home / "Diag"));
    EXPECT_TRUE(Action("m_pActionCameraFree")->isChecked());
    EXPECT_NE(dynamic_cast<CEdStatusBarQt*>(CEdGameWidget::GetInstance()->GetStatusBar()), nullptr);
    ASSERT_NE(window->GetNewMapMask(), nullptr);
    EXPECT_TRUE(window->GetNewMapMask()->isHidden());
    // The text after the check is evaluated only when it fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text;
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

TEST_F(MainWindowTest, SettingsAndLayoutWrittenOnCloseComeBackOnTheNextStart) {
    Open();
    window->show();
    window->AddRecentFile("map/one.map");
    window->AddRecentFile("map/two.map");
    Action("m_pSettingsFog")->trigger();
    Action("m_pSettingsWater")->trigger();
    // A set filter bit hides its kind. Triggering the units action unchecks it and sets bit 4,
    // which is the value found in the settings below and again after the restart.
    Action("m_pRenderFilterUnits")->trigger();
    CEdGameWidget::GetInstance()->GetSessionData().SetWaterQuality(2);
    window->GetDock(CMainWindow::kDockScrollSpeed)->show();
    window->move(260, 240);
    window->resize(900, 700);
    CloseAndDelete();
    EXPECT_EQ(Settings().value(QStringLiteral("editor/viewSettings/RenderFilter")).toInt(), 4);
    // Without this the second Open would find the old filter and session values still in memory,
    // and the checks could pass with nothing read from the settings.
    CBaseSingleton::DestroyAll();

    Open();
    EXPECT_EQ(window->pos(), QPoint(260, 240));
    EXPECT_EQ(window->size(), QSize(900, 700));
    EXPECT_EQ(window->GetRecentFiles(),
              (QStringList{QStringLiteral("map/two.map"), QStringLiteral("map/one.map")}));
    EXPECT_EQ(RecentMenuTexts(), (QStringList{QStringLiteral("&1 two.map"), QStringLiteral("&2 one.map")}));
    EXPECT_TRUE(Action("m_pSettingsFog")->isChecked());
    EXPECT_TRUE(Action("m_pSettingsWater")->isChecked());
    const CEdSessionData& session = CEdGameWidget::GetInstance()->GetSessionData();
    EXPECT_FALSE(session.GetFogDisplay());  // the restored switch reached the view
    EXPECT_TRUE(session.GetOceanVisible());
    EXPECT_EQ(session.GetWaterQuality(), 2);
    EXPECT_EQ(CEdRenderFilter::GetInstance().GetFilter(), 4u);
    EXPECT_FALSE(Action("m_pRenderFilterUnits")->isChecked());
    EXPECT_TRUE(Action("m_pRenderFilterObjects")->isChecked());
    window->show();
    EXPECT_FALSE(window->GetDock(CMainWindow::kDockScrollSpeed)->isHidden());
    // This dock was not opened before closing; it catches a restart that shows docks regardless of
    // the stored layout.
    EXPECT_TRUE(window->GetDock(CMainWindow::kDockProperties)->isHidden());
}

// The switches stored by the last session are on the display and the terrain from the start.
TEST_F(MainWindowTest, StoredViewSwitchesReachTheDisplayAndTheTerrainAtStart) {
    QSettings settings = Settings();
    // "Shadow" and "Lod" are stored as switches that turn something off, "HighQuality" as one that
    // turns something on. From the default 0x7 the first takes away 0x5 and the last adds 0x8,
    // which leaves 0xA; "Lod" raises the detail range from 90 to 140.
    for (const char* key : {"Shadow", "Lod", "HighQuality"})
        settings.setValue(QStringLiteral("editor/viewSettings/") + QLatin1String(key), true);
    // Water quality 0 and shadow map filter 2 differ from the defaults 1 and 0, so the checks
    // cannot pass on values that were not read.
    settings.setValue(QStringLiteral("editor/viewSettings/WaterQuality"), 0);
    settings.setValue(QStringLiteral("editor/viewSettings/ShadowMapFilter"), 2);
    settings.sync();
    Open();
    const CDspDisplayParameters& display = DspGetDisplay()->GetDisplayParameters();
    EXPECT_EQ(display.features & 0xFu, 0xAu);  // fog and object shadows; no lighting, no shadow map
    EXPECT_EQ(display.waterQuality, 0);
    EXPECT_EQ(display.shadowMapQuality, 2);
    EXPECT_EQ(CEdGameWidget::GetInstance()->GetVisMain()->GetTerrain()->GetMain().GetDisplay()->GetDetailRange(),
              140.0f);
}

// The View menu's switches reach the display's option block and the terrain's detail range, also after a new
// map (whose root applies the configuration's options to the display first).
TEST_F(MainWindowTest, TheViewSwitchesReachTheDisplayAndTheTerrain) {
    Open();
    const CDspDisplayParameters& display = DspGetDisplay()->GetDisplayParameters();
    // Walks down from the view on each call, so no pointer into the terrain is held across
    // OnCreateMap.
    auto detailRange = [] {
        return CEdGameWidget::GetInstance()
            ->GetVisMain()
            ->GetTerrain()
            ->GetMain()
            .GetDisplay()
            ->GetDetailRange();
    };
    EXPECT_EQ(display.features & 0xFu, 0x7u);
    EXPECT_EQ(detailRange(), 90.0f);
    // A round ends with the switches back at 0x7 and 90. The second one therefore starts as the
    // first did, but on the map made in the first, and shows that the switches reach a later
    // terrain too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Action("m_pSettingsTerrainShadow")->trigger();  // Disable Shadow
        EXPECT_EQ(display.features & 0x5u, 0u);
        Action("m_pSettingsFog")->trigger();  // Disable Fog
        EXPECT_EQ(display.features & 0x2u, 0u);
        Action("m_pSettingsUltraHigh")->trigger();
        EXPECT_EQ(display.features & 0x8u, 0x8u);
        Action("m_pSettingsLOD")->trigger();  // Disable LOD
        EXPECT_EQ(detailRange(), 140.0f);
        window->OnCreateMap(128, 128);
        // 0x7 without the shadow bits 0x5 and the fog bit 0x2, plus 0x8, gives 0x8. It has to
        // survive the new map, as has the range of 140.
        EXPECT_EQ(display.features & 0xFu, 0x8u);
        EXPECT_EQ(detailRange(), 140.0f);
        for (const char* name :
             {"m_pSettingsTerrainShadow", "m_pSettingsFog", "m_pSettingsUltraHigh", "m_pSettingsLOD"})
            Action(name)->trigger();
        EXPECT_EQ(display.features & 0xFu, 0x7u);
        EXPECT_EQ(detailRange(), 90.0f);
    }
}

// Docks at one side share the window's height (tall panels scroll), so the window keeps to the screen's free area
// with four of them open; a restored size is cut to that area, also when the settings hold a larger one.
TEST_F(MainWindowTest, DocksShareTheHeightAndTheWindowKeepsToTheScreensFreeArea) {
    Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect free = window->screen()->availableGeometry();
    for (CMainWindow::EDock dock : {CMainWindow::kDockTextureSettings, CMainWindow::kDockEntityPlacement,
                                    CMainWindow::kDockEntities, CMainWindow::kDockProperties})
        window->GetDock(dock)->show();
    // Measures the frame, not just the client area, and returns an assertion result so that a
    // failure prints the rectangle that did not fit.
    auto fits = [&free](const QWidget& w) {
        return free.contains(w.frameGeometry()) ? ::testing::AssertionSuccess()
                                                : ::testing::AssertionFailure()
                                                      << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
                                                      << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    };
    // Only gives the layout time to settle; its outcome is not used, and the check after each call
    // is what reports a window that still does not fit.
    const auto fitted = [&] { EdWaitForDocks(*window, [&] { return bool(fits(*window)); }); };
    fitted();
    EXPECT_TRUE(fits(*window));
    window->move(free.topLeft());
    window->resize(free.size());
    fitted();
    EXPECT_TRUE(fits(*window));
    CloseAndDelete();
    CBaseSingleton::DestroyAll();

    Open();
    window->show();
    fitted();
    EXPECT_TRUE(fits(*window));
    CloseAndDelete();
    CBaseSingleton::DestroyAll();

    // Written after the window is closed and gone, because closing stores the window's own place
    // and would overwrite these values.
    QSettings settings = Settings();
    settings.setValue(QStringLiteral("editor/applicationSettings/x"), free.x() - 300);
    settings.setValue(QStringLiteral("editor/applicationSettings/y"), free.y() + 200);
    // Starting 300 left of the free area and 500 wider than it, the window would end 200 past the
    // right edge; starting 200 down and 400 taller, it would end 600 past the bottom. Both place
    // and size need correcting.
    settings.setValue(QStringLiteral("editor/applicationSettings/width"), free.width() + 500);
    settings.setValue(QStringLiteral("editor/applicationSettings/height"), free.height() + 400);
    settings.sync();
    Open();
    window->show();
    fitted();
    EXPECT_TRUE(fits(*window));
}

TEST_F(MainWindowTest, TheRecentListKeepsFiveNewestFirstAndMovesAReopenedFileToTheTop) {
    Open();
    const int items = int(window->GetMenu(2)->actions().size());
    // Six names for five places: "a" was added first, so it is the one to drop out.
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        window->AddRecentFile(std::string("maps/") + name + ".map");
    EXPECT_EQ(RecentMenuTexts(), Texts({"&1 f.map", "&2 e.map", "&3 d.map", "&4 c.map", "&5 b.map"}));
    // Five entries and their separator, before the menu's own separator and "Quit".
    const QList<QAction*> actions = window->GetMenu(2)->actions();
    EXPECT_EQ(int(actions.size()), items + 6);
    // With 10 items at first, separator and "Quit" stood at 8 and 9. The new separator now takes
    // 8, the files 9 to 13, the old separator 14 and "Quit" 15, which makes 16.
    EXPECT_TRUE(actions[items - 2]->isSeparator());
    EXPECT_EQ(actions.back()->objectName(), QStringLiteral("menuQuitAction"));

    // Reopening moves the entry and adds none, so "b" keeps the fifth place; the empty name is
    // ignored. The item count below shows that the old entries are replaced in the menu, not added
    // to.
    window->AddRecentFile("maps/c.map");
    window->AddRecentFile("");
    EXPECT_EQ(RecentMenuTexts(), Texts({"&1 c.map", "&2 f.map", "&3 e.map", "&4 d.map", "&5 b.map"}));
    EXPECT_EQ(int(window->GetMenu(2)->actions().size()), items + 6);

    // A name's own "&" shows as typed: it marks no letter as the shortcut ("RD.map" with D underlined).
    window->AddRecentFile("maps/R&D.map");
    window->AddRecentFile("maps/&&.map");
    EXPECT_EQ(RecentMenuTexts(), Texts({"&1 &&&&.map", "&2 R&&D.map", "&3 c.map", "&4 f.map", "&5 e.map"}));
    QStringList shown;
    // Unless set separately, iconText is the text with its shortcut marks resolved: "&1 R&&D.map"
    // gives "1 R&D.map". That makes it a check of what the user reads, not of the escaping.
    for (QAction* action : window->GetMenu(2)->actions())
        if (RecentMenuTexts().contains(action->text())) shown << action->iconText();
    EXPECT_EQ(shown, Texts({"1 &&.map", "2 R&D.map", "3 c.map", "4 f.map", "5 e.map"}));
}

TEST_F(MainWindowTest, ACaptionForAPathTheFileSystemCannotWriteWarnsAndSaysReadOnly) {
    Open();
    const std::string missing = "map/not_there.map";
    window->SetEditorCaption(missing, 64, 32);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Warning!");
    EXPECT_EQ(boxes.Requests()[0].text, "File is read only.");
    // Two spaces, because "(Read Only) " and "New Map " bring a trailing space and the size adds "
    // [64x32]" with a leading one. A writable path brings none, hence the single space below. A
    // height left out shows as 0, and with no arguments the size is missing altogether.
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Korvath 2 Emberfall Editor - map/not_there.map (Read Only)  [64x32]"));

    // Emptied so that the next check sees only boxes raised for the writable file.
    boxes.Clear();
    const std::filesystem::path file = std::filesystem::path(std::getenv("HOME")) / "writable.map";
    { std::ofstream(file) << "x"; }
    window->SetEditorCaption(file.string(), 128);
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvath 2 Emberfall Editor - ") +
                                         QString::fromStdString(file.string()) + QStringLiteral(" [128x0]"));
    window->SetEditorCaption();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvath 2 Emberfall Editor - New Map "));
}

TEST_F(MainWindowTest, AMinimisedWindowStopsDrawingAndARestoredOneDrawsAt25) {
    Open();
    window->show();
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    // Runs the event loop in slices of 10 ms, since the throttle's timer cannot fire while the
    // test blocks. It gives up after 20 seconds without failing; the check after each call reports
    // the interval that was not reached.
    auto waitFor = [view](int interval) {
        QElapsedTimer timer;
        timer.start();
        // The throttle runs every 250 ms; frames of the sanitizer build on a busy machine may delay it by
        // seconds.
        while (view->GetDrawInterval() != interval && timer.elapsed() < 20000) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return timer.elapsed();
    };
    window->setWindowState(Qt::WindowMinimized);
    waitFor(-1);
    EXPECT_EQ(view->GetDrawInterval(), -1);
    window->setWindowState(Qt::WindowNoState);
    // 40 ms between frames is 1000 / 25, the 25 frames a second in the test's name; -1 stands for
    // no drawing.
    waitFor(40);
    EXPECT_EQ(view->GetDrawInterval(), 40);
}

TEST_F(MainWindowTest, TheRenderFilterAndItsActionsFollowEachOther) {
    Open();
    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    Action("m_pRenderFilterZones")->trigger();
    EXPECT_EQ(filter.GetFilter(), 32u);
    // The aviatic view's action starts off: on shows it, off hides it.
    Action("m_pRenderFilterAviaticHeightmap")->trigger();
    EXPECT_EQ(filter.GetFilter(), 32u);
    Action("m_pRenderFilterAviaticHeightmap")->trigger();
    EXPECT_EQ(filter.GetFilter(), 32u | 512u);

    const char* nine[] = {
        "m_pRenderFilterObjects",   "m_pRenderFilterResources", "m_pRenderFilterUnits",
        "m_pRenderFilterBuildings", "m_pRenderFilterWater",     "m_pRenderFilterZones",
        "m_pRenderFilterBlockbits", "m_pRenderFilterGrass",     "m_pRenderFilterCameraLines"};
    // Toggle inverts all the bits: zones (32) and the aviatic view (512) were the hidden ones and
    // become the only ones shown. Of the nine actions just the zones one is then checked.
    Action("m_pRenderFilterToggle")->trigger();
    EXPECT_EQ(filter.GetFilter(), ~(32u | 512u));
    for (const char* name : nine)
        EXPECT_EQ(Action(name)->isChecked(), std::string(name) == "m_pRenderFilterZones") << name;
    // The aviatic view's action keeps its own state whatever the bits say.
    const bool aviatic = Action("m_pRenderFilterAviaticHeightmap")->isChecked();
    filter.SetAll(0x1FF | 512);
    EXPECT_EQ(Action("m_pRenderFilterAviaticHeightmap")->isChecked(), aviatic);
    filter.SetAll(0);
    for (const char* name : nine) EXPECT_TRUE(Action(name)->isChecked()) << name;
}

TEST_F(MainWindowTest, KeysShowTheCutsceneDockAndFollowTheCamera) {
    Open();
    Key(Qt::Key_Space);
    // isHidden tells whether the dock itself was shown. isVisible would be false in any case,
    // because the main window is not shown in this test.
    EXPECT_FALSE(window->GetDock(CMainWindow::kDockCutsceneTool)->isHidden());
    CEdCameraManager* cameras = CEdGameWidget::GetInstance()->GetCameraManager();
    // A camera selected at the manager leaves the menu's check where it was; the check is right
    // again only after the next key release that the window handles.
    cameras->SelectCamera(CEdCameraManager::CAMERA_ISO);
    EXPECT_TRUE(Action("m_pActionCameraFree")->isChecked());
    Key(Qt::Key_N);
    EXPECT_TRUE(Action("m_pActionCameraIso")->isChecked());
    Action("m_pActionCameraDebug")->trigger();
    EXPECT_EQ(cameras->GetCurrentKind(), CEdCameraManager::CAMERA_DEBUG);
    const bool overlay = CEdGameWidget::GetInstance()->GetSessionData().GetDebugOverlay();
    Key(Qt::Key_F1);
    EXPECT_NE(CEdGameWidget::GetInstance()->GetSessionData().GetDebugOverlay(), overlay);
    for (int key :
         {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F11, Qt::Key_Backspace, Qt::Key_Period})
        Key(key);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(MainWindowTest, TheFirstF1OnTheActiveWindowShowsTheOverlayAndTheProfilerPageHasFrameFigures) {
    Open();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kEdWindowActiveMs));
    CEdGameWidget& view = *CEdGameWidget::GetInstance();
    // The view draws into a window of its own, and the profiler text below exists only if frames
    // are really drawn there.
    ASSERT_TRUE(EdWaitForExposure(*view.GetViewWindow()));
    CDebugPages* pages = GetDebugPages();
    ASSERT_NE(pages, nullptr);
    pages->SelectPage(9);  // as F2 brings it up: its "Summary"
    pages->SetValueIndex(0);
    std::vector<CDebugPages::SDrawn> drawn;
    pages->SetRecorder(&drawn);

    // The key as the window system hands it to the active main window, before anything went to the view.
    ASSERT_FALSE(view.GetVisMain()->IsDebugOverlay());
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    EXPECT_TRUE(view.GetSessionData().GetDebugOverlay());
    EXPECT_TRUE(view.GetVisMain()->IsDebugOverlay());
    Wait(400);
    // The recorder writes into the local vector, so it is detached before the vector is read and
    // goes out of scope.
    pages->SetRecorder(nullptr);

    // The page's last text: the title line with the frame loop's two sections in milliseconds.
    ASSERT_FALSE(drawn.empty());
    const std::string text = drawn.back().text;
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(text.rfind("Debug - Profiler :Summary\nVisUpdate: ", 0), 0u) << text;
    EXPECT_NE(text.find(" ms\nVisRender: "), std::string::npos) << text;
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(MainWindowTest, TheViewTakesTheFocusFromTheStartAndWhenAMapIsMade) {
    Open();
    CEdGameWidget& view = *CEdGameWidget::GetInstance();
    // The view passes its focus on to a proxy, so the proxy is the widget the window names.
    // focusWidget also answers while the window is not active or shown.
    EXPECT_EQ(window->focusWidget(), view.focusProxy());

    // A panel's field that held the focus (a dock of the last map) gives it back to the view.
    window->show();
    auto* field = new QLineEdit(window.get());
    field->show();
    field->setFocus();
    // Without this the check after OnCreateMap would prove nothing, as the view had the focus from
    // the start.
    ASSERT_EQ(window->focusWidget(), field);
    window->OnCreateMap(256, 256);
    EXPECT_EQ(window->focusWidget(), view.focusProxy());
}

TEST_F(MainWindowTest, UndoAndRedoActionsNameTheNextStep) {
    Open();
    QAction* undo = Action("m_pActionUndo");
    QAction* redo = Action("m_pActionRedo");
    // Push takes the entry as already done: the label still reads "Undo", which a call of Apply
    // would have turned to "Redo".
    CEdUndoRedoManager::GetInstance().Push(std::make_unique<CTestEntry>("Undo place figure"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo place figure"));
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo"));
    undo->trigger();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo"));
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo place figure"));
    redo->trigger();
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo place figure"));
}

// A placed entity of the kind the report lists name.
class CTestPlaced : public CGdEntityPositioned {
public:
    explicit CTestPlaced(const CMatVector3& position) : CGdEntityPositioned(2, 0, position, 0.0f) {}
    int Trigger(uint32_t) override { return 0; }
};

TEST_F(MainWindowTest, AReportListClickTakesTheCameraToTheEntity) {
    Open();
    EXPECT_EQ(window->GetBlockedAreaList()->windowTitle(), QStringLiteral("Entities in Blocked Areas"));
    EXPECT_EQ(window->GetLocatorList()->windowTitle(), QStringLiteral("Buildings with locator errors"));
    auto* house = new CTestPlaced(CMatVector3(70.0f, 0.0f, 90.0f));
    CGdIdAdministration::GetInstance().AddEntity(house);
    emit window->GetLocatorList()->Sig_Clicked(house->GetID());
    // The cast is not checked at run time, so the test relies on the camera of a fresh start being
    // the look-at one. The desired target is read because it is there right after the signal, with
    // no frame in between.
    const auto* camera = static_cast<const CVisLookAtCameraController*>(
        CEdGameWidget::GetInstance()->GetCameraManager()->GetCurrentController());
    EXPECT_FLOAT_EQ(camera->GetDesiredTarget().x, 70.0f);
    EXPECT_FLOAT_EQ(camera->GetDesiredTarget().z, 90.0f);
    // An id that names nothing any more changes nothing.
    emit window->GetBlockedAreaList()->Sig_Clicked(house->GetID() + 100);
    EXPECT_FLOAT_EQ(camera->GetDesiredTarget().x, 70.0f);
}

TEST_F(MainWindowTest, TheRenderFilterSwitchesTheViewsDisplaysAndOnlySetFilterReachesTheAviaticView) {
    Open();
    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    CEdSessionData& session = CEdGameWidget::GetInstance()->GetSessionData();
    auto& stand = dynamic_cast<CEdViewSettings&>(session.GetSettings());
    const CVisMain& vis = *CEdGameWidget::GetInstance()->GetVisMain();

    // The second argument says whether to hide, so false shows the view. SetAll and Toggle below
    // change its bit too, yet the display keeps its state until SetFilter is called again.
    filter.SetFilter(CEdRenderFilter::AviaticHeightmap, false);
    EXPECT_TRUE(stand.IsAviaticHeightmapVisible());
    filter.SetAll(CEdRenderFilter::AviaticHeightmap | CEdRenderFilter::Blockbits);
    EXPECT_TRUE(stand.IsAviaticHeightmapVisible());
    EXPECT_FALSE(vis.AreBlockBitsVisible());
    filter.Toggle();
    EXPECT_TRUE(stand.IsAviaticHeightmapVisible());
    EXPECT_TRUE(vis.AreBlockBitsVisible());
    filter.SetFilter(CEdRenderFilter::AviaticHeightmap, true);
    EXPECT_FALSE(stand.IsAviaticHeightmapVisible());
}

TEST_F(MainWindowTest, TheViewsToolChangeChecksTheToolsAction) {
    Open();
    // Kinds 2 and 3 share one action. Smooth stands between them so that 3 has to check that
    // action again; straight after 2 it would pass with no reaction at all.
    const std::pair<int, const char*> cases[] = {
        {1, "m_pMouseToolsSelect"},        {2, "m_pMouseToolsHeightModifier"},
        {4, "m_pMouseToolsSmooth"},        {3, "m_pMouseToolsHeightModifier"},
        {5, "m_pMouseToolsTexture"},       {6, "m_pMouseToolsUnit"},
        {7, "m_pMouseToolsObject"},        {8, "m_pMouseToolsBuilding"},
        {9, "m_pMouseToolsBlockBits"},     {10, "m_pMouseToolsBlockBitsWater"},
        {12, "m_pMouseToolsWater"},        {13, "m_pMouseToolsMisc"},
        {14, "m_pMouseToolsCutsceneEdit"}, {15, "m_pMouseToolsGrass"},
        {16, "m_pMouseToolsWaterfall"},
    };
    for (const auto& [kind, name] : cases) {
        emit CEdGameWidget::GetInstance()->SigMouseToolChanged(CEdMouseTool::EMouseTool(kind));
        EXPECT_TRUE(Action(name)->isChecked()) << kind;
    }
    // The area selection and unknown kinds check nothing: the last tool's action stays checked.
    for (int kind : {11, 0, 17}) {
        // Relies on the waterfall being the last row of the table above: its action is the one
        // left checked.
        emit CEdGameWidget::GetInstance()->SigMouseToolChanged(CEdMouseTool::EMouseTool(kind));
        EXPECT_TRUE(Action("m_pMouseToolsWaterfall")->isChecked()) << kind;
        EXPECT_FALSE(Action("m_pMouseToolsArea")->isChecked()) << kind;
    }
}

// Keeps the records handed to one tool kind.
class CRecordingTool : public CEdMouseTool {
public:
    // The recorders share the caller's log, so it shows which tools got a record and in what
    // order.
    CRecordingTool(EMouseTool type, std::vector<std::pair<int, SToolValue>>& log)
        : m_Type(type), m_Log(log) {}
    void SetValue(const SToolValue& value) override { m_Log.emplace_back(int(m_Type), value); }
    void MouseMove(QMouseEvent*) override {}
    void MousePress(QMouseEvent*) override {}
    void MouseRelease(QMouseEvent*) override {}
    EMouseTool GetType() const override { return m_Type; }

private:
    EMouseTool m_Type;
    std::vector<std::pair<int, SToolValue>>& m_Log;
};

TEST_F(MainWindowTest, TheSelectToolSettingsFollowSnapToolChangesAndSecureZones) {
    Open();
    auto* panel = qobject_cast<CEdRotationSettingsWidget*>(
        window->GetDock(CMainWindow::kDockSelectToolSettings)->GetPanelWidget());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(window->GetDock(CMainWindow::kDockSelectToolSettings)->objectName(),
              QStringLiteral("CEdRotationSettingsWidget"));
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    std::vector<std::pair<int, CEdMouseTool::SToolValue>> log;
    for (CEdMouseTool::EMouseTool kind : {CEdMouseTool::eSelect, CEdMouseTool::eObject, CEdMouseTool::eUnit})
        view->AddMouseTool(new CRecordingTool(kind, log));
    // Empties the log as it reads it, so each check sees only the records sent since the one
    // before.
    auto sentTo = [&] {
        std::vector<int> tools;
        for (const auto& entry : log) tools.push_back(entry.first);
        log.clear();
        return tools;
    };

    view->GetSessionData().SetSnapToGrid(true);
    EXPECT_TRUE(window->findChild<QCheckBox*>(QStringLiteral("m_pChkSnapToGrid"))->isChecked());
    EXPECT_EQ(sentTo(), std::vector<int>{1});

    view->SetMouseTool(CEdMouseTool::eUnit);
    // The numbers are tool kinds as in the table of the test above: 1 is select and 7 is object.
    // The unit tool has a recorder as well, yet its own activation sends it nothing.
    EXPECT_EQ(sentTo(), (std::vector<int>{1, 7}));

    // The change mode picks the select tool; the next tool change ends it and stands.
    auto* toggle = window->findChild<QPushButton*>(QStringLiteral("m_pBtnToggleChangeMode"));
    toggle->click();
    EXPECT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eSelect);
    EXPECT_EQ(log.back().second.spray, 1);
    // The button has to come up without pulling the tool back: leaving the change mode must not
    // undo the choice of the object tool that ended it.
    view->SetMouseTool(CEdMouseTool::eObject);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(view->GetCurrentMouseTool()->GetType(), CEdMouseTool::eObject);

    Action("m_pSecureZones")->trigger();
    EXPECT_TRUE(window->findChild<QCheckBox*>(QStringLiteral("m_pChkSecureZones"))->isChecked());
    window->findChild<QCheckBox*>(QStringLiteral("m_pChkSecureZones"))->click();
    EXPECT_FALSE(Action("m_pSecureZones")->isChecked());
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

TEST_F(MainWindowTest, TheWeatherToolPreviewsSavesAndLoadsThroughTheViewAndFollowsTheFogDisplay) {
    Open();
    auto* tool = qobject_cast<CEdWeatherTool*>(window->GetDock(CMainWindow::kDockWeatherTool)->GetPanelWidget());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(window->GetDock(CMainWindow::kDockWeatherTool)->objectName(), QStringLiteral("CEdWeatherTool"));
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    CVisMain& vis = *view->GetVisMain();
    // The sample weather's one cloud layer shows on the first page; the second page adds another.
    EXPECT_EQ(tool->GetTexturePanel(0, 0)->GetFilename(), QStringLiteral("base/gfx/sky/sample_clouds.dds"));
    tool->findChild<QLineEdit*>(QStringLiteral("m_pAtmoDensity"))->setText(QStringLiteral("3.5"));
    tool->GetTexturePanel(1, 0)->SetFilename(QStringLiteral("base/gfx/common/clouds.tga"));
    tool->GetCloudPanel(1)->GetEdit(CEdWeatherClouds::kAverageNumber)->setText(QStringLiteral("4"));
    // The fields are only filled so far; the button is what hands them to the view. The second
    // page's cloud panel and texture must arrive together as layer 1, next to the sample's layer
    // 0.
    tool->findChild<QPushButton*>(QStringLiteral("m_pPreview"))->click();
    SVisLitWeather weather;
    vis.GetWeather(weather);
    EXPECT_EQ(weather.environment.density, 3.5f);
    ASSERT_EQ(weather.layers.size(), 2u);
    EXPECT_EQ(weather.layers[1].avgNumClouds, 4.0f);
    ASSERT_EQ(weather.textures.size(), 2u);
    EXPECT_EQ(weather.textures[1].name, "base/gfx/common/clouds.tga");
    EXPECT_EQ(weather.textures[1].layer, 1);

    // Saved by the view and loaded back through it: the controls return, the second page included.
    CEdScriptedPrompt prompt;
    // The answer is queued before the click, because the file prompt opens and is answered during
    // it. The name has no extension, and the file is expected with ".xml" added.
    prompt.PushFile(QStringLiteral("tool-weather"));
    tool->findChild<QPushButton*>(QStringLiteral("m_pSave"))->click();
    ASSERT_TRUE(std::filesystem::exists("tool-weather.xml"));
    auto* density = tool->findChild<QLineEdit*>(QStringLiteral("m_pAtmoDensity"));
    // Density and second texture are changed after saving, so the values found after loading can
    // only come from the file.
    density->setText(QStringLiteral("1"));
    tool->GetTexturePanel(1, 0)->OnDelete();
    prompt.PushFile(QStringLiteral("tool-weather.xml"));
    tool->findChild<QPushButton*>(QStringLiteral("m_pLoad"))->click();
    EXPECT_EQ(density->text(), QStringLiteral("3.5"));
    EXPECT_EQ(tool->GetTexturePanel(1, 0)->GetFilename(), QStringLiteral("base/gfx/common/clouds.tga"));
    EXPECT_EQ(tool->GetCloudPanel(1)->GetEdit(CEdWeatherClouds::kAverageNumber)->text(), QStringLiteral("4"));

    auto* warning = tool->findChild<QLabel*>(QStringLiteral("m_pFogWarningLabel"));
    // The warning belongs to a hidden fog: it goes away when the display is switched on and comes
    // back when it is switched off.
    view->GetSessionData().SetFogDisplay(true);
    EXPECT_TRUE(warning->isHidden());
    view->GetSessionData().SetFogDisplay(false);
    EXPECT_FALSE(warning->isHidden());
}

}  // namespace
