/*
 * Drives figures over a small walk world and checks how a walk job chain plans, retries, finishes,
 * yields and is saved. A walk is sent through the job manager, the chain picks a path follower for
 * the current point, and the follower's result, once its job ends, decides whether the chain plans
 * another walk or gives way to the idle chain. Some tests use the real followers on blocked tiles;
 * the others call Script, after which g_Script feeds in results and remaining distances and
 * records the kinds and goals asked for. g_Script and g_Ends are shared by the cases of a test, so
 * the loops clear what they compare before starting a walk. Saved records are reread and must
 * write the same bytes and finish on the same step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectCombat.h"
#include "GdFigureToolBox.h"
#include "GdJobsBasic.h"
#include "GdJobsFreeze.h"
#include "GdTestErrors.h"
#include "GdWalkTestKit.h"

// Fixture for the walk tests. Its helpers read the shared g_Script and so see just the followers
// that were made through the script.
class GotoChainTest : public WalkWorldTest {
protected:
    // A walking warrior standing idle at `at`, with its combat aspect.
    CGdFigure* Idle(const CMatVector2& at) {
        CGdFigure* figure = Walker(at);
        // The new aspect's pointer is not kept here; tests reach it through GetAspectCombat, and
        // the combat test dereferences that without a check, so a figure must not leave this
        // helper without one.
        if (!figure->GetAspectCombat()) new CGdAspectCombat(*figure);
        return figure;
    }
    // The second half of an entry in made is the goal, so this gives the planned goals in the
    // order the chain asked for them, repeats included.
    static std::vector<CMatVector2> Goals() {
        std::vector<CMatVector2> goals;
        for (const auto& made : g_Script.made) goals.push_back(made.second);
        return goals;
    }
    static void ExpectGoals(const std::vector<CMatVector2>& got, const std::vector<CMatVector2>& want) {
        // A failed ASSERT leaves just this helper, not the calling test. It must come before the
        // loop, which indexes both lists by the length of the first.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            // The tolerance holds per axis, so a point may be off by up to about 1.06 diagonally
            // and still pass.
            EXPECT_NEAR(got[i].x, want[i].x, 0.75f);
            EXPECT_NEAR(got[i].y, want[i].y, 0.75f);
        }
    }
};

TEST_F(GotoChainTest, ASentFigureWalksAroundAWallAndArrivesOnAFixedStep) {
    // A wall across the map at tile row 30, open at its east end.
    std::vector<std::pair<int, int>> wall;
    // Tiles are 1.4 wide, so row 30 starts at 42, between the start at 10 and the goal at 80.
    // Columns 0 to 55 are closed, which leaves a way round from x = 78.4 on.
    for (int x = 0; x < 56; ++x) wall.push_back({x, 30});
    Block(wall);
    CGdFigure* figure = Idle(CMatVector2(8.0f, 10.0f));
    const CMatVector2 goal(8.0f, 80.0f);
    Send(*figure, {goal});
    ASSERT_EQ(FrontType(*figure), CGdJobChain::CHAIN_GOTO);
    ASSERT_NE(GotoJob(*figure), nullptr);
    // The flag is up as soon as the walk is sent, before a step has run.
    EXPECT_NE(figure->GetFigureFlags() & CGdJobGoto::kFlagGoto, 0u);

    const int steps = StepUntilIdle(*figure, 2000);
    // An exact count, not a limit: the walk has to take the same steps on every run. A change to
    // route planning or walking speed shows up here first.
    EXPECT_EQ(steps, 338);
    EXPECT_LT(Distance(Ground(figure->GetWorldPosition()), goal), 0.75f);
    EXPECT_EQ(figure->GetFigureFlags() & CGdJobGoto::kFlagsCleared, 0u);
    // The one chain left is the idle chain; the finished walk must not linger in the queue.
    EXPECT_EQ(figure->GetJobManager().GetJobChainCount(), 1u);
    EXPECT_TRUE(figure->GetJobManager().IsCurrentJobIdle());
}

// Result 1 is an arrival, 3 tries the same point again, 4 and 5 give the point up for the next.
// With {3, 4, 5, 1} the goals are a, a again after the 3, b after the 4 and c after the 5; the
// final 1 ends the chain.
TEST_F(GotoChainTest, FollowerResultsRetryOrAdvanceAndBackAndForthNeverEnds) {
    Script({CGdPathFollowerBase::GOTO});
    const CMatVector2 a(20.0f, 20.0f), b(40.0f, 20.0f), c(40.0f, 40.0f);
    struct SCase {
        const char* what;
        int32_t walkMode;
        std::vector<int32_t> results;
        std::vector<CMatVector2> goals;
        bool finished;
    };
    // A finished case plans as many walks as it has results. Back and forth plans one more, seven
    // goals for six results, because the last arrival already starts the next walk: a, b, c, then
    // back over b to a, and out again.
    const SCase cases[] = {
        {"arrivals take each point, then the chain ends", 0, {1, 1, 1}, {a, b, c}, true},
        {"no way for now retries, no route goes on", 0, {3, 4, 5, 1}, {a, a, b, c}, true},
        {"back and forth", 5, {1, 1, 1, 1, 1, 1}, {a, b, c, b, a, b, c}, false},
    };
    for (const SCase& c0 : cases) {
        SCOPED_TRACE(c0.what);
        // Drops the results and goals of the case before. The followers stay scripted, although
        // Script is called just once ahead of the loop.
        g_Script = SFollowerScript{};
        g_Script.results.assign(c0.results.begin(), c0.results.end());
        CGdFigure* figure = Idle(CMatVector2(10.0f, 10.0f));
        Send(*figure, {a, b, c}, c0.walkMode, 1);
        // One step uses up one result, so after this loop the whole script is spent.
        for (size_t i = 0; i < c0.results.size(); ++i) Step();
        ExpectGoals(Goals(), c0.goals);
        EXPECT_EQ(FrontType(*figure), c0.finished ? CGdJobChain::CHAIN_IDLE : CGdJobChain::CHAIN_GOTO);
        // Back and forth always walks, whatever run mode it was given.
        if (!c0.finished) { EXPECT_EQ(GotoJob(*figure)->GetRunMode(), 0); }
        // The next case puts its figure on the same spot, so this one has to be gone by then.
        delete figure;
    }
}

namespace {
// The walk chain as built, noting every walk's end and where the figure stood then.
std::vector<std::pair<int, CMatVector2>> g_Ends;

// Lets a test see the results of real followers, which are not recorded in g_Script.
class NotingGotoChain : public CGdJobChainGoto {
public:
    using CGdJobChainGoto::CGdJobChainGoto;
    // The end is noted before the base class handles it, since that call may plan the next walk or
    // finish the chain. The position is copied as ground coordinates, x and z.
    void OnJobEnd(int reason) override {
        const CMatVector3& at = GetOwner().GetWorldPosition();
        g_Ends.push_back({reason, CMatVector2(at.x, at.z)});
        CGdJobChainGoto::OnJobEnd(reason);
    }
};
}  // namespace

// Runs real followers into each kind of ending that the scripted test above feeds in by hand. Rows
// 16 and 17 are closed over the full width, from 22.4 to 25.2, and cut the map into a south and a
// north part.
TEST_F(GotoChainTest, TheWalkingFollowerEndsEachWalkAsTheChainExpects) {
    std::vector<std::pair<int, int>> blocked;
    for (int x = 0; x < kWalkTiles; ++x) {
        blocked.push_back({x, 16});  // the north part is another sector
        blocked.push_back({x, 17});
    }
    // This block spans 2.8 to 25.2 in x and 1.4 to 22.4 in y. Its middle is (14.0, 11.9), exactly
    // where the stuck case starts.
    for (int x = 2; x < 18; ++x)
        for (int y = 1; y < 16; ++y) blocked.push_back({x, y});  // no free cell near its middle
    Block(blocked);
    // All three lie south of the wall and east of the block, so they can be reached from one
    // another without crossing either.
    const CMatVector2 a(30.0f, 5.0f), b(40.0f, 5.0f), c(40.0f, 15.0f);
    // Frozen figures all round a place north of the wall: nothing finer gets a walker out, and none of
    // them steps aside.
    const CMatVector2 pen(8.0f, 35.0f);
    // Eight guards at 45 degree steps on a circle of radius 1.7 stand about 1.3 apart. Their
    // freeze of 5000 steps outlasts all the cases together, which take fewer than 1000.
    for (int i = 0; i < 8; ++i) {
        const float angle = float(i) * 0.7853982f;
        CGdFigure* guard = FigureAt(CMatVector2(pen.x + 1.7f * std::cos(angle), pen.y + 1.7f * std::sin(angle)));
        guard->GetJobManager().SetJobChain(std::make_unique<CGdJobChainFreeze>(*guard, 5000u));
    }
    struct SCase {
        const char* what;
        CMatVector2 from;
        std::vector<CMatVector2> points;
        int32_t walkMode;
        int steps;
        std::vector<int> ends;             // the walks' results, in order
        std::vector<CMatVector2> reached;  // where the figure stood at each arrival (result 1)
        bool finished;
    };
    // The step counts are upper limits, not exact times. Results 4 and 5 on a route of one point
    // leave nothing to go on to, so those chains finish without an arrival.
    const SCase cases[] = {
        // Inside the wall the walk may aim north; put back south it finds the goal in another sector, and
        // the same point again gives the nearest place on its own side.
        {"another sector: the same point again", CMatVector2(30.0f, 22.5f), {CMatVector2(30.0f, 30.0f)}, 0, 60,
         {3, 1}, {CMatVector2(29.65f, 21.3f)}, true},
        {"no fine route: on to the next point", pen, {CMatVector2(30.0f, 35.0f)}, 0, 10, {4}, {}, true},
        {"stuck start: on to the next point", CMatVector2(14.0f, 11.9f), {a}, 0, 10, {5}, {}, true},
        {"three points, then finished", CMatVector2(25.0f, 5.0f), {a, b, c}, 0, 400, {1, 1, 1}, {a, b, c}, true},
        {"back and forth", CMatVector2(25.0f, 5.0f), {a, b, c}, 5, 400, {1, 1, 1, 1, 1}, {a, b, c, b, a}, false},
    };
    for (const SCase& c0 : cases) {
        SCOPED_TRACE(c0.what);
        // The list is shared by all the chains of this kind, so ends left from the case before
        // would be counted here.
        g_Ends.clear();
        CGdFigure* figure = Idle(c0.from);
        figure->GetJobManager().AddJobChain(
            std::make_unique<NotingGotoChain>(*figure, c0.points, nullptr, c0.walkMode, 0, 0u), 0);
        // Stops at the last expected end, which a back and forth walk needs because it would go on
        // for ever.
        for (int i = 0; i < c0.steps && g_Ends.size() < c0.ends.size(); ++i) Step();
        // Every walk ends by itself within its steps; a finished chain hands over to the idle one.
        for (int i = 0; i < 3 && c0.finished; ++i) Step();
        ASSERT_GE(g_Ends.size(), c0.ends.size());
        // Ends beyond the expected ones are cut off and not compared. The check above has to come
        // first, or a short list would be filled up with made-up zero entries.
        g_Ends.resize(c0.ends.size());
        std::vector<int> ends;
        std::vector<CMatVector2> reached;
        for (const auto& [result, at] : g_Ends) {
            ends.push_back(result);
            // Positions count for arrivals only; after a 3, 4 or 5 the figure stands wherever the
            // walk gave up.
            if (result == 1) reached.push_back(at);
        }
        EXPECT_EQ(ends, c0.ends);
        ExpectGoals(reached, c0.reached);
        EXPECT_EQ(FrontType(*figure), c0.finished ? CGdJobChain::CHAIN_IDLE : CGdJobChain::CHAIN_GOTO);
        // A walk that found no way did not move the figure.
        if (c0.reached.empty()) { ExpectPoint(Ground(figure->GetWorldPosition()), c0.from); }
        delete figure;
    }
}

// Swap wins over everything and gives 11 on the ground and in the air. Simple comes next and beats
// a range, so simple with range is still 1. Then a range gives 5, and 0 is left for a plain walk.
// For flying figures 0, 1 and 5 become 6, 7 and 10.
TEST_F(GotoChainTest, TheFollowerKindFollowsLayerSimpleSwapAndRange) {
    // All the kinds in the table are scripted, so whichever one is chosen is recorded in made.
    Script({0, 1, 5, 6, 7, 10, 11});
    const float range[2] = {1.0f, 4.0f};
    struct SCase {
        bool flying, simple, swap, ranged;
        uint8_t kind;
    };
    const SCase cases[] = {
        {false, false, false, false, 0}, {false, true, false, true, 1}, {false, false, true, true, 11},
        {false, false, false, true, 5},  {true, false, false, false, 6}, {true, true, false, false, 7},
        {true, false, true, false, 11},  {true, false, false, true, 10},
    };
    CGdFigure* figure = Idle(CMatVector2(10.0f, 10.0f));
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.kind));
        g_Script.made.clear();
        g_Script.ranges.clear();
        // One figure serves all the cases, so the flag is set or cleared every time and the cases
        // do not depend on their order.
        if (c.flying) figure->AddFlags(CGdPathFollowerBase::FIGURE_FLYING);
        else figure->ClearFlags(CGdPathFollowerBase::FIGURE_FLYING);
        // The chain is never handed to the job manager. ChooseFollower is called directly, so
        // exactly one follower is made per case.
        CGdJobChainGoto chain(*figure, CMatVector2(30.0f, 30.0f), c.ranged ? range : nullptr, 0, 0, c.simple,
                              c.swap);
        EXPECT_TRUE(chain.ChooseFollower(CGdTarget(CMatVector2(30.0f, 30.0f))));
        ASSERT_EQ(g_Script.made.size(), 1u);
        EXPECT_EQ(g_Script.made[0].first, c.kind);
        // A range reaches the follower for kinds 5 and 10 only. The simple and swap cases are
        // given one too, but their followers must get either none or zeros.
        const bool withRange = c.kind == 5 || c.kind == 10;
        if (withRange) {
            EXPECT_EQ(g_Script.ranges[0], (std::vector<float>{1.0f, 4.0f}));
        } else if (!g_Script.ranges[0].empty()) {
            EXPECT_EQ(g_Script.ranges[0], (std::vector<float>{0.0f, 0.0f}));
        }
    }
}

TEST_F(GotoChainTest, APointUnderTheFigureOrAGoneEntityEndsTheChain) {
    CGdFigure* figure = Idle(CMatVector2(10.0f, 10.0f));
    // Standing on the first point: the chain ends rather than going on to the second.
    Send(*figure, {CMatVector2(10.0f, 10.0f), CMatVector2(30.0f, 30.0f)});
    EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_IDLE);

    Script({CGdPathFollowerBase::GOTO});
    CGdFigure* leader = Idle(CMatVector2(30.0f, 30.0f));
    // The chain is given the leader's ID rather than a pointer, which is what lets the leader be
    // deleted below while the walk is still going on.
    figure->GetJobManager().AddJobChain(std::make_unique<CGdJobChainGoto>(*figure, leader->GetID(), nullptr, 6, 1, 0u), 0);
    ASSERT_EQ(FrontType(*figure), CGdJobChain::CHAIN_GOTO);
    // Adding the chain has already planned the first walk. The first arrival plans the second; the
    // second arrival comes after the leader is gone, so no third follower is made and the chain
    // ends.
    g_Script.results = {1, 1};
    Step();
    // Every arrival plans a new walk to where the entity is now.
    ASSERT_EQ(g_Script.made.size(), 2u);
    EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_GOTO);
    delete leader;
    Step();
    EXPECT_EQ(g_Script.made.size(), 2u);
    EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_IDLE);
}

TEST_F(GotoChainTest, FollowersWalkingToALeaderInAnotherSectorStopAndTheOthersWalkOn) {
    // A wall across the whole map parts it into two sectors.
    std::vector<std::pair<int, int>> wall;
    // Column 30 covers x from 42 to 43.4, so figures at 20 and at 70 are in different sectors.
    for (int y = 0; y < kWalkTiles; ++y) wall.push_back({30, y});
    Block(wall);
    CGdFigure* leader = Idle(CMatVector2(20.0f, 20.0f));
    CGdFigure* goal = Idle(CMatVector2(20.0f, 40.0f));
    CGdFigure* near = Idle(CMatVector2(20.0f, 70.0f));
    CGdFigure* beyond = Idle(CMatVector2(70.0f, 20.0f));
    CGdFigure* elsewhere = Idle(CMatVector2(70.0f, 40.0f));  // across the wall, following someone else
    // All three count as followers of this leader, but elsewhere walks to another figure. It shows
    // that a follower is stopped for the entity its walk leads to, not for whom it follows.
    CGdFigureToolBox::FollowLeader({near->GetID(), beyond->GetID(), elsewhere->GetID()}, leader->GetID());
    // What the follower aspect gives a follower that falls behind.
    for (CGdFigure* figure : {near, beyond}) {
        figure->GetJobManager().AddGotoEntityChain(leader->GetID(), 2.0f, 7.0f, 6, 1, 0);
    }
    elsewhere->GetJobManager().AddGotoEntityChain(goal->GetID(), 2.0f, 7.0f, 6, 1, 0);
    for (CGdFigure* figure : {near, beyond, elsewhere}) ASSERT_EQ(FrontType(*figure), CGdJobChain::CHAIN_GOTO);

    CGdFigureToolBox::StopFollowersOutOfReach(*leader);
    // Neither walk may carry a stop request: near can reach the leader, and elsewhere is not
    // walking to it, even though its own goal is across the wall as well.
    for (CGdFigure* figure : {near, elsewhere}) {
        ASSERT_EQ(FrontType(*figure), CGdJobChain::CHAIN_GOTO);
        EXPECT_EQ(GotoChain(*figure)->GetCancelJobChain(), 0);
    }

    // The stopped walk of beyond is looked at after a step, by which time it must have given way
    // to the idle chain.
    Step();
    EXPECT_EQ(FrontType(*beyond), CGdJobChain::CHAIN_IDLE);
    EXPECT_EQ(FrontType(*near), CGdJobChain::CHAIN_GOTO);
}

// Near the end means the smaller of 15 and a quarter of the first known distance. For 100 the
// quarter is 25, so 15 counts: still off at 16, on at 15. For 40 the quarter is 10: off at 11, on
// at 10. A first distance of -1 is not taken as the length, but its step still counts in onAtStep.
TEST_F(GotoChainTest, WalkModesHoldCombatOffAndModeOneSwitchesItOnOnceNearTheEnd) {
    Script({CGdPathFollowerBase::GOTO});
    struct SCase {
        const char* what;
        int32_t walkMode;
        std::vector<float> remaining;  // after each step
        int onAtStep;                  // -1: still off after the last step
    };
    const SCase cases[] = {
        {"a walk of 100 is near its end at 15", 1, {100.0f, 60.0f, 26.0f, 16.0f, 15.0f, 10.0f, 5.0f}, 5},
        {"a walk of 40 at a quarter", 1, {40.0f, 20.0f, 11.0f, 10.0f, 9.0f}, 4},
        {"a first unknown distance is skipped", 1, {-1.0f, 40.0f, 10.5f, 10.0f}, 4},
        {"force holds combat off", 2, {100.0f, 10.0f, 1.0f}, -1},
        {"scout holds combat off", 4, {100.0f, 10.0f, 1.0f}, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_Script = SFollowerScript{};
        CGdFigure* figure = Idle(CMatVector2(10.0f, 10.0f));
        const CGdAspectCombat& combat = *figure->GetAspectCombat();
        const uint32_t before = combat.GetSwitchOffCount();
        Send(*figure, {CMatVector2(40.0f, 40.0f)}, c.walkMode, 1);
        // Combat goes off when the walk is sent, before its first step.
        EXPECT_EQ(combat.GetSwitchOffCount(), before + 1);
        g_Script.remaining.push_back(0.0f);  // the value before the first update is dropped
        g_Script.remaining.insert(g_Script.remaining.end(), c.remaining.begin(), c.remaining.end());
        for (int step = 1; step <= int(c.remaining.size()); ++step) {
            Step();
            // Once on, combat stays on for the rest of the walk. The count must return to its old
            // value and not drop further on the later steps, or it would take away a hold that
            // belongs to someone else.
            const bool on = step >= c.onAtStep && c.onAtStep > 0;
            EXPECT_EQ(combat.GetSwitchOffCount(), on ? before : before + 1) << "step " << step;
            EXPECT_EQ(GotoJob(*figure)->GetCombatSwitchedOff(), on ? 0 : 1);
        }
        // The end of the job gives back what it holds, and only that.
        g_Script.results = {1};
        // In modes 2 and 4 this end lowers the count by one. In mode 1 the job has already given
        // its hold back, so the same end must leave the count alone.
        Step();
        EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_IDLE);
        EXPECT_EQ(combat.GetSwitchOffCount(), before);
        delete figure;
    }
}

TEST_F(GotoChainTest, AStopEndsTheWalkAndAnInterruptedWalkResumesToTheSameDestination) {
    CGdFigure* figure = Idle(CMatVector2(8.0f, 10.0f));
    const CMatVector2 goal(70.0f, 60.0f);
    Send(*figure, {goal}, 0, 1);
    for (int i = 0; i < 20; ++i) Step();
    // Set here so that the reset on resuming can be seen; the check after the walk would prove
    // nothing if the point were still zero.
    figure->SetBasePoint(5.0f, 5.0f);
    // Something takes over for 15 steps; the walk waits interrupted behind it.
    figure->GetJobManager().SetJobChain(std::make_unique<CGdJobChainFreeze>(*figure, 15u));
    ASSERT_EQ(figure->GetJobManager().GetJobChainCount(), 2u);
    const CGdJobChain* waiting = figure->GetJobManager().GetJobChain(1);
    EXPECT_EQ(waiting->GetType(), CGdJobChain::CHAIN_GOTO);
    // Compared as a whole, so no other flag, such as one for a stop, may be set on the waiting
    // chain.
    EXPECT_EQ(waiting->GetFlags(), CGdJobChain::FLAG_STARTED | CGdJobChain::FLAG_INTERRUPTED);
    // While it waits, the chain has neither job nor follower. It keeps the destination and makes
    // both afresh when it resumes.
    EXPECT_EQ(waiting->GetCurrentJob(), nullptr);
    EXPECT_EQ(waiting->GetPathFollower(), nullptr);
    EXPECT_EQ(figure->GetFigureFlags() & CGdJobGoto::kFlagGoto, 0u);
    // The limit has to cover the rest of the freeze as well as the rest of the walk.
    ASSERT_GT(StepUntilIdle(*figure, 2000), 0);
    EXPECT_LT(Distance(Ground(figure->GetWorldPosition()), goal), 0.75f);
    // The resumed walk forgot the base point.
    ExpectPoint(figure->GetBasePoint(), CMatVector2(0.0f, 0.0f));

    // A stop request ends the walk at once.
    Send(*figure, {CMatVector2(10.0f, 10.0f)});
    Step();
    figure->GetJobManager().RequestStopCurrentJobChain();
    // No step lies between the request and this check, so the stop must take effect inside the
    // call.
    EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_IDLE);
    EXPECT_EQ(figure->GetFigureFlags() & CGdJobGoto::kFlagGoto, 0u);
}

TEST_F(GotoChainTest, AWalkerSwapsWithAStandingIdleFigureThatGlidesToItsOldPlace) {
    // A corridor two tiles wide along x between blocked rows 20 and 23.
    std::vector<std::pair<int, int>> walls;
    for (int x = 0; x < kWalkTiles; ++x) {
        walls.push_back({x, 20});
        walls.push_back({x, 23});
    }
    Block(walls);
    // The open rows 21 and 22 reach from 29.4 to 32.2, so 30.8 is the middle of the corridor and
    // the stander is right in the walker's way.
    const float y = 22.0f * 1.4f;
    CGdFigure* walker = Idle(CMatVector2(10.0f, y));
    CGdFigure* stander = Idle(CMatVector2(30.0f, y));
    ASSERT_TRUE(stander->GetJobManager().IsCurrentJobIdle());
    Send(*walker, {CMatVector2(60.0f, y)});
    bool swapped = false;
    // Stops on the first step after which the stander has a walk chain of its own, so the checks
    // inside see the swap just as it begins.
    for (int i = 0; i < 200 && !swapped; ++i) {
        Step();
        const CGdJobChainGoto* chain = GotoChain(*stander);
        if (!chain) continue;
        swapped = true;
        EXPECT_EQ(chain->GetUseSwapFollower(), 1u);
        EXPECT_EQ(chain->GetWalkMode(), 2);
        ASSERT_NE(dynamic_cast<const CGdPathFollowerSwap*>(chain->GetPathFollower()), nullptr);
        // The stander's idle chain waits behind its glide.
        EXPECT_EQ(stander->GetJobManager().GetJobChainCount(), 2u);
        EXPECT_LT(Ground(stander->GetWorldPosition()).x, 30.0f);
    }
    ASSERT_TRUE(swapped);
    // The world position is already the final one when the glide starts. What still moves is the
    // visible position, which must have caught up with this place by the time the stander is idle
    // again.
    const CMatVector2 place = Ground(stander->GetWorldPosition());
    ASSERT_GT(StepUntilIdle(*stander, 50), 0);
    ExpectPoint(Ground(stander->GetVisPosition()), place);
    EXPECT_EQ(stander->GetJobManager().GetJobChainCount(), 1u);
    ASSERT_GT(StepUntilIdle(*walker, 500), 0);
    EXPECT_LT(Distance(Ground(walker->GetWorldPosition()), CMatVector2(60.0f, y)), 0.75f);
}

TEST_F(GotoChainTest, SavedMidWalkTheWalkEndsOnTheSameStepAndSavesAgainByteForByte) {
    const CMatVector2 from(8.0f, 10.0f), goal(80.0f, 70.0f);
    CGdFigure* figure = Idle(from);
    Send(*figure, {goal}, 0, 1);
    // An undisturbed walk gives the step count and end point to compare with. It has to be longer
    // than 40 steps so that a save after 30 falls well inside it.
    const int straight = StepUntilIdle(*figure, 2000);
    ASSERT_GT(straight, 40);
    const CMatVector2 end = Ground(figure->GetWorldPosition());
    delete figure;

    figure = Idle(from);
    Send(*figure, {goal}, 0, 1);
    for (int i = 0; i < 30; ++i) Step();
    // The chains, job and follower come back as they were written.
    CBaseMemoryStreamOutput first;
    figure->GetJobManager().Save(first, 2, nullptr);
    // From here on only the figure that was read back is used.
    figure = Reread(figure, 2);
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(GotoJob(*figure), nullptr);
    CBaseMemoryStreamOutput second;
    figure->GetJobManager().Save(second, 2, nullptr);
    EXPECT_EQ(BytesOf(second), BytesOf(first));
    // Exact, so saving and reading may neither lose a step nor repeat one.
    EXPECT_EQ(StepUntilIdle(*figure, 2000), straight - 30);
    ExpectPoint(Ground(figure->GetWorldPosition()), end);
}

TEST_F(GotoChainTest, RecordsReadTheOlderVersionsAndRefuseUnknownOnes) {
    Script({CGdPathFollowerBase::GOTO});
    CGdFigure* figure = Idle(CMatVector2(10.0f, 10.0f));
    const float range[2] = {0.0f, 0.0f};
    // Swap is set to 1 so that reading it from the wrong place shows up below.
    CGdJobChainGoto chain(*figure, CMatVector2(30.0f, 20.0f), range, 1, 1, 0u, 1u);
    CBaseMemoryStreamOutput out;
    chain.Save(out, 2, nullptr);
    const std::string v4 = BytesOf(out);
    // The chain's own part: version, route (1 point), entity, range, walk mode, run mode, simple, swap.
    const size_t own = 1 + (1 + 2 + 8 + 1 + 4 + 4) + 4 + 8 + 1 + 4 + 4 + 4;
    ASSERT_EQ(uint8_t(v4[v4.size() - own]), 4);
    auto load = [&](const std::string& bytes) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        return CGdJobChain::CreateFromStream(*figure, in, 2, nullptr);
    };
    std::string v3 = v4;
    // The version has to be changed before the insert, since the extra bytes move its distance
    // from the end.
    v3[v3.size() - own] = 3;
    // The older record has four more bytes just ahead of the swap field. They are filled with
    // sevens, so a reader that fails to skip them would not get the swap value 1.
    v3.insert(v3.size() - 4, std::string("\x7\x7\x7\x7", 4));
    auto loaded = load(v3);
    auto* goto3 = dynamic_cast<CGdJobChainGoto*>(loaded.get());
    ASSERT_NE(goto3, nullptr);
    EXPECT_EQ(goto3->GetUseSwapFollower(), 1u);
    EXPECT_EQ(goto3->GetWalkMode(), 1);
    CBaseMemoryStreamOutput again;
    goto3->Save(again, 2, nullptr);
    // Written again, the old record comes out as version 4, without the skipped bytes.
    EXPECT_EQ(BytesOf(again), v4);
    CBaseChecksum32 crcSaved, crcLoaded;
    chain.Crc(crcSaved);
    goto3->Crc(crcLoaded);
    EXPECT_EQ(crcLoaded.GetRegister(), crcSaved.GetRegister());
    ExpectPoint(goto3->GetCurrentWayPoint(), chain.GetCurrentWayPoint());
    std::string v5 = v4;
    v5[v5.size() - own] = 5;
    EXPECT_EQ(ErrorOf([&] { load(v5); }), "CGdJobChainGoto::CGdJobChainGoto: savefile: wrong version!");

    // The job: version 2 after the base job record; 1 has 4 more bytes after the run mode.
    CGdJobGoto job(chain, 1, 3);
    CBaseMemoryStreamOutput jobOut;
    job.Save(jobOut, 2, nullptr);
    const std::string j2 = BytesOf(jobOut);
    // 18 bytes from the version byte to the end, again counted from the back.
    const size_t jobOwn = 1 + 4 + 4 + 4 + 1 + 4;
    auto loadJob = [&](const std::string& bytes) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        return CGdJob::CreateFromStream(chain, in, 2, nullptr);
    };
    std::string j1 = j2;
    j1[j1.size() - jobOwn] = 1;
    // Nine bytes in is past the version and two four-byte fields, the second being the run mode.
    // The nines would show up in the combat field, expected to be 0, if they were not skipped.
    j1.insert(j1.size() - jobOwn + 9, std::string("\x9\x9\x9\x9", 4));
    auto job1 = loadJob(j1);
    auto* goto1 = dynamic_cast<CGdJobGoto*>(job1.get());
    ASSERT_NE(goto1, nullptr);
    EXPECT_EQ(goto1->GetRunMode(), 1);
    EXPECT_EQ(goto1->GetCombatSwitchedOff(), 0);
    EXPECT_EQ(goto1->GetWalkMode(), 3);
    // -1 stands for a distance that is not known yet, the same value the combat test feeds in
    // first.
    EXPECT_EQ(goto1->GetWalkDistance(), -1.0f);
    std::string j5 = j2;
    j5[j5.size() - jobOwn] = 5;
    EXPECT_EQ(ErrorOf([&] { loadJob(j5); }), "CGdJobGoto::CGdJobGoto: savefile: wrong version!");
    job1.reset();

    CBaseStringTextOutput dump;
    job.DebugDump(dump);
    const std::string text = dump.GetText();
    // Just the start is compared up to the checksum, whose value is left open; the fields after it
    // are searched for separately.
    EXPECT_EQ(text.rfind("# CGdJobGoto #\nCrc: ", 0), 0u);
    EXPECT_NE(text.find("# \\CGdJob #\nCancelled: 0\nRunMode: 1\nCombatSwitchedOff: 0\nWalkMode: 3\nWalkDistance: -1"),
              std::string::npos);
}

// Covers the whole figure record, not just the job chains. Two steps save before the wake at step
// five and eight steps after it, so the record must hold in both states.
TEST_F(GotoChainTest, AFigureReadFromItsSaveGameRecordWritesTheSameBytes) {
    struct SCase {
        const char* what;
        bool walking;
        int steps;  // before the save; the collision aspect's wake comes five steps after its creation
    };
    const SCase cases[] = {
        {"idle, wake pending", false, 2},
        {"idle, woken", false, 8},
        {"walking mid-route", true, 30},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGdFigure* figure = Idle(CMatVector2(8.0f, 10.0f));
        if (c.walking) Send(*figure, {CMatVector2(80.0f, 70.0f)}, 0, 1);
        for (int i = 0; i < c.steps; ++i) Step();
        CBaseMemoryStreamOutput first;
        figure->Save(first, 2, nullptr);
        figure = Reread(figure, 2);
        ASSERT_NE(figure, nullptr);
        if (c.walking) { ASSERT_NE(GotoJob(*figure), nullptr); }
        CBaseMemoryStreamOutput second;
        figure->Save(second, 2, nullptr);
        EXPECT_EQ(BytesOf(second), BytesOf(first));
        delete figure;
    }
}
