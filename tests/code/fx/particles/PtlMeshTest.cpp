/*
 * Verifies the mesh's buffers by locking them and comparing their contents with values worked out
 * independently. The random fill is checked against the first draws of a generator with the same
 * seed, and the indices against a plain quad pattern. Since reordering may move triangles and turn
 * their corners, both index lists are brought to one normal form first. The shared mesh is counted
 * by hand, so a get without its release would upset later checks of that count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "DspShaderTestKit.h"
#include "MatRandom.h"
#include "PtlMesh.h"

// The shared particle mesh on the recording device: the random fill, the corner colours, the index set after
// the cache reordering and the shared instance's references.
namespace {

using PtlMeshTriangle = std::array<std::uint16_t, 3>;

// Each triangle turned to start at its smallest index (winding kept), then the list sorted.
std::vector<PtlMeshTriangle> PtlMeshSortedTriangles(const std::uint16_t* indices, std::size_t count) {
    std::vector<PtlMeshTriangle> out;
    // An incomplete triangle at the end is ignored, and an empty list gives an empty result.
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        PtlMeshTriangle t = {indices[i], indices[i + 1], indices[i + 2]};
        // Rotating keeps the facing: (5, 3, 4) becomes (3, 4, 5), but the flipped (5, 4, 3)
        // becomes (3, 5, 4), so a reversed triangle still shows up as a difference.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class PtlMeshTest : public ::testing::Test {
protected:
    CTestRecordingDisplay display{0x200, 0x200};
};

}  // namespace

TEST_F(PtlMeshTest, TheFillStartsWithTheKnownDrawsAndKeepsQuadsTogether) {
    // These three draws are the reference for the first vertex below. A change of seed, multiplier
    // or generator fails here first and explains the later mismatches.
    CMatRandom random(CPtlMesh::kSeed, CPtlMesh::kMultiplier);
    EXPECT_FLOAT_EQ(random.GetSignedFloat(), -0.22840627f);
    EXPECT_FLOAT_EQ(random.GetSignedFloat(), -0.24181969f);
    EXPECT_FLOAT_EQ(random.GetSignedFloat(), 0.40885218f);

    CPtlMesh mesh(64);
    mesh.FillRandom();
    SPtlVertex* v = nullptr;
    ASSERT_TRUE(mesh.GetVertices(0)->LockAll(v));
    // The draws fill the direction backwards: the third is x, the second y, the first z. The
    // length is about 0.5271, which makes x about 0.7757.
    const float length = std::sqrt(0.40885218f * 0.40885218f + 0.24181969f * 0.24181969f + 0.22840627f * 0.22840627f);
    EXPECT_NEAR(v[0].directionA[0], 0.40885218f / length, 1e-6f);
    EXPECT_NEAR(v[0].directionA[1], -0.24181969f / length, 1e-6f);
    EXPECT_NEAR(v[0].directionA[2], -0.22840627f / length, 1e-6f);
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Each offset follows from the corner's texture coordinate as (u − 0.5, 0.5 − v): (0, 0) gives
    // (−0.5, 0.5), the upper left.
    const float offset[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    for (std::uint32_t p = 0; p < 64; ++p) {
        const SPtlVertex& first = v[4 * p];
        EXPECT_GE(first.phase, -0.5f);
        EXPECT_LT(first.phase, 0.5f);
        EXPECT_GE(first.spread, -1.0f);
        EXPECT_LT(first.spread, 1.0f);
        EXPECT_GE(first.selector, 0.0f);
        EXPECT_LT(first.selector, 1.0f);
        for (int c = 0; c < 4; ++c) {
            // The four corners of a particle are consecutive vertices. They must agree in
            // directions and phase, or the quad would be torn apart when the shader moves them.
            const SPtlVertex& corner = v[4 * p + c];
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(corner.directionA[i], first.directionA[i]);
                EXPECT_EQ(corner.directionB[i], first.directionB[i]);
            }
            EXPECT_EQ(corner.phase, first.phase);
            EXPECT_EQ(corner.corner[0], uv[c][0]);
            EXPECT_EQ(corner.corner[1], uv[c][1]);
            EXPECT_EQ(corner.offset[0], offset[c][0]);
            EXPECT_EQ(corner.offset[1], offset[c][1]);
            // Each corner has its own colour, scaled until the largest channel is 255. Only a
            // colour drawn as all zeros stays at 0.
            const std::uint8_t top = *std::max_element(corner.color, corner.color + 4);
            EXPECT_TRUE(top == 255 || top == 0) << p << " " << c;
        }
    }
    mesh.GetVertices(0)->Unlock();
}

TEST(PtlColor4Test, CornerColoursTakeTheirDrawsInStoredOrderScaledToFull) {
    struct {
        // The first draw lands in the last byte and the other three move up. For 10, 20, 40, 5 the
        // largest is 40, so 20 becomes 20 × 255 / 40 = 127.5, cut to 127, and 10 becomes 63. Four
        // zeros must not lead to a division by zero.
        std::int32_t draws[4];
        std::uint8_t stored[4];  // blue, green, red, alpha
    } const cases[] = {
        {{10, 20, 40, 5}, {127, 255, 31, 63}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{255, 1, 2, 3}, {1, 2, 3, 255}},
    };
    for (const auto& c : cases) {
        const CPtlColor4 color = CPtlColor4::FromDraws(c.draws);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(color.bytes[i], c.stored[i]) << c.draws[0] << " byte " << i;
    }
}

TEST_F(PtlMeshTest, TheReorderedIndicesHoldThePatternsTriangles) {
    CPtlMesh mesh(CPtlMesh::kSharedParticles);
    // 1024 particles take 4 vertices, 6 indices and 2 triangles each. The highest index is 4095,
    // which fits 16 bits.
    EXPECT_EQ(mesh.GetVertexCount(), 4096u);
    EXPECT_EQ(mesh.GetIndexCount(), 6144u);
    EXPECT_EQ(mesh.GetPrimitiveCount(), 2048u);
    EXPECT_TRUE(mesh.GetIndices()->IsOptimized());
    std::vector<std::uint16_t> pattern;
    for (std::uint16_t i = 0; i < CPtlMesh::kSharedParticles; ++i) {
        const std::uint16_t b = static_cast<std::uint16_t>(4 * i);
        // The two triangles share the edge between corners 1 and 2 and turn the same way.
        for (const int k : {0, 1, 2, 1, 3, 2}) pattern.push_back(static_cast<std::uint16_t>(b + k));
    }
    std::uint16_t* indices = nullptr;
    ASSERT_TRUE(mesh.GetIndices()->LockAll(indices));
    EXPECT_EQ(PtlMeshSortedTriangles(indices, 6144), PtlMeshSortedTriangles(pattern.data(), pattern.size()));
    mesh.GetIndices()->Unlock();
}

TEST_F(PtlMeshTest, TheSharedMeshLivesUntilTheLastRelease) {
    CPtlMesh* first = CPtlMesh::GetSharedInstance();
    CPtlMesh* second = CPtlMesh::GetSharedInstance();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetParticleCount(), 1024u);
    CPtlMesh::ReleaseSharedInstance();
    // The count starts from zero, so this holds only if no other holder of the shared mesh is
    // alive.
    EXPECT_EQ(CPtlMesh::GetSharedReferenceCount(), 1);
    CPtlMesh::ReleaseSharedInstance();
    EXPECT_EQ(CPtlMesh::GetSharedReferenceCount(), 0);
}
