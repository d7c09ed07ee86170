/*
 * Checks which offsets the square, diamond, circle and spray brushes make for a size, and how the
 * rim around them follows. SetSize rebuilds the offsets in world units; CellsOf divides by 1.4 to
 * compare them as whole cells, in order in some tests and as row counts in others. Spray draws its
 * points from the replaceable rand, so that test swaps the process-wide function and puts it back.
 * The rim is worked out only while m_RangeActive is set, and otherwise keeps its last state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "EdBrush.h"
#include "ResRand.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// The offsets back in whole cells (they are stored × 1.4).
Cells CellsOf(const CEdBrush& brush) {
    Cells cells;
    // Rounded and not cut off, because a float such as 2.8 / 1.4 may land just under its whole
    // number.
    for (const CMatVector2& p : brush.GetOffsets())
        cells.emplace_back(int(std::lround(p.x / 1.4f)), int(std::lround(p.y / 1.4f)));
    return cells;
}

// Cells per row (first coordinate), in row order.
std::vector<int> RowWidths(const CEdBrush& brush, int firstRow, int rows) {
    std::map<int, int> counts;
    for (const auto& [x, z] : CellsOf(brush)) ++counts[x];
    std::vector<int> widths;
    // Looking up a row without cells inserts 0, so an empty row reports width 0 and does not shift
    // the others.
    for (int r = firstRow; r < firstRow + rows; ++r) widths.push_back(counts[r]);
    return widths;
}

TEST(EdBrushTest, SquareCoversSizeCellsASideShiftedToThePositiveSideForOddSizes) {
    CEdBrushSquare square;
    EXPECT_EQ(square.GetName(), "Square");
    EXPECT_EQ(square.GetType(), CEdBrush::eSquare);
    EXPECT_EQ(CellsOf(square), (Cells{{0, 0}}));
    struct SCase {
        uint16_t size;
        int low, high;
    };
    // In whole numbers low is 1 − size / 2 and high is (size + 1) / 2: size 4 gives −1 to 2, size
    // 5 gives −1 to 3.
    for (const SCase& c : {SCase{2, 0, 1}, SCase{3, 0, 2}, SCase{4, -1, 2}, SCase{5, -1, 3}}) {
        square.SetSize(c.size, 0);
        Cells expected;
        for (int i = c.low; i <= c.high; ++i)
            for (int j = c.low; j <= c.high; ++j) expected.emplace_back(i, j);
        EXPECT_EQ(CellsOf(square), expected) << "size " << c.size;
        uint16_t stored = 0;
        square.GetSize(stored);
        EXPECT_EQ(stored, c.size);
    }
    // Offsets are world units: cell 2 is 2.8 exactly as the cell conversion gives it.
    square.SetSize(3, 0);
    EXPECT_EQ(square.GetOffsets().back().x, 2.0f * 1.4f);
    EXPECT_EQ(CEdBrush::CellToWorld(3, -2).y, -2.0f * 1.4f);
}

TEST(EdBrushTest, DiamondRowsWidenToTheMiddleAndNarrowAgain) {
    CEdBrushDiamond diamond;
    EXPECT_EQ(diamond.GetType(), CEdBrush::eDiamond);
    EXPECT_EQ(CellsOf(diamond), (Cells{{0, 0}}));
    diamond.SetSize(3, 0);
    EXPECT_EQ(CellsOf(diamond), (Cells{{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}}));
    diamond.SetSize(4, 0);
    EXPECT_EQ(diamond.GetOffsets().size(), 8u);
    EXPECT_EQ(RowWidths(diamond, -1, 4), (std::vector<int>{2, 4, 2, 0}));
    diamond.SetSize(5, 0);
    EXPECT_EQ(RowWidths(diamond, -1, 5), (std::vector<int>{1, 3, 5, 3, 1}));
    diamond.SetSize(2, 0);
    EXPECT_EQ(CellsOf(diamond), (Cells{{0, 0}, {0, 1}}));
    diamond.SetSize(0, 0);
    EXPECT_TRUE(diamond.GetOffsets().empty());
}

TEST(EdBrushTest, CircleStoresOneMoreAndItsRingsHugTheCentre) {
    CEdBrushCircle circle;
    EXPECT_EQ(circle.GetType(), CEdBrush::eCircle);
    for (uint16_t size : {1, 2}) {
        circle.SetSize(size, 0);
        EXPECT_EQ(CellsOf(circle), (Cells{{0, 0}})) << "size " << size;
    }
    circle.SetSize(3, 0);
    uint16_t stored = 0;
    circle.GetSize(stored);
    EXPECT_EQ(stored, 4);
    EXPECT_EQ(CellsOf(circle), (Cells{{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
    // Larger rings stay within their radius and hold no cell twice.
    circle.SetSize(9, 0);
    const Cells cells = CellsOf(circle);
    const std::set<std::pair<int, int>> distinct(cells.begin(), cells.end());
    EXPECT_EQ(distinct.size(), cells.size());
    // 16 is the square of radius 4; the check for (4, 0) shows that the outermost ring is reached
    // and not merely kept within bounds.
    for (const auto& [x, z] : cells) EXPECT_LE(x * x + z * z, 16) << x << " " << z;
    EXPECT_TRUE(std::find(cells.begin(), cells.end(), std::make_pair(4, 0)) != cells.end());
}

int g_Draw = 0;
// Steps through 0, 7919, 15838, 23757, 31676, 6827 and so on. 7919 is odd, so no value repeats
// within 32768 draws.
int CountingRand() { return (g_Draw++ * 7919) % 32768; }
int StuckRand() { return 100; }

TEST(EdBrushTest, SprayDrawsDistinctPointsWithinItsSizeAndNeverHangs) {
    const ResRandFunction previous = ResSetRandFunction(CountingRand);
    CEdBrushSpray spray;
    EXPECT_EQ(spray.GetType(), CEdBrush::eSpray);
    spray.SetSize(0, 0);
    EXPECT_TRUE(spray.GetOffsets().empty());
    // Building the spray may already have drawn; the counter restarts so that the first point
    // surely uses draws 0 and 1.
    g_Draw = 0;
    spray.SetSize(5, 0);
    const auto& points = spray.GetOffsets();
    ASSERT_EQ(points.size(), 5u);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_LE(std::fabs(points[i].x), 7.0f + 1e-4f);
        EXPECT_LE(std::fabs(points[i].y), 7.0f + 1e-4f);
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(points[i] == points[j]);
    }
    // The second draw of a pair gives x, the first z: draws 0 and 1 make the first point.
    EXPECT_FLOAT_EQ(points[0].x, (-5.0f + 10.0f * (7919.0f / 32767.0f)) * 1.4f);
    // The draws 0 and 7919 give x of about −3.62 and y of −7, the lower edge of the ±7 square.
    EXPECT_FLOAT_EQ(points[0].y, -5.0f * 1.4f);
    // A random source that repeats itself gives one point, not an endless loop.
    ResSetRandFunction(StuckRand);
    spray.SetSize(3, 0);
    EXPECT_EQ(spray.GetOffsets().size(), 1u);
    ResSetRandFunction(previous);
}

TEST(EdBrushTest, FootprintBoxIsSeenFromBothSides) {
    const auto& indices = CEdBrush::BoxIndices();
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[2], 2);
    // The second 36 indices hold the 12 triangles with their first and last corners swapped; that
    // reverses the winding, so where one copy faces away the other shows.
    for (int k = 0; k < 36; k += 3) {
        EXPECT_EQ(indices[size_t(36 + k)], indices[size_t(k + 2)]);
        EXPECT_EQ(indices[size_t(36 + k + 2)], indices[size_t(k)]);
    }
    EXPECT_EQ(CEdBrush::BoxVertices()[6][0], 0.15f);
    EXPECT_EQ(CEdBrush::BoxVertices()[6][1], -0.075f);
}

TEST(EdBrushTest, IconsShowEachShapeOnATransparentBackground) {
    CEdBrushSquare square;
    CEdBrushCircle circle;
    CEdBrushSpray spray;
    CEdBrushDiamond diamond;
    for (const CEdBrush* brush : std::vector<const CEdBrush*>{&square, &circle, &spray, &diamond}) {
        int previous = 0;
        for (const QImage& icon : {brush->GetIcon1(), brush->GetIcon3(), brush->GetIcon5(), brush->GetIcon8()}) {
            ASSERT_EQ(icon.size(), QSize(24, 24));
            EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << brush->GetName();
            int painted = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) painted += qAlpha(icon.pixel(x, y)) != 0;
            EXPECT_GT(painted, previous) << brush->GetName();  // larger presets paint more
            previous = painted;
        }
    }
}

}  // namespace

namespace {

TEST(EdBrushTest, TheRimFollowsSizeAndFunctionOnlyWhileTheRangeIsActive) {
    CEdBrushSquare square;
    std::vector<CEdBrushRange::STile> rim;
    square.SetSize(1, 1);
    square.GetRimCells(rim);
    EXPECT_TRUE(rim.empty());

    // The flag is read when SetSize or SetFunction runs, so it is set before the call.
    square.m_RangeActive = 1;
    square.SetSize(1, 1);
    square.GetRimCells(rim);
    ASSERT_EQ(rim.size(), 4u);  // the four neighbours of the one cell
    EXPECT_EQ(square.GetRim().GetRange(), 1);

    // Off again: a new size keeps the rim of the old one.
    square.m_RangeActive = 0;
    // The offsets grow to 9 cells while the rim keeps its 4 tiles and its range of 1; the 2 passed
    // here is not taken over.
    square.SetSize(3, 2);
    square.GetRimCells(rim);
    EXPECT_EQ(rim.size(), 4u);
    EXPECT_EQ(square.GetOffsets().size(), 9u);

    // A new function recomputes with the rim's own range once the range is active.
    square.m_RangeActive = 1;
    square.SetFunction(CEdBrushRange::eLinear);
    square.GetRimCells(rim);
    // Range 1 around 3 × 3 gives 4 sides of 3 tiles and no corners, as steps are not diagonal. The
    // strength is 1 / 1.
    EXPECT_EQ(rim.size(), 12u);  // the ring around 3 × 3
    for (const auto& tile : rim) EXPECT_FLOAT_EQ(tile.strength, 1.0f);
}

}  // namespace
