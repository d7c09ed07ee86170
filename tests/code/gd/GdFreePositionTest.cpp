#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "GdCommands.h"
#include "GdGroupPositionSearch.h"
#include "GdPathManager.h"
#include "GdPathWorldTestKit.h"
#include "PathRect.h"

namespace {
constexpr uint16_t kTiles = PathWorldFigureTest::kTiles;
using FreePositionTest = PathWorldFigureTest;
}  // namespace

TEST_F(FreePositionTest, TheCentreIsTriedOnlyWithoutAMinimumAndRingsStartAtStepPlusPointThree) {
    const CMatVector2 centre(20.0f, 20.0f);
    struct SCase {
        const char* name;
        CMatVector2 at, distance;
        uint8_t sizeClass;
        float step;
        CMatVector2 want;
    };
    const SCase cases[] = {
        {"centre free", centre, {0.0f, 5.0f}, 1, 1.0f, centre},
        {"minimum set: first ring at angle 0", centre, {1.0f, 5.0f}, 1, 1.0f, {21.3f, 20.0f}},
        {"step 0 is the class radius", centre, {1.0f, 5.0f}, 2, 0.0f, {21.5f, 20.0f}},
        {"centre inside the border margin", {1.0f, 20.0f}, {0.0f, 5.0f}, 1, 1.0f, {2.3f, 20.0f}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMatVector2 out(-1.0f, -1.0f);
        EXPECT_TRUE(CGdCommands::FindFreePosition(c.at, nullptr, c.distance, c.sizeClass, c.step, 0, out, true));
        ExpectPoint(out, c.want);
    }
}

TEST_F(FreePositionTest, StandingFiguresOfTheLayerBlockRingsAndAMaximumBelowTheStepGivesOneRing) {
    const CMatVector2 centre(20.0f, 20.0f);
    CGdFigure* standing = FigureAt(centre);  // radius 1.2: closer than 1.8 to a class-1 candidate is taken
    CMatVector2 out;
    // One ring of radius 1.3 only, all of it taken.
    EXPECT_FALSE(CGdCommands::FindFreePosition(centre, nullptr, {1.0f, 0.5f}, 1, 1.0f, 0, out, true));
    ExpectPoint(out, {0.0f, 0.0f});
    EXPECT_TRUE(CGdCommands::FindFreePosition(centre, nullptr, {1.0f, 2.0f}, 1, 1.0f, 0, out, true));
    ExpectPoint(out, {22.3f, 20.0f});
    // Without the figure test, or for a flyer (the walker is on the other layer), ring 1 is free.
    EXPECT_TRUE(CGdCommands::FindFreePosition(centre, nullptr, {1.0f, 0.5f}, 1, 1.0f, 0, out, false));
    ExpectPoint(out, {21.3f, 20.0f});
    EXPECT_TRUE(CGdCommands::FindFreePosition(centre, nullptr, {1.0f, 0.5f}, 1, 1.0f, 1, out, true));
    ExpectPoint(out, {21.3f, 20.0f});
    // A dead figure is no obstacle.
    standing->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_TRUE(CGdCommands::FindFreePosition(centre, nullptr, {0.0f, 0.5f}, 1, 1.0f, 0, out, true));
    ExpectPoint(out, centre);
}

TEST_F(FreePositionTest, AFigureSearchesAroundItselfWithItsOwnValues) {
    const CMatVector2 centre(20.0f, 20.0f);
    CGdFigure* figure = FigureAt(centre);  // size class 2
    CMatVector2 out;
    // The figure itself does not count, so its own place is free.
    EXPECT_TRUE(CGdCommands::FindFreePositionForFigure(*figure, 1.0f, centre, {0.0f, 3.0f}, out, true));
    ExpectPoint(out, centre);
    // A step of 0 or less falls back to the radius of its size class (1.2) instead of never ending.
    for (float step : {0.0f, -1.0f}) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(CGdCommands::FindFreePositionForFigure(*figure, step, centre, {1.0f, 3.0f}, out, true));
        ExpectPoint(out, {21.5f, 20.0f});
    }
    // Another walker blocks the centre.
    FigureAt({20.5f, 20.0f});
    EXPECT_TRUE(CGdCommands::FindFreePositionForFigure(*figure, 1.0f, centre, {0.0f, 3.0f}, out, true));
    EXPECT_GE(std::hypot(out.x - 20.5f, out.y - 20.0f), 2.4f - 1e-4f);
}

