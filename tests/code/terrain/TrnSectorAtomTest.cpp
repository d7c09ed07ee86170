/*
 * Compares the leaf sectors of the terrain tree with an independent calculation: which triangles
 * are filed under which layer triple, the weight coordinate of their vertices, and the heights in
 * the leaf's stream. OracleBatches rebuilds the expected batches cell by cell from the tables and
 * the raw world, while Copy and ReadStream fetch what the leaf holds. Layers and heights have to
 * be filled in before Make, because a leaf keeps what it read until an update call reaches it.
 * Leaf may be used only after Make.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "DspVertices.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnSectorAtom.h"
#include "TrnTestWorld.h"
#include "TrnVertices.h"

namespace {

// The weight pairs (a, b) of corner 0, 1, 2 per layer code: the coordinate is a × third + b.
const std::map<int, std::vector<std::pair<int, int>>> kOracleWeights = {
    {0, {{2, 0}, {3, 1}, {2, 1}}},  {1, {{1, 1}, {2, 0}, {2, 1}}},  {2, {{3, 2}, {2, 1}, {3, 1}}},
    {4, {{2, 1}, {1, 1}, {2, 0}}},  {5, {{1, 2}, {1, 1}, {2, 1}}},  {6, {{2, 2}, {1, 2}, {2, 1}}},
    {8, {{3, 1}, {3, 2}, {2, 1}}},  {9, {{1, 2}, {2, 2}, {2, 1}}},  {10, {{3, 2}, {2, 2}, {2, 1}}},
    {16, {{2, 0}, {2, 1}, {1, 1}}}, {17, {{1, 1}, {2, 1}, {1, 2}}}, {18, {{2, 2}, {2, 1}, {1, 2}}},
    {20, {{2, 1}, {1, 2}, {1, 1}}}, {21, {{1, 1}, {1, 2}, {0, 2}}}, {22, {{2, 3}, {1, 3}, {1, 2}}},
    {24, {{2, 1}, {2, 2}, {1, 2}}}, {25, {{1, 2}, {2, 3}, {1, 3}}}, {26, {{2, 2}, {2, 3}, {1, 2}}},
    {32, {{2, 1}, {3, 1}, {3, 2}}}, {33, {{1, 2}, {2, 1}, {2, 2}}}, {34, {{2, 2}, {2, 1}, {3, 2}}},
    {36, {{2, 1}, {1, 2}, {2, 2}}}, {37, {{1, 3}, {1, 2}, {2, 3}}}, {38, {{2, 3}, {1, 2}, {2, 2}}},
    {40, {{2, 1}, {3, 2}, {2, 2}}}, {41, {{1, 2}, {2, 2}, {2, 3}}}, {42, {{2, 2}, {3, 2}, {2, 3}}},
};
// Four float steps below the value nearest to one third, so that 3 × third stays under 1. The
// whole part of a coordinate is then still b: for the pair (3, 1) the result lies just below 2 and
// not on it.
const float kThird = std::bit_cast<float>(0x3EAAAAA7u);

// Corner offsets (column, row) of the patterns; cells with (column + row) even use 0 and 1, odd 2 and 3.
const int kOffsets[4][3][2] = {{{1, 0}, {0, 0}, {1, 1}}, {{0, 1}, {1, 1}, {0, 0}}, {{0, 0}, {0, 1}, {1, 0}},
                               {{1, 1}, {1, 0}, {0, 1}}};

// The batches a leaf must hold, worked out cell by cell from the tables above.
std::map<std::uint32_t, std::vector<STrnNearVertex>> OracleBatches(const TrnTestWorld& world, const CTrnDisplay& display,
                                                                   int x0, int z0) {
    const int w = int(world.heights.GetColumns()), h = int(world.heights.GetRows());
    std::map<std::uint32_t, std::vector<STrnNearVertex>> out;
    // Cells stop two points short of the map's end. On a 128-wide map the last cell is 125, so the
    // leaf starting at 96 has 30 cells a side where the others have 32.
    for (int r = z0; r < std::min(z0 + 32, h - 2); ++r)
        for (int c = x0; c < std::min(x0 + 32, w - 2); ++c)
            for (int pattern = 2 * ((c + r) % 2); pattern < 2 * ((c + r) % 2) + 2; ++pattern) {
                // The two patterns of a cell make up its two triangles. Row, column, pattern is
                // also the order expected inside a batch, because the comparison does not sort.
                int col[3], row[3], layer[3];
                std::uint32_t mask = 0;
                for (int j = 0; j < 3; ++j) {
                    col[j] = c + kOffsets[pattern][j][0];
                    row[j] = r + kOffsets[pattern][j][1];
                    layer[j] = world.layers[row[j] * w + col[j]];
                    // One bit per distinct layer, so corners that share a layer set it once:
                    // layers 3, 4, 3 give 8 + 16 = 24.
                    mask |= 1u << layer[j];
                }
                const std::uint32_t triple = ScanForTriple(display, mask);
                const CTrnLayerTriple& t = display.GetLayerTriple(triple);
                int code = 0;
                for (int j = 0; j < 3; ++j) {
                    // Each corner's slot takes two bits of the code: slots 0, 1, 2 give 0 + 4 + 32
                    // = 36, whose corner 0 has the pair (2, 1) and so the weight 2 × third + 1. A
                    // layer that is neither a nor b is taken as c, which relies on the triple
                    // covering all three corners.
                    const int slot = layer[j] == t.a ? 0 : layer[j] == t.b ? 1 : 2;
                    code += slot << (2 * j);
                }
                for (int j = 0; j < 3; ++j) {
                    const auto [a, b] = kOracleWeights.at(code)[j];
                    STrnNearVertex v;
                    v.column = std::uint16_t(col[j]);
                    v.row = std::uint16_t(row[j]);
                    v.weight = float(a) * kThird + float(b);
                    v.height = world.heights.GetSample(col[j], row[j]);
                    out[triple].push_back(v);
                }
            }
    return out;
}

// CopyBatch returns the number of vertices written, or 0 when it refuses, so the resize leaves
// exactly the batch or an empty vector.
std::vector<STrnNearVertex> Copy(CTrnSectorAtom& leaf, std::uint32_t triple, std::uint32_t capacity) {
    std::vector<STrnNearVertex> buffer(capacity);
    buffer.resize(leaf.CopyBatch(triple, buffer.data(), capacity));
    return buffer;
}

// The sizes are compared first because std::equal would otherwise read b for the whole length of
// a. Floats must match exactly, and so must the order of the vertices.
bool SameVertices(const std::vector<STrnNearVertex>& a, const std::vector<STrnNearVertex>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
               return p.column == q.column && p.row == q.row && p.weight == q.weight && p.height == q.height;
           });
}

// The heights are copied out while the stream is locked. A leaf has 32 cells and so 33 points a
// side, and the point at local (x, z) sits at z · 33 + x.
std::vector<float> ReadStream(CTrnSectorAtom& leaf) {
    float* data = nullptr;
    EXPECT_TRUE(leaf.GetHeightStream()->LockAll(data));
    std::vector<float> out(data, data + 33 * 33);
    leaf.GetHeightStream()->Unlock();
    return out;
}

class TrnSectorAtomTest : public TrnBufferTest {
protected:
    // A 128 × 128 world (one root); the display sorted by the data's layer counts, as the terrain does.
    void Make(TrnTestWorld& world) {
        // Order matters: the weights come from the data's cell counts, the sort needs the weights,
        // and the display is attached only once sorted, since batches are keyed by triple index.
        data = std::make_unique<CTrnData>(&world.heights, world.Grid());
        display = std::make_unique<CTrnDisplay>(nullptr, data.get());
        for (std::uint32_t id = 0; id < 32; ++id) display->SetLayerWeight(id, data->GetLayerCellCount(id));
        display->SortLayerTriples();
        data->AttachDisplay(*display);
    }
    // Goes down two levels of the quadtree, splitting at 64 and then at 32, with child index = row
    // half · 2 + column half. For (96, 32) that is child 1 and then child 3. The coordinates must
    // lie from 0 to 127, inside the single root.
    CTrnSectorAtom& Leaf(int x, int z) {
        CTrnSector* s = data->GetRoots()[0]->GetChild((z >= 64) * 2 + (x >= 64));
        return *static_cast<CTrnSectorAtom*>(s->GetChild(((z % 64) >= 32) * 2 + ((x % 64) >= 32)));
    }

    std::unique_ptr<CTrnData> data;
    std::unique_ptr<CTrnDisplay> display;
};

}  // namespace

TEST(TrnSectorAtomTable, WeightCodesAreThirdsJustBelowTheirValue) {
    // The expected values are table pairs: code 0 corner 1 is (3, 1), code 21 corner 2 is (0, 2)
    // and code 42 corner 0 is (2, 2).
    EXPECT_EQ(CTrnSectorAtom::GetWeightCode(0, 1), 3.0f * kThird + 1.0f);
    EXPECT_LT(3.0f * kThird, 1.0f);
    EXPECT_EQ(CTrnSectorAtom::GetWeightCode(21, 2), 2.0f);
    EXPECT_EQ(CTrnSectorAtom::GetWeightCode(42, 0), 2.0f * kThird + 2.0f);
    EXPECT_EQ(CTrnSectorAtom::GetWeightCode(3, 0), 0.0f);  // a slot of 3 never occurs
}

TEST_F(TrnSectorAtomTest, BatchesOfAMixedGridMatchTheCellByCellOracle) {
    TrnTestWorld world(128, 128);
    for (std::uint32_t z = 0; z < 128; ++z)
        for (std::uint32_t x = 0; x < 128; ++x) {
            // 2 × 2 blocks of four layers: cells on block seams see two, three or four of them.
            world.layers[z * 128 + x] = std::uint8_t(3 + (x / 2) % 2 + 2 * ((z / 2) % 2) + (x >= 64 ? 20 : 0));
            // Heights that change from point to point make a shifted or swapped vertex show up in
            // the comparison.
            world.heights.SetSample(x, z, float((x * 7 + z * 3) % 11));
        }
    world.heights.UpdateLevels();
    Make(world);

    // The first leaf lies over layers 3 to 6 and the second over 23 to 26. The last cells of the
    // first reach column 64, so they mix both sets.
    for (const auto& [x, z] : {std::pair{32, 32}, std::pair{64, 0}}) {
        CTrnSectorAtom& leaf = Leaf(x, z);
        const auto expected = OracleBatches(world, *display, x, z);
        ASSERT_EQ(leaf.GetBatches().size(), expected.size());
        STrnTripleStatistics stats;
        leaf.CountBatches(stats);
        // Neither leaf touches the map's far edge, so each has 32 · 32 cells with two triangles.
        // The 6144 vertices allowed below are 2048 · 3, enough even if one batch held them all.
        EXPECT_EQ(stats.total, 2048u);
        EXPECT_EQ(stats.entries, expected.size());
        for (const auto& [triple, vertices] : expected) {
            EXPECT_TRUE(SameVertices(Copy(leaf, triple, 6144), vertices)) << "triple " << triple;
            EXPECT_EQ(stats.triangles[triple] * 3, vertices.size());
        }
    }
}

TEST_F(TrnSectorAtomTest, OneLayerCellsFileTwoTrianglesWithChessboardPatterns) {
    TrnTestWorld world(128, 128);
    std::fill(world.layers.begin(), world.layers.end(), std::uint8_t{9});
    Make(world);
    CTrnSectorAtom& leaf = Leaf(0, 0);
    const std::uint32_t triple = display->FindLayerTriple(1u << 9);
    ASSERT_EQ(leaf.GetBatches().size(), 1u);
    const CTrnSectorAtom::SBatch& batch = leaf.GetBatches().at(triple);
    ASSERT_EQ(batch.triangles.size(), 2048u);
    EXPECT_GE(batch.capacity, 2048u);
    EXPECT_EQ(batch.capacity % 5, 0u);  // 5 doubled

    const CTrnLayerTriple& t = display->GetLayerTriple(triple);
    const std::uint16_t slot = t.a == 9 ? 0 : t.b == 9 ? 1 : 2;
    // The same slot at all three corners gives slot · (1 + 4 + 16), which is slot · 21.
    for (const auto& tri : batch.triangles) ASSERT_EQ(tri.code, slot * 21);

    // Cell (0, 0): patterns 0, 1; cell (1, 0): 2, 3; cell (0, 1), the 33rd cell: 2, 3.
    EXPECT_EQ(batch.triangles[0].pattern, 0);
    EXPECT_EQ(batch.triangles[1].pattern, 1);
    EXPECT_EQ(batch.triangles[2].pattern, 2);
    EXPECT_EQ(batch.triangles[3].pattern, 3);
    // With 32 cells a row and two triangles a cell, the second row starts at triangle 64.
    EXPECT_EQ(batch.triangles[64].pattern, 2);
    EXPECT_EQ(batch.triangles[65].pattern, 3);
    EXPECT_EQ(batch.vertices[0].column, 1);  // pattern 0 starts at corner (1, 0)
    EXPECT_EQ(batch.vertices[0].row, 0);
}

TEST_F(TrnSectorAtomTest, EdgeLeafStopsTwoPointsShortButKeepsWrappedHeights) {
    TrnTestWorld world(128, 128);
    world.heights.SetSample(0, 100, 5.0f);  // column 128 wraps to 0
    world.heights.SetSample(99, 0, 6.0f);   // row 128 wraps to 0
    world.heights.UpdateLevels();
    Make(world);
    CTrnSectorAtom& leaf = Leaf(96, 96);
    STrnTripleStatistics stats;
    leaf.CountBatches(stats);
    EXPECT_EQ(stats.total, 30u * 30u * 2u);
    // The triangles end at point 126, although the height stream read below goes on to the wrapped
    // points 128.
    for (const auto& [triple, batch] : leaf.GetBatches())
        for (const STrnNearVertex& v : batch.vertices) ASSERT_TRUE(v.column <= 126 && v.row <= 126);

    const std::vector<float> stream = ReadStream(leaf);
    ASSERT_EQ(leaf.GetHeightStream()->GetCount(), 1089u);
    // Row 100 is the leaf's row 4 and column 128 its last point, so the index is 4 · 33 + 32 =
    // 164. The wrapped row gives 32 · 33 + 3 = 1059.
    EXPECT_EQ(stream[(100 - 96) * 33 + 32], 5.0f);
    EXPECT_EQ(stream[32 * 33 + 3], 6.0f);
}

TEST_F(TrnSectorAtomTest, CopyBatchNeedsRoomForTheWholeBatch) {
    TrnTestWorld world(128, 128);
    Make(world);
    CTrnSectorAtom& leaf = Leaf(0, 0);
    const auto& [triple, batch] = *leaf.GetBatches().begin();
    const std::uint32_t n = static_cast<std::uint32_t>(batch.vertices.size());

    // The buffer is filled with a marker byte, so a refused copy can be seen to have written
    // nothing, not even part of the batch.
    std::vector<std::uint8_t> buffer(n * 16, 0xCD);
    EXPECT_EQ(leaf.CopyBatch(triple, buffer.data(), n - 1), 0u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xCD; }));
    EXPECT_EQ(leaf.CopyBatch(triple, buffer.data(), n), n);
    EXPECT_EQ(std::memcmp(buffer.data(), batch.vertices.data(), n * 16), 0);
    EXPECT_EQ(leaf.CopyBatch(0xFFFF, buffer.data(), n), 0u);  // a triple the leaf does not use
}

TEST_F(TrnSectorAtomTest, EditsReachALeafOnlyWhenTheRectangleOverlapsIt) {
    TrnTestWorld world(128, 128);
    std::fill(world.layers.begin(), world.layers.end(), std::uint8_t{1});
    Make(world);
    CTrnSectorAtom& leaf = Leaf(32, 32);

    // The world changes under the leaf here, but the leaf must keep its old batches, box and
    // stream until a rectangle that overlaps it is passed in.
    std::fill(world.layers.begin(), world.layers.end(), std::uint8_t{2});
    world.heights.SetSample(40, 40, 9.0f);
    world.heights.UpdateLevels();
    const std::uint32_t oldTriple = leaf.GetBatches().begin()->first;
    // Each rectangle only shares an edge with the leaf's square from 32 to 64. The ends are
    // exclusive, so one that stops at 32 does not overlap a leaf that starts there.
    for (const STrnRect touching : {STrnRect{0, 32, 32, 64}, STrnRect{64, 32, 80, 64}, STrnRect{32, 0, 64, 32}}) {
        EXPECT_FALSE(leaf.UpdateTextures(touching, *display));
        EXPECT_FALSE(leaf.UpdateHeights(touching));
    }
    EXPECT_EQ(leaf.GetBatches().begin()->first, oldTriple);
    EXPECT_EQ(leaf.GetBox().max.y, 0.0f);
    EXPECT_EQ(ReadStream(leaf)[8 * 33 + 8], 0.0f);

    // The rectangle overlaps the leaf in a single cell, yet the height at (40, 40) outside it
    // arrives too: an update refreshes the whole leaf, including its box, its stream and the
    // heights stored in its vertices.
    EXPECT_TRUE(leaf.UpdateHeights({31, 31, 33, 33}));
    EXPECT_EQ(leaf.GetBox().max.y, 9.0f);
    EXPECT_EQ(ReadStream(leaf)[8 * 33 + 8], 9.0f);
    const auto& vertices = leaf.GetBatches().begin()->second.vertices;
    EXPECT_TRUE(std::any_of(vertices.begin(), vertices.end(), [](const STrnNearVertex& v) {
        return v.column == 40 && v.row == 40 && v.height == 9.0f;
    }));

    // One cell in the last corner is enough to refile every triangle of the leaf from layer 1 to
    // layer 2.
    EXPECT_TRUE(leaf.UpdateTextures({63, 63, 64, 64}, *display));
    EXPECT_EQ(leaf.GetBatches().begin()->first, display->FindLayerTriple(1u << 2));
}

TEST_F(TrnSectorAtomTest, NearVertexBufferFormatAndUsageFollowTheAppendFlag) {
    const CTrnVertices plain(100, false), append(100, true);
    EXPECT_EQ(plain.GetFormat(), 0x2020000u);
    EXPECT_EQ(plain.GetStride(), 16u);
    EXPECT_EQ(plain.GetCount(), 100u);
    EXPECT_EQ(plain.GetUsage(), 11u);
    // The append flag adds a single usage bit: 27 = 11 + 16.
    EXPECT_EQ(append.GetUsage(), 27u);
}
