/*
 * Sends encoded commands to a CLogCmdReceiver and checks what they leave behind in a small world:
 * queued cast chains, deaths, player flags and listener messages. SetUp clears the jobs override,
 * each test places its figures, and Dispatch turns an id and a parameter blob into a stream for
 * the receiver. Most checks send the same command twice with one fact changed in between, so the
 * order of the steps carries the meaning.
 */
#include <gtest/gtest.h>

#include <string>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdCommandsTestKit.h"
#include "GdJobServices.h"
#include "LogCmdReceiver.h"

namespace {
// The command stream reaches the built commands through the system's own jobs service.
class CmdCommandsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // Comes after the base SetUp, so that a jobs service installed there no longer answers the
        // commands.
        IGdJobs::Set(nullptr);
    }
    void Dispatch(uint32_t id, const FmtBlobWriter& params) {
        // The four extra bytes expose both errors of length: a command that reads exactly its
        // parameters leaves 4, one that reads too little leaves more. A stream without a byte
        // count falls back to 0 and fails as well.
        const std::string bytes = params.Data() + "TAIL";
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        receiver.DispatchCommand(id, in);
        EXPECT_EQ(in.BytesLeft().value_or(0), 4u) << "command " << id << " read another length";
    }
    // Writes a target in the order the cast command reads it: three reference words, then X and Y
    // as floats, 20 bytes in all.
    static FmtBlobWriter TargetBytes(const CGdEntity& entity) {
        const CGdTarget target = TargetOf(entity);
        return FmtBlobWriter().U32(target.Ref.Category).U32(target.Ref.SubCategory).U32(target.Ref.ID)
            .F32(target.X).F32(target.Y);
    }

    CLogCmdReceiver receiver{nullptr};
};

TEST_F(CmdCommandsTest, CastResurrectAndTeleportQueueTheirCasts) {
    CGdFigure* caster = IdleWarrior();
    CGdFigure* enemy = Warrior(14.0f, 10.0f, 2);
    // The price of 41 is what refuses the first cast. The second one differs only in its spell and
    // is queued.
    records.parameters[{kCostly, 3}] = 41.0f;
    Dispatch(4007, FmtBlobWriter().U32(caster->GetID()).U32(kCostly).Bytes(TargetBytes(*enemy).Data()).U32(0));
    EXPECT_EQ(CastChain(*caster), nullptr) << "mana short";
    Dispatch(4007, FmtBlobWriter().U32(caster->GetID()).U32(kHarm).Bytes(TargetBytes(*enemy).Data()).U32(0));
    ASSERT_NE(CastChain(*caster), nullptr);
    EXPECT_EQ(CastChain(*caster)->GetSpell(), kHarm);

    CGdFigure* hero = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 20.0f, 10.0f);
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 20.0f, 50.0f);
    Dispatch(4037, FmtBlobWriter().U32(hero->GetID()).U32(avatar->GetID()));
    EXPECT_EQ(CastChain(*hero), nullptr) << "the avatar lives";
    // Death is the only change between two identical commands: 4037 refuses while the avatar lives
    // and then queues spell 38 on the hero.
    avatar->AddFlags(CGdFigure::FLAG_DEAD);
    Dispatch(4037, FmtBlobWriter().U32(hero->GetID()).U32(avatar->GetID()));
    ASSERT_NE(CastChain(*hero), nullptr);
    EXPECT_EQ(CastChain(*hero)->GetSpell(), 38u);

    CGdFigure* traveller = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 20.0f, 40.0f);
    Dispatch(4041, FmtBlobWriter().U32(traveller->GetID()).U32(hero->GetID()));
    EXPECT_EQ(CastChain(*traveller), nullptr) << "the enemy threatens the hero's spot";
    // The enemy at (14, 10) stands 6 units from the hero at (20, 10). With it dead, the same 4041
    // goes through and its cast names the hero as target.
    enemy->AddFlags(CGdFigure::FLAG_DEAD);
    Dispatch(4041, FmtBlobWriter().U32(traveller->GetID()).U32(hero->GetID()));
    ASSERT_NE(CastChain(*traveller), nullptr);
    EXPECT_EQ(CastChain(*traveller)->GetSpell(), 76u);
    EXPECT_EQ(CastChain(*traveller)->GetTarget().Ref.ID, hero->GetID());
}

TEST_F(CmdCommandsTest, DismissAndPlayerFlag) {
    CGdFigure* unit = Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 10.0f, 10.0f);
    CGdFigure* hero = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 12.0f, 10.0f);
    Link(*unit, kHallow);
    Dispatch(4068, FmtBlobWriter().U32(kPlayer).U32(hero->GetID()));
    EXPECT_TRUE(hero->IsAlive());
    Dispatch(4068, FmtBlobWriter().U32(kPlayer).U32(unit->GetID()));
    // The whole list is compared, so the order for the hero just before must not have added a hit.
    EXPECT_EQ(spells.hits, (CGdDamageList{SGdDamage{3, 300000.0f}}));
    EXPECT_FALSE(unit->IsAlive());

    Dispatch(4039, FmtBlobWriter().U32(kPlayer).U32(0));
    // The flag word ends up opposite to the parameter: 0 gives 1 here, and 1 gives 0 below.
    EXPECT_EQ(player->GetFlags(), 1);
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 20.0f, 10.0f);
    player->SetAvatarFigure(avatar->GetID());
    Dispatch(4039, FmtBlobWriter().U32(kPlayer).U32(1));
    EXPECT_EQ(player->GetFlags(), 0);
}

TEST_F(CmdCommandsTest, PortalAndTravelMoveTheAvatar) {
    world->SetMapFile("Home");
    Journeys journeys;
    player->AddListener(&journeys, "test");
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 10.0f, 10.0f);
    player->SetAvatarFigure(avatar->GetID());
    TestEntity* gate = NewEntity(CGdEntity::CATEGORY_OBJECT);
    (new CGdAspectPortal(*gate))->SetTargetPoint("exit");
    // The portal asks for "exit" and the point is named "Exit", so the journey also depends on the
    // two spellings being matched.
    CreatePortalPoint(CMatVector3(50.0f, 0.0f, 50.0f))->SetName("Exit", true);

    Dispatch(4044, FmtBlobWriter().U32(kPlayer).U32(gate->GetID()));
    EXPECT_EQ(journeys.heard, (std::vector<std::string>{"moved " + std::to_string(avatar->GetID())}));
    // The map name comes first in the stream, the travel stone second.
    Dispatch(4045, FmtBlobWriter().U32(kPlayer).Str("Away").Str("Stone"));
    EXPECT_EQ(journeys.heard.back(), "map Away Stone");
    // The listener lives on this test's stack while the player outlives it, so it has to be taken
    // off before the scope ends.
    player->RemoveListener(&journeys);
}
}  // namespace
