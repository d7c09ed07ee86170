/*
 * Drives a CEdCameraManager on a flat map and checks how it switches cameras, passes state between
 * them and forwards movement, zoom and field of view to the active one. Look-at cameras glide: a
 * request changes the desired values at once, and the reached position follows over several
 * updates. Tests of desired values therefore read them directly, while tests of reached positions
 * call Settle first. The last tests cover the top-down screenshot, with the file renderer replaced
 * by a callback, and a camera take played on the track camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "BaseTimer.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "EdCameraManager.h"
#include "EdTestVectors.h"
#include "TestMessageBox.h"
#include "VisFreeCameraController.h"
#include "VisIsoCameraController.h"
#include "VisMainTestKit.h"
#include "VisCameraTake.h"
#include "VisTestClock.h"
#include "VisTrackCameraController.h"

namespace {

// An editor map of 256 × 256 flat cells with its visualisation, and the manager on a main view looking at the
// map's centre.
class EdCameraManagerTest : public ::testing::Test {
protected:
    EdCameraManagerTest() {
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        // The visualisation takes the logic by raw pointer, so the logic is built first and has to
        // outlive it.
        logic = std::make_unique<CLogTypeEditorEmptyMap>(&trigger, 256, 256, 0);
        vis = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        view = display.display->CreateView("view", -1, 0);
        // The start point is the map's centre: with cells 1.4 wide, 128 cells give 179.2.
        cameras = std::make_unique<CEdCameraManager>(view, CMatVector3(179.2f, 30.0f, 179.2f));
    }
    ~EdCameraManagerTest() override {
        // Teardown runs against the order of construction: the manager goes before the view it was
        // given, and the visualisation before the logic it points to.
        cameras.reset();
        view->Release();
        vis.reset();
        logic.reset();
        CBaseTimer::DestroyTheInstance();
        // The render callback is static and would outlive the test, and one test installs a lambda
        // that captures its own locals by reference, so it is cleared here.
        CEdCameraManager::SetRenderToFile(nullptr);
    }
    // Lets the active camera glide to where it was sent.
    void Settle() {
        // Only the active controller is updated; the others keep their state. A test that switches
        // cameras has to settle again after the switch.
        for (int i = 0; i < 200; ++i) cameras->GetCurrentController()->Update();
    }
    CVisFreeCameraController& Free() {
        // The cast is unchecked and relies on the CAMERA_FREE slot holding a free camera. It
        // fetches that slot whichever camera is active, so a test can look at the free camera
        // while the debug camera is current.
        return static_cast<CVisFreeCameraController&>(*cameras->GetController(CEdCameraManager::CAMERA_FREE));
    }

    CVisTestClock clock;
    CTestRecordingDisplay display{0x300, 0x300};
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    VisTestTrigger trigger;
    std::unique_ptr<CLogTypeEditorEmptyMap> logic;
    std::unique_ptr<CVisMain> vis;
    CDspView* view = nullptr;
    std::unique_ptr<CEdCameraManager> cameras;
};

}  // namespace

TEST_F(EdCameraManagerTest, StartsOnTheFreeCameraWithEveryKindOnTheMainViewAndAScreenshotViewOfItsOwn) {
    using M = CEdCameraManager;
    EXPECT_EQ(cameras->GetCurrentKind(), M::CAMERA_FREE);
    EXPECT_EQ(cameras->GetCurrentController(), cameras->GetController(M::CAMERA_FREE));
    EXPECT_EQ(cameras->GetController(M::CAMERA_FREE)->GetKind(), CVisCameraController::KIND_FREE);
    EXPECT_EQ(cameras->GetController(M::CAMERA_ISO)->GetKind(), CVisCameraController::KIND_ISO);
    EXPECT_EQ(cameras->GetController(M::CAMERA_DEBUG)->GetKind(), CVisCameraController::KIND_DEBUG);
    EXPECT_EQ(cameras->GetController(M::CAMERA_TRACK), cameras->GetTrackController());
    for (int kind = 0; kind < M::CAMERA_COUNT; ++kind) EXPECT_EQ(cameras->GetController(kind)->GetView(), view);
    ASSERT_NE(cameras->GetScreenshotView(), nullptr);
    EXPECT_NE(cameras->GetScreenshotView(), view);
    // The screenshot camera draws into a view of its own, so moving it leaves the main view's
    // picture alone.
    EXPECT_EQ(cameras->GetScreenshotController()->GetView(), cameras->GetScreenshotView());
    EXPECT_EQ(cameras->GetFieldOfView(), 0.8f);
    // Every camera starts above the start point, looking ahead (along z) at the ground.
    for (int kind = 0; kind < M::CAMERA_COUNT; ++kind)
        EXPECT_NEAR(cameras->GetController(kind)->GetPosition().x, 179.2f, 1e-3f) << kind;
}

TEST_F(EdCameraManagerTest, NextCyclesFreeIsoDebugAndTheTrackCameraLeadsToIso) {
    using M = CEdCameraManager;
    // The start is the free camera, so three steps visit the whole cycle and the fourth shows that
    // it wraps round to iso.
    const int expected[] = {M::CAMERA_ISO, M::CAMERA_DEBUG, M::CAMERA_FREE, M::CAMERA_ISO};
    for (int kind : expected) {
        cameras->NextCamera();
        EXPECT_EQ(cameras->GetCurrentKind(), kind);
        EXPECT_EQ(cameras->GetCurrentController(), cameras->GetController(kind));
    }
    // The track camera is outside the cycle and can only be reached by selecting it; the next step
    // from there goes to iso.
    cameras->SelectCamera(M::CAMERA_TRACK);
    EXPECT_EQ(cameras->GetCurrentController(), cameras->GetTrackController());
    cameras->NextCamera();
    EXPECT_EQ(cameras->GetCurrentKind(), M::CAMERA_ISO);
    // An index without a camera is ignored, so iso stays current.
    cameras->SelectCamera(7);
    EXPECT_EQ(cameras->GetCurrentKind(), M::CAMERA_ISO);
}

TEST_F(EdCameraManagerTest, SelectingTheActiveKindChangesNothingAndTheStateTravelsToTheNextCamera) {
    cameras->GoTo(CMatVector3(100.0f, 0.0f, 120.0f), 40.0f);
    Settle();
    const CEdCameraManager::SState before = cameras->GetState();
    cameras->SelectCamera(CEdCameraManager::CAMERA_FREE);
    const CEdCameraManager::SState same = cameras->GetState();
    // The tolerance is zero because selecting the active kind must not apply the state again,
    // which could shift it by a rounding error.
    EdExpectNear(same.target, before.target, 0.0f);
    EdExpectNear(same.position, before.position, 0.0f);

    cameras->SelectCamera(CEdCameraManager::CAMERA_TRACK);
    const CEdCameraManager::SState after = cameras->GetState();
    // No Settle comes between the switch and this check: the new camera has to take over the
    // position at once instead of gliding to it. The small tolerance covers the conversion between
    // two controllers.
    EdExpectNear(after.position, before.position, 1e-3f);
    EXPECT_EQ(after.orientation[1], before.orientation[1]);
    EXPECT_EQ(cameras->GetTrackController()->GetKind(), CVisCameraController::KIND_TRACK);
    EXPECT_EQ(after.distance, before.distance);  // the track camera keeps the free camera's distance
}

TEST_F(EdCameraManagerTest, LeavingTheDebugCameraReturnsToTheTargetUsedBeforeIt) {
    cameras->GoTo(CMatVector3(90.0f, 0.0f, 140.0f), 0.0f);
    Settle();
    const CMatVector3 target = cameras->GetState().target;

    cameras->SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    // The target is saved on entering the debug camera, because that camera reports a zero target
    // and the old one could not be asked for later.
    EXPECT_EQ(cameras->GetSavedTarget(), target);
    EXPECT_EQ(cameras->GetState().target, CMatVector3(0.0f, 0.0f, 0.0f));  // no target of its own
    // Moving the debug camera makes its position differ clearly from the earlier view, so the
    // final check fails if the way back is worked out from where the debug camera stands.
    cameras->Move(30.0f, 10.0f, -50.0f);
    Settle();

    cameras->SelectCamera(CEdCameraManager::CAMERA_FREE);
    Settle();
    EdExpectNear(cameras->GetState().target, target, 0.05f);
}

TEST_F(EdCameraManagerTest, FieldOfViewNarrowsToZeroAtMostAndWidensWithoutLimit) {
    cameras->SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    cameras->NarrowFieldOfView(0.3f);
    // 0.8 less 0.3 gives 0.5. The manager's own value and the active controller's are checked
    // separately, because every change has to reach both.
    EXPECT_FLOAT_EQ(cameras->GetFieldOfView(), 0.5f);
    EXPECT_FLOAT_EQ(cameras->GetCurrentController()->GetFieldOfView(), 0.5f);
    cameras->NarrowFieldOfView(2.0f);
    // 0.5 less 2.0 would be -1.5, so the value stops at zero. Widening by 5.0 then starts from
    // that zero, not from -1.5, and gives 5.0.
    EXPECT_EQ(cameras->GetFieldOfView(), 0.0f);
    EXPECT_EQ(cameras->GetCurrentController()->GetFieldOfView(), 0.0f);
    cameras->WidenFieldOfView(5.0f);
    EXPECT_FLOAT_EQ(cameras->GetCurrentController()->GetFieldOfView(), 5.0f);
    cameras->SetFieldOfView(0.9f);
    EXPECT_FLOAT_EQ(cameras->GetCurrentController()->GetFieldOfView(), 0.9f);
}

TEST_F(EdCameraManagerTest, ZoomAddsToTheLookAtDistanceAndLeavesTheDebugCameraAlone) {
    Settle();
    // Taken after settling, so the glide from the start is over and the distance is a steady base.
    // Zoom shows in the desired distance at once, without another Settle.
    const float distance = Free().GetDistance();
    cameras->Zoom(-12.0f);
    EXPECT_FLOAT_EQ(Free().GetDesiredDistance(), distance - 12.0f);

    cameras->SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    Settle();
    // The debug camera has to be at rest before this copy is taken: a remaining glide would change
    // the transform and break the exact comparison below, even if Zoom did nothing.
    const CMatMatrix43 transform = cameras->GetCurrentController()->GetTransform();
    cameras->Zoom(50.0f);
    Settle();
    EXPECT_EQ(cameras->GetCurrentController()->GetTransform(), transform);
}

TEST_F(EdCameraManagerTest, GoToKeepsTheDistanceForZeroAndTurnsTheDebugCameraTowardsTheTarget) {
    cameras->GoTo(CMatVector3(120.0f, 0.0f, 120.0f), 25.0f);
    EXPECT_EQ(Free().GetDesiredDistance(), 25.0f);
    // A distance of zero means "keep the current one": the target is replaced while the desired
    // distance stays at 25.
    cameras->GoTo(CMatVector3(130.0f, 0.0f, 110.0f), 0.0f);
    EXPECT_EQ(Free().GetDesiredDistance(), 25.0f);
    EXPECT_EQ(Free().GetDesiredTarget(), CMatVector3(130.0f, 0.0f, 110.0f));

    cameras->SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    const CMatVector3 eye = cameras->GetCurrentController()->GetPosition();
    // The goal lies 10 below the eye and 10 away along both x and z. The horizontal distance is
    // the square root of 200, about 14.14, which gives a pitch of about -0.615 and a yaw of a
    // quarter of pi, about 0.785.
    const CMatVector3 goal = eye + CMatVector3(-10.0f, -10.0f, 10.0f);
    cameras->GoTo(goal, 99.0f);
    const auto& debug = static_cast<CVisDebugCameraController&>(*cameras->GetCurrentController());
    EXPECT_NEAR(debug.GetDesiredAngles()[0], std::atan2(-10.0f, std::sqrt(200.0f)), 1e-5f);
    EXPECT_NEAR(debug.GetDesiredAngles()[1], std::atan2(10.0f, 10.0f), 1e-5f);
    // The 99 passed while the debug camera was active must not leak into the free camera's
    // distance.
    EXPECT_EQ(Free().GetDesiredDistance(), 25.0f);
}

TEST_F(EdCameraManagerTest, TheScreenRayIsTheActiveCamerasPickRay) {
    cameras->GetCurrentController()->Update();
    EXPECT_EQ(cameras->GetScreenRay(320, 100), cameras->GetCurrentController()->GetPickRay(320, 100));
    cameras->SelectCamera(CEdCameraManager::CAMERA_ISO);
    // After the switch the manager has to ask the iso controller; a ray still taken from the free
    // camera would differ.
    cameras->GetCurrentController()->Update();
    EXPECT_EQ(cameras->GetScreenRay(10, 470), cameras->GetCurrentController()->GetPickRay(10, 470));
}

TEST_F(EdCameraManagerTest, TopDownViewLooksStraightDownFromHighEnoughToSeeTheSize) {
    cameras->SetTopDownView(CMatVector3(179.2f, 0.0f, 179.2f), 358.4f);
    const CVisScreenshotCameraController& shot = *cameras->GetScreenshotController();
    // Half the size times the view's horizontal extent factor is the height at which the size just
    // fills the picture. With the field of view of 0.8 this is 179.2 / tan(0.4), about 423.9.
    const float d = 358.4f * 0.5f * cameras->GetScreenshotView()->GetExtentX();
    EXPECT_NEAR(d, 179.2f / std::tan(0.4f), 0.01f);
    EXPECT_EQ(shot.GetDistance(), d);
    EXPECT_EQ(shot.GetTarget(), CMatVector3(179.2f, 0.0f, 179.2f));
    EdExpectNear(shot.GetPosition(), CMatVector3(179.2f, d, 179.2f), 0.01f);
    // Row 2 of the transform is the viewing direction, here straight down.
    EdExpectNear(shot.GetTransform().GetRow(2), CMatVector3(0.0f, -1.0f, 0.0f), 1e-3f);
}

TEST_F(EdCameraManagerTest, ATopDownScreenshotRendersWithoutFogAtDistance1000AndPutsBothBack) {
    CDspBaseMain& dsp = *display.display;
    CDspDisplayParameters options = dsp.GetDisplayParameters();
    options.features |= 0x2;
    dsp.ValidateDisplayParameters(options);
    // The display may refuse the requested bit, so the test remembers what was granted and later
    // compares with that instead of expecting fog to be on.
    const bool fogGranted = (dsp.GetDisplayParameters().features & 0x2) != 0;
    // Any value other than 1000 will do here; it makes a missing restore visible.
    vis->SetFilterDistance(150.0f);

    int renders = 0;
    CEdCameraManager::SetRenderToFile([&](CVisMain& root, CVisCameraController& camera, const std::string& path,
                                          uint32_t width, uint32_t height) {
        // The checks in this callback see the settings as they are during the render. The counter
        // proves that it ran, since otherwise its expectations would be skipped without a failure.
        ++renders;
        EXPECT_EQ(&root, vis.get());
        EXPECT_EQ(&camera, cameras->GetScreenshotController());
        EXPECT_EQ(path, "shots/top.png");
        EXPECT_EQ(width, 2048u);
        EXPECT_EQ(height, 2048u);
        EXPECT_EQ(root.GetFilterDistance(), 1000.0f);
        EXPECT_EQ(DspGetDisplay()->GetDisplayParameters().features & 0x2, 0u);
    });
    cameras->TakeTopDownScreenshot(vis.get(), "shots/top.png");
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(vis->GetFilterDistance(), 150.0f);
    EXPECT_EQ((dsp.GetDisplayParameters().features & 0x2) != 0, fogGranted);

    // A render that throws leaves both as they were too.
    CEdCameraManager::SetRenderToFile([](CVisMain&, CVisCameraController&, const std::string&, uint32_t, uint32_t) {
        throw std::runtime_error("disk full");
    });
    // The exception has to reach the caller, and the filter distance and fog must still be put
    // back on the way out.
    EXPECT_THROW(cameras->TakeTopDownScreenshot(vis.get(), "x.png"), std::runtime_error);
    EXPECT_EQ(vis->GetFilterDistance(), 150.0f);
    EXPECT_EQ((dsp.GetDisplayParameters().features & 0x2) != 0, fogGranted);
}

TEST_F(EdCameraManagerTest, TheTrackCameraShowsTheSelectedTakeWhenActive) {
    CVisTrackCameraController* track = cameras->GetTrackController();
    CVisCameraTake* take = track->AddTake("intro");
    // One key on each track gives the take a single pose: the eye at (120, 40, 100), looking at
    // (128, 0, 128).
    take->GetSourceTrack()->AddKeyFrame(CMatVector3(120.0f, 40.0f, 100.0f), 0.8f, 0.0f);
    take->GetTargetTrack()->AddKeyFrame(CMatVector3(128.0f, 0.0f, 128.0f), 0.8f, 0.0f);
    cameras->SelectCamera(CEdCameraManager::CAMERA_TRACK);
    track->PlayTake("intro");
    // UpdateFrame carries the active controller's pose into the view's camera. The track camera is
    // selected beforehand because the frame shows only the current camera.
    cameras->UpdateFrame(nullptr);
    EXPECT_EQ(view->GetCamera().GetCameraMatrix().t, CMatVector3(120.0f, 40.0f, 100.0f));
}
