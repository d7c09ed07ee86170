#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "Config.h"
#include "DebugMain.h"
#include "DebugPages.h"
#include "DspBaseMain.h"
#include "DspTestDoubles.h"
#include "DspView.h"
#include "EdCameraManager.h"
#include "EdTestVectors.h"
#include "EdViewWindow.h"
#include "EdWidgetTestKit.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "GeoShapeIntersect.h"
#include "IDrwScene.h"
#include "LogMapFile.h"
#include "SceDAQ.h"
#include "SonoSoundSystem.h"
#include "SonoVolumeMixer.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisFreeCameraController.h"
#include "VisLakeMapKit.h"
#include "VisMain.h"
#include "VisMainTestKit.h"
#include "VisSoundMain.h"
#include "VisTerrain.h"
#include "VisTestBoxNode.h"
#include "VisTestClock.h"
#include "VisWidget.h"

namespace {

class RecordingListener : public CEdKeyEventListener {
public:
    void OnKeyEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    std::vector<int> keys;
};


class VisWidgetTest : public ::testing::Test {
protected:
    VisWidgetTest() {
        EdTestApplication();
        // The frame time (the mean of the last three steps) becomes 0.04 s.
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        for (int i = 0; i < 3; ++i) CBaseTimer::GetInstance().Update();
        widget = std::make_unique<CVisWidget>(256, 256, nullptr);
        window = widget->GetViewWindow();
    }
    ~VisWidgetTest() override {
        widget.reset();
        CBaseTimer::DestroyTheInstance();
    }

    // Events go to the embedded window, as the window system delivers them.
    void Key(QEvent::Type type, int key, bool autoRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(window, &event);
    }
    void Press(int key) { Key(QEvent::KeyPress, key); }
    void Release(int key) { Key(QEvent::KeyRelease, key); }
    void Click(int key) {
        Press(key);
        Release(key);
    }
    void Wheel(int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }
    CEdCameraManager& Cameras() { return *widget->GetCameraManager(); }
    CVisFreeCameraController& Free() {
        return static_cast<CVisFreeCameraController&>(*Cameras().GetController(CEdCameraManager::CAMERA_FREE));
    }
    void Settle() {
        for (int i = 0; i < 200; ++i) Cameras().GetCurrentController()->Update();
    }

    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    std::unique_ptr<CVisWidget> widget;
    CEdViewWindow* window = nullptr;
};

}  // namespace

TEST_F(VisWidgetTest, TheFirstMapIsMadeAtConstructionWithItsCamerasOnTheMainView) {
    ASSERT_NE(widget->GetVisMain(), nullptr);
    ASSERT_NE(widget->GetLogType(), nullptr);
    ASSERT_NE(widget->GetCameraManager(), nullptr);
    EXPECT_EQ(widget->GetVisMain()->GetLogType(), widget->GetLogType());
    EXPECT_EQ(Cameras().GetCurrentController()->GetView(), widget->GetView());
    EXPECT_EQ(widget->GetVisMain()->GetFarDistance(), 1000.0f);
    EXPECT_EQ(widget->GetVisMain()->GetAutoLighting(), 0);
    ASSERT_NE(widget->GetVisMain()->GetSound(), nullptr);
    EXPECT_TRUE(widget->GetVisMain()->GetSound()->GetDebugDisplay());
    EXPECT_EQ(widget->GetVisMain()->GetSound()->GetRoot(), &widget->GetSoundSystem());
    // No sound card here: the sound system runs silent, and a new map starts with every group muted.
    CSonoSoundSystem& sound = widget->GetSoundSystem();
    EXPECT_EQ(sound.GetState(), CSonoSoundSystem::kStateNoOutput);
    EXPECT_EQ(sound.GetVolumeMixer().GetGain(0x1F), 0.0f);
    EXPECT_EQ(widget->IsKeyPressed(Qt::Key_Shift), 0);
    EXPECT_EQ(widget->GetSpeed(), 1.0f);
    EXPECT_EQ(widget->focusPolicy(), Qt::WheelFocus);
    const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    EXPECT_EQ(world.GetWorldSizeX(), 256);
    // The cameras start above the map's centre, looking ahead along z.
    EXPECT_NEAR(Free().GetPosition().x, world.GetWorldSizeXMeter() / 2, 1e-3f);
    widget->SetSoundEnabled(true);
    EXPECT_EQ(sound.GetVolumeMixer().GetGain(0x1F), 1.0f);

    // The cameras' pages are on the open map's overlay, a fresh one with each map.
    const CDebugMain* overlay = GetDebugOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetScene(), widget->GetVisMain()->GetScene());
    // The eleven built-in pages first (ids 1 to 11, indices 0 to 10), then sound, free, iso and debug (the
    // track camera shows none).
    ASSERT_NE(GetDebugPages(), nullptr);
    EXPECT_EQ(overlay->GetPageCount(), 15u);
    EXPECT_GT(Free().GetDebugPageId(), 11);
    EXPECT_EQ(overlay->GetPageIndex(), 0);
    EXPECT_EQ(overlay->GetValueIndex(), 1);
    widget->NewMap(256, 256);
    EXPECT_EQ(sound.GetVolumeMixer().GetGain(0x1F), 0.0f);
    ASSERT_NE(GetDebugOverlay(), nullptr);
    EXPECT_EQ(GetDebugOverlay()->GetPageCount(), 15u);
    EXPECT_EQ(GetDebugOverlay()->GetScene(), widget->GetVisMain()->GetScene());
    EXPECT_TRUE(widget->GetVisMain()->GetSound()->GetDebugDisplay());
}

