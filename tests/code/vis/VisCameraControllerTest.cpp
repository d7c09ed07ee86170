/*
 * Drives the camera controllers over small synthetic terrains and checks where the eye, the target
 * and the angles end up. The fixture supplies the surroundings: a terrain built from a height
 * function, one shared view, a recording overlay and a frame clock with a settable step. A fixture
 * test makes its terrain first, then puts a controller on the view, issues targets, moves or
 * angles, and updates it before reading the transform. Terrain samples lie 1.4 units apart, so
 * expectations convert between units and cells by that factor. Timer, configuration and overlay
 * pointer are process-wide state that the fixture puts back after a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseTimer.h"
#include "Config.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "GdWorldGrid.h"
#include "GdWorldTestKit.h"
#include "GeoHeightField.h"
#include "VisCameraController.h"
#include "VisDebugOverlay.h"
#include "VisFreeCameraController.h"
#include "VisIsoCameraController.h"
#include "VisTestClock.h"
#include "VisTime.h"

namespace {

// Keeps the pages and what they draw.
class CRecordingOverlay : public IVisDebugOverlay {
public:
    // Installs itself as the process-wide overlay, so controllers built while it lives register
    // here. The destructor clears the pointer again, otherwise later code would reach a dead
    // object.
    CRecordingOverlay() { IVisDebugOverlay::Set(this); }
    ~CRecordingOverlay() override { IVisDebugOverlay::Set(nullptr); }
    int RegisterPage(FPage page) override {
        // The increment comes first, so ids start at 1 and 0 stays free for a controller that has
        // no page.
        pages[++lastId] = std::move(page);
        return lastId;
    }
    void UnregisterPage(int id) override { pages.erase(id); }
    void DrawText(CDspView&, const std::string& text, float x, float y, bool) override {
        texts.push_back(text);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
    }
    void AddLabel(const std::string& text, const CMatVector3& position) override { labels.push_back({text, position}); }

    std::map<int, FPage> pages;
    int lastId = 0;
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, CMatVector3>> labels;
};

// A look-at controller that only hands its transform over.
class CTestLookAt : public CVisLookAtCameraController {
public:
    CTestLookAt(CDspView* view, const CMatVector3& start) : CVisLookAtCameraController(KIND_FREE, view, "test", start) {}
    // Nothing glides here: one call places the eye from the current target, angles and distance,
    // then hands the projection to the view.
    void Update() override {
        UpdateTransform();
        ApplyProjection();
    }
    // Sets both targets alike and skips SetTarget, so the point is neither put on the ground nor
    // clamped to the terrain.
    void SetTargetNow(const CMatVector3& p) { m_Target = m_DesiredTarget = p; }
    // Bypasses the clamping and wrapping of SetAngles. The transform is not rebuilt, so the caller
    // must run BuildRotation afterwards.
    void SetAnglesRaw(float pitch, float yaw) {
        m_Angles[0] = pitch;
        m_Angles[1] = yaw;
    }
};

// Controllers are locals of the test body and are gone before TearDown runs. Members then die in
// reverse order, the overlay before the game data and the display, so anything that needs the
// display must be declared after it.
class VisCameraTest : public ::testing::Test {
protected:
    // A world of width × depth cells; heights(column, row) sets each sample.
    CGdWorld& MakeWorld(uint16_t width, uint16_t depth, const std::function<float(uint32_t, uint32_t)>& heights) {
        CGdWorld& world = game.NewWorld(width, depth);
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (uint32_t z = 0; z < depth; ++z)
            for (uint32_t x = 0; x < width; ++x) grid.SetHeight({float(x), float(z)}, heights(x, z));
        // The loops only fill the local grid; the world gets the heights with this commit, so it
        // has to come last.
        world.Commit(grid);
        return world;
    }
    // The frame clock's step becomes t (the mean of the last three).
    static void SetFrameStep(float t) {
        CBaseTimer& timer = CBaseTimer::GetInstance();
        timer.SetFixedDelta(t);
        // Three updates flush the older steps out of the mean. After steps of 0.1 a single update
        // with 0.25 would give (0.1 + 0.1 + 0.25) / 3 = 0.15.
        for (int i = 0; i < 3; ++i) timer.Update();
    }
    // Timer and configuration outlive a test. Without the reset to 9, a step count set by one test
    // would change the distances and steps that others expect.
    void TearDown() override {
        CBaseTimer::DestroyTheInstance();
        CConfig::GetInstance().SetInt("iso_camera", "distnum", 9);
    }
    CDspView* View() {
        // Created on first use and then shared, so several controllers in one test write to the
        // same view camera.
        if (!m_View) m_View = display.display->CreateView("Camera", -1, 0);
        return m_View;
    }
    // The body runs before the members are destroyed, so the view is released while its display
    // still exists.
    ~VisCameraTest() override {
        if (m_View) m_View->Release();
    }

    CVisTestClock clock;
    CTestRecordingDisplay display{0x300, 0x300};
    WorldGameData game;
    CRecordingOverlay overlay;

private:
    CDspView* m_View = nullptr;
};

// Captures what a state writer emits, so that the outputs of WriteState and SaveState can be
// compared byte by byte.
std::string StateBytes(const std::function<void(CBaseStreamOutput&)>& write) {
    CBaseMemoryStreamOutput out;
    write(out);
    return BytesOf(out);
}

// Copies the bytes because an offset into the string need not be aligned for a float. The caller
// must leave four bytes after the offset.
float FloatAt(const std::string& bytes, size_t offset) {
    float f;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

}  // namespace

// The move is (goal − current) · step / constant: 3 · 0.1 / 0.3 = 1. A step that reaches the
// constant lands on the goal exactly, which also covers a constant of 0 without dividing by it.
TEST(VisCameraController, ApproachLandsOnTheGoalOrMovesByTheStepFraction) {
    struct Case {
        float step, constant, current, goal, expected;
    } cases[] = {
        {0.1f, 0.3f, 0.0f, 3.0f, 1.0f},  {0.3f, 0.3f, 0.0f, 3.0f, 3.0f}, {0.5f, 0.3f, 0.0f, 3.0f, 3.0f},
        {0.0f, 0.3f, 1.0f, 3.0f, 1.0f},  {0.1f, 0.3f, 3.0f, 3.0f, 3.0f}, {0.0f, 0.0f, 1.0f, 3.0f, 3.0f},
        {-0.1f, 0.3f, 1.0f, 3.0f, 1.0f},  // a negative step does not move backwards
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CVisCameraController::ApproachValue(c.step, c.constant, c.current, c.goal), c.expected)
            << c.step << " " << c.constant;
    // The step is half the constant, so each component covers half its way.
    const CMatVector3 v = CVisCameraController::ApproachVector(0.025f, 0.05f, {0, 0, 0}, {2, -4, 6});
    EXPECT_EQ(v, CMatVector3(1, -2, 3));
}

TEST_F(VisCameraTest, LookAtAnglesAreClampedAndWrapped) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 0.0f; });
    CTestLookAt camera(View(), {10, 20, 10});
    // Pitch is held between −85° (−1.4835298) and −10° (−0.17453292). Yaw loses or gains a full
    // turn: 7 − 6.2831853 ≈ 0.7168.
    struct Case {
        float pitch, yaw, expectedPitch, expectedYaw;
    } cases[] = {
        {-1.6f, 7.0f, -1.4835298f, 0.7168145f},
        {0.0f, -7.0f, -0.17453292f, -0.7168145f},
        {-0.5f, 1.0f, -0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        camera.SetAngles(c.pitch, c.yaw, 0.25f);
        // Pitch is compared exactly because clamping returns the limit itself, whereas wrapping
        // the yaw rounds.
        EXPECT_EQ(camera.GetPitch(), c.expectedPitch);
        EXPECT_FLOAT_EQ(camera.GetYaw(), c.expectedYaw);
        EXPECT_EQ(camera.GetRoll(), 0.25f);
    }
    camera.SetAngles(-0.5f, 1.0f, 0.0f);
    // The deltas are added to the angles, −0.5 − 0.25 = −0.75, and the last argument shows up in
    // none of them. The values are sums of powers of two, so exact comparison holds.
    camera.Rotate(-0.25f, 0.5f, 0.125f, 99.0f);
    EXPECT_EQ(camera.GetPitch(), -0.75f);
    EXPECT_EQ(camera.GetYaw(), 1.5f);
    EXPECT_EQ(camera.GetRoll(), 0.125f);

    // The rotation rows follow the angles: the viewing axis looks down and ahead along the yaw.
    camera.SetAngles(-0.75f, 1.5f, 0.0f);
    camera.BuildRotation();
    const CMatVector3 forward = camera.GetTransform().GetRow(2);
    EXPECT_NEAR(forward.y, std::sin(-0.75f), 1e-6f);
    EXPECT_NEAR(forward.x, -std::cos(-0.75f) * std::sin(1.5f), 1e-6f);
    EXPECT_NEAR(forward.z, std::cos(-0.75f) * std::cos(1.5f), 1e-6f);
    // Row 0 × row 1 must give row 2. A mirrored basis would give the opposite vector, at a
    // distance of 2.
    EXPECT_NEAR(camera.GetTransform().GetRow(0).Cross(camera.GetTransform().GetRow(1)).Distance(forward), 0, 1e-6f);

    // Looking at a point turns the viewing axis onto it (no clamping).
    const CMatVector3 point(40, 60, -5);
    // The point lies 40 units above the start position, so the pitch becomes positive, a value
    // SetAngles would have cut to −10°.
    camera.LookAtPoint(point);
    camera.BuildRotation();
    const CMatVector3 towards = (point - camera.GetPosition()).GetNormalized();
    EXPECT_NEAR(camera.GetTransform().GetRow(2).Distance(towards), 0.0f, 1e-6f);
    EXPECT_GT(camera.GetPitch(), 0.0f);
}

TEST_F(VisCameraTest, SetTargetPullsTheTargetToWithin30UnitsOfTheGround) {
    MakeWorld(128, 128, [](uint32_t x, uint32_t) { return x * 0.25f; });
    CTestLookAt camera(View(), {10, 50, 10});
    camera.SetTargetNow({20, 0, 20});
    // The offset (60, 80) is a 3-4-5 triangle of length 100. The height 99 is dropped: the ground
    // at x = 80 is 80 / 1.4 · 0.25 ≈ 14.29.
    camera.SetTarget({20 + 60, 99, 20 + 80});  // 100 units away
    const CMatVector3 desired = camera.GetDesiredTarget();
    EXPECT_FLOAT_EQ(desired.y, (80.0f / 1.4f) * 0.25f);  // on the ground
    const CMatVector3 target = camera.GetTarget();
    EXPECT_NEAR((target - desired).Length(), 30.0f, 1e-4f);
    // The parts 18 and 24 already make up the full 30 units, so the pulled target must also have
    // the height of the desired one: the pull is horizontal.
    EXPECT_NEAR(target.x, 80.0f - 0.6f * 30.0f, 1e-4f);  // on the line back to the old target
    EXPECT_NEAR(target.z, 100.0f - 0.8f * 30.0f, 1e-4f);

    camera.SetTargetNow({20, 0, 20});
    // The offset (12, 16) has length 20, under the limit of 30, so only the desired target
    // changes.
    camera.SetTarget({32, 0, 36});  // 20 units away: the target stays
    EXPECT_EQ(camera.GetTarget(), CMatVector3(20, 0, 20));
    EXPECT_EQ(camera.GetDesiredTarget().x, 32.0f);

    // Points beyond the terrain are clamped onto its extent.
    camera.SetTarget({-50, 0, 500});
    EXPECT_EQ(camera.GetDesiredTarget().x, 0.0f);
    // The extent is the cell count times the cell size, 128 · 1.4 = 179.2, for a requested z of
    // 500.
    EXPECT_FLOAT_EQ(camera.GetDesiredTarget().z, 1.4f * 128);
}

TEST_F(VisCameraTest, MoveStopsFifteenUnitsInsideOnEveryBorder) {
    MakeWorld(64, 32, [](uint32_t, uint32_t) { return 2.0f; });
    CTestLookAt camera(View(), {40, 30, 20});
    // With yaw 0 the camera's horizontal axes match the world's, so dx and dz can be read as x and
    // z directly.
    camera.SetAnglesRaw(-0.5f, 0.0f);
    camera.BuildRotation();
    struct Case {
        float dx, dz, x, z;
    } cases[] = {
        {1000, 1000, 1.4f * 64 - 15, 1.4f * 32 - 15},
        {-1000, -1000, 15, 15},
        {1000, -1000, 1.4f * 64 - 15, 15},
    };
    // The moves of 1000 overshoot on purpose. The terrain measures 89.6 by 44.8 units, which
    // leaves 15 to 74.6 in x and 15 to 29.8 in z.
    for (const Case& c : cases) {
        camera.Move(c.dx, 77.0f, c.dz);
        EXPECT_FLOAT_EQ(camera.GetDesiredTarget().x, c.x);
        EXPECT_FLOAT_EQ(camera.GetDesiredTarget().z, c.z);
        EXPECT_FLOAT_EQ(camera.GetDesiredTarget().y, 2.0f);  // dy is not used: on the ground
    }
    // The moves run along the camera's horizontal axes: turned by 90°, "ahead" is −x.
    camera.SetAnglesRaw(-0.5f, 1.5707964f);
    camera.BuildRotation();
    // A zero move supplies a reference that has already been through the border clamp, so the next
    // difference shows the step alone.
    camera.Move(0, 0, 0);
    const CMatVector3 before = camera.GetDesiredTarget();
    camera.Move(0, 0, 10);
    EXPECT_NEAR(camera.GetDesiredTarget().x, before.x - 10, 1e-4f);
    EXPECT_NEAR(camera.GetDesiredTarget().z, before.z, 1e-4f);
}

TEST_F(VisCameraTest, SmoothedHeightIsZeroOutsideExactOnFlatGroundAndAveragesBumps) {
    // A single raised sample on flat ground: cell (20, 20) lies at 28/28 units, far from the
    // points that must read exactly 7.
    CGdWorld& world = MakeWorld(64, 64, [](uint32_t x, uint32_t z) { return x == 20 && z == 20 ? 11.0f : 7.0f; });
    CTestLookAt camera(View(), {10, 50, 10});
    camera.SetFieldOfView(0.8f);
    camera.Update();  // the view gets its projection
    // The averaging window grows with the distance of the camera, so the distance must be set
    // before the heights are read.
    camera.SetDistance(40.0f);
    EXPECT_EQ(camera.GetSmoothedHeight({-5, 0, 10}), 0.0f);
    EXPECT_EQ(camera.GetSmoothedHeight({10, 0, 64 * 1.4f + 1}), 0.0f);
    EXPECT_EQ(camera.GetSmoothedHeight({10 * 1.4f, 0, 30 * 1.4f}), 7.0f);
    EXPECT_EQ(camera.GetSmoothedHeight({3.3f, 0, 50.1f}), 7.0f);
    // Beside the bump the average lies between the ground and the bump; on it, below the bump.
    const float near = camera.GetSmoothedHeight({21 * 1.4f, 0, 20 * 1.4f});
    EXPECT_GT(near, 7.0f);
    EXPECT_LT(near, 11.0f);
    const float on = camera.GetSmoothedHeight({20 * 1.4f, 0, 20 * 1.4f});
    EXPECT_LT(on, 11.0f);
    // A window of radius 0 (camera at distance 0) gives the sample under the point, not a NaN.
    camera.SetDistance(0.0f);
    EXPECT_EQ(camera.GetSmoothedHeight({20 * 1.4f, 0, 20 * 1.4f}), 11.0f);
    EXPECT_EQ(world.GetHeightField().GetSample(20, 20), 11.0f);
}

TEST_F(VisCameraTest, TheCameraStaysFiveUnitsAboveACliff) {
    // Low ground at 0 for z < 32 cells, a cliff of 40 behind it.
    MakeWorld(64, 64, [](uint32_t, uint32_t z) { return z >= 32 ? 40.0f : 0.0f; });
    // The same field the controller works on, used as an independent measure of the ground under
    // the eye.
    const CGeoHeightField& field = CGdIdAdministration::GetInstance().GetWorld()->GetHeightField();
    CTestLookAt camera(View(), {40, 80, 40});
    camera.SetDistance(30.0f);
    // Yaws around π make the camera look towards −z, which puts the eye at a larger z than the
    // target, over the high ground.
    for (const float yaw : {3.1415927f, 2.6f, -2.8f}) {
        for (const float pitch : {-0.2f, -0.4f, -1.2f}) {
            // Unpushed, the eye would be buried: at pitch −0.2 it sits 30 · sin 0.2 ≈ 6 units up
            // and about 29 behind the target, where the top is at 40. Even at −1.2 it reaches only
            // about 28.
            camera.SetTargetNow({45, 0, 31 * 1.4f});  // just below the cliff, the camera behind it over the top
            camera.SetAngles(pitch, yaw, 0);
            camera.Update();
            const CMatVector3 p = camera.GetPosition();
            // The field is addressed in cells, so world units are divided by the cell size.
            const float ground = field.GetHeight(p.x / 1.4f, p.z / 1.4f);
            EXPECT_GE(p.y - ground, 5.0f - 1e-4f) << yaw << " " << pitch;
            // The transform still looks at the target.
            const CMatVector3 towards = (camera.GetTarget() - p).GetNormalized();
            // Lifting the eye changes the direction to the target, so the rotation must be derived
            // after the push and not from the angles alone.
            EXPECT_NEAR(camera.GetTransform().GetRow(2).Distance(towards), 0.0f, 1e-5f);
        }
    }
    // Over flat ground and high enough nothing is pushed: the eye sits at the distance behind the target.
    camera.SetTargetNow({45, 0, 10});
    // The eye is 30 · sin 0.8 ≈ 21.5 units up, well over the required 5, so the plain distance
    // must survive.
    camera.SetAngles(-0.8f, 0.0f, 0);
    camera.Update();
    EXPECT_NEAR((camera.GetTarget() - camera.GetPosition()).Length(), 30.0f, 1e-4f);
}

TEST_F(VisCameraTest, PickTargetFollowsTheViewingAxisOntoTheTerrain) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 3.0f; });
    CTestLookAt camera(View(), {30, 30, 30});
    // Pitch, yaw, roll and the fourth value. The pitch of −90° passes unclamped: cut to −85° it
    // would put the target 27 · tan 5° ≈ 2.4 units ahead of the eye.
    const float down[4] = {-1.5707964f, 0, 0, 0.5f};
    camera.SetOrientation(down);
    camera.BuildRotation();
    camera.SetPosition({30, 30, 30});  // picks again from the new rotation
    EXPECT_NEAR(camera.GetTarget().x, 30.0f, 1e-3f);
    EXPECT_NEAR(camera.GetTarget().y, 3.0f, 1e-4f);
    EXPECT_NEAR(camera.GetTarget().z, 30.0f, 1e-3f);
    EXPECT_EQ(camera.GetDesiredTarget(), camera.GetTarget());
    EXPECT_EQ(camera.GetFourthValue(), 0.5f);
    // Looking up misses the terrain: the target is the eye.
    const float up[4] = {1.0f, 0, 0, 0};
    camera.SetOrientation(up);
    camera.BuildRotation();
    camera.SetPosition({20, 30, 25});
    EXPECT_EQ(camera.GetTarget(), CMatVector3(20, 30, 25));
}

TEST_F(VisCameraTest, PickRayRunsFromTheEyeThroughThePixel) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 0.0f; });
    CTestLookAt camera(View(), {0, 0, 0});
    camera.SetTargetNow({40, 0, 40});
    camera.SetDistance(20);
    camera.SetAngles(-0.6f, 0.3f, 0);
    // Needed before picking: it places the eye and passes the projection to the view, whose camera
    // turns the pixel into a direction.
    camera.Update();
    const CGeoRay ray = camera.GetPickRay(100, 50);
    EXPECT_EQ(ray.origin, camera.GetPosition());
    // The ray is the pixel's direction stretched by 10000, so its direction is not a unit vector.
    EXPECT_EQ(ray.direction, View()->GetCamera().ScreenToWorld(100.0f, 50.0f) * 10000.0f);
}

TEST_F(VisCameraTest, StateRecordsHaveTheirSizesAndVersionBytes) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 0.0f; });
    CTestLookAt lookAt(View(), {1, 2, 3});
    lookAt.SetDistance(12.5f);
    const std::string written = StateBytes([&](CBaseStreamOutput& out) { lookAt.WriteState(out); });
    const std::string saved = StateBytes([&](CBaseStreamOutput& out) { lookAt.SaveState(out); });
    // WriteState emits the bare fields, 68 bytes for the base level and 44 for the look-at level.
    // SaveState puts one version byte before each level, hence 114.
    ASSERT_EQ(written.size(), 112u);
    ASSERT_EQ(saved.size(), 114u);
    EXPECT_EQ(saved[0], 0);
    EXPECT_EQ(saved.substr(1, 68), written.substr(0, 68));
    EXPECT_EQ(saved[69], 1);
    EXPECT_EQ(saved.substr(70), written.substr(68));
    // The transform fills 48 bytes from offset 16: three rows of 12 bytes, then the translation at
    // 16 + 36 = 52. The field of view follows at 64.
    EXPECT_EQ(FloatAt(written, 16), 1.0f);   // transform row 0 begins with 1
    EXPECT_EQ(FloatAt(written, 52), 1.0f);   // translation x
    EXPECT_EQ(FloatAt(written, 60), 3.0f);   // translation z
    EXPECT_EQ(FloatAt(written, 64), 0.8f);   // field of view
    EXPECT_EQ(FloatAt(written, 68), 12.5f);  // distance
    EXPECT_EQ(FloatAt(written, 96), -5.0f);  // falloff slope
    EXPECT_EQ(FloatAt(written, 100), 2.0f);

    CVisIsoCameraController iso(View(), "iso", {0, 0, 0});
    CVisFreeCameraController free(View(), "free", {0, 40, 0});
    CVisDebugCameraController debug(View(), "debug", {0, 40, 0});
    CVisScreenshotCameraController shot(View(), "shot");
    // Iso adds 17 bytes to the look-at record, free 12 and screenshot none, and each saves three
    // version bytes. Debug sits directly on the base level, so it adds 64 bytes and saves only
    // two.
    struct Case {
        const CVisCameraController* camera;
        size_t written, saved;
    } cases[] = {{&iso, 129, 132}, {&free, 124, 127}, {&debug, 132, 134}, {&shot, 112, 115}};
    for (const Case& c : cases) {
        const std::string w = StateBytes([&](CBaseStreamOutput& out) { c.camera->WriteState(out); });
        const std::string s = StateBytes([&](CBaseStreamOutput& out) { c.camera->SaveState(out); });
        EXPECT_EQ(w.size(), c.written) << int(c.camera->GetKind());
        EXPECT_EQ(s.size(), c.saved) << int(c.camera->GetKind());
        // The derived level's version byte 0 precedes its own fields.
        const size_t own = c.written - (c.camera == &debug ? 68 : 112);
        EXPECT_EQ(s[s.size() - own - 1], 0) << int(c.camera->GetKind());
        EXPECT_EQ(s.substr(s.size() - own), w.substr(w.size() - own));
    }
}

TEST_F(VisCameraTest, IsoStepsFollowDistanceAndZoomStep) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 0.0f; });
    CVisIsoCameraController iso(View(), "iso", {20, 0, 20});
    EXPECT_EQ(iso.GetKind(), CVisCameraController::KIND_ISO);
    EXPECT_EQ(iso.GetStepCount(), 9);
    EXPECT_EQ(iso.GetStep(), 8);
    EXPECT_EQ(iso.GetDistance(), 62.0f);
    EXPECT_EQ(iso.GetPitch(), -0.80285144f);
    // The scale spreads 15 over the distance range of the steps in use, 62 − 18 = 44.
    EXPECT_FLOAT_EQ(iso.GetHeightSampleScale(), 15.0f / 44.0f);
    struct Case {
        bool zoom;
        float value;
        int step;
    } cases[] = {{false, 20, 1}, {false, 100, 8}, {false, 18, 0}, {false, 52.5f, 7}, {false, 62, 7},
                 {true, -3, 0},  {true, 12, 8},   {true, 4, 4},   {true, 200, 0}};  // 200 as a byte is −56
    // The cases run in sequence on one controller; each picks its step from its own value and not
    // from the step before.
    for (const Case& c : cases) {
        if (c.zoom)
            iso.SetZoomStep(int(c.value));
        else
            iso.SetDistance(c.value);
        EXPECT_EQ(iso.GetStep(), c.step) << c.zoom << " " << c.value;
    }
    // Distance and pitch glide to the step within 0.3 s; the pitch delta of Rotate is not used.
    iso.SetZoomStep(2);
    iso.Rotate(1.0f, 0.0f, 0.0f, 0.0f);
    SetFrameStep(0.1f);
    iso.Update();
    // A frame of 0.1 s covers a third of the way: 62 − 34 / 3 ≈ 50.67.
    EXPECT_NEAR(iso.GetDistance(), 62.0f + (28.0f - 62.0f) / 3.0f, 1e-4f);
    SetFrameStep(0.25f);
    // Each frame of 0.25 s closes 5/6 of the remaining gap, so 30 frames leave nothing measurable.
    // Step 2 stands for distance 28 and a pitch of −28°.
    for (int i = 0; i < 30; ++i) iso.Update();
    EXPECT_NEAR(iso.GetDistance(), 28.0f, 1e-4f);
    EXPECT_NEAR(iso.GetPitch(), -0.48869219f, 1e-6f);
}

TEST_F(VisCameraTest, IsoStepCountComesFromTheConfiguration) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 1.0f; });
    struct Case {
        int configured;
        uint8_t count;
    } cases[] = {{3, 3}, {1, 1}, {0, 1}, {12, 9}};
    for (const Case& c : cases) {
        // Must be set before construction, because the controller settles its step count then.
        // Counts are limited to 1 to 9, and the camera starts on the last step.
        CConfig::GetInstance().SetInt("iso_camera", "distnum", c.configured);
        CVisIsoCameraController iso(View(), "iso", {20, 0, 20});
        EXPECT_EQ(iso.GetStepCount(), c.count);
        EXPECT_EQ(iso.GetStep(), c.count - 1);
        iso.SetDistance(1000);
        EXPECT_EQ(iso.GetStep(), c.count - 1);
        iso.SetZoomStep(12);
        EXPECT_EQ(iso.GetStep(), c.count - 1);
    }
    CConfig::GetInstance().SetInt("iso_camera", "distnum", 3);
    {
        CVisIsoCameraController iso(View(), "iso", {20, 0, 20});
        EXPECT_FLOAT_EQ(iso.GetMoveFactor(), 1.5f);  // at distance 28, the last step in use
        iso.SetZoomStep(0);
        SetFrameStep(0.25f);
        for (int i = 0; i < 30; ++i) iso.Update();
        EXPECT_NEAR(iso.GetDistance(), 18.0f, 1e-4f);
        EXPECT_NEAR(iso.GetMoveFactor(), 0.5f, 1e-5f);
        // With three steps the range is 18 to 28: 15 / 10 = 1.5, and the offset −18 · 1.5 = −27
        // maps the nearest distance to 0 and the farthest to 15.
        EXPECT_FLOAT_EQ(iso.GetHeightSampleScale(), 1.5f);
        EXPECT_FLOAT_EQ(iso.GetHeightSampleOffset(), -27.0f);
    }
    // A single step: sampled at the near value, moved at the slow factor, everything finite.
    CConfig::GetInstance().SetInt("iso_camera", "distnum", 1);
    // First and last distance coincide, so the range that scale and move factor depend on is 0.
    CVisIsoCameraController iso(View(), "iso", {20, 0, 20});
    EXPECT_EQ(iso.GetHeightSampleScale(), 0.0f);
    EXPECT_EQ(iso.GetHeightSampleOffset(), 0.0f);
    EXPECT_EQ(iso.GetMoveFactor(), 0.5f);
    iso.SetTarget({40, 0, 40});
    iso.Move(10, 0, 0);
    SetFrameStep(0.25f);
    for (int i = 0; i < 30; ++i) iso.Update();
    EXPECT_NEAR(iso.GetDistance(), 18.0f, 1e-4f);
    // A NaN in one component makes the row's length NaN, so one check per row is enough.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(iso.GetTransform().GetRow(i).Length())) << i;
    EXPECT_TRUE(std::isfinite(iso.GetPosition().y));
    EXPECT_TRUE(std::isfinite(iso.GetDesiredTarget().x));
}

TEST_F(VisCameraTest, IsoYawWrapsIntoPiAndLevelsBackToZero) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 0.0f; });
    CVisIsoCameraController iso(View(), "iso", {20, 0, 20});
    iso.SetAngles(0.3f, -3.2f, 0.5f);
    // −3.2 lies below −π, so a full turn is added: −3.2 + 6.2831853.
    EXPECT_FLOAT_EQ(iso.GetYaw(), 3.0831853f);
    EXPECT_EQ(iso.GetPitch(), -0.80285144f);  // not the argument
    EXPECT_EQ(iso.GetRoll(), 0.5f);
    iso.Rotate(0, 0.2f, 0, 0);
    EXPECT_NEAR(iso.GetYaw(), 3.2831853f - 6.2831855f, 1e-6f);

    iso.SetAngles(0, 0.5f, 0);
    SetFrameStep(0.1f);
    iso.Update();
    // Yaw turns towards 0 at a speed that depends on the angle: 1 per second at 0.5, but 2 per
    // second at −2.
    EXPECT_FLOAT_EQ(iso.GetYaw(), 0.5f - 0.1f * 1.0f);
    iso.SetAngles(0, -2.0f, 0);
    iso.Update();
    EXPECT_FLOAT_EQ(iso.GetYaw(), -2.0f + 0.1f * 2.0f);
    iso.SetAngles(0, 0.05f, 0);
    for (int i = 0; i < 200; ++i) iso.Update();
    EXPECT_GT(iso.GetYaw(), 0.0f);  // shrinks by a fraction each frame, never past 0
    EXPECT_LT(iso.GetYaw(), 1e-9f);
    iso.SetYawLevellingHeld(true);
    iso.SetAngles(0, 0.5f, 0);
    iso.Update();
    EXPECT_EQ(iso.GetYaw(), 0.5f);

    // The notice flag goes 0.3 s after it was set.
    iso.SetNotice();
    iso.Update();
    iso.Update();
    EXPECT_TRUE(iso.IsNoticeSet());
    iso.Update();
    EXPECT_FALSE(iso.IsNoticeSet());
}

TEST_F(VisCameraTest, DebugPagesShowTheCameraStateWhileTheControllersLive) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 0.0f; });
    {
        CVisIsoCameraController iso(View(), "iso", {20, 0, 20});
        CVisFreeCameraController free(View(), "free", {30, 40, 30});
        CVisDebugCameraController debug(View(), "debug", {1, 2, 3});
        ASSERT_EQ(overlay.pages.size(), 3u);
        EXPECT_EQ(iso.GetDebugPageId(), 1);
        EXPECT_EQ(debug.GetDebugPageId(), 3);
        // The map is ordered by id and ids follow construction order, so the texts arrive as iso,
        // free, debug.
        for (auto& [id, page] : overlay.pages) page(*View());
        ASSERT_EQ(overlay.texts.size(), 3u);
        EXPECT_EQ(overlay.texts[0],
                  "ISO CAMERA DEBUG\npos:(20.00/0.00/20.00)\nlookAt:(0.00/0.00/0.00)\nstep:8 distance:62.00 "
                  "angle:-46.00\nneuler angles:(-46.00/0.00/0.00)");
        ASSERT_EQ(overlay.labels.size(), 1u);
        EXPECT_EQ(overlay.labels[0].first, "LookAt");
        // The label floats 2 units above the look-at point, which is still the origin.
        EXPECT_EQ(overlay.labels[0].second, CMatVector3(0, 2, 0));
        // A search backwards from 0 tests for a prefix. The look-at numbers depend on the terrain
        // pick, so only the text around them is compared.
        EXPECT_EQ(overlay.texts[1].rfind("FREE CAMERA DEBUG\npos:(30.00/40.00/30.00)\nlookAt:(", 0), 0u)
            << overlay.texts[1];
        EXPECT_NE(overlay.texts[1].find(")\neuler angles:(-30.00/0.00/0.00)"), std::string::npos) << overlay.texts[1];
        // The debug page has no ")" after the angles; its lookAt is one unit along the viewing axis.
        EXPECT_EQ(overlay.texts[2],
                  "DEBUG CAMERA DEBUG\npos:(1.00/2.00/3.00)\neuler angles:(-30.00/0.00/0.00\nlookAt:(1.00/2.00/4.00)");
    }
    EXPECT_TRUE(overlay.pages.empty());
    // Without an overlay nothing is registered and nothing breaks.
    IVisDebugOverlay::Set(nullptr);
    CVisFreeCameraController free(View(), "free", {30, 40, 30});
    EXPECT_EQ(free.GetDebugPageId(), 0);
    // Put back before the free controller is destroyed, so its destructor runs with an overlay
    // present and a page id of 0.
    IVisDebugOverlay::Set(&overlay);
}

TEST_F(VisCameraTest, FreeDebugAndScreenshotControllers) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 4.0f; });
    CVisFreeCameraController free(View(), "free", {30, 20, 30});
    // Constructed looking 30° down with its target picked on the ground.
    EXPECT_EQ(free.GetDistance(), 30.0f);
    EXPECT_NEAR(free.GetTarget().y, 4.0f, 1e-4f);
    // From height 20 to the ground at 4 is a drop of 16, and at 30° down that is 16 / tan 30° ≈
    // 27.7 units ahead. The distance of 30 is a start value, not the length of this pick.
    EXPECT_NEAR(free.GetTarget().z, 30.0f + 16.0f / std::tan(0.5235988f), 1e-2f);
    free.SetDistance(-4.0f);
    EXPECT_EQ(free.GetDesiredDistance(), 0.0f);
    free.SetDistance(50.0f);
    SetFrameStep(0.1f);
    free.Update();
    // The first frame covers 0.1 / 0.3 of the 20 units.
    EXPECT_NEAR(free.GetDistance(), 30.0f + 20.0f / 3.0f, 1e-4f);
    for (int i = 0; i < 30; ++i) free.Update();
    EXPECT_NEAR(free.GetDistance(), 50.0f, 1e-3f);
    EXPECT_NEAR((free.GetTarget() - free.GetPosition()).Length(), free.GetDistance(), 1e-3f);

    CVisDebugCameraController debug(View(), "debug", {1, 2, 3});
    debug.SetTarget({50, 50, 50});
    EXPECT_EQ(debug.GetTarget(), CMatVector3());
    debug.Rotate(0.1f, 0.2f, 0.3f, 0);
    // The debug camera subtracts the deltas, the reverse of the look-at controllers, and stores
    // the result as desired angles.
    EXPECT_FLOAT_EQ(debug.GetDesiredAngles()[0], -0.5235988f - 0.1f);
    EXPECT_FLOAT_EQ(debug.GetDesiredAngles()[1], -0.2f);
    debug.SetAngles(3.0f, 0, 0);
    EXPECT_EQ(debug.GetPitch(), 3.0f);  // unclamped
    debug.SetAngles(-0.5235988f, 0, 0);
    debug.Move(0, 10, 5);  // flies straight up and ahead
    // From (1, 2, 3) the full 10 and 5 arrive in y and z: neither the downward pitch nor the
    // pending yaw of −0.2 bends the move.
    EXPECT_FLOAT_EQ(debug.GetDesiredPosition().y, 12.0f);
    EXPECT_FLOAT_EQ(debug.GetDesiredPosition().z, 8.0f);
    SetFrameStep(0.1f);
    debug.Update();
    EXPECT_FLOAT_EQ(debug.GetPosition().y, 12.0f);
    // SetAngles had set the roll to 0, yet Update ends on −0.3, the desired roll left by Rotate.
    EXPECT_FLOAT_EQ(debug.GetRoll(), -0.3f);

    CVisScreenshotCameraController shot(View(), "shot");
    EXPECT_EQ(shot.GetKind(), CVisCameraController::KIND_SCREENSHOT);
    EXPECT_EQ(shot.GetTarget(), CMatVector3(1, 0, 1));
    shot.SetTarget({500, -20, 500});  // neither clamped nor put on the ground
    EXPECT_EQ(shot.GetTarget(), CMatVector3(500, -20, 500));
    shot.SetTarget({1, 0, 1});
    shot.Update();  // straight down, with z as up
    EXPECT_EQ(shot.GetTransform().GetRow(2), CMatVector3(0, -1, 0));
    // Looking straight down is parallel to the y axis. With y as up the cross product would vanish
    // and the rows would lose their unit length.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shot.GetTransform().GetRow(i).Length(), 1.0f, 1e-6f);
    EXPECT_EQ(View()->GetCamera().GetCameraMatrix(), shot.GetTransform());
}

TEST_F(VisCameraTest, IsoCameraShakesAlongItsOwnAxesWhileAShakeRuns) {
    MakeWorld(64, 64, [](uint32_t, uint32_t) { return 0.0f; });
    CVisTime* time = CVisTime::CreateInstance(false);
    time->Update(0.0, 0, 0.0, 10.0f);
    CVisIsoCameraController iso(View(), "iso", {20, 0, 20});
    iso.SetTarget({40, 0, 40});
    SetFrameStep(0.1f);
    iso.Update();
    const CMatMatrix43 still = iso.GetTransform();

    CVisCameraShake::Start(1.0);
    time->Update(0.05, 0, 0.0, 10.0f);
    iso.Update();
    // The amplitude shrinks with the time left: (0.95 · 5 + 2) · sin 0.05 ≈ 0.337. It is applied
    // to both row 0 and row 1, a shift of about 0.48.
    const float swing = float(((1.0 - 0.05) * 5.0 + 2.0) * std::sin(0.05));
    // The frame's own move without the shake, compared on a second camera in the same state.
    CVisIsoCameraController calm(View(), "calm", {20, 0, 20});
    calm.SetTarget({40, 0, 40});
    // The shake is shared by the controllers, so it must stop before the comparison camera
    // updates. That camera then runs two frames, as many as the shaken one did.
    CVisCameraShake::Stop();
    calm.Update();
    calm.Update();
    const CMatMatrix43& m = calm.GetTransform();
    const CMatVector3 expected = m.t + m.GetRow(0) * swing + m.GetRow(1) * swing;
    EXPECT_NEAR(iso.GetPosition().Distance(expected), 0.0f, 1e-3f);
    EXPECT_GT(iso.GetPosition().Distance(still.t), 0.1f);
    CVisTime::DestroyInstance();
}
