#include <gtest/gtest.h>

#include <cmath>

#include "BaseMemoryStream.h"
#include "FxContext.h"
#include "FxTestKit.h"
#include "GeoHeightField.h"
#include "SkSkeleton.h"
#include "SkSkeletonInstance.h"

namespace {
std::unique_ptr<CSkSkeleton> MakeLinkSkeleton(const std::vector<std::pair<std::string, CMatVector3>>& joints,
                                              const CMatVector3& model = {}) {
    const std::string bytes = FxTestSkeletonBlob(joints, model);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), true);
    return std::make_unique<CSkSkeleton>(in);
}

CMatMatrix43 LinkTestAt(float x, float y, float z) {
    CMatMatrix43 m;
    m.t = {x, y, z};
    return m;
}

void ExpectLinkNear(const CMatVector3& actual, const CMatVector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// An effect with its own context, a source and a destination object, and links made under it.
struct FxLinkTestRig {
    CFxNodeMaster master{nullptr, nullptr, nullptr, nullptr, 0};
    CDrwNode source{nullptr};
    CDrwNode destination{nullptr};

    FxLinkTestRig() { master.SetContext(&master.GetOwnContext()); }
    SFxContext& Context() { return master.GetOwnContext(); }
    const CFxNodeLink& Link(const std::string& slot, int32_t flags, const std::string& destinationSlot = "",
                            const std::string& nodeName = "") {
        return static_cast<const CFxNodeLink&>(
            *FxTestAddElement(master, slot, flags, destinationSlot, nodeName)->GetLink());
    }
};
}  // namespace

TEST(FxNodeLink, WorldAndSourceFramesFollowTheEffectOrTheSource) {
    FxLinkTestRig rig;
    CMatMatrix43 turned;
    turned.SetRows({0, 0, -2}, {0, 2, 0}, {2, 0, 0});  // 90 degrees about y, scale 2
    turned.t = {5, 0, 0};
    rig.master.SetTransform(turned);

    // "world": axis-aligned at the effect's position, scaled as the effect.
    const CMatMatrix43 world = rig.Link("", CFxNodeLink::FlagWorld).GetWorldTransform(CMatMatrix43());
    ExpectLinkNear(world.GetRow(0), {2, 0, 0});
    ExpectLinkNear(world.GetRow(2), {0, 0, 2});
    ExpectLinkNear(world.t, {5, 0, 0});

    // No flags: the local transform under the effect; "Source" without a source object: the same.
    const CMatMatrix43 local = LinkTestAt(1, 0, 0);
    const CMatMatrix43 expected = turned * local;
    EXPECT_EQ(rig.Link("", 0).GetWorldTransform(local), expected);
    const CFxNodeLink& fromSource = rig.Link("", CFxNodeLink::FlagSource);
    EXPECT_EQ(fromSource.GetWorldTransform(local), expected);
    rig.source.SetTransform(LinkTestAt(0, 0, 9));
    rig.Context().sourceNode = &rig.source;
    ExpectLinkNear(fromSource.GetWorldTransform(local).t, {1, 0, 9});
    EXPECT_EQ(fromSource.GetTranslationScale(), 1.0f);
}

TEST(FxNodeLink, AimSpanAndFloor) {
    FxLinkTestRig rig;
    rig.Context().sourceNode = &rig.source;
    rig.Context().destinationNode = &rig.destination;
    const CFxNodeLink& aim = rig.Link("", CFxNodeLink::FlagSource | CFxNodeLink::FlagAim);
    const CFxNodeLink& span = rig.Link("", CFxNodeLink::FlagSource | CFxNodeLink::FlagSpan);

    // Same z: the source frame stays and the scale stays 1.
    rig.source.SetTransform(LinkTestAt(1, 0, 2));
    rig.destination.SetTransform(LinkTestAt(4, 0, 2));
    EXPECT_EQ(aim.GetWorldTransform(CMatMatrix43()), LinkTestAt(1, 0, 2));
    EXPECT_EQ(aim.GetTranslationScale(), 1.0f);

    // From (0, 0, 0) to (3, 0, 4): aim turns z to the target and scales by the distance; span stretches z.
    rig.source.SetTransform(LinkTestAt(0, 0, 0));
    rig.destination.SetTransform(LinkTestAt(3, 0, 4));
    const CMatMatrix43 aimed = aim.GetWorldTransform(CMatMatrix43());
    ExpectLinkNear(aimed.GetRow(2), {0.6f, 0, 0.8f});
    ExpectLinkNear(aimed.GetRow(0), {0.8f, 0, -0.6f});
    ExpectLinkNear(aimed.GetRow(1), {0, 1, 0});
    EXPECT_FLOAT_EQ(aim.GetTranslationScale(), 5.0f);
    const CMatMatrix43 spanned = span.GetWorldTransform(CMatMatrix43());
    ExpectLinkNear(spanned.GetRow(2), {3, 0, 4});
    EXPECT_EQ(span.GetTranslationScale(), 1.0f);

    // The floor comes first: the aim starts from the terrain height.
    CGeoHeightField field(4, 4);
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c) field.SetSample(c, r, 2.0f);
    field.UpdateLevels();
    rig.Context().heightField = &field;
    const CFxNodeLink& floored =
        rig.Link("", CFxNodeLink::FlagSource | CFxNodeLink::FlagFloor | CFxNodeLink::FlagSpan);
    rig.source.SetTransform(LinkTestAt(1, 7, 1));
    rig.destination.SetTransform(LinkTestAt(4, 10, 5));
    const CMatMatrix43 stood = floored.GetWorldTransform(CMatMatrix43());
    ExpectLinkNear(stood.t, {1, 2, 1});
    ExpectLinkNear(stood.GetRow(2), {3, 8, 4});
}

