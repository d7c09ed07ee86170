/*
 * Places static and dynamic terrain decals on small synthetic height fields and checks what they
 * build from them. A static decal makes its own mesh from the cells under its box and rebuilds it
 * when it moves or the ground changes. A dynamic decal instead picks a shared grid mesh by cell
 * count and parity and passes the ground heights to its material. Both write the rows that turn
 * world positions into texture coordinates into their material. The last tests read textures,
 * resources and a whole terrain, including the sampler states of the loaded textures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "DrwRenderContext.h"
#include "DrwResource.h"
#include "DspBaseTexturesDX9.h"
#include "DspMaterial.h"
#include "DspMeshFile.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspTemplateMesh.h"
#include "DspTexture.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FmtImageFile.h"
#include "FmtMaterialRecord.h"
#include "GeoHeightField.h"
#include "GeoRay.h"
#include "MatMatrix33.h"
#include "TestTempDir.h"
#include "TrnDecalNodeDynamic.h"
#include "TrnDecalNodeStatic.h"
#include "TrnDisplay.h"
#include "TrnMain.h"
#include "TrnTestWorld.h"

// Static and dynamic terrain decals over synthetic height fields, with the buffers of the recording device.
namespace {

using Vertex = CTrnDecalNodeStatic::SDecalVertex;

// A 64 × 64 field with cells 2 wide (x) and 1 deep (z), so mixed-up axes show.
class TrnDecalNodeTest : public ::testing::Test {
protected:
    TrnDecalNodeTest() : field(64, 64) { field.SetSize(128.0f, 64.0f); }

    // Heights rise evenly along x and unevenly along z, so both normal components are non-zero and
    // swapped axes give different numbers. Rows 2 to 5 add 1.0, 0.5, 0.5 and 1.0.
    void Slope() {
        for (std::uint32_t j = 0; j < 64; ++j)
            for (std::uint32_t i = 0; i < 64; ++i) field.SetSample(i, j, 0.5f * float(i) + 0.25f * float(j * j % 7));
        // Edits made with SetSample are followed by UpdateLevels before a decal reads the field,
        // here and in the tests below.
        field.UpdateLevels();
    }
    // The vectors a and c are half extents, so the box covers centre ± a ± c. With a = (3, 0, 0)
    // and centre x 11 it reaches from 8 to 14. The middle row stays zero because a decal has no
    // thickness of its own.
    static CMatMatrix43 Box(const CMatVector3& a, const CMatVector3& c, const CMatVector3& centre) {
        CMatMatrix43 box;
        box.SetRows(a, CMatVector3(), c);
        box.t = centre;
        return box;
    }
    std::unique_ptr<CTrnDecalNodeStatic> Static(const CMatMatrix43& box) {
        return std::make_unique<CTrnDecalNodeStatic>(&field, nullptr, nullptr, box, nullptr, nullptr);
    }
    // The cells a mesh draws: the smallest column and row of each quad's first triangle.
    static std::set<std::pair<int, int>> DrawnCells(const CTrnDecalNodeStatic& node) {
        std::set<std::pair<int, int>> cells;
        const auto& v = node.GetBuiltVertices();
        const auto& idx = node.GetBuiltIndices();
        // A cell is six indices, two triangles. Whichever way the cell is split, its first
        // triangle touches both columns and both rows, so the two minima give the cell's lower
        // corner.
        for (std::size_t t = 0; t + 2 < idx.size(); t += 6) {
            // Starts above anything a 16-bit column or row can hold.
            int c = 1 << 20, r = 1 << 20;
            for (std::size_t k = t; k < t + 3; ++k) {
                c = std::min(c, int(v[idx[k]].column));
                r = std::min(r, int(v[idx[k]].row));
            }
            cells.insert({c, r});
        }
        return cells;
    }

    // Declared before the field and destroyed after it. Nodes live in the test bodies and are gone
    // before the fixture, so their buffers are released while the device still exists.
    CTestRecordingDisplay display{0x200, 0x200};
    CGeoHeightField field;
};

// A white 4 × 4 TGA written into the folder; → its path.
std::string WhiteTexture(const TestTempDir& dir, const std::string& name) {
    FmtImage image;
    image.width = image.height = 4;
    // 64 bytes: 16 pixels with four channels each.
    image.rgba.assign(4 * 16, 255);
    dir.WriteFile(name, FmtWriteTga(image, true));
    return (dir.Path() / name).string();
}

}  // namespace

TEST_F(TrnDecalNodeTest, StaticGoldenMeshOfAThreeByTwoDecal) {
    Slope();
    // World x 8..14 and z 3..5: grid columns 4..7 and rows 3..5.
    auto node = Static(Box({3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {11.0f, 0.0f, 4.0f}));
    const auto h = [&](int i, int j) { return field.GetSample(std::uint32_t(i), std::uint32_t(j)); };
    std::vector<Vertex> expected;
    for (int j = 3; j <= 5; ++j)
        for (int i = 4; i <= 7; ++i) {
            // Each difference spans two cells but is divided by the size of one, and the root adds
            // a constant 2. At column 4, row 3, dx is (1.5 - 2.5) / 2 = -0.5 for the slope part
            // and dz is 1.0 - 0.5 = 0.5, so s is 1 / √2.5 = 0.632 and normalX is -0.316.
            const float dx = (h(i - 1, j) - h(i + 1, j)) / 2.0f, dz = (h(i, j - 1) - h(i, j + 1)) / 1.0f;
            const float s = 1.0f / std::sqrt(dx * dx + dz * dz + 2.0f);
            expected.push_back({std::int16_t(i), std::int16_t(j), dx * s, dz * s, h(i, j)});
        }
    const auto& v = node->GetBuiltVertices();
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
        EXPECT_EQ(v[k].column, expected[k].column) << k;
        EXPECT_EQ(v[k].row, expected[k].row) << k;
        EXPECT_FLOAT_EQ(v[k].normalX, expected[k].normalX) << k;
        EXPECT_FLOAT_EQ(v[k].normalZ, expected[k].normalZ) << k;
        EXPECT_FLOAT_EQ(v[k].height, expected[k].height) << k;
    }
    // Rows of four vertices; the split follows the parity of column + row like the height field's.
    const std::vector<std::uint16_t> indices = {0, 4, 1, 1, 4, 5,  1, 5, 6,  1, 6, 2,  2, 6, 3,  3, 6, 7,
                                                4, 8, 9, 4, 9, 5,  5, 9, 6,  6, 9, 10, 6, 10, 11, 6, 11, 7};
    // The first cell is column 4, row 3; the sum 7 is odd, so its diagonal joins vertices 1 and 4.
    // The next cell has the sum 8, and its diagonal joins 1 and 6. A wrong parity would let the
    // decal cut through the ground or float above it.
    EXPECT_EQ(node->GetBuiltIndices(), indices);
    EXPECT_EQ(node->GetMesh().GetVertexCount(), 12u);
    EXPECT_EQ(node->GetMesh().GetIndexCount(), 36u);

    float lo = 1e9f, hi = -1e9f;
    for (const Vertex& e : expected) lo = std::min(lo, e.height), hi = std::max(hi, e.height);
    // Minimum corner first, then maximum. The y range comes from the vertices, here 2.5 to 4.5,
    // and not from the flat box.
    const std::array<float, 6> box = {8.0f, lo, 3.0f, 14.0f, hi, 5.0f};
    EXPECT_EQ(node->GetCachedBox(), box);
    EXPECT_EQ(node->GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(8.0f, lo, 3.0f, 14.0f, hi, 5.0f));
    // u = (x − 8) / 6, v = (z − 3) / 2 reach the material.
    const auto& u = node->GetMaterial().uRow;
    const auto& w = node->GetMaterial().vRow;
    EXPECT_NEAR(u[0], 1.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(u[3], -8.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(w[2], 0.5f, 1e-6f);
    EXPECT_NEAR(w[3], -1.5f, 1e-6f);

    // What was uploaded is the same list.
    auto& mesh = const_cast<CDspTemplateMesh<Vertex>&>(node->GetMesh());
    const Vertex* uploaded = mesh.LockVertices();
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded[11].column, 7);
    EXPECT_FLOAT_EQ(uploaded[11].height, h(7, 5));
    mesh.UnlockVertices();
    // The same format value that the static material returns from RenderColor.
    EXPECT_EQ(mesh.GetVertices(0)->GetFormat(), 0x2220000u);
}

TEST_F(TrnDecalNodeTest, StaticCoverageOfATurnedBoxFollowsTheWidenedSquare) {
    // Replaces the fixture's 2 by 1 cells.
    field.SetSize(64.0f, 64.0f);  // square cells: the turned square stays a square in grid units
    // Gives a and c the length 3, so the decal is a square with side 6, turned by 45 degrees.
    const float s = 3.0f / std::sqrt(2.0f);
    const CMatVector3 a{s, 0.0f, s}, c{-s, 0.0f, s}, centre{20.3f, 0.0f, 30.6f};
    auto node = Static(Box(a, c, centre));
    // u and v of a point from the box itself; margins are their change over half a unit in x plus half in z.
    const CMatVector3 corner = centre - a - c;
    const auto uv = [&](float x, float z) {
        const CMatVector3 d{x - corner.x, 0.0f, z - corner.z};
        // The edges are 2a and 2c, so dividing by twice the squared length makes u and v run from
        // 0 at the corner to 1 at the far edge.
        return std::pair{d.Dot(a) / (2.0f * a.Dot(a)), d.Dot(c) / (2.0f * c.Dot(c))};
    };
    // With a squared length of 9 this is 4.243 / 18 × 0.5 = 0.118. A cell whose centre lies that
    // far outside the square in u can still overlap it.
    const float mu = (std::fabs(a.x) + std::fabs(a.z)) / (2.0f * a.Dot(a)) * 0.5f;
    const float mv = (std::fabs(c.x) + std::fabs(c.z)) / (2.0f * c.Dot(c)) * 0.5f;
    // Only cells inside the corners' grid range are candidates.
    const float reach = 2.0f * s;
    const int x0 = int(std::floor(centre.x - reach)), x1 = int(std::ceil(centre.x + reach));
    const int z0 = int(std::floor(centre.z - reach)), z1 = int(std::ceil(centre.z + reach));
    std::set<std::pair<int, int>> expected;
    for (int j = z0; j < z1; ++j)
        for (int i = x0; i < x1; ++i) {
            const auto [u, v] = uv(float(i) + 0.5f, float(j) + 0.5f);
            // The lower edge counts as inside and the upper one does not, so a cell that only
            // touches the far edge is not drawn.
            if (u + mu >= 0.0f && u - mu < 1.0f && v + mv >= 0.0f && v - mv < 1.0f) expected.insert({i, j});
        }
    EXPECT_EQ(DrawnCells(*node), expected);
    // Two empty sets would also compare equal; this makes sure that a real area was compared.
    EXPECT_GT(expected.size(), 20u);
}

TEST_F(TrnDecalNodeTest, StaticRebuildsOnlyForMovesBeyondTheToleranceAndHeightEdits) {
    auto node = Static(Box({3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {11.0f, 0.0f, 4.0f}));
    // The constructor builds the mesh at once, and an update without any change must not build it
    // again.
    EXPECT_EQ(node->GetBuildCount(), 1u);
    node->UpdateVolumes();
    EXPECT_EQ(node->GetBuildCount(), 1u);

    CMatMatrix43 nudge;
    // Stays below the tolerance, while the 0.1 further down exceeds it. SetTransform brings the
    // mesh up to date itself, so the count can be read right after the call.
    nudge.t = {1e-6f, 0.0f, 0.0f};
    node->SetTransform(nudge);
    EXPECT_EQ(node->GetBuildCount(), 1u);

    // Sample (5, 4) lies inside the drawn columns 4 to 7 and rows 3 to 5. The field was flat at 0,
    // so the top of the box, element 4, has to become exactly 3.
    field.SetSample(5, 4, 3.0f);
    field.UpdateLevels();
    // The edit itself does not reach the node; the next update notices that the field changed.
    node->UpdateVolumes();
    EXPECT_EQ(node->GetBuildCount(), 2u);
    EXPECT_FLOAT_EQ(node->GetCachedBox()[4], 3.0f);
    node->UpdateVolumes();  // the kept draw volume follows the rebuild
    EXPECT_FLOAT_EQ(node->GetVolumes().GetBBox(CDrwVolumes::Draw).max.y, 3.0f);

    CMatMatrix43 move;
    move.t = {0.1f, 0.0f, 0.0f};
    node->SetTransform(move);
    EXPECT_EQ(node->GetBuildCount(), 3u);
}

// Sample lookups wrap around the field, while the vertex keeps its unwrapped column. Writing 63
// instead of -1 into the vertex would place it at the far side of the field.
TEST_F(TrnDecalNodeTest, StaticBorderNormalsWrapWhileColumnsKeepTheirValues) {
    field.SetSample(63, 2, 4.0f);  // the left neighbour of column 0, across the border
    field.SetSample(1, 2, 0.0f);
    field.UpdateLevels();
    // World x −2..2 (columns −1..1), z 1.5..2.5 (rows 1..3).
    auto node = Static(Box({2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 2.0f}));
    bool seenNegative = false, seenBorder = false;
    for (const Vertex& v : node->GetBuiltVertices()) {
        seenNegative = seenNegative || v.column < 0;
        if (v.column == 0 && v.row == 2) {
            seenBorder = true;
            // The left neighbour has height 4 and the right one 0, so dx is 2. The neighbours in z
            // are both 0, which leaves 1 / √6 and a normalX of about 0.816.
            const float dx = 4.0f / 2.0f, s = 1.0f / std::sqrt(dx * dx + 2.0f);
            EXPECT_FLOAT_EQ(v.normalX, dx * s);
        }
        if (v.column == -1 && v.row == 2) {
            EXPECT_FLOAT_EQ(v.height, 4.0f);  // sample 63, column kept at −1
        }
    }
    // Without these two flags the test would pass if the loop never met the vertices it is about.
    EXPECT_TRUE(seenNegative);
    EXPECT_TRUE(seenBorder);
}

TEST_F(TrnDecalNodeTest, StaticDecalsThatCannotBeMeshedDrawNothing) {
    const std::array<float, 6> zero{};
    // Standing upright in the world x-y plane at z = 3 exactly: no row of cells.
    {
        // Built lying flat first, so the turn has to throw away an existing mesh and not merely
        // avoid making one.
        auto node = Static(Box({2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f}));
        CMatMatrix43 upright;
        CMatMatrix33 turn;
        turn.SetRotation(0, 1.5707964f);
        upright.SetRotation(turn);
        upright.t = {0.0f, 0.0f, 3.0f};
        node->SetTransform(upright);
        EXPECT_EQ(node->GetCachedBox(), zero);
        EXPECT_EQ(node->GetMesh().GetIndexCount(), 0u);
    }
    // No inverse: a box without a v extent, or a node scaled to nothing.
    {
        // With c at zero the division by its squared length has no result, so u and v cannot be
        // formed.
        auto node = Static(Box({2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 4.0f}));
        EXPECT_EQ(node->GetCachedBox(), zero);
        EXPECT_EQ(node->GetMesh().GetIndexCount(), 0u);
        EXPECT_EQ(node->GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox());
    }
    {
        auto node = Static(Box({2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 4.0f}));
        // Proves that there was a mesh to lose before the node is scaled to nothing.
        EXPECT_GT(node->GetMesh().GetIndexCount(), 0u);
        CMatMatrix43 nothing;
        nothing.SetRows({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
        node->SetTransform(nothing);
        EXPECT_EQ(node->GetCachedBox(), zero);
        EXPECT_EQ(node->GetMesh().GetIndexCount(), 0u);
    }
    // More vertices than 16-bit indices reach: 301 × 301.
    {
        // 600 units over cells 2 wide and 300 over cells 1 deep make 300 by 300 cells, with 90601
        // vertices against a limit of 65536.
        auto node = Static(Box({300.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 150.0f}, {300.0f, 0.0f, 150.0f}));
        EXPECT_EQ(node->GetCachedBox(), zero);
        EXPECT_EQ(node->GetMesh().GetIndexCount(), 0u);
    }
}

TEST_F(TrnDecalNodeTest, StaticDecalsOfManyRowsBuild) {
    // Two cells wide, 200 rows deep (the rows wrap over the field).
    auto node = Static(Box({2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 100.0f}, {12.0f, 0.0f, 100.0f}));
    EXPECT_EQ(node->GetMesh().GetIndexCount(), 2u * 200u * 6u);
    EXPECT_EQ(node->GetBuiltVertices().size(), 3u * 201u);
    EXPECT_EQ(node->GetBuiltVertices().back().row, 200);
}

TEST_F(TrnDecalNodeTest, StaticPickHitsTheGroundUnderTheBoxOnly) {
    Slope();
    auto node = Static(Box({3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {11.0f, 0.0f, 4.0f}));
    // The test sets the flag itself, because the last part shows that without it the same ray hits
    // nothing.
    node->SetFlags(node->GetFlags() | CDrwNode::FlagPickable);
    const CGeoRay down{{11.0f, 50.0f, 4.0f}, {0.0f, -100.0f, 0.0f}};
    const CGeoRayHit hit = node->IntersectRay(down, 0.0f);
    EXPECT_EQ(hit.hit, 1);
    EXPECT_FLOAT_EQ(hit.denominator, 1.0f);
    // The numerator is the fraction along the ray. World x 11 is grid column 5.5, where the ground
    // is 3.25 high, so 50 - 100 × 0.4675 is the expected hit.
    EXPECT_NEAR(50.0f - 100.0f * hit.numerator, field.GetHeight(5.5f, 4.0f), 1e-3f);
    const CGeoRay beside{{30.0f, 50.0f, 4.0f}, {0.0f, -100.0f, 0.0f}};
    EXPECT_EQ(node->IntersectRay(beside, 0.0f).hit, 0);
    node->SetFlags(node->GetFlags() & ~CDrwNode::FlagPickable);
    const CGeoRayHit none = node->IntersectRay(down, 0.0f);
    EXPECT_EQ(none.hit, 0);
    EXPECT_EQ(none.numerator, 0.0f);
}

TEST_F(TrnDecalNodeTest, StaticDrawSettings) {
    auto node = Static(Box({3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {11.0f, 0.0f, 4.0f}));
    // Of the four tested bits, 0x20 and 0x02 must be set while 0x80 and 0x40 must be clear.
    EXPECT_EQ(node->GetFlags() & 0xE2u, 0x22u);
    EXPECT_EQ(node->GetPassMask() & 0x42u, 0u);
    // The points are the texture origin, the end of u and the end of v. The rows are half the
    // differences, (4, 0, 0) / 2 and (0, 0, 2) / 2, and the centre is the first point plus both
    // halves.
    const CMatMatrix43 box = CTrnDecalNodeStatic::BoxFromPoints({2, 0, 2}, {6, 0, 2}, {2, 0, 4});
    EXPECT_EQ(box.GetRow(0), CMatVector3(2, 0, 0));
    EXPECT_EQ(box.GetRow(1), CMatVector3());
    EXPECT_EQ(box.GetRow(2), CMatVector3(0, 0, 1));
    EXPECT_EQ(box.t, CMatVector3(4, 0, 3));
}

TEST_F(TrnDecalNodeTest, DynamicMeshChoiceFollowsTheGridOriginAndParity) {
    field.SetSize(64.0f, 64.0f);
    for (std::uint32_t j = 0; j < 64; ++j)
        for (std::uint32_t i = 0; i < 64; ++i) field.SetSample(i, j, float(i) + 100.0f * float(j));
    field.UpdateLevels();
    // The cast picks the constructor that takes a texture, beside the one that takes a file name.
    CTrnDecalNodeDynamic node(&field, static_cast<CDspTexture*>(nullptr), 4.0f, nullptr, nullptr);
    CMatMatrix43 at;
    at.t = {12.0f, 0.0f, 9.0f};  // corners on x 10..14, z 7..11
    node.SetTransform(at);
    EXPECT_EQ(node.GetOriginX(), 10);
    EXPECT_EQ(node.GetOriginZ(), 7);
    EXPECT_EQ(node.GetCells(), 4);
    // Meshes come in pairs per cell count: the index is 2 × (cells - 1) plus the parity of the
    // origin. Four cells at 10 + 7 = 17 give 6 + 1. After the move the sum is 18, so index 6 is
    // used and the splits still match those of the ground.
    EXPECT_EQ(node.GetCurrentMesh(), CTrnDecalDynamicBase::GetSharedMesh(7));
    // Heights of the 5 × 5 grid points from the origin, row by row.
    for (int r = 0; r <= 4; ++r)
        for (int c = 0; c <= 4; ++c)
            EXPECT_FLOAT_EQ(node.GetHeights()[std::size_t(r * 5 + c)], float(10 + c) + 100.0f * float(7 + r));
    EXPECT_EQ(node.GetMaterial().heights, node.GetHeights().data());
    const auto& u = node.GetMaterial().uRow;
    const auto& v = node.GetMaterial().vRow;
    // u is (x - 10) / 4 and v is (z - 7) / 4, taken from the exact decal edges in world units.
    EXPECT_FLOAT_EQ(u[0], 0.25f);
    EXPECT_FLOAT_EQ(u[3], -2.5f);
    EXPECT_FLOAT_EQ(v[2], 0.25f);
    EXPECT_FLOAT_EQ(v[3], -1.75f);
    EXPECT_EQ(node.GetMaterial().gridOrigin, (std::array<float, 4>{10.0f, 7.0f, 0.0f, 0.0f}));
    EXPECT_EQ(node.GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(10.0f, 710.0f, 7.0f, 14.0f, 1114.0f, 11.0f));

    // One cell over: the other parity.
    at.t.x += 1.0f;
    node.SetTransform(at);
    EXPECT_EQ(node.GetPreviousOriginX(), 10);
    EXPECT_EQ(node.GetOriginX(), 11);
    EXPECT_EQ(node.GetCurrentMesh(), CTrnDecalDynamicBase::GetSharedMesh(6));
    EXPECT_FLOAT_EQ(node.GetHeights()[0], 11.0f + 700.0f);

    // A grid step of 2 counts in pairs of cells (x 11..15 → 5.5..7.5, z 7..11 → 3.5..5.5).
    node.SetGridStep(2);
    node.UpdateVolumes();
    EXPECT_EQ(node.GetOriginX(), 5);
    EXPECT_EQ(node.GetOriginZ(), 3);
    EXPECT_EQ(node.GetCells(), 3);
    node.SetGridStep(1);

    // Flipped: v runs the other way from the far edge.
    node.SetFlipV(true);
    node.UpdateVolumes();
    // v is now (11 - z) / 4, so it is 0 at the far edge z = 11 and 1 at z = 7.
    EXPECT_FLOAT_EQ(node.GetMaterial().vRow[2], -0.25f);
    EXPECT_FLOAT_EQ(node.GetMaterial().vRow[3], 11.0f / 4.0f);
}

TEST_F(TrnDecalNodeTest, DynamicHeightsRefillOnlyWhenPendingOrMoved) {
    field.SetSize(64.0f, 64.0f);
    CTrnDecalNodeDynamic node(&field, static_cast<CDspTexture*>(nullptr), 2.0f, nullptr, nullptr);
    CMatMatrix43 at;
    at.t = {20.0f, 0.0f, 20.0f};
    node.SetTransform(at);
    // The first placement fills the heights and clears the pending bit.
    EXPECT_EQ(node.GetFlags() & CTrnDecalDynamicBase::kRefreshPending, 0u);
    EXPECT_FLOAT_EQ(node.GetHeights()[0], 0.0f);

    // A height edit under a decal that does not move waits for its move.
    field.SetSample(19, 19, 5.0f);
    field.UpdateLevels();
    // Unlike the static decal, which rebuilds on the next update after an edit, this one compares
    // only its grid position and the pending bit.
    node.UpdateVolumes();
    EXPECT_FLOAT_EQ(node.GetHeights()[0], 0.0f);
    // The refresh-pending state refills without a move.
    node.SetFlags(node.GetFlags() | CTrnDecalDynamicBase::kRefreshPending);
    node.UpdateVolumes();
    EXPECT_FLOAT_EQ(node.GetHeights()[0], 5.0f);
    EXPECT_EQ(node.GetFlags() & CTrnDecalDynamicBase::kRefreshPending, 0u);
    // So does a move to other cells.
    field.SetSample(20, 19, 6.0f);
    field.UpdateLevels();
    // The decal now starts at column 20, so the first height comes from sample (20, 19).
    at.t.x += 1.0f;
    node.SetTransform(at);
    EXPECT_FLOAT_EQ(node.GetHeights()[0], 6.0f);
}

// Sizes are held between 0.01 and 17. Zero and negative values end at the lower limit, so the
// division by the size stays possible.
TEST_F(TrnDecalNodeTest, DynamicEffectSizeIsClamped) {
    CTrnDecalNodeDynamic node(&field, static_cast<CDspTexture*>(nullptr), 1.0f, nullptr, nullptr);
    const std::pair<float, float> cases[] = {{0.0f, 0.01f}, {-3.0f, 0.01f}, {100.0f, 17.0f}, {4.5f, 4.5f}};
    for (const auto& [value, size] : cases) {
        node.SetEffectSize(value);
        EXPECT_FLOAT_EQ(node.GetSize(), size) << value;
    }
    // 17 units over cells of 2 × 1 are more than 15 cells deep: the 15-cell mesh.
    node.SetEffectSize(100.0f);
    // 15 cells need 16 × 16 = 256 grid points, exactly the number of heights the dynamic material
    // sends to its shader.
    EXPECT_EQ(node.GetCells(), 15);
}

TEST_F(TrnDecalNodeTest, SharedGridMeshesLiveWithTheDecals) {
    // The count is shared by the whole process, so a dynamic decal leaked by an earlier test would
    // already fail here.
    EXPECT_EQ(CTrnDecalDynamicBase::GetSharedMeshUsers(), 0u);
    EXPECT_EQ(CTrnDecalDynamicBase::GetSharedMesh(0), nullptr);
    auto first = std::make_unique<CTrnDecalNodeDynamic>(&field, static_cast<CDspTexture*>(nullptr), 1.0f, nullptr,
                                                        nullptr);
    CDspMesh* mesh = CTrnDecalDynamicBase::GetSharedMesh(0);
    ASSERT_NE(mesh, nullptr);
    first->GetMaterial().colorRGB = {0.5f, 0.5f, 0.5f};
    first->GetMaterial().SetBlendMode(776.0f);
    first->SetFlipV(true);
    // Copying takes over size, colour, blend mode and height field, but the copy starts unflipped.
    // Its material is marked as changed, so the copied mode is normalised at the copy's own draw.
    auto copy = std::make_unique<CTrnDecalNodeDynamic>(*first, nullptr);
    EXPECT_EQ(CTrnDecalDynamicBase::GetSharedMeshUsers(), 2u);
    EXPECT_EQ(CTrnDecalDynamicBase::GetSharedMesh(0), mesh);  // built once
    EXPECT_FLOAT_EQ(copy->GetSize(), 1.0f);
    EXPECT_EQ(copy->GetMaterial().blendMode, 776);
    EXPECT_TRUE(copy->GetMaterial().changed);
    EXPECT_FLOAT_EQ(copy->GetMaterial().colorRGB[0], 0.5f);
    EXPECT_FALSE(copy->GetFlipV());
    EXPECT_EQ(copy->GetHeightField(), &field);
    EXPECT_EQ(copy->GetPassMask() & 0x1004Au, 0u);
    EXPECT_EQ(copy->GetRenderMask(), 16u);
    // The original goes first on purpose: the meshes belong to whichever decals are left, not to
    // the one that created them. After the last one is gone the saved address is no longer used.
    first.reset();
    EXPECT_EQ(CTrnDecalDynamicBase::GetSharedMesh(0), mesh);
    copy.reset();
    EXPECT_EQ(CTrnDecalDynamicBase::GetSharedMeshUsers(), 0u);
    EXPECT_EQ(CTrnDecalDynamicBase::GetSharedMesh(0), nullptr);
}

TEST_F(TrnDecalNodeTest, SharedGridMeshOfThreeCells) {
    // Its size does not matter; the node is here because the shared meshes exist only while some
    // dynamic decal does.
    CTrnDecalNodeDynamic node(&field, static_cast<CDspTexture*>(nullptr), 1.0f, nullptr, nullptr);
    using GridMesh = CDspTemplateMesh<CTrnDecalDynamicBase::SDecalVertex>;
    for (int parity = 0; parity < 2; ++parity) {
        // Index 4 is 2 × (3 - 1), the even mesh of three cells. It has 4 × 4 vertices and 9 cells
        // of six indices.
        auto* mesh = static_cast<GridMesh*>(CTrnDecalDynamicBase::GetSharedMesh(std::uint32_t(4 + parity)));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), 16u);
        EXPECT_EQ(mesh->GetIndexCount(), 54u);
        const CTrnDecalDynamicBase::SDecalVertex* v = mesh->LockVertices();
        ASSERT_NE(v, nullptr);
        // Vertex 6: column 2, row 1, height register 1, component 2.
        EXPECT_EQ(v[6].column, 2.0f);
        EXPECT_EQ(v[6].row, 1.0f);
        EXPECT_EQ(v[6].heightRegister, 1.0f);
        // Follows the layout of the uploaded heights: vertex 6 finds its height at register 6 / 4
        // = 1, component 6 % 4 = 2.
        EXPECT_EQ(v[6].heightComponent, 2.0f);
        mesh->UnlockVertices();
        const std::uint16_t* idx = mesh->LockIndices();
        ASSERT_NE(idx, nullptr);
        // Cell (0, 0) and its right neighbour (1, 0) split opposite ways; parity 1 swaps both.
        const std::vector<std::uint16_t> cells(idx, idx + 12);
        const std::vector<std::uint16_t> even = {0, 4, 5, 0, 5, 1, 1, 5, 2, 2, 5, 6};
        const std::vector<std::uint16_t> odd = {0, 4, 1, 1, 4, 5, 1, 5, 6, 1, 6, 2};
        // An odd origin makes cell (0, 0) odd on the field, so it gets the same split, 0, 4, 1 and
        // 1, 4, 5, as the first cell of the static golden mesh.
        EXPECT_EQ(cells, parity == 0 ? even : odd) << parity;
        mesh->UnlockIndices();
    }
}

TEST_F(TrnDecalNodeTest, StaticDecalFromAResourceTakesItsTextureAndProjectionPoints) {
    TestTempDir dir;
    const std::string texturePath = WhiteTexture(dir, "decal.tga");
    FmtMaterialRecord material;
    material.typeCode = CDspStdMaterial::kType;
    material.textures = {{DspTag("dffs"), texturePath, 0}};
    FmtMeshFile file;
    // The mesh of the pair is empty; the decal takes its material from the pair and its place from
    // the three vectors.
    file.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(material)}};
    // P0, P1, P2: texture (0, 0) at P0, (1, 0) at P1, (0, 1) at P2.
    file.vectors = {{{8, 0, 3, 1}, {14, 0, 3, 1}, {8, 0, 5, 1}}};
    dir.WriteFile("decal.drs", FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}}}));
    CDrwResource resource((dir.Path() / "decal.drs").string(), 0);
    ASSERT_NE(resource.GetMeshFile(), nullptr);
    ASSERT_FALSE(resource.GetMeshFile()->GetPairs().empty());

    // Declared after the resource and so destroyed before it, which matters because the node uses
    // the texture of the resource's material and not a copy.
    CTrnDecalNodeStatic node(&field, nullptr, resource, nullptr, nullptr);
    const CMatMatrix43& box = node.GetDecalBox();
    EXPECT_EQ(box.GetRow(0), CMatVector3(3, 0, 0));
    EXPECT_EQ(box.GetRow(1), CMatVector3());
    EXPECT_EQ(box.GetRow(2), CMatVector3(0, 0, 1));
    EXPECT_EQ(box.t, CMatVector3(11, 0, 4));
    // The points describe the same box as in the golden mesh test, so the index count is the same.
    EXPECT_EQ(node.GetMesh().GetIndexCount(), 36u);

    const CDspTexture* texture = node.GetMaterial().GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, resource.GetMeshFile()->GetPairs()[0].material->alphaTexture);
    EXPECT_EQ(node.GetMaterial().GetGloss(), nullptr);
    ASSERT_GE(texture->GetHandle(), 0);
    // Outside the unit square the decal samples a transparent border.
    const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(texture->GetHandle());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->useOwnSamplerStates);
    EXPECT_EQ(entry->samplerStates.addressU, 0x503u);
    EXPECT_EQ(entry->samplerStates.addressW, 0x503u);
    EXPECT_EQ(entry->samplerStates.minFilter, 0x603u);
    // The border is mid grey with zero alpha, so it adds no coverage outside the image.
    EXPECT_EQ(entry->samplerStates.borderColor[0], 0.5f);
    EXPECT_EQ(entry->samplerStates.borderColor[3], 0.0f);
}

TEST_F(TrnDecalNodeTest, StaticDecalsReadTheTerrainTheyLieOn) {
    TrnTestWorld world(128, 128);
    // 128 samples over 256 by 128 units again give cells 2 by 1, so the familiar box must yield 36
    // indices.
    world.heights.SetSize(256.0f, 128.0f);
    CTrnMain terrain;
    terrain.Create(&world.heights, world.Grid());
    ASSERT_NE(terrain.GetDisplay(), nullptr);
    terrain.GetDisplay()->SetSunShadowProgress(0.25f);
    auto texture = std::make_unique<CDspStdTexture>(4u, 4u, DSP_FMT_A8R8G8B8);
    CTrnDecalNodeStatic node(&terrain, texture.get(), Box({3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {11.0f, 0.0f, 4.0f}),
                             nullptr, nullptr);
    EXPECT_EQ(node.GetMesh().GetIndexCount(), 36u);  // the terrain's field, cells 2 × 1
    EXPECT_EQ(node.GetMaterial().GetDisplay(), terrain.GetDisplay());

    CDspView* view = display.display->CreateView("Decal", -1, 0);
    ASSERT_NE(view, nullptr);
    CDrwRenderContext context;
    CTrnDecalMaterial& m = node.GetMaterial();
    // The draw is what copies the terrain's values into m.ground, so they can be compared only
    // after it.
    ASSERT_EQ(m.RenderColor(*view, context, nullptr, 0), CTrnDecalMaterial::kVertexFormat);
    const CTrnDisplay& d = *terrain.GetDisplay();
    EXPECT_EQ(m.ground.gridScale[0], d.GetCellSizeX());
    EXPECT_EQ(m.ground.gridScale[1], d.GetCellSizeZ());
    EXPECT_FLOAT_EQ(m.ground.lightMapScale[0], 1.0f / float(d.GetMapWidth()));
    EXPECT_EQ(m.ground.lightTexture, d.GetLightMap());
    EXPECT_EQ(m.ground.shadowTexture, d.GetSunShadowTexture());
    // The same 0.25 that was set as sun shadow progress before the node was made.
    EXPECT_EQ(m.ground.shadowBlend, 0.25f);
    view->Release();
}

TEST_F(TrnDecalNodeTest, DynamicDecalsLoadTheirTextureWithATransparentBorder) {
    TestTempDir dir;
    const std::string name = WhiteTexture(dir, "ring.tga");
    // Given a file name, the material loads the texture and owns it, in contrast to the nodes
    // above that were handed a texture pointer.
    CTrnDecalNodeDynamic node(&field, name, 2.0f, nullptr, nullptr);
    const CTrnDecalDynamicMaterial& m = node.GetMaterial();
    ASSERT_TRUE(m.OwnsTexture());
    EXPECT_EQ(m.GetTextureName(), name);
    ASSERT_GE(m.GetTexture()->GetHandle(), 0);
    const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(m.GetTexture()->GetHandle());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->useOwnSamplerStates);
    EXPECT_EQ(entry->samplerStates.addressV, 0x503u);
    EXPECT_EQ(entry->samplerStates.magFilter, 0x603u);
    EXPECT_EQ(entry->samplerStates.borderColor[1], 0.5f);
    EXPECT_EQ(entry->samplerStates.borderColor[3], 0.0f);
    // A copy loads its own.
    CTrnDecalNodeDynamic copy(node, nullptr);
    EXPECT_TRUE(copy.GetMaterial().OwnsTexture());
    EXPECT_NE(copy.GetMaterial().GetTexture(), m.GetTexture());
}
