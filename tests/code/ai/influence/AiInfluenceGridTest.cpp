/*
 * Checks how a world extent becomes a number of cells and how points, cells and storage indices
 * convert into each other. The pure conversions use grids built directly from extents or cell
 * counts; the last test takes the shared instance instead and follows it through the destruction
 * of the AI store.
 */
#include <bit>
#include <memory>

#include "AiInfluenceTestKit.h"
#include "MatVector2.h"

namespace {
struct SAiGridCase {
    float extent;
    uint32_t count;
};
}  // namespace

TEST(AiInfluenceGridTest, CountsAndScalesFollowTheExtent) {
    // 256 units; the 256- and 512-tile maps (1.4 units a tile); exact multiples of 11.2; under one cell.
    const SAiGridCase cases[] = {{256.0f, 22}, {358.4f, 31}, {716.8f, 63}, {56.0f, 5}, {112.0f, 10},
                                 {256.9f, 22}, {11.1f, 0}, {0.0f, 0}};
    // The extent is cut to whole units before the division by 11.2, so 358.4 counts as 358 and
    // gives 31.96, hence 31 cells and not 32. The scale divides by the uncut extent, with 0 for an
    // empty one.
    for (const SAiGridCase& c : cases) {
        SCOPED_TRACE(c.extent);
        const CAiInfluenceMapGrid grid(c.extent, c.extent);
        EXPECT_EQ(grid.GetCountX(), c.count);
        EXPECT_EQ(grid.GetCountZ(), c.count);
        EXPECT_EQ(grid.GetScaleX(), c.extent > 0.0f ? float(double(c.count) / double(c.extent)) : 0.0f);
    }
    const CAiInfluenceMapGrid wide(256.0f, 56.0f);
    EXPECT_EQ(wide.GetWidth(), 22u);
    EXPECT_EQ(wide.GetHeight(), 5u);
    EXPECT_EQ(wide.GetScaleX(), 22.0f / 256.0f);
}

TEST(AiInfluenceGridTest, WorldPointsFallIntoCellsUpToTheFarEdge) {
    const CAiInfluenceMapGrid grid(256.0f, 56.0f);  // 22 × 5
    struct SPoint {
        float x, z;
        uint32_t cellX, cellZ;
    };
    // 22 cells over 256 units are 11.64 wide, 5 over 56 are 11.2 deep. So x = 11.6 is still in
    // cell 0 and 11.7 in cell 1, while z changes between 11.1 and 11.3.
    const SPoint points[] = {
        {0.0f, 0.0f, 0, 0},      {11.6f, 11.1f, 0, 0},    {11.7f, 11.3f, 1, 1},  {255.9f, 55.9f, 21, 4},
        {256.0f, 56.0f, 21, 4},  // on the far edge: the last cell, not one past it
        {300.0f, 90.0f, 21, 4},  {-11.7f, -11.3f, 1, 1},  // the magnitude counts
    };
    for (const SPoint& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.z);
        // Starting values outside the grid expose an output that was never written.
        uint32_t x = 99, z = 99;
        grid.WorldToCell(p.x, p.z, x, z);
        EXPECT_EQ(x, p.cellX);
        EXPECT_EQ(z, p.cellZ);
        // The variant taking raw float bits and the signed interface variant must agree with the
        // plain one.
        grid.WorldToCellBits(std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.z), x, z);
        EXPECT_EQ(x, p.cellX);
        EXPECT_EQ(z, p.cellZ);
        int32_t sx = -1, sz = -1;
        static_cast<const IAiInfluenceGrid&>(grid).WorldToCell(CMatVector2(p.x, p.z), sx, sz);
        EXPECT_EQ(sx, int32_t(p.cellX));
        EXPECT_EQ(sz, int32_t(p.cellZ));
    }
}

TEST(AiInfluenceGridTest, CellsAreStoredColumnByColumnAndMapBackToTheWorld) {
    const std::unique_ptr<CAiInfluenceMapGrid> grid = CAiInfluenceMapGrid::WithCells(3, 5);
    EXPECT_EQ(grid->GetCellCount(), 15u);
    EXPECT_EQ(grid->CellIndex(0, 4), 4u);
    EXPECT_EQ(grid->CellIndex(1, 0), 5u);
    // The index is x times the height plus z: 2 * 5 + 3 = 13.
    EXPECT_EQ(grid->CellIndex(2, 3), 13u);
    EXPECT_EQ(grid->CellIndexAtWorld(25.0f, 40.0f), grid->CellIndex(2, 3));

    float x = 0.0f, z = 0.0f;
    // Whole cells map to their low corner, not their middle: 2 * 11.2 = 22.4. Fractions scale
    // alike, 0.5 giving 5.6.
    grid->CellToWorld(2u, 3u, x, z);
    EXPECT_FLOAT_EQ(x, 22.4f);
    EXPECT_FLOAT_EQ(z, 33.6f);
    grid->CellToWorld(0.5f, 2.25f, x, z);
    EXPECT_FLOAT_EQ(x, 5.6f);
    EXPECT_FLOAT_EQ(z, 25.2f);
}

TEST_F(AiInfluenceTest, GridIsLaidOverTheWorldAndDroppedWithTheAiStore) {
    CGdWorld& world = NewFlatWorld(0.0f);
    const float extent = world.GetWorldBox().max.x;
    const uint32_t count = CAiInfluenceMapGrid::Instance().GetCountX();
    EXPECT_EQ(count, uint32_t(std::trunc(extent) * 0.0892857164));
    EXPECT_GT(count, 0u);
    // Both instances and a store must exist first, or their disappearance would prove nothing.
    CAiInfluenceMapResource::Instance();

    CAiDataStore::Instance();
    CAiDataStore::DestroyInstance();
    EXPECT_FALSE(CAiInfluenceMapGrid::HasInstance());
    EXPECT_FALSE(CAiInfluenceMapResource::HasInstance());
    EXPECT_EQ(CAiInfluenceMapGrid::Instance().GetCountX(), count);  // built anew
}