TEST(FxNodeLink, SlotsResolveInTheContextsSkeletons) {
    FxLinkTestRig rig;
    const auto skeleton = MakeLinkSkeleton({{"Root", {1, 0, 0}}, {"Tip", {0, 3, 0}}});
    CSkSkeletonInstance own(skeleton.get()), far(skeleton.get());
    rig.master.SetTransform(LinkTestAt(10, 0, 0));

    // With the effect's own skeleton: a found node name clears every flag and follows that joint; flags
    // with an empty node name follow joint 0.
    rig.Context().ownSkeleton = &own;
    const CFxNodeLink& tip = rig.Link("Tip", CFxNodeLink::FlagWorld | CFxNodeLink::FlagFloor, "", "Tip");
    EXPECT_EQ(tip.GetFlags(), 0);
    EXPECT_EQ(tip.GetOwnJoint(), 1);
    ExpectLinkNear(tip.GetWorldTransform(CMatMatrix43()).t, {10, 3, 0});
    const CFxNodeLink& unnamed = rig.Link("", CFxNodeLink::FlagNode);
    EXPECT_EQ(unnamed.GetFlags(), CFxNodeLink::FlagNode);
    ExpectLinkNear(unnamed.GetWorldTransform(CMatMatrix43()).t, {11, 0, 0});
    const CFxNodeLink& unknown = rig.Link("", CFxNodeLink::FlagNode, "", "Nowhere");
    EXPECT_EQ(unknown.GetOwnJoint(), -1);
    EXPECT_EQ(unknown.GetFlags(), CFxNodeLink::FlagNode);
    rig.Context().ownSkeleton = nullptr;

    // A destination slot found at construction adds the destination flag and aims at the joint.
    rig.Context().sourceNode = &rig.source;
    rig.Context().destinationNode = &rig.destination;
    rig.destination.SetTransform(LinkTestAt(3, -3, 4));
    rig.Context().destinationSkeleton = &far;
    const CFxNodeLink& atTip = rig.Link("", CFxNodeLink::FlagSource | CFxNodeLink::FlagSpan, "Tip");
    EXPECT_EQ(atTip.GetFlags(), CFxNodeLink::FlagSource | CFxNodeLink::FlagSpan | CFxNodeLink::FlagDestination);
    ExpectLinkNear(atTip.GetWorldTransform(CMatMatrix43()).GetRow(2), {3, 0, 4});

    // Resolved while the context had no destination skeleton: the first computation with one looks the
    // slot up, stores −1 and uses the entry before joint 0; later ones the destination object alone.
    rig.Context().destinationSkeleton = nullptr;
    const CFxNodeLink& late = rig.Link("", CFxNodeLink::FlagSource | CFxNodeLink::FlagSpan, "Missing");
    EXPECT_EQ(late.GetDestinationJoint(), 0);
    const auto moved = MakeLinkSkeleton({{"Root", {0, 0, 0}}}, {0, 1, 0});
    CSkSkeletonInstance lifted(moved.get());
    rig.Context().destinationSkeleton = &lifted;
    ExpectLinkNear(late.GetWorldTransform(CMatMatrix43()).GetRow(2), {3, -2, 4});
    EXPECT_EQ(late.GetDestinationJoint(), -1);
    ExpectLinkNear(late.GetWorldTransform(CMatMatrix43()).GetRow(2), {3, -3, 4});
}
