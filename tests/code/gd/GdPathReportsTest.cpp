#include <gtest/gtest.h>

#include <vector>

#include "GdBitGrid.h"
#include "GdPathLLPGrid.h"
#include "GdPathManager.h"
#include "PathRect.h"
#include "PathTestKit.h"

namespace {
class PathReportsTest : public BuiltPathManagerTest {
protected:
    // Every cell class 1, then the listed cells class 3.
    void Carve(const std::vector<std::pair<int, int>>& open) {
        CGdPathLLPGrid& grid = paths->GetGrid();
        for (uint32_t y = 0; y < grid.GetHeight(); ++y)
            for (uint32_t x = 0; x < grid.GetWidth(); ++x) grid.Set(x, y, CGdPathLLPGrid::kBesideBlocked);
        for (auto [x, y] : open) grid.Set(uint32_t(x), uint32_t(y), CGdPathLLPGrid::kOpen);
    }
};

std::vector<CMatVector2> Row(int x0, int x1, int y) {
    std::vector<CMatVector2> cells;
    for (int x = x0; x <= x1; ++x) cells.push_back(CMatVector2(float(x), float(y)));
    return cells;
}
}  // namespace

TEST(GdPathFigureTests, RangeIsAnIntervalOrTouchingWithAMargin) {
    struct SCase {
        float distance;
        CMatVector2 range;
        bool melee;
        bool want;
    };
    const SCase cases[] = {
        {3.0f, {0.0f, 0.0f}, false, true},   {3.01f, {0.0f, 0.0f}, false, false},
        {2.8f, {0.0f, 0.0f}, true, true},    {2.81f, {0.0f, 0.0f}, true, false},
        {6.0f, {6.0f, 6.5f}, false, true},   {6.5f, {6.0f, 6.5f}, true, true},
        {5.99f, {6.0f, 6.5f}, false, false}, {6.51f, {6.0f, 6.5f}, false, false},
        {0.0f, {5.0f, 5.0f}, false, true},  // equal bounds ignore their value
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(CGdPathManager::IsInRange({1.0f, 2.0f}, {1.0f + c.distance, 2.0f}, c.range, 1.0f, 1.0f, c.melee),
                  c.want);
    }
}

TEST(GdPathFigureTests, OverlapDepthAndGridNeighbours) {
    EXPECT_FLOAT_EQ(CGdPathManager::CircleOverlapDepth({0.0f, 0.0f}, {3.0f, 0.0f}, 1.0f, 2.0f, 0.5f), 0.5f);
    EXPECT_EQ(CGdPathManager::CircleOverlapDepth({0.0f, 0.0f}, {4.0f, 0.0f}, 1.0f, 2.0f, 0.5f), 0.0f);
    const CMatVector2 want[8] = {{6, 5}, {6, 4}, {5, 4}, {4, 4}, {4, 5}, {4, 6}, {5, 6}, {6, 6}};
    for (int dir = 0; dir < 8; ++dir) {
        CMatVector2 out;
        CGdPathManager::PathGridNeighbour(dir, {5.0f, 5.0f}, out);
        EXPECT_EQ(out.x, want[dir].x) << dir;
        EXPECT_EQ(out.y, want[dir].y) << dir;
    }
    CMatVector2 untouched(-7.0f, -7.0f);
    CGdPathManager::PathGridNeighbour(8, {5.0f, 5.0f}, untouched);
    CGdPathManager::PathGridNeighbour(-1, {5.0f, 5.0f}, untouched);
    EXPECT_EQ(untouched.x, -7.0f);
    EXPECT_EQ(untouched.y, -7.0f);
}

TEST_F(PathReportsTest, DeadEndsAreOneCellCorridorsWithOneTip) {
    Make(16, 16);
    std::vector<std::pair<int, int>> open;
    for (int x = 2; x <= 8; ++x) open.push_back({x, 5});  // ends in the room below
    for (int x = 9; x <= 11; ++x)
        for (int y = 4; y <= 6; ++y) open.push_back({x, y});
    for (int x = 2; x <= 8; ++x) open.push_back({x, 12});  // tips at both ends
    open.push_back({0, 20});                               // a corner of the grid: tip with a neighbour
    open.push_back({1, 21});
    open.push_back({2, 21});
    open.push_back({3, 22});
    open.push_back({3, 23});
    open.push_back({4, 22});
    Carve(open);
    EXPECT_EQ(paths->CountSameClassNeighbours(2, 5), 1u);
    EXPECT_EQ(paths->CountSameClassNeighbours(8, 5), 4u);
    EXPECT_EQ(paths->CountSameClassNeighbours(0, 0), 3u);  // class 1 all round, the grid edge not counted
    TGdSectorCellLists report;
    ASSERT_TRUE(paths->FindDeadEnds(report));
    const int32_t sector = int32_t(paths->GetSectorAtGrid({2.0f, 5.0f})->GetNumber());
    ASSERT_EQ(report.size(), 1u);
    ASSERT_EQ(report.count(sector), 1u);
    // The trace stops before the room cell with four neighbours; (3, 22) has three and is not followed.
    const std::vector<std::vector<CMatVector2>> want = {Row(2, 7, 5), {{0, 20}, {1, 21}, {2, 21}}};
    EXPECT_EQ(report[sector], want);

    Carve({});
    EXPECT_FALSE(paths->FindDeadEnds(report));
    EXPECT_TRUE(report.empty());
}

TEST_F(PathReportsTest, SectorIslesListSectorsWhoseOpenCellsFallApart) {
    // Two rooms parted by a wall along tile column 8 with a one-tile gap: its cells are class 1, so the
    // rooms share a sector but their class-3 cells are two isles.
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y < 16; ++y)
        if (y != 8) wall.push_back({8, y});
    Make(16, 16, wall);
    ASSERT_EQ(paths->GetLLPCellValueAt(16, 16), 1);
    ASSERT_EQ(paths->GetSectorAtGrid({4.0f, 4.0f}), paths->GetSectorAtGrid({28.0f, 4.0f}));
    TGdSectorCellLists report;
    ASSERT_TRUE(paths->FindSectorIsles(report));
    ASSERT_EQ(report.size(), 1u);
    const auto& isles = report.begin()->second;
    ASSERT_EQ(isles.size(), 2u);
    EXPECT_EQ(report.begin()->first, int32_t(paths->GetSectorAtGrid({4.0f, 4.0f})->GetNumber()));
    // Row order: the left room's first cell is the grid origin; the right room starts after the wall.
    EXPECT_EQ(isles[0].front(), CMatVector2(0.0f, 0.0f));
    EXPECT_EQ(isles[1].front(), CMatVector2(19.0f, 0.0f));
    size_t cells = 0;
    for (const auto& isle : isles) cells += isle.size();
    size_t open = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) open += paths->GetLLPCellValueAt(x, y) == 3;
    EXPECT_EQ(cells, open);

    // Closing the gap makes two sectors of one isle each: nothing to report.
    wall.push_back({8, 8});
    Make(16, 16, wall);
    EXPECT_FALSE(paths->FindSectorIsles(report));
    EXPECT_TRUE(report.empty());
}
