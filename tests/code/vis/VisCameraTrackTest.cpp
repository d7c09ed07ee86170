#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "BaseMemoryStream.h"
#include "FsFileSystem.h"
#include "GdEntityTestKit.h"
#include "VisCameraTrack.h"
#include "VisMainTestKit.h"
#include "VisManager.h"

namespace {
void ExpectNear(const CMatVector3& a, const CMatVector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void AddLine(CVisCameraTrack& track) {
    track.AddKeyFrame({0, 0, 0}, 0.8f, 0.0f);
    track.AddKeyFrame({10, 0, 0}, 0.8f, 0.0f);
    track.AddKeyFrame({20, 0, 0}, 0.8f, 0.0f);
}

// A world with one tagged placed entity, and optionally a visual node for it.
class VisCameraTrackWorld : public ::testing::Test {
protected:
    void TearDown() override {
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    VisTestPlaced* Place(const std::string& tag, const CMatVector3& position) {
        VisTestPlaced* entity = VisNewPlaced(CGdEntity::CATEGORY_OBJECT, position.x, position.z);
        game.Admin().AddTag(tag, entity->GetID());
        return entity;
    }
    CVisNode* NodeFor(CGdEntity& entity, const CMatMatrix43& world) {
        CVisManager* manager = CVisManager::GetInstance() ? CVisManager::GetInstance() : CVisManager::CreateInstance();
        auto* node = new CVisNode(nullptr, nullptr);
        node->SetTransform(world);
        manager->GetEntityNodes()[{entity.GetCategory(), entity.GetSubCategory(), entity.GetID()}] = node;
        return node;
    }
    TestGameData game;
};
}  // namespace

TEST(VisCameraTrack, JumpCutPlaysKeyByKeyAndBlendsFieldOfView) {
    CVisCameraTrackJumpCut track;
    EXPECT_EQ(track.GetPosition(1.0f), CMatVector3());
    EXPECT_EQ(track.GetKeyFrameAt(1.0f).fieldOfView, 0.8f);  // no keys: a default key
    track.AddKeyFrame({1, 0, 0}, 0.2f, 0.0f);
    track.AddKeyFrame({2, 0, 0}, 0.4f, 0.0f);
    track.AddKeyFrame({3, 0, 0}, 1.0f, 1.0f);
    track.SetKeyTime(1, 2.0f);
    track.SetKeyTime(2, 5.0f);
    EXPECT_EQ(track.GetDuration(), 5.0f);
    EXPECT_EQ(track.GetPosition(0.5f), CMatVector3(1, 0, 0));
    EXPECT_EQ(track.GetPosition(2.0f), CMatVector3(1, 0, 0));  // the next key's time must be passed
    EXPECT_EQ(track.GetPosition(2.1f), CMatVector3(2, 0, 0));
    const CVisCameraTrack::SKeyFrame half = track.GetKeyFrameAt(3.5f);
    EXPECT_EQ(half.position, CMatVector3(2, 0, 0));
    EXPECT_FLOAT_EQ(half.fieldOfView, 0.7f);
    EXPECT_FLOAT_EQ(half.roll, 0.5f);
    EXPECT_EQ(track.GetPosition(5.0f), CMatVector3(2, 0, 0));
    EXPECT_EQ(track.GetPosition(5.5f), CMatVector3(3, 0, 0));
    EXPECT_FLOAT_EQ(track.GetKeyFrameAt(9.0f).fieldOfView, 1.0f);  // the last key is not blended
    // Restarted late: one key per call.
    track.SelectKey(0);
    EXPECT_EQ(track.GetPosition(9.0f), CMatVector3(2, 0, 0));
    EXPECT_EQ(track.GetPosition(9.0f), CMatVector3(3, 0, 0));
}

TEST(VisCameraTrack, GeneratedKeyTimesPerKind) {
    CVisCameraTrackJumpCut jump;
    CVisCameraTrackFixedPosition fixed;
    CVisCameraTrackInterpolated smooth;
    AddLine(jump);
    AddLine(fixed);
    AddLine(smooth);
    const float jumpTimes[] = {0.0f, 1.0f, 1.1f};  // (10 + 1.0) × 0.1 for the third
    const float fixedTimes[] = {0.0f, 1.0f, 2.1f};  // measured from the first key's position, where all stay
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(jump.GetKeyFrames()[i].time, jumpTimes[i]);
        EXPECT_FLOAT_EQ(fixed.GetKeyFrames()[i].time, fixedTimes[i]);
        EXPECT_EQ(fixed.GetKeyFrames()[i].position, CMatVector3(0, 0, 0));  // the camera stays at the first key
        EXPECT_NEAR(smooth.GetKeyFrames()[i].time, 1.0f * i, 1e-3f);
    }
    EXPECT_FLOAT_EQ(jump.GetDuration(), 1.1f);
    EXPECT_NEAR(smooth.GetDuration(), 2.0f, 1e-3f);
    EXPECT_EQ(fixed.GetPosition(1.05f), CMatVector3(0, 0, 0));
    EXPECT_EQ(fixed.GetPathSpline().GetKeyCount(), 1);
    EXPECT_EQ(jump.GetPathSpline().GetResolution(), 1);
    EXPECT_EQ(fixed.GetPathSpline().GetResolution(), 0);
}

TEST(VisCameraTrack, InterpolatedFollowsThePathInTimeAndAccelerates) {
    CVisCameraTrackInterpolated track;
    track.AddKeyFrame({5, 5, 5}, 0.5f, 0.0f);
    EXPECT_EQ(track.GetPosition(0.0f), CMatVector3());  // one key: no path yet
    EXPECT_EQ(track.GetKeyFrameAt(0.0f).fieldOfView, 0.8f);
    track.AddKeyFrame({15, 5, 5}, 1.0f, 0.0f);
    track.AddKeyFrame({35, 5, 5}, 1.5f, 0.0f);
    ASSERT_EQ(track.GetKeyFrameCount(), 3);
    const float t1 = track.GetKeyFrames()[1].time, t2 = track.GetKeyFrames()[2].time;
    EXPECT_NEAR(t1, 1.0f, 1e-3f);
    EXPECT_NEAR(t2, 3.0f, 1e-3f);
    ExpectNear(track.GetPosition(t1), {15, 5, 5}, 1e-2f);
    ExpectNear(track.GetPosition(2.0f), {25, 5, 5}, 5e-2f);
    ExpectNear(track.GetPosition(t2 - 1e-4f), {35, 5, 5}, 1e-2f);
    // A bend moves later keys' path lengths; each key keeps the length it was given.
    track.AddKeyFrame({35, 5, 25}, 1.5f, 0.0f);
    EXPECT_NEAR(track.GetTimeSpline()->GetKeys()[3].point.y, track.GetPathSpline().GetTotal(), 1e-4f);
    EXPECT_NEAR(track.GetKeyFrameAt(t1).fieldOfView, 1.0f, 1e-3f);

    // Retimed by length: key i's time = factor × path length at key i.
    track.RetimeKeys(0.5f, true);
    const auto& keys = track.GetPathSpline().GetKeys();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(track.GetKeyFrames()[i].time, 0.5f * keys[i].tableValue);
    EXPECT_FLOAT_EQ(track.GetDuration(), 0.5f * track.GetPathSpline().GetTotal());

    // Acceleration: from rest, reaching the second key exactly at its time.
    track.SetAcceleration(1);
    const float T1 = track.GetKeyFrames()[1].time, L1 = track.GetTimeSpline()->GetKeys()[1].point.y;
    EXPECT_FLOAT_EQ(track.GetStartAcceleration(), 2.0f * L1 / (T1 * T1));
    const float t = 0.5f * T1;
    ExpectNear(track.GetPosition(t), track.GetPathSpline().Evaluate(track.GetStartAcceleration() * t * t / 2, true));
    ExpectNear(track.GetPosition(T1 - 1e-5f), track.GetPathSpline().Evaluate(L1, true), 1e-2f);

    // Field of view, roll and position edits go into the splines.
    track.SetKeyFieldOfView(2, 0.3f);
    track.SetKeyTime(1, 4.0f);
    EXPECT_FLOAT_EQ(track.GetKeyFrames()[2].fieldOfView, 0.3f);
    EXPECT_FLOAT_EQ(track.GetKeyFrames()[1].time, 4.0f);
    EXPECT_FLOAT_EQ(track.GetRollSpline()->GetKeys()[1].point.x, 4.0f);
    track.SetKeyPosition(1, {15, 5, 15}, false);
    EXPECT_EQ(track.GetKeyFrames()[1].position, CMatVector3(15, 5, 15));
    EXPECT_FLOAT_EQ(track.GetTimeSpline()->GetKeys()[1].point.y, keys[1].tableValue);
}

TEST(VisCameraTrack, StateRecordsWithAndWithoutVersionAndKeys) {
    CVisCameraTrackJumpCut track;
    track.AssignScriptTag("ab");
    track.SetRelativeRotation(1);
    track.AddKeyFrame({1, 2, 3}, 0.8f, 0.0f);  // no entity carries the tag: the frame is the identity
    track.AddKeyFrame({4, 5, 6}, 0.8f, 0.0f);
    CBaseMemoryStreamOutput state, saved;
    track.WriteState(state);
    track.SaveState(saved);
    EXPECT_EQ(state.GetSize(), 4u + 2 + 12);
    ASSERT_EQ(saved.GetSize(), 52u);
    const uint8_t* b = saved.GetData();
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(std::memcmp(b + 1, state.GetData(), state.GetSize()), 0);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(std::memcmp(b + 5, "ab", 2), 0);
    EXPECT_EQ(b[19], 2);  // key count
    float values[8];
    std::memcpy(values, b + 20, sizeof values);
    const CVisCameraTrack::SKeyFrame& second = track.GetKeyFrames()[1];
    EXPECT_EQ(values[0], -1.0f);  // (−v)·R + T with the identity frame
    EXPECT_EQ(values[4], second.position.x);
    EXPECT_EQ(values[7], second.time);
}

TEST_F(VisCameraTrackWorld, ToWorldUsesTheNodeTheEntityOrTheLastFrame) {
    VisTestPlaced* entity = Place("cam", {100, 0, 200});
    CVisCameraTrackJumpCut track;
    track.AssignScriptTag("cam");
    // No visual node: the entity's own transform.
    CMatVector3 v(1, 2, 3);
    track.ToWorld(v);
    ExpectNear(v, CMatVector3(100, 0, 200) - CMatVector3(1, 2, 3));
    // With a node: its world transform, turned with the entity when relative rotation is set.
    CMatMatrix43 world;
    world.SetRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});  // a quarter turn about y
    world.t = {10, 20, 30};
    NodeFor(*entity, world);
    track.SetRelativeRotation(1);
    v = {1, 2, 3};
    track.ToWorld(v);
    ExpectNear(v, {10 - 3, 20 - 2, 30 + 1});
    track.SetRelativeRotation(0);
    v = {1, 2, 3};
    track.ToWorld(v);
    ExpectNear(v, {9, 18, 27});
    // The tag gone: the last frame stays.
    game.Admin().RemoveTag("cam");
    v = {0, 0, 0};
    track.ToWorld(v);
    ExpectNear(v, {10, 20, 30});
    // Untagged: unchanged.
    track.AssignScriptTag("");
    v = {1, 2, 3};
    track.ToWorld(v);
    EXPECT_EQ(v, CMatVector3(1, 2, 3));
}

