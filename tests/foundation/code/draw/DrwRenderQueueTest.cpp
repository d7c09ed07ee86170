/*
 * Checks how a render queue turns scene nodes into sorted draw items and draw calls, against
 * doubles for the material, lights, terrain, atmosphere and scene. A test builds materials and
 * nodes through the fixture, and Run takes the nodes through Begin, AddEntry and Sort; the checks
 * then read the entries, contexts, records and sort items. Drawing comes after Sort, and the
 * material double logs each render call, so the log shows what was drawn and in which order.
 * Terrain and atmosphere stay null until a test switches them on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwMeshNode.h"
#include "DrwRenderQueue.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "IDrwAtmosphere.h"
#include "IDrwScene.h"
#include "SceDAQ.h"

// The render queue over the recording display: entries, buckets, sort order, draw calls, shadow maps, and
// the preparation steps against recording doubles of the terrain and the atmosphere.
namespace {

// Records every pass entry it is asked for (and draws nothing: no vertex elements).
class CTestMaterial : public CDspMaterial {
public:
    CTestMaterial(uint16_t type, std::vector<uint32_t> keys, std::vector<std::string>* log, std::string name)
        : m_Type(type), m_Log(log), m_Name(std::move(name)) {
        passCount = uint32_t(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) renderKeys[i] = keys[i];
    }
    // Writes one line such as "two color 1", with a suffix for a skinned context. Tests compare
    // whole lines, so the wording is part of what they expect.
    uint32_t RenderColor(CDspView&, const CDrwRenderContext& c, const CDspMaterialDynamicData*, uint32_t pass) override {
        m_Log->push_back(m_Name + " color " + std::to_string(pass) + (c.skinned ? " skinned" : ""));
        return 0;
    }
    uint32_t RenderNormals(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        m_Log->push_back(m_Name + " normals");
        return 0;
    }
    uint16_t GetMaterialType() const override { return m_Type; }

private:
    uint16_t m_Type;
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

CMatMatrix43 At(float x, float y, float z) {
    CMatMatrix43 m;
    m.t = {x, y, z};
    return m;
}

// A point light for the light gathering: adds itself with its colour's red as the marker.
class CTestLight : public CDrwNode {
public:
    // The tests use kind 2 for point lights and kind 1 for a light the queue has to pass over.
    CTestLight(float marker, int kind) : CDrwNode(nullptr), m_Marker(marker), m_Kind(kind) {}
    int GetLightKind() const override { return m_Kind; }
    void AddLightTo(CDrwRenderContext& context) const override {
        CDrwRenderContext::SPointLightParameters p;
        p.color[0] = m_Marker;
        context.AddPointLight(p, 0.0f);
    }

private:
    float m_Marker;
    int m_Kind;
};

// Visibility, height, light and colour queries answer with the public fields, whatever position is
// asked for. The probe lists are mutable because const queries still have to record where they
// were asked.
class CTestTerrain : public IDrwTerrain {
public:
    uint8_t visibility = 255;
    float height = 0.0f, shadowHeight = -1000.0f, light = 1.0f;
    CMatVector3 colour{1, 1, 1};
    mutable std::vector<CMatVector3> visibilityProbes, shadowProbes;
    uint8_t GetVisibility(const CMatVector3& p) const override {
        visibilityProbes.push_back(p);
        return visibility;
    }
    float GetHeight(const CMatVector3&) const override { return height; }
    float ShadowHeightAt(const CMatVector3& p) const override {
        shadowProbes.push_back(p);
        return shadowHeight;
    }
    float LightAt(const CMatVector3&) const override { return light; }
    CMatVector3 GetTerrainColor(const CMatVector3&) const override { return colour; }
    std::array<std::array<float, 4>, 2> GetLighting() const override { return {{{1, 2, 3, 0}, {4, 5, 6, 0}}}; }
};

// Returns constants, and GetScattering also records its vector, so a test can tell whether and
// along which direction it was asked. Its answers for linear colour and intensity base differ from
// the scene's atmosphere settings, which shows where a context took its values from.
class CTestAtmosphere : public IDrwAtmosphere {
public:
    mutable std::vector<CMatVector3> asked;
    CMatVector3 GetDirectLight(const CMatVector3&, float) const override { return {1, 1, 1}; }
    SDrwScattering GetFogAndSkyColour(const CMatVector3&) const override { return {}; }
    SDrwScattering GetScattering(const CMatVector3& v) const override {
        asked.push_back(v);
        return {{0.5f, 0.25f, 0.125f}, {0.1f, 0.2f, 0.3f}};
    }
    CMatVector3 EncodeColour(const CMatVector3& c) const override { return c; }
    std::array<float, 3> GetDistanceCoefficients() const override { return {0, 0, 0}; }
    std::array<float, 2> GetExposureFactors() const override { return {1, 1}; }
    CMatVector3 GetDirection() const override { return {0, 1, 0}; }
    float GetLightIntensity() const override { return 1; }
    CMatVector3 GetLightColour() const override { return {1, 1, 1}; }
    bool IsLinearColour() const override { return false; }
    float GetIntensityBase() const override { return 1; }
    float GetIntensity() const override { return 1; }
    float GetIntensityFactor() const override { return 1; }
};

class CTestScene : public IDrwScene {
public:
    CSceDAQ tree{6, CGeoAABox(-100, -100, -100, 1124, 60000, 1124)};
    CTestTerrain terrain;
    CTestAtmosphere atmosphere;
    SDrwLightingEnvironment environment;
    bool withTerrain = false, withAtmosphere = false;
    CSceDAQ& GetDAQ() override { return tree; }
    const IDrwTerrain* GetTerrain() const override { return withTerrain ? &terrain : nullptr; }
    const SDrwLightingEnvironment* GetLightingEnvironment() const override { return &environment; }
    const IDrwAtmosphere* GetAtmosphere() const override { return withAtmosphere ? &atmosphere : nullptr; }
    SDrwAtmosphereSettings GetAtmosphereSettings() const override { return {true, 2.0f, 3.0f, 0.5f}; }
};

class DrwRenderQueueTest : public testing::Test {
protected:
    void SetUp() override {
        view = display.display->CreateView("Queue", -1, 0);
        ASSERT_TRUE(view->Begin(1));
        queue = std::make_unique<CDrwRenderQueue>(view);
    }
    // Nodes go first because they were given plain pointers to the mesh, the materials and the
    // scene, and the queue goes before the view it was built on.
    void TearDown() override {
        nodes.clear();
        queue.reset();
        view->End();
        view->Release();
    }
    // Replaces the whole feature word and keeps the other display parameters. In these tests 0x2
    // turns on fog and 0x10 fog of war; the next Run picks the change up.
    void SetFeatures(uint32_t features) {
        CDspDisplayParameters p = display.display->GetDisplayParameters();
        p.features = features;
        display.display->ValidateDisplayParameters(p);
    }
    // The fixture owns the material. The raw pointer stays good as the list grows, since growth
    // moves the unique_ptrs and not the materials; the same holds for the references that Node
    // returns.
    CDspMaterial* Material(uint16_t type, std::vector<uint32_t> keys, const std::string& name) {
        materials.push_back(std::make_unique<CTestMaterial>(type, std::move(keys), &log, name));
        return materials.back().get();
    }
    // A mesh node of a unit box (−0.5..0.5) at (x, y, z).
    CDrwMeshNode& Node(CDspMaterial* material, float x, float y, float z) {
        nodes.push_back(std::make_unique<CDrwMeshNode>(&mesh, nullptr, material, &scene));
        nodes.back()->SetTransform(At(x, y, z));
        return static_cast<CDrwMeshNode&>(*nodes.back());
    }
    // Takes the nodes through one pass up to Sort, without drawing. Nodes with a parent are left
    // out because the queue reaches children by itself, starting from their root. The maximum
    // distance is the limit that nodes with FlagFade fade against.
    void Run(uint32_t passKind, float maximumDistance = 1000.0f) {
        queue->Begin(&scene, passKind);
        for (auto& n : nodes)
            if (!n->GetParent()) queue->AddEntry(*n);
        queue->Sort(maximumDistance);
    }
    // Swapping empties the log, so each call returns just the draws made since the one before.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    // Lists the pass codes in sorted order. A code divided by 0x400 gives the group and divided by
    // 0x100 the bucket, so 0x1500 is group 5, bucket 21.
    std::vector<uint16_t> Codes() const {
        std::vector<uint16_t> out;
        for (const CDrwSortItem& i : queue->GetSortItems()) out.push_back(i.passCode);
        return out;
    }

    CTestRecordingDisplay display{0x300, 0x300};
    CDspView* view = nullptr;
    std::unique_ptr<CDrwRenderQueue> queue;
    CTestScene scene;
    CDspMesh mesh;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<CDspMaterial>> materials;
    std::vector<std::unique_ptr<CDrwNode>> nodes;
};

}  // namespace

TEST(DspMaterialDynamicData, ZeroedIntegersAndMagentaColour) {
    CDspMaterialDynamicData data(2, 3);
    EXPECT_EQ(data.vectorCount, 2u);
    ASSERT_EQ(data.integerCount, 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(data.integers[i], 0u);
    EXPECT_EQ(data.primitiveCount, -1);
    EXPECT_EQ(std::vector<float>(data.color, data.color + 4), (std::vector<float>{1, 0, 1, 1}));
    data.SetInteger1(7);
    const float v[4] = {1, 2, 3, 4};
    data.SetVector0(v);
    EXPECT_EQ(data.integers[1], 7u);
    EXPECT_EQ(data.vectors[0][3], 4.0f);
    CDspMaterialDynamicData none;
    none.SetInteger0(1);  // no storage: ignored
    none.SetVector0(v);
}

// The last two nodes each fail one condition: one is not visible, and the other's mask 0x2 does
// not admit pass kind 1. Both still count as offered but get no entry, context, record or sort
// item.
TEST_F(DrwRenderQueueTest, EntriesNeedVisibilityAndAMatchingPassMask) {
    CDspMaterial* m = Material(1, {0x100}, "m");
    Node(m, 0, 0, 10);
    // Since C++17 the call to Node is complete before the argument is evaluated, so nodes.back()
    // is already the node whose flags are being set.
    Node(m, 0, 0, 20).SetFlags(nodes.back()->GetFlags() & ~CDrwNode::FlagVisible);
    Node(m, 0, 0, 30).SetPassMask(0x2);
    Run(1);
    const CDrwRenderQueue::SStatistics s = queue->GetStatistics();
    EXPECT_EQ(s.nodesOffered, 3u);
    EXPECT_EQ(queue->GetEntries().size(), 1u);
    EXPECT_EQ(s.renderContexts, 1u);
    EXPECT_EQ(s.drawRecords, 1u);
    EXPECT_EQ(s.sortItems, 1u);
    EXPECT_EQ(queue->GetState(), 2u);
}

// Half opacity takes the opaque pass out of group 0 and into group 5: 0x100 + 5 · 0x400 = 0x1500.
// The material whose own key already lies in group 5 keeps its code.
TEST_F(DrwRenderQueueTest, TransparencyMovesOpaquePassesAndFlipsDepths) {
    CDspMaterial* opaque = Material(1, {0x100}, "opaque");
    CDspMaterial* far2near = Material(1, {0x1400}, "native");
    Node(opaque, 0, 0, 10).SetOpacity(0.5f);
    Node(far2near, 0, 0, 20);
    for (auto& n : nodes) n->UpdateFrame(*view);
    Run(1);
    ASSERT_EQ(queue->GetSortItems().size(), 2u);
    // Sorted: the native item (negative depth) and the moved one share group 5.
    const CDrwSortItem& native = queue->GetSortItems()[0];
    const CDrwSortItem& moved = queue->GetSortItems()[1];
    EXPECT_EQ(native.passCode, 0x1400);
    // The depth is the centre's 20 plus the half extent 0.5, negated so that an ascending sort
    // puts far items first. Between these two items the code decides, before depth is looked at.
    EXPECT_FLOAT_EQ(native.depth, -20.5f);
    EXPECT_EQ(moved.passCode, 0x1500);  // same bucket bits, group 5
    EXPECT_FLOAT_EQ(moved.depth, 10.5f);
    EXPECT_EQ(queue->GetGroupMask(), 1u << 5);
    // The bounds use the sphere round the unit box, radius √3 / 2 or about 0.866, so they run from
    // about 9.13 to 20.87.
    EXPECT_FLOAT_EQ(queue->GetNearBound(), 10.0f - std::sqrt(3.0f) / 2);
    EXPECT_FLOAT_EQ(queue->GetFarBound(), 20.0f + std::sqrt(3.0f) / 2);
}

// Four nodes give five sort items, since the two-pass material yields one for each pass. Within
// code 0x0200, material type 3 goes before type 7 even though one node of type 7 is nearer; depth
// decides only between the two nodes of type 7.
TEST_F(DrwRenderQueueTest, SortByCodeThenMaterialThenDepthAndBucketStarts) {
    CDspMaterial* a = Material(7, {0x0200}, "a");
    CDspMaterial* b = Material(3, {0x0200}, "b");
    CDspMaterial* two = Material(9, {0x0000, 0x0C00}, "two");
    Node(a, 0, 0, 30);
    Node(b, 0, 0, 20);
    Node(a, 0, 0, 10);
    Node(two, 0, 0, 40);
    Run(1);
    EXPECT_EQ(Codes(), (std::vector<uint16_t>{0x0000, 0x0200, 0x0200, 0x0200, 0x0C00}));
    std::vector<std::string> order;
    queue->DrawAll();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"two color 0", "b color 0", "a color 0", "a color 0", "two color 1"}));
    const auto& items = queue->GetSortItems();
    EXPECT_LT(items[2].depth, items[3].depth);
    // Bucket k holds [start[k], start[k + 1]).
    const uint32_t expected[] = {0, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5};
    // Code 0x0200 falls into bucket 2, which runs from start 1 to start 4. The empty buckets 3 to
    // 11 repeat 4, and 0x0C00 in bucket 12 brings the next start to 5, where it stays up to index
    // 36, the end of the last bucket.
    for (uint32_t k = 0; k < 14; ++k) EXPECT_EQ(queue->GetBucketStart(k), expected[k]) << k;
    EXPECT_EQ(queue->GetBucketStart(36), 5u);
    queue->DrawBuckets(1, 0x200, 0x300);
    EXPECT_EQ(TakeLog().size(), 3u);
    queue->DrawBuckets(1, 0x300, 0x200);  // reversed: nothing
    EXPECT_TRUE(TakeLog().empty());

    // An empty queue: every start 0, nothing drawn; nothing is drawn before Sort either.
    queue->Begin(&scene, 1);
    queue->DrawAll();
    queue->Sort(1000.0f);
    queue->DrawAll();
    EXPECT_TRUE(TakeLog().empty());
    for (uint32_t k = 0; k <= 36; ++k) EXPECT_EQ(queue->GetBucketStart(k), 0u);
}

// Render mask 0x80 takes the second node out of the draws with mask 1 and into the normals draws.
// The first node keeps its default mask, which answers to 1 and not to 0x80.
TEST_F(DrwRenderQueueTest, DrawCallsByMaskNormalsAndDepthLimit) {
    CDspMaterial* m = Material(1, {0x100}, "m");
    Node(m, 0, 0, 10);
    Node(m, 0, 0, 50).SetRenderMask(0x80);
    Run(1);
    queue->DrawBuckets(1, 0, 0x2400);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"m color 0"});
    EXPECT_EQ(view->GetPassKind(), 1u);
    queue->DrawBuckets(0x80, 0, 0x2400);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"m normals"});
    // A draw with mask 0x80 leaves the view on pass kind 96, so the test puts it back to 1 before
    // going on.
    EXPECT_EQ(view->GetPassKind(), 96u);
    view->SetPassKind(1);
    // The depth limit: 0 takes the pass's far bound (50.87), which keeps both; 20 keeps the near one.
    queue->DrawBucketsNear(0x81, 0, 0x2400, 0.0f);
    EXPECT_EQ(TakeLog().size(), 2u);
    EXPECT_EQ(view->GetPassKind(), 1u);
    queue->DrawBucketsNear(0x81, 0, 0x2400, 20.0f);
    EXPECT_EQ(TakeLog().size(), 1u);
}

// SetShadowMap comes after Run because it acts on the contexts which that run has built: context 0
// belongs to the receiver, context 1 to the other node.
TEST_F(DrwRenderQueueTest, ShadowMapsReachOnlyReceivers) {
    CDspMaterial* m = Material(1, {0x100}, "m");
    Node(m, 0, 0, 10).SetFlags(nodes.back()->GetFlags() | CDrwNode::FlagReceiveShadow);
    Node(m, 0, 0, 20);
    Run(1);
    float matrix[16] = {};
    matrix[0] = 2.0f;
    CDspTexture* texture = reinterpret_cast<CDspTexture*>(&matrix);  // only compared
    queue->SetShadowMap(texture, matrix);
    ASSERT_EQ(queue->GetContexts().size(), 2u);
    EXPECT_EQ(queue->GetContexts()[0].shadowTexture, texture);
    EXPECT_EQ(queue->GetContexts()[0].shadowMatrix[0], 2.0f);
    EXPECT_EQ(queue->GetContexts()[1].shadowTexture, nullptr);
}

// A node dropped for its visibility leaves its entry in place with a null node pointer, so the
// checks can read entry 0 in every case.
TEST_F(DrwRenderQueueTest, FogOfWarVisibility) {
    SetFeatures(0x11);
    scene.withTerrain = true;
    struct Case {
        const char* what;
        uint8_t visibility;
        uint32_t flags;
        bool drawn;
        uint32_t kept;
    };
    const Case cases[] = {
        {"unseen: raised to 80 and drawn", 50, 0, true, 80},
        {"bit 4 keeps its true value, dropped below 32", 20, CDrwNode::FlagTrueVisibility, false, 20},
        {"bit 4 at 40 is drawn", 40, CDrwNode::FlagTrueVisibility, true, 40},
        {"bit 3 hides below 128", 127, CDrwNode::FlagHideInFog, false, 127},
        {"bit 3 at 128 is drawn", 128, CDrwNode::FlagHideInFog, true, 128},
    };
    CDspMaterial* m = Material(1, {0x100}, "m");
    for (const Case& c : cases) {
        nodes.clear();
        CDrwMeshNode& node = Node(m, 1, 2, 3);
        // 0x18 covers bits 3 and 4, so each case starts with both flags off and sets at most one.
        node.SetFlags((node.GetFlags() & ~0x18u) | c.flags);
        node.SetLocatorOffset({0, 0, 1});
        // Replaces the placement made by Node. The offset (0, 0, 1) picks out the third row, (1,
        // 0, 0), and adding the translation (1, 2, 3) gives the expected probe at (2, 2, 3).
        node.SetTransform([] {
            CMatMatrix43 turn;  // a quarter turn: the locator offset z becomes x
            turn.SetRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
            turn.t = {1, 2, 3};
            return turn;
        }());
        scene.terrain.visibility = c.visibility;
        scene.terrain.visibilityProbes.clear();
        Run(1);
        EXPECT_EQ(queue->GetEntries()[0].node != nullptr, c.drawn) << c.what;
        EXPECT_EQ(queue->GetEntries()[0].visibility, c.kept) << c.what;
        ASSERT_EQ(scene.terrain.visibilityProbes.size(), 1u);
        EXPECT_EQ(scene.terrain.visibilityProbes[0], CMatVector3(2, 2, 3)) << c.what;
    }
    // Without the fog-of-war feature every entry sees 255.
    SetFeatures(0x1);
    // The terrain still answers 128 from the last case, so 255 shows that its answer is not used.
    Run(1);
    EXPECT_EQ(queue->GetEntries()[0].visibility, 255u);
}

// Two branches hang below holder: own with sharer under it, and hidden with one more node under
// it. Only holder is in the fixture's list, so the queue has to find the others by walking down.
TEST_F(DrwRenderQueueTest, ExpansionAndSharedContexts) {
    CDspMaterial* m = Material(1, {0x100}, "m");
    CDrwMeshNode& holder = Node(m, 0, 0, 10);
    holder.SetFlags(holder.GetFlags() & ~CDrwNode::FlagOwnEntry);  // walks its children, draws nothing
    auto* own = new CDrwMeshNode(&mesh, nullptr, m, &scene, std::make_unique<CDrwNodeLinkDefault>(&holder, CMatVector3{}));
    auto* hidden = new CDrwMeshNode(&mesh, nullptr, m, &scene, std::make_unique<CDrwNodeLinkDefault>(&holder, CMatVector3{}));
    hidden->SetFlags(hidden->GetFlags() & ~CDrwNode::FlagVisible);
    new CDrwMeshNode(&mesh, nullptr, m, &scene, std::make_unique<CDrwNodeLinkDefault>(hidden, CMatVector3{}));
    auto* sharer = new CDrwMeshNode(&mesh, nullptr, m, &scene, std::make_unique<CDrwNodeLinkDefault>(own, CMatVector3{}));
    sharer->SetFlags(sharer->GetFlags() | CDrwNode::FlagShareContext);
    Run(1);
    const auto& entries = queue->GetEntries();
    ASSERT_EQ(entries.size(), 3u);  // the holder (cleared), own, sharer; nothing below the hidden child
    EXPECT_EQ(entries[0].node, nullptr);
    EXPECT_EQ(entries[1].node, own);
    EXPECT_EQ(entries[2].node, sharer);
    EXPECT_EQ(entries[1].parentEntry, 0);
    // The parent entry is the one the walk began from, not that of the direct parent: sharer hangs
    // below own, yet points to entry 0.
    EXPECT_EQ(entries[2].parentEntry, 0);
    // The sharer's parent entry is the holder's, which draws nothing and so has no context to share.
    EXPECT_EQ(queue->GetContexts().size(), 2u);
    EXPECT_EQ(entries[2].contextIndex, 1u);
    EXPECT_EQ(queue->GetRecords().size(), 2u);

    // A drawn holder shares its context with the sharer.
    holder.SetFlags(holder.GetFlags() | CDrwNode::FlagOwnEntry);
    Run(1);
    ASSERT_EQ(queue->GetEntries().size(), 3u);
    // Context 0 now serves holder and sharer and context 1 serves own, while each of the three
    // nodes still gets its own draw record.
    EXPECT_EQ(queue->GetContexts().size(), 2u);
    EXPECT_EQ(queue->GetEntries()[2].contextIndex, queue->GetEntries()[0].contextIndex);
    EXPECT_EQ(queue->GetRecords().size(), 3u);
}

TEST_F(DrwRenderQueueTest, PointLightsAboveVisibility127UpToTheDetailCap) {
    SetFeatures(0x11);
    scene.withTerrain = true;
    std::vector<std::unique_ptr<CTestLight>> lights;
    for (int i = 0; i < 10; ++i) {
        // Light i carries marker i + 1. The light of kind 1 still uses up one of the eight places,
        // which leaves 8 - 1 = 7 point lights.
        lights.push_back(std::make_unique<CTestLight>(float(i + 1), i == 0 ? 1 : 2));
        scene.tree.AddElement(lights.back().get(), 1, CGeoAABox(0, 0, 9, 1, 1, 11));
    }
    CDspMaterial* m = Material(1, {0x100, 0x1800}, "m");
    Node(m, 0, 0, 10);
    struct Case {
        const char* what;
        uint8_t visibility;
        bool gather;
        uint32_t count;
    };
    // Eight are looked at; the first is no point light.
    const Case cases[] = {{"visible", 128, true, 7}, {"half visible", 127, true, 0}, {"gathering off", 255, false, 0}};
    // At visibility 127 the node is still drawn but gathers no lights. Seven lights turn the codes
    // into 0x107 and 0x1807: the count sits in the low bits and leaves group and bucket as they
    // were.
    for (const Case& c : cases) {
        scene.terrain.visibility = c.visibility;
        queue->SetGatherPointLights(c.gather);
        Run(1);
        ASSERT_EQ(queue->GetContexts().size(), 1u);
        EXPECT_EQ(queue->GetContexts()[0].pointLightCount, c.count) << c.what;
        // The count selects the variant of groups 0 to 2 and 6, not of others.
        EXPECT_EQ(Codes(), (std::vector<uint16_t>{uint16_t(0x100 | c.count), uint16_t(0x1800 | c.count)})) << c.what;
    }
    // The first point light in the context is the second light added, with marker 2. Its red
    // arrives raised to the power 2.2, about 4.59.
    EXPECT_FLOAT_EQ(std::pow(2.0f, 2.2f), [&] {
        queue->SetGatherPointLights(true);
        scene.terrain.visibility = 255;
        Run(1);
        return queue->GetContexts()[0].pointLights[0].values[4];
    }());
}

// Builds the queue without a view, which is enough because nothing is drawn. Five point lights are
// in reach, and the detail cap of 2 limits the context to two of them.
TEST(DrwRenderQueueLights, TwoBelowPixelShader2) {
    CTestRecordingDisplay display(0x300, 0x104);
    ASSERT_EQ(display.display->GetDetailCap(), 2u);
    CTestScene scene;
    std::vector<std::unique_ptr<CTestLight>> lights;
    for (int i = 0; i < 5; ++i) {
        lights.push_back(std::make_unique<CTestLight>(1.0f, 2));
        scene.tree.AddElement(lights.back().get(), 1, CGeoAABox(0, 0, 0, 1, 1, 1));
    }
    CDrwNode node(&scene);
    node.SetFlags(node.GetFlags() | CDrwNode::FlagOwnEntry);
    CDrwRenderQueue queue(nullptr);
    queue.Begin(&scene, 1);
    queue.AddEntry(node);
    queue.Sort(100.0f);
    EXPECT_EQ(queue.GetContexts()[0].pointLightCount, 2u);
}

// Takes one node through four set-ups: shading with ground light, ground light off, fog with
// scattering, and a shadow pass. Features, flags and terrain values carry over from block to
// block, so their order matters.
TEST_F(DrwRenderQueueTest, TerrainShadowGroundLightAndAtmosphere) {
    SetFeatures(0x1);
    scene.withTerrain = true;
    scene.withAtmosphere = true;
    // The object block starts from these rows. The zero fourth row makes added ground light show,
    // and y = 1 in the first row keeps the factor max(0, y) at 1.
    const float record[4][3] = {{0, 1, 0}, {1, 2, 4}, {1, 1, 1}, {0, 0, 0}};
    std::copy(&record[0][0], &record[0][0] + 12, &scene.environment.lightRecord[0][0]);
    CDspMaterial* m = Material(1, {0x100}, "m");
    CDrwMeshNode& node = Node(m, 0, 0.5f, 10);  // box y 0..1, centre (0, 0.5, 10)
    node.SetFlags(node.GetFlags() | CDrwNode::FlagTerrainShadow | CDrwNode::FlagGroundLight);
    // Mid-height at the shadow height: g = max(clamp(0), 0.5) = 0.5, m = 1.0, so w = 0.5.
    scene.terrain.shadowHeight = 1.0f;
    scene.terrain.light = 0.5f;
    scene.terrain.colour = {1.0f, 0.5f, 2.0f};
    Run(1);
    // Good for the first run only. Each Run builds the contexts anew, so later checks fetch them
    // again.
    const CDrwRenderContext& c = queue->GetContexts()[0];
    EXPECT_FLOAT_EQ(c.objectBlock[1][0], 0.25f);
    EXPECT_FLOAT_EQ(c.objectBlock[1][2], 1.0f);
    // Row 4 = k² · (row 3 + row 2) · max(0, row 1's y) · L · 0.8, with row 2 already shaded.
    EXPECT_FLOAT_EQ(c.objectBlock[3][0], 1.0f * 1.25f * 0.4f);
    // Shading has scaled the second row by 0.25, so its 2 is now 0.5. With colour 0.5 and light
    // 0.5 this gives 0.5² · (1 + 0.5) · 1 · 0.5 · 0.8 = 0.15.
    EXPECT_FLOAT_EQ(c.objectBlock[3][1], 0.25f * 1.5f * 0.4f);
    EXPECT_FLOAT_EQ(c.objectBlock[3][2], 4.0f * 2.0f * 0.4f);
    EXPECT_EQ(c.lightingVectors[1][2], 6.0f);
    // The atmosphere's values; fog off: the colour factor is tinted by visibility 255 (1).
    EXPECT_TRUE(c.linearColor);
    // The base comes from the scene's atmosphere settings; the atmosphere double itself answers 1.
    EXPECT_EQ(c.intensityBase, 2.0f);
    EXPECT_EQ(c.intensityScale, 1.5f);
    EXPECT_EQ(c.colorFactor[0], 1.0f);
    EXPECT_TRUE(scene.atmosphere.asked.empty());

    // The ground-light step can be switched off; fully lit above s / 2.
    queue->SetGroundLightDisabled(true);
    scene.terrain.shadowHeight = 0.7f;
    Run(1);
    EXPECT_FLOAT_EQ(queue->GetContexts()[0].objectBlock[1][0], 1.0f);
    EXPECT_FLOAT_EQ(queue->GetContexts()[0].objectBlock[3][0], 0.0f);

    // Fog on: scattering objects ask the atmosphere along the eye-relative centre.
    SetFeatures(0x3);
    node.SetFlags(node.GetFlags() | CDrwNode::FlagScattering);
    Run(1);
    ASSERT_EQ(scene.atmosphere.asked.size(), 1u);
    // The eye is at the origin here, so the eye-relative centre equals the world centre.
    EXPECT_EQ(scene.atmosphere.asked[0], CMatVector3(0, 0.5f, 10));
    EXPECT_EQ(queue->GetContexts()[0].colorFactor[1], 0.25f);
    EXPECT_EQ(queue->GetContexts()[0].colorFactor[3], 1.0f);

    // Shadow-map passes get the node's opacity and nothing else.
    Run(CDrwRenderQueue::kPassShadowB);
    // A 0 in place of the lit value, and no second scattering request, show that this pass skips
    // both lighting and fog.
    EXPECT_EQ(queue->GetContexts()[0].objectBlock[1][0], 0.0f);
    EXPECT_EQ(scene.atmosphere.asked.size(), 1u);
}

// With the limit at 9.75, the box is cut 0.25 behind its near side, half of its half extent, and
// gets opacity 0.5. The point has no extent to fade over, so it jumps from 1 at limit 9.75 to 0 at
// limit 9.5.
TEST_F(DrwRenderQueueTest, DistanceFade) {
    CDspMaterial* m = Material(1, {0x100}, "m");
    CDrwMeshNode& box = Node(m, 0, 0, 10);  // depth 10, half extent 0.5: near 9.5
    box.SetFlags(box.GetFlags() | CDrwNode::FlagFade);
    CDrwNode& point = *nodes.emplace_back(std::make_unique<CDrwNode>(&scene));
    // The plain node needs FlagOwnEntry to get a context. It has no material and so adds no sort
    // item, which is why the last check sees a single code.
    point.SetFlags(point.GetFlags() | CDrwNode::FlagFade | CDrwNode::FlagOwnEntry);
    point.SetTransform(At(0, 0, 9.75f));  // a point box: h = 0, at D
    Run(1, 9.75f);
    EXPECT_FLOAT_EQ(queue->GetContexts()[0].opacity, 0.5f);
    EXPECT_EQ(queue->GetContexts()[1].opacity, 1.0f);
    Run(1, 9.5f);
    EXPECT_EQ(queue->GetContexts()[1].opacity, 0.0f);
    // Faded below 1: the opaque pass moves to group 5.
    EXPECT_EQ(Codes(), std::vector<uint16_t>{0x1500});
}