TEST_F(VisWidgetTest, MapChangesAreAnnouncedBeforeAndAfterAndAFailedOneKeepsTheMap) {
    std::vector<std::string> heard;
    QObject::connect(widget.get(), &CVisWidget::SigRequestMapChange, [&] {
        heard.push_back("request, map " + std::to_string(widget->GetVisMain() != nullptr));
    });
    QObject::connect(widget.get(), qOverload<>(&CVisWidget::SigMapChanged), [&] { heard.push_back("changed"); });
    QObject::connect(widget.get(), qOverload<CVisMain*>(&CVisWidget::SigMapChanged), [&](CVisMain* vis) {
        heard.push_back(std::string("changed with root") + (vis && vis == widget->GetVisMain() ? "" : " (wrong)"));
    });

    widget->NewMap(512, 256);
    EXPECT_EQ(heard, (std::vector<std::string>{"request, map 1", "changed", "changed with root"}));
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetWorld()->GetWorldSizeX(), 512);

    // A map that cannot be made is not announced, and the one on screen stays with its world.
    heard.clear();
    const CVisMain* visualisation = widget->GetVisMain();
    const CLogTypeBase* logType = widget->GetLogType();
    const CEdCameraManager* cameras = widget->GetCameraManager();
    const CGdIdAdministration* ids = &CGdIdAdministration::GetInstance();
    TestTempDir dir;
    EXPECT_ANY_THROW(widget->LoadMap((dir.Path() / "missing.map").string()));
    EXPECT_ANY_THROW(widget->NewMap(300, 256));
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(widget->GetVisMain(), visualisation);
    EXPECT_EQ(widget->GetLogType(), logType);
    EXPECT_EQ(widget->GetCameraManager(), cameras);
    EXPECT_EQ(&CGdIdAdministration::GetInstance(), ids);
    EXPECT_EQ(ids->GetWorld()->GetWorldSizeX(), 512);
    widget->OnDrawTimer();

    heard.clear();
    widget->NewMap(256, 256);
    EXPECT_EQ(heard, (std::vector<std::string>{"request, map 1", "changed", "changed with root"}));
}

TEST_F(VisWidgetTest, ASavedMapOpensWithItsWorld) {
    widget->NewMap(512, 256);
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    grid.SetHeight({300.0f, 40.0f}, 12.5f);
    world->Commit(grid);
    TestTempDir dir;
    const std::string path = (dir.Path() / "level.map").string();
    LogSaveMapFile(*widget->GetLogType(), path, 1);

    widget->NewMap(256, 256);
    int changes = 0;
    QObject::connect(widget.get(), qOverload<CVisMain*>(&CVisWidget::SigMapChanged), [&](CVisMain*) { ++changes; });
    widget->LoadMap(path);
    EXPECT_EQ(changes, 1);
    ASSERT_NE(widget->GetVisMain(), nullptr);
    world = CGdIdAdministration::GetInstance().GetWorld();
    EXPECT_EQ(world->GetWorldSizeX(), 512);
    EXPECT_EQ(world->GetWorldSizeY(), 256);
    EXPECT_EQ(world->GetHeightField().GetHeight(300.0f, 40.0f), 12.5f);
    EXPECT_EQ(widget->GetCameraManager()->GetCurrentKind(), CEdCameraManager::CAMERA_FREE);
}

