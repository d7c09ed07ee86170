#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AiClan.h"
#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "BaseMemoryStream.h"
#include "BenchAiBeside.h"
#include "Config.h"
#include "FmtBlobWriter.h"
#include "FmtDrsFile.h"
#include "FmtResDatabase.h"
#include "FmtResRecords.h"
#include "FsFileSystem.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdEntityFactory.h"
#include "GdEntityPositionList.h"
#include "GdEntityQuadTree.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobServices.h"
#include "GdObjectResource.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "PathRect.h"
#include "ResMain.h"
#include "TestAiWorkingJobs.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"

// Eight computer clans with construction on a 512-tile map, each starting with its main building, barracks,
// six workers and heaps of goods 1 and 4 beside its base, play a game: they gather, build and train. The jobs
// do their work at once and the ground is open, so the time is the computer players' own (the clans' ticks,
// their groups and activities, the productions they start). One iteration is one game step; beside it, in
// the same iteration, the floor: one plain pass per clan over a 16-bit layer of the 63 × 63 grid.
namespace {
constexpr uint16_t kClanWorldTiles = 512;
constexpr int kClans = 8;
constexpr uint32_t kClanRace = 1;
constexpr uint32_t kClanWorker = 69;
constexpr uint32_t kClanWarrior = 100;
constexpr uint16_t kClanMain = 131, kClanStone = 115, kClanSilver = 116, kClanPopulation = 130,
                   kClanBarracks = 120, kClanHall = 119, kClanTower = 124;
constexpr uint16_t kClanStoneHeap = 611, kClanSilverHeap = 612, kClanHeap = 2000;

// A figure that stands idle.
class CClanBenchJobManager : public CGdJobManager {
public:
    explicit CClanBenchJobManager(CGdFigure& figure) : CGdJobManager(&figure) {}
    bool GetCurrentJob(SCurrentJob& out) const override {
        out.HasJob = true;
        out.JobType = kIdleJob;
        return true;
    }
};

// Every place is free and every figure stands idle.
class CClanBenchJobs : public CAiBenchFreePlaces {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) override {
        return std::make_unique<CClanBenchJobManager>(figure);
    }
    bool FindFreePositionForFigure(const CGdFigure&, const CMatVector2& centre, float,
                                   CMatVector2& out) override {
        out = centre;
        return true;
    }
};

// The Realm's buildings on one model with a rally, a work and an exit locator; the main building and the
// barracks train workers (and the barracks warriors).
std::string ClanBenchGameData(const TestTempDir& dir) {
    const auto locator = [](uint32_t kind, float x, float z) {
        FmtLocator l;
        l.type = kind;
        l.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, z};
        return l;
    };
    dir.WriteFile("house.drs", FmtWriteCnkTree({{"CGdLocatorList",
                                                 FmtLocatorListBlob(2, {locator(1, 0, -3), locator(3, 0, -8),
                                                                        locator(4, 0, -4), locator(7, 0, 0)}),
                                                 0,
                                                 {}}}));
    const std::string model = (dir.Path() / "house").string();
    const auto building = [&](uint16_t id, std::vector<FmtCost> costs, std::vector<uint16_t> needs,
                              std::vector<uint32_t> units) {
        FmtBuildingBase base;
        base.id = id;
        base.health = 200;
        base.armour = 1;
        base.entityByte = uint8_t(kClanRace);
        base.models = {{0, 1, 0, model, ""}};
        FmtBuildingRTSPart part;
        part.faction = uint8_t(kClanRace);
        part.buildTotal = 1000;
        part.warriorLimit = 10;
        part.costs = std::move(costs);
        part.requirements.buildings = std::move(needs);
        part.producibleUnits = std::move(units);
        return FmtBlob(base, part);
    };
    const auto unit = [](uint32_t number, uint8_t slots, uint32_t milliseconds, std::vector<FmtCost> costs) {
        FmtUnitBase base;
        base.number = number;
        base.kind = 2;
        base.health = 100;
        base.armour = 1;
        base.race = uint8_t(kClanRace);
        base.height = 3;
        base.sizeClass = 2;
        FmtUnitRTSPart part;
        part.faction = uint8_t(kClanRace);
        part.slotWeight = slots;
        part.productionTime = milliseconds;
        part.costs = std::move(costs);
        return FmtBlob(base, part);
    };
    const auto heap = [](uint32_t id, uint8_t kind) {
        FmtResource resource;
        resource.id = id;
        resource.kind = kind;
        resource.amount = 100;
        resource.height = 2.5f;
        resource.radius = 1.5f;
        return FmtBlob(resource);
    };
    FmtRace race;
    race.id = uint8_t(kClanRace);
    return FmtResWriteFile({
        {9004, 1, {FmtBlob(race)}, false},
        {9006, 1, {unit(kClanWorker, 1, 1000, {{1, 50}}), unit(kClanWarrior, 2, 2500, {{1, 100}})}, false},
        {9008,
         4,
         {building(kClanMain, {{1, 100}}, {}, {kClanWorker}),
          building(kClanStone, {{1, 10}}, {kClanMain}, {}),
          building(kClanSilver, {{2, 10}, {1, 5}}, {kClanMain}, {}),
          building(kClanPopulation, {{1, 10}}, {}, {}),
          building(kClanBarracks, {{1, 20}}, {}, {kClanWorker, kClanWarrior}),
          building(kClanHall, {{1, 10}}, {kClanMain}, {}), building(kClanTower, {{1, 10}}, {kClanMain}, {})},
         false},
        {9015, 2, {heap(kClanStoneHeap, 1), heap(kClanSilverHeap, 4)}, false},
    });
}

