/*
 * Checks how plant nodes turn a loaded tree into draw counts, alpha values, billboard quads, ray
 * hits and render queue records. A test edits the tree description, makes a node, which loads the
 * written file, then sets the kit camera and updates the node; most checks compare the result with
 * numbers taken straight from the kit. Order matters: the description and the strip edits have to
 * be in place before loading, the camera before the update, and an instance exists only after the
 * first update. Nodes with the same path share one tree in the manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "DrwRenderQueue.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtImageFile.h"
#include "FmtTreeKitFile.h"
#include "PlnInstanceST.h"
#include "PlnMainST.h"
#include "PlnNode.h"
#include "PlnResourceST.h"
#include "PlnWindST.h"
#include "TestDrwScene.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

// Plant draw nodes over the real tree kit; a thin kit double shortens branch strips of chosen levels.
namespace {

// Forwards every call to the wrapped kit tree and changes a single number, the branch strip length
// that GetGeometry reports. MakeInstance hands out the inner tree's own instance without a
// wrapper, so an edit affects what is read from the loaded tree, not what a test asks of a node's
// instance.
class CStripEditTreeKitTree : public ITreeKitTree {
public:
    // The map is kept by reference, not copied: a tree sees later changes to it, and the kit that
    // owns the map has to outlive its trees.
    CStripEditTreeKitTree(std::unique_ptr<ITreeKitTree> inner, const std::map<int32_t, uint32_t>& lengths)
        : m_Inner(std::move(inner)), m_Lengths(lengths) {}
    bool LoadTree(const uint8_t* data, uint32_t size) override { return m_Inner->LoadTree(data, size); }
    void SetBranchLightingMethod(int m) override { m_Inner->SetBranchLightingMethod(m); }
    void SetLeafLightingMethod(int m) override { m_Inner->SetLeafLightingMethod(m); }
    void SetFrondLightingMethod(int m) override { m_Inner->SetFrondLightingMethod(m); }
    void SetBranchWindMethod(int m) override { m_Inner->SetBranchWindMethod(m); }
    void SetLeafWindMethod(int m) override { m_Inner->SetLeafWindMethod(m); }
    void SetFrondWindMethod(int m) override { m_Inner->SetFrondWindMethod(m); }
    void SetNumLeafRockingGroups(int g) override { m_Inner->SetNumLeafRockingGroups(g); }
    void SetTreeSize(float size, float variance) override { m_Inner->SetTreeSize(size, variance); }
    bool Compute(const void* r, uint32_t seed, int c) override { return m_Inner->Compute(r, seed, c); }
    void GetBoundingBox(float box[6]) const override { m_Inner->GetBoundingBox(box); }
    void GetTextures(STreeKitTextures& t) const override { m_Inner->GetTextures(t); }
    void SetLodLimits(float n, float f) override { m_Inner->SetLodLimits(n, f); }
    void SetLodLevel(float lod) override { m_Inner->SetLodLevel(lod); }
    int32_t GetBranchLodLevelCount() const override { return m_Inner->GetBranchLodLevelCount(); }
    int32_t GetFrondLodLevelCount() const override { return m_Inner->GetFrondLodLevelCount(); }
    int32_t GetLeafLodLevelCount() const override { return m_Inner->GetLeafLodLevelCount(); }
    void GetGeometry(STreeKitGeometry& g, uint32_t mask, int32_t b, int32_t f, int32_t l) override {
        m_Inner->GetGeometry(g, mask, b, f, l);
        // Looked up by the level the inner kit filled in, because the requested level may be -1.
        // An entry of 0 is a real edit, as only the presence of the key counts. Vertices and
        // indices stay untouched: with {0: 3}, level 0 merely claims to have 3 indices.
        const auto edit = m_Lengths.find(g.branches.level);
        if ((mask & TREEKIT_BRANCHES) && edit != m_Lengths.end()) g.branches.stripLength = edit->second;
    }
    void DeleteBranchGeometry() override { m_Inner->DeleteBranchGeometry(); }
    void DeleteFrondGeometry() override { m_Inner->DeleteFrondGeometry(); }
    void DeleteTransientData() override { m_Inner->DeleteTransientData(); }
    const float* GetLeafBillboardTable(uint32_t& size) override { return m_Inner->GetLeafBillboardTable(size); }
    const float* GetLeafLodSizeAdjustments() const override { return m_Inner->GetLeafLodSizeAdjustments(); }
    int32_t GetCollisionObjectCount() const override { return m_Inner->GetCollisionObjectCount(); }
    void GetCollisionObject(int32_t i, int32_t& type, float p[3], float d[3]) const override {
        m_Inner->GetCollisionObject(i, type, p, d);
    }
    void SetTreePosition(float x, float y, float z) override { m_Inner->SetTreePosition(x, y, z); }
    const float* GetTreePosition() const override { return m_Inner->GetTreePosition(); }
    std::unique_ptr<ITreeKitTree> MakeInstance() override { return m_Inner->MakeInstance(); }
    bool IsInstance() const override { return m_Inner->IsInstance(); }
    STreeKitLod ComputeLodLevel() override { return m_Inner->ComputeLodLevel(); }

private:
    std::unique_ptr<ITreeKitTree> m_Inner;
    const std::map<int32_t, uint32_t>& m_Lengths;
};

class CStripEditTreeKit : public ITreeKit {
public:
    std::unique_ptr<ITreeKitTree> CreateTree() override {
        return std::make_unique<CStripEditTreeKitTree>(m_Inner->CreateTree(), lengths);
    }
    void SetTextureFlip(bool flip) override { m_Inner->SetTextureFlip(flip); }
    void SetDropToBillboard(bool drop) override { m_Inner->SetDropToBillboard(drop); }
    void SetCamera(const float p[3], const float d[3]) override { m_Inner->SetCamera(p, d); }
    const std::string& GetCurrentError() const override { return m_Inner->GetCurrentError(); }

    std::map<int32_t, uint32_t> lengths;  // branch level → strip length the kit reports

private:
    std::unique_ptr<ITreeKit> m_Inner = CreateTreeKit();
};

class PlnNodeTest : public ::testing::Test {
protected:
    PlnNodeTest() {
        auto owned = std::make_unique<CStripEditTreeKit>();
        // The manager takes over the kit on the next line, so the plain pointer is taken first. It
        // stays valid as long as main lives.
        kit = owned.get();
        main = std::make_unique<CPlnMainST>(std::move(owned));
        tree.branchTexture = "bark.tga";
        tree.compositeTexture = "pine_comp.tga";
        // Leaf cards per level, from the finest to the coarsest. A card is two triangles, so level
        // 3 with its 10 cards has to give 20 primitives.
        tree.leaves = {40, 30, 20, 10};
        FmtImage image;
        image.width = image.height = 2;
        // 2 x 2 pixels of four bytes each make the 16 bytes, an opaque white picture.
        image.rgba.assign(16, 255);
        dir.WriteFile("pine_comp.tga", FmtWriteTga(image, true));
        dir.WriteFile("bark.tga", FmtWriteTga(image, true));
    }
    // Writes the description as it stands now, over the previous file of that name. A test that
    // changes the tree has to do so before this call, and before MakeNode, which calls it.
    std::string WriteTree() {
        dir.WriteFile("pine.spt", FmtWriteTreeKitFile(tree));
        return (dir.Path() / "pine.spt").string();
    }
    std::unique_ptr<CPlnNode> MakeNode(const CMatVector3& at = {}, float scale = 1.0f) {
        // The node is given no manager; it works with the one CPlnMainST instance, so main has to
        // exist by now.
        auto node = std::make_unique<CPlnNode>(WriteTree(), 1, wind.get(), &scene);
        CMatMatrix43 m;
        m.SetRows({scale, 0, 0}, {0, scale, 0}, {0, 0, scale});
        m.t = at;
        node->SetTransform(m);
        return node;
    }
    // The kit camera (the plant manager's) at a distance in x from the point, then one node update.
    void FrameAt(CPlnNode& node, const CMatVector3& point, float distance) {
        // This call also starts the frame's batches at zero, so it has to run before the update
        // that adds quads. The offset is along x alone, which makes the distance exactly the given
        // one. With the limits of 10 and 25 that the tree sets, 5 is near, 17.5 is halfway and 30
        // is far.
        main->PrepareBillboards(point + CMatVector3(distance, 0.0f, 0.0f));
        node.Update(*view);
    }
    // The node must have been updated at least once, since its instance is null until then.
    ITreeKitTree& KitOf(const CPlnNode& node) {
        return static_cast<CPlnInstanceST*>(node.GetInstance())->GetKitInstance();
    }
    const SPlnBillboardBatch& Batch() const {
        const auto& batches = main->GetBatches();
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns a reference. If the list is empty, at(0) then throws instead of reading
        // past its end.
        EXPECT_EQ(batches.size(), 1u);
        return batches.at(0);
    }

    // Members are built from top to bottom and destroyed in reverse. The display comes first
    // because the initialiser of view uses it, and the manager made in the constructor body needs
    // it too. Nodes are locals of the tests, so they go before wind and scene, to which they were
    // given plain pointers.
    CTestRecordingDisplay display{0x200, 0x200};
    CDspView* view = display.display->CreateView("PlnNode", -1, 0);
    TestMessageBoxRecorder boxes;
    TestTempDir dir;
    FmtTreeKitTree tree;
    CStripEditTreeKit* kit = nullptr;
    std::unique_ptr<CPlnMainST> main;
    // The first word asks for four wind matrices. The rest are 0, so this wind has no leaf
    // matrices.
    std::uint32_t windWords[CPlnWindST::kParameterWords] = {4};
    std::unique_ptr<CPlnWind> wind = std::make_unique<CPlnWindST>(windWords);
    CTestDrwScene scene;
};

}  // namespace

TEST_F(PlnNodeTest, TheNearTreeDrawsLevelZeroAndTheFarOneItsLowestLevelsAndTwoBillboards) {
    const CMatVector3 at(40.0f, 2.0f, 60.0f);
    auto node = MakeNode(at);
    ASSERT_NE(node->GetResource(), nullptr);
    EXPECT_EQ(node->GetFlags() & CDrwNode::kMeshFlags, CDrwNode::kMeshFlags);
    auto& resource = static_cast<CPlnResourceST&>(*node->GetResource());
    const std::vector<std::uint16_t>& counts = resource.GetBranchIndexCounts();
    ASSERT_EQ(counts.size(), 3u);
    STreeKitGeometry reference;

    FrameAt(*node, at, 5.0f);
    // A strip of n indices makes n - 2 triangles. Entry 0 is for the branches, and leaf level n
    // has entry 2 + n, so level 0 is found in entry 2.
    EXPECT_EQ(node->GetData(0).primitiveCount, counts[0] - 2);
    KitOf(*node).GetGeometry(reference, TREEKIT_LEAVES, -1, -1, 0);
    ASSERT_EQ(reference.leaves[0].level, 0);
    EXPECT_EQ(node->GetData(2).primitiveCount, std::int32_t(2 * reference.leaves[0].leafCount));
    for (std::uint32_t i = 3; i < CPlnNode::kDataCount; ++i) EXPECT_EQ(node->GetData(i).primitiveCount, 0) << i;
    // The batch for the tree's picture is already there, but a near tree adds no quads to it.
    EXPECT_EQ(Batch().count, 0u);

    // Beyond the far limit the kit keeps its lowest levels (no drop to a billboard) and shows the billboard.
    FrameAt(*node, at, 30.0f);
    EXPECT_EQ(node->GetData(0).primitiveCount, counts[2] - 2);
    // The same node drew level 0 a frame ago, so the update also has to clear entries that are no
    // longer shown. Entry 5 is leaf level 3.
    EXPECT_EQ(node->GetData(2).primitiveCount, 0);
    EXPECT_EQ(node->GetData(5).primitiveCount, 2 * 10);
    EXPECT_EQ(Batch().count, 2u);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(PlnNodeTest, AlphaIsTheKitValueOver255AndShortStripsAreNotDrawn) {
    const CMatVector3 at(10.0f, 0.0f, 10.0f);
    // Halfway between the limits the leaves blend levels 1 and 2 at half alpha each.
    auto node = MakeNode(at);
    FrameAt(*node, at, 17.5f);
    STreeKitGeometry reference;
    // Level -1 asks for what the instance shows now, so both leaf slots are filled. They lead to
    // entries 3 and 4, with 2 * 30 = 60 and 2 * 20 = 40 primitives.
    KitOf(*node).GetGeometry(reference, TREEKIT_LEAVES, -1, -1, -1);
    for (const STreeKitLeaves& slot : reference.leaves) {
        ASSERT_GE(slot.level, 0);
        ASSERT_GT(slot.alphaValue, 0.0f);
        ASSERT_LT(slot.alphaValue, 255.0f);
        const CPlnMaterialDynamicData& data = node->GetData(2 + std::uint32_t(slot.level));
        // The comparison is exact, so the expected value multiplies by the same rounded constant.
        // Dividing by 255 could differ in the last bit.
        EXPECT_EQ(data.GetVector(0)[0], slot.alphaValue * 0.003921569f) << slot.level;
        EXPECT_EQ(data.primitiveCount, std::int32_t(2 * slot.leafCount)) << slot.level;
    }
    KitOf(*node).GetGeometry(reference, TREEKIT_BRANCHES, -1, -1, -1);
    EXPECT_EQ(node->GetData(0).GetVector(0)[0], reference.branches.alphaValue * 0.003921569f);

    // The near level's strip of 0 or 2 indices: count 0, and nothing of the branches reaches the queue.
    node.reset();  // the tree is loaded anew for every edit
    for (const std::uint32_t length : {0u, 2u, 3u}) {
        kit->lengths = {{0, length}};
        auto shortNode = MakeNode(at);
        FrameAt(*shortNode, at, 1.0f);
        // Length minus 2 would give -2 for an empty strip, so the count has to stop at 0. Three
        // indices make the first real triangle.
        EXPECT_EQ(shortNode->GetData(0).primitiveCount, length == 3 ? 1 : 0) << length;
        ASSERT_TRUE(view->Begin(1));
        CDrwRenderQueue queue(view);
        queue.Begin(&scene, 1);
        queue.AddEntry(*shortNode);
        queue.Sort(1000.0f);
        view->End();
        const CPlnResource& r = *shortNode->GetResource();
        std::size_t branches = 0, leaves = 0;
        for (const CDrwDrawRecord& record : queue.GetRecords()) {
            branches += record.mesh == r.GetBranchMesh() ? 1 : 0;
            // The leaf record is also matched by the address of its data entry. Finding exactly
            // one shows that the node itself was queued, so a branch count of 0 means that just
            // the branches were left out.
            leaves += record.mesh == r.GetLeafMesh(0) && record.dynamicData == &shortNode->GetData(2) ? 1 : 0;
        }
        EXPECT_EQ(branches, length == 3 ? 1u : 0u) << length;
        EXPECT_EQ(leaves, 1u) << length;
    }
}

TEST_F(PlnNodeTest, OnlyLeafLevelsZeroToFiveAreDrawn) {
    // Leaf level n uses entry 2 + n. Levels 0 to 5 take entries 2 to 7, and level 6 would need an
    // entry 8.
    tree.leaves = {70, 60, 50, 40, 30, 20, 10};
    const CMatVector3 at(0.0f, 0.0f, 0.0f);
    auto node = MakeNode(at);
    ASSERT_EQ(node->GetResource()->GetLeafLodCount(), 7u);
    // At the far limit the kit shows level 6 alone; the node has no entry for it.
    FrameAt(*node, at, 26.0f);
    float alpha = 0.0f;
    std::uint32_t primitives = 0;
    // The instance does report level 6, with 10 cards and so 20 triangles; the level is dropped by
    // the node, not by the kit.
    ASSERT_TRUE(node->GetInstance()->GetLeafDraw(6, alpha, primitives));
    EXPECT_EQ(primitives, 20u);
    for (std::uint32_t i = 2; i < CPlnNode::kDataCount; ++i) EXPECT_EQ(node->GetData(i).primitiveCount, 0) << i;
    ASSERT_TRUE(view->Begin(1));
    CDrwRenderQueue queue(view);
    queue.Begin(&scene, 1);
    queue.AddEntry(*node);
    queue.Sort(1000.0f);
    view->End();
    for (const CDrwDrawRecord& record : queue.GetRecords())
        EXPECT_EQ(record.mesh, node->GetResource()->GetBranchMesh());
}

TEST_F(PlnNodeTest, TheInstanceStaysWhereTheNodeFirstUpdatedAndBillboardsCross) {
    const CMatVector3 first(30.0f, 1.0f, 50.0f);
    auto node = MakeNode(first);
    EXPECT_EQ(node->GetInstance(), nullptr);
    FrameAt(*node, first, 40.0f);
    CMatMatrix43 moved;
    moved.t = {90.0f, 0.0f, 10.0f};
    // The first update made the instance and gave it its position. Moving the node afterwards
    // changes the node's transform but not that position, so the second frame still measures its
    // distance from the first place.
    node->SetTransform(moved);
    FrameAt(*node, first, 40.0f);
    const float* p = KitOf(*node).GetTreePosition();
    EXPECT_EQ(CMatVector3(p[0], p[1], p[2]), first);

    // This frame's two quads: the kit's corners at the instance, then with x and z swapped.
    STreeKitGeometry reference;
    KitOf(*node).GetGeometry(reference, TREEKIT_BILLBOARD, -1, -1, -1);
    ASSERT_TRUE(reference.billboard.visible);
    const SPlnBillboardBatch& batch = Batch();
    EXPECT_EQ(batch.name, "pine_comp");
    ASSERT_EQ(batch.count, 2u);
    // The cursor stands behind the last quad written, so two quads back is the start of this
    // tree's pair. The count is 2 and not 4 after two frames because each frame starts its batch
    // anew.
    const auto* v = reinterpret_cast<const SPlnBillboardVertex*>(batch.cursor - 2 * CPlnMain::kQuadBytes);
    for (int k = 0; k < 4; ++k) {
        const float* c = reference.billboard.corners + 3 * k;
        EXPECT_EQ(v[k].position[0], c[0] + first.x);
        EXPECT_EQ(v[k].position[1], c[1] + first.y);
        EXPECT_EQ(v[k].position[2], c[2] + first.z);
        // The second quad takes its x offset from the corner's z and its z offset from the
        // corner's x, which turns it across the first. Both are then moved by the instance
        // position, and both use the same texture coordinates.
        EXPECT_EQ(v[4 + k].position[0], c[2] + first.x);
        EXPECT_EQ(v[4 + k].position[2], c[0] + first.z);
        EXPECT_EQ(v[k].color, 0xFFFFFFFFu);
        EXPECT_EQ(v[4 + k].texCoord[0], reference.billboard.texCoords[2 * k]);
    }
}

TEST_F(PlnNodeTest, ARayAgainstAScaledTurnedNodeHitsTheTrunkWhereWorldSpaceSays) {
    const CMatVector3 at(20.0f, 3.0f, 20.0f);
    auto node = std::make_unique<CPlnNode>(WriteTree(), 1, wind.get(), &scene);
    CMatMatrix43 m;
    m.SetRows({0, 0, -2}, {0, 2, 0}, {2, 0, 0});  // a quarter turn about y, scaled by 2
    m.t = at;
    node->SetTransform(m);

    // The trunk's upright box in the tree's frame, carried into the world the way volumes are.
    std::int32_t type = -1;
    float p[3], d[3];
    // A separate kit tree from the same bytes and the same seed 1 gives the trunk's numbers
    // without touching the node's tree. It has to be loaded before it can be computed.
    std::unique_ptr<ITreeKitTree> probe = main->GetKit().CreateTree();
    const std::string bytes = FmtWriteTreeKitFile(tree);
    ASSERT_TRUE(probe->LoadTree(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::uint32_t(bytes.size())));
    ASSERT_TRUE(probe->Compute(nullptr, 1, 1));
    ASSERT_EQ(probe->GetCollisionObjectCount(), 1);
    probe->GetCollisionObject(0, type, p, d);
    ASSERT_EQ(type, TREEKIT_UPRIGHT_BOX);
    // An upright box gives its centre in p, its half width for both x and z in d[0] and its full
    // height in d[1], hence the halving in y alone.
    const CGeoAABox local(p[0] - d[0], p[1] - d[1] / 2, p[2] - d[0], p[0] + d[0], p[1] + d[1] / 2, p[2] + d[0]);
    // A quarter turn keeps the box parallel to the axes, so the transformed box is exact. At
    // another angle the enclosing box would be larger than the trunk.
    const CGeoAABox world = local.Transform(node->GetWorldTransform());

    const CGeoRay rays[] = {{{0.0f, 6.0f, 20.3f}, {40.0f, 1.0f, 0.0f}}, {{20.2f, 40.0f, 30.0f}, {0.0f, -30.0f, -10.0f}}};
    for (const CGeoRay& ray : rays) {
        // Brute force: the first of many small steps that lands inside the world box.
        float expected = -1.0f;
        constexpr int kSteps = 200000;
        for (int i = 0; i <= kSteps && expected < 0.0f; ++i) {
            const float t = float(i) / kSteps;
            const CMatVector3 q = ray.origin + ray.direction * t;
            if (q.x >= world.min.x && q.x <= world.max.x && q.y >= world.min.y && q.y <= world.max.y &&
                q.z >= world.min.z && q.z <= world.max.z)
                expected = t;
        }
        // Zero would mean that the ray starts inside the box, and -1 that it never enters it;
        // neither would test an entry point.
        ASSERT_GT(expected, 0.0f);
        const CGeoRayHit hit = node->IntersectRay(ray, 1.0f);
        ASSERT_EQ(hit.hit, 1);
        // The hit is a fraction along the direction vector, which is not of unit length. The
        // search overshoots the entry by up to one step of 1 / 200000, so two steps are allowed.
        EXPECT_NEAR(hit.numerator / hit.denominator, expected, 2.0f / kSteps);
    }
    // This ray runs along x at z = 40, 20 units beside the tree.
    const CGeoRayHit miss = node->IntersectRay({{0.0f, 6.0f, 40.0f}, {40.0f, 0.0f, 0.0f}}, 1.0f);
    EXPECT_EQ(miss.hit, 0);

    // The box of the draw volume is the tree's box through the same transform.
    EXPECT_EQ(node->GetVolumes().GetBBox(CDrwVolumes::Draw).max.y,
              node->GetResource()->GetBoundingBox().Transform(node->GetWorldTransform()).max.y);
}

TEST_F(PlnNodeTest, WindBlocksReachEveryEntryAndTheTreeGoesBackWithTheLastNode) {
    const CMatVector3 at(5.0f, 0.0f, 5.0f);
    {
        auto a = MakeNode(at);
        auto b = MakeNode(at);
        EXPECT_EQ(a->GetResource(), b->GetResource());
        EXPECT_EQ(main->GetTreeCount(), 1u);
        FrameAt(*a, at, 3.0f);
        // Addresses are compared, not values: every entry points at the wind's own matrices,
        // including entries with nothing to draw.
        for (std::uint32_t i = 0; i < CPlnNode::kDataCount; ++i) {
            EXPECT_EQ(a->GetData(i).windMatrices, &wind->GetMatrices()->m[0][0]) << i;
            EXPECT_EQ(a->GetData(i).rockingMatrices, nullptr) << i;  // this wind has no leaf angles
        }
    }
    EXPECT_EQ(main->GetTreeCount(), 0u);
    // A missing file: a node without a tree, which draws and picks nothing.
    CPlnNode missing((dir.Path() / "none.spt").string(), 1, wind.get(), &scene);
    // Building a node for a file that does not exist does not throw; it leaves the resource null,
    // and update and picking have to cope with that.
    EXPECT_EQ(missing.GetResource(), nullptr);
    missing.Update(*view);
    EXPECT_EQ(missing.GetInstance(), nullptr);
    EXPECT_EQ(missing.IntersectRay({{0, 1, 0}, {0, -2, 0}}, 1.0f).hit, 0);
}

TEST_F(PlnNodeTest, AForestFillsOneBatchPerPictureAndTheFullOneGrowsByHalf) {
    // The pine file is written before the picture name changes, so the two files differ in their
    // composite texture and lead to two batches.
    const std::string pine = WriteTree();
    tree.compositeTexture = "oak_comp.tga";
    FmtImage image;
    image.width = image.height = 2;
    image.rgba.assign(16, 255);
    dir.WriteFile("oak_comp.tga", FmtWriteTga(image, true));
    dir.WriteFile("oak.spt", FmtWriteTreeKitFile(tree));
    const std::string oak = (dir.Path() / "oak.spt").string();
    // 1,950 pines and 50 oaks on a grid, all far from the camera at the origin.
    std::vector<std::unique_ptr<CPlnNode>> forest;
    for (int i = 0; i < 2000; ++i) {
        // Every 40th tree is an oak: 2000 / 40 = 50. The nearest tree stands about 141 units from
        // the camera, far beyond the limit of 25.
        auto node = std::make_unique<CPlnNode>(i % 40 == 0 ? oak : pine, 1, wind.get(), &scene);
        CMatMatrix43 m;
        m.t = {100.0f + float(i % 50) * 3.0f, 0.0f, 100.0f + float(i / 50) * 3.0f};
        node->SetTransform(m);
        forest.push_back(std::move(node));
    }
    for (int frame = 0; frame < 2; ++frame) {
        // Called once per frame for the whole forest, as each call starts the batches again.
        main->PrepareBillboards({0.0f, 0.0f, 0.0f});
        for (auto& node : forest) node->Update(*view);
        const auto& batches = main->GetBatches();
        ASSERT_EQ(batches.size(), 2u);
        // The order of the batches is not assumed, so each is picked by its name.
        const SPlnBillboardBatch& pines = batches[0].name == "pine_comp" ? batches[0] : batches[1];
        const SPlnBillboardBatch& oaks = batches[0].name == "oak_comp" ? batches[0] : batches[1];
        EXPECT_EQ(oaks.name, "oak_comp");
        EXPECT_EQ(oaks.count, 100u) << frame;  // two quads per oak fill it exactly
        EXPECT_EQ(oaks.overflow, 0u) << frame;
        // The 1,950 pines ask for 3,900 quads, but the batch stops at its capacity and sets
        // overflow to 1 rather than counting what was lost. The next frame then starts with 100 +
        // 50 = 150, one step of growth however large the demand was.
        EXPECT_EQ(pines.capacity, frame == 0 ? 100u : 150u);
        EXPECT_EQ(pines.count, pines.capacity);
        EXPECT_EQ(pines.overflow, 1u);
    }
    // The quads of all batches need indices, so the index list has to cover the largest batch.
    EXPECT_GE(main->GetIndexCapacity(), 150u);
}
