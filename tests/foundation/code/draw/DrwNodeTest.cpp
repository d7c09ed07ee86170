#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DrwMeshNode.h"
#include "DrwNode.h"
#include "DrwResource.h"
#include "DrwResourcePool.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FmtMaterialRecord.h"
#include "GeoMesh.h"
#include "TestTempDir.h"

// Draw nodes: links and world transforms, volumes, the per-frame update and picking.
namespace {

CMatMatrix43 Translation(float x, float y, float z) {
    CMatMatrix43 m;
    m.t = {x, y, z};
    return m;
}

// A quarter turn about y (x goes to −z) scaled by s, then moved.
CMatMatrix43 TurnY(float s, const CMatVector3& t) {
    CMatMatrix43 m;
    m.SetRows({0, 0, -s}, {0, s, 0}, {s, 0, 0});
    m.t = t;
    return m;
}

void ExpectNear(const CMatVector3& a, const CMatVector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

std::unique_ptr<CDrwNodeLink> Default(CDrwNode& parent, const CMatVector3& offset = {}) {
    return std::make_unique<CDrwNodeLinkDefault>(&parent, offset);
}

// A linked node belongs to its parent: hand it over and keep a plain pointer.
template <class T, class... A>
T* Child(A&&... args) {
    return new T(std::forward<A>(args)...);
}

// Two triangles of the square [−1, 1]² at z = 0, facing −z (hit by rays going +z).
CGeoMesh Square() {
    CGeoMesh mesh;
    mesh.GetVertices() = {{-1, -1, 0, 0}, {-1, 1, 0, 0}, {1, 1, 0, 0}, {1, -1, 0, 0}};
    mesh.GetIndices() = {0, 1, 2, 2, 3, 0};
    return mesh;
}

float Parameter(const CGeoRayHit& h) { return h.numerator / h.denominator; }

}  // namespace

TEST(DrwNode, RootDefaultsAndPointVolumes) {
    CDrwNode root(nullptr);
    EXPECT_EQ(root.GetFlags(), 0x13C5u);
    EXPECT_EQ(root.GetPassMask(), 0xFFFFFFFFu);
    EXPECT_EQ(root.GetRenderMask(), 1u);
    EXPECT_EQ(root.GetWorldTransform(), CMatMatrix43());
    EXPECT_EQ(root.GetFrameStamp(), ~uint64_t(0));
    for (CDrwVolumes::EType kind : {CDrwVolumes::Draw, CDrwVolumes::Position}) {
        ASSERT_TRUE(root.GetVolumes().IsSet(kind));
        EXPECT_EQ(root.GetVolumes().GetBBox(kind), CGeoAABox());
    }
    EXPECT_FALSE(root.GetVolumes().IsSet(CDrwVolumes::Light));

    // A clone keeps transforms, volumes and the flag block but no link and no children, stamp 0.
    root.SetTransform(Translation(1, 2, 3));
    root.SetFlags(0x7);
    root.SetSecondFactor(0.5f);
    Child<CDrwNode>(nullptr, Default(root));
    const std::unique_ptr<CDrwNode> clone = root.Clone();
    EXPECT_EQ(clone->GetWorldTransform(), root.GetWorldTransform());
    EXPECT_EQ(clone->GetFlags(), 0x7u | CDrwNode::FlagFactorsChanged);
    EXPECT_EQ(clone->GetSecondFactor(), 1.0f);
    EXPECT_TRUE(clone->GetChildren().empty());
    EXPECT_EQ(clone->GetFrameStamp(), 0u);
    EXPECT_EQ(clone->GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(1, 2, 3, 1, 2, 3));
}

TEST(DrwNode, LinksCombineTheParentsTransform) {
    CDrwNode parent(nullptr);
    parent.SetTransform(TurnY(2.0f, {10, 0, 0}));
    CDrwNode* plain = Child<CDrwNode>(nullptr, Default(parent, {1, 0, 0}));
    CDrwNode* follower = Child<CDrwNode>(nullptr, std::make_unique<CDrwNodeTranslationLink>(&parent, CMatVector3{1, 0, 0}));
    const CMatMatrix43 local = Translation(0, 1, 0);
    plain->SetTransform(local);
    follower->SetTransform(local);

    // (L.t + o)·P.R + P.t = (1, 1, 0)·R + (10, 0, 0) = (10, 2, −2).
    ExpectNear(plain->GetWorldTransform().t, {10, 2, -2}, "default link translation");
    ExpectNear(follower->GetWorldTransform().t, {10, 2, -2}, "translation link translation");
    ExpectNear(plain->GetWorldTransform().GetRow(0), {0, 0, -2}, "default link turns and scales");
    ExpectNear(follower->GetWorldTransform().GetRow(0), {1, 0, 0}, "translation link keeps its rotation");
    // The parent's volumes enclose its children's positions.
    const CGeoAABox box = parent.GetVolumes().GetBBox(CDrwVolumes::Draw);
    EXPECT_EQ(box, CGeoAABox(10, 0, -2, 10, 2, 0));
}

TEST(DrwNode, AttachDetachAndReparent) {
    CDrwNode a(nullptr), b(nullptr);
    a.SetTransform(Translation(5, 0, 0));
    CDrwNode* first = Child<CDrwNode>(nullptr, Default(a));
    CDrwNode* second = Child<CDrwNode>(nullptr, Default(a));
    EXPECT_EQ(a.GetChildren(), (std::vector<CDrwNode*>{first, second}));
    EXPECT_EQ(first->GetWorldTransform().t, CMatVector3(5, 0, 0));

    // Re-parenting removes the node from the old array and appends it to the new one.
    first->SetLink(Default(b));
    EXPECT_EQ(a.GetChildren(), (std::vector<CDrwNode*>{second}));
    EXPECT_EQ(b.GetChildren(), (std::vector<CDrwNode*>{first}));
    EXPECT_EQ(first->GetParent(), &b);

    // Detaching: world = local; the node is the caller's again.
    second->SetTransform(Translation(0, 1, 0));
    second->SetLink(nullptr);
    std::unique_ptr<CDrwNode> owned(second);
    EXPECT_TRUE(a.GetChildren().empty());
    EXPECT_EQ(second->GetWorldTransform(), Translation(0, 1, 0));

    // Destroying a child takes it out of its parent's array; destroying a parent destroys its children.
    CDrwNode* grandchild = Child<CDrwNode>(nullptr, Default(*first));
    delete grandchild;
    EXPECT_TRUE(first->GetChildren().empty());
    auto parent = std::make_unique<CDrwNode>(nullptr);
    Child<CDrwNode>(nullptr, Default(*Child<CDrwNode>(nullptr, Default(*parent))));
    parent.reset();  // the sanitizer sees leaks or double frees
}

TEST(DrwNode, DeepSetTransformRefreshesTheTopmostVolumes) {
    CDrwNode top(nullptr);
    CDrwNode* middle = Child<CDrwNode>(nullptr, Default(top, {1, 0, 0}));
    CDrwNode* leaf = Child<CDrwNode>(nullptr, Default(*middle));
    leaf->SetTransform(Translation(0, 0, 7));
    EXPECT_EQ(top.GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(0, 0, 0, 1, 0, 7));
    EXPECT_EQ(middle->GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(1, 0, 0, 1, 0, 7));
    leaf->SetTransform(Translation(0, -3, 0));
    EXPECT_EQ(top.GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(0, -3, 0, 1, 0, 0));
}

namespace {
// Removes itself from its parent on its first update.
class CLeavingNode : public CDrwNode {
public:
    using CDrwNode::CDrwNode;
    bool Update(CDspView&) override {
        ++updates;
        SetLink(nullptr);
        delete this;
        return false;
    }
    static inline int updates = 0;
};
}  // namespace

TEST(DrwNode, UpdateFrameInheritsFactorsOncePerFrame) {
    CTestRecordingDisplay display(0x300, 0x300);
    CDspView* view = display.display->CreateView("Nodes", -1, 0);
    {
        CDrwNode root(nullptr);
        root.SetOpacity(0.5f);
        CDrwNode* child = Child<CDrwNode>(nullptr, Default(root));
        Child<CLeavingNode>(nullptr, Default(root));
        CDrwNode* last = Child<CDrwNode>(nullptr, Default(root));
        child->SetOpacity(0.5f);
        child->SetSecondFactor(4.0f);
        root.SetTransform(Translation(1, 0, 0));
        EXPECT_TRUE(root.UpdateFrame(*view));
        EXPECT_EQ(CLeavingNode::updates, 1);
        EXPECT_EQ(root.GetChildren(), (std::vector<CDrwNode*>{child, last}));
        EXPECT_EQ(child->GetEffectiveOpacity(), 0.25f);
        EXPECT_EQ(last->GetEffectiveOpacity(), 0.5f);
        EXPECT_EQ(child->GetEffectiveSecondFactor(), 4.0f);
        EXPECT_EQ(child->GetFlags() & CDrwNode::FlagFactorsChanged, 0u);
        EXPECT_EQ(child->GetFrameStamp(), display.display->GetFrameCount());
        // Already updated in this frame: nothing changes.
        child->SetOpacity(1.0f);
        EXPECT_TRUE(root.UpdateFrame(*view));
        EXPECT_EQ(child->GetEffectiveOpacity(), 0.25f);
    }
    view->Release();
}

TEST(DrwNode, PickingRules) {
    const CGeoMesh square = Square();
    CDspMesh mesh;
    struct Case {
        const char* what;
        uint32_t parentFlags;
        bool parentIsMesh;
        CGeoRay ray;
        float tolerance;
        int hit;
        float parameter;
    };
    // Parent at the origin (a mesh node with the square, or a plain node); child mesh node at z = 10 moved
    // by x + 5 (its square covers x 4..6). Rays go +z.
    const Case cases[] = {
        {"plain parent finds the child", 0x101, false, {{5, 0, 0}, {0, 0, 20}}, 1.0f, 1, 0.5f},
        {"plain parent without 0x001", 0x100, false, {{5, 0, 0}, {0, 0, 20}}, 1.0f, 0, 0},
        {"plain parent without 0x100", 0x001, false, {{5, 0, 0}, {0, 0, 20}}, 1.0f, 0, 0},
        {"mesh parent hits its own square first", 0x101, true, {{0, 0, -10}, {0, 0, 40}}, 1.0f, 1, 0.25f},
        {"mesh parent without 0x100", 0x001, true, {{0, 0, -10}, {0, 0, 40}}, 1.0f, 0, 0},
        {"mesh parent without 0x001 still tests its own", 0x100, true, {{0, 0, -10}, {0, 0, 40}}, 1.0f, 1, 0.25f},
        {"... but not its children", 0x100, true, {{5, 0, 0}, {0, 0, 20}}, 1.0f, 0, 0},
        {"back side is not hit", 0x101, true, {{0, 0, 5}, {0, 0, -10}}, 1.0f, 0, 0},
        {"hit past the segment end", 0x101, true, {{0, 0, -10}, {0, 0, 5}}, 1.0f, 0, 0},
        {"just beside an edge near a corner misses exactly", 0x101, true, {{1.05f, 0.9f, -10}, {0, 0, 20}}, 1.0f, 0, 0},
        {"... and hits with a cone of tolerance 0.99", 0x101, true, {{1.05f, 0.9f, -10}, {0, 0, 20}}, 0.99f, 1, 0.5f},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDrwNode> parent;
        if (c.parentIsMesh)
            parent = std::make_unique<CDrwMeshNode>(&mesh, &square, nullptr, nullptr);
        else
            parent = std::make_unique<CDrwNode>(nullptr);
        parent->SetFlags(c.parentFlags | (parent->GetFlags() & ~0x101u));
        CDrwMeshNode* child = Child<CDrwMeshNode>(&mesh, &square, nullptr, nullptr, Default(*parent));
        child->SetTransform(Translation(5, 0, 10));
        const CGeoRayHit h = parent->IntersectRay(c.ray, c.tolerance);
        EXPECT_EQ(h.hit, c.hit) << c.what;
        if (c.hit && h.hit) {
            EXPECT_NEAR(Parameter(h), c.parameter, 1e-3f) << c.what;
        }
    }

    // A turned and scaled node is picked in its own frame; a mesh node without a picking mesh reports nothing.
    CDrwMeshNode turned(&mesh, &square, nullptr, nullptr);
    turned.SetTransform(TurnY(2.0f, {0, 0, 0}));  // the square lies in x = 0 over y, z in −2..2; local +z is +x
    const CGeoRayHit side = turned.IntersectRay({{-10, 1, 1}, {20, 0, 0}}, 1.0f);
    EXPECT_EQ(turned.IntersectRay({{10, 1, 1}, {-20, 0, 0}}, 1.0f).hit, 0);
    EXPECT_EQ(side.hit, 1);
    EXPECT_NEAR(Parameter(side), 0.5f, 1e-4f);
    CDrwMeshNode blind(&mesh, nullptr, nullptr, nullptr);
    Child<CDrwMeshNode>(&mesh, &square, nullptr, nullptr, Default(blind));
    EXPECT_EQ(blind.IntersectRay({{0, 0, -10}, {0, 0, 40}}, 1.0f).hit, 0);
}

TEST(DrwNode, MeshNodesTakeTheirBoxes) {
    CDspMesh mesh;
    mesh.SetBox(CGeoAABox(0, 0, 0, 1, 2, 3));
    CDrwMeshNode node(&mesh, nullptr, nullptr, nullptr);
    EXPECT_EQ(node.GetFlags(), 0x13C5u | 0x10E2u);
    node.SetTransform(TurnY(1.0f, {10, 0, 0}));
    // x → −z, z → x: x 10..13, z −1..0.
    for (CDrwVolumes::EType kind : {CDrwVolumes::Draw, CDrwVolumes::Position})
        EXPECT_EQ(node.GetVolumes().GetBBox(kind), CGeoAABox(10, 0, -1, 13, 2, 0));

    // A resource node copies the resource's locator offset and takes the mesh file's box; one from the pool
    // gives the resource back when destroyed.
    CTestRecordingDisplay display(0x300, 0x300);
    TestTempDir dir;
    FmtMaterialRecord material;
    material.typeCode = 0xF8F0;
    FmtMeshFile file;
    file.box = {-1, 0, -1, 1, 4, 1};
    file.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(material)}};
    FmtLocator anchor;
    anchor.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 3};
    anchor.type = 0x10000;
    dir.WriteFile("m.drs", FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}},
                                            {"CGdLocatorList", FmtLocatorListBlob(2, {anchor}), 0, {}}}));
    const std::string name = (dir / "m.drs").string();
    const CDrwResource resource(name, 0);
    CDrwMeshFileNode loaded(resource, nullptr);
    loaded.SetTransform(Translation(0, 1, 0));
    EXPECT_EQ(loaded.GetVolumes().GetBBox(CDrwVolumes::Draw), CGeoAABox(-1, 1, -1, 1, 5, 1));
    EXPECT_EQ(loaded.GetLocatorOffset(), CMatVector3(0, -2, 3));
    EXPECT_EQ(loaded.GetPooledResource(), nullptr);
    {
        CDrwMeshFileNode pooled(name, nullptr);
        EXPECT_EQ(CDrwResourcePool::GetInstance().GetReferenceCount(name), 1u);
        ASSERT_NE(pooled.GetMeshFile(), nullptr);
    }
    EXPECT_EQ(CDrwResourcePool::GetInstance().GetReferenceCount(name), 0u);
    CDrwResourcePool::DestroyTheInstance();
}
