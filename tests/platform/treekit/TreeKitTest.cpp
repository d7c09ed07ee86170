#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FmtTreeKitFile.h"
#include "TreeKit.h"

// The tree kit against files of its format written by the independent writer.
namespace {

// A trunk of three levels (8, 6 and 4 sides), six fronds, four leaf levels.
FmtTreeKitTree TreeKitFixtureTree() {
    FmtTreeKitTree tree;
    tree.branchTexture = "Bark.dds";
    tree.compositeTexture = "Leaves.dds";
    tree.trunkHeight = 5.0f;
    tree.trunkRadius = 0.5f;
    tree.crownCentre[1] = 6.0f;
    tree.crownRadius[0] = tree.crownRadius[1] = tree.crownRadius[2] = 2.0f;
    tree.branchSides = {8, 6, 4};
    tree.fronds = 6;
    tree.leaves = {40, 20, 10, 5};
    tree.leafSize = 0.5f;
    tree.clusters = 6;
    return tree;
}

struct STreeKitFixture {
    std::unique_ptr<ITreeKit> kit = CreateTreeKit();
    std::unique_ptr<ITreeKitTree> tree = kit->CreateTree();

    bool Load(const std::string& bytes) {
        return tree->LoadTree(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    }
    // Loads and computes, failing the test when either fails.
    void Build(const std::string& bytes, uint32_t seed = 1) {
        ASSERT_TRUE(Load(bytes)) << kit->GetCurrentError();
        ASSERT_TRUE(tree->Compute(nullptr, seed, 1)) << kit->GetCurrentError();
    }
};

// Every number of the full-detail geometry (all categories, each level asked for) in one list, to compare trees.
std::vector<float> TreeKitGeometryFloats(ITreeKitTree& tree) {
    std::vector<float> out;
    auto add = [&out](const float* p, size_t n) {
        if (p) out.insert(out.end(), p, p + n);
    };
    float box[6];
    tree.GetBoundingBox(box);
    add(box, 6);
    STreeKitGeometry g;
    for (int32_t level = 0; level < tree.GetBranchLodLevelCount(); ++level) {
        tree.GetGeometry(g, TREEKIT_BRANCHES | TREEKIT_FRONDS, level, level, -1);
        for (const STreeKitIndexed* part : {&g.branches, &g.fronds}) {
            const size_t n = part->vertexCount;
            add(part->positions, n * 3), add(part->normals, n * 3), add(part->texCoords0, n * 2);
            add(part->texCoords1, n * 2), add(part->windMatrixValues, n);
            for (size_t i = 0; i < n; ++i) out.push_back(part->windWeights[i]);
            for (uint32_t i = 0; i < part->stripLength; ++i) out.push_back(part->strip[i]);
        }
    }
    for (int32_t level = 0; level < tree.GetLeafLodLevelCount(); ++level) {
        tree.GetGeometry(g, TREEKIT_LEAVES | TREEKIT_BILLBOARD, -1, -1, level);
        const STreeKitLeaves& l = g.leaves[0];
        add(l.centres, l.leafCount * 3), add(l.normals, l.leafCount * 3), add(l.texCoords, l.leafCount * 8);
        for (uint32_t i = 0; i < l.leafCount; ++i) out.push_back(l.clusterIndices[i]);
        add(g.billboard.corners, 12), add(g.billboard.texCoords, 8);
    }
    return out;
}

// The v of every coordinate pair the tree hands out, in a fixed order.
std::vector<float> TreeKitAllV(ITreeKitTree& tree) {
    std::vector<float> v;
    STreeKitGeometry g;
    tree.GetGeometry(g, TREEKIT_ALL, 0, 0, 0);
    for (const STreeKitIndexed* part : {&g.branches, &g.fronds})
        for (uint32_t i = 0; i < part->vertexCount; ++i) v.insert(v.end(), {part->texCoords0[i * 2 + 1], part->texCoords1[i * 2 + 1]});
    for (uint32_t i = 0; i < g.leaves[0].leafCount * 4; ++i) v.push_back(g.leaves[0].texCoords[i * 2 + 1]);
    for (int i = 0; i < 4; ++i) v.push_back(g.billboard.texCoords[i * 2 + 1]);
    return v;
}

}  // namespace

TEST(TreeKit, FixtureGivesItsStripsLeavesTexturesBoxAndCollisionBox) {
    STreeKitFixture f;
    ASSERT_NO_FATAL_FAILURE(f.Build(FmtWriteTreeKitFile(TreeKitFixtureTree())));

    // A level of s sides has s / 2 segments: each segment a band of 2 (s + 1) indices, bands joined by two;
    // level j draws the cylinders of the levels from the last down to j, joined by two.
    ASSERT_EQ(f.tree->GetBranchLodLevelCount(), 3);
    ASSERT_EQ(f.tree->GetFrondLodLevelCount(), 3);
    const uint32_t cylinders[3] = {4 * 18 + 3 * 2, 3 * 14 + 2 * 2, 2 * 10 + 1 * 2};
    const uint32_t trunkStrips[3] = {cylinders[2] + 2 + cylinders[1] + 2 + cylinders[0], cylinders[2] + 2 + cylinders[1],
                                     cylinders[2]};
    // Frond level j draws max(1, 6 >> j) quads of four indices, joined by two.
    const uint32_t frondStrips[3] = {6 * 4 + 5 * 2, 3 * 4 + 2 * 2, 1 * 4};
    STreeKitGeometry g;
    for (int32_t level = 0; level < 3; ++level) {
        f.tree->GetGeometry(g, TREEKIT_BRANCHES | TREEKIT_FRONDS, level, level, -1);
        EXPECT_EQ(g.branches.stripCount, 1u);
        EXPECT_EQ(g.branches.stripLength, trunkStrips[level]) << level;
        EXPECT_EQ(g.fronds.stripLength, frondStrips[level]) << level;
        for (const STreeKitIndexed* part : {&g.branches, &g.fronds})
            for (uint32_t i = 0; i < part->stripLength; ++i) ASSERT_LT(part->strip[i], part->vertexCount);
    }
    EXPECT_EQ(g.branches.vertexCount, 5u * 9 + 4 * 7 + 3 * 5);
    EXPECT_EQ(g.fronds.vertexCount, 6u * 4);
    EXPECT_NE(g.branches.tangents, nullptr);
    EXPECT_EQ(g.fronds.tangents, nullptr);

    ASSERT_EQ(f.tree->GetLeafLodLevelCount(), 4);
    const uint32_t leafCounts[4] = {40, 20, 10, 5};
    for (int32_t level = 0; level < 4; ++level) {
        f.tree->GetGeometry(g, TREEKIT_LEAVES, -1, -1, level);
        EXPECT_EQ(g.leaves[0].level, level);
        EXPECT_EQ(g.leaves[0].leafCount, leafCounts[level]);
        EXPECT_TRUE(g.leaves[0].visible);
        EXPECT_FALSE(g.leaves[1].visible);
        for (uint32_t i = 0; i < leafCounts[level]; ++i) EXPECT_LT(g.leaves[0].clusterIndices[i], 6);
    }
    // Fewer leaves, larger cards.
    const float* adjust = f.tree->GetLeafLodSizeAdjustments();
    EXPECT_FLOAT_EQ(adjust[0], 1.0f);
    EXPECT_FLOAT_EQ(adjust[3], std::sqrt(8.0f));

    // The box holds the trunk from its foot and the crown, and not much more.
    float box[6];
    f.tree->GetBoundingBox(box);
    EXPECT_FLOAT_EQ(box[1], 0.0f);
    EXPECT_GE(box[4], 7.5f);
    EXPECT_LE(box[4], 9.5f);
    for (int axis : {0, 2}) {
        EXPECT_LE(box[axis], -1.5f);
        EXPECT_GE(box[axis], -3.5f);
        EXPECT_GE(box[axis + 3], 1.5f);
        EXPECT_LE(box[axis + 3], 3.5f);
    }

    STreeKitTextures textures;
    f.tree->GetTextures(textures);
    EXPECT_STREQ(textures.branch, "Bark.dds");
    EXPECT_STREQ(textures.composite, "Leaves.dds");
    EXPECT_EQ(textures.shadow, nullptr);

    ASSERT_EQ(f.tree->GetCollisionObjectCount(), 1);
    int32_t type = -1;
    float position[3], dimensions[3];
    f.tree->GetCollisionObject(0, type, position, dimensions);
    EXPECT_EQ(type, TREEKIT_UPRIGHT_BOX);
    EXPECT_FLOAT_EQ(position[1], 2.5f);
    EXPECT_FLOAT_EQ(dimensions[0], 0.5f);
    EXPECT_FLOAT_EQ(dimensions[1], 5.0f);

    // A wanted size scales the whole tree; the shadow texture is named when the file names it.
    STreeKitFixture scaled;
    ASSERT_TRUE(scaled.Load(FmtWriteTreeKitFile(TreeKitFixtureTree())));
    scaled.tree->SetTreeSize(2.0f * 8.25f, 0.0f);  // twice the modelled height (crown top 8 + half a leaf)
    ASSERT_TRUE(scaled.tree->Compute(nullptr, 1, 1));
    float tallBox[6];
    scaled.tree->GetBoundingBox(tallBox);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(tallBox[i], 2.0f * box[i], 1e-4f) << i;
    FmtTreeKitTree shadowed = TreeKitFixtureTree();
    shadowed.shadow = true;
    shadowed.shadowTexture = "blank";
    ASSERT_TRUE(scaled.Load(FmtWriteTreeKitFile(shadowed)));
    scaled.tree->GetTextures(textures);
    EXPECT_STREQ(textures.shadow, "blank");
}

// The tree resource keeps level 0's strip only and draws level j as its first (length j − 2) triangles: every
// level's strip must be the start of level 0's and still stand the whole trunk, foot to top.
TEST(TreeKit, EveryTrunkLevelIsTheStartOfLevelZerosStripAndStandsWhole) {
    STreeKitFixture f;
    ASSERT_NO_FATAL_FAILURE(f.Build(FmtWriteTreeKitFile(TreeKitFixtureTree())));
    STreeKitGeometry g;
    f.tree->GetGeometry(g, TREEKIT_BRANCHES, 0, -1, -1);
    const std::vector<uint16_t> first(g.branches.strip, g.branches.strip + g.branches.stripLength);
    float box[6];
    f.tree->GetBoundingBox(box);
    for (int32_t level = 0; level < f.tree->GetBranchLodLevelCount(); ++level) {
        f.tree->GetGeometry(g, TREEKIT_BRANCHES, level, -1, -1);
        ASSERT_LE(g.branches.stripLength, first.size());
        EXPECT_TRUE(std::equal(g.branches.strip, g.branches.strip + g.branches.stripLength, first.begin())) << level;
        float low = 1e9f, high = -1e9f, widest = 0.0f;
        for (uint32_t i = 0; i < g.branches.stripLength; ++i) {
            const float* p = g.branches.positions + 3 * std::size_t(first[i]);
            low = std::min(low, p[1]), high = std::max(high, p[1]);
            widest = std::max(widest, std::hypot(p[0], p[2]));
        }
        EXPECT_FLOAT_EQ(low, 0.0f) << level;
        EXPECT_FLOAT_EQ(high, 5.0f) << level;  // the fixture's trunk height
        // Only level 0 reaches the trunk's full radius; coarser levels stay inside it.
        if (level == 0) EXPECT_FLOAT_EQ(widest, 0.5f);
        else EXPECT_LT(widest, 0.5f * std::cos(3.14159265f / 8.0f) + 1e-5f) << level;
    }
}

TEST(TreeKit, GeometryFollowsBytesAndSeedAndTheFlipNegatesEveryV) {
    const std::string bytes = FmtWriteTreeKitFile(TreeKitFixtureTree());
    STreeKitFixture a, b, c;
    ASSERT_NO_FATAL_FAILURE(a.Build(bytes, 7));
    ASSERT_NO_FATAL_FAILURE(b.Build(bytes, 7));
    ASSERT_NO_FATAL_FAILURE(c.Build(bytes, 8));
    const std::vector<float> first = TreeKitGeometryFloats(*a.tree);
    EXPECT_GT(first.size(), 1000u);
    EXPECT_TRUE(first == TreeKitGeometryFloats(*b.tree));
    EXPECT_FALSE(first == TreeKitGeometryFloats(*c.tree));

    STreeKitFixture flipped;
    flipped.kit->SetTextureFlip(true);
    ASSERT_NO_FATAL_FAILURE(flipped.Build(bytes, 7));
    const std::vector<float> plain = TreeKitAllV(*a.tree), negated = TreeKitAllV(*flipped.tree);
    ASSERT_EQ(plain.size(), negated.size());
    size_t nonZero = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(negated[i], -plain[i]) << i;
        nonZero += plain[i] != 0.0f;
    }
    EXPECT_GT(nonZero, plain.size() / 3);
}