TEST_F(FreePositionTest, WalkersNeedTheSectorAndTheCellClassFlyersOnlyTheBorder) {
    // A wall of tiles along column 16 parts the map; the cells beside it are class 1.
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y < kTiles; ++y) wall.push_back({16, y});
    Block(wall);
    const CMatVector2 besideWall = Cell(31, 20);  // class 1, left part
    ASSERT_EQ(paths->GetLLPCellValue(besideWall), 1);
    const CPathSector* left = paths->GetSectorAt(Cell(10, 10));
    const CPathSector* right = paths->GetSectorAt(Cell(50, 10));
    ASSERT_NE(left, right);
    CMatVector2 out;
    EXPECT_TRUE(CGdCommands::FindFreePosition(besideWall, left, {0.0f, 5.0f}, 1, 1.0f, 0, out, true));
    ExpectPoint(out, besideWall);
    // Class 3 wanted: the first ring point that is open and on the left.
    EXPECT_TRUE(CGdCommands::FindFreePosition(besideWall, left, {0.0f, 5.0f}, 3, 1.0f, 0, out, true));
    EXPECT_EQ(paths->GetLLPCellValue(out), 3);
    EXPECT_EQ(paths->GetSectorAt(out), left);
    // Asking for the other sector gives a point there; any sector (null) takes the centre's.
    EXPECT_TRUE(CGdCommands::FindFreePosition(besideWall, right, {0.0f, 5.0f}, 1, 1.0f, 0, out, true));
    EXPECT_EQ(paths->GetSectorAt(out), right);
    EXPECT_TRUE(CGdCommands::FindFreePosition(besideWall, nullptr, {0.0f, 5.0f}, 1, 1.0f, 0, out, true));
    ExpectPoint(out, besideWall);
    // Size classes 4 and 5 never fit a cell; flyers ignore the path map.
    EXPECT_FALSE(CGdCommands::FindFreePosition(besideWall, left, {0.0f, 3.0f}, 4, 1.0f, 0, out, false));
    const CMatVector2 onWall = Cell(32, 20);
    EXPECT_TRUE(CGdCommands::FindFreePosition(onWall, nullptr, {0.0f, 3.0f}, 5, 1.0f, 1, out, false));
    ExpectPoint(out, onWall);
}

TEST_F(FreePositionTest, RangePositionsStartAtAngleZeroWithTheCurrentSizeClass) {
    Block({{16, 16}});  // cells 32..33 blocked; 31 and 34 class 1
    CGdFigure* figure = FigureAt({5.0f, 5.0f});  // size class 2, radius 1.2
    const CMatVector2 target(Cell(34, 32).x - 2.2f, Cell(34, 32).y);
    CMatVector2 out;
    // At normal size the angle-0 point (class 1) does not fit; a later angle does.
    ASSERT_TRUE(paths->FindRangePosition(*figure, target, 1.0f, out));
    EXPECT_GE(paths->GetLLPCellValue(out), 2);
    EXPECT_NEAR(std::hypot(out.x - target.x, out.y - target.y), 2.2f, 1e-4f);
    EXPECT_GT(std::fabs(out.y - target.y), 0.1f);
    // Shrunk to class 1 (radius 0.6) the angle-0 point is taken.
    figure->SetCurrentRadiusType(1);
    const CMatVector2 shrunkTarget(Cell(34, 32).x - 1.6f, Cell(34, 32).y);
    ASSERT_TRUE(paths->FindRangePosition(*figure, shrunkTarget, 1.0f, out));
    ExpectPoint(out, Cell(34, 32));
    // Nothing free around a target inside the wall.
    Block({{15, 15}, {16, 15}, {17, 15}, {15, 16}, {16, 16}, {17, 16}, {15, 17}, {16, 17}, {17, 17}});
    EXPECT_FALSE(paths->FindRangePosition(*figure, Cell(33, 33), 0.5f, out));
    ExpectPoint(out, {0.0f, 0.0f});
}

TEST_F(FreePositionTest, FirstFigureHitAlongAMovement) {
    CGdFigure* mover = FigureAt({10.0f, 20.0f});  // radius 1.2
    CGdFigure* other = FigureAt({15.0f, 20.0f});
    CGdFigure* hit = nullptr;
    // Spheres of 1.2 + 1.2 around the other: touched after 5 − 2.4.
    EXPECT_NEAR(paths->FindFirstFigureHit(*mover, {10.0f, 20.0f}, {10.0f, 0.0f}, hit), 2.6f, 1e-4f);
    EXPECT_EQ(hit, other);
    // Moving away: the figure behind is not hit.
    EXPECT_EQ(paths->FindFirstFigureHit(*mover, {10.0f, 20.0f}, {-10.0f, 0.0f}, hit), 3.4028235e38f);
    EXPECT_EQ(hit, nullptr);
    // Without movement only an overlap counts.
    EXPECT_EQ(paths->FindFirstFigureHit(*mover, {10.0f, 20.0f}, {0.0f, 0.0f}, hit), 3.4028235e38f);
    EXPECT_EQ(hit, nullptr);
    // Starting inside another's sphere.
    CGdFigure* close = FigureAt({11.0f, 20.0f});
    EXPECT_EQ(paths->FindFirstFigureHit(*mover, {10.0f, 20.0f}, {10.0f, 0.0f}, hit), 1.1754944e-38f);
    EXPECT_EQ(hit, close);
    EXPECT_EQ(paths->FindFirstFigureHit(*mover, {10.0f, 20.0f}, {0.0f, 0.0f}, hit), 1.1754944e-38f);
    // Dead figures and figures of the other layer are passed through.
    close->AddFlags(CGdFigure::FLAG_DEAD);
    other->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    EXPECT_EQ(paths->FindFirstFigureHit(*mover, {10.0f, 20.0f}, {10.0f, 0.0f}, hit), 3.4028235e38f);
    EXPECT_EQ(hit, nullptr);
}

