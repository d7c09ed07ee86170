#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "GdEntityQuery.h"
#include "GdWorldTestKit.h"

namespace {
using Entities = std::vector<CGdEntityPositioned*>;

std::multiset<CGdEntityPositioned*> AsSet(const Entities& entities) {
    return {entities.begin(), entities.end()};
}

// The world box the index should keep for an entity, computed from the rules: the local box under the
// transform, nothing when it lies wholly outside the bounds (touching counts as inside), else clipped.
bool ExpectedWorldBox(const CGdEntityPositioned& entity, const CGeoAABox& bounds, CGeoAABox& box) {
    box = entity.GetBoundingBox().Transform(entity.GetTransform());
    for (int i = 0; i < 3; ++i) {
        if (box.min[i] > bounds.max[i] || box.max[i] < bounds.min[i]) return false;
        box.min[i] = std::max(box.min[i], bounds.min[i]);
        box.max[i] = std::min(box.max[i], bounds.max[i]);
    }
    return true;
}

// Random entities with a fixed seed: mostly small, some large, some partly or wholly outside the world.
struct RandomWorld {
    explicit RandomWorld(WorldGameData& game, int count, uint32_t seed) : rng(seed) {
        std::uniform_real_distribution<float> position(-80.0f, 440.0f), height(-20.0f, 700.0f),
            heading(0.0f, 6.28f), small(0.05f, 4.0f), large(4.0f, 90.0f);
        std::uniform_int_distribution<uint32_t> category(0, 22);
        for (int i = 0; i < count; ++i) {
            const float y = unit(rng) < 0.7f ? 0.0f : height(rng);
            uint32_t c = category(rng);
            if (c == CGdEntity::CATEGORY_WORLD) c = 12;  // the administration keeps category 8 for the world
            TestPlaced& entity = game.NewPlaced(c, {position(rng), y, position(rng)}, heading(rng));
            const float sx = unit(rng) < 0.9f ? small(rng) : large(rng);
            const float sz = unit(rng) < 0.9f ? small(rng) : large(rng);
            entity.SetBoundingBox(CGeoAABox(-sx, 0.0f, -sz, sx, small(rng) * 3.0f, sz));
            entities.push_back(&entity);
        }
    }
    uint64_t Mask() {
        std::uniform_int_distribution<uint64_t> bits;
        const uint64_t mask = bits(rng);
        return unit(rng) < 0.2f ? ~uint64_t(0) : mask;
    }
    std::mt19937 rng;
    std::uniform_real_distribution<float> unit{0.0f, 1.0f};
    Entities entities;
};

// Every indexed entity of the mask whose expected box passes `test`.
template <class F>
Entities BruteForce(const RandomWorld& world, uint64_t mask, const F& test) {
    const CGeoAABox& bounds = CGdEntityQuadTree::GetInstance()->GetBounds();
    Entities found;
    for (CGdEntityPositioned* entity : world.entities) {
        if (!((mask >> entity->GetCategory()) & 1)) continue;
        CGeoAABox box;
        if (ExpectedWorldBox(*entity, bounds, box) && test(box)) found.push_back(entity);
    }
    return found;
}
}  // namespace

TEST(GdEntityQuadTree, BoundsCellsAndLevelsOfAWorld) {
    const CGdEntityQuadTree tree(256, 256);
    EXPECT_EQ(tree.GetBounds(), CGeoAABox(-32, 0, -32, 390.4f, 655.35f, 390.4f));
    EXPECT_FLOAT_EQ(tree.GetCellSizeX(), 13.2f);
    EXPECT_FLOAT_EQ(tree.GetCellSizeZ(), 13.2f);
    EXPECT_EQ(tree.GetCellCount(), 1365u);
    const uint32_t starts[] = {0, 0, 1, 5, 21, 85, 341};
    for (uint32_t level = 1; level <= 6; ++level)
        EXPECT_EQ(tree.GetLevelStart(level), starts[level]) << level;

    const CGdEntityQuadTree wide(512, 256);
    EXPECT_FLOAT_EQ(wide.GetCellSizeX(), (512 * 1.4f + 64) / 32);
    EXPECT_FLOAT_EQ(wide.GetCellSizeZ(), 13.2f);
}

