/*
 * Checks which figures near the start of a fine path search become obstacles, which grid cells
 * they cover, and that walking and flying routes go round them. Two tests build a search goal
 * directly on the fine map and read its obstacle list and cell mask, which are filled on
 * construction, so no search has to run. The last test takes finished machines from the path
 * manager and holds their routes against the same goals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "GdPathMachines.h"
#include "GdPathWorldTestKit.h"
#include "GdTeamManager.h"

namespace {
// Standing figures near the start of a fine search, on the real path maps of an open world.
class PathObstacleTest : public PathWorldFigureTest {
protected:
    // Hides the base method of the same name, so the call has to be qualified: the five-argument
    // form isn't found from here otherwise. Kind stays at 2.
    CGdFigure* FigureAt(const CMatVector2& at, uint32_t unit, uint8_t team = 1, bool flying = false) {
        return PathWorldFigureTest::FigureAt(at, flying, unit, 2, team);
    }
    CGdPathGoalWalkToLLP Walk(const CGdFigure* mover, const CMatVector2& from, const CMatVector2& to,
                              float ownRadius = 0.6f) {
        return CGdPathGoalWalkToLLP(paths->GetLLPMap(), mover, from, to, 1, ownRadius, 0);
    }
};
}  // namespace

TEST_F(PathObstacleTest, AStandingFigureMasksEveryCellOfItsDiscUpToTheRim) {
    const CMatVector2 at(20.0f, 20.0f);
    CGdFigure* titan = FigureAt(at, kTitanUnit);
    titan->SetCurrentRadiusType(5);
    ASSERT_EQ(titan->GetCollisionRadius(), 4.0f);
    const CGdPathGoalWalkToLLP goal = Walk(nullptr, CMatVector2(12.0f, 12.0f), CMatVector2(40.0f, 40.0f), 0.1f);
    ASSERT_EQ(goal.Obstacles.size(), 1u);
    ASSERT_TRUE(goal.ObstacleMask.has_value());
    // Squared radius, 4 × 4, plus a small margin. The mover's own 0.1 is not added: cell (23, 30)
    // lies at 3.9² + 1.0² = 16.21 and must stay free, though 4.1² = 16.81 would cover it.
    const float reach = 16.0f + 0.01f;
    int inside = 0;
    // The disc spans 16 to 24 on both axes, cells 23 to 34, so this window also holds free cells
    // on each side of it.
    for (int y = 20; y < 40; ++y)
        for (int x = 18; x < 40; ++x) {
            const float dx = float(x) * 0.7f - at.x, dz = float(y) * 0.7f - at.y;
            const bool covered = dx * dx + dz * dz < reach;
            inside += covered;
            ASSERT_EQ(goal.IsCellExcluded(CGdGridVector2{x, y}), covered) << x << "," << y;
        }
    // The disc's area of about 50.3 makes some 103 cells of 0.49, so the loop has not merely
    // compared free cells with free cells.
    EXPECT_GT(inside, 100);
    // Cell (23, 29) lies 3.9 units left of the centre, on the rim a box of 4.1 cells would miss.
    EXPECT_TRUE(goal.IsCellExcluded(CGdGridVector2{23, 29}));
}

TEST_F(PathObstacleTest, WhichFiguresBecomeObstacles) {
    CGdFigure* mover = FigureAt(CMatVector2(10.0f, 10.0f), kWarriorUnit, 1);
    CGdTeamManager& teams = Admin().GetTeamManager();
    for (uint8_t team : {1, 2, 3}) teams.AddTeam(std::string(1, char('A' + team)), {team, 0, 0});
    teams.SetRelation(2, 1, 1);  // team 2 is friendly towards the mover's team, team 3 stays hostile
    CGdFigure* friendSwap = FigureAt(CMatVector2(14.0f, 10.0f), kWarriorUnit, 2);
    // A friendly figure with 0x1000 alone is left out of the list below; the one that also has
    // 0x8000 stays in it, as does the hostile one with 0x2000.
    friendSwap->AddFlags(0x1000);
    CGdFigure* hostileSwap = FigureAt(CMatVector2(18.0f, 10.0f), kWarriorUnit, 3);
    hostileSwap->AddFlags(0x2000);
    CGdFigure* unswappable = FigureAt(CMatVector2(22.0f, 10.0f), kWarriorUnit, 2);
    unswappable->AddFlags(0x1000 | 0x8000);
    CGdFigure* walking = FigureAt(CMatVector2(14.0f, 14.0f), kWarriorUnit, 2);
    walking->SetWalkSpeed(1.5f, false);
    CGdFigure* dead = FigureAt(CMatVector2(18.0f, 14.0f), kWarriorUnit, 2);
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    FigureAt(CMatVector2(22.0f, 14.0f), kWarriorUnit, 2, true);   // flying
    FigureAt(CMatVector2(35.0f, 10.0f), kWarriorUnit, 2);         // beyond 20 units of the start
    // About 10.2 units from the start, so distance doesn't rule it out; it is left out because it
    // stands on the goal.
    CGdFigure* onGoal = FigureAt(CMatVector2(12.0f, 20.0f), kWarriorUnit, 2);

    const CGdPathGoalWalkToLLP goal = Walk(mover, CMatVector2(10.0f, 10.0f), CMatVector2(12.0f, 20.0f));
    std::vector<std::pair<float, float>> kept;
    for (const SGdPathObstacle& o : goal.Obstacles) kept.push_back({o.x, o.z});
    // Sorted by x, then z, so the comparison doesn't depend on the order in which figures are
    // gathered.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::pair<float, float>>{{18.0f, 10.0f}, {22.0f, 10.0f}}));
    (void)onGoal;

    // A range goal's target is no obstacle when the range starts at 0 (the figure at (12, 20) now is one).
    const CGdPathGoalRangeLLP range(paths->GetLLPMap(), mover, CMatVector2(10.0f, 10.0f), CMatVector2(40.0f, 10.0f),
                                    0.0f, 2.0f, hostileSwap, 1, 0.6f, 1.2f, 0);
    EXPECT_EQ(range.TargetEntity, hostileSwap);
    EXPECT_EQ(range.Obstacles.size(), 2u);
    // Starting the range at 1.0 leaves no target entity, so the figure at (18, 10) counts again
    // beside (22, 10) and (12, 20).
    const CGdPathGoalRangeLLP away(paths->GetLLPMap(), mover, CMatVector2(10.0f, 10.0f), CMatVector2(40.0f, 10.0f),
                                   1.0f, 2.0f, hostileSwap, 1, 0.6f, 1.2f, 0);
    EXPECT_EQ(away.TargetEntity, nullptr);
    EXPECT_EQ(away.Obstacles.size(), 3u);
}

TEST_F(PathObstacleTest, WalkingAndFlyingSearchesGoRoundStandingFiguresOfTheirLayer) {
    FigureAt(CMatVector2(20.0f, 20.0f), kWarriorUnit, 2);                    // walker, radius 1.2
    FigureAt(CMatVector2(20.0f, 20.0f), kTitanUnit, 2, true)->SetCurrentRadiusType(5);  // flyer, radius 4.0
    const CMatVector2 from(14.0f, 20.0f), to(26.0f, 20.1f);

    auto walk = paths->CreateWalkToLLPMachine(nullptr, from.x, from.y, to.x, to.y, 1, 0.6f, 0);
    ASSERT_TRUE(walk->IsSucceeded());
    for (const CGdGridVector2& c : walk->GetPath()) EXPECT_FALSE(walk->GetGoal().IsCellExcluded(c));

    auto fly = paths->CreateAviaticGotoLLPMachine(nullptr, from.x, from.y, to.x, to.y, 0.6f, 0);
    ASSERT_TRUE(fly->IsSucceeded());
    // The walker stands on the same point, so a count of one shows that the other layer is
    // ignored.
    ASSERT_EQ(fly->GetGoal().Obstacles.size(), 1u);
    // No step of the route, diagonal or straight, enters a cell the flyer's disc covers.
    for (const CGdGridVector2& c : fly->GetPath()) EXPECT_FALSE(fly->GetGoal().IsCellBlocked(c)) << c.x << "," << c.y;
    EXPECT_FALSE(fly->GetGoal().IsCellBlocked(fly->GetGoal().GoalCell));
    EXPECT_TRUE(fly->GetGoal().IsCellBlocked(CGdGridVector2{29, 29}));  // the straight way is taken
}
