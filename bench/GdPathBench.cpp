#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "BaseSingleton.h"
#include "GdEntityQuadTree.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobsGoto.h"
#include "GdMain.h"
#include "GdPathManagerService.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "ResMain.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"
#include "GdPathManager.h"
#include "GdWorld.h"
#include "GdPathLLPGrid.h"
#include "GdPathMachines.h"
#include "PathRect.h"
#include "PathRectWorld.h"
#include "PathScheduler.h"
#include "PathSectorManager.h"
#include "TestPathMaps.h"

// The path maps of a 512 × 512-tile map (1024 × 1024 fine cells): building them after a map load
// (Create and ApplyPendingBlocking (0)) and the local rebuild around one blocking change in a running
// game. Maps: 0 open, 1 cluttered (20 % blocked tiles and 3000 shapes), 2 corridors, 3 two halves joined
// by a 2-cell gap, 4 two halves apart.
namespace {
constexpr uint32_t kTiles = 512;

const STestPathMap& Map(int64_t kind) {
    static std::vector<STestPathMap> maps = [] {
        std::vector<STestPathMap> all;
        for (int k = 0; k < 5; ++k) all.push_back(MakeTestPathMap(ETestPathMap(k), kTiles));
        return all;
    }();
    return maps[size_t(kind)];
}

CGdPathManager& BuildMap(const STestPathMap& map) {
    CGdPathManager& paths = CGdPathManager::Create(uint16_t(map.tiles), uint16_t(map.tiles), map.block);
    for (const STestPathShape& shape : map.shapes) {
        paths.GetRectWorld().QueueBlocker(nullptr, shape.transform, map.meshes[shape.mesh]);
    }
    paths.ApplyPendingBlocking(0);
    return paths;
}

void BM_PathMapBuild(benchmark::State& state) {
    const STestPathMap& map = Map(state.range(0));
    for (auto _ : state) {
        // Only the build is timed, not the release of the previous map.
        state.PauseTiming();
        CGdPathManager::Destroy();
        state.ResumeTiming();
        CGdPathManager& paths = BuildMap(map);
        benchmark::DoNotOptimize(&paths);
    }
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    state.counters["rects"] = double(paths.GetRectWorld().GetIndex().GetCount());
    state.counters["sectors"] = double(paths.GetRectWorld().GetSectorManager().GetSectors().size());
    state.counters["gridBytes"] = double(paths.GetGrid().GetCells().size());
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathMapBuild)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Adding and removing a 6 × 6-tile building with local rebuilds: arg 0 the map, arg 1 the place
// (0 open ground, 1 across the gap of map 3, which splits the sector and merges it again).
void BM_PathBlockerUpdate(benchmark::State& state) {
    const STestPathMap& map = Map(state.range(0));
    CGdPathManager& paths = BuildMap(map);
    const CGeoMesh building = TestPathBoxMesh(6 * 1.4f, 6 * 1.4f);
    const float at = state.range(1) == 1 ? (float(kTiles / 2) + 0.5f) * 1.4f : 100.5f * 1.4f;
    const CMatMatrix43 placement = TestPathPlacement(at, at, 0.0f);
    static const char entity = 0;
    const auto* owner = reinterpret_cast<const CGdEntityPositioned*>(&entity);
    for (auto _ : state) {
        paths.GetRectWorld().AddBlocker(owner, placement, building, false, true);
        paths.GetRectWorld().RemoveBlocker(owner, placement, building, true);
    }
    state.counters["updates"] = benchmark::Counter(double(state.iterations()) * 2, benchmark::Counter::kIsRate);
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathBlockerUpdate)->Args({0, 0})->Args({1, 0})->Args({3, 1})->Unit(benchmark::kMicrosecond);
}  // namespace