TEST_F(FreePositionTest, OverlapUsesTheWantedSizeClass) {
    CGdFigure* figure = FigureAt({10.0f, 20.0f});
    FigureAt({12.0f, 20.0f});  // class 2, 2.0 away
    const IGdPathManager& service = IGdPathManager::Get();
    EXPECT_TRUE(paths->IsFigureOverlapping(*figure, {10.0f, 20.0f}, 2));   // 1.2 + 1.2 > 2
    EXPECT_FALSE(paths->IsFigureOverlapping(*figure, {10.0f, 20.0f}, 1));  // 0.6 + 1.2 < 2
    EXPECT_FALSE(service.HasOverlappingFigure(*figure, 10.0f, 20.0f, 1));
}

TEST_F(FreePositionTest, WalkersOnCellsTooNarrowForThemAreListed) {
    Block({{16, 16}});
    FigureAt(Cell(33, 33));                    // on a blocked cell
    CGdFigure* beside = FigureAt(Cell(31, 31));  // class 1 cell, size class 2
    FigureAt(Cell(31, 31), false, kNpcUnit, 1);  // size class 1 fits
    FigureAt(Cell(32, 33), true);                // flying over the block
    FigureAt(Cell(10, 10));
    std::vector<uint32_t> ids;
    EXPECT_FALSE(paths->FindFiguresInBlockedCells(ids));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(std::find(ids.begin(), ids.end(), beside->GetID()), ids.end());
    Block({});
    ids.clear();
    EXPECT_TRUE(paths->FindFiguresInBlockedCells(ids));
    EXPECT_TRUE(ids.empty());
}

TEST_F(FreePositionTest, FilterKeepsExistingEntitiesOfTheCategoryInOrder) {
    CGdFigure* a = FigureAt({5.0f, 5.0f});
    CGdFigure* b = FigureAt({8.0f, 5.0f});
    const uint32_t world = CGdIdAdministration::GetInstance().GetWorld()->GetID();
    std::vector<uint32_t> out;
    CGdCommands::FilterEntityIdsByCategory({b->GetID(), world, 9999, a->GetID()}, out, CGdEntity::CATEGORY_FIGURE);
    EXPECT_EQ(out, (std::vector<uint32_t>{b->GetID(), a->GetID()}));
}

TEST_F(FreePositionTest, GroupSearchGivesTheCentreToTheFirstWalkerAndFlyerThenRingPoints) {
    const CMatVector2 centre(20.0f, 20.0f);
    CGdFigure* member = FigureAt(centre);
    CGdGroupPositionSearch search(centre, paths->GetSectorAt(centre), {0.0f, 20.0f}, 1, {member->GetID()}, false);
    EXPECT_EQ(search.GetMaxRing(), 33.0f);
    // The member standing there does not take the point.
    ExpectPoint(search.Next(false, 1), centre);
    ExpectPoint(search.Next(true, 1), centre);
    // Ring 1 of walkers: R = 2 × 0.6 + 0.5 at angle 0, then atan(1) on; flyers ring with radius 1.6.
    ExpectPoint(search.Next(false, 1), {21.7f, 20.0f});
    ExpectPoint(search.Next(false, 1), {20.0f + 1.7f * std::cos(0.7853982f), 20.0f + 1.7f * std::sin(0.7853982f)});
    ExpectPoint(search.Next(true, 1), {23.7f, 20.0f});
    // The radius in force widens the ring for a larger member.
    const CMatVector2 large = search.Next(false, 2);
    EXPECT_NEAR(std::hypot(large.x - 20.0f, large.y - 20.0f), 2.9f, 1e-4f);
}

