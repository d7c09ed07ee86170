/*
 * Times a spell's target collection against a plain query and sort over the same figures, and
 * reports the ratio of the two. Each run of RunCollectBench builds its own SpellBenchWorld for the
 * requested number of figures and tears it down at the end. Inside an iteration three clock
 * readings split the work into the collector's part and the baseline's part, which are summed
 * separately and averaged after the loop.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "GdAspectAttackable.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuadTree.h"
#include "GdEntityQuery.h"
#include "GdIdAdministration.h"
#include "GdSpellTargetCollector.h"
#include "GdTarget.h"
#include "GdTeamManager.h"

// An area spell looks for its targets: an enemy collector of radius 20 and at most 10 targets in a 512 × 512
// world whose figures (half of them of the hostile team) all stand inside the 40 × 40 query square, so that
// every figure is a candidate. Beside it, in the same iteration, the physical part of the same work: the bare
// square query and a sort of its candidates by distance.
namespace {
constexpr float kSpellBenchCentre = 300.0f;

class SpellBenchFigure : public CGdEntityPositioned {
public:
    SpellBenchFigure(const CMatVector3& position, uint8_t team)
        : CGdEntityPositioned(CATEGORY_FIGURE, 0, position, 0.0f), m_Team(team) {}
    int Trigger(uint32_t) override { return 0; }
    uint8_t GetTeam() const override { return m_Team; }

private:
    uint8_t m_Team;
};

class SpellBenchWorld {
public:
    explicit SpellBenchWorld(int figures) {
        CGdEntityQuadTree::CreateInstance(512, 512);
        CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
        teams.AddTeam("one", {1, 0, 0});
        teams.AddTeam("two", {2, 0, 0});
        std::mt19937 rng(11);
        // Offsets stop at 19.5 because the figure's box reaches 0.5 further, which ends exactly at
        // the square's half width of 20. A figure near a corner can still be about 27.6 units from
        // the centre, outside the collector's radius.
        std::uniform_real_distribution<float> offset(-19.5f, 19.5f);
        for (int i = 0; i < figures; ++i) {
            const CMatVector3 position(kSpellBenchCentre + offset(rng), 0.0f,
                                       kSpellBenchCentre + offset(rng));
            // Teams alternate by index, so 1000 figures split into 500 of team 1 and 500 of team
            // 2.
            auto figure = std::make_unique<SpellBenchFigure>(position, uint8_t(i % 2 == 0 ? 1 : 2));
            figure->SetBoundingBox(CGeoAABox(-0.5f, 0, -0.5f, 0.5f, 2, 0.5f));
            new CGdAspectAttackable(*figure);  // owned by the figure
            // The administration gets a raw pointer, while ownership stays with m_Figures.
            CGdIdAdministration::GetInstance().AddEntity(figure.get());
            m_Figures.push_back(std::move(figure));
        }
    }
    ~SpellBenchWorld() {
        // The figures must go before the two singletons they were set up with. Without this
        // explicit clear, the member would be destroyed only after the destructor's body, when
        // both instances are already gone.
        m_Figures.clear();
        CGdIdAdministration::DestroyTheInstance();
        CGdEntityQuadTree::DestroyInstance();
    }

private:
    std::vector<std::unique_ptr<SpellBenchFigure>> m_Figures;
};

using SpellBenchClock = std::chrono::steady_clock;

void RunCollectBench(benchmark::State& state) {
    SpellBenchWorld world(int(state.range(0)));
    const CMatVector2 centre(kSpellBenchCentre, kSpellBenchCentre);
    double collectSeconds = 0.0, baselineSeconds = 0.0;
    size_t found = 0;
    for (auto _ : state) {
        const auto start = SpellBenchClock::now();
        // The collector is built for team 1, the team of the even-numbered figures. Its
        // construction counts towards the collect time.
        CCollectorEnemy enemies(1);
        CGdSpellTargetList list;
        enemies.Collect(centre, 20.0f, 10, list, CGdSpellTargetCollector::kFigures);
        benchmark::DoNotOptimize(list.data());
        const auto middle = SpellBenchClock::now();
        const CGdEntityQuery query(
            SGdRect2D{centre.x - 20.0f, centre.y - 20.0f, centre.x + 20.0f, centre.y + 20.0f},
            CGdSpellTargetCollector::kFigures);
        // The baseline includes allocating the list and computing the distances, not just the
        // query and the sort. It applies neither a team test, nor the radius, nor the limit of 10.
        CGdSpellTargetList all;
        all.reserve(query.GetResult().size());
        for (CGdEntityPositioned* entity : query.GetResult()) {
            const CMatVector3& p = entity->GetWorldPosition();
            // The ground plane is x and z, so the centre's y is compared with the position's z.
            all.push_back({entity, std::sqrt((centre.x - p.x) * (centre.x - p.x) +
                                             (centre.y - p.z) * (centre.y - p.z))});
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const auto& a, const auto& b) { return a.Distance < b.Distance; });
        benchmark::DoNotOptimize(all.data());
        const auto end = SpellBenchClock::now();
        // Both lists and the query are destroyed at the end of the loop body, after the last clock
        // reading, so freeing them counts in neither sum.
        collectSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
        found += list.size();
    }
    const double n = double(state.iterations());
    // Seconds per iteration times 1e6 gives microseconds. The benchmark's own reported time covers
    // both halves together, which is why the split is published through counters.
    state.counters["collect_us"] = collectSeconds / n * 1e6;
    state.counters["baseline_us"] = baselineSeconds / n * 1e6;
    state.counters["ratio_vs_query_sort"] = baselineSeconds > 0.0 ? collectSeconds / baselineSeconds : 0.0;
    state.counters["found"] = double(found) / n;
}
}  // namespace

static void BM_SpellCollectEnemies(benchmark::State& state) {
    RunCollectBench(state);
}
BENCHMARK(BM_SpellCollectEnemies)->Arg(1000)->Arg(100);
