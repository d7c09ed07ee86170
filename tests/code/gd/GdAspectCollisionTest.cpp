#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "FmtDrsFile.h"
#include "GdAspectAttackable.h"
#include "GdAspectCollision.h"
#include "GdAspectFactory.h"
#include "GdWorldTestKit.h"
#include "GeoMesh.h"
#include "GeoOBBTree.h"

namespace {
std::vector<std::pair<uint32_t, uint32_t>> Events(const CGdTriggerManager& clock, const CGdTriggerBase* who) {
    std::vector<std::pair<uint32_t, uint32_t>> events;
    for (const auto& [step, list] : clock.GetSchedule())
        for (const auto& event : list)
            if (event.trigger == who) events.emplace_back(step, event.key);
    return events;
}

// Two walls across the x axis, at x = 0 and x = 5, each in a leaf of its own under one root.
struct TwoWalls {
    TwoWalls() {
        const std::string treeBytes =
            FmtObbTreeBlob(3,
                           {FmtObbAxisNode(2.5f, 3.5f, 1, 2), FmtObbAxisNode(0, 1, 0, 0, 0, 2),
                            FmtObbAxisNode(5, 1, 0, 0, 2, 2)},
                           {{0, 1, 2}, {0, 2, 1}, {3, 4, 5}, {3, 5, 4}});
        CBaseMemoryStreamInput treeIn(treeBytes.data(), uint32_t(treeBytes.size()), true);
        tree = CGeoOBBTree(treeIn);
        const std::string meshBytes = FmtGeoMeshBlob({}, {{0, -0.5f, -0.5f},
                                                          {0, 0.5f, -0.5f},
                                                          {0, 0, 0.5f},
                                                          {5, -0.5f, -0.5f},
                                                          {5, 0.5f, -0.5f},
                                                          {5, 0, 0.5f}});
        CBaseMemoryStreamInput meshIn(meshBytes.data(), uint32_t(meshBytes.size()), true);
        mesh = CGeoMesh(meshIn);
    }
    CGeoOBBTree tree;
    CGeoMesh mesh;
};

}  // namespace

TEST(GdAspectCollision, CylinderSizesAndHeights) {
    WorldGameData game;
    TestPlaced owner(CGdEntity::CATEGORY_FIGURE, CMatVector3(1, 2, 3));
    const struct {
        float radius, height;
        float expectRadius, expectHeight, eye, target;
    } cases[] = {{0, 0, 0.5f, 2.0f, 0, 0},
                 {0, 3, 0, 3, 2.7f, 1.8f},
                 {1.5f, 0, 1.5f, 0, 0, 0},
                 {0.75f, 2, 0.75f, 2, 1.8f, 1.2f}};
    for (const auto& c : cases) {
        CGdAspectCollisionCylinder aspect(owner, c.radius, c.height);
        EXPECT_EQ(aspect.GetType(), CGdAspect::TYPE_COLLISION);
        EXPECT_EQ(aspect.GetCylinder(), (CGeoCylinder{0, 0, 0, c.expectRadius, c.expectHeight}));
        EXPECT_FLOAT_EQ(aspect.GetEyeHeight().y, c.eye);
        EXPECT_FLOAT_EQ(aspect.GetTargetPointHeight().y, c.target);
        EXPECT_EQ(aspect.GetEyeHeight().x, 0.0f);
        EXPECT_EQ(aspect.GetTargetPointHeight().z, 0.0f);
        EXPECT_EQ(aspect.RayTest(CGeoRay({-5, 0, 0}, {10, 0, 0})).hit, 0);
    }
}

TEST(GdAspectCollision, WokenOnceFiveStepsAfterCreation) {
    WorldGameData game;
    TestPlaced owner(CGdEntity::CATEGORY_FIGURE, CMatVector3());
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    const uint32_t now = clock.GetStep();
    CGdAspectCollisionCylinder cylinder(owner, 1, 2);
    CGdAspectCollisionMesh mesh(owner, 4, nullptr, nullptr);
    EXPECT_EQ(Events(clock, &cylinder), (std::vector<std::pair<uint32_t, uint32_t>>{{now + 5, 11}}));
    EXPECT_EQ(Events(clock, &mesh), (std::vector<std::pair<uint32_t, uint32_t>>{{now + 5, 10}}));
    EXPECT_EQ(cylinder.Trigger(11), 1);
    EXPECT_EQ(mesh.Trigger(10), 1);
}