TEST_F(VisCameraTrackWorld, ScriptTagsRebuildKeysAndTheTagTrackFollowsTheEntity) {
    Place("cam", {100, 0, 200});
    CVisCameraTrackJumpCut track;
    track.AddKeyFrame({1, 0, 1}, 0.8f, 0.0f);
    track.AddKeyFrame({2, 0, 2}, 0.8f, 0.0f);
    track.SetScriptTag("");  // the same tag: nothing
    EXPECT_EQ(track.GetKeyFrames()[0].position, CMatVector3(1, 0, 1));
    track.SetScriptTag("cam");
    EXPECT_EQ(track.GetScriptTag(), "cam");
    ExpectNear(track.GetKeyFrames()[1].position, {98, 0, 198});
    ExpectNear(track.GetPathSpline().GetKeys()[1].point, {98, 0, 198});
    ExpectNear(track.GetKeyPosition(1), {2, 0, 2});  // through the frame once more

    CVisCameraTrackScriptTag follow;
    EXPECT_EQ(follow.GetPosition(0.0f), CMatVector3());
    follow.AssignScriptTag("cam");
    EXPECT_EQ(follow.GetPosition(0.0f), CMatVector3(100, 0, 200));
    EXPECT_EQ(follow.GetKeyFrameAt(3.0f).position, CMatVector3(100, 0, 200));
    follow.AddKeyFrame({1, 1, 1}, 0.8f, 0.0f);
    EXPECT_EQ(follow.GetKeyFrameCount(), 0);
}
