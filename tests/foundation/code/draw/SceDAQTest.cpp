#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BaseRegistration.h"
#include "DrwNode.h"
#include "GeoConvexBody.h"
#include "GeoFrustum.h"
#include "GeoShapeIntersect.h"
#include "SceDAQ.h"
#include "TestMessageBox.h"
#include "TestRegistrationFaults.h"

// The spatial tree of draw nodes: cell addresses, heights, and the frustum and box walks against brute force.
namespace {

// The world of the plain scene: 6 levels, finest cells of 38.25 × 38.25 from (−100, −100).
const CGeoAABox kWorld(-100.0f, -100.0f, -100.0f, 1124.0f, 60000.0f, 1124.0f);
constexpr float kCell = 1224.0f / 32.0f;

class SceDAQTest : public testing::Test {
protected:
    std::vector<std::string> Reports() {
        std::vector<std::string> out;
        for (const os::MessageBoxRequest& r : boxes.Requests()) {
            const size_t at = r.text.find("Message: ");
            out.push_back(at == std::string::npos ? "" : r.text.substr(at + 9));
        }
        boxes.Clear();
        return out;
    }
    // A box of the finest cell (x, z), from y0 to y1.
    static CGeoAABox InCell(uint32_t x, uint32_t z, float y0, float y1) {
        const float x0 = -100.0f + (float(x) + 0.25f) * kCell, z0 = -100.0f + (float(z) + 0.25f) * kCell;
        return CGeoAABox(x0, y0, z0, x0 + kCell / 2, y1, z0 + kCell / 2);
    }
    static std::set<CDrwNode*> AsSet(const std::vector<CDrwNode*>& v) { return {v.begin(), v.end()}; }

    // count nodes of random boxes over the world, in lists 0, 1, 2 in turn.
    void Scatter(uint32_t seed, int count) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> x(-100.0f, 1100.0f), y(0.0f, 200.0f), size(0.1f, 80.0f);
        for (int i = 0; i < count; ++i) {
            nodes.push_back(std::make_unique<CDrwNode>(nullptr));
            const float x0 = x(random), z0 = x(random), y0 = y(random);
            const CGeoAABox box(x0, y0, z0, std::min(x0 + size(random), 1124.0f), y0 + 0.5f + size(random),
                                std::min(z0 + size(random), 1124.0f));
            const uint32_t list = uint32_t(i % 3);
            tree.AddElement(nodes.back().get(), list, box);
            placed.push_back({nodes.back().get(), box, list});
        }
    }
    struct SPlaced {
        CDrwNode* node;
        CGeoAABox box;
        uint32_t list;
    };

    TestMessageBoxRecorder boxes;
    CSceDAQ tree{6, kWorld};
    std::vector<std::unique_ptr<CDrwNode>> nodes;
    std::vector<SPlaced> placed;
    CDrwNode a{nullptr}, b{nullptr};
};

}  // namespace

TEST_F(SceDAQTest, CellAddresses) {
    struct Case {
        const char* what;
        CGeoAABox box;
        CSceDAQNodeData cell;
        std::vector<std::string> reports;
    };
    const float mid = -100.0f + 16 * kCell;
    const Case cases[] = {
        {"inside one finest cell", InCell(3, 5, 0, 1), {6, 3, 5}, {}},
        {"across the centre line in x", CGeoAABox(mid - 1, 0, 0, mid + 1, 1, 1), {1, 0, 0}, {}},
        {"two finest cells of one parent", CGeoAABox(-100 + kCell * 0.5f, 0, -99, -100 + kCell * 1.5f, 1, -98), {5, 0, 0}, {}},
        {"z below the world: first row", CGeoAABox(-99, 0, -500, -98, 1, -400), {6, 0, 0}, {}},
        {"x left of the world is reported (each side), then clamped", CGeoAABox(-500, 0, -99, -400, 1, -98), {6, 0, 0},
         {"Result negative", "Result negative"}},
        {"only the left side out", CGeoAABox(-101, 0, -99, -99, 1, -98), {6, 0, 0}, {"Result negative"}},
        {"beyond the far edges stays in its level", CGeoAABox(5000, 0, 5000, 6000, 1, 6000), {6, 31, 31}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tree.GetNodeData(c.box), c.cell) << c.what;
        EXPECT_EQ(Reports(), c.reports) << c.what;
    }
    EXPECT_FLOAT_EQ(tree.ScaleX(-100.0f + 2.5f * kCell), 2.5f);
}

