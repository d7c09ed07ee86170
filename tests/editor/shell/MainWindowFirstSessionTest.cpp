// A first session in the editor as a new user has it, on the generated sample root (xvfb-run -a): a new map, a
// height and a smoothing stroke, a texture stroke, a grass stroke, an object from the palette, Save as and Open.
// What was made comes back; the view shows the painted, grassed ground (not black); the window keeps to the
// screen with four docks open. Every dock shows its controls whole; camera keys reach the view after a dock was
// used; quitting or opening with unsaved changes asks first; a failed Open names its file. Screenshots of the
// steps land in KV2_SESSION_SHOTS when it is set.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCursor>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTransform>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DbgLogger.h"
#include "DebugMain.h"
#include "DockWindow.h"
#include "DspBaseMain.h"
#include "EdCameraManager.h"
#include "EdCutWidgetKit.h"
#include "EdDockTestKit.h"
#include "EdEntityMask.h"
#include "EdFormTestKit.h"
#include "EdGameWidget.h"
#include "EdMouseToolBuilding.h"
#include "EdMouseToolMisc.h"
#include "EdMouseToolObject.h"
#include "EdMouseToolUnit.h"
#include "EdMouseToolWater.h"
#include "EdPreviewTestKit.h"
#include "EdScriptedPrompt.h"
#include "EdTextureSettings.h"
#include "EdToolDriveKit.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "EdViewWindow.h"
#include "EdWindowActive.h"
#include "GdByteGrid.h"
#include "GdEntityArea.h"
#include "GdEntityIterator.h"
#include "GdEntityPositioned.h"
#include "GdEntityZone.h"
#include "GdGrass.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "NewMapMask.h"
#include "SampleData.h"
#include "TestMapChunks.h"
#include "VisCameraController.h"

namespace {

// The placed object as the map keeps it.
struct SSessionObject {
    uint32_t type = 0;
    CMatVector3 position;
    CMatEulerAngles angle;
    bool operator==(const SSessionObject&) const = default;
};

// What the session made: heights, layers, grass (layers and mask as the map stores them) and the object.
struct SSessionMap {
    std::vector<float> heights;
    std::vector<uint8_t> layers;
    std::vector<uint8_t> grass;
    std::vector<SSessionObject> objects;
    bool operator==(const SSessionMap&) const = default;
};

class MainWindowFirstSessionTest : public MainWindowFixture {
protected:
    MainWindowFirstSessionTest() { Open(); }
    static CEdGameWidget& View() { return *CEdGameWidget::GetInstance(); }
    static CGdWorld& World() { return *CGdIdAdministration::GetInstance().GetWorld(); }

    static SSessionMap MapNow() {
        SSessionMap map;
        const CGeoHeightField& field = World().GetHeightField();
        map.heights.assign(field.GetSamples(), field.GetSamples() + field.GetColumns() * field.GetRows());
        map.layers = World().GetTypes().GetCells();
        CBaseMemoryStreamOutput grass;
        World().GetGrass().Save(grass);
        map.grass.assign(grass.GetData(), grass.GetData() + grass.GetSize());
        CGdEntityIterator objects(CGdEntity::CATEGORY_OBJECT);
        while (CGdEntity* entity = objects.Next()) {
            const auto* object = dynamic_cast<const CGdObject*>(entity);
            if (object) map.objects.push_back({object->GetObjectType(), object->GetWorldPosition(), object->GetAngle()});
        }
        return map;
    }
    void Trigger(const char* action) { Action(action)->trigger(); }
    // A stroke of the active grid tool over the cells from (x0, z0) to (x1, z1), `updates` updates per cell.
    static void Stroke(Qt::MouseButton button, uint16_t x0, uint16_t z0, uint16_t x1, uint16_t z1, int updates) {
        CEdMouseTool& tool = *View().GetCurrentMouseTool();
        const int steps = std::max(std::abs(x1 - x0), std::abs(z1 - z0));
        EdMoveTo(View(), tool, x0, z0);
        EdPress(tool, button);
        for (int i = 0; i <= steps; ++i) {
            EdMoveTo(View(), tool, uint16_t(x0 + (x1 - x0) * i / std::max(steps, 1)),
                     uint16_t(z0 + (z1 - z0) * i / std::max(steps, 1)));
            for (int u = 0; u < updates; ++u) tool.Update();
        }
        EdRelease(tool, button);
    }
    // The camera over the worked cells, standing still (its glide is run to the end here), a few frames drawn.
    static void LookAtTheWork() {
        View().GoTo(CMatVector3(98.0f, 0.0f, 98.0f), 45.0f);
        CVisCameraController& camera = *View().GetCameraManager()->GetCurrentController();
        for (int i = 0; i < 200; ++i) {
            CBaseTimer::GetInstance().Update();
            camera.Update();
        }
        Wait(800);
    }
    static QImage GrabView() {
        QWindow* view = View().GetViewWindow();
        return view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The view's picture once `shows` holds for it.
    static QImage GrabViewWhen(const std::function<bool(const QImage&)>& shows) { return EdGrabWhen(GrabView, shows); }
    // Runs the editor until `holds` answers true and the docks are at rest (the deferred fitting has run), within
    // a generous cap: what a test looks at is there however loaded the machine is.
    bool Settle(const std::function<bool()>& holds = [] { return true; }) { return EdWaitForDocks(*window, holds); }
    static void Keep(const QImage& image, const char* name) {
        const char* folder = std::getenv("KV2_SESSION_SHOTS");
        if (!folder) return;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name))) << name;
    }
    // The columns of the picture that are more than half black.
    static int BlackLines(const QImage& image) {
        int lines = 0;
        for (int x = 0; x < image.width(); ++x) {
            int black = 0;
            for (int y = 0; y < image.height(); ++y) black += (image.pixel(x, y) & 0xFFFFFFu) == 0;
            lines += black > image.height() / 2;
        }
        return lines;
    }
    // The rows of the picture that are more than half black.
    static int BlackRows(const QImage& image) { return BlackLines(image.transformed(QTransform().rotate(90))); }
    // A picture drawn over the whole view: no row and no column more than half black.
    static bool DrawnWhole(const QImage& image) { return BlackLines(image) == 0 && BlackRows(image) == 0; }
    // Mean luminance (0 to 255) of the middle half of the picture.
    static double MiddleLuminance(const QImage& image) {
        double sum = 0.0;
        int count = 0;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x, ++count)
                sum += qGray(image.pixel(x, y));
        return count ? sum / count : 0.0;
    }

    // The window on the screen's free area (at most 1600 x 1000), shown, drawn and holding the keyboard.
    void ShowOnScreen() {
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        window->move(free.topLeft());
        window->resize(std::min(free.width(), 1600), std::min(free.height(), 1000));
        window->show();
        ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kEdWindowActiveMs));
        Settle();
    }
    // Frames drawn or not: while dock after dock changes, no frame need be drawn (each costs much under the
    // sanitizers). Off stops the view's draw timer and the window's timer that starts it again.
    void DrawFrames(bool on) {
        for (QTimer* timer : window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            if (timer->interval() == CMainWindow::kTimerInterval) on ? timer->start() : timer->stop();
        View().SetFrameRate(on ? CMainWindow::kFrameRate : 0);
    }
    // The window maximised on the screen's free area, shown and drawn.
    void ShowMaximised() {
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        window->setGeometry(free);
        window->showMaximized();
        ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
        Settle([&] { return window->isMaximized() && window->frameGeometry() == free; });
    }
    // Quits and starts again, maximised on the screen's free area and drawn.
    void RestartMaximised() {
        ASSERT_TRUE(window->close());
        window.reset();
        Open();
        window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window->showMaximized();
        ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
        Settle([this] { return window->isMaximized(); });
    }
    // The controls of every shown dock that cannot be reached, each dock behind a tab raised in turn.
    QStringList EveryUnreachableControl() {
        QStringList cut;
        for (int i = 0; i < CMainWindow::kDockCount; ++i) {
            CDockWindowBase& dock = *window->GetDock(CMainWindow::EDock(i));
            if (dock.isHidden()) continue;
            // A dock behind a tab shows once its tab is chosen.
            dock.raise();
            Settle([&] { return dock.isVisible(); });
            EXPECT_TRUE(dock.isVisible()) << dock.windowTitle().toStdString();
            cut << EdUnreachableControls(*window, dock);
        }
        return cut;
    }
    // Every dock opened as the user opens them, by the 14 dock keys and the five menu docks, each settled before the
    // next.
    void OpenEveryDock() {
        for (const char* action :
             {"m_pToolsEntityList", "m_pEditRotationType", "m_pToolsAutoTexturer", "m_pEditEntityProperties",
              "m_pSettingsTextures", "m_pSettingsBrush", "m_pSettingHeight", "m_pSettingsGrass",
              "m_pSettingsSmooth", "m_pSettingsEntity", "m_pToolsCutscene", "m_pToolsGotoCoordinates",
              "m_pToolsWeatherMixer", "m_pToolsGrass", "m_pActionAnimTool", "m_pActionEffectTool",
              "m_pShowViewConfig", "m_pEditScrollSpeed", "m_pWorldWeatherToolAction"}) {
            Trigger(action);
            Settle();
        }
        Settle([this] { return EdUnreachableDocks(*window).empty(); });
    }
    // What the session shows of a dock, or the window, when KV2_SESSION_SHOTS is set. Widgets changed just before
    // paint at the next turn of the event loop: that turn runs first.
    void KeepScreen(const char* name) {
        if (!std::getenv("KV2_SESSION_SHOTS")) return;
        QCoreApplication::processEvents();
        Keep(window->screen()->grabWindow(0).toImage(), name);
    }
    // Each cut control of the dock, with the dock's caption.
    QStringList CutControls(CMainWindow::EDock dock) const {
        QStringList cut = EdCutWidgets(*window->GetDock(dock));
        for (QString& line : cut) line.prepend(window->GetDock(dock)->windowTitle() + QStringLiteral(": "));
        return cut;
    }
    // A height stroke: the map has unsaved changes.
    void EditTheMap() {
        Trigger("m_pMouseToolsHeightModifier");
        Stroke(Qt::LeftButton, 60, 70, 80, 70, 6);
        ASSERT_TRUE(window->IsMapChanged());
    }

    CEdScriptedPrompt prompt;
    TestTempDir maps;
};

