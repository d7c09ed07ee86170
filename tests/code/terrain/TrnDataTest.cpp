#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GeoFrustum.h"
#include "TrnData.h"
#include "TrnSector.h"
#include "TrnSectorList.h"
#include "TrnTestWorld.h"

namespace {

using World = TrnTestWorld;
using TrnData = TrnBufferTest;

std::vector<STrnRect> Rects(const CTrnSectorList& list) {
    std::vector<STrnRect> out;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i)->GetRect());
    return out;
}

}  // namespace

TEST(TrnSectorList, AppendDoublesFromOneAndClearKeepsTheStorage) {
    CTrnSectorList list;
    std::vector<std::uint32_t> capacities;
    CTrnSector* const marker = reinterpret_cast<CTrnSector*>(std::uintptr_t{16});
    for (int i = 0; i < 5; ++i) {
        list.Append(marker);
        capacities.push_back(list.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{1, 2, 4, 4, 8}));
    EXPECT_EQ(list.Next(), marker);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCapacity(), 8u);
    EXPECT_EQ(list.Next(), nullptr);  // the cursor went back to 0 with the count
}

TEST_F(TrnData, RootsRowByRowOfFourInnerSectorsWithFourLeavesEach) {
    struct Case {
        std::uint32_t w, h;
        std::size_t roots;
    };
    for (const Case c : {Case{64, 512, 0}, Case{512, 64, 0}, Case{128, 128, 1}, Case{256, 512, 8}}) {
        World world(c.w, c.h);
        CTrnData data(&world.heights, world.Grid());
        ASSERT_EQ(data.GetRoots().size(), c.roots) << c.w << "x" << c.h;
        std::uint32_t sum = 0;
        for (std::uint32_t id = 0; id < 32; ++id) sum += data.GetLayerCellCount(id);
        EXPECT_EQ(sum, c.w * c.h);
    }

    World world(256, 512);
    CTrnData data(&world.heights, world.Grid());
    // Row by row: (0,0), (128,0), (0,128), (128,128), ...
    EXPECT_EQ(data.GetRoots()[1]->GetRect(), (STrnRect{128, 0, 256, 128}));
    EXPECT_EQ(data.GetRoots()[2]->GetRect(), (STrnRect{0, 128, 128, 256}));
    EXPECT_EQ(data.GetRoots()[7]->GetRect(), (STrnRect{128, 384, 256, 512}));
    const CTrnSector* inner = data.GetRoots()[0]->GetChild(1);
    EXPECT_EQ(inner->GetRect(), (STrnRect{64, 0, 128, 64}));
    EXPECT_EQ(inner->GetChild(2)->GetRect(), (STrnRect{64, 32, 96, 64}));
    EXPECT_TRUE(inner->GetChild(2)->IsLeaf());
    // (x + z) % 32 over 256 × 512 uses every layer equally often.
    EXPECT_EQ(data.GetLayerCellCount(7), 256u * 512u / 32u);
}

TEST_F(TrnData, EmptyHeightFieldGivesAnEmptyGrid) {
    CGeoHeightField empty(0, 0);
    CTrnData data(&empty, {});
    EXPECT_EQ(data.GetWidth(), 0u);
    EXPECT_TRUE(data.GetRoots().empty());
}

TEST_F(TrnData, BoundsAreInclusiveAndHeightEditsOnlyReachStrictlyOverlappingSectors) {
    World world(128, 128);
    CTrnData data(&world.heights, world.Grid());
    CTrnSector* root = data.GetRoots()[0];
    CTrnSector* leaf00 = root->GetChild(0)->GetChild(0);  // cells [0, 32) × [0, 32)
    CTrnSector* leaf10 = root->GetChild(0)->GetChild(1);  // cells [32, 64) × [0, 32)

    // The leaf box takes its right edge's samples too (column 32 belongs to both leaves).
    world.heights.SetSample(32, 5, 7.0f);
    world.heights.UpdateLevels();
    data.UpdateHeights({40, 40, 41, 41});  // overlaps neither leaf
    EXPECT_EQ(leaf00->GetBox().max.y, 0.0f);
    data.UpdateHeights({32, 0, 33, 10});  // only touches leaf00 along x = 32
    EXPECT_EQ(leaf00->GetBox().max.y, 0.0f);
    EXPECT_EQ(leaf10->GetBox().max.y, 7.0f);
    EXPECT_EQ(root->GetBox().max.y, 7.0f);  // inner boxes follow bottom-up
    data.UpdateHeights({31, 0, 32, 10});
    EXPECT_EQ(leaf00->GetBox().max.y, 7.0f);
    EXPECT_EQ(leaf00->GetBox().max.x, 32.0f);

    EXPECT_FALSE(root->UpdateHeights({128, 0, 200, 128}));
    EXPECT_TRUE(root->UpdateHeights({127, 0, 200, 128}));
}

TEST_F(TrnData, LeafCollectionIsStrictAndVisibleLeavesKeepTheirDistance) {
    World world(256, 128);
    CTrnData data(&world.heights, world.Grid());
    CTrnSectorList list;
    data.CollectLeaves(list, {32, 0, 65, 32});
    EXPECT_EQ(Rects(list), (std::vector<STrnRect>{{32, 0, 64, 32}, {64, 0, 96, 32}}));

    // Looking down +z from above the first root's corner: only leaves in view and nearer than the limit.
    const CGeoFrustum frustum(0.5f, 1000.0f, {16, 50, -100}, {16, 0, 16}, {0, 1, 0}, 0.6f, 1.0f);
    list.Clear();
    data.CollectVisible(frustum, list, 1000.0f);
    ASSERT_GT(list.GetCount(), 0u);
    ASSERT_LT(list.GetCount(), 32u);
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const CTrnSector* s = list.Get(i);
        EXPECT_TRUE(s->IsLeaf());
        const CMatVector3 d = s->GetBox().GetCenter() - frustum.GetPoint();
        EXPECT_FLOAT_EQ(s->GetDistance(), d.Length());
    }
    const float nearest = list.Get(0)->GetDistance();
    list.Clear();
    data.CollectVisible(frustum, list, nearest);  // strictly below the limit
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) EXPECT_LT(list.Get(i)->GetDistance(), nearest);
}
