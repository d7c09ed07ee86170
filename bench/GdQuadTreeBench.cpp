/*
 * Measures how fast entity queries and position updates run against one shared, randomly filled
 * world. Each benchmark first calls World(), which builds the tree and its entities on the first
 * call and hands back the same object afterwards, so the setup stays outside the timed loops. The
 * query benchmarks draw their positions beforehand from Points(), each with its own seed, and then
 * time building a query and taking one result from it. BM_MoveFigure is the one benchmark here
 * that changes the shared world, by shifting entities along x.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "GdEntityPositioned.h"
#include "GdEntityQuadTree.h"
#include "GdEntityQuery.h"
#include "GdIdAdministration.h"
#include "GdTarget.h"

// The game logic asks the spatial index many times per step: small cylinders around figures with a
// category mask, rectangles and boxes for areas, rays for line of sight and picking. A 512 × 512 map with
// 10,000 placed entities: most are figures and objects with small boxes, some buildings are larger.
namespace {
// 512 times 1.4 gives 716.8 units a side, the upper bound for both entity and query positions.
constexpr float kMapSize = 512 * 1.4f;

class BenchPlaced : public CGdEntityPositioned {
public:
    BenchPlaced(uint32_t category, const CMatVector3& position, float heading)
        : CGdEntityPositioned(category, 0, position, heading) {}
    int Trigger(uint32_t) override { return 0; }
};

struct BenchWorld {
    BenchWorld() {
        // The tree instance has to exist before the first entity is constructed or moved.
        CGdEntityQuadTree::CreateInstance(512, 512);
        // The fixed seed gives repeated runs of the same build the same world, so their timings
        // can be compared.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> position(0.0f, kMapSize), heading(0.0f, 6.28f),
            unit(0.0f, 1.0f);
        for (int i = 0; i < 10000; ++i) {
            const float pick = unit(rng);
            // The thresholds are cumulative: 0.6 figures, 0.3 objects, 0.07 resource objects and
            // the remaining 0.03 buildings, so about 6000, 3000, 700 and 300 of the 10,000. A pick
            // of 0.95, for example, fails the first two tests and becomes a resource object.
            const uint32_t category = pick < 0.6f    ? CGdEntity::CATEGORY_FIGURE
                                      : pick < 0.9f  ? CGdEntity::CATEGORY_OBJECT
                                      : pick < 0.97f ? CGdEntity::CATEGORY_RESOURCE_OBJECT
                                                     : CGdEntity::CATEGORY_BUILDING;
            auto entity = std::make_unique<BenchPlaced>(
                category, CMatVector3(position(rng), 0.0f, position(rng)), heading(rng));
            // Buildings get a footprint of 16 by 16 units and figures one of 1 by 1. The other two
            // categories keep the box they were constructed with.
            if (category == CGdEntity::CATEGORY_BUILDING)
                entity->SetBoundingBox(CGeoAABox(-8, 0, -8, 8, 12, 8));
            if (category == CGdEntity::CATEGORY_FIGURE)
                entity->SetBoundingBox(CGeoAABox(-0.5f, 0, -0.5f, 0.5f, 2, 0.5f));
            entities.push_back(std::move(entity));
        }
    }
    // Holding the entities by pointer keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<BenchPlaced>> entities;
};

BenchWorld& World() {
    static BenchWorld world;
    return world;
}

std::vector<CMatVector2> Points(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> position(0.0f, kMapSize);
    std::vector<CMatVector2> points(4096);
    for (CMatVector2& p : points) p = {position(rng), position(rng)};
    return points;
}
}  // namespace

// A figure looking for enemies around it: radius given in the range, figures and buildings.
static void BM_QueryCylinder(benchmark::State& state) {
    World();
    const std::vector<CMatVector2> points = Points(1);
    const float radius = float(state.range(0));
    size_t n = 0, found = 0;
    for (auto _ : state) {
        // The vector holds 4096 points, a power of two, so the mask wraps the index without a
        // division: after 4095 comes 0 again. The 6 sets the mask bits 2 and 4.
        CGdEntityQuery query(points[n++ & 4095], radius, 6);
        found += query.GetResult().size();
        benchmark::DoNotOptimize(query.Next());
    }
    // kAvgIterations divides the sum by the iteration count, so the counter shows the mean number
    // of results per query.
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QueryCylinder)->Arg(5)->Arg(20)->Arg(60);

static void BM_QueryRect(benchmark::State& state) {
    World();
    const std::vector<CMatVector2> points = Points(2);
    size_t n = 0;
    for (auto _ : state) {
        const CMatVector2& p = points[n++ & 4095];
        CGdEntityQuery query(SGdRect2D{p.x, p.y, p.x + 30.0f, p.y + 30.0f}, CGdEntityQuery::kAllCategories);
        benchmark::DoNotOptimize(query.Next());
    }
}
BENCHMARK(BM_QueryRect);

static void BM_QueryBox(benchmark::State& state) {
    World();
    const std::vector<CMatVector2> points = Points(3);
    size_t n = 0;
    for (auto _ : state) {
        const CMatVector2& p = points[n++ & 4095];
        CGdEntityQuery query(CGeoAABox(p.x, 0.0f, p.y, p.x + 20.0f, 5.0f, p.y + 20.0f), 0x26);
        benchmark::DoNotOptimize(query.Next());
    }
}
BENCHMARK(BM_QueryBox);

// Line of sight and picking: rays 100 units long across the map, low over the ground.
static void BM_QueryRay(benchmark::State& state) {
    World();
    const std::vector<CMatVector2> points = Points(4);
    size_t n = 0;
    for (auto _ : state) {
        const CMatVector2& a = points[n++ & 4095];
        // n has already been incremented, so b is the point after a, and the last point pairs with
        // the first.
        const CMatVector2& b = points[n & 4095];
        const CGeoRay ray({a.x, 1.0f, a.y}, {b.x - a.x, 0.0f, b.y - a.y});
        CGdEntityQuery query(ray, 100.0f, CGdEntityQuery::kAllCategories);
        benchmark::DoNotOptimize(query.Next());
    }
}
BENCHMARK(BM_QueryRay);

static void BM_QueryAllFigures(benchmark::State& state) {
    World();
    for (auto _ : state) {
        // The query gets a mask and no area, so position does not narrow it.
        CGdEntityQuery query(uint64_t(2));
        benchmark::DoNotOptimize(query.Next());
    }
}
BENCHMARK(BM_QueryAllFigures);

// Figures walking: a small step each, mostly within their cell.
static void BM_MoveFigure(benchmark::State& state) {
    BenchWorld& world = World();
    size_t n = 0;
    float step = 0.1f;
    for (auto _ : state) {
        BenchPlaced& entity = *world.entities[n++ % world.entities.size()];
        CMatVector3 position = entity.GetWorldPosition();
        position.x += step;
        entity.SetPosition(position);
        // After a full pass over the entities the step changes sign, so the next pass takes each
        // one back by 0.1. Within a run the figures therefore swing between two places instead of
        // drifting across the map.
        if (n % world.entities.size() == 0) step = -step;
    }
}
BENCHMARK(BM_MoveFigure);