TEST(TreeKit, ForeignBytesLoadAsAPlaceholderOfTheirOwn) {
    std::mt19937 random(12345);
    std::string bytes(4096, '\0'), other(4096, '\0');
    for (char& b : bytes) b = char(random() & 0xFF);
    for (char& b : other) b = char(random() & 0xFF);
    // A tree of a later version is foreign too.
    const std::string later = "KTREE 2\nleaves = 10\n";

    std::vector<std::vector<float>> geometries;
    const std::string* blocks[] = {&bytes, &bytes, &other, &later};
    for (const std::string* block : blocks) {
        STreeKitFixture f;
        ASSERT_NO_FATAL_FAILURE(f.Build(*block, 3));
        float box[6];
        f.tree->GetBoundingBox(box);
        for (int axis = 0; axis < 3; ++axis) EXPECT_LT(box[axis], box[axis + 3]);
        STreeKitGeometry g;
        f.tree->GetGeometry(g, TREEKIT_ALL, -1, -1, -1);
        EXPECT_GT(g.branches.vertexCount, 0u);
        EXPECT_GT(g.branches.stripLength, 2u);
        EXPECT_GT(g.leaves[0].leafCount, 0u);
        STreeKitTextures textures;
        f.tree->GetTextures(textures);
        EXPECT_STREQ(textures.composite, "");
        geometries.push_back(TreeKitGeometryFloats(*f.tree));
    }
    EXPECT_TRUE(geometries[0] == geometries[1]);
    EXPECT_FALSE(geometries[0] == geometries[2]);
}

