/*
 * Gives group orders to figures in a small world with real path maps and reads the outcome from
 * what they leave behind: job chains, aspect states, the player's loot target and listener events.
 * Orders take entity ids, not pointers, so a group can name members that do not exist; 4444 serves
 * as such an id. The order functions return nothing, so a refusal shows as a missing chain or an
 * unchanged state. For levers and loot, a figure of the player near the target decides between
 * acting at once and sending the group.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbgLogger.h"
#include "GdAspectFollower.h"
#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdAspectPortal.h"
#include "GdFigureToolBox.h"
#include "GdGroupOrderTestKit.h"
#include "GdJobsInteraction.h"
#include "GdLogLines.h"
#include "GdPlayerListener.h"
#include "GdWorldTestKit.h"

using namespace group_order_test;

namespace {
// Keeps both loot callbacks as text in one list, so that a single comparison proves their order,
// number and targets, as in "open 12" followed by "close 12".
class LootWindows : public CGdPlayerListener {
public:
    void OnLootOpened(CGdPlayer*, uint32_t target) override { events.push_back("open " + std::to_string(target)); }
    void OnLootClosed(CGdPlayer*, uint32_t target) override { events.push_back("close " + std::to_string(target)); }
    std::vector<std::string> events;
};

class GroupOrderTest : public GroupOrderWorld {
protected:
    using IdList = std::vector<uint32_t>;

    // A placed object of the world with no behaviour of its own, carrying the aspects a test gives it.
    TestPlaced* Thing(float x, float z) {
        auto* thing = new TestPlaced(CGdEntity::CATEGORY_OBJECT, CMatVector3(x, 0.0f, z));
        Admin().AddEntity(thing);
        return thing;
    }
    CGdFigure* Avatar(float x, float z) {
        return CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), player->GetID(), Unit(kAvatarUnit, 4),
                                            CGdFigure::TASK_AVATAR, 1, 0);
    }
};
}  // namespace

TEST_F(GroupOrderTest, StartWorkSendsWorkersToBuildAndTheRestToTheSite) {
    Write("logconfig.xml",
          "<config><log><rules><rule module='gd' warnlevel='info' output='console'/></rules></log></config>");
    // The configuration is written first and the logger dropped afterwards, so that the next
    // message comes from a new instance that can pick the file up. The drop at the end keeps that
    // instance from reaching later tests.
    CDbgLogger::DestroyTheInstance();
    CGdBuilding* temple = Building(kTemple, 30.0f, 30.0f, false);
    // The id is kept apart because the last order still needs it after the temple has been
    // deleted.
    const uint32_t site = temple->GetID();
    CGdFigure* worker = Worker(28.0f, 24.0f);
    CGdFigure* soldier = Soldier(12.0f, 10.0f);

    EXPECT_FALSE(CGdFigureToolBox::CheckCmdGroupStartWorkAtBuilding({}, site));
    EXPECT_EQ(GdLogLines("ERROR"),
              (std::vector<std::string>{"[0] CGdFigureToolBox::CheckCmdGroupStartWorkAtBuilding: Check failed, group "
                                        "has no members (Building " + std::to_string(site) + ")"}));
    // One member able to build is enough: a soldier with an unknown id is refused, a soldier with
    // a worker passes.
    EXPECT_FALSE(CGdFigureToolBox::CheckCmdGroupStartWorkAtBuilding({soldier->GetID(), 4444}, site));
    EXPECT_TRUE(CGdFigureToolBox::CheckCmdGroupStartWorkAtBuilding({soldier->GetID(), worker->GetID()}, site));

    // The unknown id sits between the two, so the worker's build chain also shows that a missing
    // member does not stop the order.
    CGdFigureToolBox::DoCmdGroupStartWorkAtBuilding({soldier->GetID(), 4444, worker->GetID()}, site);
    EXPECT_NE(ChainOf(*worker, CGdJobChain::CHAIN_BUILD_HOUSE), nullptr);
    EXPECT_EQ(GotoOf(*worker), nullptr);
    ASSERT_NE(GotoOf(*soldier), nullptr);
    EXPECT_EQ(GotoOf(*soldier)->GetWalkMode(), 2);
    EXPECT_EQ(GotoOf(*soldier)->GetRunMode(), 1);
    ASSERT_EQ(Route(*soldier).size(), 1u);
    // The soldier starts about 26.9 from the temple's centre (18 along x, 20 along z), so a way
    // point within 20 cannot be the place where he already stands.
    EXPECT_LE(Distance(Route(*soldier)[0], CMatVector2(30.0f, 30.0f)), 20.0f);

    // Nobody walks to a building that is gone.
    CGdFigure* late = Soldier(14.0f, 10.0f);
    delete temple;
    CGdFigureToolBox::DoCmdGroupStartWorkAtBuilding({late->GetID()}, site);
    EXPECT_EQ(GotoOf(*late), nullptr);
    CDbgLogger::DestroyTheInstance();
}

TEST_F(GroupOrderTest, WalkToOrdersLeaveTheAvatarsToTheirOwnCommand) {
    TestPlaced* shop = Thing(30.0f, 30.0f);
    new CGdAspectMerchant(*shop);
    TestPlaced* gate = Thing(30.0f, 10.0f);
    new CGdAspectPortal(*gate);
    struct Case {
        const char* name;
        uint32_t target;
        uint32_t chain;
        void (*order)(const IdList&, uint32_t);
    };
    const Case cases[] = {
        {"merchant", shop->GetID(), CGdJobChain::CHAIN_WALK_TO_MERCHANT, CGdFigureToolBox::DoCmdGroupWalkToMerchant},
        {"portal", gate->GetID(), CGdJobChain::CHAIN_WALK_TO_PORTAL, CGdFigureToolBox::DoCmdGroupWalkToPortal},
    };
    for (const Case& c : cases) {
        CGdFigure* avatar = Avatar(10.0f, 20.0f);
        CGdFigure* soldier = Soldier(12.0f, 20.0f);
        c.order({avatar->GetID(), 4444, soldier->GetID()}, c.target);
        EXPECT_NE(ChainOf(*avatar, c.chain), nullptr) << c.name;
        EXPECT_EQ(GotoOf(*avatar), nullptr) << c.name;
        ASSERT_EQ(Route(*soldier).size(), 1u) << c.name;
        const CMatVector3& at = static_cast<TestPlaced*>(Admin().GetEntity(c.target))->GetWorldPosition();
        // Both targets lie 18 along x and 10 along z from the soldier, about 20.6, so staying put
        // would miss the limit of 20.
        EXPECT_LE(Distance(Route(*soldier)[0], CMatVector2(at.x, at.z)), 20.0f) << c.name;

        // An avatar whose own check fails does not join the walkers; a target that is gone sends nobody.
        CGdFigure* stray = Avatar(14.0f, 20.0f);
        // The target here is a soldier: he exists but was given neither a merchant nor a portal
        // aspect, so the avatar's check fails on the kind of target, not on a missing id.
        c.order({stray->GetID()}, soldier->GetID());
        EXPECT_EQ(GotoOf(*stray), nullptr) << c.name;
        CGdFigure* idle = Soldier(16.0f, 20.0f);
        c.order({idle->GetID()}, 4444);
        EXPECT_EQ(GotoOf(*idle), nullptr) << c.name;
    }
}

TEST_F(GroupOrderTest, LeverIsSwitchedAtOnceOrTheLivingMembersAreSent) {
    TestPlaced* lever = Thing(30.0f, 30.0f);
    auto* aspect = new CGdAspectLever(*lever, CGdAspectLever::TYPE_PLAIN);
    CGdFigure* soldier = Soldier(10.0f, 10.0f);
    CGdFigure* dead = Soldier(12.0f, 10.0f);
    dead->AddFlags(CGdFigure::FLAG_DEAD);

    // Refused: nobody to send.
    CGdFigureToolBox::DoCmdGroupSwitchLever(player->GetID(), {}, lever->GetID());
    EXPECT_EQ(aspect->GetSwitchState(), 0);
    // Sent: the living members walk to it with a lever chain.
    CGdFigureToolBox::DoCmdGroupSwitchLever(player->GetID(), {soldier->GetID(), dead->GetID()}, lever->GetID());
    const auto* chain = ChainOf<CGdJobChainSwitchLever>(*soldier, CGdJobChain::CHAIN_SWITCH_LEVER);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetTarget(), lever->GetID());
    EXPECT_EQ(ChainOf(*dead, CGdJobChain::CHAIN_SWITCH_LEVER), nullptr);
    EXPECT_EQ(aspect->GetSwitchState(), 0);
    // At once: a hand of the player stands at it.
    CGdFigure* near = Soldier(31.5f, 30.0f);
    CGdFigureToolBox::DoCmdGroupSwitchLever(player->GetID(), {soldier->GetID()}, lever->GetID());
    EXPECT_EQ(aspect->GetSwitchState(), 1);
    EXPECT_EQ(ChainOf(*near, CGdJobChain::CHAIN_SWITCH_LEVER), nullptr);
}

TEST_F(GroupOrderTest, LootOpensForThePlayerAtOnceAndClosesTheLootBefore) {
    LootWindows windows;
    // The player is given a pointer to a local object, so it has to be removed again before the
    // test ends.
    player->AddListener(&windows, "test");
    TestPlaced* chest = Thing(30.0f, 30.0f);
    auto* chestLoot = new CGdAspectLoot(*chest);
    TestPlaced* urn = Thing(30.0f, 33.0f);
    auto* urnLoot = new CGdAspectLoot(*urn);
    CGdFigure* soldier = Soldier(10.0f, 10.0f);
    const std::string chestId = std::to_string(chest->GetID()), urnId = std::to_string(urn->GetID());

    // Sent: a loot chain.
    CGdFigureToolBox::DoCmdGroupLoot(player->GetID(), {soldier->GetID()}, chest->GetID());
    const auto* chain = ChainOf<CGdJobChainLoot>(*soldier, CGdJobChain::CHAIN_LOOT);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetTarget(), chest->GetID());
    EXPECT_EQ(chestLoot->GetCurrentLooter(), 0u);
    EXPECT_TRUE(windows.events.empty());

    // At once: opened for the player.
    Soldier(31.0f, 31.5f);
    CGdFigureToolBox::DoCmdGroupLoot(player->GetID(), {soldier->GetID()}, chest->GetID());
    // An open loot is recorded twice, as the looter in the loot aspect and as the target in the
    // player, and the two must agree.
    EXPECT_EQ(chestLoot->GetCurrentLooter(), player->GetID());
    EXPECT_EQ(player->GetCurrentLootTarget(), chest->GetID());
    EXPECT_EQ(windows.events, (std::vector<std::string>{"open " + chestId}));

    // The same loot again changes nothing; another one closes the first.
    CGdFigureToolBox::DoCmdGroupLoot(player->GetID(), {soldier->GetID()}, chest->GetID());
    EXPECT_EQ(windows.events.size(), 1u);
    CGdFigureToolBox::DoCmdGroupLoot(player->GetID(), {soldier->GetID()}, urn->GetID());
    EXPECT_EQ(chestLoot->GetCurrentLooter(), 0u);
    EXPECT_EQ(urnLoot->GetCurrentLooter(), player->GetID());
    EXPECT_EQ(player->GetCurrentLootTarget(), urn->GetID());
    EXPECT_EQ(windows.events, (std::vector<std::string>{"open " + chestId, "close " + chestId, "open " + urnId}));

    // A stale loot target whose looter was lost: reopening it keeps the player as its looter.
    urnLoot->SetCurrentLooter(0);
    CGdFigureToolBox::DoCmdGroupLoot(player->GetID(), {soldier->GetID()}, urn->GetID());
    EXPECT_EQ(urnLoot->GetCurrentLooter(), player->GetID());
    player->RemoveListener(&windows);
}

TEST_F(GroupOrderTest, FollowNeedsOneMemberThatMayFollowAndDismissStrikesOwnFigures) {
    CGdFigure* leader = Soldier(20.0f, 20.0f);
    CGdFigure* a = Soldier(10.0f, 10.0f);
    CGdFigure* b = Soldier(12.0f, 10.0f);
    // The leader cannot follow himself and the other id is unknown, so no member is left who could
    // follow.
    EXPECT_FALSE(CGdFigureToolBox::CheckCmdGroupFollow(player->GetID(), {leader->GetID(), 4444}, leader->GetID()));
    EXPECT_FALSE(CGdFigureToolBox::CheckCmdGroupFollow(player->GetID(), {a->GetID()}, 4444));
    CGdFigureToolBox::DoCmdGroupFollow(player->GetID(), {leader->GetID()}, leader->GetID());
    EXPECT_EQ(leader->GetAspect(CGdAspect::TYPE_FOLLOWER), nullptr);

    CGdFigureToolBox::DoCmdGroupFollow(player->GetID(), {a->GetID(), b->GetID()}, leader->GetID());
    for (const CGdFigure* member : {a, b}) {
        const auto* follower = dynamic_cast<const CGdAspectFollower*>(member->GetAspect(CGdAspect::TYPE_FOLLOWER));
        ASSERT_NE(follower, nullptr);
        EXPECT_EQ(follower->GetChased(), leader->GetID());
    }

    CGdPlayer* stranger = NewPlayer(1);
    CGdFigure* foreign = CGdFigure::CreateAndRegister(CMatVector3(14.0f, 0.0f, 10.0f), stranger->GetID(),
                                                      Unit(kWarriorUnit, 2), CGdFigure::TASK_WARRIOR, 1, 0);
    // The unknown id and the foreign figure stand between the two own figures, so b's death shows
    // that skipped members do not end the order. Dismissed figures are dead but still exist here,
    // which is why their pointers can be read below.
    CGdFigureToolBox::DoCmdGroupDismiss(player->GetID(), {a->GetID(), 4444, foreign->GetID(), b->GetID()});
    EXPECT_FALSE(a->IsAlive());
    EXPECT_FALSE(b->IsAlive());
    EXPECT_TRUE(foreign->IsAlive());
}