TEST_F(MainWindowFirstSessionTest, WhatTheFirstSessionMakesIsSavedOpenedAndShown) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    window->move(free.topLeft());
    window->resize(std::min(free.width(), 1400), std::min(free.height(), 900));
    window->show();
    CEdViewWindow& viewWindow = *View().GetViewWindow();
    ASSERT_TRUE(EdWaitForExposure(viewWindow));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kEdWindowActiveMs));
    for (CMainWindow::EDock dock : {CMainWindow::kDockTextureSettings, CMainWindow::kDockEntityPlacement,
                                    CMainWindow::kDockEntities, CMainWindow::kDockProperties})
        window->GetDock(dock)->show();
    Settle();

    // New 256 × 256 through the dialog.
    Trigger("menuNew_MapAction");
    CNewMapMask& newMap = *window->GetNewMapMask();
    ASSERT_TRUE(newMap.isVisible());
    newMap.findChild<QRadioButton*>(QStringLiteral("m_pMapSize256"))->click();
    newMap.findChild<QPushButton*>(QStringLiteral("m_pOk"))->click();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvath 2 Emberfall Editor - New Map  [256x256]"));

    // A height stroke, then a smoothing stroke across it.
    Trigger("m_pMouseToolsHeightModifier");
    Stroke(Qt::LeftButton, 60, 70, 80, 70, 6);
    Trigger("m_pMouseToolsSmooth");
    Stroke(Qt::LeftButton, 70, 62, 70, 78, 4);
    // A texture stroke with slot 2, chosen on the "Texture Settings" panel.
    auto* textures = qobject_cast<CEdTextureSettings*>(
        window->GetDock(CMainWindow::kDockTextureSettings)->GetPanelWidget());
    ASSERT_NE(textures, nullptr);
    EdClickButtonWith(textures->GetButtonGroup()->button(2), Qt::LeftButton);
    ASSERT_EQ(View().GetCurrentMouseTool()->GetType(), CEdMouseTool::eTexture);
    Stroke(Qt::LeftButton, 58, 64, 84, 64, 1);
    // A grass stroke.
    Trigger("m_pMouseToolsGrass");
    Stroke(Qt::LeftButton, 60, 74, 84, 74, 5);
    LookAtTheWork();
    const QImage grassed = GrabView();
    Keep(grassed, "grass-stroke.png");
    EXPECT_GT(MiddleLuminance(grassed), 25.0);

    // An object from the palette, placed by a click in the view.
    Trigger("m_pMouseToolsObject");
    CEdEntityMask& palette = *window->GetEntityMask();
    palette.UpdateGameDataLists();
    auto* tree = palette.findChild<QTreeWidget*>(QStringLiteral("m_ObjectsListBox"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* post = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Sample post")) post = *it;
    ASSERT_NE(post, nullptr);
    tree->setCurrentItem(post);
    const QPoint centre(viewWindow.width() / 2, viewWindow.height() / 2);
    QTest::mouseMove(&viewWindow, centre);
    Wait(300);
    QTest::mouseClick(&viewWindow, Qt::LeftButton, {}, centre);
    Wait(300);
    const SSessionMap made = MapNow();
    ASSERT_EQ(made.objects.size(), 1u);
    EXPECT_EQ(made.objects[0].type, 400u);
    EXPECT_TRUE(CEdUndoRedoManager::GetInstance().CanUndo());

    // Save as, then open it again.
    const QString path = QString::fromStdString((maps.Path() / "first.map").string());
    prompt.PushFile(path);
    Trigger("menuSave_map_asAction");
    prompt.PushFile(path);
    Trigger("menuLoad_mapAction");
    EXPECT_EQ(window->GetMapPath(), path.toStdString());
    EXPECT_TRUE(MapNow() == made);
    EXPECT_EQ(prompt.Unanswered(), 0);

    LookAtTheWork();
    const QImage reopened = GrabView();
    Keep(reopened, "reopened-painted-map.png");
    EXPECT_GT(MiddleLuminance(reopened), 25.0);

    // The whole window with its four docks, on the screen's free area.
    Keep(window->screen()->grabWindow(0).toImage(), "window-four-docks.png");
    EXPECT_TRUE(free.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().title << ": " << boxes.Requests().front().text;
}

// The first session's map with buildings on its hill (an NPC ruin and a house with its player kit), units of a
// player and an NPC, an object, a portal point and a water in a pit, saved, then opened and saved three times
// through the editor's own Open and Save: each save gives the first one's chunks again (the height fields'
// change counters aside, which a load does not keep).
TEST_F(MainWindowFirstSessionTest, OpenAndSaveGiveTheFirstSaveAgain) {
    window->show();
    ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
    window->OnCreateMap(256, 256);
    Trigger("m_pMouseToolsHeightModifier");
    Stroke(Qt::LeftButton, 60, 70, 84, 70, 6);
    Stroke(Qt::LeftButton, 72, 60, 72, 82, 4);
    Trigger("m_pMouseToolsSmooth");
    Stroke(Qt::LeftButton, 66, 62, 78, 78, 3);
    auto* textures = qobject_cast<CEdTextureSettings*>(
        window->GetDock(CMainWindow::kDockTextureSettings)->GetPanelWidget());
    ASSERT_NE(textures, nullptr);
    EdClickButtonWith(textures->GetButtonGroup()->button(2), Qt::LeftButton);
    Stroke(Qt::LeftButton, 58, 64, 84, 64, 1);
    Trigger("m_pMouseToolsGrass");
    Stroke(Qt::LeftButton, 60, 74, 84, 74, 5);
    // A pit beside the hill, for a water (the save re-creates every water before it writes).
    CGdWorldGrid pit;
    World().GetGridAccess(pit);
    for (int row = 38; row <= 42; ++row)
        for (int column = 100; column <= 104; ++column) {
            pit.ExtendRect(CMatVector2(float(column), float(row)));
            pit.SetHeight(CMatVector2(float(column), float(row)), -3.0f);
        }
    World().Commit(pit);

    const std::string team = View().GetLogType()->GetTeamSetups().GetSetup(0).TeamGetByIndex(0).name;
    auto value = [&team](int32_t category, uint32_t type, int32_t rts, const char* kit) {
        CEdMouseTool::SToolValue v;
        v.category = category;
        v.typeId = type;
        v.isRts = rts;
        v.playerKit = kit;
        v.team = team;
        return v;
    };
    auto place = [](auto& tool, const CEdMouseTool::SToolValue& v, float x, float z) {
        tool.SetValue(v);
        tool.SetPosition(x, z);
        tool.Place();
    };
    auto& buildings = *dynamic_cast<CEdMouseToolBuilding*>(View().GetMouseTool(CEdMouseTool::eBuilding));
    CEdMouseTool::SToolValue ruin = value(2, 50, 0, "none");
    ruin.tag = "ruin";
    place(buildings, ruin, 97.3f, 98.6f);
    place(buildings, value(2, 60, 1, "pk_kit1"), 112.4f, 92.2f);
    auto& units = *dynamic_cast<CEdMouseToolUnit*>(View().GetMouseTool(CEdMouseTool::eUnit));
    place(units, value(1, 2, 1, "pk_kit1"), 90.5f, 110.5f);
    place(units, value(1, 10, 0, "none"), 120.5f, 115.5f);
    place(*dynamic_cast<CEdMouseToolObject*>(View().GetMouseTool(CEdMouseTool::eObject)), value(3, 400, 0, "none"),
          104.0f, 84.0f);
    place(*dynamic_cast<CEdMouseToolMisc*>(View().GetMouseTool(CEdMouseTool::eMisc)),
          value(CEdMouseToolMisc::ePortalPoint, 0, 0, "pk_kit2"), 80.0f, 90.0f);
    CEdMouseTool::SToolValue water = value(13, 0, 0, "none");
    water.water.Level = -1.0f;
    place(*dynamic_cast<CEdMouseToolWater*>(View().GetMouseTool(CEdMouseTool::eWater)), water, 143.5f, 56.7f);
    ASSERT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(CGdEntity::CATEGORY_WATER), 1u);
    ASSERT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(CGdEntity::CATEGORY_BUILDING), 2u);
    ASSERT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 2u);
    ASSERT_GT(World().GetHeight(97.3f, 98.6f), 0.1f);  // the ruin stands on the raised ground

    const std::string path = (maps.Path() / "cycled.map").string();
    auto bytes = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    prompt.PushFile(QString::fromStdString(path));
    Trigger("menuSave_map_asAction");
    const std::string first = bytes();
    ASSERT_FALSE(first.empty());
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        prompt.PushFile(QString::fromStdString(path));
        Trigger("menuLoad_mapAction");
        Trigger("menuSave_mapAction");
        const std::string again = bytes();
        EXPECT_EQ(FmtCnkReadFile(again).header.callerWordB, uint32_t(cycle + 1));
        EXPECT_EQ(TestMapDifferences(first, again), "");
    }
    LookAtTheWork();
    Keep(GrabView(), "reopened-third-time.png");
    EXPECT_EQ(prompt.Unanswered(), 0);
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().title << ": " << boxes.Requests().front().text;
}

