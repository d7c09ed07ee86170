/*
 * Plays camera takes by name against a clock set by hand and checks which take is shown, for how
 * long, and what remains after stops, pauses and removals. A take pairs a source track, which
 * gives the eye, with a target track, which gives the point looked at. The fixture sets up the
 * shared CVisTime instance, a view on a recording display and the controller; a test then adds
 * takes, moves the clock, updates the controller and reads its position, elapsed time and play
 * flags. Since the clock cannot run back, the times inside one test have to rise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "BaseMemoryStream.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "GdWorldTestKit.h"
#include "VisCameraTake.h"
#include "VisCameraTrack.h"
#include "VisTime.h"
#include "VisTrackCameraController.h"

namespace {

class VisTrackCameraTest : public ::testing::Test {
protected:
    VisTrackCameraTest() {
        CVisTime::CreateInstance(false);
        m_View = display.display->CreateView("Track", -1, 0);
        camera = std::make_unique<CVisTrackCameraController>(m_View, "track", CMatVector3(0, 0, 0));
    }
    ~VisTrackCameraTest() override {
        // The controller was built on the view, so it goes first. The view is released while the
        // display still lives, because members are destroyed only after this body has run.
        camera.reset();
        m_View->Release();
        CVisTime::DestroyInstance();
    }
    // The visualisation clock reads t seconds (it never runs backwards).
    static void SetClock(float t) { CVisTime::GetInstance()->Update(t, 1000000, 0.0, 1.0f); }
    // Camera fixed at the eye looking at the origin; the source lasts sourceSeconds (one key at 0 and one at
    // that time), the target targetSeconds.
    CVisCameraTake* AddTake(const std::string& name, const CMatVector3& eye, float sourceSeconds,
                            float targetSeconds = 0.0f, float roll = 0.0f) {
        // Both source keys hold the same eye, so the position names the take whatever the time.
        // The second key is there only to give the track a length.
        CVisCameraTake* take = camera->AddTake(name);
        CVisCameraTrack* source = take->GetSourceTrack();
        source->AddKeyFrame(eye, 0.6f, roll);
        source->AddKeyFrame(eye, 0.6f, roll);
        source->SetKeyTime(1, sourceSeconds);
        CVisCameraTrack* target = take->GetTargetTrack();
        // The target keys carry 0.8 as field of view against 0.6 in the source keys, so a test can
        // tell which track the camera reads it from.
        target->AddKeyFrame({0, 0, 0}, 0.8f, 0.0f);
        target->AddKeyFrame({0, 0, 0}, 0.8f, 0.0f);
        target->SetKeyTime(1, targetSeconds);
        return take;
    }
    // The camera after an update at clock t.
    CMatVector3 EyeAt(float t) {
        // The controller takes its time from CVisTime, so the clock must be set before the update.
        SetClock(t);
        camera->Update();
        return camera->GetPosition();
    }

    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* m_View = nullptr;
    std::unique_ptr<CVisTrackCameraController> camera;
};

const CMatVector3 kEyeA(10, 0, 0);
const CMatVector3 kEyeB(0, 0, 20);

}  // namespace

TEST_F(VisTrackCameraTest, TakesAreKeptByNameAndTheFirstBecomesCurrent) {
    EXPECT_EQ(camera->GetKind(), CVisCameraController::KIND_TRACK);
    CVisCameraTake* b = camera->AddTake("B");
    CVisCameraTake* a = camera->AddTake("A");
    // The first take added is current, although "A" comes first in the name order of the take map.
    EXPECT_EQ(camera->GetCurrentTakeName(), "B");
    EXPECT_EQ(camera->GetSourceTrack(), b->GetSourceTrack());
    EXPECT_EQ(camera->GetTargetTrack(), b->GetTargetTrack());
    EXPECT_EQ(b->GetName(), "");  // the take's own name is not set
    EXPECT_EQ(camera->GetTakes().begin()->first, "A");

    EXPECT_EQ(camera->GetTake("A"), a);
    EXPECT_EQ(camera->FindTake("B"), b);
    EXPECT_EQ(camera->GetTake("C"), nullptr);
    EXPECT_EQ(camera->FindTake("C"), nullptr);
    EXPECT_EQ(camera->GetTakeCount(), 2u);

    camera->SelectTake("A");
    EXPECT_EQ(camera->GetSourceTrack(), a->GetSourceTrack());
    // An unknown name leaves the selection alone.
    camera->SelectTake("C");
    EXPECT_EQ(camera->GetCurrentTakeName(), "A");
    // A take added again under a current name replaces it and the current tracks follow.
    CVisCameraTake* again = camera->AddTake("A");
    EXPECT_NE(again, a);
    EXPECT_EQ(camera->GetTakeCount(), 2u);
    EXPECT_EQ(camera->GetSourceTrack(), again->GetSourceTrack());

    // "B" is not the current take, yet its removal clears the current tracks. The current name
    // stays "A", so a name alone does not mean that tracks are set.
    camera->RemoveTake("B");
    EXPECT_EQ(camera->GetTakeCount(), 1u);
    EXPECT_EQ(camera->GetSourceTrack(), nullptr);
    EXPECT_EQ(camera->GetCurrentTakeName(), "A");
    camera->RemoveAllTakes();
    EXPECT_EQ(camera->GetTakeCount(), 0u);
    EXPECT_EQ(camera->GetCurrentTake(), nullptr);
}

TEST_F(VisTrackCameraTest, PlayingAllShowsEachTakeForItsDurationAndWrapsAround) {
    AddTake("B", kEyeB, 6.0f);
    AddTake("A", kEyeA, 4.0f);
    SetClock(1.0f);
    camera->PlayAllTakes();
    EXPECT_TRUE(camera->IsPlayingAll());
    // Playing all starts with the first name, not the first take added: 4 seconds is the length of
    // "A".
    EXPECT_EQ(camera->GetDuration(), 4.0f);
    struct Step {
        float clock;
        // "A" starts at 1.0 and lasts 4, so 4.9 (elapsed 3.9) still shows it and 5.1 (elapsed 4.1)
        // moves on. "B" counts from the update that switched to it: 11.0 is 5.9 into its 6
        // seconds, and 11.2 is 6.1 and wraps to "A". The overshoot is dropped, not carried into
        // the next take.
        CMatVector3 eye;
    } steps[] = {{1.0f, kEyeA}, {4.9f, kEyeA}, {5.1f, kEyeB}, {8.0f, kEyeB}, {11.0f, kEyeB}, {11.2f, kEyeA}};
    for (const Step& s : steps) EXPECT_EQ(EyeAt(s.clock), s.eye) << s.clock;
    EXPECT_TRUE(camera->IsPlayingAll());
    EXPECT_EQ(camera->GetElapsed(), 0.0f);  // A starts again
}

TEST_F(VisTrackCameraTest, PlayingOneTakeStopsAfterItsDurationAndHoldsItsStart) {
    AddTake("A", kEyeA, 4.0f);
    AddTake("B", kEyeB, 6.0f);
    camera->PlayTake("B");
    EXPECT_TRUE(camera->IsPlayingOne());
    EXPECT_EQ(camera->GetDuration(), 6.0f);
    // The clock still stood at 0 when the play began, so elapsed equals the clock here. At 6.5 the
    // 6 seconds are over, which clears the flag and sets elapsed back to 0.
    EXPECT_EQ(EyeAt(5.5f), kEyeB);
    EXPECT_EQ(camera->GetElapsed(), 5.5f);
    EXPECT_EQ(EyeAt(6.5f), kEyeB);
    EXPECT_FALSE(camera->IsPlayingOne());
    EXPECT_FALSE(camera->IsPlayingAll());
    EXPECT_EQ(camera->GetElapsed(), 0.0f);
    EXPECT_EQ(EyeAt(9.0f), kEyeB);  // idle: the picture at time 0
    EXPECT_EQ(camera->GetElapsed(), 0.0f);

    // A single take asked for while all play ends the play on the last take.
    camera->PlayAllTakes();
    camera->PlayTake("B");
    // Both plays were asked for at clock 9.0, so 15.1 is 6.1 seconds into "B".
    EyeAt(15.1f);
    EXPECT_FALSE(camera->IsPlayingAll());
    EXPECT_FALSE(camera->IsPlayingOne());
    EXPECT_EQ(camera->GetCurrentTakeName(), "B");

    camera->PlayTake("A");
    // The reset takes effect at once, without an update.
    camera->ResetTrack();
    EXPECT_FALSE(camera->IsPlayingOne());
    EXPECT_EQ(camera->GetElapsed(), 0.0f);
}

TEST_F(VisTrackCameraTest, PauseHoldsThePictureAtTheElapsedTimeAndPlayStartsOver) {
    AddTake("A", kEyeA, 4.0f);
    camera->PlayAllTakes();
    SetClock(1.0f);
    // Asked for on top of the play of all takes, so the pause below has both modes to end.
    camera->PlayTake("A");
    EyeAt(2.0f);
    camera->Pause();
    EXPECT_FALSE(camera->IsPlayingOne());
    EXPECT_FALSE(camera->IsPlayingAll());
    // Started at 1.0 and paused at 2.0. The clock then moves on to 3.5 without adding to the
    // elapsed time, and the new play counts from 3.5, which gives 0.25 at 3.75.
    EXPECT_EQ(camera->GetElapsed(), 1.0f);
    const CMatVector3 held = camera->GetPosition();
    EXPECT_EQ(EyeAt(3.5f), held);
    EXPECT_EQ(camera->GetElapsed(), 1.0f);
    camera->PlayTake("A");
    EyeAt(3.75f);
    EXPECT_EQ(camera->GetElapsed(), 0.25f);
}

TEST_F(VisTrackCameraTest, ASourceWithoutDurationLastsAsLongAsItsTarget) {
    AddTake("A", kEyeA, 0.0f, 3.0f);
    camera->PlayTake("A");
    EXPECT_EQ(camera->GetDuration(), 3.0f);
}

TEST_F(VisTrackCameraTest, TheCameraLooksAtTheTargetWithTheRollOrTheWorldYAsUp) {
    AddTake("A", kEyeA, 4.0f);
    EyeAt(0.0f);
    const CMatMatrix43& m = camera->GetTransform();
    EXPECT_EQ(m.t, kEyeA);
    // Row 2 of the matrix is the forward axis and row 1 the up axis. From (10, 0, 0) to the
    // origin, forward is (-1, 0, 0).
    EXPECT_NEAR(m.m[2][0], -1.0f, 1e-6f);  // forward towards the origin
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-6f);   // roll 0: world y is up
    EXPECT_EQ(camera->GetFieldOfView(), 0.6f);
    // The extent is the cotangent of half the angle: 0.6 / 2 = 0.3, about 3.23.
    EXPECT_FLOAT_EQ(m_View->GetExtentX(), float(1.0 / std::tan(0.3)));  // the key's field of view
    EXPECT_EQ(m_View->GetCamera().GetCameraMatrix().t, kEyeA);

    // With the list emptied, the take added next becomes current without being selected.
    camera->RemoveAllTakes();
    const float roll = 0.5f;
    AddTake("R", CMatVector3(0, 0, 10), 4.0f, 0.0f, roll);
    EyeAt(0.0f);
    const CMatMatrix43& r = camera->GetTransform();
    // Looking along −z, the up row is the roll's (sin, cos, 0).
    EXPECT_NEAR(r.m[1][0], std::sin(roll), 1e-6f);
    EXPECT_NEAR(r.m[1][1], std::cos(roll), 1e-6f);
}

TEST_F(VisTrackCameraTest, UpdateWithoutTracksKeepsTheViewAndPlayingNothingRaisesNoFlag) {
    camera->PlayAllTakes();
    camera->PlayTake("A");
    EXPECT_FALSE(camera->IsPlayingAll());
    EXPECT_FALSE(camera->IsPlayingOne());
    // Copied by value: a reference would follow the controller and compare the matrix with itself.
    const CMatMatrix43 before = camera->GetTransform();
    EyeAt(3.0f);
    EXPECT_EQ(camera->GetTransform().t, before.t);
}

TEST_F(VisTrackCameraTest, RemovingThePlayingTakeStopsThePlay) {
    AddTake("A", kEyeA, 4.0f);
    AddTake("B", kEyeB, 6.0f);
    camera->PlayAllTakes();
    EyeAt(1.0f);
    camera->RemoveTake("A");
    EXPECT_FALSE(camera->IsPlayingAll());
    EXPECT_EQ(camera->GetElapsed(), 0.0f);
    // The play does not move on to "B"; no take is current until one is asked for.
    EXPECT_EQ(camera->GetCurrentTake(), nullptr);
    EXPECT_EQ(EyeAt(9.0f), kEyeA);  // the view stays as it was
    camera->PlayTake("B");
    EXPECT_EQ(EyeAt(10.0f), kEyeB);
}

TEST_F(VisTrackCameraTest, TheStateRecordFollowsTheLookAtRecord) {
    AddTake("A", kEyeA, 4.0f);
    SetClock(1.0f);
    camera->PlayAllTakes();
    EyeAt(2.5f);
    CBaseMemoryStreamOutput lookAt;
    // The qualified call skips the override and writes only the base class's record, which gives
    // the expected prefix.
    camera->CVisLookAtCameraController::SaveState(lookAt);
    CBaseMemoryStreamOutput out;
    camera->SaveState(out);
    const std::string bytes = BytesOf(out);
    // The controller's own part is one byte, a 32-bit integer and two floats: 1 + 4 + 4 + 4 = 13.
    ASSERT_EQ(bytes.size(), BytesOf(lookAt).size() + 13);
    EXPECT_EQ(bytes.substr(0, BytesOf(lookAt).size()), BytesOf(lookAt));
    const char* own = bytes.data() + BytesOf(lookAt).size();
    EXPECT_EQ(own[0], 0);
    std::int32_t all;
    float elapsed, duration;
    // The values lie at offsets 1, 5 and 9 and so are not aligned, hence the copies instead of
    // pointer casts. Elapsed is 2.5 - 1.0 = 1.5.
    std::memcpy(&all, own + 1, 4);
    std::memcpy(&elapsed, own + 5, 4);
    std::memcpy(&duration, own + 9, 4);
    EXPECT_EQ(all, 1);
    EXPECT_EQ(elapsed, 1.5f);
    EXPECT_EQ(duration, 4.0f);

    CBaseMemoryStreamOutput written;
    camera->WriteState(written);
    EXPECT_EQ(BytesOf(written).size(), CVisTrackCameraController::kStateBytes);
}