TEST(TreeKit, UnreadableBlocksFailNamingTheLineAndDoNotCompute) {
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "empty tree data"},
        {"unknown key", "KTREE 1\nbranch_texture = a.dds\nleaf_sise = 2\n", "line 3 \"leaf_sise = 2\""},
        {"value out of range", "KTREE 1\r\n\r\nclusters = 13\r\n", "line 3 \"clusters = 13\""},
        {"not a number", "KTREE 1\n# comment\nleaf_size = 0.5x\n", "line 3"},
        {"no equals sign", "KTREE 1\nfronds 4\n", "line 2"},
        {"key twice", "KTREE 1\nfronds = 1\nfronds = 2\n", "line 3"},
        {"nine leaf levels", "KTREE 1\nleaves = 9 8 7 6 5 4 3 2 1\n", "line 2"},
        {"crown of two radii", "KTREE 1\ncrown_radius = 1 2\n", "line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        STreeKitFixture f;
        // A tree that loaded before does not survive a failed load.
        ASSERT_NO_FATAL_FAILURE(f.Build(FmtWriteTreeKitFile(TreeKitFixtureTree())));
        EXPECT_FALSE(f.Load(c.bytes));
        EXPECT_NE(f.kit->GetCurrentError().find(c.error), std::string::npos) << f.kit->GetCurrentError();
        EXPECT_FALSE(f.tree->Compute(nullptr, 1, 1));
        EXPECT_FALSE(f.kit->GetCurrentError().empty());
        EXPECT_EQ(f.tree->MakeInstance(), nullptr);
    }
    // Blank values, comments and CR LF lines are fine.
    STreeKitFixture f;
    EXPECT_TRUE(f.Load("KTREE 1\r\n# bark below\r\nbranch_texture =\r\n  leaves = 3 1  \r\n"));
}