// The user's sound option, read by each map's visualisation, decides whether the new map is heard: off (the
// default) mutes every group, on leaves them audible, for new maps and opened ones alike.
TEST_F(VisWidgetTest, EachMapIsHeardAsTheUsersSoundOptionSays) {
    CSonoVolumeMixer& mixer = widget->GetSoundSystem().GetVolumeMixer();
    TestTempDir dir;
    const std::string path = (dir.Path() / "level.map").string();
    LogSaveMapFile(*widget->GetLogType(), path, 1);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        CConfig::GetInstance().SetBool(CVisSound::kSection, "OptionSoundEnable", enabled);
        widget->NewMap(256, 256);
        EXPECT_EQ(mixer.GetGain(0x1F), enabled ? 1.0f : 0.0f);
        widget->SetSoundEnabled(!enabled);
        widget->LoadMap(path);
        EXPECT_EQ(mixer.GetGain(0x1F), enabled ? 1.0f : 0.0f);
    }
}

TEST_F(VisWidgetTest, KeysAndTheWheelReachTheWidgetThroughTheViewWindow) {
    RecordingListener listener;
    widget->AddKeyListener(&listener);
    Press(Qt::Key_Up);
    EXPECT_EQ(widget->IsKeyPressed(Qt::Key_Up), 1);
    EXPECT_EQ(widget->IsKeyPressed(Qt::Key_Down), 0);

    // A held key repeats as release/press pairs: the repeated release changes nothing and tells nobody.
    Key(QEvent::KeyRelease, Qt::Key_Up, true);
    Key(QEvent::KeyPress, Qt::Key_Up, true);
    EXPECT_EQ(widget->IsKeyPressed(Qt::Key_Up), 1);
    EXPECT_TRUE(listener.keys.empty());

    // Held, the key moves the camera on every poll, scaled by the frame time.
    Settle();
    const CMatVector3 before = Free().GetDesiredTarget();
    widget->OnEvent();
    const CMatVector3 moved = Free().GetDesiredTarget();
    EXPECT_NEAR(std::hypot(moved.x - before.x, moved.z - before.z), 0.04f * 55.0f, 0.01f);

    Release(Qt::Key_Up);
    EXPECT_EQ(widget->IsKeyPressed(Qt::Key_Up), 0);
    EXPECT_EQ(listener.keys, std::vector<int>{Qt::Key_Up});
    widget->OnEvent();
    EXPECT_EQ(Free().GetDesiredTarget(), moved);

    // One notch forward brings the look-at camera 12 units closer (at speed 1), twice as much at speed 2.
    const float distance = Free().GetDistance();
    Wheel(120);
    EXPECT_FLOAT_EQ(Free().GetDesiredDistance(), distance - 12.0f);
    widget->SetSpeed(2.0f);
    Wheel(-120);
    EXPECT_FLOAT_EQ(Free().GetDesiredDistance(), distance + 24.0f);

    widget->AddKeyListener(&listener);
    widget->RemoveKeyListener(&listener);
    Click(Qt::Key_X);
    EXPECT_EQ(listener.keys, (std::vector<int>{Qt::Key_Up, Qt::Key_X}));
    widget->RemoveKeyListener(&listener);
    widget->RemoveKeyListener(&listener);
    Click(Qt::Key_X);
    EXPECT_EQ(listener.keys.size(), 2u);
}

// A slow frame holds the poll back while a tap's press and release both queue: the next poll still moves the
// camera by one step, as if the key had been held for that poll, and only once; a held key keeps its speed.
TEST_F(VisWidgetTest, ACameraKeyTappedBetweenTwoPollsMovesTheCameraOneStep) {
    Settle();
    auto target = [this] { return Free().GetDesiredTarget(); };
    auto distance = [](const CMatVector3& a, const CMatVector3& b) {
        return std::hypot(a.x - b.x, a.z - b.z);
    };
    const CMatVector3 before = target();
    Click(Qt::Key_Up);
    EXPECT_EQ(widget->IsKeyPressed(Qt::Key_Up), 0);
    widget->OnEvent();
    const CMatVector3 tapped = target();
    EXPECT_NEAR(distance(tapped, before), 0.04f * 55.0f, 0.01f);
    widget->OnEvent();
    EXPECT_EQ(target(), tapped);

    // Held over two polls: two steps, not three.
    Press(Qt::Key_Right);
    widget->OnEvent();
    widget->OnEvent();
    Release(Qt::Key_Right);
    widget->OnEvent();
    EXPECT_NEAR(distance(target(), tapped), 2.0f * 0.04f * 55.0f, 0.02f);

    // Turns are taps too.
    Cameras().SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    auto& debug = static_cast<CVisDebugCameraController&>(*Cameras().GetCurrentController());
    const float yaw = debug.GetDesiredAngles()[1];
    Click(Qt::Key_Delete);
    widget->OnEvent();
    EXPECT_NEAR(debug.GetDesiredAngles()[1], yaw + 0.05f, 1e-6f);
}