TEST(GdEntityQuadTree, BoxesGoToTheSmallestCellHoldingThem) {
    WorldGameData game;
    game.NewWorld(256, 256);
    const CGdEntityQuadTree& tree = *CGdEntityQuadTree::GetInstance();
    // Cell 16 of the finest level starts at −32 + 16 · 13.2 = 179.2.
    const struct {
        CMatVector3 position;
        CGeoAABox box;
        uint32_t index;
    } cases[] = {
        {{105, 0, 105}, CGeoAABox(-0.5f, 0, -0.5f, 0.5f, 1, 0.5f), 341 + 32 * 10 + 10},  // a finest cell
        {{179.2f, 0, 100}, CGeoAABox(-0.5f, 0, -0.5f, 0.5f, 1, 0.5f), 0},  // straddles the halves
        {{232.5f, 0, 232.5f},
         CGeoAABox(-50, 0, -50, 50, 1, 50),
         5 + 4 * 2 + 2},                                        // finest cells 16 to 23: level 3
        {{390.4f, 0, 390.4f}, CGeoAABox(0, 0, 0, 5, 1, 5), 0},  // flat on the upper edge: the root
    };
    for (const auto& c : cases) {
        TestPlaced& entity = game.NewPlaced(CGdEntity::CATEGORY_OBJECT, c.position);
        entity.SetBoundingBox(c.box);
        uint32_t index = 99999;
        ASSERT_TRUE(tree.FindEntity(&entity, index));
        EXPECT_EQ(index, c.index) << c.position.x;
    }

    // Wholly outside (on x, above the top, below the ground): not indexed, found by nothing.
    for (const CMatVector3& outside :
         {CMatVector3(-40, 0, 10), CMatVector3(10, 700, 10), CMatVector3(10, -5, 10)}) {
        TestPlaced& entity = game.NewPlaced(CGdEntity::CATEGORY_OBJECT, outside);
        entity.SetBoundingBox(CGeoAABox(-1, 0, -1, 1, 2, 1));
        EXPECT_EQ(tree.FindEntry(&entity), nullptr) << outside.x << "," << outside.y;
        EXPECT_EQ(AsSet(CGdEntityQuery(CGdEntityQuery::kAllCategories).GetResult()).count(&entity), 0u);
    }
}

TEST(GdEntityQuadTree, TopsRiseWithMovesAndAreNeverLowered) {
    WorldGameData game;
    game.NewWorld(256, 256);
    const CGdEntityQuadTree& tree = *CGdEntityQuadTree::GetInstance();
    TestPlaced& entity = game.NewPlaced(CGdEntity::CATEGORY_FIGURE, {105, 0, 105});
    uint32_t index = 0;
    ASSERT_TRUE(tree.FindEntity(&entity, index));
    EXPECT_EQ(tree.GetCell(index)->top, 10.0f);
    EXPECT_EQ(tree.GetCell(0)->top, 10.0f);

    entity.SetPosition({105.5f, 50, 105});  // same cell, higher
    uint32_t moved = 0;
    ASSERT_TRUE(tree.FindEntity(&entity, moved));
    ASSERT_EQ(moved, index);
    EXPECT_EQ(tree.GetCell(index)->top, 60.0f);
    for (uint32_t level = 5, x = (index - 341) % 32 / 2, z = (index - 341) / 32 / 2; level >= 1;
         --level, x /= 2, z /= 2) {
        EXPECT_GE(tree.GetCell(tree.GetLevelStart(level) + z * (1u << (level - 1)) + x)->top, 65.0f) << level;
    }
    entity.SetPosition({105, 0, 105});
    EXPECT_EQ(tree.GetCell(index)->top, 60.0f);
    EXPECT_EQ(tree.FindEntry(&entity)->box.max.y, 10.0f);

    // A move out of the world leaves the old entry in place.
    entity.SetPosition({1000, 0, 1000});
    EXPECT_EQ(tree.FindEntry(&entity)->box.min.x, 104.0f);
    // A box whose top lies on the ground, first in its quarter of the world, is still found.
    TestPlaced& flat = game.NewPlaced(CGdEntity::CATEGORY_FIGURE, {300, -10, 300});
    EXPECT_EQ(tree.FindEntry(&flat)->box.max.y, 0.0f);
    EXPECT_EQ(AsSet(CGdEntityQuery(CMatVector2(300, 300), 2.0f, CGdEntityQuery::kAllCategories).GetResult())
                  .count(&flat),
              1u);
}