TEST_F(FreePositionTest, GroupSearchIsBlockedByOthersButSkipsMembers) {
    const CMatVector2 centre(20.0f, 20.0f);
    CGdFigure* member = FigureAt(centre);
    FigureAt({20.5f, 20.0f});  // not a member; radius 1.2
    CGdGroupPositionSearch search(centre, paths->GetSectorAt(centre), {0.0f, 20.0f}, 1, {member->GetID()}, false);
    // The stranger takes the centre and ring 1 (1.7 from the centre, < 1.8 from it on the +x side) partly.
    const CMatVector2 first = search.Next(false, 1);
    EXPECT_GE(std::hypot(first.x - 20.5f, first.y - 20.0f), 1.8f);
    EXPECT_GT(std::hypot(first.x - 20.0f, first.y - 20.0f), 1.0f);
    // A flyer is blocked only by flying figures.
    ExpectPoint(search.Next(true, 1), centre);
}

TEST_F(FreePositionTest, GroupSearchKeepsWalkersInTheirSectorAndAnswersZeroOnceExhausted) {
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y < kTiles; ++y) wall.push_back({16, y});
    Block(wall);
    const CMatVector2 centre = Cell(30, 30);
    const CPathSector* left = paths->GetSectorAt(centre);
    {
        CGdGroupPositionSearch search(centre, left, {0.0f, 6.0f}, 1, {}, false);
        for (int i = 0; i < 60; ++i) {
            const CMatVector2 p = search.Next(false, 3);
            if (p.x == 0.0f && p.y == 0.0f) break;
            EXPECT_EQ(paths->GetSectorAt(p), left);
            EXPECT_EQ(paths->GetLLPCellValue(p), 3);
        }
    }
    // No sector can be met (null with any-sector off): every walker ring fails, the flyers still have theirs.
    CGdGroupPositionSearch search(centre, nullptr, {0.0f, 20.0f}, 1, {}, false);
    ExpectPoint(search.Next(false, 1), {0.0f, 0.0f});
    ExpectPoint(search.Next(false, 1), {0.0f, 0.0f});
    ExpectPoint(search.Next(true, 1), centre);
    // A waypoint inside the border margin is never handed out.
    CGdGroupPositionSearch border({1.0f, 20.0f}, nullptr, {0.0f, 20.0f}, 1, {}, true);
    const CMatVector2 p = border.Next(false, 1);
    EXPECT_NE(p.x, 1.0f);
    EXPECT_GE(p.x, 1.4f);
}

TEST_F(FreePositionTest, TheJobsServiceSearchesThroughTheCommands) {
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y < kTiles; ++y) wall.push_back({16, y});
    Block(wall);
    IGdJobs& service = jobs;  // the recording double keeps the service's own searches
    const CMatVector2 centre(10.0f, 10.0f);
    CMatVector2 out;
    ASSERT_TRUE(service.FindFreePosition(centre, {0.0f, 5.0f}, 0.0f, 1, false, nullptr, out));
    ExpectPoint(out, centre);
    // The minimum and the ring step reach the search: the free centre is passed over for the first ring.
    ASSERT_TRUE(service.FindFreePosition(centre, {1.0f, 5.0f}, 0.1f, 1, false, nullptr, out));
    ExpectPoint(out, {10.4f, 10.0f});
    FigureAt(centre);
    CMatVector2 want;
    ASSERT_TRUE(CGdCommands::FindFreePosition(centre, nullptr, {0.0f, 5.0f}, 1, 0.0f, 0, want, true));
    ASSERT_TRUE(service.FindFreePosition(centre, {0.0f, 5.0f}, 0.0f, 1, false, nullptr, out));
    ExpectPoint(out, want);

    // A path rectangle keeps the search in its sector; flyers may stand on the wall.
    const CMatVector2 besideWall = Cell(31, 20);
    const CPathRect* right = paths->GetPathRect(Cell(50, 10).x, Cell(50, 10).y);
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(service.FindFreePosition(besideWall, {0.0f, 5.0f}, 0.0f, 1, false, right, out));
    EXPECT_EQ(paths->GetSectorAt(out), right->GetSector());
    const CMatVector2 onWall = Cell(32, 20);
    EXPECT_FALSE(service.FindFreePosition(onWall, {0.0f, 0.5f}, 0.0f, 5, false, nullptr, out));
    ASSERT_TRUE(service.FindFreePosition(onWall, {0.0f, 0.5f}, 0.0f, 5, true, nullptr, out));
    ExpectPoint(out, onWall);

    CGdFigure* figure = FigureAt({5.0f, 5.0f});
    ASSERT_TRUE(CGdCommands::FindFreePositionForFigure(*figure, 0.0f, centre, {0.0f, 5.0f}, want, true));
    ASSERT_TRUE(service.FindFreePositionForFigure(*figure, centre, 5.0f, out));
    ExpectPoint(out, want);
}