TEST_F(VisWidgetTest, ControlDigitStoresACameraSlotThatTheDigitRestoresAcrossMapChanges) {
    // A slot never stored does nothing.
    Settle();
    const CMatVector3 start = Free().GetPosition();
    Click(Qt::Key_5);
    EXPECT_EQ(Free().GetPosition(), start);

    widget->GoTo(CMatVector3(60.0f, 0.0f, 80.0f), 20.0f);
    Settle();
    const CEdCameraManager::SState stored = Cameras().GetState();
    Press(Qt::Key_Control);
    Click(Qt::Key_3);
    Release(Qt::Key_Control);
    EXPECT_EQ(widget->GetCameraSlot(3).valid, 1);
    EXPECT_EQ(widget->GetCameraSlot(3).position, stored.position);
    EXPECT_EQ(widget->GetCameraSlot(3).distance, stored.distance);

    widget->GoTo(CMatVector3(200.0f, 0.0f, 220.0f), 40.0f);
    Settle();
    Click(Qt::Key_3);
    Settle();
    EdExpectNear(Free().GetTarget(), stored.target, 0.05f);
    EXPECT_FLOAT_EQ(Free().GetDistance(), stored.distance);

    widget->NewMap(256, 256);
    Click(Qt::Key_3);
    Settle();
    EdExpectNear(Free().GetTarget(), stored.target, 0.05f);
}

TEST_F(VisWidgetTest, NCyclesTheCamerasAndCCentresOnTheMap) {
    using M = CEdCameraManager;
    const int expected[] = {M::CAMERA_ISO, M::CAMERA_DEBUG, M::CAMERA_FREE};
    for (int kind : expected) {
        Click(Qt::Key_N);
        EXPECT_EQ(Cameras().GetCurrentKind(), kind);
    }
    widget->GoTo(CMatVector3(40.0f, 0.0f, 40.0f), 30.0f);
    Click(Qt::Key_C);
    const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    const float centreX = float(world.GetWorldSizeX() / 2) * world.GetHeightField().GetCellSizeX();
    EXPECT_NEAR(Free().GetDesiredTarget().x, centreX, 1e-3f);
    EXPECT_EQ(Free().GetDesiredDistance(), 5.0f);
    // Any key pressed while C is held centres again; N then does not switch.
    Press(Qt::Key_C);
    widget->GoTo(CMatVector3(40.0f, 0.0f, 40.0f), 30.0f);
    Press(Qt::Key_N);
    EXPECT_EQ(Cameras().GetCurrentKind(), M::CAMERA_FREE);
    EXPECT_NEAR(Free().GetDesiredTarget().x, centreX, 1e-3f);
}

TEST_F(VisWidgetTest, SpeedsOfZeroOrBelowBecomeOne) {
    const struct {
        float given, kept;
    } cases[] = {{0.0f, 1.0f}, {-3.0f, 1.0f}, {2.5f, 2.5f}, {0.1f, 0.1f}};
    for (const auto& c : cases) {
        widget->SetSpeed(c.given);
        EXPECT_EQ(widget->GetSpeed(), c.kept) << c.given;
    }
}