TEST(GdEntityQuadTree, QueriesMatchABruteForceScan) {
    WorldGameData game;
    game.NewWorld(256, 256);
    RandomWorld world(game, 600, 20261213);
    const float top = 655.35f;
    std::uniform_real_distribution<float> coordinate(-60.0f, 420.0f), radius(0.5f, 120.0f),
        length(1.0f, 600.0f), direction(-1.0f, 1.0f), y(0.0f, 300.0f);

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const uint64_t mask = world.Mask();

        const Entities all = CGdEntityQuery(mask).GetResult();
        EXPECT_EQ(AsSet(all), AsSet(BruteForce(world, mask, [](const CGeoAABox&) { return true; })));

        // Cylinders: the square prism over the world's whole height, not the circle.
        const double cx = coordinate(world.rng), cz = coordinate(world.rng), r = radius(world.rng);
        const Entities cylinder =
            CGdEntityQuery(CMatVector3(float(cx), 123.0f, float(cz)), float(r), mask).GetResult();
        EXPECT_EQ(AsSet(cylinder), AsSet(BruteForce(world, mask, [&](const CGeoAABox& b) {
                      return !(cx - r > b.max.x || cx + r <= b.min.x || cz - r > b.max.z ||
                               cz + r <= b.min.z || 0.0 > b.max.y || double(top) <= b.min.y);
                  })));

        // Rectangles and boxes: touching boxes overlap.
        float x1 = coordinate(world.rng), x2 = coordinate(world.rng), z1 = coordinate(world.rng),
              z2 = coordinate(world.rng);
        if (x1 > x2) std::swap(x1, x2);
        if (z1 > z2) std::swap(z1, z2);
        const CGeoAABox rectBox(x1, 0, z1, x2, 65535.0f, z2);
        const Entities rect = CGdEntityQuery(SGdRect2D{x1, z1, x2, z2}, mask).GetResult();
        EXPECT_EQ(
            AsSet(rect),
            AsSet(BruteForce(world, mask, [&](const CGeoAABox& b) { return IntersectBoxBox(rectBox, b); })));
        const float y1 = y(world.rng);
        const CGeoAABox box(x1, y1, z1, x2, y1 + y(world.rng), z2);
        const Entities boxed = CGdEntityQuery(box, mask).GetResult();
        EXPECT_EQ(
            AsSet(boxed),
            AsSet(BruteForce(world, mask, [&](const CGeoAABox& b) { return IntersectBoxBox(box, b); })));

        // Rays: a hit within the length (parameter times the direction's length).
        const CGeoRay ray({coordinate(world.rng), y(world.rng), coordinate(world.rng)},
                          {direction(world.rng) * 3.0f, direction(world.rng), direction(world.rng) * 3.0f});
        const float maxLength = length(world.rng);
        const double scale =
            std::sqrt(double(ray.direction.x) * ray.direction.x + double(ray.direction.y) * ray.direction.y +
                      double(ray.direction.z) * ray.direction.z);
        const Entities rayed = CGdEntityQuery(ray, maxLength, mask).GetResult();
        EXPECT_EQ(AsSet(rayed), AsSet(BruteForce(world, mask, [&](const CGeoAABox& b) {
                      const CGeoRayHit hit = IntersectRayBox(ray, b);
                      return hit.hit && hit.numerator * scale <= maxLength;
                  })));
        for (const Entities* result : {&all, &cylinder, &rect, &boxed, &rayed}) {
            EXPECT_EQ(AsSet(*result).size(),
                      std::set<CGdEntityPositioned*>(result->begin(), result->end()).size());
        }

        // Move a few entities within the world and go on.
        std::uniform_real_distribution<float> inside(0.0f, 358.0f);
        for (int i = 0; i < 20; ++i) {
            CGdEntityPositioned* entity = world.entities[world.rng() % world.entities.size()];
            entity->SetPosition({inside(world.rng), y(world.rng) * 0.1f, inside(world.rng)});
        }
    }

    // A box over all of the bounds answers in the order of All.
    const CGeoAABox everything(-100, -1, -100, 1000, 1000, 1000);
    EXPECT_EQ(CGdEntityQuery(everything, 0x3F).GetResult(), CGdEntityQuery(uint64_t(0x3F)).GetResult());
}