// The editor's pathing reports on the cluttered map (1) and the corridors (2): the sector-isle check
// rebuilds every rectangle and then floods the open cells once; the dead-end check traces from every tip.
namespace {
void BM_PathSectorIsles(benchmark::State& state) {
    CGdPathManager& paths = BuildMap(Map(state.range(0)));
    TGdSectorCellLists report;
    for (auto _ : state) {
        benchmark::DoNotOptimize(paths.FindSectorIsles(report));
    }
    state.counters["sectorsWithIsles"] = double(report.size());
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathSectorIsles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PathDeadEnds(benchmark::State& state) {
    CGdPathManager& paths = BuildMap(Map(state.range(0)));
    TGdSectorCellLists report;
    for (auto _ : state) {
        benchmark::DoNotOptimize(paths.FindDeadEnds(report));
    }
    size_t corridors = 0;
    for (const auto& entry : report) corridors += entry.second.size();
    state.counters["corridors"] = double(corridors);
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathDeadEnds)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}  // namespace

// A ring search that finds nothing (step 0.1, distances 1 to 20, about 126,000 candidates) on the cluttered
// map inside a registered world: the walker asks for a sector no point has, so every candidate pays for its
// ring geometry, the border margin and a sector look-up. Figure queries are not part of it (no figures).
namespace {
void BM_PathExhaustedRingSearch(benchmark::State& state) {
    CGdIdAdministration::GetInstance().AddEntity(new CGdWorld(uint16_t(kTiles), uint16_t(kTiles)));
    CGdPathManager& paths = BuildMap(Map(1));
    const CPathSector nowhere;  // in no rectangle
    SGdFreePositionParams params;
    params.SizeClass = 1;
    params.Step = 0.1f;
    params.Radius = 0.6f;
    params.Sector = &nowhere;
    const CMatVector2 centre(float(kTiles) * 0.7f, float(kTiles) * 0.7f);
    CMatVector2 out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(paths.FindFreePositionOnRings(centre, out, CMatVector2(1.0f, 20.0f), params, true));
    }
    double candidates = 0.0;
    for (int k = 1; k <= 200; ++k) candidates += std::ceil(double(6.2831855f / std::atan(1.0f / float(k))));
    state.counters["candidates"] = candidates;
    CGdPathManager::Destroy();
    CGdIdAdministration::DestroyTheInstance();
}
BENCHMARK(BM_PathExhaustedRingSearch)->Unit(benchmark::kMillisecond);
}  // namespace

// Path lengths corner to corner (uncached: the cache is emptied before every call; the search cost is a
// counter), on all five maps; map 4 has no way across and stops at the sector test.
namespace {
// A free point near the cell (x, y) of the map, searched outward along the diagonal.
CMatVector2 FreePointNear(const CGdPathManager& paths, float x, float y, float towards) {
    for (int k = 0; k < 400; ++k) {
        const CMatVector2 p((x + towards * float(k)) * 0.7f, (y + towards * float(k)) * 0.7f);
        if (paths.GetSectorAt(p)) return p;
    }
    return CMatVector2(x * 0.7f, y * 0.7f);
}

uint32_t CornerSearchCost(CGdPathManager& paths, const CMatVector2& a, const CMatVector2& b) {
    CGdPathMachineRect machine(CGdPathGoalRect(paths.GetRectMap(), CGdPathManager::ToGrid(a),
                                               CGdPathManager::ToGrid(b), 1, 0, nullptr),
                               paths.GetRectMap());
    machine.Step();
    return machine.GetTotalCost();
}

void BM_PathLengthCorners(benchmark::State& state) {
    CGdPathManager& paths = BuildMap(Map(state.range(0)));
    const float last = float(2 * kTiles - 3);
    const CMatVector2 a = FreePointNear(paths, 2.0f, 2.0f, 1.0f), b = FreePointNear(paths, last, last, -1.0f);
    float length = 0.0f;
    for (auto _ : state) {
        paths.GetPathLengthCache().clear();
        length = paths.GetPathLength(a, b, 0);
        benchmark::DoNotOptimize(length);
    }
    state.counters["length"] = double(length);
    state.counters["cost"] = paths.IsSameSector(a, b) ? double(CornerSearchCost(paths, a, b)) : 0.0;
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathLengthCorners)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// On the corridors (2), where the corner search costs far more than the 300 units that make it cached.
void BM_PathLengthCacheHit(benchmark::State& state) {
    CGdPathManager& paths = BuildMap(Map(2));
    const float last = float(2 * kTiles - 3);
    const CMatVector2 a = FreePointNear(paths, 2.0f, 2.0f, 1.0f), b = FreePointNear(paths, last, last, -1.0f);
    paths.GetPathLength(a, b, 0);
    for (auto _ : state) benchmark::DoNotOptimize(paths.GetPathLength(a, b, 0));
    state.counters["cached"] = double(paths.GetPathLengthCache().size());
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathLengthCacheHit)->Unit(benchmark::kNanosecond);
}  // namespace