CAiClan* ClanBenchClan(int index) {
    const std::string record = FmtBlobWriter().U32(CGdEntity::CATEGORY_CLAN).U32(0).U8(2).U16(0).Data();
    CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
    auto* clan = dynamic_cast<CAiClan*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
    clan->SetTeam(uint8_t(2 + index));
    clan->SetType(CGdPlayerBase::kComputerPlayerType);
    clan->SetFraction(kClanRace);
    const std::string tag = "Clan" + std::to_string(index);
    new CGdAspectNPCTag(*clan, tag);
    CAiDataStore::Instance().SetClanParameter(tag, CAiClan::PARAMETER_AI_TYPE, 0);
    return clan;
}

struct SClanBenchWorld {
    static float BaseX(int clan) { return 110.0f + 160.0f * float(clan % 4); }
    static float BaseZ(int clan) { return 200.0f + 300.0f * float(clan / 4); }
    TestTempDir dir;
    TestScopedHome home{dir.Path()};  // the working folder, given back before the folder goes
    CAiBenchOpenPaths paths;
    TestAiWorkingJobs<CClanBenchJobs> jobs;
    std::vector<CAiClan*> clans;

    SClanBenchWorld() {
        TestResLoadGameData(dir, ClanBenchGameData(dir));
        IGdPathManager::Set(&paths);
        IGdJobs::Set(&jobs);
        CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        admin.SetState(CGdIdAdministration::STATE_READY);
        admin.AddEntity(new CGdWorld(kClanWorldTiles, kClanWorldTiles));
        CGdEntityQuadTree::CreateInstance(kClanWorldTiles, kClanWorldTiles);
        const float extent = admin.GetWorld()->GetWorldSizeXMeter();
        CAiInfluenceMapGrid::ExchangeInstance(std::make_unique<CAiInfluenceMapGrid>(extent, extent));
        CGdRandomGenerator::GetInstance().GetRandom().Seed(4711);
        const CResUnitBase& worker = CResMain::GetInstance().UnitGetRTS(kClanWorker);
        // Bases in two rows of four.
        for (int i = 0; i < kClans; ++i) {
            CAiClan* clan = ClanBenchClan(i);
            clan->SetGood(1, 400);
            clan->SetGood(2, 400);
            clan->SetGood(4, 0);
            clan->SetWorkerLimit(40);
            const float cx = BaseX(i), cz = BaseZ(i);
            CGdBuilding* main = CreateBuilding(CMatVector3(cx, 0.0f, cz), 0.0f, kClanMain, false, 1,
                                               clan->GetID(), true, clan->GetTeam());
            // The model's work places serve every radius type.
            for (CGdEntityPosition& position : main->GetPositionList().GetPositions()) {
                position.Transforms[1] = position.Transforms[0];
                position.Transforms[2] = position.Transforms[0];
            }
            CreateBuilding(CMatVector3(cx + 20.0f, 0.0f, cz), 0.0f, kClanBarracks, false, 1, clan->GetID(),
                           true, clan->GetTeam());
            for (int h = 0; h < 8; ++h) {
                const float d = 12.0f + 3.0f * float(h);
                CreateResource(kClanStoneHeap, CMatVector3(cx - d, 0.0f, cz + 10.0f), 0.0f, kClanHeap,
                               kClanHeap, 1);
                CreateResource(kClanSilverHeap, CMatVector3(cx + 10.0f, 0.0f, cz + d), 0.0f, kClanHeap,
                               kClanHeap, 4);
            }
            clans.push_back(clan);
        }
        // The map's deposits are counted when the first clan starts; the workers join the started clans.
        for (int i = 0; i < kClans; ++i) {
            CAiClan* clan = clans[size_t(i)];
            clan->Activate();
            for (int w = 0; w < 6; ++w)
                CGdFigure::CreateAndRegister(CMatVector3(BaseX(i) - 5.0f + float(w), 0.0f, BaseZ(i) - 8.0f),
                                             clan->GetID(), worker, CGdFigure::TASK_WORKER, clan->GetTeam(),
                                             0);
        }
    }
    ~SClanBenchWorld() { AiBenchEndWorld(); }
    uint32_t BuiltBuildings() const {
        uint32_t built = 0;
        const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        for (const CAiClan* clan : clans) {
            std::set<uint32_t> ids;
            clan->GetAllBuildings(ids);
            for (uint32_t id : ids) {
                const auto* building = dynamic_cast<const CGdBuilding*>(admin.GetEntity(id));
                built += building && building->IsBuilt() ? 1 : 0;
            }
        }
        return built;
    }
};