TEST(GdEntityQuadTree, QueryCursorAndCategoryOrder) {
    WorldGameData game;
    game.NewWorld(256, 256);
    TestPlaced& building = game.NewPlaced(CGdEntity::CATEGORY_BUILDING, {100, 0, 100});
    TestPlaced& figure = game.NewPlaced(CGdEntity::CATEGORY_FIGURE, {100.2f, 0, 100});
    TestPlaced& second = game.NewPlaced(CGdEntity::CATEGORY_FIGURE, {100.4f, 0, 100});
    game.NewPlaced(CGdEntity::CATEGORY_OBJECT, {100.1f, 0, 100});

    CGdEntityQuery both(CMatVector2(100, 100), 1.0f, 6);
    EXPECT_EQ(both.GetCategoryMask(), 6u);
    EXPECT_EQ(both.Next(), &figure);
    EXPECT_EQ(both.Next(), &second);
    EXPECT_EQ(both.Next(), &building);
    EXPECT_EQ(both.Next(), nullptr);
    both.Reset();
    EXPECT_EQ(both.Next(), &figure);

    CGdEntityQuery none(CMatVector2(100, 100), 1.0f, uint64_t(1) << 40);
    EXPECT_EQ(none.Next(), nullptr);
    // A query is a snapshot.
    delete &second;
    EXPECT_EQ(both.GetResult().size(), 3u);
}

TEST(GdEntityQuadTree, RayBoxAndOverlapHelpers) {
    const CGeoAABox box(0, 0, 0, 2, 2, 2);
    const struct {
        CGeoRay ray;
        int hit;
        float t;
    } rays[] = {
        {{{-2, 1, 1}, {1, 0, 0}}, 1, 2.0f},   // enters the x-minimum face
        {{{1, 1, 1}, {1, 0, 0}}, 1, 0.0f},    // origin inside
        {{{0, 0, 0}, {-1, 0, 0}}, 1, 0.0f},   // origin on the minimum corner
        {{{2, 1, 1}, {1, 0, 0}}, 0, 0.0f},    // origin on the maximum face, leaving
        {{{4, 1, 1}, {1, 0, 0}}, 0, 0.0f},    // box behind the origin
        {{{-2, 2, 1}, {1, 0, 0}}, 0, 0.0f},   // along the top face: [min, max) misses it
        {{{1, 5, 1}, {0, -2, 0}}, 1, 1.5f},   // from above, scaled direction
        {{{-1, -1, 1}, {1, 1, 0}}, 1, 1.0f},  // through the lower edge, which belongs to the box
    };
    for (const auto& c : rays) {
        const CGeoRayHit hit = IntersectRayBox(c.ray, box);
        EXPECT_EQ(hit.hit, c.hit) << c.ray.origin.x << "," << c.ray.origin.y;
        EXPECT_FLOAT_EQ(hit.numerator, c.t);
        EXPECT_EQ(hit.denominator, 1.0f);
    }
    EXPECT_TRUE(IntersectBoxBox(box, CGeoAABox(2, 2, 2, 3, 3, 3)));
    EXPECT_FALSE(IntersectBoxBox(box, CGeoAABox(2.01f, 0, 0, 3, 1, 1)));

    const struct {
        CMatVector2 a, b;
        float ra, rb, margin;
    } margins[] = {
        {{0, 0}, {1, 0}, 1, 1, 1.0f},  // c = 2, d² = 1
        {{0, 0}, {1, 1}, 1, 1, 0.0f},  // d² equals c
        {{0, 0}, {3, 0}, 2, 2, 0.0f},  // inside the sum of radii, outside the sum of squares
        {{0, 0}, {0, 0}, 0.5f, 0, 0.25f},
    };
    for (const auto& m : margins) EXPECT_FLOAT_EQ(ComputeOverlapMargin(m.a, m.b, m.ra, m.rb), m.margin);
}
