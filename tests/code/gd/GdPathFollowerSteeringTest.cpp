/*
 * Checks the base follower's steering through TestWalker, which exposes its parts and notes
 * restarts and probed headings. A figure picks a waypoint, rates a fan of headings towards it and
 * takes a free one; if none is free it squirms, or waits when no escape heading is found. Tests
 * that call the parts by hand select the waypoint first, because step length and candidates are
 * measured against it. The problem counter carries trouble from step to step until the follower
 * restarts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GdPathFollowerTestKit.h"
#include "GdTestBytes.h"

class FollowerSteeringTest : public PathFollowerTest {
protected:
    std::vector<CGdFigure*> Ring(const CMatVector2& at, float distance) {
        std::vector<CGdFigure*> ring;
        // Eight figures 45 degrees apart; at distance 1.6 they stand about 1.22 from each other,
        // which leaves a walker no gap.
        for (int i = 0; i < 8; ++i) {
            const float angle = float(i) * 0.7853982f;
            ring.push_back(FigureAt(CMatVector2(at.x + distance * std::cos(angle), at.y + distance * std::sin(angle))));
        }
        return ring;
    }
};

TEST_F(FollowerSteeringTest, StepLengthAcceleratesBrakesStopsAtTheWaypointAndHonoursTheTurningLimit) {
    struct SCase {
        const char* what;
        float acceleration, speed, distance, heading;
        bool leadsOn;
        float step, speedAfter;  // speedAfter < 0: unchanged
    };
    // Per step: a = acceleration × 0.1, braking 2a, top speed 5 × 0.1 = 0.5.
    const SCase cases[] = {
        {"accelerate from standing", 1.0f, 0.0f, 10.0f, kEast, true, 0.1f, -1.0f},
        {"top speed", 1.0f, 5.0f, 10.0f, kEast, true, 0.5f, -1.0f},
        {"brake with 2a before the waypoint", 1.0f, 5.0f, 1.0f, kEast, true, 0.175f, -1.0f},
        {"braking room used up", 1.0f, 5.0f, 0.6f, kEast, true, 0.0f, -1.0f},
        {"half the speed exceeds the distance", 1.0f, 5.0f, 0.2f, kEast, true, 0.0f, 1.0f},
        {"not leading on", 1.0f, 0.0f, 10.0f, kEast, false, 0.2f, -1.0f},
        {"turning limit, waypoint to the side", 1.0f, 5.0f, 2.0f, 0.0f, true, 0.4f, -1.0f},
        {"no acceleration: the walk speed cap", 0.0f, 3.0f, 10.0f, kEast, true, 0.5f, -1.0f},
        {"no acceleration near the waypoint", 0.0f, 3.0f, 0.4f, kEast, true, 0.4f, -1.0f},
    };
    // Speed 5 is 0.5 a step and half of that 0.25: at distance 0.2 the step is 0 and the speed
    // drops to 1.0, while at 0.6 the step is also 0 but the speed stays. Without acceleration the
    // current speed 3 does not shorten the step: it is the cap of 0.5 or, if nearer, the distance
    // itself.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CMatVector2 at(10.0f, 20.0f);
        CGdFigure* figure = Walker(at, c.heading, c.speed);
        figure->SetAcceleration(c.acceleration);
        TestWalker walker(*figure, CGdTarget(CMatVector2(at.x + c.distance, at.y)));
        walker.SelectLLPWaypoint();
        EXPECT_NEAR(walker.ComputeStepLength(c.leadsOn), c.step, 1e-5f);
        EXPECT_NEAR(figure->GetWalkSpeedCurrent(), c.speedAfter < 0.0f ? c.speed : c.speedAfter, 1e-5f);
        delete figure;
    }
}

TEST_F(FollowerSteeringTest, AFigureWithoutAccelerationKeepsItsSpeedAndReachesItsWaypoint) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f), kEast, 3.0f);
    figure->SetAcceleration(0.0f);
    TestWalker* walker = FollowerOf(*figure, CMatVector2(16.0f, 20.0f));
    // The test walker never arrives while this is 0. A radius of 0.35 exceeds one step of 0.3, so
    // the figure cannot jump over the goal.
    walker->arriveWithin = 0.35f;
    int steps = 0;
    while (walker->Update() == 0 && steps < 100) {
        ++steps;
        // The step length alone would allow 0.5 here, but the kept speed of 3 gives 0.3, so the
        // walk takes about 19 steps.
        if (steps == 1) { EXPECT_NEAR(figure->GetWorldPosition().x, 10.3f, 1e-4f); }
    }
    EXPECT_LT(steps, 100);
    EXPECT_EQ(walker->GetState(), CGdPathFollowerBase::STATE_ARRIVED);
}

TEST_F(FollowerSteeringTest, TheFanHasFiveHeadingsAndTheWantedOneUnlessItIsBehindIt) {
    const CMatVector2 at(20.0f, 20.0f);
    CGdFigure* figure = Walker(at);  // rotation 4: the fan steps are 0.2 apart
    struct SCase {
        float wanted;  // heading of the waypoint
        size_t candidates;
        bool turn;
    };
    // The fan runs from 0.4 left to 0.4 right of kEast. An offset of 0.3 falls between two
    // headings and adds a sixth, 0.005 is less than a degree (0.0175) from the middle one, and 2.0
    // is far outside.
    const SCase cases[] = {
        {kEast + 0.3f, 6, false},     // between two fan headings: the wanted heading joins them
        {kEast + 0.005f, 5, false},   // within a degree: the heading candidate is snapped onto it
        {kEast + 2.0f, 5, true},      // outside the fan: turn on the spot
    };
    for (const SCase& c : cases) {
        TestWalker walker(*figure, CGdTarget(CMatVector2(at.x, at.y)));
        const CMatVector2 direction = CGdPathFollowerBase::DirectionOfHeading(c.wanted);
        // The constructor was given the figure's own spot; the real goal lies 8 away along the
        // wanted heading and must be set before the waypoint is selected.
        walker.m_Goal = CMatVector2(at.x + direction.x * 8.0f, at.y + direction.y * 8.0f);
        walker.SelectLLPWaypoint();
        // False asks for a turn on the spot, yet the five fan candidates are still listed.
        EXPECT_EQ(walker.BuildCandidates(), !c.turn);
        ASSERT_EQ(walker.GetCandidates().size(), c.candidates) << c.wanted;
        EXPECT_EQ(walker.IsTurn(), c.turn) << c.wanted;
        // Leading candidates first, the best score first among them.
        const auto& list = walker.GetCandidates();
        for (size_t i = 1; i < list.size(); ++i) {
            // Scores are compared only within a group; where the flag changes, the earlier entry
            // has to be the leading one.
            if (list[i - 1].LeadsOn == list[i].LeadsOn) EXPECT_GE(list[i - 1].Score, list[i].Score);
            else EXPECT_NE(list[i - 1].LeadsOn, 0);
        }
        // The full score of 1 belongs to the heading straight at the waypoint, whether it was
        // added or snapped.
        if (!c.turn) { EXPECT_NEAR(list.front().Score, 1.0f, 1e-5f) << c.wanted; }
    }
}

TEST_F(FollowerSteeringTest, AngleArcsAndHeadings) {
    // The tolerance is one degree in radians: a difference of 0.01 lies inside it, 0.1 outside.
    EXPECT_TRUE(CGdPathFollowerBase::IsAngleInArc(1.0f, 1.01f, 0.017453292f));
    EXPECT_FALSE(CGdPathFollowerBase::IsAngleInArc(1.0f, 1.1f, 0.017453292f));
    // An arc across 0 satisfies no angle, as the steering expects.
    EXPECT_FALSE(CGdPathFollowerBase::IsAngleInArc(0.0f, 0.005f, 0.017453292f));
    // Heading 0 points to -y and kEast to +x; DirectionOfHeading is the inverse.
    EXPECT_NEAR(CGdPathFollowerBase::HeadingOfDirection(CMatVector2(1.0f, 0.0f)), kEast, 1e-6f);
    EXPECT_NEAR(CGdPathFollowerBase::HeadingOfDirection(CMatVector2(0.0f, -1.0f)), 0.0f, 1e-6f);
    const CMatVector2 d = CGdPathFollowerBase::DirectionOfHeading(kEast);
    EXPECT_NEAR(d.x, 1.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
}

TEST_F(FollowerSteeringTest, MoveTakesAFullyFreeCandidateTheBestPartlyFreeOneOrSquirmsAway) {
    // Blocked tiles at column 20: fine cells from 40 on (x ≥ 27.65); cell 39 (x ≥ 26.95) is too narrow.
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y < kTiles; ++y) wall.push_back({20, y});
    Block(wall);
    struct SCase {
        const char* what;
        float x;  // start at top speed, facing the waypoint 6 units east
        int problemAfter;
        float moved;  // one step at top speed, along the heading or a fan direction
        bool squirm;
    };
    const SCase cases[] = {
        {"nine free steps", 10.0f, 2, 0.5f, false},
        {"the wall within nine steps", 24.0f, 5, 0.5f, false},
        {"against the wall", 26.5f, 5, 0.0f, true},
    };
    // Nine steps of 0.5 reach 4.5 ahead: from 10.0 to 14.5, all free, but from 24.0 to 28.5,
    // beyond the wall's edge. From 26.5 a single step would end at 27.0, already in the narrow
    // cell.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGdFigure* figure = Walker(CMatVector2(c.x, 20.0f), kEast, 5.0f);
        TestWalker walker(*figure, CGdTarget(CMatVector2(c.x + 6.0f, 20.0f)));
        // Starting at 3 shows both directions: a fully free step takes 1 off, the other two
        // outcomes add 2.
        walker.m_ProblemCounter = 3;
        walker.SelectLLPWaypoint();
        // A squirm also returns 1, so only the flag and the position tell it from a real step.
        EXPECT_EQ(walker.MoveStep(), 1);
        EXPECT_EQ(walker.GetProblemCounter(), c.problemAfter);
        EXPECT_NEAR(Distance(Ground(figure->GetWorldPosition()), CMatVector2(c.x, 20.0f)), c.moved, 1e-4f);
        EXPECT_GE(figure->GetWorldPosition().x, c.x);
        EXPECT_EQ(walker.IsSquirm(), c.squirm);
        if (c.squirm) {
            // Turned away from the wall by at most one step's rotation (0.4), not moved.
            const float turned = figure->GetAngle().y - kEast;
            EXPECT_GT(std::fabs(turned), 0.0f);
            EXPECT_LE(std::fabs(turned), 0.4f + 1e-5f);
            EXPECT_EQ(figure->GetWalkSpeedCurrent(), 0.0f);
        }
        delete figure;
    }
}

TEST_F(FollowerSteeringTest, AHemmedInFigureWaitsSweepsAtMost73ProbesEachWayAndReplansAt40) {
    const CMatVector2 at(20.0f, 20.0f);
    CGdFigure* figure = Walker(at, kEast, 5.0f);
    Ring(at, 1.6f);
    TestWalker* walker = FollowerOf(*figure, CMatVector2(30.0f, 20.0f));
    // Each blocked step adds 2, so the 20th brings the counter to 40. The restart comes with the
    // Update after that, not in the step that reaches the limit.
    for (int step = 1; step <= 20; ++step) {
        // Probes pile up across calls, so they are cleared to count the two sweeps of a single
        // Update.
        walker->probes.clear();
        EXPECT_EQ(walker->Update(), 0);
        EXPECT_EQ(walker->GetProblemCounter(), 2 * step);
        // Update clears this flag on entry, so finding it here means that this very step set it
        // again.
        EXPECT_NE(figure->GetFigureFlags() & CGdPathFollowerBase::FIGURE_WAITING, 0u);
        EXPECT_EQ(walker->restarts, 0);
        // Both sweeps run to the heading opposite the waypoint (west, 3π/2) and stop there.
        ASSERT_FALSE(walker->probes.empty());
        EXPECT_LE(walker->probes.size(), 2u * 73u);
        EXPECT_NEAR(walker->probes.back(), 4.712389f, 1e-5f);
    }
    EXPECT_TRUE(walker->IsFigureBlocking());
    EXPECT_NEAR(figure->GetWorldPosition().x, at.x, 1e-5f);
    walker->Update();
    EXPECT_EQ(walker->restarts, 1);
}

TEST_F(FollowerSteeringTest, AFigureFacingAwayFromItsWaypointSweepsTheWholeCircleEachWay) {
    const CMatVector2 at(20.0f, 20.0f);
    CGdFigure* figure = Walker(at, 3.0f * kEast, 0.0f);  // facing west, the waypoint east
    Ring(at, 1.6f);
    TestWalker walker(*figure, CGdTarget(CMatVector2(30.0f, 20.0f)));
    walker.SelectLLPWaypoint();
    walker.CollectNeighbours();
    // The sweeps end at the heading opposite the waypoint, which here is the figure's own, so each
    // goes all the way round and needs its full 73 probes. The answer is 0 when no heading is
    // free.
    EXPECT_EQ(walker.FindEscapeHeading(), 0);
    EXPECT_EQ(walker.probes.size(), 2u * 73u);
}
