/*
 * Checks how points added to a CEdAreaSelection become filled cells of its bit grid, and how
 * removing points or resizing empties it again. Add feeds the corners in cell coordinates and
 * CountCells totals the set bits, so a test can compare areas without naming each cell. The last
 * test skips the polygon, fills the rows with SetSpan and checks the order and cap of the plate
 * cells.
 */
#include <gtest/gtest.h>

#include "EdAreaSelection.h"

namespace {

void Add(CEdAreaSelection& s, float x, float z) {
    const float p[2] = {x, z};
    s.AddPoint(p);
}

int CountCells(const CEdAreaSelection& s) {
    int n = 0;
    for (uint32_t y = 0; y < s.GetCells().GetHeight(); ++y)
        for (uint32_t x = 0; x < s.GetCells().GetWidth(); ++x) n += s.GetCells().GetBit(x, y);
    return n;
}

TEST(EdAreaSelectionTest, TriangleFillsItsCellsAndFewerPointsFillNothing) {
    CEdAreaSelection s(64, 64);
    Add(s, 0, 0);
    Add(s, 10, 0);
    EXPECT_EQ(s.IsEmpty(), 1);
    EXPECT_EQ(CountCells(s), 0);
    Add(s, 0, 10);
    EXPECT_EQ(s.IsEmpty(), 0);
    EXPECT_TRUE(s.GetCells().GetBit(1, 1));
    EXPECT_TRUE(s.GetCells().GetBit(7, 1));
    EXPECT_FALSE(s.GetCells().GetBit(9, 9));
    EXPECT_FALSE(s.GetCells().GetBit(20, 1));
    // Half of the 10 × 10 square, give or take the edge cells.
    const int n = CountCells(s);
    EXPECT_GE(n, 40);
    EXPECT_LE(n, 60);
    // The normalised coordinate is measured from the centre in half widths: for x = 10 on a width
    // of 64 it is -22 / 32 = -0.6875.
    EXPECT_EQ(s.GetPoints()[1].normX, (10.0f - 32.0f) / 32.0f);

    s.RemoveLastPoint();
    EXPECT_EQ(s.GetPoints().size(), 2u);
    EXPECT_EQ(s.IsEmpty(), 1);
    EXPECT_EQ(CountCells(s), 0);
    s.RemoveLastPoint();
    s.RemoveLastPoint();
    s.RemoveLastPoint();  // nothing left: no change
    EXPECT_TRUE(s.GetPoints().empty());
}

TEST(EdAreaSelectionTest, ResizeKeepsTheSameSizeAndClearsAnother) {
    CEdAreaSelection s(40, 40);  // not a multiple of 32: whole words per row all the same
    Add(s, 2, 2);
    Add(s, 30, 2);
    Add(s, 30, 30);
    ASSERT_EQ(s.IsEmpty(), 0);
    const int n = CountCells(s);
    s.Resize(40, 40);
    EXPECT_EQ(CountCells(s), n);
    EXPECT_EQ(s.GetPoints().size(), 3u);
    s.Resize(64, 40);
    EXPECT_EQ(s.GetWidth(), 64);
    EXPECT_TRUE(s.GetPoints().empty());
    EXPECT_EQ(s.IsEmpty(), 1);
    EXPECT_EQ(s.GetCells().GetWidth(), 64u);
    EXPECT_EQ(CountCells(s), 0);
}

TEST(EdAreaSelectionTest, PlatesGoOnTheFirstCellsInColumnOrderUpToTheCap) {
    CEdAreaSelection s(256, 256);
    for (int row = 0; row < 256; ++row) s.SetSpan(row, 0, 256);
    const auto cells = CEdAreaSelectionPlate::CollectCells(s);
    ASSERT_EQ(cells.size(), CEdAreaSelectionPlate::kMaxPlates);
    // Index i stands for column i / 256 and row i % 256. The last cell is index 10000, column 39
    // and row 16 (39 × 256 + 16), so the cap admits 10001 cells.
    EXPECT_EQ(cells[1], std::make_pair(0u, 1u));
    EXPECT_EQ(cells[256], std::make_pair(1u, 0u));
    EXPECT_EQ(cells.back(), std::make_pair(uint32_t(10000 / 256), uint32_t(10000 % 256)));
}

}  // namespace