TEST(TreeKit, InstancesPickLevelsAndTheBillboardByCameraDistance) {
    STreeKitFixture f;
    ASSERT_NO_FATAL_FAILURE(f.Build(FmtWriteTreeKitFile(TreeKitFixtureTree())));
    // As the plant resource does: full detail for the copy, then branch and frond vertices go.
    f.tree->SetLodLimits(10.0f, 25.0f);
    f.tree->SetLodLevel(1.0f);
    f.tree->DeleteBranchGeometry();
    f.tree->DeleteFrondGeometry();
    const float camera[3] = {0.0f, 0.0f, 0.0f}, direction[3] = {1.0f, 0.0f, 0.0f};
    f.kit->SetCamera(camera, direction);

    const struct {
        float distance;
        int32_t level, branchLevel;
        bool blended, billboard;
    } cases[] = {
        {5.0f, 0, 0, false, false},
        {17.5f, 1, 1, true, false},  // lod 0.5: leaf level 1.5, branch level 1.5 → 1
        {30.0f, 3, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        std::unique_ptr<ITreeKitTree> instance = f.tree->MakeInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_TRUE(instance->IsInstance());
        instance->SetTreePosition(0.0f, 0.0f, c.distance);
        const STreeKitLod lod = instance->ComputeLodLevel();
        EXPECT_EQ(lod.level, c.level);
        EXPECT_EQ(lod.billboard, c.billboard);

        STreeKitGeometry g;
        instance->GetGeometry(g, TREEKIT_ALL, -1, -1, -1);
        EXPECT_EQ(g.branches.level, c.branchLevel);
        // Alpha-test values: a part shown in full cuts at TREEKIT_SHOWN_ALPHA; a blended level's cut rises
        // towards 255 with the share it gives up.
        EXPECT_EQ(g.branches.alphaValue, TREEKIT_SHOWN_ALPHA);
        EXPECT_EQ(g.branches.vertexCount, 0u);  // deleted by the tree, shared with the instance
        EXPECT_EQ(g.leaves[0].level, c.level);
        EXPECT_TRUE(g.leaves[0].visible);
        const float lost = 1.0f - float(lod.fade) / 255.0f;
        EXPECT_FLOAT_EQ(g.leaves[0].alphaValue, TREEKIT_SHOWN_ALPHA + (255.0f - TREEKIT_SHOWN_ALPHA) * lost);
        if (c.blended) {
            EXPECT_GT(lod.fade, 0);
            EXPECT_LT(lod.fade, 255);
            EXPECT_TRUE(g.leaves[1].visible);
            EXPECT_EQ(g.leaves[1].level, c.level + 1);
            EXPECT_FLOAT_EQ(g.leaves[0].alphaValue + g.leaves[1].alphaValue, 255.0f + TREEKIT_SHOWN_ALPHA);
        } else {
            EXPECT_EQ(lod.fade, 255);
            EXPECT_FALSE(g.leaves[1].visible);
        }
        EXPECT_EQ(g.billboard.visible, c.billboard);
        EXPECT_EQ(g.billboard.alphaValue, c.billboard ? 255.0f : 0.0f);
    }

    // Dropping to the billboard adds an empty level beyond the far distance.
    f.kit->SetDropToBillboard(true);
    std::unique_ptr<ITreeKitTree> far = f.tree->MakeInstance();
    far->SetTreePosition(30.0f, 0.0f, 0.0f);
    EXPECT_EQ(far->ComputeLodLevel().level, 4);
    STreeKitGeometry g;
    far->GetGeometry(g, TREEKIT_BRANCHES | TREEKIT_LEAVES, -1, -1, -1);
    EXPECT_EQ(g.branches.level, 3);
    EXPECT_EQ(g.branches.stripLength, 0u);
    EXPECT_FALSE(g.leaves[0].visible);
}

TEST(TreeKit, LeafTableHoldsAtMost48RowsFacingTheCamera) {
    for (uint32_t clusters : {1u, 6u, 12u}) {
        SCOPED_TRACE(clusters);
        FmtTreeKitTree tree = TreeKitFixtureTree();
        tree.clusters = clusters;
        STreeKitFixture f;
        ASSERT_NO_FATAL_FAILURE(f.Build(FmtWriteTreeKitFile(tree)));
        const float position[3] = {0.0f, 2.0f, 0.0f};
        const float directions[2][3] = {{1.0f, 0.0f, 0.0f}, {0.6f, -0.48f, 0.64f}};
        std::vector<float> tables[2];
        for (int d = 0; d < 2; ++d) {
            f.kit->SetCamera(position, directions[d]);
            uint32_t size = 0;
            const float* table = f.tree->GetLeafBillboardTable(size);
            EXPECT_EQ(size, clusters * 16);
            EXPECT_LE(size / 4, 48u);
            for (uint32_t row = 0; row < size / 4; ++row) {
                const float* r = table + row * 4;
                EXPECT_NEAR(r[0] * directions[d][0] + r[1] * directions[d][1] + r[2] * directions[d][2], 0.0f, 1e-5f);
                EXPECT_GT(std::hypot(r[0], r[1], r[2]), 0.1f);
            }
            tables[d].assign(table, table + size);
        }
        EXPECT_FALSE(tables[0] == tables[1]);
    }
}
