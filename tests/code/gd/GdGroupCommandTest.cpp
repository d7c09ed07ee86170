/*
 * Tests the check that precedes a build command and the commands that a player gives to a group of
 * figures. BuildHouseTest runs CheckCmdBuildHouse against one fixed site and reads the logger's
 * console list to see which condition refused. GroupTest sends goto, attack, hold and idle
 * commands through CGdFigureToolBox, then looks at the job chains and flags of each figure. Both
 * fixtures build on a base fixture that has to be set up first, and their tests run in stages, so
 * figures, goods and log lines left by one step are the starting point of the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DbgLogger.h"
#include "GdAspectCombat.h"
#include "GdBuildingFootprintTestKit.h"
#include "GdControllerBase.h"
#include "GdFigureToolBox.h"
#include "GdJobsGoto.h"
#include "GdLogLines.h"
#include "GdPathWorldTestKit.h"
#include "GdTarget.h"

using namespace footprint_test;

namespace {
constexpr uint16_t kCommandTemple = 140;  // needs a finished hall, costs 50 of good 1

class BuildHouseTest : public FootprintTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FootprintTest::Tables();
        for (FmtResChunk& chunk : tables) {
            // The added building goes into this one chunk; the other tables stay as the base
            // fixture made them.
            if (chunk.id != 9008) continue;
            FmtBuildingRTSPart part;
            // The two conditions are separate, so a test can meet the hall requirement and still
            // fail on the cost.
            part.requirements.buildings = {kHall};
            part.costs = {{1, 50}};
            chunk.entries.push_back(FmtBlob(Base(kCommandTemple, (dir.Path() / "square").string()), part));
        }
        return tables;
    }
    void SetUp() override {
        FootprintTest::SetUp();
        CGdTriggerManager::GetInstance();
        player = NewPlayer(1);
        enemy = NewPlayer(2);
        worker = NewFigure(kWorkerUnit, 2, player->GetID(), CGdFigure::TASK_WORKER, 1);
        // The information lines of the module go to the console list.
        Write("logconfig.xml",
              "<config><log><rules><rule module='gd' warnlevel='info' output='console'/></rules></log></config>");
        // The logger is dropped after the configuration is written, so that the next use creates
        // one under the new rule. In the other order it could already be running without it.
        CDbgLogger::DestroyTheInstance();
    }
    void TearDown() override {
        // Drops the logger that was made with this fixture's rule, so a later test does not
        // inherit it.
        CDbgLogger::DestroyTheInstance();
        FootprintTest::TearDown();
    }
    // Player, site, angle and building are fixed, so a changed answer comes from the group or from
    // the state that the test altered in between.
    bool Check(const std::vector<uint32_t>& group) {
        return CGdControllerBase::CheckCmdBuildHouse(player->GetID(), group, CMatVector2(35.0f, 35.0f), 0.0f,
                                                     kCommandTemple);
    }
    // Builds the exact log line expected for a refusal. The position is written out as text and
    // must be kept in step with the point in Check.
    std::string Refusal(const char* what) const {
        char line[160];
        std::snprintf(line, sizeof line,
                      "[0] CGdControllerBase::CheckCmdBuildHouse: %s (x,y,t,p 35.00,35.00, %u, %u)", what,
                      unsigned(kCommandTemple), player->GetID());
        return line;
    }

    CGdPlayer* player = nullptr;
    CGdPlayer* enemy = nullptr;
    CGdFigure* worker = nullptr;
};
}  // namespace

TEST_F(BuildHouseTest, CheckCmdBuildHouseTestsRequirementsThenPlaceThenGoodsThenMembers) {
    const std::string dependent = Refusal("dependent check failed");
    const std::string taken = Refusal("failed to placing building");
    // A living enemy on the site takes the place.
    CGdFigure* squatter = NewFigure(kWarriorUnit, 2, enemy->GetID(), CGdFigure::TASK_WARRIOR, 2);
    // The ground point (35, 35) of Check is x and z of a world position; y is the height.
    squatter->SetPosition(CMatVector3(35.0f, 0.0f, 35.0f));

    // Empty group: silent even though nothing else would pass.
    EXPECT_FALSE(Check({}));
    EXPECT_TRUE(GdLogLines("INFO").empty());
    // No hall yet and the place taken: only the requirement is reported.
    EXPECT_FALSE(Check({worker->GetID()}));
    EXPECT_EQ(GdLogLines("INFO"), (std::vector<std::string>{dependent}));

    // The hall stands at (80, 80), well away from the site, so it meets the requirement without
    // taking the place itself.
    CreateBuilding(CMatVector3(80.0f, 0.0f, 80.0f), 0.0f, kHall, false, 1, player->GetID(), true, 1);
    // The console list keeps growing, so it is emptied before the next comparison with an exact
    // list.
    CDbgLogger::GetInstance().ClearConsole();
    EXPECT_FALSE(Check({worker->GetID()}));
    EXPECT_EQ(GdLogLines("INFO"), (std::vector<std::string>{taken}));

    // Deleting the figure frees the site, which leaves the goods as the condition that fails next.
    delete squatter;
    CDbgLogger::GetInstance().ClearConsole();
    EXPECT_FALSE(Check({worker->GetID()}));  // 49 of the 50 goods
    // One short of the price of 50; together with the 50 set below this pins the limit, where the
    // exact amount is enough.
    player->SetGood(1, 49);
    EXPECT_FALSE(Check({worker->GetID()}));
    EXPECT_TRUE(GdLogLines("INFO").empty());

    player->SetGood(1, 50);
    EXPECT_TRUE(Check({worker->GetID()}));
    // The second success with the same 50 goods also shows that the check does not spend them.
    EXPECT_TRUE(Check({9999, worker->GetID()}));  // an id that names nothing is passed over
    // With the worker's sector cut off from the site, no member can do the building. The flag is
    // put back so that the dead worker below is the sole reason for the last refusal.
    paths.sameSector = false;
    EXPECT_FALSE(Check({worker->GetID()}));
    paths.sameSector = true;
    worker->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_FALSE(Check({worker->GetID()}));
    // The list was last emptied before the goods were tested, so this covers the refusals for
    // goods, sector and death: none of them writes an information line.
    EXPECT_TRUE(GdLogLines("INFO").empty());
}

namespace {
// Real job managers and chains on the real path maps; a wall of tiles down column 16 parts the world into
// two sectors when a test raises it. Teams 1 and 2 are hostile.
class GroupTest : public PathWorldFigureTest {
protected:
    using IdList = std::vector<uint32_t>;

    void SetUp() override {
        PathWorldFigureTest::SetUp();
        // Must follow the base SetUp, which would otherwise have the last word on the job
        // interface.
        IGdJobs::Set(nullptr);
        CGdTeamManager& teams = Admin().GetTeamManager();
        teams.AddTeam("one", {1, 0, 0});
        teams.AddTeam("two", {2, 0, 0});
        // Relations are stored per direction, so hostility between 1 and 2 takes two calls. -1 is
        // hostile and 1 friendly.
        teams.SetRelation(1, 2, -1);
        teams.SetRelation(2, 1, -1);
        teams.SetRelation(1, 1, 1);
        teams.SetRelation(2, 2, 1);
        player = NewPlayer(1);
    }
    // The wall runs through each row without a gap. Tests call this before they create members or
    // give orders.
    void RaiseWall() {
        std::vector<std::pair<int, int>> wall;
        for (int y = 0; y < kTiles; ++y) wall.push_back({16, y});
        Block(wall);
    }
    // A member of the player standing at the ground point.
    CGdFigure* Member(float x, float z, bool flying = false, uint32_t unit = kWarriorUnit, uint8_t team = 1) {
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), player->GetID(), Unit(unit, 2), 4,
                                                         team, 0);
        if (flying) figure->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        return figure;
    }
    // Returns the first goto chain in the figure's jobs, or nullptr, which the tests take as "was
    // given no walking order".
    static const CGdJobChainGoto* GotoOf(const CGdFigure* figure) {
        const CGdJobManager& jobs = figure->GetJobManager();
        for (size_t i = 0; i < jobs.GetJobChainCount(); ++i) {
            if (const auto* walk = dynamic_cast<const CGdJobChainGoto*>(jobs.GetJobChain(i))) return walk;
        }
        return nullptr;
    }
    // Gives an empty list for a figure without a goto chain, so a test must make sure of the chain
    // before it indexes the route.
    static std::vector<CMatVector2> Route(const CGdFigure* figure) {
        const CGdJobChainGoto* walk = GotoOf(figure);
        return walk ? walk->GetWayPoints().GetPoints() : std::vector<CMatVector2>();
    }
    static IdList Ids(std::initializer_list<const CGdFigure*> figures) {
        IdList ids;
        for (const CGdFigure* figure : figures) ids.push_back(figure->GetID());
        return ids;
    }

    CGdPlayer* player = nullptr;
};
}  // namespace

TEST_F(GroupTest, GroupGotoFormsWalkersAndFlyersOfOneSectorAroundEachWaypoint) {
    RaiseWall();
    CGdFigure* walker = Member(10.0f, 10.0f);
    CGdFigure* flyer = Member(35.0f, 10.0f, true);  // beyond the wall, but flying
    const std::vector<CMatVector2> waypoints = {{12.0f, 30.0f}, {8.0f, 36.0f}};

    // 4444 names no figure; the two real members must still get their orders. The last three
    // arguments are walk mode, run mode and simple follower, read back below.
    CGdFigureToolBox::DoCmdGroupGoto({walker->GetID(), 4444, flyer->GetID()}, waypoints, 1, 0, 1);

    for (const CGdFigure* member : {walker, flyer}) {
        const CGdJobChainGoto* walk = GotoOf(member);
        ASSERT_NE(walk, nullptr) << member->GetID();
        EXPECT_EQ(walk->GetWalkMode(), 1);
        EXPECT_EQ(walk->GetRunMode(), 0);
        EXPECT_EQ(walk->GetUseSimpleFollower(), 1u);
        EXPECT_EQ(walk->GetRange()[1], 0.0f);
        const std::vector<CMatVector2> route = Route(member);
        ASSERT_EQ(route.size(), waypoints.size());
        for (size_t i = 0; i < route.size(); ++i) {
            // Formation places differ from the waypoint, so the test allows a distance of up to 21
            // instead of an exact point.
            EXPECT_LE(std::hypot(route[i].x - waypoints[i].x, route[i].y - waypoints[i].y), 21.0f);
        }
    }
    // The first asked takes the waypoint itself; walkers and flyers ring it separately.
    ExpectPoint(Route(walker)[0], waypoints[0]);
    ExpectPoint(Route(flyer)[0], waypoints[0]);
    // The place taken at the second waypoint must lie in the walker's own sector, or the wall
    // would make it unreachable.
    EXPECT_EQ(paths->GetSectorAt(Route(walker)[1]), paths->GetSectorAt(CMatVector2(10.0f, 10.0f)));
}

TEST_F(GroupTest, GroupGotoRefusesSplitWalkersAndWaypointsOffTheWorld) {
    RaiseWall();
    CGdFigure* left = Member(10.0f, 10.0f);
    CGdFigure* right = Member(35.0f, 10.0f);
    CGdFigure* flyer = Member(20.0f, 10.0f, true);
    struct Case {
        const char* name;
        IdList group;
        std::vector<CMatVector2> waypoints;
    };
    // A single bad condition refuses the order for the whole group. The flyer gets nothing when
    // the walkers are split, and a valid first waypoint does not save a route whose second is
    // outside.
    const std::vector<Case> cases = {
        {"walkers in two sectors", Ids({left, right, flyer}), {{12.0f, 30.0f}}},
        {"no waypoint", Ids({left, flyer}), {}},
        {"one waypoint beyond the width", Ids({left, flyer}), {{12.0f, 30.0f}, {44.8f, 30.0f}}},
        {"one waypoint below zero", Ids({left, flyer}), {{12.0f, -0.1f}}},
        {"no members", {}, {{12.0f, 30.0f}}},
    };
    for (const Case& c : cases) {
        CGdFigureToolBox::DoCmdGroupGoto(c.group, c.waypoints, 2, 1, 0);
        // Checks figures outside the case's group as well. As a refused order leaves no chain
        // behind, the cases can share the same three figures.
        for (const CGdFigure* member : {left, right, flyer}) {
            EXPECT_EQ(GotoOf(member), nullptr) << c.name;
        }
    }
}

TEST_F(GroupTest, OneFightingMemberMakesTheWholeGroupWalkInCombatMode) {
    CGdFigure* calm = Member(10.0f, 10.0f);
    CGdFigure* fighting = Member(12.0f, 10.0f);
    fighting->GetAspectCombat()->SetState(CGdAspectCombat::STATE_FIGHT);
    // Guards the premise: if the state did not count as fighting, the mode check below would test
    // nothing.
    ASSERT_TRUE(fighting->IsCombatStateSet());

    CGdFigureToolBox::DoCmdGroupGoto(Ids({calm, fighting}), {{30.0f, 30.0f}}, 1, 1, 0);
    // Mode 1 was asked for and 2 is expected on both, so the calm member follows the fighting one.
    for (const CGdFigure* member : {calm, fighting}) {
        ASSERT_NE(GotoOf(member), nullptr);
        EXPECT_EQ(GotoOf(member)->GetWalkMode(), 2);
    }
    // Other walk modes stay.
    CGdFigureToolBox::DoCmdGroupGoto(Ids({calm, fighting}), {{30.0f, 30.0f}}, 3, 1, 0);
    // The first goto chain now carries mode 3, so the new order has taken the place of the earlier
    // one.
    EXPECT_EQ(GotoOf(calm)->GetWalkMode(), 3);
}

TEST_F(GroupTest, GroupAttackSplitsAttackersLoneRangersAndTheRest) {
    CGdFigure* friendTarget = Member(30.0f, 30.0f);
    // Stands 1.5 from the fighter and is hostile through team 2, while friendTarget shares team 1
    // with the attackers.
    CGdFigure* enemy = Member(11.5f, 10.0f, false, kWarriorUnit, 2);
    CGdFigure* fighter = Member(10.0f, 10.0f);               // the enemy is within its reach
    CGdFigure* ranger = Member(14.0f, 10.0f);                // Flags bit 0x80
    ranger->AddFlags(CGdFigure::FLAG_UNIT_FLAG_8);
    CGdFigure* worker = Member(16.0f, 10.0f, false, kWorkerUnit);  // no combat aspect
    CGdFigure* other = Member(18.0f, 10.0f);
    const IdList group = Ids({fighter, ranger, worker, other});
    // Fills in both the reference and the ground point, with world x and z going to X and Y.
    auto target = [](const CGdFigure* figure) {
        CGdTarget t;
        t.Ref = CGdEntityRef(CGdEntity::CATEGORY_FIGURE, 0, figure->GetID());
        const CMatVector3& at = figure->GetWorldPosition();
        t.X = at.x;
        t.Y = at.z;
        return t;
    };

    // A ground point and a reference to nothing are refused.
    CGdFigureToolBox::DoCmdGroupAttack(group, CGdTarget(CMatVector2(30.0f, 30.0f)), 0);
    CGdTarget gone = target(friendTarget);
    // The ground point stays valid and just the ID is broken, so the refusal shows that the
    // reference decides.
    gone.Ref.ID = 4444;
    CGdFigureToolBox::DoCmdGroupAttack(group, gone, 0);
    for (const CGdFigure* member : {fighter, ranger, worker, other}) EXPECT_EQ(GotoOf(member), nullptr);

    // Nobody may attack a friend: the ranger closes in alone, the others walk as a group.
    CGdFigureToolBox::DoCmdGroupAttack(group, target(friendTarget), 0);
    const CGdJobChainGoto* alone = GotoOf(ranger);
    ASSERT_NE(alone, nullptr);
    // The ranger's goto ends at attack range from the target, while the walkers of the group get
    // range 0 and go to their formation places.
    EXPECT_EQ(alone->GetRange()[1], ranger->GetAspectCombat()->GetAttackRange());
    ExpectPoint(Route(ranger)[0], CMatVector2(30.0f, 30.0f));
    for (const CGdFigure* member : {fighter, worker, other}) {
        ASSERT_NE(GotoOf(member), nullptr) << member->GetID();
        EXPECT_EQ(GotoOf(member)->GetRange()[1], 0.0f);
        EXPECT_EQ(GotoOf(member)->GetWalkMode(), 2);
    }
    // Two walkers sent to one target must not share a place, which tells a group walk from
    // separate orders.
    EXPECT_FALSE(Route(fighter)[0] == Route(other)[0]);  // in formation

    // The enemy: the fighter attacks it, the rest walks to it.
    CGdFigureToolBox::DoCmdGroupAttack(Ids({fighter}), target(enemy), 1);
    // The fighter still has its walk from the step before, so the attack is read from the user
    // target of its combat aspect, not from a goto chain.
    EXPECT_EQ(fighter->GetAspectCombat()->GetUserTarget().Ref.ID, enemy->GetID());
}

TEST_F(GroupTest, GroupHoldPositionAndIdleReachEveryMemberThroughTheirOwnChecks) {
    CGdFigure* a = Member(10.0f, 10.0f);
    CGdFigure* b = Member(14.0f, 10.0f, true);
    CGdFigure* dead = Member(18.0f, 10.0f);
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    CGdPlayer* stranger = NewPlayer(1);
    // Created directly because Member would give it the test's player as owner. Team and unit
    // match the others, so the owner is what sets it apart.
    CGdFigure* foreign = CGdFigure::CreateAndRegister(CMatVector3(22.0f, 0.0f, 10.0f), stranger->GetID(),
                                                      Unit(kWarriorUnit, 2), 4, 1, 0);

    // Hold position reaches the foreign figure too, although another player's ID is passed; the
    // dead one is left out.
    CGdFigureToolBox::DoCmdGroupHoldPosition(player->GetID(), Ids({a, b, dead, foreign}));
    for (const CGdFigure* member : {a, b, foreign}) {
        EXPECT_NE(member->GetFigureFlags() & 0x2u, 0u) << member->GetID();
    }
    EXPECT_EQ(dead->GetFigureFlags() & 0x2u, 0u);

    // Only the player's own members are called back.
    CGdFigureToolBox::DoCmdGroupGoto(Ids({a, b, foreign}), {{30.0f, 30.0f}}, 2, 1, 0);
    for (const CGdFigure* member : {a, b, foreign}) ASSERT_NE(GotoOf(member), nullptr);
    CGdFigureToolBox::DoCmdGroupIdle(player->GetID(), Ids({a, b, foreign}));
    EXPECT_EQ(GotoOf(a), nullptr);
    EXPECT_EQ(GotoOf(b), nullptr);
    EXPECT_NE(GotoOf(foreign), nullptr);
}
