/*
 * Floods small lakes on a 64 × 64 terrain and checks the surface the water node builds from them:
 * its patches, vertices, triangles, depths, picking, queueing for drawing and removal. Each test
 * paints low ground, adds a water entity whose flood marks the cells, and only then creates the
 * node, which reads that result. The expected meshes are rebuilt in the test from the flooded
 * cells and compared element by element, so the order of vertices and indices counts as well.
 * Nodes belong to their water entity: deleting the water deletes the node, and references to it
 * end there.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "DrwMeshNode.h"
#include "DrwRenderQueue.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdWorldTestKit.h"
#include "GeoHeightField.h"
#include "MtlWaterParameters.h"
#include "TestDrwScene.h"
#include "TestLookFrom.h"
#include "VisManager.h"
#include "VisRegistrationKit.h"
#include "VisWater.h"

namespace {

using Cell = std::pair<int, int>;  // (x, z)

// Destroys the presets after every material that listens to them.
struct PresetsGuard {
    ~PresetsGuard() { CMtlWaterParameters::DestroyTheInstance(); }
};

class VisWaterTest : public ::testing::Test {
protected:
    // The ground starts at 10, far above the water level of 1, so nothing floods until a test
    // paints lower samples.
    void SetUp() override {
        world = &game.NewWorld(64, 64);
        PaintRect(0, 0, 64, 64, 10.0f);
    }

    // The world hands out its height field as const; the tests cast that away to paint the ground.
    CGeoHeightField& Field() { return const_cast<CGeoHeightField&>(world->GetHeightField()); }
    // The rectangle is half open: x1 and z1 are not painted.
    void PaintRect(int x0, int z0, int x1, int z1, float height) {
        for (int z = z0; z < z1; ++z)
            for (int x = x0; x < x1; ++x) Field().SetSample(std::uint32_t(x), std::uint32_t(z), height);
    }
    // A water at level 1 whose flood covers exactly the cells [x0, x1) × [z0, z1): the newer rule floods a cell
    // when the lowest of its four corners is low, the legacy rule when its own sample is.
    CGdWater& NewLake(int x0, int z0, int x1, int z1, std::uint32_t version = CGdWater::kVersion) {
        // A cell x has its corners at samples x and x + 1, so under the newer rule one low sample
        // floods the cells on both sides of it. For cells 10 to 13 only samples 11 to 13 are
        // lowered; painting 10 as well would flood cell 9. The legacy rule looks at the cell's own
        // sample, so there the painted rectangle is the lake itself.
        if (CGdWater::IsLegacy(version)) PaintRect(x0, z0, x1, z1, 0.0f);
        else PaintRect(x0 + 1, z0 + 1, x1, z1, 0.0f);
        CGdWater::SWaterData data;
        data.Level = 1.0f;
        data.Type = 1;
        data.ColorParameters = "Lake";
        data.WaveParameters = "Calm";
        // The flood starts from the entity's position, here the centre of the first cell. Cells
        // are 1.4 wide, so cell 10 gives 10.5 × 1.4 = 14.7.
        const float x = (x0 + 0.5f) * 1.4f, z = (z0 + 0.5f) * 1.4f;
        auto* water = new CGdWater({x, 0.0f, z}, data, version);
        // The water is handed to the entity admin before the caller builds a node on it, as the
        // node needs the flooded cells.
        game.Admin().AddEntity(water);
        return *water;
    }
    // Owned by its entity from here: the node deletes itself when the entity goes.
    CVisWater& NewNode(CGdWater& water, bool editor) { return *new CVisWater(&scene, &water, editor); }

    // The flag does not say which water a cell belongs to, so the set is one lake's area only
    // while no other lake exists.
    std::set<Cell> WaterCells() const {
        std::set<Cell> cells;
        for (int z = 0; z < 64; ++z)
            for (int x = 0; x < 64; ++x)
                if (world->GetWorldFlags().Get(std::uint32_t(x), std::uint32_t(z)) & CGdWorld::FLAG_WATER)
                    cells.insert({x, z});
        return cells;
    }
    // A patch's uploaded triangles as cell corners.
    static std::vector<Cell> Corners(const CVisWater::SPatch& patch) {
        // The corners are copied out while both buffers are locked; the pointers are not used
        // after the unlock.
        std::vector<Cell> out;
        const CVisWater::SWaterVertex* v = patch.mesh->LockVertices();
        const std::uint16_t* idx = patch.mesh->LockIndices();
        for (std::uint32_t k = 0; k < patch.mesh->GetIndexCount(); ++k) out.push_back({v[idx[k]].x, v[idx[k]].z});
        patch.mesh->UnlockIndices();
        patch.mesh->UnlockVertices();
        return out;
    }

    // Members are destroyed in reverse order, so this order matters: game goes first, while the
    // scene that its water nodes are registered in still exists, then the scene and the display,
    // and the presets last.
    PresetsGuard presets;
    CTestRecordingDisplay display{0x300, 0x300};
    CTestDrwScene scene;
    WorldGameData game;
    CGdWorld* world = nullptr;
};

}  // namespace

TEST_F(VisWaterTest, AStartCellWithoutWaterGivesNoSurface) {
    // This low ground is out of reach: the water below starts at (5, 5), in cell 3, where the
    // ground is 10 and the level 1.
    PaintRect(20, 20, 24, 24, 0.0f);
    CGdWater::SWaterData data;
    data.Level = 1.0f;
    auto* dry = new CGdWater({5.0f, 0.0f, 5.0f}, data, CGdWater::kVersion);  // on the high ground
    game.Admin().AddEntity(dry);
    CVisWater& node = NewNode(*dry, true);
    EXPECT_TRUE(node.GetPatches().empty());
    EXPECT_FALSE(node.HasSurface());
    CDrwRenderQueue queue(nullptr);
    queue.Begin(&scene, 1);
    node.Render(queue, 0.0f);
    EXPECT_TRUE(queue.GetRecords().empty());
}

TEST_F(VisWaterTest, OnePatchPerBlockTheLakeTouches) {
    struct SCase {
        int x0, z0, x1, z1;
        std::vector<Cell> blocks;
    };
    // Blocks are 16 cells wide and named by their first cell. Cells 12 to 19 cross the border at
    // 16 and so need the blocks at 0 and 16.
    const SCase cases[] = {
        {4, 4, 10, 9, {{0, 0}}},                       // inside one block
        {12, 4, 20, 8, {{0, 0}, {16, 0}}},             // across a column border
        {40, 12, 44, 20, {{32, 0}, {32, 16}}},         // across a row border
        {50, 50, 62, 62, {{48, 48}}},                  // the last block: 15 × 15
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.x0);
        // Raises the ground again, as the previous case's hollow would otherwise still be low.
        PaintRect(0, 0, 64, 64, 10.0f);
        CGdWater& water = NewLake(c.x0, c.z0, c.x1, c.z1);
        CVisWater& node = NewNode(water, false);
        std::vector<Cell> blocks;
        for (const CVisWater::SPatch& p : node.GetPatches()) {
            blocks.push_back({int(p.firstX), int(p.firstZ)});
            // 64 samples make 63 cells, so the last block holds cells 48 to 62.
            const std::uint32_t size = p.firstX == 48 ? 15 : 16;
            EXPECT_EQ(p.width, size);
            EXPECT_TRUE(p.vertices.empty());  // no CPU copy outside the editor
            ASSERT_NE(p.mesh, nullptr);
        }
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(node.GetPatchBoxes().size(), c.blocks.size());
        EXPECT_TRUE(node.HasSurface());
        // The surface box spans the lake's corners at the level, 0.1 up and down.
        EXPECT_FLOAT_EQ(node.GetSurfaceBox().min.y, 0.9f);
        EXPECT_FLOAT_EQ(node.GetSurfaceBox().max.y, 1.1f);
        EXPECT_GE(scene.tree.FindCellIndex(&node), 0);
        // The next case starts without this lake; node must not be used after this.
        delete &water;  // takes the node with it
    }
}

// Vertices and indices of every patch of a 20 × 20 lake, for both corner rules, against what the rules give.
TEST_F(VisWaterTest, PatchesOfALakeFollowTheCornerRuleOfTheVersion) {
    for (std::uint32_t version : {std::uint32_t(CGdWater::kVersion), std::uint32_t(2), std::uint32_t(0x85)}) {
        SCOPED_TRACE(version);
        PaintRect(0, 0, 64, 64, 10.0f);
        CGdWater& water = NewLake(10, 10, 30, 30, version);
        // The expected mesh is derived from the cells the world really flooded. The two checks
        // make sure that this is the 20 × 20 square wanted, since pairs sort by x and then z.
        const std::set<Cell> area = WaterCells();
        ASSERT_EQ(area.size(), 400u);
        ASSERT_EQ(*area.begin(), Cell(10, 10));
        const bool legacy = CGdWater::IsLegacy(version);
        auto inArea = [&](int x, int z) { return area.count({x, z}) != 0; };
        // The legacy rule gives a vertex to a point when any of the nine cells around it, its own
        // included, has water, which adds a ring on the low side: x from 9 to 30 for cells 10 to
        // 29. The newer rule asks only the four cells that meet at the point, so x runs from 10 to
        // 30, and it leaves out row and column 0.
        auto hasVertex = [&](int x, int z) {
            if (legacy) {
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (inArea(x + dx, z + dz)) return true;
                return false;
            }
            return x >= 1 && z >= 1 && (inArea(x - 1, z - 1) || inArea(x, z) || inArea(x, z - 1) || inArea(x - 1, z));
        };

        CVisWater& node = NewNode(water, true);
        // Cells 10 to 29 cross the block border at 16 in both directions, which makes 2 × 2
        // patches.
        ASSERT_EQ(node.GetPatches().size(), 4u);
        for (const CVisWater::SPatch& p : node.GetPatches()) {
            // Vertices are numbered anew in each patch. The loops include the far edge, so points
            // on a border between blocks appear in both patches.
            std::map<Cell, std::uint16_t> index;
            std::vector<CVisWater::SWaterVertex> vertices;
            for (int z = int(p.firstZ); z <= int(p.firstZ + p.depth); ++z)
                for (int x = int(p.firstX); x <= int(p.firstX + p.width); ++x)
                    if (hasVertex(x, z)) {
                        index[{x, z}] = std::uint16_t(vertices.size());
                        // Depth is ground minus level, negative under water: 0 - 1 = -1 in the
                        // hollow and 10 - 1 = 9 on the shore.
                        vertices.push_back({std::uint16_t(x), std::uint16_t(z), Field().GetSample(x, z) - 1.0f});
                    }
            std::vector<std::uint16_t> indices;
            // Triangles run column by column, while the vertices above run row by row. Both orders
            // must match the node's, because the comparison goes by position.
            for (int x = int(p.firstX); x < int(p.firstX + p.width); ++x)
                for (int z = int(p.firstZ); z < int(p.firstZ + p.depth); ++z) {
                    if (!inArea(x, z)) continue;
                    // All four corners of a flooded cell must have a vertex; at() throws if the
                    // corner rule left one out.
                    const std::uint16_t a = index.at({x, z}), b = index.at({x + 1, z}), c = index.at({x, z + 1}),
                                        d = index.at({x + 1, z + 1});
                    // Cells with odd x ^ z are split along c-b, the even ones along a-d, so the
                    // diagonals alternate like a chessboard.
                    if ((x ^ z) & 1) indices.insert(indices.end(), {a, c, b, c, d, b});
                    else indices.insert(indices.end(), {a, c, d, a, d, b});
                }

            ASSERT_EQ(p.vertices.size(), vertices.size()) << p.firstX << ", " << p.firstZ;
            const CVisWater::SWaterVertex* up = p.mesh->LockVertices();
            for (std::size_t k = 0; k < vertices.size(); ++k) {
                // In editor mode the CPU copy and the uploaded buffer both have to hold the same
                // vertices.
                for (const CVisWater::SWaterVertex* v : {&p.vertices[k], up + k}) {
                    EXPECT_EQ(v->x, vertices[k].x);
                    EXPECT_EQ(v->z, vertices[k].z);
                    EXPECT_EQ(v->depth, vertices[k].depth);
                    EXPECT_EQ(v->one, 1.0f);
                    EXPECT_EQ(v->zero, 0.0f);
                }
            }
            p.mesh->UnlockVertices();
            const std::uint16_t* idx = p.mesh->LockIndices();
            // The count must match before std::equal runs, as it reads that many indices from a
            // bare pointer.
            ASSERT_EQ(p.mesh->GetIndexCount(), indices.size());
            EXPECT_TRUE(std::equal(indices.begin(), indices.end(), idx));
            p.mesh->UnlockIndices();
        }
        delete &water;
    }
}

TEST_F(VisWaterTest, TheTwoTrianglesOfACellShareTheDiagonalOfItsParity) {
    // The lake is one cell deep, which needs the legacy rule of version 2: the newer rule would
    // lower rows 5 up to 5, that is none. 3 ^ 4 = 7 is odd and 4 ^ 4 = 0 is even, so both splits
    // occur.
    CGdWater& water = NewLake(3, 4, 5, 5, 2);  // cells (3, 4) odd and (4, 4) even
    CVisWater& node = NewNode(water, false);
    ASSERT_EQ(node.GetPatches().size(), 1u);
    const std::vector<Cell> corners = Corners(node.GetPatches()[0]);
    const std::vector<Cell> expected = {{3, 4}, {3, 5}, {4, 4}, {3, 5}, {4, 5}, {4, 4},   // shares (3,5)-(4,4)
                                        {4, 4}, {4, 5}, {5, 5}, {4, 4}, {5, 5}, {5, 4}};  // shares (4,4)-(5,5)
    EXPECT_EQ(corners, expected);
}

TEST_F(VisWaterTest, InTheEditorOnePatchPerFrameTakesTheNewTerrain) {
    CGdWater& water = NewLake(10, 10, 30, 30);
    CVisWater& node = NewNode(water, true);
    ASSERT_EQ(node.GetPatches().size(), 4u);
    // Every depth should now become 0.5 - 1 = -0.5, a value that did not occur before, when the
    // depths were -1 and 9.
    PaintRect(0, 0, 64, 64, 0.5f);  // the whole ground raised under the lake
    // Reads the uploaded buffer, not the CPU copy, which serves only for the vertex count. A set
    // with the single value -0.5 means that the whole patch was refreshed.
    auto patchDepths = [&](std::size_t i) {
        std::set<float> depths;
        const CVisWater::SPatch& p = node.GetPatches()[i];
        const CVisWater::SWaterVertex* up = p.mesh->LockVertices();
        for (std::size_t k = 0; k < p.vertices.size(); ++k) depths.insert(up[k].depth);
        p.mesh->UnlockVertices();
        return depths;
    };
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        node.RefreshDepths();
        // The index names the patch to refresh next and wraps after the fourth: 1, 2, 3, 0.
        EXPECT_EQ(node.GetRefreshIndex(), (frame + 1) % 4);
        // After frame n, patches 0 to n show the new ground and the later ones still the old
        // depths.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(patchDepths(i).count(-0.5f) == 1 && patchDepths(i).size() == 1, i <= frame) << frame << " " << i;
    }

    // Outside the editor nothing is refreshed.
    CGdWater& other = NewLake(40, 40, 44, 44);
    CVisWater& outside = NewNode(other, false);
    PaintRect(0, 0, 64, 64, 0.25f);
    outside.RefreshDepths();
    EXPECT_EQ(outside.GetRefreshIndex(), 0u);
}

TEST_F(VisWaterTest, PickBallInTheEditorOnlyAndPresetsFromTheEntity) {
    CGdWater& water = NewLake(10, 10, 14, 14);
    CVisWater& editor = NewNode(water, true);
    // Both nodes stand on the same water, so the editor flag is the only difference between them.
    CVisWater& outside = NewNode(water, false);
    const CMatVector3 p = water.GetTransform().t;
    // The ray falls from height 50 straight through the entity's position, where the pick ball
    // hangs above the water.
    const CGeoRay down({p.x, 50.0f, p.z}, {0.0f, -1.0f, 0.0f});
    EXPECT_TRUE(editor.IntersectRay(down, 0.0f).hit);
    EXPECT_FALSE(outside.IntersectRay(down, 0.0f).hit);
    EXPECT_EQ(editor.GetPickSphere().centre.y, 2.0f);  // level + 1
    ASSERT_NE(editor.GetPickBallNode(), nullptr);
    EXPECT_EQ(outside.GetPickBallNode(), nullptr);
    EXPECT_EQ(editor.GetPickBallNode()->GetParent(), &editor);
    EXPECT_FLOAT_EQ(editor.GetPickBallNode()->GetWorldTransform().t.y, 2.0f);

    EXPECT_EQ(editor.GetColorPreset(), "Lake");
    EXPECT_EQ(editor.GetWavePreset(), "Calm");
    EXPECT_EQ(editor.GetThirdPreset(), "");
    EXPECT_EQ(editor.GetWaterLevel(), 1.0f);
    EXPECT_TRUE(editor.IsActive());
    EXPECT_EQ(editor.GetMaterial().strings[0], "Lake");
    EXPECT_EQ(editor.GetMaterial().waterLevel, 1.0f);
    EXPECT_EQ(editor.GetMaterial().surfaceMode, 1);
    // Of the bits in the mask, 0x20 and 0x02 must be set and 0x200, 0x80 and 0x40 clear; the other
    // flags are left open.
    EXPECT_EQ(editor.GetFlags() & 0x2E2u, 0x22u);

    // Moving the entity moves the node and the ball's sphere; the surface stays.
    const std::size_t patches = editor.GetPatches().size();
    water.SetPosition({p.x + 3.0f, p.y, p.z});
    EXPECT_FLOAT_EQ(editor.GetWorldTransform().t.x, p.x + 3.0f);
    EXPECT_FLOAT_EQ(editor.GetPickSphere().centre.x, p.x + 3.0f);
    EXPECT_EQ(editor.GetPatches().size(), patches);
}

TEST_F(VisWaterTest, AcceptsBoxesOverItsOwnWaterOnly) {
    CGdWater& mine = NewLake(10, 10, 14, 14);
    CGdWater& other = NewLake(30, 30, 34, 34);
    CVisWater& node = NewNode(mine, false);
    // The box is 0.6 wide in the middle of a 1.4 wide cell, so it touches no neighbour: for cell
    // 12 it spans 17.2 to 17.8 inside 16.8 to 18.2.
    auto boxAt = [](int x, int z) {
        const float cx = (x + 0.5f) * 1.4f, cz = (z + 0.5f) * 1.4f;
        return CGeoAABox(cx - 0.3f, 0.0f, cz - 0.3f, cx + 0.3f, 1.0f, cz + 0.3f);
    };
    EXPECT_TRUE(node.AcceptsBox(boxAt(12, 12)));
    // Cell (32, 32) is flooded too, but by the other lake: water alone is not enough for the node
    // to accept a box.
    EXPECT_FALSE(node.AcceptsBox(boxAt(32, 32)));
    EXPECT_FALSE(node.AcceptsBox(boxAt(50, 50)));  // dry land: only a node without water
    (void)other;
}

TEST_F(VisWaterTest, TheNodeGoesWithItsEntity) {
    CVisManager* manager = CVisManager::CreateInstance();
    CGdWater& water = NewLake(10, 10, 14, 14);
    CVisWater& node = NewNode(water, false);
    // Entered by hand under the water's category, subcategory and ID. The manager has to outlive
    // the water, since the node removes this entry when the water is deleted.
    manager->GetEntityNodes()[{water.GetCategory(), water.GetSubCategory(), water.GetID()}] = &node;
    delete &water;  // the node leaves the map and the spatial tree and deletes itself
    EXPECT_TRUE(manager->GetEntityNodes().empty());
    CVisManager::DestroyInstance();
}

TEST_F(VisWaterTest, PatchesInViewAreQueuedAndTheNearestGivesTheWaterPlane) {
    CGdWater& near = NewLake(10, 10, 14, 14);
    CGdWater& far = NewLake(40, 40, 44, 44);
    CVisWater& nearNode = NewNode(near, false);
    CVisWater& farNode = NewNode(far, false);
    CDspView* view = display.display->CreateView("Water", -1, 0);
    ASSERT_NE(view, nullptr);
    auto lookFrom = [&](const CMatVector3& eye, const CMatVector3& at) {
        TestLookFrom(*view, eye, at, float(1.0 / std::tan(0.4)), -1.0f);
    };
    CDrwRenderQueue queue(view);
    // Fills the queue afresh with both nodes and sorts it before the records are read. The result
    // is a set, so a node with several passes counts once.
    auto draw = [&] {
        queue.Begin(&scene, 1);
        queue.AddEntry(nearNode);
        queue.AddEntry(farNode);
        queue.Sort(1000.0f);
        std::set<CDrwNode*> drawn;
        for (const CDrwDrawRecord& r : queue.GetRecords()) drawn.insert(r.node);
        return drawn;
    };

    // Both lakes in view: both queued (two passes each), the nearer one's distance and plane kept.
    const CMatVector3 centre = nearNode.GetPatchBoxes()[0].GetCenter();
    const CMatVector3 eye(-60.0f, 80.0f, -60.0f), target(40.0f, 0.0f, 40.0f);
    lookFrom(eye, target);
    EXPECT_EQ(draw(), (std::set<CDrwNode*>{&nearNode, &farNode}));
    EXPECT_EQ(queue.GetRecords().size(), 4u);
    // The distance is measured from the eye to the centre of the patch's box.
    const float distance = (centre - eye).Length();
    EXPECT_FLOAT_EQ(queue.GetNearestWaterDistance(), distance);
    // The plane is y - 1 = 0, the lake's level: normal part 1 and offset -1.
    EXPECT_EQ(queue.GetWaterPlane().y, 1.0f);
    EXPECT_EQ(queue.GetWaterPlane().w, -1.0f);

    // Looking away from the far lake leaves it out; beyond 350 nothing is queued and no water is collected.
    lookFrom({centre.x + 30.0f, 30.0f, centre.z + 30.0f}, centre);
    EXPECT_EQ(draw(), std::set<CDrwNode*>{&nearNode});
    lookFrom({centre.x - 400.0f, 40.0f, centre.z}, centre);
    EXPECT_TRUE(draw().empty());
    // The plane of the earlier draw is not kept when a new one finds no water.
    EXPECT_EQ(queue.GetWaterPlane().y, 0.0f);

    // A node that is not shown draws nothing.
    lookFrom(eye, target);
    nearNode.SetShown(false);
    EXPECT_EQ(draw(), std::set<CDrwNode*>{&farNode});
    view->Release();
}

// A water visual listens to its water and enters the scene's tree while it builds its surface and pick ball:
// a step failing after either leaves neither behind.
TEST_F(VisWaterTest, AWaterVisualTakesBackEveryRegistrationWhenALaterStepFails) {
    CGdWater& lake = NewLake(10, 10, 20, 20);
    // The editor variant also builds the pick ball, so it has more steps that can fail.
    for (const bool editor : {false, true}) {
        SCOPED_TRACE(editor);
        TestExpectEveryRegistrationTakenBack(
            [&] { std::unique_ptr<CVisWater> node(new CVisWater(&scene, &lake, editor)); },
            VisEntityAndTree(lake, scene.GetDAQ()),
            2);
    }
}
