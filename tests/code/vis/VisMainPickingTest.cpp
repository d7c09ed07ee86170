#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DspShaderTestKit.h"
#include "DspView.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoFrustum.h"
#include "GeoHeightField.h"
#include "GeoRay.h"
#include "GeoShapeIntersect.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "TestMessageBox.h"
#include "VisMainTestKit.h"
#include "VisTestBoxNode.h"
#include "VisTestClock.h"
#include "TestLookFrom.h"

// Picking by ray and selection by rectangle over the root's scene, with nodes standing in for the entity
// visuals: a box at the entity's position, picked by a ray test against that box.
namespace {

class PickNode : public CVisTestBoxNode {
public:
    PickNode(IDrwScene* scene, CGdEntity* entity) : CVisTestBoxNode(scene, entity, s_Height) {}
    static inline float s_Height = 14.0f;
};

void RegisterPickRows() {
    for (int i = 0; i < CVisMain::ROW_COUNT; ++i) {
        const auto row = static_cast<CVisMain::ENodeRow>(i);
        CVisMain::NodeCondition condition = nullptr;
        // Only the plain figure and object rows make nodes.
        if (row != CVisMain::ROW_FIGURE && row != CVisMain::ROW_OBJECT && CVisMain::GetRowCategory(row) <= 3)
            condition = [](CGdEntity&) { return false; };
        CVisMain::RegisterNodeRow(row, condition, [](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
            return new PickNode(context.scene, &entity);
        });
    }
}

class VisPickingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPickRows();
        logic = std::make_unique<VisTestLogType>(&trigger, true);
    }
    void TearDown() override {
        if (view) view->Release();
        root.reset();
        logic.reset();
    }
    // A round hill of height 20 around cell (60, 60), world (84, 84), falling by 1 per cell.
    static void RaiseHill() {
        CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (int row = 40; row <= 80; ++row)
            for (int column = 40; column <= 80; ++column) {
                const float d = std::hypot(float(column - 60), float(row - 60));
                grid.SetHeight({float(column), float(row)}, std::max(0.0f, 20.0f - d));
            }
        world.Commit(grid);
    }
    PickNode* Place(uint32_t category, float x, float z) {
        VisTestPlaced* entity = VisNewPlaced(category, x, z);
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
        return it == nodes.end() ? nullptr : static_cast<PickNode*>(it->second);
    }
    CVisMain& MakeRoot() {
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        return *root;
    }
    // The view looking from the eye at the point, 640 × 480.
    CDspView& LookFrom(const CMatVector3& eye, const CMatVector3& at) {
        if (!view) view = display.display->CreateView("Pick", -1, 0);
        TestLookFrom(*view, eye, at, float(1.0 / std::tan(0.4)), -1.0f);
        return *view;
    }
    // The node's pixel through the view's own view-projection matrix.
    static CMatVector2 PixelOf(const CDspView& v, const CMatVector3& p) {
        const CMatMatrix44 m = v.GetCamera().GetViewProjectionMatrix();
        float clip[4];
        for (int c = 0; c < 4; ++c) clip[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
        return {(clip[0] / clip[3] + 1.0f) * 320.0f, (1.0f - clip[1] / clip[3]) * 240.0f};
    }
    static std::vector<CVisNode*> Nodes(const CVisMain::SPickList& list) {
        std::vector<CVisNode*> out;
        for (const auto& entry : list) out.push_back(entry.second);
        return out;
    }

    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    CTestRecordingDisplay display{0x300, 0x300};
    VisTestTrigger trigger;
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
    CDspView* view = nullptr;
};

}  // namespace

TEST_F(VisPickingTest, PickingStopsTwoUnitsBehindTheTerrainAndAtAHundred) {
    RaiseHill();
    CVisMain& vis = MakeRoot();
    // The ray runs level at height 12 along z = 84 and meets the hill's flank near x = 72.8.
    const CGeoRay ray({20, 12, 84}, {10000, 0, 0});
    const CGeoHeightFieldHit ground = vis.IntersectTerrain(ray);
    ASSERT_EQ(ground.hit, 1);
    const float groundDistance = ground.point.x - 20.0f;
    PickNode* front = Place(1, 40, 84);
    PickNode* nearer = Place(3, 30, 84);
    PickNode* justBehind = Place(1, ground.point.x + 1.0f, 84);  // its face 0.5 past the hit
    PickNode* farBehind = Place(3, ground.point.x + 3.0f, 84);
    Place(1, 40, 90);  // off the ray
    ASSERT_TRUE(front && nearer && justBehind && farBehind);

    CVisMain::SPickList picked{{7.0f, nullptr}};  // replaced, not appended to
    EXPECT_EQ(&vis.PickEntities(picked, ray, true), &picked);
    ASSERT_EQ(Nodes(picked), (std::vector<CVisNode*>{nearer, front, justBehind}));
    EXPECT_FLOAT_EQ(picked[0].first, 9.5f);
    EXPECT_FLOAT_EQ(picked[1].first, 19.5f);
    EXPECT_NEAR(picked[2].first, groundDistance + 0.5f, 1e-3f);
    EXPECT_EQ(front->tolerances, (std::vector<float>{1.0f}));
    vis.PickEntities(picked, ray, false);
    EXPECT_LT(front->tolerances.back(), 1.0f);  // a loose pick widens the ray

    // Above the hill nothing stops the ray but the 100-unit limit.
    const CGeoRay high({0, 40, 10}, {0, 0, 5000});
    PickNode::s_Height = 60.0f;
    PickNode* at90 = Place(3, 0, 100.5f);
    PickNode* at110 = Place(3, 0, 120.5f);
    ASSERT_EQ(vis.IntersectTerrain(high).hit, 0);
    vis.PickEntities(picked, high, true);
    EXPECT_EQ(Nodes(picked), (std::vector<CVisNode*>{at90}));
    EXPECT_FLOAT_EQ(picked[0].first, 90.0f);
    EXPECT_TRUE(at110);
    PickNode::s_Height = 14.0f;
}