// The weather panels and four more docks open, then closed again, and the window resized: every row of the view
// stays drawn (a view grown past the screen kept a black band).
TEST_F(MainWindowFirstSessionTest, WithTheWeatherPanelsAndFourDocksOpenTheWholeViewIsDrawn) {
    window->move(0, 0);
    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
    const auto noBlackRow = [](const QImage& picture) { return BlackRows(picture) == 0; };
    const std::vector<CMainWindow::EDock> docks = {
        CMainWindow::kDockWeatherTool, CMainWindow::kDockWeatherMixer, CMainWindow::kDockTextureSettings,
        CMainWindow::kDockEntityPlacement, CMainWindow::kDockEntities, CMainWindow::kDockProperties};
    for (CMainWindow::EDock dock : docks) window->GetDock(dock)->show();
    Settle();
    const QImage open = GrabViewWhen(noBlackRow);
    Keep(open, "weather-panels-open.png");
    KeepScreen("weather-panels-window.png");
    EXPECT_EQ(BlackRows(open), 0) << open.width() << "x" << open.height();
    for (CMainWindow::EDock dock : docks) window->GetDock(dock)->hide();
    Settle();
    EXPECT_EQ(BlackRows(GrabViewWhen(noBlackRow)), 0);
    window->resize(900, 650);
    Settle([&] { return window->size() == QSize(900, 650); });
    EXPECT_EQ(BlackRows(GrabViewWhen(noBlackRow)), 0);
}

// Hand-blocked cells show their pins, and a placed no-build area and script zone their shapes and red pick
// balls: the view gains the pins' strongly red pixels over the blocked row (the ground has none).
TEST_F(MainWindowFirstSessionTest, BlockedCellsAndPlacedZonesAreShownInTheView) {
    window->move(0, 0);
    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
    window->OnCreateMap(256, 256);
    auto pinColoured = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                count += qRed(p) > qGreen(p) + 80;
            }
        return count;
    };
    LookAtTheWork();
    const int before = pinColoured(GrabView());
    Trigger("m_pMouseToolsBlockBits");
    Stroke(Qt::LeftButton, 62, 70, 78, 70, 1);
    ASSERT_TRUE(World().GetWorldFlags().Get(70, 70) & CGdWorld::FLAG_BLOCK);
    const float ground = World().GetHeight(98.0f, 92.0f);
    CreateNoBuildArea(CMatVector3(92.0f, ground, 92.0f), 5.0f);
    CreateScriptZone(CMatVector3(106.0f, ground, 92.0f), CGeoAABox(0, 0, 0, 8, 2, 6));
    LookAtTheWork();
    const QImage shown = GrabView();
    Keep(shown, "blockbits-and-zones.png");
    EXPECT_GT(pinColoured(shown), before + 500) << before;
    // Red, not magenta: the pins' meshes carry both colours of their material.
    int magenta = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            magenta += qRed(p) > qGreen(p) + 80 && qBlue(p) > qGreen(p) + 80;
        }
    EXPECT_LT(magenta, 50);
}

