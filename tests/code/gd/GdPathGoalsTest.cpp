/*
 * Checks which cells and rectangles the path goals accept, where a search starts and what a
 * rectangle step costs. Each grid test builds a GridFixture, hands one of its two map views to a
 * goal, and then looks at the goal cell, the start records or the answer of IsGoal. GridPointWorld
 * places world points by their grid coordinates, so expected cells can be read off its arguments.
 * The rectangle tests give the goal an empty index as its world and pass rectangles directly to
 * its methods, while FakeInfluence supplies planted values for the AI cost.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "AiPathInfluence.h"
#include "GdPathGoals.h"
#include "GdPathLLPGrid.h"
#include "PathRect.h"
#include "PathRectIndex.h"
#include "PathRectWorld.h"

namespace {
// Side of a fine cell in world units; its reciprocal is the factor 1.4285715 in the grid point
// formula below.
constexpr float kCell = 0.7f;

struct GridFixture {
    GridFixture(uint32_t width, uint32_t height, const std::vector<std::pair<int, int>>& blocked = {})
        : grid(width, height), walk(kCell, 1, grid), fly(1, kCell, grid) {
        // Runs after both views are built, so the tests rely on the views reading the grid as it
        // stands when they are asked.
        for (auto [x, y] : blocked) grid.Set(uint32_t(x), uint32_t(y), CGdPathLLPGrid::kBlocked);
    }
    // Has to stay the first member: members are built in declaration order, and both views take
    // the grid in their constructors.
    CGdPathLLPGrid grid;
    CGdPathLLPMap walk;
    CGdPathAviaticLLPMap fly;
};

std::vector<CGdGridVector2> Keys(const std::vector<SPathNodeRecord<CGdGridVector2>>& records) {
    std::vector<CGdGridVector2> out;
    for (const auto& r : records) out.push_back(r.key);
    return out;
}

// Grid point t = world × 1.4285715 + 0.5: a world point whose t is (x + fx, y + fy).
CMatVector2 GridPointWorld(float x, float y) {
    // Solves the formula above for the world point: x = 10.4 gives 9.9 × 0.7 = 6.93, and 6.93 /
    // 0.7 + 0.5 is 10.4 again.
    return CMatVector2((x - 0.5f) * kCell, (y - 0.5f) * kCell);
}

// Influence data of fixed values: cells of 1.4 world units.
struct FakeInfluence : IAiPathData, IAiInfluenceGrid {
    struct Map : IAiInfluenceMap {
        std::map<std::tuple<int32_t, int32_t, uint32_t>, uint16_t> values;
        uint16_t GetValue(int32_t x, int32_t y, uint32_t layer) const override {
            const auto it = values.find({x, y, layer});
            // Cells and layers that were not planted read 0, so a test lists only the values it
            // needs.
            return it == values.end() ? 0 : it->second;
        }
    };
    void WorldToCell(const CMatVector2& world, int32_t& x, int32_t& y) const override {
        // A point exactly on a cell border belongs to the higher cell: 2.8 / 1.4 gives cell 2. The
        // cell counts expected of the AI cost include that last cell.
        x = int32_t(world.x / 1.4f);
        y = int32_t(world.y / 1.4f);
    }
    uint32_t GetWidth() const override { return width; }
    uint32_t GetHeight() const override { return height; }
    const IAiInfluenceGrid& GetInfluenceGrid() const override { return *this; }
    const IAiInfluenceMap& GetStrategicMap(int32_t argument) const override { return argument == 1 ? marked : summed; }

    uint32_t width = 10, height = 10;
    Map marked, summed;
};
}  // namespace

// The band is measured in world units between the cell's point, its indices times 0.7, and
// GoalPoint. An accepted cell is also written to TargetNode; a refused one leaves TargetNode as it
// was.
TEST(GdPathGoals, WalkingRangeGoalsAcceptTheirBand) {
    GridFixture f(64, 8);
    struct SCase {
        float rangeMin, rangeMax, ownRadius, targetRadius, distance;
        bool goal;
    };
    // Traced: 2 to 4 shrinks to 2.5 to 3.5, so 2.6 passes while 2.4 and 3.6 fail; 2 to 6 shrinks
    // to 3 to 5 with the bound 3.0 itself accepted. With both bounds 0 and a target radius of 1
    // the reach is 0.6 + 1.0 + 0.8 = 2.4, which lies between the cases 2.3 and 2.5.
    const SCase cases[] = {
        {2.0f, 4.0f, 0.6f, 0.0f, 2.6f, true},   // width 2: half a unit inside each bound
        {2.0f, 4.0f, 0.6f, 0.0f, 2.4f, false},
        {2.0f, 4.0f, 0.6f, 0.0f, 3.6f, false},
        {2.0f, 6.0f, 0.6f, 0.0f, 3.0f, true},   // wide: one unit inside each bound
        {2.0f, 6.0f, 0.6f, 0.0f, 2.9f, false},
        {2.0f, 6.0f, 0.6f, 0.0f, 5.1f, false},
        {2.0f, 3.0f, 0.6f, 0.0f, 2.1f, true},   // width 1: the whole band
        {6.0f, 6.5f, 0.6f, 0.0f, 6.2f, true},   // other narrow widths: the whole band as well
        {6.0f, 6.5f, 0.6f, 0.0f, 5.9f, false},
        {6.0f, 6.5f, 0.6f, 0.0f, 6.6f, false},
        {2.0f, 3.5f, 0.6f, 0.0f, 2.1f, true},
        {0.0f, 0.0f, 0.6f, 1.0f, 0.7f, true},   // touching: on the goal cell
        {0.0f, 0.0f, 0.6f, 1.0f, 2.3f, true},   // or within both radii + 0.8
        {0.0f, 0.0f, 0.6f, 1.0f, 2.5f, false},
        {0.0f, 0.0f, 0.6f, 0.0f, 1.4f, false},  // without a target radius only the goal cell
        {1.0f, 1.0f, 0.6f, 1.0f, 0.0f, false},  // equal bounds above a cell never reach
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rangeMin << "-" << c.rangeMax << " at " << c.distance);
        CGdPathGoalRangeLLP goal(f.walk, nullptr, GridPointWorld(2, 2), GridPointWorld(50, 2), c.rangeMin, c.rangeMax,
                                 nullptr, 1, c.ownRadius, c.targetRadius, 0);
        const CGdGridVector2 cell{40, 3};
        // Replaces the point the constructor chose, so the distance to cell (40, 3) is exactly
        // that of the case, along x alone.
        goal.GoalPoint = CMatVector2(40 * kCell - c.distance, 3 * kCell);
        const CGdGridVector2 before = goal.TargetNode;
        EXPECT_EQ(goal.IsGoal(cell), c.goal);
        EXPECT_EQ(goal.TargetNode, c.goal ? cell : before);
    }
}

// Unlike the walking goal, distances count in cells. With target radius 1 the reach is again 0.6 +
// 1.0 + 0.8 = 2.4: 2 cells pass and 3 fail, although 3 cells are only 2.1 world units and would
// pass if measured that way.
TEST(GdPathGoals, FlyingRangeGoalsMeasureInCellsFromTheGoalCell) {
    GridFixture f(64, 8);
    struct SCase {
        float rangeMin, rangeMax, targetRadius;
        int dx;
        bool goal;
    };
    const SCase cases[] = {
        {2.0f, 6.0f, 0.0f, 3, true}, {2.0f, 6.0f, 0.0f, 2, false}, {2.0f, 6.0f, 0.0f, 5, true},
        {2.0f, 6.0f, 0.0f, 6, false}, {0.0f, 0.0f, 0.0f, 0, true}, {0.0f, 0.0f, 0.0f, 1, false},
        {0.0f, 0.0f, 1.0f, 2, true},  {0.0f, 0.0f, 1.0f, 3, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rangeMin << "-" << c.rangeMax << " dx " << c.dx);
        CGdPathGoalAviaticRangeLLP goal(f.fly, nullptr, GridPointWorld(2, 2), GridPointWorld(30.3f, 4.3f), c.rangeMin,
                                        c.rangeMax, nullptr, 0.6f, c.targetRadius, 0);
        // The cases step dx cells from this cell, so they mean nothing if the target at (30.3,
        // 4.3) resolves to another one.
        ASSERT_EQ(goal.GoalCell, (CGdGridVector2{30, 4}));
        EXPECT_EQ(goal.IsGoal(CGdGridVector2{30 + c.dx, 4}), c.goal);
    }
}

// The candidates around t = (10.4, 10.3) are the cells with x 10 or 11 and y 10 or 11. A walking
// goal skips the two blocked ones in row 10 and takes (10, 11), whose x is nearer to 10.4 than
// that of (11, 11).
TEST(GdPathGoals, GoalCellsAreTheNearestAdmittedOfFourCandidates) {
    // (10, 10) and (11, 10) blocked; t = (10.4, 10.3).
    GridFixture f(32, 32, {{10, 10}, {11, 10}});
    const CMatVector2 target = GridPointWorld(10.4f, 10.3f);
    CGdPathGoalWalkToLLP walk(f.walk, nullptr, GridPointWorld(2, 2), target, 1, 0.6f, 0);
    EXPECT_EQ(walk.GoalCell, (CGdGridVector2{10, 11}));
    EXPECT_EQ(walk.TargetNode, walk.GoalCell);
    // The goal point is the cell index times 0.7, without the half cell of the grid formula: 10 ×
    // 0.7 and 11 × 0.7.
    EXPECT_NEAR(walk.GoalPoint.x, 7.0f, 1e-5f);
    EXPECT_NEAR(walk.GoalPoint.y, 7.7f, 1e-5f);
    // A range goal with a range takes any candidate; the nearest is the blocked (10, 10).
    CGdPathGoalRangeLLP range(f.walk, nullptr, GridPointWorld(2, 2), target, 1.0f, 5.0f, nullptr, 1, 0.6f, 0.0f, 0);
    EXPECT_EQ(range.GoalCell, (CGdGridVector2{10, 10}));
    // Equal distances keep the earlier candidate.
    CGdPathGoalWalkToLLP tie(f.walk, nullptr, GridPointWorld(2, 2), GridPointWorld(20.5f, 20.5f), 1, 0.6f, 0);
    EXPECT_EQ(tie.GoalCell, (CGdGridVector2{20, 20}));
}

// When no candidate admits the class, GoalCell stays (0, 0) and no search for a farther cell
// follows.
TEST(GdPathGoals, AWalledInTargetGivesCellZero) {
    GridFixture f(32, 32, {{10, 10}, {11, 10}, {10, 11}, {11, 11}});
    const CMatVector2 target = GridPointWorld(10.4f, 10.3f);
    CGdPathGoalWalkToLLP walk(f.walk, nullptr, GridPointWorld(2, 2), target, 1, 0.6f, 0);
    EXPECT_EQ(walk.GoalCell, (CGdGridVector2{0, 0}));
    EXPECT_EQ(walk.GoalPoint.x, 0.0f);  // never set
    // Class 3 is not met beside blocked cells either.
    GridFixture g(32, 32);
    g.grid.Set(10, 10, CGdPathLLPGrid::kBesideBlocked);
    CGdPathGoalWalkToLLP wide(g.walk, nullptr, GridPointWorld(2, 2), GridPointWorld(10.2f, 10.2f), 3, 0.6f, 0);
    // (11, 10) and (10, 11) are equally far from (10.2, 10.2), so this also fixes the order of
    // candidates: the x neighbour comes before the y neighbour.
    EXPECT_EQ(wide.GoalCell, (CGdGridVector2{11, 10}));
}

// The two searches look at different second rows: from (5, 5) walking also tries row 4, while
// flying tries row 6. The order of the records is checked too, with the start cell first.
TEST(GdPathGoals, StartRecordsOfWalkingAndFlyingSearches) {
    // Walking from (5, 5): (6, 5) and (6, 4) blocked.
    GridFixture f(16, 16, {{6, 5}, {6, 4}});
    std::vector<SPathNodeRecord<CGdGridVector2>> records;
    CGdPathGoalWalkToLLP walk(f.walk, nullptr, GridPointWorld(5.3f, 5.3f), GridPointWorld(12, 12), 1, 0.6f, 0);
    walk.GetStartNodes(records);
    EXPECT_EQ(Keys(records), (std::vector<CGdGridVector2>{{5, 5}, {5, 4}}));
    for (const auto& r : records) {
        // Even the record for (5, 4) names the start cell as its parent, and none of the start
        // records carries a cost.
        EXPECT_EQ(r.parent, (CGdGridVector2{5, 5}));
        EXPECT_EQ(r.cost, 0.0f);
        EXPECT_EQ(r.state, 1);
    }
    // Estimate from (5, 4) to goal cell (12, 12): 7 and 8 cells apart, so 1.3 × √113, about 13.82.
    EXPECT_NEAR(records[1].estimate, 1.3f * std::sqrt(49.0f + 64.0f), 1e-4f);

    // All four blocked: one record at the start cell all the same.
    GridFixture g(16, 16, {{5, 5}, {6, 5}, {5, 4}, {6, 4}});
    CGdPathGoalWalkToLLP boxed(g.walk, nullptr, GridPointWorld(5.3f, 5.3f), GridPointWorld(12, 12), 1, 0.6f, 0);
    records.clear();
    boxed.GetStartNodes(records);
    EXPECT_EQ(Keys(records), (std::vector<CGdGridVector2>{{5, 5}}));

    // Flying on the last column: the cells beyond the grid are dropped; blocked ground does not matter.
    CGdPathGoalAviaticGotoLLP flying(g.fly, nullptr, GridPointWorld(15.3f, 5.3f), GridPointWorld(2, 2), 0.6f, 0);
    records.clear();
    flying.GetStartNodes(records);
    EXPECT_EQ(Keys(records), (std::vector<CGdGridVector2>{{15, 5}, {15, 6}}));
}

TEST(GdPathGoals, RectangleRangeGoals) {
    std::vector<std::unique_ptr<CPathRect>> keep;
    // The goals handle plain pointers, so the vector owns each rectangle; holding them by
    // unique_ptr keeps their addresses fixed when it grows.
    const auto rect = [&keep](int x0, int y0, int x1, int y1) {
        keep.push_back(std::make_unique<CPathRect>(uint16_t(x0), uint16_t(y0), uint16_t(x1), uint16_t(y1), 3, 0));
        return keep.back().get();
    };
    CPathRectIndex index(64, 64);
    const CPathRectWorldMap view(index);
    // Two zero bounds are both raised to 1, but a zero maximum beside a minimum of 2 is kept as it
    // is.
    const CGdPathGoalRectRange zero(view, {1, 1}, {5, 5}, 0.0f, 0.0f, 1, 0, nullptr);
    EXPECT_EQ(zero.RangeMin, 1.0f);
    EXPECT_EQ(zero.RangeMax, 1.0f);
    const CGdPathGoalRectRange maxZero(view, {1, 1}, {5, 5}, 2.0f, 0.0f, 1, 0, nullptr);
    EXPECT_EQ(maxZero.RangeMax, 0.0f);

    CPathRect* r = rect(10, 10, 14, 14);
    struct SCase {
        CMatVector2 target;
        float rangeMin, rangeMax;
        bool goal;
    };
    // Targets are in cells while ranges are in world units. From (12, 12) the corner (14, 14) is 2
    // cells off on each axis: 1.4 × √2 = 1.98. From (20, 12) the side x = 14 is 6 × 0.7 = 4.2
    // away.
    const SCase cases[] = {
        {{12, 12}, 1.0f, 3.0f, true},    // corners 1.98 units away lie in the band
        {{12, 12}, 2.5f, 4.0f, false},   // inside, but no corner reaches the minimum
        {{20, 12}, 1.0f, 4.3f, true},    // one side outside by 4.2 units
        {{20, 12}, 1.0f, 4.1f, false},
        {{17, 17}, 0.5f, 2.0f, false},   // beyond a corner by 2.97 units
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target.x << "," << c.target.y << " " << c.rangeMin << "-" << c.rangeMax);
        CGdPathGoalRectRange goal(view, {1, 1}, c.target, c.rangeMin, c.rangeMax, 1, 0, nullptr);
        EXPECT_EQ(goal.IsGoal(r), c.goal);
        EXPECT_EQ(goal.TargetNode, c.goal ? r : nullptr);
    }
    // The target's own rectangle only needs a corner at the minimum.
    CGdPathGoalRectRange own(view, {1, 1}, {12, 12}, 1.9f, 0.5f, 1, 0, nullptr);
    // Setting TargetNode marks r as the rectangle holding the target. The maximum of 0.5 lies
    // below the minimum of 1.9, so an ordinary band could not accept it; the corner at 1.98 alone
    // decides.
    own.TargetNode = r;
    EXPECT_TRUE(own.IsGoal(r));
}

// Two maps feed the cost: in the marked map each nonzero cell of layer 3 counts 10 whatever its
// value, and in the summed map the values of layer 1 count a tenth. The total is divided by the
// number of influence cells covered.
TEST(GdPathGoals, AiRectangleCostAddsTheInfluenceOfTheCellsUnderIt) {
    FakeInfluence ai;
    // Rectangle (0, 0)-(4, 2) in cells: world (0, 0)-(2.8, 1.4), influence cells x 0..2, y 0..1: n = 6.
    ai.marked.values[{0, 0, 3}] = 5;
    ai.marked.values[{2, 1, 3}] = 1;
    ai.marked.values[{1, 1, 3}] = 9;
    ai.marked.values[{1, 0, 2}] = 9;  // another layer
    ai.marked.values[{3, 0, 3}] = 9;  // outside the rectangle
    ai.summed.values[{0, 1, 1}] = 20;
    ai.summed.values[{2, 0, 1}] = 30;
    ai.summed.values[{2, 0, 3}] = 99;
    const CPathRect rect(0, 0, 4, 2, 3, 0);
    // Three marked cells give 30, the sum 20 + 30 gives 5, and 35 / 6 is about 5.83. The value 99
    // on layer 3 of the summed map stays out.
    EXPECT_NEAR(CGdPathGoalRectAi::GetAiPathBlockCost(ai, rect), (3 * 10 + 50 * 0.1) / 6, 1e-5);
    // No influence cell under it: cost 0.
    ai.width = ai.height = 2;
    const CPathRect far(8, 8, 10, 10, 3, 0);
    // World 5.6 to 7.0 falls on influence cells 4 and 5, outside the 2 × 2 grid, so there is no
    // cell count to divide by.
    EXPECT_EQ(CGdPathGoalRectAi::GetAiPathBlockCost(ai, far), 0.0f);

    CPathRectIndex index(64, 64);
    const CPathRectWorldMap view(index);
    ai.width = ai.height = 10;
    CGdPathGoalRectAi goal(view, {1, 1}, {20, 1}, ai, 1);
    const CPathRect from(10, 0, 14, 4, 3, 0);  // centre (12, 2)
    EXPECT_NEAR(goal.GetRectCost(&from, &rect), std::sqrt(101.0) + (3 * 10 + 50 * 0.1) / 6, 1e-4);  // centres (12, 2), (2, 1)
    // For the target's rectangle the influence is left out and the distance runs to the target
    // point instead of the centre: (12, 2) to (20, 1) gives √65.
    goal.TargetNode = const_cast<CPathRect*>(&rect);
    EXPECT_NEAR(goal.GetRectCost(&from, &rect), std::sqrt(64.0f + 1.0f), 1e-4);
}
