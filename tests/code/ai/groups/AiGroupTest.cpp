/*
 * Drives groups through their life with figures placed on one of two path rectangles and with
 * activities whose step result is fixed in advance. A typical test makes a group, adds members,
 * advances ten steps, which is enough for one group tick, and then looks at membership, existence
 * and the shared event log. A finished group is destroyed during that run, so the tests take a
 * reference, an id or a copy of the figure ids beforehand. The AI store's active flag and the
 * gathering registration are not owned by a group, and the tests that change them set them again
 * before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AiBlackboard.h"
#include "AiGroupTestKit.h"
#include "AiGroupsServices.h"
#include "BaseChecksum32.h"
#include "GdRandomGenerator.h"
#include "TestReferenceCrc.h"

namespace ai_group_test {
namespace {

class AiGroupTest : public GroupTest {};

TEST_F(AiGroupTest, AddFigureRefusesFiguresOutsideTheBaseOrTheGroupsRectangleButThePoolTakesThem) {
    // x = 5 lies on the west rectangle and x = 40 on the east one, as the border is at 30.
    CGdFigure* west = Member(5.0f, 5.0f);
    CGdFigure* east = Member(40.0f, 5.0f);
    CGdFigure* flyer = Member(40.0f, 9.0f, true);
    // Without a base only the group's own rectangle counts.
    CAiGroup* military = NewGroup(CAiGroup::TYPE_MILITARY);
    EXPECT_TRUE(military->AddFigure(west->GetID()));
    // west is already a member and ties the group to its rectangle, so a ground figure from the
    // other one is turned away.
    EXPECT_FALSE(military->AddFigure(east->GetID()));
    EXPECT_FALSE(military->AddFigure(west->GetID()));  // already in
    EXPECT_TRUE(military->AddFigure(flyer->GetID()));  // flyers stand on no rectangle
    // Ids stay in joining order, and neither the refused figure nor the repeated call leaves an
    // entry.
    EXPECT_EQ(military->GetFigureIds(), (std::vector<uint32_t>{west->GetID(), flyer->GetID()}));
    // Joining also writes the group's id and activity kind into the figure's clan aspect; a
    // refused figure keeps group id 0.
    EXPECT_EQ(MemberAspect(*west).GetGroupID(), military->GetID());
    EXPECT_EQ(MemberAspect(*west).GetActivity(), CAiActivity::KIND_ATTACK_ALL);
    EXPECT_EQ(MemberAspect(*east).GetGroupID(), 0u);

    // With the barracks (west) as the base an east figure is refused even by an empty group, not by the pool.
    Barracks(clan->GetID());
    // The refusals below depend on a base being found: an empty group has no member that could
    // supply a rectangle.
    ASSERT_NE(clan->HasBase(), nullptr);
    CAiGroup* empty = NewGroup(CAiGroup::TYPE_REPAIR);
    EXPECT_FALSE(empty->Accepts(east->GetID()));
    EXPECT_FALSE(empty->AddFigure(east->GetID()));
    CAiGroup* pool = NewGroup(CAiGroup::TYPE_POOL);
    EXPECT_TRUE(pool->AddFigure(east->GetID()));
    // west joined the military group above and was not removed from it here, yet the pool takes
    // it.
    EXPECT_TRUE(pool->AddFigure(west->GetID()));
}

TEST_F(AiGroupTest, RadiusTypeAndFlyingFollowTheFiguresThatRemain) {
    CGdFigure* flyer = Member(5.0f, 5.0f, true, true);  // radius type 1
    CGdFigure* warrior = Member(6.0f, 5.0f);            // radius type 2
    CGdFigure* npc = Member(7.0f, 5.0f, false, true);
    ASSERT_EQ(flyer->GetRadiusType(), 1);
    ASSERT_EQ(warrior->GetRadiusType(), 2);
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY);
    group->AddFigure(flyer->GetID());
    EXPECT_TRUE(group->IsOnlyFlying());
    EXPECT_EQ(group->GetBiggestRadiusType(), 1);
    // The biggest radius type is now taken over 1, 2 and 1, and one walking figure is enough to
    // end the flying-only state.
    group->AddFigure(warrior->GetID());
    group->AddFigure(npc->GetID());
    EXPECT_FALSE(group->IsOnlyFlying());
    EXPECT_EQ(group->GetBiggestRadiusType(), 2);

    // Without the warrior only the types 1 and 1 remain, so the maximum must be worked out again
    // and falls from 2 to 1. The npc still walks, so the group is not yet flying only.
    group->RemoveFigure(warrior->GetID());
    EXPECT_EQ(group->GetBiggestRadiusType(), 1);
    EXPECT_FALSE(group->IsOnlyFlying());
    npc->AddFlags(CGdFigure::FLAG_DEAD);
    // OnDied takes the npc off the list; the flyer alone is left, which turns flying-only back on.
    group->OnDied(npc, 0);
    EXPECT_TRUE(group->IsOnlyFlying());
    EXPECT_EQ(group->GetFigureIds(), std::vector<uint32_t>{flyer->GetID()});

    // The pool outlives its last figure: an empty group counts as neither flying nor bigger than 1.
    CAiGroup* pool = NewGroup(CAiGroup::TYPE_POOL);
    pool->AddFigure(warrior->GetID());
    pool->OnFigureDestroyed(warrior);
    EXPECT_EQ(pool->GetFigureCount(), 0u);
    EXPECT_FALSE(pool->IsOnlyFlying());
    EXPECT_EQ(pool->GetBiggestRadiusType(), 1);
}

TEST_F(AiGroupTest, EmptyGroupHasNoRandomFigure) {
    CAiGroup* group = NewGroup(CAiGroup::TYPE_POOL);
    // The generator's value is read before and after the call. It must be the same both times:
    // asking an empty group may not advance a random sequence that other code shares.
    const uint16_t before = CGdRandomGenerator::GetInstance().GetRandom().GetRandom1();
    EXPECT_EQ(group->GetRandomFigure(), 0u);
    EXPECT_EQ(CGdRandomGenerator::GetInstance().GetRandom().GetRandom1(), before);
    CGdFigure* only = Member(5.0f, 5.0f);
    group->AddFigure(only->GetID());
    // With a single member the draw can have only one outcome, so no seed is needed.
    EXPECT_EQ(group->GetRandomFigure(), only->GetID());
}

TEST_F(AiGroupTest, CommonPathRectangle) {
    CAiGroup* group = NewGroup(CAiGroup::TYPE_POOL);
    EXPECT_EQ(group->GetCommonPathRect(), nullptr);
    CGdFigure* a = Member(5.0f, 5.0f);
    CGdFigure* flyer = Member(50.0f, 5.0f, true);
    group->AddFigure(flyer->GetID());
    EXPECT_EQ(group->GetCommonPathRect(), nullptr);  // flying only
    group->AddFigure(a->GetID());
    // The flyer at x = 50 has no say, so the walker at x = 5 alone decides the rectangle.
    EXPECT_EQ(group->GetCommonPathRect(), twoRects.GetPathRect(5.0f, 5.0f));
    CGdFigure* b = Member(40.0f, 5.0f);
    group->AddFigure(b->GetID());  // the pool takes it
    EXPECT_EQ(group->GetCommonPathRect(), nullptr);
    // The figure is only flagged dead and OnDied is not called, so it is still listed. The
    // rectangle must skip dead members: with b at x = 40 ignored, a at x = 5 decides again.
    b->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_EQ(group->GetCommonPathRect(), twoRects.GetPathRect(5.0f, 5.0f));
}

TEST_F(AiGroupTest, SetActivityIsRefusedForThePoolAndConstructionGroupsAndToldOtherwise) {
    for (int32_t type : {int32_t(CAiGroup::TYPE_POOL), int32_t(CAiGroup::TYPE_CONSTRUCTION)}) {
        CAiGroup* group = NewGroup(type);
        // A refusal returns 0 and must leave the group as it was, with the same activity object
        // and the same type, although another type was passed in.
        CAiActivity* before = group->GetActivity();
        EXPECT_EQ(group->SetActivity(std::make_unique<CAiActivityNone>(clan->GetRef()), CAiGroup::TYPE_MILITARY), 0);
        EXPECT_EQ(group->GetActivity(), before);
        EXPECT_EQ(group->GetGroupType(), type);
    }
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY, 0,
                               std::make_unique<ScriptedActivity>(clan->GetRef(), CAiActivity::KIND_ATTACK_ALL, 0, 3));
    CGdFigure* figure = Member(5.0f, 5.0f);
    group->AddFigure(figure->GetID());
    Listener listener(events);
    group->AddListener(&listener, "chief");
    clan->Activate();
    // The group's own id is planted next to a foreign one, to show that the change of activity
    // takes out its own entry and leaves the other.
    clan->GetBlackboard()->ResourceBuildings[50].Groups = {group->GetID() + 1, group->GetID()};
    EXPECT_EQ(group->SetActivity(std::make_unique<ScriptedActivity>(clan->GetRef(), CAiActivity::KIND_REPAIR_BUILDING,
                                                                    0, 9),
                                 CAiGroup::TYPE_CONSTRUCTION),
              1);
    // The listener gets the old kind and key first, then the new ones: kind 11 with key 3 becomes
    // kind 10 with key 9.
    EXPECT_EQ(events, Log{"changed " + std::to_string(group->GetID()) + " 11/3 to 10/9"});
    EXPECT_EQ(group->GetActivityType(), CAiActivity::KIND_REPAIR_BUILDING);
    // Persistence and the change lock come with the new construction type; the test sets neither
    // itself.
    EXPECT_TRUE(group->IsPersistent());
    EXPECT_TRUE(group->IsLockChange());
    EXPECT_EQ(MemberAspect(*figure).GetActivity(), CAiActivity::KIND_REPAIR_BUILDING);
    EXPECT_EQ(clan->GetBlackboard()->ResourceBuildings[50].Groups, std::vector<uint32_t>{group->GetID() + 1});
    // The listener is a local variable while the group lives until the fixture's teardown, so it
    // has to be taken off before it goes out of scope.
    group->RemoveListener(&listener);
}

TEST_F(AiGroupTest, TickTrimsToSizeGroupDroppingTheLastJoined) {
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY, 3);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(Member(5.0f + float(i), 5.0f)->GetID());
        // The size of 3 does not limit joining: all five get in, and the surplus is removed by the
        // tick.
        group->AddFigure(ids.back());
    }
    RunFor(10);
    EXPECT_EQ(group->GetFigureIds(), (std::vector<uint32_t>{ids[0], ids[1], ids[2]}));
    const std::string by = " by " + std::to_string(clan->GetID());
    // Removal runs from the back of the list, so the fifth figure is sent idle before the fourth.
    // The orders carry the clan's id as the player.
    EXPECT_EQ(events, (Log{"idle " + std::to_string(ids[4]) + by, "idle " + std::to_string(ids[3]) + by}));
    EXPECT_EQ(MemberAspect(*static_cast<CGdFigure*>(Admin().GetEntity(ids[4]))).GetGroupID(), 0u);
}

TEST_F(AiGroupTest, TickResultsDecideTheGroupsFate) {
    // Each row gives the group type, the activity's kind and step result, whether one figure
    // joins, and whether the group must still exist after a tick. A military group needs a figure,
    // an activity other than none and a running result; the pool row survives without figures and
    // with a done result.
    struct Case {
        int32_t groupType;
        int32_t kind;
        int32_t result;
        bool figures;
        bool survives;
    } cases[] = {
        {CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL, CAiActivity::RESULT_RUNNING, true, true},
        {CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL, CAiActivity::RESULT_DONE, true, false},
        {CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL, CAiActivity::RESULT_FAILED, true, false},
        {CAiGroup::TYPE_MILITARY, CAiActivity::KIND_ATTACK_ALL, CAiActivity::RESULT_RUNNING, false, false},
        {CAiGroup::TYPE_MILITARY, CAiActivity::KIND_NONE, CAiActivity::RESULT_RUNNING, true, false},
        {CAiGroup::TYPE_POOL, CAiActivity::KIND_NONE, CAiActivity::RESULT_DONE, false, true},
        {CAiGroup::TYPE_CONSTRUCTION, CAiActivity::KIND_NONE, CAiActivity::RESULT_RUNNING, true, true},
        // Persistent, but without figures there is no common rectangle: done.
        {CAiGroup::TYPE_CONSTRUCTION, CAiActivity::KIND_ATTACK_ALL, CAiActivity::RESULT_RUNNING, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.groupType) + " " + std::to_string(c.kind) + " " + std::to_string(c.result));
        CAiGroup* group =
            NewGroup(c.groupType, 0, std::make_unique<ScriptedActivity>(clan->GetRef(), c.kind, c.result));
        if (c.figures) group->AddFigure(Member(5.0f, 5.0f)->GetID());
        // The pointer may dangle after the run, so survival is judged by the reference, and the
        // group is touched only once that is known to be valid.
        const CGdEntityRef ref = group->GetRef();
        RunFor(10);
        EXPECT_EQ(Exists(ref), c.survives);
        if (Exists(ref)) {
            // A survivor would go on ticking through the later rows. Persistence is switched off
            // before the group is asked to go.
            group->SetPersistent(false);
            group->DeleteUnlessLocked();
        }
    }
    // Ground figures that came to stand apart: done without a step.
    auto* activity = new ScriptedActivity(clan->GetRef(), CAiActivity::KIND_ATTACK_ALL, CAiActivity::RESULT_RUNNING);
    // The group owns the activity from here on; the raw pointer serves only to read its counters
    // and must not be used once the group is gone.
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY, 0, std::unique_ptr<CAiActivity>(activity));
    CGdFigure* a = Member(5.0f, 5.0f);
    CGdFigure* b = Member(6.0f, 5.0f);
    group->AddFigure(a->GetID());
    group->AddFigure(b->GetID());
    RunFor(10);
    EXPECT_EQ(activity->steps, 1);
    EXPECT_EQ(activity->lastGroup, group->GetRef());
    const CGdEntityRef ref = group->GetRef();
    // Moving b to x = 40 while a stays at x = 5 leaves the two without a common rectangle, and the
    // next tick ends the group although its activity would return running.
    b->SetWorldPosition(CMatVector3(40.0f, 0.0f, 5.0f));
    RunFor(10);
    EXPECT_FALSE(Exists(ref));
}

TEST_F(AiGroupTest, FinishedGroupTellsItsListenersBeforeItsFiguresGoIdleAndTheyReturnToThePool) {
    CAiGroupFactory factory(clan->GetRef());
    CGdFigure* a = Member(5.0f, 5.0f);
    CGdFigure* b = Member(6.0f, 5.0f);
    factory.AddToPool(a->GetID());
    factory.AddToPool(b->GetID());
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY, 0,
                               std::make_unique<ScriptedActivity>(clan->GetRef(), CAiActivity::KIND_ATTACK_ALL,
                                                                  CAiActivity::RESULT_DONE));
    // Five figures are asked for and the pool holds two: both move, and the result is 1, not the
    // number moved.
    EXPECT_EQ(factory.Transfer(group->GetRef(), 5), 1);
    ASSERT_EQ(group->GetFigureCount(), 2u);
    EXPECT_EQ(factory.GetPoolSize(), 0u);
    Listener listener(events);
    group->AddListener(&listener, "chief");
    // Whatever the set-up logged is dropped, so the comparison below covers the finishing tick
    // alone.
    events.clear();
    // The id and the member order are copied now because the group no longer exists after the run.
    const uint32_t id = group->GetID();
    const std::vector<uint32_t> order = group->GetFigureIds();
    RunFor(10);
    EXPECT_FALSE(Admin().Exists(id));
    const std::string by = " by " + std::to_string(clan->GetID());
    EXPECT_EQ(events, (Log{"removed " + std::to_string(id), "idle " + std::to_string(order[0]) + by,
                           "idle " + std::to_string(order[1]) + by}));
    // Both figures are back in the pool after the same run, and the pool's id is again the one in
    // their clan aspect.
    EXPECT_EQ(factory.GetPoolSize(), 2u);
    EXPECT_EQ(MemberAspect(*a).GetGroupID(), factory.GetPoolRef().ID);
}

TEST_F(AiGroupTest, FinishedResourceBuildingTurnsIntoGathering) {
    CAiActivityFactory::RegisterGather([](const CGdEntityRef& owner, int32_t kind) -> std::unique_ptr<CAiActivity> {
        return std::make_unique<ScriptedActivity>(owner, CAiActivity::KIND_GATHER_RESSOURCE, 0, kind);
    });
    // The plan travels as the activity's key. The rules map 777 to kind 4, so the quarry's group
    // turns to gathering; the barracks yield no resource to gather and their group ends.
    for (uint16_t plan : {uint16_t(kQuarry), uint16_t(kBarracks)}) {
        SCOPED_TRACE(plan);
        CAiGroup* group = NewGroup(CAiGroup::TYPE_CONSTRUCTION, 0,
                                   std::make_unique<ScriptedActivity>(
                                       clan->GetRef(), CAiActivity::KIND_CONSTRUCT_BUILDING_RESOURCE,
                                       CAiActivity::RESULT_DONE, plan));
        CGdFigure* worker = Member(5.0f, 5.0f);
        group->AddFigure(worker->GetID());
        const CGdEntityRef ref = group->GetRef();
        RunFor(10);
        if (plan == kBarracks) {
            EXPECT_FALSE(Exists(ref));
            continue;
        }
        ASSERT_TRUE(Exists(ref));
        EXPECT_EQ(group->GetGroupType(), CAiGroup::TYPE_GATHERING);
        EXPECT_EQ(group->GetActivityType(), CAiActivity::KIND_GATHER_RESSOURCE);
        EXPECT_EQ(group->GetActivity()->GetKey(), int32_t(kQuarryKind));
        // The construction group's change lock must not carry over to the gathering group.
        EXPECT_FALSE(group->IsLockChange());
        EXPECT_EQ(MemberAspect(*worker).GetActivity(), CAiActivity::KIND_GATHER_RESSOURCE);
        EXPECT_TRUE(group->DeleteUnlessLocked());
    }
    // Without a gathering activity to turn into, the finished group dissolves.
    CAiActivityFactory::RegisterGather(nullptr);
    CAiGroup* group = NewGroup(CAiGroup::TYPE_CONSTRUCTION, 0,
                               std::make_unique<ScriptedActivity>(clan->GetRef(),
                                                                  CAiActivity::KIND_CONSTRUCT_BUILDING_RESOURCE,
                                                                  CAiActivity::RESULT_DONE, kQuarry));
    group->AddFigure(Member(5.0f, 5.0f)->GetID());
    const CGdEntityRef ref = group->GetRef();
    RunFor(10);
    EXPECT_FALSE(Exists(ref));
    // The registration is static and would outlast this test with its null entry, so the services
    // are installed again.
    AiGroupsInstallServices();
}

TEST_F(AiGroupTest, InactiveAiOnlyReschedules) {
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY, 0,
                               std::make_unique<ScriptedActivity>(clan->GetRef(), CAiActivity::KIND_ATTACK_ALL,
                                                                  CAiActivity::RESULT_DONE));
    const CGdEntityRef ref = group->GetRef();
    CAiDataStore::Instance().SetActiveFlag(0);
    // Thirty steps would be enough to end this group, as its activity reports done. It survives
    // them because the flag is off, and the tick must still be scheduled for the next ten steps to
    // end it.
    RunFor(30);
    EXPECT_TRUE(Exists(ref));
    CAiDataStore::Instance().SetActiveFlag(1);
    RunFor(10);
    EXPECT_FALSE(Exists(ref));
}

// The checksum feeds of a group (with its activity's) and of a group factory, against a checksum over bytes
// written out by hand.
TEST_F(AiGroupTest, GroupAndFactoryChecksumsFollowTheirFeedLayout) {
    CGdFigure* first = Member(5.0f, 5.0f);
    CGdFigure* second = Member(6.0f, 5.0f);
    // The activity feeds the step it was made in, so the step is noted before the group and its
    // activity are created.
    const uint32_t start = Step();
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY, 4);
    ASSERT_TRUE(group->AddFigure(first->GetID()));
    ASSERT_TRUE(group->AddFigure(second->GetID()));
    group->SetLockChange(true);
    FmtBlobWriter feed;
    // The member count goes ahead of the ids, and the ids follow in joining order.
    feed.I32(CAiGroup::TYPE_MILITARY)
        .U32(2)
        .U32(first->GetID())
        .U32(second->GetID())
        .I32(1)
        .U8(2)
        .U32(4)
        .I32(0);
    // The kind appears twice in a row: this one belongs to the group's own part, the next one
    // opens the activity's.
    feed.I32(CAiActivity::KIND_ATTACK_ALL);
    // The activity: its kind, the clan reference, the go-to point and the step it was made in.
    feed.I32(CAiActivity::KIND_ATTACK_ALL).U32(CGdEntity::CATEGORY_CLAN).U32(0).U32(clan->GetID());
    feed.F32(0.0f).F32(0.0f).U32(start);
    CBaseChecksum32 crc;
    group->Crc(crc);
    EXPECT_EQ(crc.GetRegister(), TestReferenceCrc(feed.Data()));
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // dump and leaves the rest open.
    EXPECT_EQ(DumpText(*group).rfind(
                  "# CAiGroup #\nCrc: " + std::to_string(TestReferenceCrc(feed.Data())) + "\n", 0),
              0u);

    const CAiGroupFactory factory(clan->GetRef());
    CBaseChecksum32 factoryCrc;
    factory.Crc(factoryCrc);
    // A factory feeds nothing but the reference to its pool, laid out as category, zero and id
    // like the clan reference above.
    EXPECT_EQ(
        factoryCrc.GetRegister(),
        TestReferenceCrc(
            FmtBlobWriter().U32(CGdEntity::CATEGORY_AI_GROUP).U32(0).U32(factory.GetPoolRef().ID).Data()));
}

}  // namespace
}  // namespace ai_group_test