// The session goes on: after one more edit, an Open of a cut-off copy of the saved map first asks about the
// changes (Discard), then says in a box and in the log which file failed and why, and leaves the edited map, its
// title and its undo list as they were.
TEST_F(MainWindowFirstSessionTest, AnOpenThatFailsNamesTheFileAndLeavesTheEditedMapAsItWas) {
    window->show();
    ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
    window->OnCreateMap(256, 256);
    Trigger("m_pMouseToolsHeightModifier");
    Stroke(Qt::LeftButton, 60, 70, 80, 70, 6);
    const QString saved = QString::fromStdString((maps.Path() / "first.map").string());
    prompt.PushFile(saved);
    Trigger("menuSave_map_asAction");
    EXPECT_FALSE(window->IsMapChanged());
    Stroke(Qt::LeftButton, 100, 40, 100, 60, 6);
    EXPECT_TRUE(window->IsMapChanged());
    const SSessionMap edited = MapNow();
    const QString title = window->windowTitle();
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    ASSERT_TRUE(undo.CanUndo());
    const std::string nextUndo = undo.GetUndoEntry()->GetLabel();

    std::ifstream in(saved.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path cut = maps.Path() / "cut.map";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const QString cutPath = QString::fromStdString(cut.string());
    prompt.PushButton(1);  // Discard
    prompt.PushFile(cutPath);
    CDbgLogger& log = CDbgLogger::GetInstance();
    const size_t logLines = log.GetConsoleLineCount();
    Trigger("menuLoad_mapAction");

    ASSERT_EQ(prompt.Records().size(), 4u);
    EXPECT_EQ(prompt.Records()[1].text, QStringLiteral("Save changes to first.map?"));
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Load Map Error"));
    EXPECT_TRUE(prompt.Last().text.startsWith(cutPath + QStringLiteral("\n"))) << prompt.Last().text.toStdString();
    EXPECT_GT(prompt.Last().text.size(), cutPath.size() + 1);
    bool logged = false;
    for (size_t i = logLines; i < log.GetConsoleLineCount(); ++i) {
        const std::string line = log.GetConsoleLine(i);
        logged |= line.find("ERROR") != std::string::npos && line.find(cut.string()) != std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_TRUE(MapNow() == edited);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(window->GetMapPath(), saved.toStdString());
    ASSERT_TRUE(undo.CanUndo());
    EXPECT_EQ(undo.GetUndoEntry()->GetLabel(), nextUndo);
    EXPECT_TRUE(window->IsMapChanged());
}

// Each dock alone, then five and four together: every control and dock title shows whole, a dock opens at its
// panel's size and the view keeps the rest of the window, which keeps to the screen. The dialogs' texts and titles
// show whole too.
TEST_F(MainWindowFirstSessionTest, EveryDockShowsItsControlsWholeAndTheViewKeepsTheRest) {
    ShowOnScreen();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    for (int i = 0; i < CMainWindow::kDockCount; ++i) {
        CDockWindowBase& dock = *window->GetDock(CMainWindow::EDock(i));
        dock.Open();
        Settle([&] { return CutControls(CMainWindow::EDock(i)).isEmpty() && EdDockTitleNeed(dock) <= dock.width(); });
        EXPECT_EQ(CutControls(CMainWindow::EDock(i)), QStringList());
        EXPECT_LE(EdDockTitleNeed(dock), dock.width()) << dock.windowTitle().toStdString();
        const QSize least = dock.minimumSize().expandedTo(dock.minimumSizeHint());
        const Qt::DockWidgetArea area = window->dockWidgetArea(&dock);
        if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
            EXPECT_LE(dock.width(), std::max(dock.GetDockedSize().width(), least.width()) + 2) << i;
        else
            EXPECT_LE(dock.height(), std::max(dock.GetDockedSize().height(), least.height()) + 2) << i;
        dock.hide();
    }
    // The entity list's "H" and "Id" columns beside the names, clear of the scroll bar.
    window->GetDock(CMainWindow::kDockEntities)->Open();
    auto* entities =
        window->GetDock(CMainWindow::kDockEntities)->findChild<QTreeWidget*>(QStringLiteral("m_pLstEntities"));
    ASSERT_NE(entities, nullptr);
    const QHeaderView& header = *entities->header();
    Settle([&] {
        return header.sectionViewportPosition(2) + header.sectionSize(2) <= entities->viewport()->width();
    });
    EXPECT_LE(header.sectionViewportPosition(2) + header.sectionSize(2), entities->viewport()->width())
        << header.sectionSize(0) << " " << header.sectionSize(1) << " " << header.sectionSize(2);
    window->GetDock(CMainWindow::kDockEntities)->hide();
    // The property page's numbers with their first digit, and the texture-set dialog's texts.
    window->GetDock(CMainWindow::kDockProperties)->Open();
    Settle();
    for (const char* name : {"m_pValueX", "m_pValueZ", "m_pHeight", "m_pAngleY"}) {
        auto* field = window->GetDock(CMainWindow::kDockProperties)->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        field->setText(QStringLiteral("-427.379"));
    }
    Settle([&] { return CutControls(CMainWindow::kDockProperties).isEmpty(); });
    EXPECT_EQ(CutControls(CMainWindow::kDockProperties), QStringList());
    window->GetDock(CMainWindow::kDockProperties)->hide();
    Trigger("m_pToolsTextureSet");
    QWidget& textureSet = *window->GetDialog(CMainWindow::kDialogTextureSet);
    Settle([&] { return textureSet.isVisible() && EdCutWidgets(textureSet).isEmpty(); });
    ASSERT_TRUE(textureSet.isVisible());
    EXPECT_EQ(EdCutWidgets(textureSet), QStringList());
    textureSet.hide();
    // Dialogs show their texts and, beside the frame's buttons, their titles whole.
    for (const auto& [action, dialog] : {std::pair{"m_pActionValidateMap", CMainWindow::kDialogValidateMap},
                                         std::pair{"m_pActionMassLevelTool", CMainWindow::kDialogMassChangeLevel}}) {
        Trigger(action);
        QWidget& shown = *window->GetDialog(dialog);
        Settle([&] { return shown.isVisible() && EdCutWidgets(shown).isEmpty(); });
        ASSERT_TRUE(shown.isVisible()) << action;
        EXPECT_EQ(EdCutWidgets(shown), QStringList()) << action;
        QFont bold = shown.font();
        bold.setBold(true);
        EXPECT_GE(shown.width(), QFontMetrics(bold).horizontalAdvance(shown.windowTitle()) + 100) << action;
        shown.hide();
    }
    using D = CMainWindow;
    const std::vector<std::vector<D::EDock>> groups = {
        {D::kDockBrushSettings, D::kDockCutsceneTool, D::kDockProperties, D::kDockEntityPlacement, D::kDockEntities},
        {D::kDockEntities, D::kDockSetAnimation, D::kDockSetEffect, D::kDockSelectToolSettings}};
    const char* shots[] = {"five-docks.png", "entities-animation-effect.png"};
    for (size_t g = 0; g < groups.size(); ++g) {
        for (D::EDock dock : groups[g]) {
            window->GetDock(dock)->Open();
            Settle();
        }
        Settle([&] {
            for (D::EDock dock : groups[g])
                if (!CutControls(dock).isEmpty()) return false;
            return free.contains(window->frameGeometry());
        });
        KeepScreen(shots[g]);
        for (D::EDock dock : groups[g]) EXPECT_EQ(CutControls(dock), QStringList());
        EXPECT_TRUE(free.contains(window->frameGeometry()))
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        // Each column (row) of docks as wide (high) as its widest (highest) panel: the view keeps the rest.
        std::map<std::pair<bool, int>, std::pair<int, int>> lines;  // (side, place) to (size, widest panel)
        for (D::EDock dock : groups[g]) {
            CDockWindowBase& d = *window->GetDock(dock);
            const QSize least = d.minimumSize().expandedTo(d.minimumSizeHint());
            const Qt::DockWidgetArea area = window->dockWidgetArea(&d);
            const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
            auto& [size, panel] = lines[{side, side ? d.x() : d.y()}];
            size = side ? d.width() : d.height();
            panel = std::max(panel, side ? std::max(d.GetDockedSize().width(), least.width())
                                         : std::max(d.GetDockedSize().height(), least.height()));
        }
        for (const auto& [line, sizes] : lines) EXPECT_LE(sizes.first, sizes.second + 2) << line.second;
        EXPECT_GT(View().width(), 200);
        for (D::EDock dock : groups[g]) window->GetDock(dock)->hide();
        Settle();
    }
}

// Maximised, with five side docks open, the Cutscene Tool (and Properties) at the bottom opening and closing: the
// window stays maximised and on the screen; docks that no longer fit their column move or share tabs, whole.
TEST_F(MainWindowFirstSessionTest, AMaximisedWindowStaysMaximisedAndOnTheScreenWhateverDocksOpen) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    window->setGeometry(free);
    window->showMaximized();
    ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
    Settle([&] { return window->isMaximized() && window->frameGeometry() == free; });
    const QRect maximised = window->geometry();
    using D = CMainWindow;
    auto keptMaximised = [&](const char* step) {
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized) << step;
        EXPECT_TRUE(free.contains(window->frameGeometry()))
            << step << ": " << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " at "
            << window->frameGeometry().y();
        EXPECT_EQ(window->geometry(), maximised) << step;
    };
    const std::vector<D::EDock> side = {D::kDockEntities, D::kDockSetAnimation, D::kDockSetEffect,
                                        D::kDockAutoTexturer, D::kDockSelectToolSettings};
    const auto settled = [&] {
        return Settle([&] { return window->isMaximized() && window->geometry() == maximised; });
    };
    for (D::EDock dock : side) {
        window->GetDock(dock)->Open();
        settled();
    }
    keptMaximised("five docks");
    Trigger("m_pToolsCutscene");
    settled();
    KeepScreen("maximised-cutscene-open.png");
    keptMaximised("Cutscene Tool open");
    for (D::EDock dock : side) {
        if (window->GetDock(dock)->isVisible()) {
            EXPECT_EQ(CutControls(dock), QStringList());
        }
    }
    EXPECT_EQ(CutControls(D::kDockCutsceneTool), QStringList());
    Trigger("m_pEditEntityProperties");
    settled();
    keptMaximised("Properties open");
    EXPECT_EQ(CutControls(D::kDockProperties), QStringList());
    Trigger("m_pEditEntityProperties");
    Trigger("m_pToolsCutscene");
    settled();
    KeepScreen("maximised-cutscene-closed.png");
    keptMaximised("Cutscene Tool closed");
    EXPECT_GT(View().height(), maximised.height() / 2);
}