TEST_F(SceDAQTest, HeightsAncestorsAndDeletion) {
    // A node below the ground still has its ancestors up to the root, so a walk from the root reaches it.
    tree.AddElement(&b, 0, InCell(20, 20, -5, -1));
    std::vector<CDrwNode*> found;
    tree.QueryBox(kWorld, 1, 0, found);
    EXPECT_EQ(found, std::vector<CDrwNode*>{&b});
    for (uint32_t level = 1; level <= 6; ++level)
        EXPECT_NE(tree.GetCell({level, 20u >> (6 - level), 20u >> (6 - level)}), nullptr) << level;

    tree.AddElement(&a, 0, InCell(3, 5, 0, 10));
    const CSceDAQNodeData cell{6, 3, 5}, parent{5, 1, 2}, root{1, 0, 0};
    EXPECT_EQ(tree.GetCell(cell)->GetMaxHeight(), 10.0f);
    EXPECT_EQ(tree.GetCell(parent)->GetMaxHeight(), 10.0f);
    EXPECT_EQ(tree.GetCell(root)->GetMaxHeight(), 10.0f);

    // Moving within the cell to a higher top: the cell gets the top, its ancestors the top + 5.
    tree.MoveElement(&a, 0, InCell(3, 5, 0, 20));
    EXPECT_EQ(tree.GetCell(cell)->GetMaxHeight(), 20.0f);
    EXPECT_EQ(tree.GetCell(parent)->GetMaxHeight(), 25.0f);
    EXPECT_EQ(tree.GetCell(root)->GetMaxHeight(), 25.0f);
    // A lower top changes no height.
    tree.MoveElement(&a, 0, InCell(3, 5, 0, 2));
    EXPECT_EQ(tree.GetCell(cell)->GetMaxHeight(), 20.0f);

    // Moving to another cell re-registers the node there.
    tree.MoveElement(&a, 0, InCell(30, 1, 0, 3));
    EXPECT_EQ(tree.GetCell(cell)->GetCount(), 0u);
    EXPECT_EQ(tree.GetCell({6, 30, 1})->GetCount(), 1u);

    // Deleting keeps the cell and its height; nothing is found there afterwards.
    tree.DeleteElement(&a, 0);
    EXPECT_EQ(tree.FindCellIndex(&a), -1);
    ASSERT_NE(tree.GetCell({6, 30, 1}), nullptr);
    EXPECT_EQ(tree.GetCell({6, 30, 1})->GetMaxHeight(), 3.0f);
    found.clear();
    tree.QueryBox(kWorld, 7, 0, found);
    EXPECT_EQ(found, std::vector<CDrwNode*>{&b});
    EXPECT_TRUE(Reports().empty());

    // Misuse is reported and changes nothing.
    tree.DeleteElement(&a, 0);
    EXPECT_EQ(Reports(), std::vector<std::string>{""});
    tree.AddElement(&a, 1, InCell(3, 5, 0, 1));
    tree.DeleteElement(&a, 0);  // registered, but in list 1
    EXPECT_EQ(Reports(), std::vector<std::string>{"The element was not found in the node"});
}