TEST(GdAspectCollision, CylinderAgainstCylinders) {
    WorldGameData game;
    TestPlaced owner(CGdEntity::CATEGORY_FIGURE, CMatVector3(10, 2, 10));
    CGdAspectCollisionCylinder aspect(owner, 1, 2);  // spans y 2 to 4
    const struct {
        CGeoCylinder other;
        bool touches;
    } cases[] = {
        {{10, 4, 10, 1, 3}, true},         // stands on the top: spans only touch
        {{10, -1, 10, 2, 3}, true},        // its top touches the base (footpoints 3 apart, radii 1 + 2)
        {{10, -1, 10, 1, 3}, false},       // the footpoint distance counts the height difference too
        {{10, 4.01f, 10, 1, 3}, false},    // above
        {{11.5f, 2, 10, 1, 2}, true},      // overlapping sideways
        {{12.5f, 2, 10, 1, 2}, false},     // beside
        {{10, 2.5f, 10, 0.25f, 1}, true},  // inside
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aspect.IntersectsCylinder(c.other), c.touches)
            << c.other.x << " " << c.other.y << " " << c.other.height;
    }
    EXPECT_EQ(aspect.GetCylinder().x, 0.0f);  // the record itself stays in the owner's frame
}

TEST(GdAspectCollision, MeshRayTestHitsTheNearestTriangleWithinTheSegment) {
    WorldGameData game;
    TwoWalls shapes;
    TestPlaced owner(CGdEntity::CATEGORY_BUILDING, CMatVector3());
    CGdAspectCollisionMesh aspect(owner, 5, &shapes.mesh, &shapes.tree);
    EXPECT_EQ(aspect.GetBlockingShape(), &shapes.mesh);

    const CGeoRayHit through = aspect.RayTest(CGeoRay({-10, 0, 0}, {30, 0, 0}));
    EXPECT_EQ(through.hit, 1);
    EXPECT_FLOAT_EQ(through.numerator / through.denominator, 10.0f / 30.0f);
    const CGeoRayHit back = aspect.RayTest(CGeoRay({3, 0, 0}, {-10, 0, 0}));  // the x = 5 wall is behind
    EXPECT_EQ(back.hit, 1);
    EXPECT_FLOAT_EQ(back.numerator / back.denominator, 0.3f);
    EXPECT_EQ(aspect.RayTest(CGeoRay({-10, 0, 0}, {9, 0, 0})).hit, 0);      // ends before the wall
    EXPECT_EQ(aspect.RayTest(CGeoRay({-10, 0.9f, 0}, {30, 0, 0})).hit, 0);  // through the boxes only

    const CGeoRay ray({-10, 0, 0}, {30, 0, 0});
    const CGdAspectCollisionMesh withoutShapes(owner, 5, nullptr, nullptr);
    const CGdAspectCollisionMesh treeOnly(owner, 5, nullptr, &shapes.tree);
    const CGdAspectCollisionMesh shapeOnly(owner, 5, &shapes.mesh, nullptr);
    for (const CGdAspectCollisionMesh* none : {&withoutShapes, &treeOnly, &shapeOnly}) {
        const CGeoRayHit hit = none->RayTest(ray);
        EXPECT_EQ(hit.hit, 0);
        EXPECT_EQ(hit.numerator, 0.0f);
        EXPECT_EQ(hit.denominator, 0.0f);
    }
}

TEST(GdAspectCollision, SavedAsTheBareAspectHeadThatTheFactoryPassesOver) {
    WorldGameData game;
    TestPlaced owner(CGdEntity::CATEGORY_FIGURE, CMatVector3());
    CGdAspectCollisionCylinder aspect(owner, 0, 0);
    CGdTriggerManager::GetInstance().TriggerAddDelayed(&aspect, 7, 3);

    CBaseMemoryStreamOutput save;
    aspect.Save(save, 2, nullptr);
    const std::string bytes = BytesOf(save);
    EXPECT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 2), FmtBlobWriter().U16(11).Data());
    auto in = InputOf(bytes);
    EXPECT_EQ(CGdAspectFactory::GetInstance().CreateFromStream(owner, in, 2, nullptr), nullptr);
    EXPECT_TRUE(in.IsEof());

    CBaseMemoryStreamOutput map;
    aspect.Save(map, 1, nullptr);
    EXPECT_EQ(BytesOf(map), FmtBlobWriter().U16(11).Data());
    auto mapIn = InputOf(BytesOf(map));
    EXPECT_EQ(CGdAspectFactory::GetInstance().CreateFromStream(owner, mapIn, 1, nullptr), nullptr);
    EXPECT_TRUE(mapIn.IsEof());
    EXPECT_EQ(owner.GetAspects().size(), 1u);
}

