#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "DspIndices.h"
#include "TrnLodIndices.h"
#include "TrnTestWorld.h"

namespace {

constexpr std::int32_t kA = 32;

struct Corner {
    std::int32_t r, c;
};
Corner At(std::uint16_t index) { return {index / (kA + 1), index % (kA + 1)}; }

bool OnBoundary(Corner p, Corner q) {
    return (p.r == q.r && (p.r == 0 || p.r == kA)) || (p.c == q.c && (p.c == 0 || p.c == kA));
}

// Checks that the list tiles the a × a square exactly: every triangle wound the same way with positive area,
// areas summing to a², and every edge either shared by two triangles in opposite directions or lying on the
// square's border (no T-junctions, no overlaps). Returns the failures as text.
std::string CheckTiling(const std::vector<std::uint16_t>& list) {
    std::map<std::pair<int, int>, int> directed;
    std::int64_t twiceArea = 0;
    for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
        const Corner v[3] = {At(list[i]), At(list[i + 1]), At(list[i + 2])};
        // In (column, row) coordinates the lists wind with a negative cross product.
        const std::int64_t cross = std::int64_t(v[1].c - v[0].c) * (v[2].r - v[0].r) -
                                   std::int64_t(v[1].r - v[0].r) * (v[2].c - v[0].c);
        if (cross >= 0) return "triangle " + std::to_string(i / 3) + " has the other winding or no area";
        twiceArea -= cross;
        for (int e = 0; e < 3; ++e) ++directed[{list[i + e], list[i + (e + 1) % 3]}];
    }
    if (twiceArea != 2 * kA * kA) return "area " + std::to_string(twiceArea / 2.0);
    for (const auto& [edge, count] : directed) {
        if (count != 1) return "edge used twice in one direction";
        if (!directed.count({edge.second, edge.first}) && !OnBoundary(At(edge.first), At(edge.second)))
            return "open inner edge";
    }
    return {};
}

// The border vertices a stitched side uses must sit at even multiples of the step.
bool StitchedSidesUseEvenVertices(const std::vector<std::uint16_t>& list, std::uint32_t mask, std::int32_t g) {
    for (std::uint16_t index : list) {
        const Corner p = At(index);
        if ((mask & 1) && p.r == 0 && p.c % (2 * g) != 0) return false;
        if ((mask & 2) && p.c == kA && p.r % (2 * g) != 0) return false;
        if ((mask & 4) && p.r == kA && p.c % (2 * g) != 0) return false;
        if ((mask & 8) && p.c == 0 && p.r % (2 * g) != 0) return false;
    }
    return true;
}

}  // namespace

TEST(TrnLodIndices, EveryListTilesTheLeafWithTheCountOfItsLevelAndStitching) {
    const std::uint32_t plain[5] = {6144, 1536, 384, 96, 24};
    const std::uint32_t perSide[5] = {48, 24, 12, 6, 3};
    for (std::uint32_t level = 0; level < 5; ++level)
        for (std::uint32_t mask = 0; mask < (level == 4 ? 1u : 16u); ++mask) {
            const std::vector<std::uint16_t> list = CTrnLodIndices::MakeList(kA, level, mask);
            SCOPED_TRACE("level " + std::to_string(level) + " mask " + std::to_string(mask));
            EXPECT_EQ(list.size(), plain[level] - perSide[level] * std::popcount(mask));
            EXPECT_EQ(CheckTiling(list), "");
            EXPECT_TRUE(StitchedSidesUseEvenVertices(list, mask, 1 << level));
        }
}

TEST(TrnLodIndices, CoarsestLevelHasOnlyRowSideTriangles) {
    const std::vector<std::uint16_t> list = CTrnLodIndices::MakeList(kA, 4, 0);
    ASSERT_EQ(list.size(), 24u);
    for (std::size_t i = 0; i < list.size(); i += 3) {
        // Each triangle lies on exactly one of the two row sides.
        int onRow0 = 0, onRowA = 0;
        for (int k = 0; k < 3; ++k) {
            onRow0 += At(list[i + k]).r == 0;
            onRowA += At(list[i + k]).r == kA;
        }
        EXPECT_TRUE(onRow0 >= 1 || onRowA >= 1);
        EXPECT_FALSE(onRow0 >= 1 && onRowA >= 1);
    }
}

using TrnLodIndicesBuild = TrnBufferTest;

TEST_F(TrnLodIndicesBuild, BuildUploadsSixtyFiveListsOfExactlyTheirCount) {
    {
        CTrnLodIndices lod(5);
        EXPECT_EQ(lod.GetIndices(0, 0), nullptr);
        EXPECT_EQ(lod.GetIndexCount(0, 0), 0u);
        ASSERT_TRUE(lod.Build(kA));
        EXPECT_EQ(lod.GetVertexRange(), 33u * 33u);
        int built = 0;
        for (std::uint32_t level = 0; level < 5; ++level)
            for (std::uint32_t mask = 0; mask < 16; ++mask) {
                CDspIndices* list = lod.GetIndices(level, mask);
                if (!list) {
                    EXPECT_EQ(lod.GetIndexCount(level, mask), 0u);
                    continue;
                }
                ++built;
                const std::vector<std::uint16_t> expected = CTrnLodIndices::MakeList(kA, level, mask);
                ASSERT_EQ(list->GetCount(), expected.size());
                ASSERT_EQ(lod.GetIndexCount(level, mask), expected.size());
                std::uint16_t* data = nullptr;
                ASSERT_TRUE(list->LockAll(data));
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));
                list->Unlock();
            }
        EXPECT_EQ(built, 65);
        EXPECT_EQ(lod.GetIndices(4, 1), nullptr);
        // Building again replaces the lists with equal ones.
        ASSERT_TRUE(lod.Build(kA));
        ASSERT_NE(lod.GetIndices(0, 0), nullptr);
        EXPECT_EQ(lod.GetIndices(0, 0)->GetCount(), 6144u);
    }
}