TEST_F(VisPickingTest, FadedHiddenAndUnboundedNodesAreNotPicked) {
    CVisMain& vis = MakeRoot();
    PickNode* object = Place(3, 20, 10);
    PickNode* figure = Place(1, 30, 10);
    PickNode* hidden = Place(3, 40, 10);
    PickNode* unbounded = Place(3, 50, 10);
    PickNode* plain = Place(3, 60, 10);
    ASSERT_TRUE(object && figure && hidden && unbounded && plain);
    CDspView& v = LookFrom({0, 30, 0}, {30, 0, 10});
    for (PickNode* n : {object, figure}) {
        n->SetOpacity(0.5f);
        n->UpdateFrame(v);
    }
    vis.SetCategoryHidden(3, true);
    for (PickNode* n : {object, unbounded, plain}) n->SetHidden(false);
    unbounded->SetRefined(false);

    const CGeoRay ray({0, 5, 10}, {1000, 0, 0});
    CVisMain::SPickList picked;
    vis.PickEntities(picked, ray, true);
    EXPECT_EQ(Nodes(picked), (std::vector<CVisNode*>{figure, plain}));

    // A hit with denominator 0 (an origin inside) is at distance 0, not 0 / 0.
    const CGeoRayHit inside{1, 0.0f, 0.0f};
    plain->forcedHit = &inside;
    vis.PickEntities(picked, ray, true);
    EXPECT_EQ(Nodes(picked), (std::vector<CVisNode*>{plain, figure}));
    EXPECT_EQ(picked[0].first, 0.0f);

    // A zero direction walks no cells.
    vis.PickEntities(picked, CGeoRay({0, 5, 10}, {0, 0, 0}), true);
    EXPECT_TRUE(picked.empty());
}

TEST_F(VisPickingTest, RectangleSelectsTheNodesWhoseProjectedBoxesOverlapIt) {
    PickNode::s_Height = 2.0f;
    CVisMain& vis = MakeRoot();
    vis.SetFarDistance(120.0f);
    PickNode* centre = Place(3, 50, 50);
    PickNode* behindIt = Place(1, 60, 60);
    PickNode* aside = Place(3, 50, 30);
    PickNode* hidden = Place(1, 45, 45);
    PickNode* unrefined = Place(3, 35, 48);
    PickNode* tooFar = Place(3, 150, 150);
    PickNode* behindCamera = Place(3, 0, 0);
    ASSERT_TRUE(centre && behindIt && aside && hidden && unrefined && tooFar && behindCamera);
    hidden->SetVisible(false);
    unrefined->SetRefined(false);
    CDspView& v = LookFrom({20, 30, 20}, {50, 1, 50});

    // Everything in view up to the far distance, nearest to the eye first.
    CVisMain::SPickList visible;
    vis.CollectVisibleNodes(visible, v.GetFrustum());
    const std::vector<CVisNode*> inView = Nodes(visible);
    EXPECT_EQ(std::count(inView.begin(), inView.end(), hidden), 0);
    EXPECT_EQ(std::count(inView.begin(), inView.end(), tooFar), 0);
    EXPECT_EQ(std::count(inView.begin(), inView.end(), behindCamera), 0);
    EXPECT_EQ(std::count(inView.begin(), inView.end(), unrefined), 1);  // no refined box: not tested by it
    EXPECT_TRUE(std::is_sorted(visible.begin(), visible.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
    for (const auto& [distance, node] : visible)
        EXPECT_FLOAT_EQ(distance, (node->GetWorldTransform().t - CMatVector3(20, 30, 20)).Length());

    const SVisPixelRect viewport{0, 0, 640, 480};
    const CMatVector2 c = PixelOf(v, {50, 1, 50});
    CVisMain::SPickList selected;
    vis.SelectInRectangle(selected, v, viewport, {c.x - 2, c.y - 2, c.x + 2, c.y + 2});
    EXPECT_EQ(Nodes(selected), (std::vector<CVisNode*>{centre}));
    // A rectangle over the centre node and the one farther back, dragged from its lower right: nearest first.
    const CMatVector2 b = PixelOf(v, {60, 1, 60});
    vis.SelectInRectangle(selected, v, viewport, {std::max(c.x, b.x) + 2, std::max(c.y, b.y) + 2,
                                                  std::min(c.x, b.x) - 2, std::min(c.y, b.y) - 2});
    EXPECT_EQ(Nodes(selected), (std::vector<CVisNode*>{centre, behindIt}));
    // A rectangle without width selects nothing, even across a node.
    vis.SelectInRectangle(selected, v, viewport, {c.x, c.y - 50, c.x, c.y + 50});
    EXPECT_TRUE(selected.empty());
    // The side node only, and the whole view without the hidden one.
    const CMatVector2 s = PixelOf(v, {50, 1, 30});
    vis.SelectInRectangle(selected, v, viewport, {s.x - 1, s.y - 1, s.x + 1, s.y + 1});
    EXPECT_EQ(Nodes(selected), (std::vector<CVisNode*>{aside}));
    vis.SelectInRectangle(selected, v, viewport, {0, 0, 640, 480});
    const std::vector<CVisNode*> all = Nodes(selected);
    EXPECT_EQ(std::count(all.begin(), all.end(), hidden), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), centre), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), aside), 1);
    PickNode::s_Height = 14.0f;
}