// The scheduler on the cluttered map (1): n figures ordered in one step to far random points. Each
// iteration runs scheduler steps until every search has finished; the time is per step (manual time: the
// orders are placed untimed before the run, the first 200 searches taking their 50 units at once as in the
// game). One untimed run goes first, so that the timed ones reuse the memory of finished searches as a
// running game does; its time per step is the counter coldStepMs. Counters: the thread's CPU time a step
// (cpuStepMs: the goal is about CPU, and wall time swings with the machine's load), the steps of a run and
// the units spent a step; per figure, the CPU of the steps (cpuFigureMs) and of a search's whole life
// (lifeFigureMs: its order, its steps and its release).
namespace {
std::vector<std::pair<CMatVector2, CMatVector2>> FarOrders(const CGdPathManager& paths, int64_t count,
                                                           std::mt19937& random) {
    std::uniform_real_distribution<float> coordinate(2.0f, float(kTiles) * 1.4f - 2.0f);
    std::vector<std::pair<CMatVector2, CMatVector2>> orders;
    while (int64_t(orders.size()) < count) {
        const CMatVector2 from(coordinate(random), coordinate(random));
        const CMatVector2 to(float(kTiles) * 1.4f - from.x, float(kTiles) * 1.4f - from.y);
        if (!paths.GetSectorAt(from) || !paths.IsSameSector(from, to)) continue;
        orders.emplace_back(from, to);
    }
    return orders;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct SSchedulerRun {
    double seconds = 0.0;
    double cpuSeconds = 0.0;      // the steps
    double lifeCpuSeconds = 0.0;  // the orders, the steps and the release of the machines
    int64_t steps = 0;
    int64_t units = 0;

    void Add(const SSchedulerRun& run) {
        seconds += run.seconds;
        cpuSeconds += run.cpuSeconds;
        lifeCpuSeconds += run.lifeCpuSeconds;
        steps += run.steps;
        units += run.units;
    }
};

SSchedulerRun RunScheduler(CGdPathManager& paths, int64_t count, std::mt19937& random) {
    CGdPathScheduler& scheduler = paths.GetScheduler();
    scheduler.Update();  // the orders find the step's budget as they would in the game
    const auto orders = FarOrders(paths, count, random);
    SSchedulerRun run;
    const double orderStart = ThreadCpuSeconds();
    std::vector<std::unique_ptr<CGdPathMachineRect>> machines;
    machines.reserve(orders.size());
    for (const auto& [from, to] : orders) machines.push_back(paths.CreateRectMachine(from.x, from.y, to.x, to.y, 1, nullptr));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    while (!scheduler.GetRunQueue().empty()) {
        scheduler.Update();
        ++run.steps;
        run.units += scheduler.GetNominalBudget() - scheduler.GetBudgetLeft();
    }
    const double cpuEnd = ThreadCpuSeconds();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    machines.clear();
    run.cpuSeconds = cpuEnd - cpuStart;
    run.lifeCpuSeconds = ThreadCpuSeconds() - orderStart;
    return run;
}

void BM_PathSchedulerStep(benchmark::State& state) {
    CGdPathManager& paths = BuildMap(Map(1));
    std::mt19937 random(5);
    const SSchedulerRun cold = RunScheduler(paths, state.range(0), random);
    SSchedulerRun all;
    for (auto _ : state) {
        const SSchedulerRun run = RunScheduler(paths, state.range(0), random);
        state.SetIterationTime(run.seconds / double(run.steps));
        all.Add(run);
    }
    const double figures = double(state.range(0)) * double(state.iterations());
    state.counters["cpuStepMs"] = all.cpuSeconds * 1000.0 / double(all.steps);
    state.counters["cpuFigureMs"] = all.cpuSeconds * 1000.0 / figures;
    state.counters["lifeFigureMs"] = all.lifeCpuSeconds * 1000.0 / figures;
    state.counters["coldStepMs"] = cold.seconds * 1000.0 / double(cold.steps);
    state.counters["stepsPerRun"] = double(all.steps) / double(state.iterations());
    state.counters["unitsPerStep"] = double(all.units) / double(all.steps);
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathSchedulerStep)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// How the scheduler scales: a run of 5000 figures against a run of 1000 in the same iteration on the same map
// (which goes first alternates), after one untimed run of each. The time is the 5000 run's CPU per figure;
// ratio_vs_1000 is that over the 1000 run's (cpuFigureMs, the steps alone), lifeRatio_vs_1000 the same for
// a search's whole life (lifeFigureMs); unitsPerFigure shows that both do the same work per figure.
void BM_PathSchedulerScaling(benchmark::State& state) {
    constexpr int64_t kFew = 1000, kMany = 5000;
    CGdPathManager& paths = BuildMap(Map(1));
    std::mt19937 random(5);
    RunScheduler(paths, kFew, random);
    RunScheduler(paths, kMany, random);
    SSchedulerRun few, many;
    bool manyFirst = false;
    for (auto _ : state) {
        SSchedulerRun a, b;
        if (manyFirst) {
            b = RunScheduler(paths, kMany, random);
            a = RunScheduler(paths, kFew, random);
        } else {
            a = RunScheduler(paths, kFew, random);
            b = RunScheduler(paths, kMany, random);
        }
        manyFirst = !manyFirst;
        state.SetIterationTime(b.cpuSeconds / double(kMany));
        few.Add(a);
        many.Add(b);
    }
    const double runs = double(state.iterations());
    const auto perFigure = [runs](double seconds, int64_t count) { return seconds * 1000.0 / (double(count) * runs); };
    state.counters["cpuFigureMs_1000"] = perFigure(few.cpuSeconds, kFew);
    state.counters["cpuFigureMs_5000"] = perFigure(many.cpuSeconds, kMany);
    state.counters["lifeFigureMs_1000"] = perFigure(few.lifeCpuSeconds, kFew);
    state.counters["lifeFigureMs_5000"] = perFigure(many.lifeCpuSeconds, kMany);
    state.counters["ratio_vs_1000"] = (many.cpuSeconds / double(kMany)) / (few.cpuSeconds / double(kFew));
    state.counters["lifeRatio_vs_1000"] = (many.lifeCpuSeconds / double(kMany)) / (few.lifeCpuSeconds / double(kFew));
    state.counters["unitsPerFigure_1000"] = double(few.units) / (double(kFew) * runs);
    state.counters["unitsPerFigure_5000"] = double(many.units) / (double(kMany) * runs);
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathSchedulerScaling)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

// Fine searches on the cluttered map (1): walking legs of 20 cells, and a leg to a point out of reach
// that stops at the fine legs' total limit of 750 units.
namespace {
void BM_PathFineSearch(benchmark::State& state) {
    CGdPathManager& paths = BuildMap(Map(1));
    const bool limited = state.range(0) == 1;
    const CMatVector2 from = FreePointNear(paths, 400.0f, 400.0f, 1.0f);
    const CMatVector2 to = limited ? CMatVector2(from.x + 300.0f, from.y + 300.0f)
                                   : CMatVector2(from.x + 20.0f * 0.7f, from.y);
    uint32_t cost = 0;
    for (auto _ : state) {
        auto machine = paths.CreateWalkToLLPMachine(nullptr, from.x, from.y, to.x, to.y, 1, 0.6f, 750);
        cost = machine->GetTotalCost();
        benchmark::DoNotOptimize(machine->IsSucceeded());
    }
    state.counters["cost"] = double(cost);
    CGdPathManager::Destroy();
}
BENCHMARK(BM_PathFineSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace

// Figures on the cluttered map (1) of a running game, stepped by the step clock (jobs, followers and the
// scheduler's 10000 units a step). Walkers: n figures cross the map to the mirror point of where they stand,
// all ordered in the same step; the time is per step over the whole crossing (manual time), counters the
// steps until the last arrives, the worst step and how many arrived. Idle: n figures stand near their base
// points, each asking for the path length home every 10 steps; the time is per step over 200 steps.
namespace {
constexpr uint32_t kFigureUnit = 100;
constexpr uint8_t kFigureRace = 3;

struct SFigureWorld {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    std::unique_ptr<CGdMain> main;
    CGdPathManager* paths = nullptr;

    SFigureWorld() {
        TestResFigureData data(kFigureRace, kFigureUnit);
        // The smallest size class: the cluttered map joins its open ground for it only.
        data.unit.sizeClass = 1;
        data.unit.angle = 90;
        TestResLoadGameData(dir, data.File());
        IGdPathManager::Set(nullptr);
        main = std::make_unique<CGdMain>(uint16_t(kTiles), uint16_t(kTiles));
        paths = &BuildMap(Map(1));
    }
    ~SFigureWorld() {
        main.reset();
        CGdPathManager::Destroy();
        CBaseSingleton::DestroyAll();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdEntityQuadTree::DestroyInstance();
        CResMain::DestroyTheInstance();
    }
    CGdFigure* Figure(const CMatVector2& at) const {
        const CResUnitBase& unit = CResMain::GetInstance().UnitGetRTS(kFigureUnit);
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(at.x, 0.0f, at.y), 0, unit, 4, 1, 0);
        figure->SetAcceleration(1.0f);
        figure->SetWalkSpeedWalk(5.0f);
        figure->SetWalkSpeedRun(8.0f);
        figure->AddWalkSpeedModifier(1.0f - figure->GetWalkSpeedModifier());
        figure->SetRotationSpeed(4.0f);
        return figure;
    }
    // One game step; its time in seconds.
    double Step() const {
        const auto start = std::chrono::steady_clock::now();
        main->DoStep(CGdTriggerManager::GetInstance().GetStep() + 1);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

bool IsIdle(const CGdFigure& figure) {
    const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
    return chain && chain->GetType() == CGdJobChain::CHAIN_IDLE;
}

void BM_GotoWalkersCrossing(benchmark::State& state) {
    const float side = float(kTiles) * 1.4f;
    for (auto _ : state) {
        SFigureWorld world;
        std::mt19937 random(11);
        std::uniform_real_distribution<float> coordinate(20.0f, side - 20.0f);
        std::vector<CGdFigure*> walkers;
        std::vector<CMatVector2> goals;
        while (int64_t(walkers.size()) < state.range(0)) {
            const CMatVector2 from(coordinate(random), coordinate(random));
            const CMatVector2 to(side - from.x, side - from.y);
            if (!world.paths->GetSectorAt(from) || !world.paths->IsSameSector(from, to)) continue;
            CGdFigure* figure = world.Figure(from);
            figure->GetJobManager().AddJobChain(
                std::make_unique<CGdJobChainGoto>(*figure, std::vector<CMatVector2>{to}, nullptr, 0, 1, 0u), 0);
            walkers.push_back(figure);
            goals.push_back(to);
        }
        double total = 0.0, worst = 0.0;
        int64_t steps = 0;
        size_t walking = walkers.size();
        while (walking > 0 && steps < 4000) {
            const double seconds = world.Step();
            total += seconds;
            worst = std::max(worst, seconds);
            ++steps;
            walking = 0;
            for (const CGdFigure* figure : walkers) walking += IsIdle(*figure) ? 0 : 1;
        }
        state.SetIterationTime(total / double(steps));
        state.counters["stepsToArrival"] = double(steps);
        state.counters["worstStepMs"] = worst * 1000.0;
        state.counters["stillWalking"] = double(walking);
        int64_t arrived = 0;
        for (size_t i = 0; i < walkers.size(); ++i) {
            const CMatVector3& at = walkers[i]->GetWorldPosition();
            arrived += std::hypot(at.x - goals[i].x, at.z - goals[i].y) < CGdJobChainGoto::kFreePlaceRange ? 1 : 0;
        }
        state.counters["arrived"] = double(arrived);
    }
}
BENCHMARK(BM_GotoWalkersCrossing)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleFiguresWithBasePoints(benchmark::State& state) {
    SFigureWorld world;
    std::mt19937 random(13);
    std::uniform_real_distribution<float> coordinate(20.0f, float(kTiles) * 1.4f - 20.0f);
    int64_t placed = 0;
    while (placed < state.range(0)) {
        const CMatVector2 at(coordinate(random), coordinate(random));
        const CMatVector2 home(at.x + 2.0f, at.y);
        if (!world.paths->GetSectorAt(at) || !world.paths->IsSameSector(at, home)) continue;
        world.Figure(at)->SetBasePoint(home.x, home.y);
        ++placed;
    }
    for (auto _ : state) {
        double total = 0.0;
        for (int i = 0; i < 200; ++i) total += world.Step();
        state.SetIterationTime(total / 200.0);
    }
}
BENCHMARK(BM_IdleFiguresWithBasePoints)->Arg(500)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