TEST_F(VisWidgetTest, UnderTheDebugCameraPageKeysLiftPlusAndMinusChangeTheFieldOfViewAndTheWheelDoesNothing) {
    // Other cameras: plus and minus do nothing.
    Press(Qt::Key_Plus);
    widget->OnEvent();
    Release(Qt::Key_Plus);
    EXPECT_EQ(Cameras().GetFieldOfView(), 0.8f);

    Cameras().SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    auto& debug = static_cast<CVisDebugCameraController&>(*Cameras().GetCurrentController());
    const float y = debug.GetDesiredPosition().y;
    Press(Qt::Key_PageUp);
    widget->OnEvent();
    Release(Qt::Key_PageUp);
    EXPECT_NEAR(debug.GetDesiredPosition().y, y + 0.04f * 20.0f, 1e-4f);

    Press(Qt::Key_Plus);
    widget->OnEvent();
    widget->OnEvent();
    Release(Qt::Key_Plus);
    EXPECT_NEAR(debug.GetFieldOfView(), 0.78f, 1e-6f);
    Press(Qt::Key_Minus);
    widget->OnEvent();
    Release(Qt::Key_Minus);
    EXPECT_NEAR(debug.GetFieldOfView(), 0.79f, 1e-6f);

    // Turns go the other way round for the debug camera.
    const float yaw = debug.GetDesiredAngles()[1];
    Press(Qt::Key_Delete);
    widget->OnEvent();
    Release(Qt::Key_Delete);
    EXPECT_NEAR(debug.GetDesiredAngles()[1], yaw + 0.05f, 1e-6f);

    Settle();
    const CMatMatrix43 transform = debug.GetTransform();
    Wheel(120);
    Settle();
    EXPECT_EQ(debug.GetTransform(), transform);
}

TEST_F(VisWidgetTest, APickFindsTheCellUnderAHillAndOverTheSkyKeepsTheLastResult) {
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (uint32_t z = 0; z < 256; ++z)
        for (uint32_t x = 0; x < 256; ++x) {
            const float d = std::hypot(float(x) - 100.0f, float(z) - 90.0f);
            grid.SetHeight({float(x), float(z)}, std::max(0.0f, 20.0f - d));
        }
    world.Commit(grid);

    widget->GoTo(CMatVector3(140.0f, 0.0f, 126.0f), 40.0f);
    Settle();
    const CDspViewport viewport = widget->GetView()->GetViewport();
    const int cx = int(viewport.width / 2), cy = int(viewport.height / 2);
    SPickResult pick;
    ASSERT_EQ(widget->PickAt(cx, cy, pick), 1);
    const CGeoHeightFieldHit hit = widget->GetVisMain()->IntersectTerrain(widget->GetPickRay(cx, cy));
    EXPECT_EQ(pick.cellX, hit.column);
    EXPECT_EQ(pick.cellY, hit.row);
    EXPECT_EQ(pick.hitX, hit.point.x);
    EXPECT_EQ(pick.hitZ, hit.point.z);
    EXPECT_EQ(pick.cornerX, float(pick.cellX) * 1.4f);
    EXPECT_EQ(pick.cornerZ, float(pick.cellY) * 1.4f);
    EXPECT_EQ(pick.entity, nullptr);
    // On the hill's slope facing the camera.
    EXPECT_GT(hit.point.y, 5.0f);
    EXPECT_NEAR(pick.hitX, 140.0f, 1.0f);
    EXPECT_LT(pick.hitZ, 126.0f);

    // The debug camera looking up sees only sky.
    Cameras().SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    const float up[4] = {0.6f, 0.0f, 0.0f, 0.0f};
    Cameras().GetCurrentController()->SetOrientation(up);
    Settle();
    const SPickResult kept = pick;
    EXPECT_EQ(widget->PickAt(cx, cy, pick), 0);
    EXPECT_EQ(pick.cellX, kept.cellX);
    EXPECT_EQ(pick.hitX, kept.hitX);
    EXPECT_EQ(pick.cornerZ, kept.cornerZ);
}

TEST_F(VisWidgetTest, APickNamesTheEntityWhoseVisualTheRayMeetsFirst) {
    CVisMain::RegisterNodeRow(CVisMain::ROW_OBJECT, nullptr, [](const SVisNodeContext& context, CGdEntity& entity) {
        return static_cast<CVisNode*>(new CVisTestBoxNode(context.scene, &entity, 14.0f));
    });
    widget->NewMap(256, 256);
    CGdEntity* object = VisNewPlaced(CVisMain::GetRowCategory(CVisMain::ROW_OBJECT), 140.0f, 126.0f);
    widget->GoTo(CMatVector3(140.0f, 0.0f, 126.0f), 40.0f);
    Settle();
    const CDspViewport viewport = widget->GetView()->GetViewport();
    SPickResult pick;
    ASSERT_EQ(widget->PickAt(int(viewport.width / 2), int(viewport.height / 2), pick), 1);
    EXPECT_EQ(pick.entity, object);
    ASSERT_EQ(widget->GetPickedNodes().size(), 1u);
    EXPECT_EQ(widget->GetPickedNodes()[0].second->GetEntity(), object);

    // Beside it: the cell, no entity.
    ASSERT_EQ(widget->PickAt(int(viewport.width / 4), int(viewport.height / 2), pick), 1);
    EXPECT_EQ(pick.entity, nullptr);
    EXPECT_TRUE(widget->GetPickedNodes().empty());
}