TEST_F(SceDAQTest, QueryOfATreeWithoutCellsFindsNothing) {
    std::vector<CDrwNode*> found;
    tree.QueryBox(kWorld, 7, 0, found);
    tree.VisitCell(CGeoFrustum(), {1, 0, 0}, 7, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(SceDAQTest, WalksFindEverythingBruteForceFinds) {
    Scatter(1234, 1000);
    ASSERT_TRUE(Reports().empty());

    const CGeoFrustum frustums[] = {
        CGeoFrustum(1.0f, 600.0f, {500, 150, -50}, {500, 0, 400}, {0, 1, 0}, 1.2f, 1.33f),
        CGeoFrustum(1.0f, 300.0f, {0, 80, 0}, {600, 40, 600}, {0, 1, 0}, 0.8f, 1.0f),
    };
    for (const CGeoFrustum& frustum : frustums) {
        for (uint32_t mask : {1u, 5u, 7u}) {
            std::vector<CDrwNode*> visited;
            tree.VisitCell(frustum, {1, 0, 0}, mask, visited);
            const std::set<CDrwNode*> found = AsSet(visited);
            size_t expected = 0;
            for (const SPlaced& p : placed) {
                if (!((mask >> p.list) & 1u) || !IntersectFrustumBox(frustum, p.box)) continue;
                ++expected;
                EXPECT_TRUE(found.count(p.node)) << "frustum missed a node, mask " << mask;
            }
            EXPECT_GT(expected, 5u);
            for (CDrwNode* n : visited) {
                const auto it = std::find_if(placed.begin(), placed.end(), [n](const SPlaced& p) { return p.node == n; });
                EXPECT_TRUE((mask >> it->list) & 1u) << "a node of an unselected list";
            }
        }
    }
    const CGeoAABox queries[] = {CGeoAABox(100, 0, 100, 400, 50, 300), CGeoAABox(-100, 100, -100, 1124, 120, 1124),
                                 CGeoAABox(700, -10, 900, 701, 300, 901)};
    for (const CGeoAABox& q : queries) {
        std::vector<CDrwNode*> out;
        tree.QueryBox(q, 2, 0, out);
        const std::set<CDrwNode*> found = AsSet(out);
        for (const SPlaced& p : placed) {
            if (p.list == 1 && IntersectBoxBox(q, p.box)) {
                EXPECT_TRUE(found.count(p.node)) << "box query missed a node";
            }
        }
        for (CDrwNode* n : out) {
            const auto it = std::find_if(placed.begin(), placed.end(), [n](const SPlaced& p) { return p.node == n; });
            EXPECT_EQ(it->list, 1u);
        }
    }
}

TEST_F(SceDAQTest, RayWalkFindsEverySphereTheSegmentMeets) {
    Scatter(4321, 1500);
    // The segment's closest approach to the box's bounding sphere, computed without the tree's tests.
    const auto meets = [](const CGeoRay& s, const CGeoAABox& box) {
        const CMatVector3 c = (box.min + box.max) * 0.5f;
        const double r = (box.max - box.min).Length() * 0.5;
        const CMatVector3 d = s.direction, w = c - s.origin;
        const double t = std::clamp(double(w.Dot(d)) / d.LengthSquared(), 0.0, 1.0);
        const CMatVector3 closest = s.origin + d * float(t);
        return (closest - c).Length() <= r;
    };
    const CGeoRay segments[] = {
        {{-50, 120, -50}, {1000, -60, 900}},   // across the whole world, descending
        {{500, 400, 500}, {50, -399, 30}},     // steeply down onto the ground
        {{300, 60, 900}, {400, 0, -400}},      // level, through many cells
        {{600, 100, 600}, {0.0f, 0.0f, 0.5f}},  // short: only what is around its start
    };
    for (const CGeoRay& s : segments) {
        std::vector<CDrwNode*> out;
        tree.QueryRay(s, {1, 0, 0}, 5u, out);
        const std::set<CDrwNode*> found = AsSet(out);
        EXPECT_EQ(found.size(), out.size()) << "a node twice";
        size_t expected = 0;
        for (const SPlaced& p : placed) {
            const bool wanted = ((5u >> p.list) & 1u) && meets(s, p.box);
            expected += wanted;
            EXPECT_EQ(found.count(p.node) != 0, wanted) << "list " << p.list;
        }
        EXPECT_EQ(out.size(), expected);
    }
    // Boxes reaching below y 0 are still walked to.
    CDrwNode low(nullptr);
    tree.AddElement(&low, 0, CGeoAABox(10, -60, 10, 12, -50, 12));
    std::vector<CDrwNode*> out;
    tree.QueryRay({{11, 100, 11}, {0, -200, 0}}, {1, 0, 0}, 1u, out);
    EXPECT_EQ(std::count(out.begin(), out.end(), &low), 1);
}

TEST_F(SceDAQTest, ConvexBodyQueryKeepsWhatTheBodyKeeps) {
    Scatter(45, 800);
    ASSERT_TRUE(Reports().empty());

    // Caster bodies: camera frusta grown towards a point on the light side, and a plain box.
    std::vector<CGeoConvexBody> bodies(3);
    bodies[0].SetFrustum(CGeoFrustum(1.0f, 500.0f, {500, 150, -50}, {500, 0, 400}, {0, 1, 0}, 1.2f, 1.33f));
    bodies[0].IncludePoint({500, 700, 300});
    bodies[1].SetFrustum(CGeoFrustum(1.0f, 300.0f, {0, 80, 0}, {600, 40, 600}, {0, 1, 0}, 0.8f, 1.0f));
    bodies[1].IncludePoint({-50, 600, 900});
    bodies[2].SetBox(CGeoAABox(200, 20, 300, 450, 90, 640));
    for (size_t k = 0; k < bodies.size(); ++k) {
        for (uint64_t mask : {uint64_t(1), uint64_t(5), uint64_t(7) | (uint64_t(1) << 40)}) {
            std::vector<CDrwNode*> out;
            tree.QueryConvexBody(bodies[k], {1, 0, 0}, mask, out);
            const std::set<CDrwNode*> found = AsSet(out);
            EXPECT_EQ(found.size(), out.size()) << "a node twice";
            size_t expected = 0;
            for (const SPlaced& p : placed) {
                if (!((mask >> p.list) & 1u) || bodies[k].ClassifyBox(p.box) == CGeoIntersection::Outside) continue;
                ++expected;
                EXPECT_TRUE(found.count(p.node)) << "body " << k << " missed a node, mask " << mask;
            }
            EXPECT_GT(expected, 5u) << k;
            EXPECT_LT(expected, placed.size()) << k;
            for (CDrwNode* n : out) {
                const auto it = std::find_if(placed.begin(), placed.end(), [n](const SPlaced& p) { return p.node == n; });
                EXPECT_TRUE((mask >> it->list) & 1u) << "a node of an unselected list";
            }
        }
    }
    // A level beyond the tree, and a body holding everything, which takes the root whole.
    std::vector<CDrwNode*> out;
    tree.QueryConvexBody(bodies[0], {7, 0, 0}, 7, out);
    EXPECT_TRUE(out.empty());
    tree.QueryConvexBody(CGeoConvexBody(), {1, 0, 0}, 7, out);
    EXPECT_EQ(out.size(), placed.size());
}

TEST(SceDAQ, LevelCountOutOfRangeIsReportedAndClamped) {
    TestMessageBoxRecorder boxes;
    const CSceDAQ deep(40, kWorld), none(0, kWorld);
    EXPECT_EQ(deep.GetLevelCount(), CSceDAQ::kMaxLevels);
    EXPECT_EQ(none.GetLevelCount(), 1u);
    EXPECT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(none.GetNodeData(CGeoAABox(0, 0, 0, 1, 1, 1)), (CSceDAQNodeData{1, 0, 0}));
}

// An element held by a registration: it leaves the tree when the registration goes, wherever a move took it,
// and nothing is reported when it has already left; one whose add is followed by a failing step is taken
// out again by its holder.
TEST_F(SceDAQTest, AHeldElementLeavesWithItsRegistration) {
    {
        CBaseRegistration entry;
        tree.AddElement(entry, &a, 0, InCell(3, 5, 0, 10));
        EXPECT_GE(tree.FindCellIndex(&a), 0);
        tree.MoveElement(&a, 0, InCell(30, 1, 0, 3));
        EXPECT_EQ(tree.GetCell({6, 30, 1})->GetCount(), 1u);
    }
    EXPECT_EQ(tree.FindCellIndex(&a), -1);
    EXPECT_EQ(tree.GetCell({6, 30, 1})->GetCount(), 0u);

    CBaseRegistration entry;
    tree.AddElement(entry, &a, 1, InCell(3, 5, 0, 1));
    tree.DeleteElement(&a, 1);
    entry.Undo();
    EXPECT_TRUE(Reports().empty());

    CTestRegistrationFaults faults;
    EXPECT_TRUE(faults.ThrowAt(1, [&] { tree.AddElement(entry, &b, 2, InCell(7, 7, 0, 1)); }));
    EXPECT_EQ(faults.GetNotes(), std::vector<std::string>{"CSceDAQ::AddElement"});
    EXPECT_TRUE(entry.IsHeld());
    entry.Undo();
    std::vector<CDrwNode*> found;
    tree.QueryBox(kWorld, 7, 0, found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(tree.FindCellIndex(&b), -1);
}
