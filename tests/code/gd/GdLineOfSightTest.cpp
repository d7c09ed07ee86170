/*
 * Checks when one entity can see another: range, terrain in between, bodies in between and
 * entities without a body. Scene makes a fresh world per test or case and places entities in it
 * that carry a thin wall as their body, so whether a line hits can be worked out by hand. IsFree()
 * is asked for whole entities, while IsSegmentFree() gets its end points and terrain from the
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GdAspectCollision.h"
#include "GdLineOfSight.h"
#include "GdWorldTestKit.h"
#include "GeoHeightField.h"

namespace {
// A body that is a wall across its own x = 0 plane, 2 units wide (|z| ≤ 1) and 10 high.
class WallBody : public CGdAspectCollisionBase {
public:
    WallBody(CGdEntityPositioned& owner, float height) : CGdAspectCollisionBase(owner, height) {}
    int Trigger(uint32_t) override { return 0; }
    CGeoRayHit RayTest(const CGeoRay& ray) const override {
        // A ray along the wall's plane doesn't cross it, and the division below needs a direction
        // other than 0.
        if (ray.direction.x == 0.0f) return {};
        const float t = -ray.origin.x / ray.direction.x;
        // The wall lies behind the start. A t above 1 still counts as a hit, so the caller has to
        // see whether it lies beyond the end of the line.
        if (t < 0.0f) return {};
        const float z = ray.origin.z + t * ray.direction.z;
        const float y = ray.origin.y + t * ray.direction.y;
        if (std::fabs(z) > 1.0f || y < 0.0f || y > 10.0f) return {};
        // The distance is returned as a fraction whose signs are turned so that the divisor is
        // positive. From x = 10 with direction -20 this gives 10 over 20, the same half as from
        // -10 with direction 20.
        return ray.direction.x > 0 ? CGeoRayHit{1, -ray.origin.x, ray.direction.x}
                                   : CGeoRayHit{1, ray.origin.x, -ray.direction.x};
    }
};

constexpr uint32_t kFigureBit = 1u << CGdEntity::CATEGORY_FIGURE;

struct Scene {
    Scene() { game.NewWorld(64, 64); }
    TestPlaced& Body(uint32_t category, float x, float z, float heading = 0.0f) {
        TestPlaced& entity = game.NewPlaced(category, CMatVector3(x, 0.0f, z), heading);
        new WallBody(entity, 2.0f);
        return entity;
    }
    WorldGameData game;
};
}  // namespace

TEST(GdLineOfSight, RangeWithBuildingBonus) {
    Scene scene;
    TestPlaced& source = scene.Body(CGdEntity::CATEGORY_FIGURE, 10.0f, 10.0f);
    TestPlaced& figure = scene.Body(CGdEntity::CATEGORY_FIGURE, 20.0f, 10.0f);
    TestPlaced& building = scene.Body(CGdEntity::CATEGORY_BUILDING, 10.0f, 20.0f);
    const struct {
        const TestPlaced* target;
        float range;
        int32_t free;
    } cases[] = {
        {&figure, 9.0f, 0},   {&figure, 10.1f, 1}, {&figure, 0.0f, 1},
        {&building, 9.0f, 1},  // (9 + 15)² covers the 10 units
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGdLineOfSight::IsFree(source, c.target, c.range, 0, 0), c.free)
            << c.target->GetCategory() << " at range " << c.range;
}

TEST(GdLineOfSight, HillBlocksTheLine) {
    Scene scene;
    TestPlaced& source = scene.Body(CGdEntity::CATEGORY_FIGURE, 2.0f, 2.0f);
    TestPlaced& target = scene.Body(CGdEntity::CATEGORY_FIGURE, 12.0f, 2.0f);
    CGeoHeightField terrain(16, 16);
    // The line falls from 1.8 to 1.2 and is 1.5 high halfway, at x = 7. The sample of 6 set there
    // below rises well above it.
    const CMatVector3 start(2.0f, 1.8f, 2.0f), end(12.0f, 1.2f, 2.0f);
    EXPECT_EQ(CGdLineOfSight::IsSegmentFree(&source, &target, start, end, terrain, 0.0f, 0, 0), 1);
    terrain.SetSample(7, 2, 6.0f);
    // Must come after the sample is changed and before the next query, so that the levels match
    // the new height.
    terrain.UpdateLevels();
    EXPECT_EQ(CGdLineOfSight::IsSegmentFree(&source, &target, start, end, terrain, 0.0f, 0, 0), 0);
}

TEST(GdLineOfSight, BlockersAlongTheLine) {
    const struct {
        const char* name;
        float x;
        float heading;
        bool withBody;
        int32_t free;
    } cases[] = {
        {"between", 20.0f, 0.0f, true, 0},
        {"between, turned along the line", 20.0f, float(M_PI / 2), true, 1},
        {"behind the target", 34.0f, 0.0f, true, 1},
        {"between without a body", 20.0f, 0.0f, false, 1},
    };
    for (const auto& c : cases) {
        Scene scene;
        TestPlaced& source = scene.Body(CGdEntity::CATEGORY_FIGURE, 10.0f, 10.0f);
        TestPlaced& target = scene.Body(CGdEntity::CATEGORY_FIGURE, 30.0f, 10.0f);
        // The body stands half a unit beside the line. Unturned, its wall reaches 1 unit to both
        // sides and still cuts the line.
        if (c.withBody)
            scene.Body(CGdEntity::CATEGORY_FIGURE, c.x, 10.5f, c.heading);  // beside the line: turned, it runs parallel
        else
            scene.game.NewPlaced(CGdEntity::CATEGORY_FIGURE, CMatVector3(c.x, 0.0f, 10.0f));
        EXPECT_EQ(CGdLineOfSight::IsFree(source, &target, 0.0f, kFigureBit, 0), c.free) << c.name;
    }
}

TEST(GdLineOfSight, MissingBodiesAndEmptyQueries) {
    Scene scene;
    TestPlaced& source = scene.Body(CGdEntity::CATEGORY_FIGURE, 10.0f, 10.0f);
    TestPlaced& target = scene.Body(CGdEntity::CATEGORY_FIGURE, 30.0f, 10.0f);
    TestPlaced& bare = scene.game.NewPlaced(CGdEntity::CATEGORY_FIGURE, CMatVector3(20.0f, 0.0f, 20.0f));
    EXPECT_EQ(CGdLineOfSight::IsFree(bare, &target, 0.0f, 0, 0), 0) << "a source without body never sees";
    EXPECT_EQ(CGdLineOfSight::IsFree(source, &bare, 0.0f, 0, 0), 0);

    // A segment away from every entity: nothing found; blocked only when the target's category is asked for.
    CGeoHeightField flat(128, 128);
    const CMatVector3 start(50.0f, 1.0f, 50.0f), end(60.0f, 1.0f, 50.0f);
    EXPECT_EQ(CGdLineOfSight::IsSegmentFree(&source, &target, start, end, flat, 0.0f, kFigureBit, 0), 0);
    EXPECT_EQ(CGdLineOfSight::IsSegmentFree(&source, &target, start, end, flat, 0.0f,
                                            1u << CGdEntity::CATEGORY_BUILDING, 0), 1);
    // Without a target there is nothing the segment has to hit, so the same category mask that
    // gave 0 above now leaves it free.
    EXPECT_EQ(CGdLineOfSight::IsSegmentFree(&source, nullptr, start, end, flat, 0.0f, kFigureBit, 0), 1);
}
