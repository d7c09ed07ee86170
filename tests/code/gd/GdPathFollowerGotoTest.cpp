/*
 * Drives the built walking follower, and at the end the simple one, on figures in the path world
 * and checks their states, results and saved records. A walking follower asks for a coarse route
 * when it is built and holds that search as mode 1. Step triggers the scheduler before it calls
 * Update, so the route is ready when the follower looks for it; Update then plans fine legs and
 * moves the figure. The answer is 0 while under way, 1 at the end of a walk, and 3, 4 or 5 for no
 * way, no fine leg and no route. Blocked tiles must be set before the follower is built, since
 * some cases are decided right there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "GdPathFollowerGoto.h"
#include "GdPathFollowerTestKit.h"
#include "GdTeamManager.h"
#include "GdTestErrors.h"
#include "PathScheduler.h"

class FollowerGotoTest : public PathFollowerTest {
protected:
    // Kind 0 is the real walking follower here; blockers get the test walker through FollowerOf.
    void SetUp() override {
        // The base SetUp registers the test walker under GOTO, so the built kind has to be
        // registered after it; in the other order these tests would run TestWalker.
        PathFollowerTest::SetUp();
        RegisterBuiltGoto();
    }
    // A follower of some kind held by the figure's running chain.
    CGdPathFollowerBase* HeldFollower(CGdFigure& figure) {
        // The job manager takes the chain over, so the pointer is fetched back from it. The
        // follower returned below stays with the chain and is not the caller's to delete.
        figure.GetJobManager().SetJobChain(std::make_unique<HoldingChain>(figure));
        CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        chain->CreatePathFollower(CGdTarget(CMatVector2(1.0f, 0.0f)), nullptr, CGdPathFollowerBase::STEP_ASIDE);
        return chain->GetPathFollower();
    }
    std::unique_ptr<CGdPathFollowerGoto> Goto(CGdFigure& figure, const CMatVector2& to) {
        return std::make_unique<CGdPathFollowerGoto>(figure, CGdTarget(to));
    }
};

TEST_F(FollowerGotoTest, AWalkPlansCoarseThenFineLegsAndArrivesAroundAWall) {
    // A wall across the middle, open at its east end: the way from south-west to north-west bends.
    std::vector<std::pair<int, int>> wall;
    // Tiles are 1.4 wide: tiles 0 to 25 close the way up to about x 36.4, between the start at y
    // 10 and the goal at y 35.
    for (int x = 0; x < 26; ++x) wall.push_back({x, 16});
    Block(wall);
    CGdFigure* figure = Walker(CMatVector2(5.0f, 10.0f), kEast);
    const CMatVector2 goal(5.0f, 35.0f);
    auto walker = Goto(*figure, goal);
    EXPECT_FALSE(walker->IsFinished());
    EXPECT_EQ(walker->GetState(), CGdPathFollowerBase::STATE_WAIT_HLP);
    EXPECT_EQ(walker->GetSearchMode(), 1);
    // There are no waypoints to measure yet, which reads as -1 rather than 0, the value of an
    // arrived follower.
    EXPECT_EQ(walker->GetRemainingDistance(), -1.0f);

    // One step is enough: the trigger completes the coarse search, and the same Update takes its
    // route, gives the search up (mode 0), plans a fine leg and starts moving.
    EXPECT_EQ(Step(*walker), 0);
    EXPECT_EQ(walker->GetState(), CGdPathFollowerBase::STATE_MOVING);
    EXPECT_EQ(walker->GetSearchMode(), 0);
    // The coarse route ends in the goal and goes round the wall's open end.
    ASSERT_FALSE(walker->GetWayPointsHLP().empty());
    ExpectPoint(walker->GetWayPointsHLP().back(), goal);
    const float planned = walker->GetRemainingDistance();
    // The straight line is only 25 long, while going to x 36.4 and back takes about 62.8 in x
    // alone. The bound of 52.8 leaves slack, yet a route through the wall would miss it.
    EXPECT_GT(planned, 2.0f * (36.4f - 10.0f));

    int steps = 0;
    float least = planned;
    // At no more than 0.5 a step the way needs over 100 steps. The break leaves the counter below
    // 600, so the check after the loop tells arrival from running out.
    for (; steps < 600; ++steps) {
        const int32_t result = Step(*walker);
        const float remaining = walker->GetRemainingDistance();
        EXPECT_GE(remaining, 0.0f);
        least = std::min(least, remaining);
        if (result != 0) {
            EXPECT_EQ(result, 1);
            break;
        }
    }
    EXPECT_LT(steps, 600);
    EXPECT_LT(Distance(Ground(figure->GetWorldPosition()), goal), 0.25f);
    ExpectPoint(Ground(figure->GetVisPosition()), Ground(figure->GetWorldPosition()));
}

TEST_F(FollowerGotoTest, StartArrivedNoWayAndNoRoute) {
    std::vector<std::pair<int, int>> blocked;
    for (int x = 0; x < kTiles; ++x) blocked.push_back({x, 16});  // the north part is another sector
    // With fine cells of 0.7 centred on multiples of 0.7, this block and row 16 cover x 2.45 to
    // 24.85 and y 1.05 to 23.45. From (14.0, 11.9) the nearest edge is 10.85 away.
    for (int x = 2; x < 18; ++x)
        for (int y = 1; y < 16; ++y) blocked.push_back({x, y});    // no free cell within 10.0 of its middle
    // Tile (25, 5) covers fine cells 50-51 by 10-11, and the goal (35.7, 7.7) is the middle of
    // cell (51, 11).
    blocked.push_back({25, 5});
    Block(blocked);
    struct SCase {
        const char* what;
        CMatVector2 from, to;
        bool finished;
        uint32_t state;
        int32_t result;
    };
    // The state is the one right after construction, the result what Run brings later. A distance
    // of exactly 0.25 counts as arrived; 0.3 has to be walked.
    const SCase cases[] = {
        {"within 0.25", CMatVector2(30.0f, 5.0f), CMatVector2(30.25f, 5.0f), true, CGdPathFollowerBase::STATE_ARRIVED, 1},
        {"just beyond", CMatVector2(30.0f, 5.0f), CMatVector2(30.3f, 5.0f), false, CGdPathFollowerBase::STATE_WAIT_HLP, 1},
        {"another sector", CMatVector2(30.0f, 5.0f), CMatVector2(30.0f, 35.0f), false, CGdPathFollowerBase::STATE_NO_WAY, 3},
        {"a blocked goal cell", CMatVector2(30.0f, 5.0f), CMatVector2(35.7f, 7.7f), false, CGdPathFollowerBase::STATE_NO_WAY, 3},
        {"stuck far inside blocked ground", CMatVector2(14.0f, 11.9f), CMatVector2(30.0f, 5.0f), false,
         CGdPathFollowerBase::STATE_NO_ROUTE, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGdFigure* figure = Walker(c.from);
        auto walker = Goto(*figure, c.to);
        EXPECT_EQ(walker->IsFinished(), c.finished);
        EXPECT_EQ(walker->GetState(), c.state);
        // The cases decided in the constructor must not keep a search.
        if (c.state != CGdPathFollowerBase::STATE_WAIT_HLP) { EXPECT_EQ(walker->GetSearchMode(), 0); }
        EXPECT_EQ(Run(*walker, 50), c.result);
        // The follower points to its figure, so it goes first. Deleting the figure then frees (30,
        // 5), which later cases use as start or goal.
        walker.reset();
        delete figure;
    }
    // The chain drops a follower that starts arrived.
    CGdFigure* figure = Walker(CMatVector2(30.0f, 5.0f));
    figure->GetJobManager().SetJobChain(std::make_unique<HoldingChain>(*figure));
    CGdJobChain* chain = figure->GetJobManager().GetCurrentJobChain();
    // At 0.1 from its goal the follower is finished once built, so the call returns false.
    EXPECT_FALSE(chain->CreatePathFollower(CGdTarget(CMatVector2(30.1f, 5.0f)), nullptr, CGdPathFollowerBase::GOTO));
    EXPECT_EQ(chain->GetPathFollower(), nullptr);
}

TEST_F(FollowerGotoTest, AFailedLegFallsBackToItsBestNodeOrEndsWithFour) {
    // Standing figures all round the goal: the fine search cannot reach it.
    const CMatVector2 goal(25.0f, 20.0f);
    // Twelve figures 30 degrees apart at radius 2.2 stand about 1.14 from each other, too close to
    // walk between.
    for (int i = 0; i < 12; ++i) {
        const float angle = float(i) * 0.5235988f;
        FigureAt(CMatVector2(goal.x + 2.2f * std::cos(angle), goal.y + 2.2f * std::sin(angle)));
    }
    CGdFigure* figure = Walker(CMatVector2(15.0f, 20.0f), kEast);
    auto walker = Goto(*figure, goal);
    EXPECT_EQ(Step(*walker), 0);
    // The failed leg gives no result of its own: the follower heads for the best node the search
    // found and keeps moving.
    EXPECT_TRUE(walker->IsMovetoBestNode());
    EXPECT_EQ(walker->GetState(), CGdPathFollowerBase::STATE_MOVING);
    ASSERT_GT(walker->GetWayPointsLLP().size(), 1u);
    // The best node lies nearer the goal than the start.
    const CMatVector2 end = walker->GetWayPointsLLP().back().WorldPos;
    EXPECT_LT(Distance(end, goal), 10.0f);

    // A figure hemmed in where it stands has no better node than its start: result 4.
    const CMatVector2 at(8.0f, 35.0f);
    CGdFigure* penned = Walker(at, kEast);
    // Eight figures 45 degrees apart at radius 1.7 stand about 1.30 from each other.
    for (int i = 0; i < 8; ++i) {
        const float angle = float(i) * 0.7853982f;
        FigureAt(CMatVector2(at.x + 1.7f * std::cos(angle), at.y + 1.7f * std::sin(angle)));
    }
    auto stuck = Goto(*penned, CMatVector2(30.0f, 35.0f));
    EXPECT_EQ(Run(*stuck, 5), 4);
    EXPECT_EQ(stuck->GetState(), CGdPathFollowerBase::STATE_NO_LLP_ROUTE);
    EXPECT_EQ(stuck->GetSearchMode(), 0);
}

TEST_F(FollowerGotoTest, ABlockerBeforeTheGoalIsSwappedWithAndOneBeyondItEndsTheWalk) {
    CGdTeamManager& teams = Admin().GetTeamManager();
    teams.AddTeam("one", {1, 0, 0});
    struct SCase {
        const char* what;
        float goalX;
        bool swapped;
    };
    const SCase cases[] = {{"goal beyond the blocker", 25.0f, true}, {"goal short of the blocker", 11.0f, false}};
    float y = 10.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The figures of the first case stay in the world, so each case has its own lane, y 20 and
        // then 30.
        y += 10.0f;
        CGdFigure* mover = Walker(CMatVector2(10.0f, y), kEast);
        // Three times kEast is west, so the two face each other 1.5 apart.
        CGdFigure* blocker = Walker(CMatVector2(11.5f, y), 3.0f * kEast);
        blocker->AddFlags(CGdPathFollowerBase::FIGURE_GOTO_JOB);
        // A swap changes the state of the blocker's follower as well, so the blocker needs one in
        // its running chain.
        CGdPathFollowerBase* other = HeldFollower(*blocker);
        other->SetState(CGdPathFollowerBase::STATE_TURN_TO_TARGET);  // no reason to refuse for this kind
        auto walker = Goto(*mover, CMatVector2(c.goalX, y));
        // The blocker overlaps the mover's first step at once.
        const CMatVector2 before = Ground(mover->GetWorldPosition());
        const int32_t result = Step(*walker);
        EXPECT_EQ(walker->IsSwap(), c.swapped);
        if (c.swapped) {
            ExpectPoint(Ground(blocker->GetWorldPosition()), before);
            ExpectPoint(Ground(mover->GetWorldPosition()), CMatVector2(11.5f, y));
            EXPECT_EQ(other->GetState(), CGdPathFollowerBase::STATE_SWAPPING);
            EXPECT_EQ(walker->GetState(), CGdPathFollowerBase::STATE_SWAPPING);
        } else {
            EXPECT_TRUE(walker->IsFinished());
            // The goal is 1.0 from the mover and a step is at most 0.5, so result 1 here means
            // stopping before an occupied goal, not reaching it.
            EXPECT_EQ(result, 1);
            ExpectPoint(Ground(blocker->GetWorldPosition()), CMatVector2(11.5f, y));
        }
    }
}

TEST_F(FollowerGotoTest, RecordsCarryTheSearchModeAndALoadedSearchIsPlannedAgain) {
    CGdFigure* figure = Walker(CMatVector2(5.0f, 10.0f), kEast);
    auto walker = Goto(*figure, CMatVector2(35.0f, 10.0f));
    CBaseMemoryStreamOutput out;
    // Saved before any step, while the coarse search is held. The record is the kind byte, 117
    // base bytes, the version and the mode; the byte edits below rely on that order.
    walker->Save(out);
    std::string bytes = Bytes(out);
    ASSERT_EQ(bytes.size(), 1u + 117u + 2u);
    EXPECT_EQ(bytes.front(), char(0));
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x01\x01", 2));  // version 1, coarse search held

    CBaseMemoryStreamOutput feed;
    walker->Crc(feed);
    EXPECT_EQ(Bytes(feed).back(), char(1));
    CBaseStringTextOutput dump;
    walker->DebugDump(dump);
    const std::string& text = dump.GetText();
    EXPECT_EQ(text.rfind("# CGdPathFollowerGoto#\nCrc: ", 0), 0u);
    // Type and mode are dumped as raw bytes, not digits. The zero byte needs the counted
    // constructor, since a plain literal would end at it.
    EXPECT_NE(text.find("Type: " + std::string(1, '\0') + "\n# CGdPathFollowerBase#\n"), std::string::npos);
    EXPECT_NE(text.find("# \\CGdPathFollowerBase#\n" + std::string(89, '-') + "\nMode: \x01\n# \\CGdPathFollowerGoto#\n"),
              std::string::npos);

    // Loaded: state 0 comes back as 10, the mode as Mode; the first update plans anew and walks.
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    std::unique_ptr<CGdPathFollowerBase> loaded = CGdPathFollowerBase::CreateFromStream(*figure, in, 2);
    EXPECT_EQ(loaded->GetState(), CGdPathFollowerBase::STATE_REPLAN);
    EXPECT_EQ(loaded->GetMode(), 1u);
    EXPECT_EQ(Run(*loaded, 400), 1);
    EXPECT_LT(Distance(Ground(figure->GetWorldPosition()), CMatVector2(35.0f, 10.0f)), 0.25f);

    // A follower saved with its fine search held releases it before planning again.
    bytes.back() = char(2);
    CBaseMemoryStreamInput fine(bytes.data(), uint32_t(bytes.size()), false);
    std::unique_ptr<CGdPathFollowerBase> again = CGdPathFollowerBase::CreateFromStream(*figure, fine, 2);
    // Loading only takes the stored mode over; the first Update clears it.
    EXPECT_EQ(again->GetMode(), 2u);
    Step(*again);
    EXPECT_EQ(again->GetMode(), 0u);

    // The byte before the mode is the version, and this kind throws on a 2, whereas the simple
    // kind below accepts another number.
    bytes[bytes.size() - 2] = char(2);
    CBaseMemoryStreamInput wrong(bytes.data(), uint32_t(bytes.size()), false);
    EXPECT_EQ(ErrorOf([&] { CGdPathFollowerBase::CreateFromStream(*figure, wrong, 2); }),
              "CGdPathFollowerGoto::CGdPathFollowerGoto - wrong Version");
}

TEST_F(FollowerGotoTest, TheSimpleKindWalksStraightLandsThenReportsArrival) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 10.0f), 0.0f);
    auto simple = CGdPathFollowerBase::Create(CGdPathFollowerBase::GOTO_SIMPLE, *figure,
                                              CGdTarget(CMatVector2(11.2f, 10.0f)), nullptr);
    EXPECT_FALSE(simple->IsFinished());
    EXPECT_EQ(simple->GetState(), CGdPathFollowerBase::STATE_NONE);
    // Set by hand to show that this kind does not touch the flag.
    figure->AddFlags(CGdPathFollowerBase::FIGURE_WAITING);
    // Top speed 5: 0.5 a step, then the last 0.2, then arrival.
    const float expected[] = {10.5f, 11.0f, 11.2f};
    for (float x : expected) {
        // No scheduled search is involved, so Update is called directly. The first call already
        // moves 0.5 and faces east from heading 0, without speeding up or turning gradually.
        EXPECT_EQ(simple->Update(), 0);
        EXPECT_NEAR(figure->GetWorldPosition().x, x, 1e-5f);
        EXPECT_NEAR(figure->GetAngle().y, kEast, 1e-5f);
    }
    // The speed follows from the last step, 0.2 in a time of 0.1. That landing step still answered
    // 0; the next Update reports the arrival.
    EXPECT_NEAR(figure->GetWalkSpeedCurrent(), 2.0f, 1e-4f);
    EXPECT_EQ(simple->Update(), 1);
    EXPECT_EQ(simple->GetRemainingDistance(), 0.0f);
    EXPECT_NE(figure->GetFigureFlags() & CGdPathFollowerBase::FIGURE_WAITING, 0u);  // left as it was

    // Even a figure already on its goal gets a simple follower; it arrives at once.
    auto there = CGdPathFollowerBase::Create(CGdPathFollowerBase::GOTO_SIMPLE, *figure,
                                             CGdTarget(CMatVector2(11.2f, 10.0f)), nullptr);
    EXPECT_FALSE(there->IsFinished());
    EXPECT_EQ(there->Update(), 1);

    CBaseMemoryStreamOutput out;
    simple->Save(out);
    std::string bytes = Bytes(out);
    ASSERT_EQ(bytes.size(), 1u + 117u + 1u);
    bytes.back() = char(9);  // any version is accepted
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    EXPECT_NE(CGdPathFollowerBase::CreateFromStream(*figure, in, 2), nullptr);
    // An unknown rest becomes 1 and fails; 0 shows that the loader consumed the whole record.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
}