// The floor: one pass per clan reading a 16-bit layer of every cell.
uint32_t ClanBenchBaselinePass(const std::vector<uint16_t>& cells) {
    uint32_t sum = 0;
    for (int clan = 0; clan < kClans; ++clan)
        for (uint16_t value : cells) sum += value + uint32_t(clan);
    return sum;
}

// One iteration is one step of a game of 3000 steps (300 ticks of each clan); reports the average step
// (`ms`), the costliest one (`max_step_ms`, at step `max_step_at`), the floor (`pass_ms`), their ratio and
// what the clans built and gathered.
void BM_AiClanGameStep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    SClanBenchWorld world;
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const std::vector<uint16_t> floorCells(grid.GetCellCount(), 1);
    const uint32_t builtBefore = world.BuiltBuildings();
    double stepSeconds = 0.0, floorSeconds = 0.0, maxStep = 0.0;
    uint32_t maxStepAt = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        clock.SetStep(clock.GetStep() + 1);
        clock.TriggerRun();
        const Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(ClanBenchBaselinePass(floorCells));
        const Clock::time_point end = Clock::now();
        const double step = std::chrono::duration<double>(middle - start).count();
        stepSeconds += step;
        if (step > maxStep) {
            maxStep = step;
            maxStepAt = clock.GetStep();
        }
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(step);
    }
    const double iterations = double(state.iterations());
    state.counters["ms"] = stepSeconds / iterations * 1e3;
    state.counters["max_step_ms"] = maxStep * 1e3;
    state.counters["max_step_at"] = double(maxStepAt);
    state.counters["pass_ms"] = floorSeconds / iterations * 1e3;
    state.counters["ratio_vs_pass"] = floorSeconds > 0.0 ? stepSeconds / floorSeconds : 0.0;
    state.counters["built"] = double(world.BuiltBuildings() - builtBefore);
    state.counters["delivered"] = double(world.jobs.delivered);
}
BENCHMARK(BM_AiClanGameStep)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}  // namespace