// With side docks in two or more columns, closing all but one leaves that one its width; the view takes the rest.
TEST_F(MainWindowFirstSessionTest, ClosingDocksGivesTheViewTheirWidth) {
    ShowOnScreen();
    using D = CMainWindow;
    const std::vector<D::EDock> docks = {D::kDockEntityPlacement, D::kDockEntities, D::kDockSelectToolSettings,
                                         D::kDockAutoTexturer};
    for (D::EDock dock : docks) {
        window->GetDock(dock)->Open();
        Settle();
    }
    std::map<int, int> columns;  // left edge to width
    for (D::EDock dock : docks) columns[window->GetDock(dock)->x()] = window->GetDock(dock)->width();
    ASSERT_GE(columns.size(), 2u);
    CDockWindowBase& kept = *window->GetDock(D::kDockEntities);
    const int width = kept.width();
    const int viewWidth = View().width();
    int freed = 0;
    for (const auto& [x, w] : columns)
        if (x != kept.x()) freed += w;
    for (D::EDock dock : docks)
        if (dock != D::kDockEntities) {
            window->GetDock(dock)->close();
            Settle();
        }
    Settle([&] { return kept.width() == width && View().width() >= viewWidth + freed; });
    EXPECT_EQ(kept.width(), width);
    EXPECT_GE(View().width(), viewWidth + freed);
}

// Maximised with Entities, Set Animation, Set Effect, Auto Texturer, Select Tool Settings and Properties open, the
// Cutscene Tool opening moves docks to make room; when it closes they go back and the view has its width again.
TEST_F(MainWindowFirstSessionTest, DocksMovedForTheCutsceneToolGoBackWhenItCloses) {
    ASSERT_NO_FATAL_FAILURE(ShowMaximised());
    using D = CMainWindow;
    const std::vector<D::EDock> side = {D::kDockEntities, D::kDockSetAnimation, D::kDockSetEffect,
                                        D::kDockAutoTexturer, D::kDockSelectToolSettings};
    for (D::EDock dock : side) {
        window->GetDock(dock)->Open();
        Settle();
    }
    window->GetDock(D::kDockProperties)->Open();
    Settle();
    KeepScreen("six-docks-before-cutscene.png");
    const QSize before = View().size();
    std::map<D::EDock, QPoint> places;
    for (D::EDock dock : side) places[dock] = window->GetDock(dock)->pos();
    Trigger("m_pToolsCutscene");
    Settle([&] { return window->GetDock(D::kDockCutsceneTool)->isVisible(); });
    KeepScreen("six-docks-with-cutscene.png");
    ASSERT_TRUE(window->GetDock(D::kDockCutsceneTool)->isVisible());
    EXPECT_GE(View().width(), CDockWindowBase::kLeastViewSize.width());
    Trigger("m_pToolsCutscene");
    Settle([&] { return View().size() == before; });
    KeepScreen("six-docks-after-cutscene.png");
    EXPECT_EQ(View().width(), before.width());
    EXPECT_EQ(View().height(), before.height());
    for (const auto& [dock, place] : places)
        EXPECT_EQ(window->GetDock(dock)->pos(), place) << window->GetDock(dock)->windowTitle().toStdString();
}

// A crowded session, maximised on the sample map: the keys and menus that open nearly every dock, then "Grass
// Settings" floated by a double click on its title and docked again by another. It is back, every dock shown
// can still be reached, its key hides it and shows it again, and the layout saved on quitting comes back with
// every dock reachable.
TEST_F(MainWindowFirstSessionTest, ACrowdedDockFloatedAndDockedAgainByItsTitleIsNeverLost) {
    ASSERT_NO_FATAL_FAILURE(ShowMaximised());
    ASSERT_TRUE(window->LoadMap(QString::fromLatin1(sample::kMap)));
    Settle();
    OpenEveryDock();
    KeepScreen("crowded-docks.png");
    ASSERT_EQ(EdUnreachableDocks(*window), "");
    std::vector<CMainWindow::EDock> shown;
    for (int i = 0; i < CMainWindow::kDockCount; ++i)
        if (!window->GetDock(CMainWindow::EDock(i))->isHidden()) shown.push_back(CMainWindow::EDock(i));
    CDockWindowBase& grass = *window->GetDock(CMainWindow::kDockGrassSettings);
    ASSERT_FALSE(grass.isHidden());
    grass.raise();
    Settle([&] { return window->rect().contains(grass.geometry()); });
    EdDoubleClickDockTitle(grass);
    Settle([&] { return grass.isFloating() && EdUnreachableDocks(*window).empty(); });
    ASSERT_TRUE(grass.isFloating());
    EXPECT_EQ(EdUnreachableDocks(*window), "");
    EdDoubleClickDockTitle(grass);
    Settle([&] { return !grass.isFloating() && EdUnreachableDocks(*window).empty(); });
    KeepScreen("crowded-docks-grass-docked-again.png");
    EXPECT_FALSE(grass.isFloating());
    EXPECT_FALSE(grass.isHidden());
    EXPECT_EQ(EdUnreachableDocks(*window), "");
    Trigger("m_pSettingsGrass");
    Settle();
    EXPECT_TRUE(grass.isHidden());
    Trigger("m_pSettingsGrass");
    Settle([&] { return EdUnreachableDocks(*window).empty(); });
    EXPECT_FALSE(grass.isHidden());
    EXPECT_EQ(EdUnreachableDocks(*window), "");
    EXPECT_GE(View().width(), CDockWindowBase::kLeastViewSize.width());
    EXPECT_GE(View().height(), CDockWindowBase::kLeastViewSize.height());

    // Quit and start again: the same docks are shown, each can be reached.
    ASSERT_NO_FATAL_FAILURE(RestartMaximised());
    for (CMainWindow::EDock dock : shown)
        EXPECT_FALSE(window->GetDock(dock)->isHidden()) << window->GetDock(dock)->windowTitle().toStdString();
    EXPECT_EQ(EdUnreachableDocks(*window), "");
}

