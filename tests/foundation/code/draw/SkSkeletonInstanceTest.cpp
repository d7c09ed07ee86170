/*
 * Builds skeletons, poses and animation trees in memory and compares the joint and skin matrices
 * that come out with values worked out by hand or by plain reference code. SetAnimationTree turns
 * the leaves of a tree into samplers, Animate evaluates the tree on an evaluation stack shared
 * between instances and composes the matrices, and BuildMatrices packs the skin matrices into
 * constants. Trees link nodes by address, so nodes and animations have to outlive the instance's
 * use of them. The later tests call the skinning routines directly, checking the scalar and vector
 * forms against expected positions, against each other and against a reference, and finally which
 * one the driver table selects.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DspTestDoubles.h"
#include "SkSkeletonInstance.h"
#include "SkSkinInfo.h"
#include "SkTestRigs.h"

namespace {
// root at the origin, arm at (0, 1, 0) under it, hand at (0, 2, 0) under the arm.
FmtSkeleton Chain() {
    // The positions are in model space, not relative to the parent: the hand's bind height of 2 is
    // one unit above the arm's 1.
    FmtSkeleton s;
    s.joints = {SkTestJoint(-1, 0, 0, 0, 0), SkTestJoint(0, 1, 0, 1, 0), SkTestJoint(1, 2, 0, 2, 0)};
    s.records = {{"root", 0, {}}, {"arm", 1, {}}, {"hand", 2, {}}};
    return s;
}

struct JointKey {
    const char* joint;
    std::array<float, 4> translation;
    // The default is the identity quaternion, ordered x, y, z, w, so a key that names just a
    // translation leaves its joint unturned.
    std::array<float, 4> rotation{0, 0, 0, 1};
};

// A held pose: one translation and one rotation track per joint, and the weight track when alpha ≥ 0.
std::unique_ptr<CSkAnimation> Pose(const std::vector<JointKey>& joints, float alpha = -1.0f) {
    FmtSka ska;
    // Step interpolation: the single key of a track is held at whatever time the leaf is sampled.
    ska.interpolation = 0;
    for (const JointKey& j : joints) {
        // times.size() is read before the key is appended, so it is the index of the key about to
        // be added. The first joint gets keys 0 and 1, the second keys 2 and 3. Appending the key
        // first would point the track one too far.
        ska.tracks.push_back(SkTestTrack(j.joint, 0, uint32_t(ska.times.size()), 1));
        ska.times.push_back(0.0f);
        ska.keys.push_back({j.translation, {}});
        ska.tracks.push_back(SkTestTrack(j.joint, 1, uint32_t(ska.times.size()), 1));
        ska.times.push_back(0.0f);
        ska.keys.push_back({j.rotation, {}});
    }
    if (alpha >= 0.0f) {
        ska.tracks.push_back(FmtSkaTrack{uint32_t(ska.times.size()), 1, 0, 0x16C2CE77u});
        ska.times.push_back(0.0f);
        ska.keys.push_back({{alpha, 0, 0, 0}, {}});
    }
    return SkTestAnimation(ska);
}

// For a leaf, parameter is the time to sample at. The node keeps a plain pointer, so the animation
// must stay alive while the tree is in use.
CSkAnimNode Leaf(const CSkAnimation* a, float time = 0.0f) {
    CSkAnimNode n;
    n.kind = CSkAnimNode::Sample;
    n.animationA = a;
    n.parameter = time;
    return n;
}
// For a blend, parameter is the factor of the right side. The children are stored by address and
// must not move afterwards.
CSkAnimNode Inner(uint32_t kind, CSkAnimNode* left, CSkAnimNode* right, float parameter = 0.0f) {
    CSkAnimNode n;
    n.kind = kind;
    n.left = left;
    n.right = right;
    n.parameter = parameter;
    return n;
}

// Matrices act on row vectors, so the translation is row 3.
CMatVector3 Translation(const CMatMatrix44& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// Checks the three columns that affect a position, translation row included; the fourth column is
// not looked at.
void ExpectIdentity(const CMatMatrix44& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f) << r << "," << c;
}
}  // namespace

TEST(SkSkeletonInstance, WithoutATreeItIsInTheBindPoseWithTheTrueInverse) {
    FmtSkeleton s = Chain();
    // A scaled joint matrix: the inverse is not its transpose over the determinant.
    s.joints[1].rows = {2, 0, 0, 0, 2, 0, 0, 0, 2, -2, 0, 0};
    const auto skeleton = SkTestSkeleton(s);
    CSkSkeletonInstance instance(skeleton.get());
    // One more joint matrix than joints: entry 0 is the model matrix and joint j sits at j + 1.
    // Skin matrices have no such extra entry, so joint j is at j.
    ASSERT_EQ(instance.GetJointMatrices().size(), 4u);
    ASSERT_EQ(instance.GetSkinMatrices().size(), 3u);
    const CMatMatrix44& arm = instance.GetJointMatrices()[2];
    // The stored matrix maps x to 2x − 2. Its inverse maps x to 0.5x + 1, hence the scale of 0.5
    // and the translation of 1.
    EXPECT_FLOAT_EQ(arm.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(arm.m[1][1], 0.5f);
    EXPECT_FLOAT_EQ(Translation(arm).x, 1.0f);
    EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[3]).y, 2.0f);
    // In the bind pose the stored matrix and its inverse cancel, also for the scaled arm, so
    // skinning would move nothing.
    for (const CMatMatrix44& m : instance.GetSkinMatrices()) ExpectIdentity(m);
    // A tree whose leaves all yield nothing is the same.
    const auto unrelated = Pose({{"tail", {1, 1, 1, 0}}});
    CSkAnimNode leaf = Leaf(unrelated.get());
    instance.SetAnimationTree(&leaf);
    instance.Animate();
    EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[2]).x, 1.0f);
    for (const CMatMatrix44& m : instance.GetSkinMatrices()) ExpectIdentity(m);
}

TEST(SkSkeletonInstance, RootJointComposesWithTheModelMatrixAndChildrenWithTheirParent) {
    FmtSkeleton s = Chain();
    // The model matrix moves everything by 100 in x, which tells a root joint that composes with
    // it from one that ignores it.
    s.root = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
    const auto skeleton = SkTestSkeleton(s);
    // A quarter turn about y (x → z) at the root; the arm one unit up, the hand one along x, unturned.
    const float h = std::sqrt(0.5f);
    const auto pose =
        Pose({{"root", {1, 0, 0, 0}, {0, h, 0, h}}, {"arm", {0, 1, 0, 0}}, {"hand", {1, 0, 0, 0}}});
    CSkSkeletonInstance instance(skeleton.get());
    CSkAnimNode leaf = Leaf(pose.get());
    instance.SetAnimationTree(&leaf);
    instance.Animate();
    const CMatMatrix44& root = instance.GetJointMatrices()[1];
    EXPECT_NEAR(root.m[0][2], 1.0f, 1e-6f);
    EXPECT_NEAR(root.m[2][0], -1.0f, 1e-6f);
    // The root's own 1 plus the model matrix's 100.
    EXPECT_NEAR(Translation(root).x, 101.0f, 1e-5f);
    // The hand's (1, 0, 0) turns with the root into (0, 0, 1).
    const CMatVector3 hand = Translation(instance.GetJointMatrices()[3]);
    // From the root at (101, 0, 0), the arm adds (0, 1, 0), which a turn about y leaves alone, and
    // the hand adds its turned (0, 0, 1), giving (101, 1, 1).
    EXPECT_NEAR(hand.x, 101.0f, 1e-5f);
    EXPECT_NEAR(hand.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hand.z, 1.0f, 1e-5f);
    // Skin matrix: skeleton matrix first (hand's −2 in y), then the world matrix.
    const CMatMatrix44& skin = instance.GetSkinMatrices()[2];
    EXPECT_NEAR(Translation(skin).x, 101.0f, 1e-5f);
    EXPECT_NEAR(Translation(skin).y, -1.0f, 1e-5f);

    // Has to follow Animate, because it packs the skin matrices that Animate made.
    instance.BuildMatrices();
    const float* c = instance.GetSkinConstants()[2].v;
    // The constants hold the matrix transposed, three rows of four floats, each being one column
    // with its translation last. The fourth column is dropped. Nothing is computed on the way, so
    // the comparison is exact.
    const float expected[12] = {skin.m[0][0], skin.m[1][0], skin.m[2][0], skin.m[3][0],
                                skin.m[0][1], skin.m[1][1], skin.m[2][1], skin.m[3][1],
                                skin.m[0][2], skin.m[1][2], skin.m[2][2], skin.m[3][2]};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c[i], expected[i]) << i;
    EXPECT_NEAR(c[2], -1.0f, 1e-6f);  // R20: column 0 of the turn
}

// The right side's own weight multiplies the blend factor: 0.5 × 0.5 = 0.25 moves the root from
// 1.5 a quarter of the way to 2.5, to 1.75. A joint the left does not set has nothing to blend
// with and is taken from the right in full, even at a factor of 0.
TEST(SkSkeletonInstance, BlendUsesTheRightWeightAndTakesUnsetJointsWhole) {
    const auto skeleton = SkTestSkeleton(Chain());
    const auto left = Pose({{"root", {1.5f, 0, 0, 0}}});
    const auto right = Pose({{"root", {2.5f, 0, 0, 0}}, {"arm", {0, 7, 0, 0}}});
    const auto halfRight = Pose({{"root", {2.5f, 0, 0, 0}}}, 0.5f);
    struct Case {
        const CSkAnimation* right;
        float parameter, rootX;
    };
    const Case cases[] = {{right.get(), 0.5f, 2.0f}, {halfRight.get(), 0.5f, 1.5f + 0.25f}, {right.get(), 0.0f, 1.5f}};
    for (const Case& c : cases) {
        CSkSkeletonInstance instance(skeleton.get());
        CSkAnimNode l = Leaf(left.get()), r = Leaf(c.right);
        CSkAnimNode blend = Inner(CSkAnimNode::Blend, &l, &r, c.parameter);
        instance.SetAnimationTree(&blend);
        instance.Animate();
        EXPECT_NEAR(Translation(instance.GetJointMatrices()[1]).x, c.rootX, 1e-6f);
        if (c.right == right.get()) {  // unset on the left: the right's arm whatever the factor
            EXPECT_NEAR(Translation(instance.GetJointMatrices()[2]).y, 7.0f, 1e-6f);
        }
    }
}

// The right pose's range starts at element 1, in the middle of the root. Blending from there in
// pairs would match rotations with the next joint's translation, so the walk has to keep to whole
// joints. A joint with a rotation but no translation counts as unset.
TEST(SkSkeletonInstance, BlendWalksWholeJointsWhenTheRightStartsAtARotation) {
    const auto skeleton = SkTestSkeleton(Chain());
    const auto left = Pose({{"root", {1, 0, 0, 0}}, {"arm", {0, 1, 0, 0}}});
    // The root's rotation only (elements 1 to 3 written): the root stays unset on the right.
    const float h = std::sqrt(0.5f);
    FmtSka ska;
    ska.interpolation = 0;
    ska.tracks = {SkTestTrack("root", 1, 0, 1), SkTestTrack("arm", 0, 1, 1), SkTestTrack("arm", 1, 2, 1)};
    ska.times = {0, 0, 0};
    ska.keys = {{{0, h, 0, h}, {}}, {{0, 3, 0, 0}, {}}, {{0, 0, 0, 1}, {}}};
    const auto right = SkTestAnimation(ska);
    CSkSkeletonInstance instance(skeleton.get());
    CSkAnimNode l = Leaf(left.get()), r = Leaf(right.get());
    CSkAnimNode blend = Inner(CSkAnimNode::Blend, &l, &r, 0.5f);
    instance.SetAnimationTree(&blend);
    instance.Animate();
    // The root keeps the left's pose, unturned; the arm is blended.
    CMatMatrix44 root = instance.GetJointMatrices()[1];
    // Clears the translation in a copy, so that the identity check below tests the turn alone.
    root.m[3][0] = 0.0f;
    ExpectIdentity(root);
    EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[1]).x, 1.0f);
    // Halfway between the left's 1 and the right's 3.
    EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[2]).y, 2.0f);
}

// Samplers are laid out in the order of the leaves, and evaluation walks along that list. A
// subtree that yields nothing must still use up its samplers; otherwise the next leaf would sample
// the animation without matching joints and the result would be the bind pose.
TEST(SkSkeletonInstance, ChooseConsumesTheSamplersOfAnEmptyLeftSubtree) {
    const auto skeleton = SkTestSkeleton(Chain());
    const auto nothing = Pose({{"tail", {9, 9, 9, 0}}});
    const auto a = Pose({{"root", {3, 0, 0, 0}}});
    const auto b = Pose({{"root", {4, 0, 0, 0}}});
    // Both kinds must behave alike here: take the left if it yields a pose, else the right.
    for (uint32_t kind : {uint32_t(CSkAnimNode::Choose), uint32_t(CSkAnimNode::ChooseB)}) {
        CSkSkeletonInstance instance(skeleton.get());
        CSkAnimNode empty = Leaf(nothing.get()), la = Leaf(a.get()), lb = Leaf(b.get());
        CSkAnimNode link = Inner(CSkAnimNode::Link, &empty, nullptr);
        CSkAnimNode inner = Inner(kind, &link, &la);
        // The inner node's left is empty, so it falls through to a's leaf. The root then finds a
        // pose on its left and leaves b's leaf unused.
        CSkAnimNode root = Inner(kind, &inner, &lb);
        instance.SetAnimationTree(&root);
        ASSERT_EQ(instance.GetSamplers().size(), 3u);
        EXPECT_EQ(instance.GetSamplers()[0].GetAnimation(), nothing.get());
        EXPECT_EQ(instance.GetSamplers()[1].GetAnimation(), a.get());
        instance.Animate();
        // The left yields a's pose, b's is dropped.
        EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[1]).x, 3.0f);
        // A top of −1 means the shared stack is empty again. A pose left behind would take away
        // room from the next evaluation.
        EXPECT_EQ(CSkEvalStack::Get().GetTop(), -1);
    }
}

TEST(SkSkeletonInstance, UnsetJointsTakeTheBindPoseAndChildrenComposeFromIt) {
    const auto skeleton = SkTestSkeleton(Chain());
    // The arm is left out between two joints that are set, so the hand must compose with a parent
    // that comes from the bind pose.
    const auto pose = Pose({{"root", {5, 0, 0, 0}}, {"hand", {0, 1, 0, 0}}});
    CSkSkeletonInstance instance(skeleton.get());
    CSkAnimNode leaf = Leaf(pose.get());
    instance.SetAnimationTree(&leaf);
    instance.Animate();
    const CMatMatrix44& arm = instance.GetJointMatrices()[2];
    EXPECT_FLOAT_EQ(Translation(arm).y, 1.0f);
    // The root has moved to x = 5, yet the arm stays at 0: an unset joint takes its bind position
    // in model space and does not follow its parent.
    EXPECT_FLOAT_EQ(Translation(arm).x, 0.0f);
    ExpectIdentity(instance.GetSkinMatrices()[1]);
    // The hand's own 1 on top of the arm's bind height of 1.
    EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[3]).y, 2.0f);
    for (const CMatMatrix44& m : instance.GetJointMatrices())
        for (int i = 0; i < 16; ++i) EXPECT_FALSE(std::isnan(m.m[i / 4][i % 4]));
}

// The first instance writes all three joints, the second one just the root. Values left over from
// the first would put the second's arm at y = 3 and its hand at 7, in place of the bind heights 1
// and 2.
TEST(SkSkeletonInstance, AJointThePoseLeavesOutIsUnsetWhateverWasEvaluatedBefore) {
    const auto skeleton = SkTestSkeleton(Chain());
    const auto whole = Pose({{"root", {5, 0, 0, 0}}, {"arm", {0, 3, 0, 0}}, {"hand", {0, 4, 0, 0}}});
    const auto rootOnly = Pose({{"root", {6, 0, 0, 0}}});
    CSkSkeletonInstance first(skeleton.get()), second(skeleton.get());
    CSkAnimNode wholeLeaf = Leaf(whole.get()), rootLeaf = Leaf(rootOnly.get());
    first.SetAnimationTree(&wholeLeaf);
    first.Animate();
    // The evaluation stack is shared: the second pose must not keep what the first one wrote.
    second.SetAnimationTree(&rootLeaf);
    second.Animate();
    EXPECT_FLOAT_EQ(Translation(second.GetJointMatrices()[1]).x, 6.0f);
    EXPECT_FLOAT_EQ(Translation(second.GetJointMatrices()[2]).y, 1.0f);
    EXPECT_FLOAT_EQ(Translation(second.GetJointMatrices()[3]).y, 2.0f);
    ExpectIdentity(second.GetSkinMatrices()[1]);
    ExpectIdentity(second.GetSkinMatrices()[2]);
}

// Recomputes the matrices one joint at a time and asks for exact equality, so rotations worked out
// in groups must neither land on the wrong joint nor differ in rounding.
TEST(SkSkeletonInstance, EveryJointComposesItsOwnRotationWithItsOwnParent) {
    // More joints than the rotations computed at once, branching, not in parent order after the first.
    static const char* const kNames[6] = {"j0", "j1", "j2", "j3", "j4", "j5"};
    // Joint 3 goes back to joint 0 and joint 5 to joint 2, so taking the previous joint as the
    // parent would give wrong matrices. Parents still come before their children, as the instance
    // requires.
    const int32_t parents[6] = {-1, 0, 1, 0, 3, 2};
    FmtSkeleton s;
    for (int j = 0; j < 6; ++j) {
        s.joints.push_back(SkTestJoint(parents[j], uint32_t(j), 0.5f * float(j), 1.0f, -0.25f * float(j)));
        s.records.push_back({kNames[j], uint32_t(j), {}});
    }
    s.root = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -2, 1, 1};
    const auto skeleton = SkTestSkeleton(s);
    // Unnormalised turns about different axes; joint 5 has the zero quaternion, no turn.
    const std::array<float, 4> turns[6] = {{0.3f, 0, 0, 1},         {0, 0.8f, 0, 0.6f}, {0, 0, 2, 1},
                                           {1, 1, 0, 1},            {0.2f, -0.5f, 0.7f, -1}, {0, 0, 0, 0}};
    std::vector<JointKey> keys;
    for (int j = 0; j < 6; ++j) keys.push_back({kNames[j], {0.1f * float(j), 1, 0.2f, 0}, turns[j]});
    const auto pose = Pose(keys);
    CSkSkeletonInstance instance(skeleton.get());
    CSkAnimNode leaf = Leaf(pose.get());
    instance.SetAnimationTree(&leaf);
    instance.Animate();
    // Laid out like the joint matrices, with the model matrix first. A parent of −1 therefore
    // becomes index 0, and joint 5, whose parent is 2, reads entry 3.
    std::vector<CMatMatrix44> world(7);
    world[0] = instance.GetJointMatrices()[0];
    for (int j = 0; j < 6; ++j) {
        CMatMatrix44 local = SkMatrixFromQuaternion(turns[j].data());
        for (int c = 0; c < 3; ++c) local.m[3][c] = keys[size_t(j)].translation[size_t(c)];
        // Row vectors put the local matrix on the left. The parent's entry has been filled by
        // then, since parents have lower numbers.
        world[size_t(j) + 1] = SkMatrixMultiply(local, world[size_t(parents[j] + 1)]);
        EXPECT_EQ(instance.GetJointMatrices()[size_t(j) + 1], world[size_t(j) + 1]) << "joint " << j;
        EXPECT_EQ(instance.GetSkinMatrices()[size_t(j)],
                  SkMatrixMultiply(skeleton->GetMatrices()[size_t(j)], world[size_t(j) + 1]))
            << "joint " << j;
    }
    // The zero quaternion keeps the parent's turn.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(world[6].m[r][c], world[3].m[r][c]) << r << "," << c;
}

TEST(SkSkeletonInstance, TreeDeeperThanTheStackIsReportedAndShowsTheBindPose) {
    const auto skeleton = SkTestSkeleton(Chain());
    const auto pose = Pose({{"root", {5, 0, 0, 0}}});
    CTestLog log;
    std::vector<CSkAnimNode> leaves(9, Leaf(pose.get()));
    // Both vectors get their full size up front, because the nodes point into them and a
    // reallocation would leave those pointers dangling.
    std::vector<CSkAnimNode> blends(8);
    // Right-nested: every level keeps its left pose while the right is evaluated.
    for (int i = 7; i >= 0; --i)
        blends[size_t(i)] = Inner(CSkAnimNode::Blend, &leaves[size_t(i)], i == 7 ? &leaves[8] : &blends[size_t(i) + 1], 0.5f);
    CSkSkeletonInstance instance(skeleton.get());
    // Each of the eight blends holds its left pose while its right side is worked out, and the
    // innermost right leaf needs a ninth place on a stack of eight.
    instance.SetAnimationTree(&blends[0]);
    instance.Animate();
    // The second call runs into the same depth again but must not add a second report.
    instance.Animate();
    EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[1]).x, 0.0f);
    int reports = 0;
    for (const std::string& line : log.Lines()) reports += line.find("more than 8 poses") != std::string::npos;
    EXPECT_EQ(reports, 1);
    // Eight levels fit.
    blends[6].right = &leaves[7];
    // The tree now has eight leaves, not nine, and samplers are made when the tree is set, so it
    // is set again. Blending equal poses gives x = 5 at whatever depth.
    instance.SetAnimationTree(&blends[0]);
    instance.Animate();
    EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[1]).x, 5.0f);
}

// Joints are composed in list order, so a parent that comes later has no matrix yet. Joint 1 names
// joint 2 as its parent and is turned into a root, while joint 2 keeps joint 1; this also breaks
// the cycle between them.
TEST(SkSkeletonInstance, ParentThatIsNotAnEarlierJointMakesARoot) {
    FmtSkeleton s = Chain();
    s.joints[1].parent = 2;
    s.root = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    const auto skeleton = SkTestSkeleton(s);
    // Created before the instance, because the parents are checked when the instance is
    // constructed.
    CTestLog log;
    CSkSkeletonInstance instance(skeleton.get());
    EXPECT_EQ(instance.GetParents(), (std::vector<int32_t>{-1, -1, 1}));
    const auto pose = Pose({{"root", {0, 0, 0, 0}}, {"arm", {1, 0, 0, 0}}, {"hand", {1, 0, 0, 0}}});
    CSkAnimNode leaf = Leaf(pose.get());
    instance.SetAnimationTree(&leaf);
    instance.Animate();
    // The arm carries the model matrix's z of 10, which shows that it was composed as a root.
    EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[2]).z, 10.0f);
    EXPECT_FLOAT_EQ(Translation(instance.GetJointMatrices()[3]).x, 2.0f);
    int reports = 0;
    for (const std::string& line : log.Lines()) reports += line.find("taken as roots") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST(SkSkeletonInstance, SkinPositionsWeighsMatricesAndDropsJointsPastTheSkeleton) {
    CMatMatrix44 skin[2] = {};
    for (CMatMatrix44& m : skin)
        for (int i = 0; i < 3; ++i) m.m[i][i] = 1.0f;
    skin[1].m[3][0] = 4.0f;
    const float source[8] = {1, 2, 3, 0, 1, 2, 3, 0};
    CSkSkinInfo::SRecord records[2];
    // Joint 7 is past the two matrices but has a weight of 0, so it is skipped without being
    // counted as dropped.
    records[0] = {{0.5f, 0.5f, 0.0f, 0.0f}, {0, 1, 7, 0}};
    // Joint 9 is past the matrices and has weight, so it is dropped and counted. The remaining 0.5
    // is not scaled up to 1: x is 0.5 × (1 + 4) = 2.5 and y 0.5 × 2 = 1.
    records[1] = {{0.5f, 0.5f, 0.0f, 0.0f}, {9, 1, 0, 0}};
    // The output packs three floats per vertex while the source takes four, so the second vertex
    // starts at out[3].
    float out[6] = {};
    EXPECT_EQ(SkDriverTable().Get().SkinPositions(out, source, 2, records, skin, 2), 1u);
    EXPECT_FLOAT_EQ(out[0], 1.0f + 2.0f);
    EXPECT_FLOAT_EQ(out[1], 2.0f);
    EXPECT_FLOAT_EQ(out[3], 0.5f * (1.0f + 4.0f));
    EXPECT_FLOAT_EQ(out[4], 1.0f);
}

namespace {
using SkSkinRoutine = uint32_t (*)(float*, const float*, uint32_t, const void*, const CMatMatrix44*, uint32_t);

// A joint matrix that scales by s and moves by t.
CMatMatrix44 SkinTestMatrix(float s, float tx, float ty, float tz) {
    CMatMatrix44 m = {};
    for (int i = 0; i < 3; ++i) m.m[i][i] = s;
    m.m[3][0] = tx, m.m[3][1] = ty, m.m[3][2] = tz, m.m[3][3] = 1.0f;
    return m;
}
}  // namespace

TEST(SkSkeletonInstance, BothSkinRoutinesBlendWeightsAsStored) {
    // The matrices act on different axes, or scale, so an influence that is lost or read from the
    // wrong slot shows in the coordinates. With a quarter of each, x is (3 + 1 + 2 + 1) / 4 =
    // 1.75.
    const CMatMatrix44 skin[4] = {SkinTestMatrix(1, 2, 0, 0), SkinTestMatrix(1, 0, 4, 0), SkinTestMatrix(2, 0, 0, 0),
                                  SkinTestMatrix(1, 0, 0, 8)};
    const float source[4] = {1, 1, 1, 1};
    struct Case {
        const char* what;
        CSkSkinInfo::SRecord record;
        float expected[3];
    };
    const Case cases[] = {
        {"no weight: the blend is all zeros", {{0, 0, 0, 0}, {0, 1, 2, 3}}, {0, 0, 0}},
        {"one whole influence", {{1, 0, 0, 0}, {0, 1, 2, 3}}, {3, 1, 1}},
        {"weights summing to 0.5 halve the distance", {{0.25f, 0.25f, 0, 0}, {0, 0, 1, 1}}, {1.5f, 0.5f, 0.5f}},
        {"the fourth influence counts", {{0.5f, 0, 0, 0.5f}, {0, 1, 2, 3}}, {2, 1, 5}},
        {"only the fourth influence", {{0, 0, 0, 1}, {0, 0, 0, 3}}, {1, 1, 9}},
        {"four influences", {{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}}, {1.75f, 2.25f, 3.25f}},
    };
    for (SkSkinRoutine routine : {&SkSkinPositionsScalar, &SkSkinPositionsVectorised, &SkSkinPositionsSse2}) {
        for (const Case& c : cases) {
            // The 99 guards the float behind the vertex: a routine that stores a whole four-float
            // register would overwrite it.
            alignas(16) float out[4] = {-1, -1, -1, 99};
            EXPECT_EQ(routine(out, source, 1, &c.record, skin, 4), 0u) << c.what;
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(out[k], c.expected[k]) << c.what << " coordinate " << k;
            EXPECT_EQ(out[3], 99.0f) << c.what << ": three floats a vertex";
        }
        alignas(16) float untouched[4] = {7, 7, 7, 7};
        EXPECT_EQ(routine(untouched, source, 0, cases[1].record.weights, skin, 4), 0u);
        EXPECT_EQ(untouched[0], 7.0f) << "a count of 0 writes nothing";
    }
}

TEST(SkSkeletonInstance, VectorisedSkinningMatchesTheScalarRoutineOnFourInfluences) {
    std::vector<CMatMatrix44> skin(40);
    uint32_t seed = 12345u;
    // A fixed seed gives the same data on each run. The upper 24 bits fit a float exactly, so the
    // result lies from 0 up to, but not including, 1.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (CMatMatrix44& m : skin)
        for (auto& row : m.m)
            for (float& v : row) v = 2.0f * next() - 1.0f;
    constexpr uint32_t kCount = 1000;
    std::vector<CSkSkinInfo::SRecord> records(kCount);
    std::vector<float> source(4 * kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        for (int k = 0; k < 4; ++k) {
            // At least 0.05, so no influence is skipped for having no weight and the number of
            // dropped ones can be predicted.
            records[i].weights[k] = 0.05f + next();
            // Now and then a joint past the skeleton, left out by both routines alike.
            records[i].joints[k] = i % 97 == 0 && k == 2 ? 40u : uint32_t(next() * 39.99f);
        }
        for (int c = 0; c < 3; ++c) source[4 * i + c] = 10.0f * next() - 5.0f;
        source[4 * i + 3] = 1.0f;
    }
    // The reference in double precision: all four influences.
    std::vector<double> expected(3 * kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                const uint32_t j = records[i].joints[k];
                // Left out without rescaling the other weights, as the routines do.
                if (j >= 40) continue;
                const float* p = &source[4 * i];
                sum += double(records[i].weights[k]) *
                       (p[0] * skin[j].m[0][c] + p[1] * skin[j].m[1][c] + p[2] * skin[j].m[2][c] + skin[j].m[3][c]);
            }
            expected[3 * i + c] = sum;
        }
    std::vector<float> scalar(3 * kCount), aligned(3 * kCount + 4), shifted(3 * kCount + 4);
    const uint32_t dropped = SkSkinPositionsScalar(scalar.data(), source.data(), kCount, records.data(), skin.data(), 40);
    // The shifted run is unaligned only if vector storage itself starts on a 16-byte boundary;
    // this assertion checks that for the aligned buffer.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(aligned.data()) % 16, 0u);
    EXPECT_EQ(SkSkinPositionsVectorised(aligned.data(), source.data(), kCount, records.data(), skin.data(), 40), dropped);
    EXPECT_EQ(SkSkinPositionsVectorised(shifted.data() + 1, source.data(), kCount, records.data(), skin.data(), 40),
              dropped);
    // Vertices 0, 97 and so on up to 970 have one joint past the skeleton each: (1000 + 96) / 97 =
    // 11.
    EXPECT_EQ(dropped, (kCount + 96) / 97);
    for (uint32_t n = 0; n < 3 * kCount; ++n) {
        ASSERT_NEAR(scalar[n], expected[n], 1e-4 * (1.0 + std::fabs(expected[n]))) << "scalar, float " << n;
        ASSERT_NEAR(aligned[n], scalar[n], 1e-5 * (1.0 + std::fabs(scalar[n]))) << "vectorised, float " << n;
        // Where the output starts may change how floats are stored but not how they are computed,
        // so these must be equal to the last bit.
        ASSERT_EQ(shifted[n + 1], aligned[n]) << "unaligned output, float " << n;
    }
}

namespace {
// Random skin matrices, positions and records with every kind of awkward value the routines meet: zero weights
// of either sign, zero matrix entries and coordinates of either sign, negative weights, joints past the skeleton.
struct SSkinVariantData {
    static constexpr uint32_t kJoints = 24;
    explicit SSkinVariantData(uint32_t count, uint32_t seed) : records(count), source(4 * size_t(count)) {
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed;
        };
        // The top four bits choose the kind of value: 0 gives +0, 1 gives −0, about one in sixteen
        // each. The rest start at an eighth of the range, so after subtracting 0.5 the values run
        // from −0.375 to 0.5 times the scale.
        auto value = [&next](float scale) {
            const uint32_t x = next();
            return (x >> 28) == 0 ? 0.0f : (x >> 28) == 1 ? -0.0f : scale * (float(x >> 8) / float(1u << 24) - 0.5f);
        };
        for (CMatMatrix44& m : skin)
            for (auto& row : m.m)
                for (float& v : row) v = value(2.0f);
        for (uint32_t i = 0; i < count; ++i) {
            for (int k = 0; k < 4; ++k) {
                records[i].weights[k] = value(3.0f);
                // Joints 24 to 26 are past the skeleton, about one in nine. The upper bits are
                // used because the low bits of such a generator repeat after short cycles.
                records[i].joints[k] = (next() >> 20) % (kJoints + 3);
            }
            // The fourth float is random as well, though a position has three coordinates; a
            // routine that multiplied the translation by it would differ from the reference.
            for (int c = 0; c < 4; ++c) source[4 * i + c] = value(20.0f);
        }
    }
    CMatMatrix44 skin[kJoints];
    std::vector<CSkSkinInfo::SRecord> records;
    std::vector<float> source;
};

// The blend of the skinning description, written plainly: three columns, influences in order, zero weights
// skipped, then x·B0 + y·B1 + z·B2 + B3.
uint32_t SkinVariantReference(float* out, const float* source, uint32_t count, const void* skinRecords,
                              const CMatMatrix44* skin, uint32_t jointCount) {
    const auto* records = static_cast<const CSkSkinInfo::SRecord*>(skinRecords);
    uint32_t dropped = 0;
    for (uint32_t i = 0; i < count; ++i) {
        float m[4][3] = {};
        for (int k = 0; k < 4; ++k) {
            const float w = records[i].weights[k];
            // Also true for −0. Standing before the joint check, it keeps an influence without
            // weight from being counted as dropped.
            if (w == 0.0f) continue;
            if (records[i].joints[k] >= jointCount) {
                ++dropped;
                continue;
            }
            // The order of these additions is part of the result: floats round after each step,
            // and the comparison is of bits.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) m[r][c] += w * skin[records[i].joints[k]].m[r][c];
        }
        const float* p = source + 4 * size_t(i);
        for (int c = 0; c < 3; ++c) out[3 * i + c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    }
    return dropped;
}
}  // namespace

TEST(SkSkeletonInstance, SkinRoutineFormsGiveTheSameBits) {
    struct Form {
        const char* what;
        // The scalar routine is held to the plain reference and the vector forms to the SSE2 one.
        // Scalar and vector results are only required to be close to each other, so a single
        // reference would not do for both.
        SkSkinRoutine routine, reference;
        bool needsAvx2;
    };
    const Form forms[] = {
        {"scalar", &SkSkinPositionsScalar, &SkinVariantReference, false},
        {"AVX2", &SkSkinPositionsAvx2, &SkSkinPositionsSse2, true},
        {"vectorised as selected", &SkSkinPositionsVectorised, &SkSkinPositionsSse2, false},
    };
    struct Case {
        uint32_t count;
        uint32_t shift;  // floats the output starts past a 16-byte boundary
        uint32_t jointCount;
    };
    // The counts leave different remainders after groups of four: 1001 leaves 1, 998 leaves 2 and
    // 7 leaves 3. With a joint count of 5 many influences are dropped, and with 0 all that have
    // weight.
    const Case cases[] = {{0, 0, SSkinVariantData::kJoints},    {1, 0, SSkinVariantData::kJoints},
                          {3, 1, SSkinVariantData::kJoints},    {4, 0, SSkinVariantData::kJoints},
                          {7, 2, SSkinVariantData::kJoints},    {1001, 0, SSkinVariantData::kJoints},
                          {1001, 3, SSkinVariantData::kJoints}, {998, 0, 5},
                          {13, 0, 0}};
    for (const Form& form : forms) {
        // Running AVX2 instructions on a processor without them would end the whole test program.
        if (form.needsAvx2 && !SkCpuHasAvx2()) continue;
        for (const Case& c : cases) {
            const SSkinVariantData data(c.count, 77u + c.count);
            // The eight spare floats cover up to three for alignment and three for the shift. Both
            // buffers start out filled with 5, so a write outside the output shows as a
            // difference.
            std::vector<float> got(3 * size_t(c.count) + 8, 5.0f), want(got);
            // Steps forward to a 16-byte boundary and then by the shift. If the storage starts 8
            // bytes past one, that is 2 floats, and (4 − 2) % 4 = 2 more reach the next; storage
            // already on a boundary moves by 0.
            float* at = got.data() + (4 - reinterpret_cast<uintptr_t>(got.data()) % 16 / 4) % 4 + c.shift;
            float* wantAt = want.data() + (at - got.data());
            const uint32_t dropped =
                form.routine(at, data.source.data(), c.count, data.records.data(), data.skin, c.jointCount);
            EXPECT_EQ(dropped, form.reference(wantAt, data.source.data(), c.count, data.records.data(), data.skin,
                                              c.jointCount))
                << form.what << ", " << c.count << " vertices";
            // Compares the whole buffers, padding included, byte by byte, so +0 and −0 count as
            // different.
            ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0)
                << form.what << ", " << c.count << " vertices, output shifted by " << c.shift << ", "
                << c.jointCount << " joints";
        }
    }
}

TEST(SkSkeletonInstance, DriverVariantOneSelectsTheVectorisedSkinning) {
    CDriverTableTemplate<SSkDriverTable>& table = SkDriverTable();
    EXPECT_EQ(table.GetVariant(), 0u);
    // The table is shared by the whole program, so the list ends with variant 0 to restore the
    // state expected at the start. Variant 2 gives the scalar routine, just as 0 does.
    const std::pair<uint32_t, SkSkinRoutine> rows[] = {
        {1, &SkSkinPositionsVectorised}, {2, &SkSkinPositionsScalar}, {0, &SkSkinPositionsScalar}};
    for (const auto& [variant, routine] : rows) {
        table.SelectVariant(variant);
        EXPECT_EQ(table.GetVariant(), variant);
        EXPECT_EQ(table.Get().SkinPositions, routine) << "variant " << variant;
        // Choosing a variant must leave the other entry of the table filled as well.
        EXPECT_NE(table.Get().Animate, nullptr);
    }
}
