/*
 * Samples small hand-built animations and checks the values that come out, along with the segment
 * the sampler caches to get them. A skeleton and an animation are built first, Bind or BindTracks
 * matches tracks to output elements, and Sample then fills a vector of elements and returns a
 * weight. A joint takes two elements, translation then rotation, so the arm of the two-joint
 * skeleton owns elements 2 and 3. The sampler keeps its segment between calls, which is why
 * several tests send a series of times through one sampler. The mixer tests at the end blend poses
 * of one animation by weights sampled from another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DspTestDoubles.h"
#include "SkSampler.h"
#include "SkTestRigs.h"
#include "TestMessageBox.h"

namespace {
// Root and arm give four output elements: 0 and 1 for the root, 2 and 3 for the arm. The tests
// below rely on this numbering when they read out[2] as the arm's translation.
FmtSkeleton TwoJoints() {
    FmtSkeleton s;
    s.joints = {SkTestJoint(-1, 0, 0, 0, 0), SkTestJoint(0, 1, 0, 1, 0)};
    s.records = {{"root", 0, {}}, {"arm", 1, {}}};
    return s;
}

// The arm's translation: x 1 at 0.25 and x 3 (tangent 2) at 0.75.
FmtSka TwoKeys(uint32_t addressMode, uint32_t interpolation) {
    FmtSka ska;
    // The last two numbers are the track's first key and its key count, so they must match the
    // entries in times and keys below.
    ska.tracks = {SkTestTrack("arm", 0, 0, 2)};
    ska.times = {0.25f, 0.75f};
    ska.keys = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{3, 0, 0, 0}, {2, 0, 0, 0}}};
    ska.addressMode = addressMode;
    ska.interpolation = interpolation;
    return ska;
}

// Address modes come first, interpolations second. The two groups are numbered separately, so
// kLoop and kLinear are both 1 and arguments passed in the wrong order would still compile.
constexpr uint32_t kClamp = 0, kLoop = 1, kStep = 0, kLinear = 1, kHermite = 2;
}  // namespace

TEST(SkSampler, SegmentsFollowAddressModeAndInterpolation) {
    const auto skeleton = SkTestSkeleton(TwoJoints());
    struct Case {
        uint32_t mode, interpolation;
        // t0 is the time the segment starts at, and u = (time − t0) × inverseDuration. At time 0.9
        // with t0 0.75 and an inverse duration of 2, u is 0.15 × 2 = 0.3. The looped period is 1,
        // so the gap from 0.75 round to 0.25 lasts 0.5, as long as the one between the keys.
        float time, x, t0, inverseDuration;
    };
    const Case cases[] = {
        // From the 0.75 key to the first key one period on: u = 0.3.
        {kLoop, kLinear, 0.9f, 3.0f - 2.0f * 0.3f, 0.75f, 2.0f},
        {kLoop, kStep, 0.9f, 3.0f, 0.75f, 2.0f},
        // Wrapped before the key search: 1.25 is 0.25.
        {kLoop, kLinear, 1.25f, 1.0f, 0.25f, 2.0f},
        // Negative times wrap forward: −0.1 is 0.9.
        {kLoop, kLinear, -0.1f, 3.0f - 2.0f * 0.3f, 0.75f, 2.0f},
        // Before the first key: from the last key one period back.
        {kLoop, kLinear, 0.0f, 3.0f - 2.0f * 0.5f, -0.25f, 2.0f},
        // Between the keys: G = 0, H = 0.5 × 2, so a = −3, b = 5 at u = 0.5.
        {kLoop, kHermite, 0.5f, (-1.5f + 5.0f) * 0.25f + 1.0f, 0.25f, 2.0f},
        // The held end key, u = 0.15; Hermite goes on along its tangent.
        {kClamp, kLinear, 0.9f, 3.0f, 0.75f, 1.0f},
        {kClamp, kHermite, 0.9f, 3.0f + 2.0f * 0.15f, 0.75f, 1.0f},
        {kClamp, kLinear, 1.5f, 3.0f, 0.75f, 1.0f},
        {kClamp, kLinear, 0.5f, 2.0f, 0.25f, 2.0f},
        // Before the first key the hold ends at it; Hermite runs back along the tangent.
        {kClamp, kHermite, 0.0f, 1.0f, -0.75f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " interpolation " << c.interpolation << " t " << c.time);
        const auto animation = SkTestAnimation(TwoKeys(c.mode, c.interpolation));
        CSkSampler sampler;
        sampler.Bind(animation.get(), *skeleton, false);
        ASSERT_EQ(sampler.GetOutputElementCount(), 4u);
        std::vector<SSkPoseElement> out(4);
        // Without a weight track the returned weight is 1.
        EXPECT_EQ(sampler.Sample(out.data(), c.time), 1.0f);
        EXPECT_NEAR(out[2].v[0], c.x, 1e-5f);
        EXPECT_NEAR(sampler.GetCaches()[0].t0, c.t0, 1e-6f);
        // Compared without a tolerance: the key times are quarters, which floats hold exactly, so
        // the durations 0.5 and 1 and their inverses carry no rounding.
        EXPECT_EQ(sampler.GetCaches()[0].inverseDuration, c.inverseDuration);
    }
}

// The three times fall into three different segments, so a sampler that went on using its cached
// segment after the time had left it would report the previous key. Before the first key the
// cached key is 0xFFFF.
TEST(SkSampler, SegmentIsKeptWhileTheTimeStaysInsideIt) {
    const auto skeleton = SkTestSkeleton(TwoJoints());
    const auto animation = SkTestAnimation(TwoKeys(kLoop, kLinear));
    CSkSampler sampler;
    sampler.Bind(animation.get(), *skeleton, false);
    std::vector<SSkPoseElement> out(4);
    sampler.Sample(out.data(), 0.3f);
    EXPECT_EQ(sampler.GetCaches()[0].key, 0u);
    sampler.Sample(out.data(), 0.8f);
    EXPECT_EQ(sampler.GetCaches()[0].key, 1u);
    sampler.Sample(out.data(), 0.1f);
    EXPECT_EQ(sampler.GetCaches()[0].key, 0xFFFFu);
}

// One sampler takes the whole list of times, so the segment left by one time is the starting state
// for the next. FindKey is the reference: whatever shortcut the sampler takes from its cached
// segment must end at the same key.
TEST(SkSampler, SegmentKeyIsWhatTheKeySearchFindsWhereverTheTimeGoes) {
    const auto skeleton = SkTestSkeleton(TwoJoints());
    FmtSka ska;
    ska.tracks = {SkTestTrack("arm", 0, 0, 5)};
    // Two keys at one time: the span between them holds no time.
    ska.times = {0.1f, 0.2f, 0.2f, 0.45f, 0.7f};
    ska.keys = {{{1, 0, 0, 0}, {}}, {{2, 0, 0, 0}, {}}, {{3, 0, 0, 0}, {}}, {{4, 0, 0, 0}, {}}, {{5, 0, 0, 0}, {}}};
    ska.addressMode = kLoop;
    ska.interpolation = kLinear;
    const auto animation = SkTestAnimation(ska);
    CSkSampler sampler;
    sampler.Bind(animation.get(), *skeleton, false);
    std::vector<float> times;
    // Small steps forward over every key and round the loop, then jumps over keys, backwards and round.
    for (int k = 0; k < 40; ++k) times.push_back(std::fmod(0.013f + 0.05f * float(k), 1.0f));
    for (float t : {0.15f, 0.6f, 0.65f, 0.05f, 0.75f, 0.3f, 0.99f, 0.12f, 0.5f}) times.push_back(t);
    std::vector<SSkPoseElement> out(4);
    for (float t : times) {
        sampler.Sample(out.data(), t);
        // The times stay within 0 to 1, so they can go to FindKey unwrapped. A negative result
        // means a time before the first key, which the cache holds as 0xFFFF.
        const int key = animation->FindKey(t, 0);
        EXPECT_EQ(sampler.GetCaches()[0].key, key < 0 ? 0xFFFFu : uint32_t(key)) << "time " << t;
    }
}

TEST(SkSampler, ClampHoldOfTheFirstKeyEndsAtThatKey) {
    const auto skeleton = SkTestSkeleton(TwoJoints());
    FmtSka ska = TwoKeys(kClamp, kHermite);
    // A first tangent other than 0 makes the run backwards visible: 0.125 lies 0.125 before the
    // key at 0.25, so x is 1 − 4 × 0.125 = 0.5.
    ska.keys[0].tangent = {4, 0, 0, 0};
    const auto animation = SkTestAnimation(ska);
    CSkSampler sampler;
    sampler.Bind(animation.get(), *skeleton, false);  // set up at time 0, before the first key
    std::vector<SSkPoseElement> out(4);
    sampler.Sample(out.data(), 0.125f);
    EXPECT_FLOAT_EQ(out[2].v[0], 1.0f - 4.0f * 0.125f);
    // Past the first key the segment between the keys takes over.
    sampler.Sample(out.data(), 0.5f);
    EXPECT_EQ(sampler.GetCaches()[0].key, 0u);
    EXPECT_EQ(sampler.GetCaches()[0].t0, 0.25f);
}

TEST(SkSampler, WeightTrackIsReturnedAndNotWritten) {
    const auto skeleton = SkTestSkeleton(TwoJoints());
    FmtSka ska = TwoKeys(kClamp, kLinear);
    // This track starts at key 2, behind the arm's two keys, and has one key. Its id makes Bind
    // take it as the weight track instead of looking for a joint.
    ska.tracks.push_back(FmtSkaTrack{2, 1, 0, 0x16C2CE77u});
    ska.times.push_back(0.0f);
    // Just the x component is the weight. The nines would show up if the key were written to the
    // pose or another component were read.
    ska.keys.push_back({{0.4f, 9, 9, 9}, {}});
    const auto animation = SkTestAnimation(ska);
    CSkSampler sampler;
    sampler.Bind(animation.get(), *skeleton, false);
    // The cache count covers pose tracks alone; the weight's cache sits right behind them, here at
    // index 1.
    EXPECT_EQ(sampler.GetCacheCount(), 1u);
    EXPECT_EQ(sampler.GetWeightCache(), 1);
    std::vector<SSkPoseElement> out(4);
    EXPECT_FLOAT_EQ(sampler.Sample(out.data(), 0.6f), 0.4f);
    EXPECT_EQ(out[0].v[0], 0.0f);
}

// Of four tracks two fit: the root's rotation is element 1 and the arm's translation element 2, so
// the first element is 1 and the span 2. Relative binding numbers the output from that first
// element, which moves both values down by one.
TEST(SkSampler, BindsOnlyTracksThatFitTheSkeleton) {
    const auto skeleton = SkTestSkeleton(TwoJoints());
    CTestLog log;
    FmtSka ska;
    // A rotation of the root, a track of an unknown joint, the arm's translation and a slot past the joint.
    ska.tracks = {SkTestTrack("root", 1, 0, 1), SkTestTrack("tail", 0, 1, 1), SkTestTrack("arm", 0, 2, 1),
                  SkTestTrack("arm", 2, 3, 1)};
    ska.times = {0, 0, 0, 0};
    ska.keys = {{{1, 2, 3, 4}, {}}, {{5, 5, 5, 5}, {}}, {{6, 7, 8, 0}, {}}, {{9, 9, 9, 9}, {}}};
    const auto animation = SkTestAnimation(ska);
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        CSkSampler sampler;
        sampler.Bind(animation.get(), *skeleton, relative);
        ASSERT_EQ(sampler.GetCacheCount(), 2u);
        EXPECT_EQ(sampler.GetOutputElementCount(), 4u);
        EXPECT_EQ(sampler.GetFirstElement(), 1u);
        EXPECT_EQ(sampler.GetElementSpan(), 2u);
        // Five elements, one more than the skeleton has: slot 2 of the arm would be element 2 × 1
        // + 2 = 4, and a write there has to land inside the vector to be noticed.
        std::vector<SSkPoseElement> out(5);
        sampler.Sample(out.data(), 0.5f);
        const uint32_t shift = relative ? 1 : 0;
        EXPECT_EQ(out[1 - shift].v[3], 4.0f);
        EXPECT_EQ(out[2 - shift].v[1], 7.0f);
        EXPECT_EQ(out[4].v[0], 0.0f);  // the bad slot's element
    }
    // Counted here, before the further binds below, so that the log covers just the two rounds of
    // the loop.
    int warnings = 0;
    for (const std::string& line : log.Lines()) warnings += line.find("CSkSampler::Bind") != std::string::npos;
    EXPECT_EQ(warnings, 2);  // once per bind

    // Nothing of the skeleton: the sampler yields nothing, also after an earlier binding.
    FmtSka other;
    other.tracks = {SkTestTrack("tail", 0, 0, 1)};
    other.times = {0};
    other.keys = {{}};
    const auto unrelated = SkTestAnimation(other);
    CSkSampler sampler;
    sampler.Bind(animation.get(), *skeleton, false);
    sampler.Bind(unrelated.get(), *skeleton, false);
    EXPECT_EQ(sampler.GetOutputElementCount(), 0u);
    EXPECT_EQ(sampler.GetCacheCount(), 0u);
    // Binding null also clears the sampler; a weight cache of −1 means there is none.
    sampler.Bind(nullptr, *skeleton, false);
    EXPECT_EQ(sampler.GetOutputElementCount(), 0u);
    EXPECT_EQ(sampler.GetWeightCache(), -1);
}

TEST(SkSampler, UnknownAddressModeIsReportedAndWritesNothing) {
    const auto skeleton = SkTestSkeleton(TwoJoints());
    const auto animation = SkTestAnimation(TwoKeys(7, kLinear));
    TestMessageBoxRecorder boxes;
    CSkSampler sampler;
    sampler.Bind(animation.get(), *skeleton, false);
    // Checked before Sample is called, which pins the report to Bind.
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("Unknown address mode in animation."), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find("SkSampler"), std::string::npos);
    std::vector<SSkPoseElement> out(4);
    sampler.Sample(out.data(), 0.5f);
    EXPECT_EQ(out[2].v[0], 0.0f);
}

// BindTracks takes no skeleton, so the arm's track writes element 0 and not element 2. Three
// elements are asked for and counted although the animation has one track. Starting at 5, past
// that track, leaves no cache.
TEST(SkSampler, BindTracksNumbersOutputFromZero) {
    const auto animation = SkTestAnimation(TwoKeys(kClamp, kStep));
    CSkSampler sampler;
    sampler.BindTracks(animation.get(), 0, 3);
    EXPECT_EQ(sampler.GetCacheCount(), 1u);
    EXPECT_EQ(sampler.GetOutputElementCount(), 3u);
    EXPECT_EQ(sampler.GetElementSpan(), 3u);
    std::vector<SSkPoseElement> out(3);
    sampler.Sample(out.data(), 1.0f);
    EXPECT_EQ(out[0].v[0], 3.0f);
    sampler.BindTracks(animation.get(), 5, 2);
    EXPECT_EQ(sampler.GetCacheCount(), 0u);
}

namespace {
// A pose library of three poses (ids 10, 20, 30 at times 0, 0.5, 1) of the arm's translation x 1, 2, 4, and a
// weight animation whose one track drives ids 10 (x), 20 (y) and 30 (z).
struct PoseRig {
    std::unique_ptr<CSkSkeleton> skeleton = SkTestSkeleton(TwoJoints());
    std::unique_ptr<CSkAnimation> poses, weights;
    // poseCount is set apart from the three ids, so a rig with a count of 1 still lists ids 20 and
    // 30 but has one pose.
    PoseRig(uint32_t poseCount, std::array<float, 4> w) {
        FmtSka lib;
        lib.tracks = {SkTestTrack("arm", 0, 0, 3)};
        lib.times = {0.0f, 0.5f, 1.0f};
        lib.keys = {{{1, 0, 0, 0}, {}}, {{2, 0, 0, 0}, {}}, {{4, 0, 0, 0}, {}}};
        lib.addressMode = kClamp;
        lib.interpolation = kLinear;
        lib.poseCount = poseCount;
        lib.poseIds = {10, 20, 30};
        poses = SkTestAnimation(lib);
        FmtSka mix;
        // The id field packs four pose ids, one byte each, with the lowest byte belonging to the
        // weight key's x. The top byte, 99, goes with w and matches no pose in the library.
        mix.tracks = {FmtSkaTrack{0, 1, 0, 10u | 20u << 8 | 30u << 16 | 99u << 24}};
        mix.times = {0.0f};
        mix.keys = {{w, {}}};
        mix.interpolation = kStep;
        weights = SkTestAnimation(mix);
    }
};
}  // namespace

// The weights 1, 0 and 3 add up to 4 and become 0.25, 0 and 0.75, giving x = 0.25 + 3 = 3.25. The
// 5 belongs to id 99 and must stay out of the sum, which would otherwise be 9.
TEST(SkPoseMixer, MixIsNormalisedAndSkipsZeroWeights) {
    PoseRig rig(3, {1.0f, 0.0f, 3.0f, 5.0f});
    CSkPoseMixer mixer;
    mixer.Setup(rig.poses.get(), rig.weights.get(), *rig.skeleton);
    ASSERT_EQ(mixer.GetPoseCount(), 3u);  // id 99 names no pose
    EXPECT_EQ(mixer.GetElementCount(), 4u);
    EXPECT_EQ(mixer.GetFirstElement(), 2u);
    EXPECT_EQ(mixer.GetElementSpan(), 1u);
    // For each pose, the component of the weight key that drives it.
    EXPECT_EQ(mixer.GetPoseComponents(), (std::vector<int32_t>{0, 1, 2}));
    std::vector<SSkPoseElement> out(4);
    out[1].v[0] = 7.0f;
    EXPECT_FLOAT_EQ(mixer.Evaluate(out.data(), 0.0f), 1.0f);
    EXPECT_FALSE(mixer.WasEmpty());
    EXPECT_FLOAT_EQ(out[2].v[0], 0.25f * 1.0f + 0.75f * 4.0f);
    EXPECT_EQ(out[1].v[0], 7.0f);  // outside the range
}

// Weights 1 and −1 cancel, and a sum of 0 cannot be divided by, so Evaluate returns 0 and leaves
// the output as it was. A lone pose has no neighbour to be spaced from and is read at time 0,
// where x is 1; its weight of 2 normalises to 1.
TEST(SkPoseMixer, ZeroWeightSumYieldsNothingAndOnePoseSitsAtTimeZero) {
    PoseRig zero(3, {1.0f, -1.0f, 0.0f, 0.0f});
    CSkPoseMixer mixer;
    mixer.Setup(zero.poses.get(), zero.weights.get(), *zero.skeleton);
    std::vector<SSkPoseElement> out(4);
    out[2].v[0] = 7.0f;
    EXPECT_EQ(mixer.Evaluate(out.data(), 0.0f), 0.0f);
    EXPECT_TRUE(mixer.WasEmpty());
    EXPECT_EQ(out[2].v[0], 7.0f);

    PoseRig single(1, {2.0f, 0.0f, 0.0f, 0.0f});
    mixer.Setup(single.poses.get(), single.weights.get(), *single.skeleton);
    ASSERT_EQ(mixer.GetPoseCount(), 1u);
    mixer.Evaluate(out.data(), 0.0f);
    EXPECT_EQ(out[2].v[0], 1.0f);

    // Without a weight animation Setup leaves the mixer empty, dropping what the previous Setup
    // had put in place.
    mixer.Setup(single.poses.get(), nullptr, *single.skeleton);
    EXPECT_EQ(mixer.GetPoseCount(), 0u);
    EXPECT_EQ(mixer.GetElementCount(), 0u);
}