// Maximised with every dock open, every dock can be reached and so can each of its controls: on the screen,
// or in a dock that scrolls to it. Its own entry runs it on a 1024 x 768 screen too.
TEST_F(MainWindowFirstSessionTest, WithEveryDockOpenEveryControlCanBeReached) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_NO_FATAL_FAILURE(ShowMaximised());
    for (int i = 0; i < CMainWindow::kDockCount; ++i) {
        window->GetDock(CMainWindow::EDock(i))->Open();
        Settle();
    }
    Settle([&] { return EdUnreachableDocks(*window).empty(); });
    KeepScreen(("every-dock-" + std::to_string(free.width()) + ".png").c_str());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(free.contains(window->frameGeometry()));
    EXPECT_GE(View().width(), CDockWindowBase::kLeastViewSize.width());
    EXPECT_GE(View().height(), CDockWindowBase::kLeastViewSize.height());
    EXPECT_EQ(EdUnreachableDocks(*window), "");
    EXPECT_EQ(EveryUnreachableControl(), QStringList());
}

// Maximised on the sample map with every dock open (the 14 dock keys and the five menu docks), C makes the view the
// cutscene preview: the whole 1024 x 768 frame shows in the view, scaled down where the view is smaller, with its
// cut bars over the frame's top 100 and bottom 150 rows and black beside it; no dock moves, every dock and each of
// its controls can still be reached, and nothing covers the view or the status line. Q changes nothing but the
// view, which draws at its own size again; quitting with the tool on keeps the layout. The shards run it on a
// 1280 x 1024 screen, entries of its own on 1024 x 768, 1366 x 768 and 1600 x 1000.
TEST_F(MainWindowFirstSessionTest, WithEveryDockOpenTheCutscenePreviewShowsWholeAndNoDockMoves) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string screen = std::to_string(free.width()) + "x" + std::to_string(free.height());
    ASSERT_NO_FATAL_FAILURE(ShowMaximised());
    ASSERT_TRUE(window->LoadMap(QString::fromLatin1(sample::kMap)));
    DrawFrames(false);
    Settle();
    OpenEveryDock();
    for (int i = 0; i < CMainWindow::kDockCount; ++i)
        ASSERT_FALSE(window->GetDock(CMainWindow::EDock(i))->isHidden()) << i;
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    // Where the window, the view, the status line and each dock stand (and, `at`, where on the window).
    const auto layout = [&](bool at) {
        std::vector<std::string> all = {"window " + text(window->geometry()),
                                        "view " + text(QRect(View().mapTo(window.get(), QPoint()), View().size())),
                                        "status line " + text(window->statusBar()->geometry())};
        for (int i = 0; i < CMainWindow::kDockCount; ++i) {
            CDockWindowBase& d = *window->GetDock(CMainWindow::EDock(i));
            std::string place = d.windowTitle().toStdString() + (d.isHidden() ? " hidden" : " shown");
            if (!d.isHidden() && d.isFloating())
                place += " floating at " + text(d.geometry());
            else if (!d.isHidden())
                // A dock behind a tab keeps the place it had when it was last on top: its tab is its place.
                place += " in area " + std::to_string(int(window->dockWidgetArea(&d))) +
                         (!window->rect().intersects(d.geometry()) ? " behind a tab"
                          : at                                     ? " at " + text(d.geometry())
                                                                   : "");
            all.push_back(place);
        }
        return at ? all : std::vector<std::string>(all.begin() + 3, all.end());
    };
    const auto frame = [] {
        uint32_t width = 0, height = 0;
        DspGetDisplay()->GetBackBufferSize(width, height);
        return QSize(int(width), int(height));
    };
    // C raises the Cutscene Tool dock among its tabs: it is raised already.
    CDockWindowBase& cutscene = *window->GetDock(CMainWindow::kDockCutsceneTool);
    cutscene.raise();
    Settle([&] { return window->rect().contains(cutscene.geometry()); });
    const std::vector<std::string> before = layout(true);
    // The docks on top of their tabs, raised again once each dock was raised in turn.
    std::vector<CDockWindowBase*> onTop;
    for (int i = 0; i < CMainWindow::kDockCount; ++i) {
        CDockWindowBase* dock = window->GetDock(CMainWindow::EDock(i));
        if (!dock->isHidden() && window->rect().intersects(dock->geometry())) onTop.push_back(dock);
    }
    DrawFrames(true);
    EXPECT_TRUE(DrawnWhole(GrabViewWhen(DrawnWhole)));
    KeepScreen(("every-dock-" + screen + "-before-c.png").c_str());

    Action("m_pMouseToolsCutsceneEdit")->trigger();
    ASSERT_EQ(View().GetCurrentMouseTool()->GetType(), CEdMouseTool::eSplineEdit);
    Settle([&] { return frame() == QSize(1024, 768); });
    EXPECT_EQ(frame(), QSize(1024, 768));
    EXPECT_EQ(layout(true), before) << "C moved a dock, the view or the window";
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(EdOverlappingParts(*window), "");
    EXPECT_EQ(EdUnreachableDocks(*window), "");
    EXPECT_TRUE(free.contains(QRect(View().mapToGlobal(QPoint()), View().size())));
    // The frame whole in the view: black beside it, its bars over its top and bottom, the map between them from its
    // left edge to its right.
    const QSize pixels = View().size() * View().devicePixelRatio();
    const QRect shown = EdPreviewRect(pixels);
    const QImage preview = GrabViewWhen([](const QImage& p) { return EdPreviewFaults(p).empty(); });
    Keep(preview, ("every-dock-" + screen + "-preview.png").c_str());
    KeepScreen(("every-dock-" + screen + "-with-c.png").c_str());
    EXPECT_EQ(EdPreviewFaults(preview), "") << "the frame at " << text(shown) << " in a view of "
                                            << pixels.width() << "x" << pixels.height();
    DrawFrames(false);
    EXPECT_EQ(EveryUnreachableControl(), QStringList());

    // Q: the view draws at its own size again; nothing else changes.
    for (CDockWindowBase* dock : onTop) dock->raise();
    Settle([&] {
        return std::all_of(onTop.begin(), onTop.end(),
                           [&](const CDockWindowBase* dock) { return window->rect().intersects(dock->geometry()); });
    });
    const std::vector<std::string> withC = layout(true);
    EXPECT_EQ(withC, before) << "a dock moved while the tool was on";
    DrawFrames(true);
    GrabViewWhen([](const QImage& p) { return EdPreviewFaults(p).empty(); });
    KeepScreen(("every-dock-" + screen + "-before-q.png").c_str());
    Action("m_pMouseToolsSelect")->trigger();
    Settle([&] { return frame() == pixels; });
    EXPECT_EQ(frame(), pixels);
    EXPECT_EQ(layout(true), withC) << "Q moved a dock, the view or the window";
    EXPECT_TRUE(DrawnWhole(GrabViewWhen(DrawnWhole))) << "the view's own picture again";
    KeepScreen(("every-dock-" + screen + "-after-q.png").c_str());

    // Quit while the tool is on and start again: the docks stand as they did.
    Action("m_pMouseToolsCutsceneEdit")->trigger();
    Settle([&] { return frame() == QSize(1024, 768); });
    const std::vector<std::string> docksAtQuit = layout(false);
    ASSERT_NO_FATAL_FAILURE(RestartMaximised());
    Settle([&] { return layout(false) == docksAtQuit; });
    EXPECT_EQ(layout(false), docksAtQuit);
}