TEST(GdAspectCollision, OneRebuiltWhileItsRecordIsReadTakesTheRecordsPlaceAndEvents) {
    WorldGameData game;
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    const uint32_t now = clock.GetStep();
    TestPlaced owner(CGdEntity::CATEGORY_FIGURE, CMatVector3());
    std::string record;
    {
        TestPlaced writer(CGdEntity::CATEGORY_FIGURE, CMatVector3());
        CGdAspectCollisionCylinder saved(writer, 1, 2);
        clock.TriggerAddDelayed(&saved, 9, 3);
        CBaseMemoryStreamOutput out;
        saved.Save(out, 2, nullptr);
        record = BytesOf(out);
    }
    using EventList = std::vector<std::pair<uint32_t, uint32_t>>;
    auto* before = new CGdAspectAttackable(owner);
    auto in = InputOf(record);
    EXPECT_EQ(CGdAspectFactory::GetInstance().CreateFromStream(owner, in, 2, nullptr), nullptr);
    auto* after = new CGdAspectAttackable(owner);
    auto* rebuilt = new CGdAspectCollisionCylinder(owner, 1, 2);
    EXPECT_EQ(owner.GetAspects(), (std::vector<CGdAspect*>{before, rebuilt, after}));
    EXPECT_EQ(Events(clock, rebuilt), (EventList{{now + 5, 11}, {now + 9, 3}}));

    // A record read in an earlier step is no longer waited for: a new aspect goes last with a wake of its own.
    delete rebuilt;
    auto again = InputOf(record);
    CGdAspectFactory::GetInstance().CreateFromStream(owner, again, 2, nullptr);
    clock.SetStep(now + 1);
    auto* later = new CGdAspectCollisionCylinder(owner, 1, 2);
    EXPECT_EQ(owner.GetAspects(), (std::vector<CGdAspect*>{before, after, later}));
    EXPECT_EQ(Events(clock, later), (EventList{{now + 6, 11}}));
}

TEST(GdAspectCollision, ChecksumsAndDumps) {
    WorldGameData game;
    TestPlaced owner(CGdEntity::CATEGORY_FIGURE, CMatVector3(4, 5, 6));
    CGdAspectCollisionCylinder cylinder(owner, 0.75f, 2);
    CGdAspectCollisionMesh mesh(owner, 10, nullptr, nullptr);

    CBaseChecksum32 base;
    cylinder.CGdAspect::Crc(base);
    base << 0.0f << 1.8f << 0.0f << 0.0f << 1.2f << 0.0f;
    const uint32_t baseCrc = base.GetRegister();
    base << 2.0f << 0.75f << 0.0f << 0.0f << 0.0f;
    EXPECT_EQ(CrcOf(cylinder), base.GetRegister());

    CBaseStringTextOutput head;
    cylinder.CGdAspect::DebugDump(head);
    CBaseStringTextOutput dump;
    cylinder.DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# AspectCollisionCylinder #\nCrc: " + std::to_string(CrcOf(cylinder)) +
                                  "\n# AspectCollisionBase #\nCrc: " + std::to_string(baseCrc) + "\n" +
                                  head.GetText() +
                                  "EyeHeight: x, y, z: 0, 1.8, 0\n"
                                  "TargetPointHeight: x, y, z: 0, 1.2, 0\n"
                                  "# \\AspectCollisionBase #\n"
                                  "Height: 2\nRadius: 0.75\nFootpoint: x, y, z0, 0, 0\n"
                                  "# \\AspectCollisionCylinder #\n");

    CBaseChecksum32 meshCrc;
    mesh.CGdAspect::Crc(meshCrc);
    meshCrc << 0.0f << 9.0f << 0.0f << 0.0f << 6.0f << 0.0f;
    EXPECT_EQ(CrcOf(mesh), meshCrc.GetRegister());
    CBaseStringTextOutput meshDump;
    mesh.DebugDump(meshDump);
    EXPECT_EQ(meshDump.GetText().rfind("# AspectCollisionMesh #\n# AspectCollisionBase #\nCrc: " +
                                           std::to_string(meshCrc.GetRegister()) + "\n",
                                       0),
              0u);
    EXPECT_NE(meshDump.GetText().find("EyeHeight: x, y, z: 0, 9, 0\n"), std::string::npos);
    EXPECT_TRUE(
        meshDump.GetText().ends_with("0, 6, 0\n# \\AspectCollisionBase #\n# \\AspectCollisionMesh #\n"))
        << meshDump.GetText();
}