TEST_F(VisWidgetTest, FocusOnTheWidgetActivatesTheViewWindowForKeys) {
    widget->resize(320, 200);
    widget->show();
    ASSERT_TRUE(EdWaitForExposure(*window));
    widget->activateWindow();
    widget->setFocus();
    QElapsedTimer waited;
    waited.start();
    while (QGuiApplication::focusWindow() != window && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(QGuiApplication::focusWindow(), window);
}

TEST_F(VisWidgetTest, AShownFrameDrawsTheMapsTerrain) {
    widget->resize(480, 320);
    widget->show();
    ASSERT_TRUE(EdWaitForExposure(*window));
    widget->OnResizeTimer();
    // The main view and the overlay text follow the new back buffer.
    EXPECT_EQ(widget->GetView()->GetViewport(), (CDspViewport{0, 0, 480, 320}));
    EXPECT_EQ(GetDebugOverlay()->GetTextOffset().y, 160.0f);
    for (int i = 0; i < 3; ++i) widget->OnDrawTimer();
    QCoreApplication::processEvents();
    const QImage image = window->screen()->grabWindow(window->winId()).toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(480, 320));
    if (const char* path = std::getenv("KV2_VIEW_GRAB")) image.save(QString::fromLocal8Bit(path));
    // The camera looks down on the map: the terrain fills the lower half of the view.
    for (const QPoint p : {QPoint(240, 160), QPoint(479, 319), QPoint(240, 300)})
        EXPECT_NE(image.pixel(p) & 0xFFFFFFu, 0u) << p.x() << "," << p.y();
}

// File > Load map of a map whose ground field is tiny (the lake seed map of the fuzz target, its selector
// byte removed): its terrain's grass may not fit, and with the grass made to fail it does not. A refused map
// leaves the widget without one and tells no freed visual as its world goes; the next open and the widget's
// own end are clean.
TEST_F(VisWidgetTest, AMapWhoseTerrainVisualFailsIsRefusedAndItsWorldGoesCleanly) {
    TestTempDir dir;
    const std::string tiny = (dir.Path() / "tiny.map").string();
    const std::string lake = (dir.Path() / "lake.map").string();
    dir.WriteFile("tiny.map", VisLakeMapWithFieldSize(4e-6f));
    dir.WriteFile("lake.map", VisLakeMap());
    for (const bool failingGrass : {false, true}) {
        SCOPED_TRACE(failingGrass);
        if (failingGrass) {
            CVisTerrain::SetGrassFactory([](CGdWorld&) -> std::unique_ptr<IVisGrassVisual> {
                throw std::length_error("the grass window does not fit");
            });
        }
        for (const std::string& path : {tiny, lake}) {
            bool refused = false;
            try {
                widget->LoadMap(path);
            } catch (const std::length_error&) {
                refused = true;
            }
            EXPECT_TRUE(refused || !failingGrass) << path;
            EXPECT_EQ(widget->GetVisMain() == nullptr, refused) << path;
            widget->OnDrawTimer();
            CConfig::GetInstance().SetFloat("VisTerrain", "OptionNearSectorDistance2", 150.0f);
        }
        CVisTerrain::SetGrassFactory({});
        widget->LoadMap(lake);
        ASSERT_NE(widget->GetVisMain(), nullptr);
        EXPECT_EQ(CGdIdAdministration::GetInstance().GetWorld()->GetWorldSizeX(), 64u);
        widget->OnDrawTimer();
    }
}

TEST(VisWidgetConstruction, AFirstMapTheWorldRefusesLeavesNoDisplayBehind) {
    EdTestApplication();
    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    EXPECT_ANY_THROW(CVisWidget(100, 100, nullptr));
    EXPECT_EQ(DspGetDisplay(), nullptr);
    EXPECT_EQ(GetDebugOverlay(), nullptr);
    // The next view starts afresh.
    CVisWidget widget(256, 256, nullptr);
    EXPECT_NE(widget.GetVisMain(), nullptr);
}