// A seeded run of dock shows, hides, floats and re-docks (in code, by a double click on the title, by the
// float button and by a drag of the title), moves, tabs, window resizes and the layout saved and restored:
// after every step the window and the floating docks lie on the screen, the view keeps its least size, the
// device draws at the view's size, every dock shown can be reached and a dock shown by its key stands on the
// window.
TEST_F(MainWindowFirstSessionTest, RandomDockUseKeepsTheViewTheDeviceAndTheWindowInStep) {
    ShowOnScreen();
    // Frames only when a step has been made.
    DrawFrames(false);
    int restarts = 0;
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // KV2_DOCK_RUN_SEED runs another seed (to look for faults; the entry keeps this one).
    const char* seed = std::getenv("KV2_DOCK_RUN_SEED");
    std::mt19937 random(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261217u);
    auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    auto dock = [&](int i) { return window->GetDock(CMainWindow::EDock(i)); };
    const Qt::DockWidgetArea areas[] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                        Qt::BottomDockWidgetArea};
    std::string failure;
    for (int step = 0; step < 200 && failure.empty(); ++step) {
        CDockWindowBase& d = *dock(pick(CMainWindow::kDockCount));
        std::string what = d.windowTitle().toStdString();
        bool opened = false;
        switch (pick(12)) {
            case 0:
            case 1:
                d.Open();
                opened = true;
                what += " shown";
                break;
            case 2: d.hide(); what += " hidden"; break;
            case 3: d.setFloating(true); what += " floated"; break;
            case 4: d.setFloating(false); what += " docked again"; break;
            case 5: window->addDockWidget(areas[pick(4)], &d); what += " moved"; break;
            case 6: {
                const QSize asked(300 + pick(1700), 200 + pick(1100));
                window->resize(asked);
                what = "window asked for " + std::to_string(asked.width()) + "x" + std::to_string(asked.height());
                break;
            }
            case 7: {
                std::vector<CDockWindowBase*> open;
                for (int i = 0; i < CMainWindow::kDockCount; ++i)
                    if (dock(i)->isVisible() && !dock(i)->isFloating() && dock(i) != &d) open.push_back(dock(i));
                if (open.empty()) continue;
                window->tabifyDockWidget(open[pick(int(open.size()))], &d);
                d.show();
                what += " tabbed";
                break;
            }
            case 8:
                if (!d.isVisible() || (!window->rect().intersects(d.geometry()) && !d.isFloating())) continue;
                EdDoubleClickDockTitle(d);
                what += " title double-clicked";
                break;
            case 9:
                if (!d.isVisible() || !EdClickDockFloatButton(d)) continue;
                what += " float button clicked";
                break;
            case 10: {
                if (!d.isVisible() || (!window->rect().intersects(d.geometry()) && !d.isFloating())) continue;
                // A floating dock onto a dock on the window (or the window's left edge), a docked one
                // anywhere.
                QPoint target = free.topLeft() + QPoint(pick(free.width()), pick(free.height()));
                if (d.isFloating()) {
                    std::vector<CDockWindowBase*> open;
                    for (int i = 0; i < CMainWindow::kDockCount; ++i)
                        if (dock(i)->isVisible() && !dock(i)->isFloating() &&
                            window->rect().contains(dock(i)->geometry()))
                            open.push_back(dock(i));
                    const QRect onto = open.empty()
                                           ? QRect(View().mapTo(window.get(), QPoint()), QSize(40, 200))
                                           : open[pick(int(open.size()))]->geometry();
                    target =
                        window->mapToGlobal(onto.topLeft() + QPoint(pick(onto.width()), pick(onto.height())));
                }
                EdDragDockTitle(d, target, [] { QCoreApplication::processEvents(); });
                what += " dragged to " + std::to_string(target.x()) + "," + std::to_string(target.y());
                break;
            }
            default: {
                // Quit (the layout is saved) and start again (it is read), twice in the run.
                if (restarts == 2 || step < 70 * (restarts + 1) || !window->close()) continue;
                ++restarts;
                window.reset();
                Open();
                window->show();
                ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
                DrawFrames(false);
                what = "layout saved on quitting and read on starting again";
            }
        }
        // Checked once the step is done: the docks fitted (a drop ends in an animation).
        Settle();
        View().OnDrawTimer();
        const std::string at = "step " + std::to_string(step) + " (" + what + "): ";
        uint32_t width = 0, height = 0;
        DspGetDisplay()->GetBackBufferSize(width, height);
        const QSize device{int(width), int(height)};
        const QSize view = View().size() * View().devicePixelRatio();
        const QRect frame = window->frameGeometry();
        if (!free.contains(frame))
            failure = at + "window at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                      std::to_string(frame.width()) + "x" + std::to_string(frame.height());
        else if (View().width() < CDockWindowBase::kLeastViewSize.width() ||
                 View().height() < CDockWindowBase::kLeastViewSize.height())
            failure = at + "view " + std::to_string(View().width()) + "x" + std::to_string(View().height());
        else if (device != view)
            failure = at + "device " + std::to_string(device.width()) + "x" + std::to_string(device.height()) +
                      ", view " + std::to_string(view.width()) + "x" + std::to_string(view.height());
        for (int i = 0; i < CMainWindow::kDockCount && failure.empty(); ++i)
            if (dock(i)->isFloating() && dock(i)->isVisible() && !free.contains(dock(i)->frameGeometry()))
                failure = at + dock(i)->windowTitle().toStdString() + " floats off the screen";
        if (const std::string lost = EdUnreachableDocks(*window); failure.empty() && !lost.empty())
            failure = at + lost;
        if (failure.empty() && opened && !d.isFloating() && !window->rect().contains(d.geometry()))
            failure = at + "shown behind a tab";
    }
    EXPECT_EQ(failure, "");
}

// A dock that opens or closes leaves a view drawn whole at its new size at once, without waiting for the resize
// timer: the back buffer is the window's size and no black band stands where the dock was.
TEST_F(MainWindowFirstSessionTest, OpeningAndClosingADockRedrawsTheWholeViewAtOnce) {
    ShowOnScreen();
    auto backBufferIsTheWindows = [] {
        uint32_t width = 0, height = 0, windowWidth = 0, windowHeight = 0;
        DspGetDisplay()->GetBackBufferSize(width, height);
        View().GetViewWindow()->GetClientSize(windowWidth, windowHeight);
        return width == windowWidth && height == windowHeight;
    };
    CDockWindowBase& dock = *window->GetDock(CMainWindow::kDockEntityPlacement);
    dock.Open();
    Settle(backBufferIsTheWindows);
    EXPECT_TRUE(backBufferIsTheWindows());
    dock.hide();
    Settle(backBufferIsTheWindows);
    EXPECT_TRUE(backBufferIsTheWindows());
    EXPECT_EQ(BlackLines(GrabViewWhen([](const QImage& p) { return BlackLines(p) == 0; })), 0);
}

