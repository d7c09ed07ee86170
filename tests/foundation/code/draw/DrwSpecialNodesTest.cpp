/*
 * Checks nodes whose place or shape comes from something else: nodes linked to a skeleton joint,
 * quads turned to a camera, point lights entered in the scene's tree, and skinned meshes loaded
 * from a file. One small rig serves the skeletal tests: two joints, a pose that bends the second,
 * and a flat bar whose halves follow one joint each. The fixture writes the packed bar to a
 * temporary directory, and the animated nodes load it by path through the shared resource pool,
 * which is destroyed after each test. Expected positions are worked out by hand from the rig's
 * numbers, so a change to the rig must be carried into the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwAnimatedMeshFileNode.h"
#include "DrwBillboardNode.h"
#include "DrwLightSource.h"
#include "DrwNodeBoneLink.h"
#include "DrwRenderQueue.h"
#include "DrwResource.h"
#include "DrwResourcePool.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspView.h"
#include "FmtMaterialRecord.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "SkSkeletonInstance.h"
#include "SkTestRigs.h"
#include "TestDrwScene.h"
#include "TestTempDir.h"

// Animated nodes, bone links, billboards and point lights.
namespace {
CMatMatrix43 SpecialNodeAt(float x, float y, float z) {
    CMatMatrix43 m;
    m.t = {x, y, z};
    return m;
}

void ExpectNear(const CMatVector3& a, const CMatVector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

const float kHalf = std::sqrt(0.5f);

// root at the origin, elbow at (1, 0, 0) under it.
FmtSkeleton Arm() {
    // The joints and the records run in parallel: a joint's index in the first list is the number
    // in its named record, so "elbow" resolves to 1.
    FmtSkeleton s;
    s.joints = {SkTestJoint(-1, 0, 0, 0, 0), SkTestJoint(0, 1, 1, 0, 0)};
    s.records = {{"root", 0, {}}, {"elbow", 1, {}}};
    return s;
}

// The elbow bent a quarter turn about z (x → y).
FmtSka Bent() {
    FmtSka ska;
    ska.interpolation = 0;
    // The third argument of each track is the index of its first key and the last is the key
    // count, so the four tracks use keys 0 to 3 in order.
    ska.tracks = {SkTestTrack("root", 0, 0, 1), SkTestTrack("root", 1, 1, 1), SkTestTrack("elbow", 0, 2, 1),
                  SkTestTrack("elbow", 1, 3, 1)};
    ska.times = {0, 0, 0, 0};
    // Keys 0 and 2 are positions and keys 1 and 3 are quaternions with w last. The z part is
    // negative for a turn that takes x to y, so flipping its sign would bend the elbow to −y and
    // break the expected positions below.
    ska.keys = {{{0, 0, 0, 0}, {}}, {{0, 0, 0, 1}, {}}, {{1, 0, 0, 0}, {}}, {{0, 0, -kHalf, kHalf}, {}}};
    return ska;
}

// A bar from x 0 to 2 (y −0.1..0.1), one quad per joint, each triangle in both windings.
std::vector<FmtMeshVertex> BarVertices() {
    // The vertices at x 1 appear twice, once per quad, so that the two quads can follow different
    // joints without sharing a vertex.
    return {{0, -0.1f, 0, 0}, {1, -0.1f, 0, 0}, {1, 0.1f, 0, 0}, {0, 0.1f, 0, 0},
            {1, -0.1f, 0, 0}, {2, -0.1f, 0, 0}, {2, 0.1f, 0, 0}, {1, 0.1f, 0, 0}};
}
std::vector<uint16_t> BarIndices() {
    std::vector<uint16_t> out;
    // The quads start at vertices 0 and 4. Each gives 12 indices, two triangles and then the same
    // two reversed, so a picking ray can meet the bar from either side.
    for (uint16_t q : {uint16_t(0), uint16_t(4)})
        for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) out.push_back(uint16_t(q + i));
    return out;
}
std::vector<FmtSkinRecord> BarSkin() {
    std::vector<FmtSkinRecord> out;
    // Each vertex has its full weight on one joint: vertices 0 to 3 on the root and 4 to 7 on the
    // elbow. The other two influences have weight 0, so their joint number does not matter.
    for (uint32_t v = 0; v < 8; ++v) out.push_back({{1, 0, 0}, {v < 4 ? 0u : 1u, 0, 0}});
    return out;
}

// A tagged ".drs" of the bar: a mesh file of two meshes, the picking mesh, skeleton, skin and joint map.
std::string BarResource(const std::vector<FmtSkinRecord>& skin, const std::vector<std::vector<uint16_t>>& joints) {
    // Both meshes are empty and share one material; only the picking mesh has geometry. The caller
    // chooses the skin records and the joint lists, one list per mesh in mesh order, so that a
    // test can pass faulty ones.
    FmtMaterialRecord material;
    material.typeCode = 0xF8F0;
    FmtMeshFile file;
    file.box = {0, -0.1f, 0, 2, 0.1f, 0};
    file.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(material)}, {FmtStaticMesh{}, FmtWriteMaterialRecord(material)}};
    return FmtWriteTaggedDrs({{"hsem", FmtMeshFileBlob(file)},
                              {"moeg", FmtGeoMeshBlob(BarIndices(), BarVertices())},
                              {"leks", FmtSkeletonBlob(Arm())},
                              {"niks", FmtSkinInfoBlob(skin)},
                              {"nioj", FmtJointMapBlob(joints)}});
}

std::vector<std::string> LogLinesWith(const CTestLog& log, const std::string& what) {
    std::vector<std::string> out;
    for (const std::string& line : log.Lines())
        if (line.find(what) != std::string::npos) out.push_back(line);
    return out;
}

class DrwSpecialNodesTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        dir.WriteFile(name, bytes);
        return (dir / name).string();
    }
    // Runs before the fixture's members are destroyed, so the pool goes while the display still
    // exists, and the next test starts with a fresh pool.
    void TearDown() override { CDrwResourcePool::DestroyTheInstance(); }

    CTestRecordingDisplay display{0x300, 0x300};
    TestTempDir dir;
    CTestDrwScene scene;
};
}  // namespace

TEST_F(DrwSpecialNodesTest, BoneLinksFollowTheJointOrTheRootForAnUnknownName) {
    FmtSkeleton s = Arm();
    // The translation is in the last row of these sixteen values, so this root matrix moves
    // everything by 7 along z.
    s.root = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 7, 1};
    const auto skeleton = SkTestSkeleton(s);
    const auto pose = SkTestAnimation(Bent());
    CSkSkeletonInstance instance(skeleton.get());
    CSkAnimNode leaf;
    leaf.kind = CSkAnimNode::Sample;
    leaf.animationA = pose.get();
    instance.SetAnimationTree(&leaf);
    // The pose has to be evaluated before the links are read; the expected positions below are
    // those of the bent arm.
    instance.Animate();

    CDrwNode parent(nullptr);
    parent.SetTransform(SpecialNodeAt(100, 0, 0));
    const CMatVector3 offset(0.5f, 0, 0);
    // The three nodes differ only in link type and joint name, with the same parent and offset, so
    // a difference in their world matrices comes from the link.
    auto* bone = new CDrwNode(nullptr, std::make_unique<CDrwNodeBoneLink>(&parent, &instance, "elbow", offset));
    auto* kept = new CDrwNode(nullptr, std::make_unique<CDrwNodeTranslationBoneLink>(&parent, &instance, "elbow", offset));
    auto* lost = new CDrwNode(nullptr, std::make_unique<CDrwNodeBoneLink>(&parent, &instance, "tail", offset));
    EXPECT_EQ(static_cast<CDrwNodeBoneLink*>(bone->GetLink())->GetJointIndex(), 1);
    EXPECT_EQ(static_cast<CDrwNodeBoneLink*>(lost->GetLink())->GetJointIndex(), -1);
    CMatMatrix43 local = SpecialNodeAt(1, 0, 0);
    // Gives the children a rotation of their own, so the checks can tell a link that turns it with
    // the joint from one that leaves it alone.
    local.RotateAxis(CMatVector3(0, 1, 0), 0.5f);
    for (CDrwNode* n : {bone, kept, lost}) n->SetTransform(local);

    // (1.5, 0, 0) along the bent forearm is (0, 1.5, 0) from the elbow at (1, 0, 0).
    ExpectNear(bone->GetWorldTransform().t, CMatVector3(101, 1.5f, 7));
    // A quarter turn about z takes (x, y, z) to (−y, x, z), applied here to the child's own x
    // axis.
    ExpectNear(bone->GetWorldTransform().GetRow(0), CMatVector3(local.m[0][1] * -1.0f, local.m[0][0], local.m[0][2]));
    // Only the joint's position: the child's own rotation stays.
    ExpectNear(kept->GetWorldTransform().t, CMatVector3(102.5f, 0, 7));
    EXPECT_FALSE(kept->GetWorldTransform().RotationDiffers(local));
    // The root matrix (z + 7), which the joints also move with.
    ExpectNear(lost->GetWorldTransform().t, CMatVector3(101.5f, 0, 7));
}

TEST_F(DrwSpecialNodesTest, BillboardFacesTheCameraAndKeepsItsTextureRectangle) {
    CDrwBillboardNode board(0.25f, 0.5f, 0.25f, 0.5f, &scene);
    EXPECT_EQ(board.GetPassMask(), ~0x4Au);
    EXPECT_EQ(board.GetRenderMask(), 16u);
    EXPECT_EQ(board.GetFlags() & (CDrwNode::FlagPickable | CDrwNode::FlagOwnEntry), uint32_t(CDrwNode::FlagOwnEntry));
    EXPECT_TRUE(board.GetMaterial().depthWriteOff);
    EXPECT_FALSE(board.GetMaterial().useVertexColor);
    EXPECT_EQ(board.GetMesh().Indices(), (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    // A reference to the mesh's own vertices, so the checks further down see what FaceCamera and
    // the texture setters write.
    const auto& v = board.GetMesh().Vertices();
    // Vertices run bottom left, bottom right, top right, top left. The v coordinate grows
    // downwards: the bottom edge has 0.5 + 0.5 = 1.0 and the top edge the origin's 0.5.
    const float uv[4][2] = {{0.25f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[size_t(i)].u, uv[i][0]);
        EXPECT_EQ(v[size_t(i)].v, uv[i][1]);
    }
    // The corners are √2 from the centre of a quad two units wide and high, so this box holds the
    // quad however it is turned.
    const float r = std::sqrt(2.0f);
    EXPECT_EQ(board.GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(-r, -r, -r, r, r, r));

    // Camera-aligned: two units across and two up.
    board.FaceCamera(CMatMatrix43());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) ExpectNear({v[size_t(i)].x, v[size_t(i)].y, v[size_t(i)].z}, {corners[i][0], corners[i][1], 0});
    // A camera tilted down by 60°: the upright quad keeps its up edge along y.
    CMatMatrix43 tilted;
    // The rows are the camera's right, up and view directions. Without the upright setting the
    // quad's side edge is twice the up row, (0, 1, 2·√0.75).
    tilted.SetRows({1, 0, 0}, {0, 0.5f, std::sqrt(0.75f)}, {0, -std::sqrt(0.75f), 0.5f});
    board.upright = 1;
    board.FaceCamera(tilted);
    ExpectNear({v[2].x - v[1].x, v[2].y - v[1].y, v[2].z - v[1].z}, {0, 2, 0});
    board.upright = 0;
    board.FaceCamera(tilted);
    ExpectNear({v[2].x - v[1].x, v[2].y - v[1].y, v[2].z - v[1].z}, {0, 1, 2 * std::sqrt(0.75f)});

    // The same origin rewrites nothing; a copy keeps the rectangle.
    board.GetMesh().Vertices()[3].u = 9.0f;
    board.SetTexCoordOrigin(0.25f, 0.5f);
    EXPECT_EQ(v[3].u, 9.0f);
    board.SetTexCoordOrigin(0.0f, 0.5f);
    EXPECT_EQ(v[3].u, 0.0f);
    board.angle = 1.0f;
    const std::unique_ptr<CDrwNode> copy = board.Clone();
    auto& twin = static_cast<CDrwBillboardNode&>(*copy);
    EXPECT_EQ(twin.angle, 1.0f);
    EXPECT_EQ(twin.GetTexCoordU(), 0.0f);
    EXPECT_EQ(twin.GetTexCoordDV(), 0.5f);
    twin.SetTexCoordSize(0.25f, 0.5f);  // unchanged: nothing rewritten
    // The copy's origin 0 plus the width 0.25 gives its right edge, so the moved origin was copied
    // along with the size.
    EXPECT_EQ(twin.GetMesh().Vertices()[1].u, 0.25f);
    EXPECT_TRUE(twin.GetMaterial().depthWriteOff);
}

TEST_F(DrwSpecialNodesTest, PointLightsLiveInListOneWhereTheyAre) {
    CDrwLightSourcePoint::SParameters p;
    p.radius = 2.0f;
    p.position[0] = 10;
    p.position[2] = 5;
    p.color[0] = 0.5f;
    CSceDAQ& tree = scene.GetDAQ();
    // Collects what the tree returns for a box. Most calls pass a box of no size, which makes it a
    // point query.
    auto found = [&](const CGeoAABox& box) {
        std::vector<CDrwNode*> out;
        tree.QueryBox(box, 2, 0, out);
        return out;
    };
    {
        CDrwLightSourcePoint light(p, &scene);
        // The position (10, 0, 5) grown by the radius 2 on each axis.
        EXPECT_EQ(light.GetBox(), CGeoAABox(8, -2, 3, 12, 2, 7));
        EXPECT_EQ(light.GetVolumes().GetBBox(CDrwVolumes::Light), CGeoAABox(8, -2, 3, 12, 2, 7));
        EXPECT_EQ(light.GetPassMask(), 0u);
        EXPECT_EQ(light.GetLightKind(), 2);
        EXPECT_EQ(light.GetParameter(), 0.35f);
        EXPECT_EQ(found(CGeoAABox(11, 0, 6, 11, 0, 6)), std::vector<CDrwNode*>{&light});
        EXPECT_TRUE(found(CGeoAABox(12.5f, 0, 6, 13, 0, 6)).empty());
        // Moving an unlinked light moves its entry.
        light.SetTransform(SpecialNodeAt(300, 0, 300));
        EXPECT_TRUE(found(CGeoAABox(11, 0, 6, 11, 0, 6)).empty());
        EXPECT_EQ(found(CGeoAABox(301, 1, 301, 301, 1, 301)), std::vector<CDrwNode*>{&light});
        EXPECT_EQ(light.GetBoundingSphere(), CGeoSphere(2.0f, {300, 0, 300}));
        EXPECT_EQ(light.GetColour(), CMatVector3(0.5f, 1, 1));

        // The render queue finds it for an object inside its box.
        CDrwNode object(&scene);
        object.SetFlags(object.GetFlags() | CDrwNode::FlagOwnEntry);
        // One unit from the light along x, well inside its box of 298 to 302.
        object.SetTransform(SpecialNodeAt(301, 0, 300));
        CDrwRenderQueue queue(nullptr);
        queue.Begin(&scene, 1);
        queue.AddEntry(object);
        queue.Sort(100.0f);
        // The light list is read from the context after Sort; the values checked are the light's x
        // position and its parameter.
        ASSERT_EQ(queue.GetContexts()[0].pointLightCount, 1u);
        EXPECT_EQ(queue.GetContexts()[0].pointLights[0].values[0], 300.0f);
        EXPECT_EQ(queue.GetContexts()[0].pointLights[0].values[7], 0.35f);

        const std::unique_ptr<CDrwNode> copy = light.Clone();
        // The copy has entered the tree by itself, at the same place as its source.
        EXPECT_EQ(found(CGeoAABox(301, 1, 301, 301, 1, 301)).size(), 2u);
    }
    // The box covers both places the light has been, so an entry left behind by the light or its
    // copy would show up here.
    EXPECT_TRUE(found(CGeoAABox(-100, -100, -100, 1124, 100, 1124)).empty());

    // A linked light: box and light volume at its world position.
    CDrwNode parent(&scene);
    parent.SetTransform(SpecialNodeAt(100, 0, 100));
    p.position[0] = 1;
    p.position[2] = 0;
    auto* linked = new CDrwLightSourcePoint(p, &scene, std::make_unique<CDrwNodeLinkDefault>(&parent, CMatVector3()));
    // The parent at (100, 0, 100) plus the light's own (1, 0, 0) puts the centre at (101, 0, 100).
    EXPECT_EQ(linked->GetBox(), CGeoAABox(99, -2, 98, 103, 2, 102));
    EXPECT_EQ(linked->GetVolumes().GetBBox(CDrwVolumes::Light), CGeoAABox(99, -2, 98, 103, 2, 102));
    EXPECT_EQ(found(CGeoAABox(101, 0, 100, 101, 0, 100)), std::vector<CDrwNode*>{linked});
    // Only the parent is moved; the light's entry in the tree must follow without a call on the
    // light itself.
    parent.SetTransform(SpecialNodeAt(200, 0, 100));
    EXPECT_EQ(found(CGeoAABox(201, 0, 100, 201, 0, 100)), std::vector<CDrwNode*>{linked});
}

TEST_F(DrwSpecialNodesTest, AnimatedNodeByNameHoldsTwoPoolReferencesAndSkinsEachMesh) {
    const CTestLog& log = display.log;
    // The second mesh's list names joint 5, which the two-joint arm does not have, to exercise the
    // dropping of such entries.
    const std::string name = Write("bar.drs", BarResource(BarSkin(), {{0, 1}, {1, 5}}));
    CDrwResourcePool& pool = CDrwResourcePool::GetInstance();
    {
        CDrwAnimatedMeshFileNode node(name, &scene);
        EXPECT_EQ(pool.GetReferenceCount(name), 2u);
        EXPECT_EQ(node.GetFlags() & CDrwNode::kMeshFlags, CDrwNode::kMeshFlags);
        ASSERT_EQ(node.GetSkinBindings().size(), 2u);
        const SDrwSkinBinding& second = node.GetSkinBindings()[1];
        // Joint 5 is past the skeleton's two joints.
        EXPECT_EQ(second.count, 1u);
        EXPECT_EQ(second.skinning.joints, std::vector<uint16_t>{1});
        // The binding points at the skeleton instance's constants and does not copy them, so it
        // sees each new pose but must not outlive the instance.
        EXPECT_EQ(second.constants, &node.GetSkeletonInstance()->GetSkinConstants());
        EXPECT_EQ(LogLinesWith(log, "joint-map entries past").size(), 1u);
        EXPECT_EQ(node.GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(0, -0.1f, 0, 2, 0.1f, 0));

        // Every mesh reaches the queue with its binding and the current skin constants.
        CDspView* view = display.display->CreateView("Queue", -1, 0);
        ASSERT_TRUE(view->Begin(1));
        {
            // The inner block destroys the queue before its view is ended and released.
            CDrwRenderQueue queue(view);
            node.SetTransform(SpecialNodeAt(0, 0, 10));
            queue.Begin(&scene, 1);
            queue.AddEntry(node);
            queue.Sort(1000.0f);
            ASSERT_EQ(queue.GetRecords().size(), 2u);
            const CDrwRenderContext::SSkinning* skin = queue.GetRecords()[1].skinning;
            ASSERT_NE(skin, nullptr);
            EXPECT_EQ(skin->joints, std::vector<uint16_t>{1});
            // Twelve floats for each of the skeleton's two joints, though this mesh uses only one.
            // Index 12 is therefore the first element of joint 1's matrix.
            ASSERT_EQ(skin->matrices.size(), 24u);
            EXPECT_EQ(skin->matrices[12], 1.0f);  // bind pose: identity skin matrices
        }
        view->End();
        view->Release();
    }
    // The node gives back both references when it is destroyed.
    EXPECT_EQ(pool.GetReferenceCount(name), 0u);
}

TEST_F(DrwSpecialNodesTest, PickingSkinsThePickingMeshOnlyWithOneSkinRecordPerVertex) {
    const CTestLog& log = display.log;
    const std::string good = Write("bar.drs", BarResource(BarSkin(), {{0, 1}}));
    std::vector<FmtSkinRecord> short_ = BarSkin();
    short_.pop_back();
    const std::string few = Write("few.drs", BarResource(short_, {{0, 1}}));
    std::vector<FmtSkinRecord> bad = BarSkin();
    // The forearm's vertices get half their weight from the elbow and half from joint 9, which
    // does not exist.
    for (size_t v = 4; v < 8; ++v) bad[v] = {{0.5f, 0.5f, 0}, {1, 9, 0}};
    const std::string wrongJoint = Write("wrong.drs", BarResource(bad, {{0, 1}}));
    const auto pose = SkTestAnimation(Bent());
    CSkAnimNode leaf;
    leaf.kind = CSkAnimNode::Sample;
    leaf.animationA = pose.get();
    // Through the bent forearm (x 0.9..1.1, y 0..1), where the unbent bar is not.
    const CGeoRay down(CMatVector3(1.0f, 0.5f, 10.0f), CMatVector3(0, 0, -20));
    const CGeoRay straight(CMatVector3(1.5f, 0.0f, 10.0f), CMatVector3(0, 0, -20));
    // One resource file with the hits expected from each ray; a null message means that the log is
    // not checked.
    struct Case {
        const std::string* file;
        bool hitsBent, hitsStraight;
        const char* logged;
    };
    // With 7 records the mesh stays unskinned, so only the straight ray hits. With joint 9 the
    // forearm shrinks to x 0.45..0.55, y 0..0.5, and both rays miss.
    const Case cases[] = {{&good, true, false, nullptr},
                          {&few, false, true, "7 skin records for 8 picking vertices"},
                          // Half the forearm's weight is lost with joint 9: scaled towards the origin.
                          {&wrongJoint, false, false, "4 skin influences name no joint"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.file);
        CDrwAnimatedMeshFileNode node(*c.file, &scene);
        node.GetSkeletonInstance()->SetAnimationTree(&leaf);
        CDspView* view = display.display->CreateView("Update", -1, 0);
        // Update applies the animation tree set above; picking afterwards uses that pose.
        EXPECT_TRUE(node.Update(*view));
        view->Release();
        EXPECT_EQ(node.IntersectRay(down, 1.0f).hit != 0, c.hitsBent);
        EXPECT_EQ(node.IntersectRay(straight, 1.0f).hit != 0, c.hitsStraight);
        if (c.logged) {
            // The message appears once although the node has been picked twice by now.
            EXPECT_EQ(LogLinesWith(log, c.logged).size(), 1u);
        }
        // With the good file the same ray has just hit, so there the cleared flag alone causes the
        // miss.
        node.SetFlags(node.GetFlags() & ~CDrwNode::FlagPickable);
        EXPECT_FALSE(node.IntersectRay(down, 1.0f).hit);
    }
}