// After a dock was used, camera keys still reach the view: from a list (wherever the pointer is) and from a text
// field while the pointer is over the view; typed into a text field elsewhere they stay the field's. A click that
// only gives the view the keyboard places nothing; the next one places.
TEST_F(MainWindowFirstSessionTest, CameraKeysReachTheViewAfterADockWasUsedAndAFocusClickEditsNothing) {
    ShowOnScreen();
    CEdViewWindow& viewWindow = *View().GetViewWindow();
    window->GetDock(CMainWindow::kDockEntities)->Open();
    Settle();
    auto* list = window->GetDock(CMainWindow::kDockEntities)->findChild<QTreeWidget*>(QStringLiteral("m_pLstEntities"));
    ASSERT_NE(list, nullptr);
    QCursor::setPos(list->mapToGlobal(list->rect().center()));
    list->setFocus();
    Wait(100);
    const float distance = View().GetCameraManager()->GetState().distance;
    QTest::keyPress(list, Qt::Key_PageDown);
    Wait(300);
    EXPECT_EQ(View().IsKeyPressed(Qt::Key_PageDown), 1);
    QTest::keyRelease(list, Qt::Key_PageDown);
    EXPECT_EQ(View().IsKeyPressed(Qt::Key_PageDown), 0);
    EXPECT_NE(View().GetCameraManager()->GetState().distance, distance);

    // The palette's search field has the keyboard while an object is chosen for placing.
    Trigger("m_pMouseToolsObject");
    CEdEntityMask& palette = *window->GetEntityMask();
    palette.UpdateGameDataLists();
    auto* tree = palette.findChild<QTreeWidget*>(QStringLiteral("m_ObjectsListBox"));
    ASSERT_NE(tree, nullptr);
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Sample post")) tree->setCurrentItem(*it);
    auto* search = palette.findChild<QLineEdit*>(QStringLiteral("m_pSearchObjects"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    Wait(100);
    QTest::keyPress(search, Qt::Key_Left);
    EXPECT_EQ(View().IsKeyPressed(Qt::Key_Left), 0);
    QTest::keyRelease(search, Qt::Key_Left);
    const QPoint centre(viewWindow.width() / 2, viewWindow.height() / 2);
    QCursor::setPos(viewWindow.mapToGlobal(centre));
    QTest::mouseMove(&viewWindow, centre);
    Wait(300);
    EXPECT_TRUE(search->hasFocus());
    QTest::keyPress(search, Qt::Key_Left);
    EXPECT_EQ(View().IsKeyPressed(Qt::Key_Left), 1);
    QTest::keyRelease(search, Qt::Key_Left);
    EXPECT_EQ(View().IsKeyPressed(Qt::Key_Left), 0);

    QTest::mouseClick(&viewWindow, Qt::LeftButton, {}, centre);
    Wait(300);
    EXPECT_TRUE(MapNow().objects.empty());
    EXPECT_TRUE(View().HasKeyboard());
    QTest::mouseClick(&viewWindow, Qt::LeftButton, {}, centre);
    Wait(300);
    EXPECT_EQ(MapNow().objects.size(), 1u);
}

// F1 shows and hides the debug overlay and F2 and F3 step its pages wherever the keyboard is in the window:
// in a dock's list, with no widget holding it (as when the window manager gave the top-level window the focus
// back) and in the view after a click there; typed into a text field they stay the field's.
TEST_F(MainWindowFirstSessionTest, FunctionKeysWorkAfterADocksListAndATextFieldWereUsed) {
    ShowOnScreen();
    CEdSessionData& session = View().GetSessionData();
    CDebugMain* overlay = GetDebugOverlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_GT(overlay->GetPageCount(), 2u);
    // Ten rounds of F1, F2 and F3, each key handed over by `key`.
    auto tenRounds = [&](const std::function<void(Qt::Key)>& key, const char* where) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(testing::Message() << where << ", round " << round);
            const bool shown = session.GetDebugOverlay();
            key(Qt::Key_F1);
            EXPECT_NE(session.GetDebugOverlay(), shown);
            const int page = overlay->GetPageIndex();
            key(Qt::Key_F2);
            EXPECT_NE(overlay->GetPageIndex(), page);
            key(Qt::Key_F3);
            EXPECT_EQ(overlay->GetPageIndex(), page);
        }
    };

    window->GetDock(CMainWindow::kDockEntities)->Open();
    Settle();
    auto* list = window->GetDock(CMainWindow::kDockEntities)
                     ->findChild<QTreeWidget*>(QStringLiteral("m_pLstEntities"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->topLevelItemCount(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    Wait(100);
    ASSERT_EQ(QApplication::focusWidget(), list);
    tenRounds([list](Qt::Key key) { QTest::keyClick(list, key); }, "in the list");

    list->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    tenRounds([this](Qt::Key key) { QTest::keyClick(window->windowHandle(), key); }, "in the window");

    // A text field keeps them; a click into the view takes the keyboard back.
    window->GetDock(CMainWindow::kDockGotoCoordinates)->Open();
    Settle();
    auto* field =
        window->GetDock(CMainWindow::kDockGotoCoordinates)->findChild<QLineEdit*>(QStringLiteral("m_pLineX"));
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    Wait(100);
    ASSERT_TRUE(field->hasFocus());
    const bool shown = session.GetDebugOverlay();
    const int page = overlay->GetPageIndex();
    QTest::keyClick(field, Qt::Key_F1);
    QTest::keyClick(field, Qt::Key_F2);
    EXPECT_EQ(session.GetDebugOverlay(), shown);
    EXPECT_EQ(overlay->GetPageIndex(), page);
    CEdViewWindow& viewWindow = *View().GetViewWindow();
    const QPoint centre(viewWindow.width() / 2, viewWindow.height() / 2);
    QTest::mouseClick(&viewWindow, Qt::LeftButton, {}, centre);
    Wait(300);
    ASSERT_TRUE(View().HasKeyboard());
    tenRounds(
        [](Qt::Key key) {
            if (QWidget* focus = QApplication::focusWidget())
                QTest::keyClick(focus, key);
            else
                QTest::keyClick(QGuiApplication::focusWindow(), key);
        },
        "in the view");
}

// Alt+X with unsaved changes asks; Cancel keeps the window and the map, Discard closes. New and Open ask too,
// before their dialogs; without changes nothing is asked.
TEST_F(MainWindowFirstSessionTest, QuittingWithUnsavedChangesAsksAndCancelKeepsEverything) {
    ShowOnScreen();
    Trigger("menuQuitAction");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompt.Records().empty());
    ShowOnScreen();
    EditTheMap();
    const SSessionMap edited = MapNow();

    prompt.PushButton(2);  // Cancel
    QTest::keyClick(window.get(), Qt::Key_X, Qt::AltModifier);
    Wait(100);
    ASSERT_EQ(prompt.Records().size(), 1u);
    const CEdScriptedPrompt::SRecord& question = prompt.Last();
    EXPECT_EQ(question.caption, QStringLiteral("Unsaved Changes"));
    EXPECT_EQ(question.text, QStringLiteral("Save changes to New Map?"));
    EXPECT_EQ(question.buttons, EdTexts({"Save", "Discard", "Cancel"}));
    EXPECT_EQ(question.escapeButton, 2);
    KeepScreen("unsaved-changes-question.png");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(MapNow() == edited);

    // New and Open ask before their dialogs: Cancel shows neither and keeps the map.
    prompt.PushButton(2);
    Trigger("menuNew_MapAction");
    EXPECT_FALSE(window->GetNewMapMask()->isVisible());
    prompt.PushButton(2);
    Trigger("menuLoad_mapAction");
    ASSERT_EQ(prompt.Records().size(), 3u);
    for (const CEdScriptedPrompt::SRecord& record : prompt.Records())
        EXPECT_EQ(record.text, QStringLiteral("Save changes to New Map?"));
    EXPECT_TRUE(MapNow() == edited);
    EXPECT_TRUE(window->GetMapPath().empty());
    // Discard shows the New dialog; its Create asks nothing more.
    prompt.PushButton(1);
    Trigger("menuNew_MapAction");
    ASSERT_TRUE(window->GetNewMapMask()->isVisible());
    window->GetNewMapMask()->findChild<QPushButton*>(QStringLiteral("m_pOk"))->click();
    EXPECT_EQ(prompt.Records().size(), 4u);
    EXPECT_FALSE(MapNow() == edited);
    EXPECT_FALSE(window->IsMapChanged());

    EditTheMap();
    prompt.PushButton(1);  // Discard
    Trigger("menuQuitAction");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(prompt.Unanswered(), 0);
}

// Save in the question runs the normal Save as road; the window closes only when the map was written.
TEST_F(MainWindowFirstSessionTest, SaveInTheQuestionSavesBeforeClosing) {
    ShowOnScreen();
    EditTheMap();
    prompt.PushButton(0);  // Save
    prompt.PushFile(QString());  // the Save as dialog cancelled
    Trigger("menuQuitAction");
    EXPECT_TRUE(window->isVisible());
    const QString path = QString::fromStdString((maps.Path() / "kept.map").string());
    prompt.PushButton(0);
    prompt.PushFile(path);
    Trigger("menuQuitAction");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(std::filesystem::exists(path.toStdString()));
    EXPECT_FALSE(window->IsMapChanged());
}

}  // namespace
