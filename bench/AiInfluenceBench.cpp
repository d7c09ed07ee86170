#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AiActivityConstructBuilding.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "BaseMemoryStream.h"
#include "BenchAiBeside.h"
#include "Config.h"
#include "FmtBlobWriter.h"
#include "FmtDrsFile.h"
#include "FmtResRecords.h"
#include "FsFileSystem.h"
#include "GdFactoryServices.h"
#include "GdIdAdministration.h"
#include "GdPathManagerService.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "ResMain.h"
#include "TestMessageBox.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"

// The computer player's influence spreads on the 63 × 63 grid of a 512-tile map: a clan spreads both its
// strategic maps every 10 ticks and recomputes one resource kind at most every 300 steps. Each figure is
// set beside a plain pass of the same sweeps in the same iteration (every cell adds a quarter of its
// neighbour, 16-bit integers, no float and no blocking), the physical floor of that memory walk.
namespace {
constexpr uint32_t kCells = 63;

// Open ground everywhere but a band of impassable fine cells through the middle of the map.
class AiBenchPaths : public IGdPathManager {
public:
    void Create(uint16_t, uint16_t, const CGdBitGrid&) override {}
    void Destroy() override {}
    void SetBlocking(const SGdCellRect&, int32_t) override {}
    CPathRect* GetPathRect(float, float) const override { return nullptr; }
    uint8_t GetLLPCellValue(float x, float z) const override { return x > 300.0f && x < 330.0f && z < 500.0f ? 0 : 3; }
    bool HasOverlappingFigure(const CGdFigure&, float, float, uint8_t) const override { return false; }
    bool TestFootprint(const std::vector<SGeoSpan>&, int32_t, int32_t) const override { return true; }
    float GetPathLength(float, float, float, float) const override { return 0.0f; }
};

struct SAiBenchWorld {
    AiBenchPaths paths;
    SAiBenchWorld() {
        IGdPathManager::Set(&paths);
        CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(kCells, kCells));
        CAiInfluenceMapResource& resources = CAiInfluenceMapResource::Instance();
        // Deposits every few cells, the kinds taking turns.
        const int32_t kinds[3] = {1, 4, 5};
        for (uint32_t x = 2; x < kCells; x += 7) {
            for (uint32_t z = 3; z < kCells; z += 5) {
                const uint32_t cell = CAiInfluenceMapGrid::Instance().CellIndex(x, z);
                resources.SetValue(cell, CAiInfluenceMapResource::LAYER_AMOUNT, uint16_t(500 + 37 * x));
                resources.SetValue(cell, CAiInfluenceMapResource::LAYER_KIND, uint16_t(kinds[(x + z) % 3]));
            }
        }
    }
    ~SAiBenchWorld() {
        CAiInfluenceMapResource::DestroyInstance();
        CAiInfluenceMapGrid::DestroyInstance();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        IGdPathManager::Set(nullptr);
    }
};

// A clan's figures and buildings: a base in one corner, an army on the move.
void AiBenchPopulate(CAiInfluenceMapStrategic& map, uint32_t warriorLayer, uint32_t workerLayer) {
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    for (uint32_t x = 4; x < 14; ++x) {
        for (uint32_t z = 4; z < 12; ++z) map.SetValue(grid.CellIndex(x, z), workerLayer, uint16_t(1 + (x * z) % 4));
    }
    for (uint32_t x = 30; x < 40; ++x) map.SetValue(grid.CellIndex(x, 40), warriorLayer, 6);
}

// The floor: `sweeps` passes of the four sweeps over one 16-bit layer.
void AiBenchBaselinePass(std::vector<uint16_t>& cells, int sweeps) {
    uint16_t* t = cells.data();
    const uint32_t n = kCells;
    for (int s = 0; s < sweeps; ++s) {
        for (uint32_t c = n; c < n * n; ++c) t[c] = uint16_t(t[c] + (t[c - n] >> 2));
        for (uint32_t c = n * n - n; c-- > 0;) t[c] = uint16_t(t[c] + (t[c + n] >> 2));
        for (uint32_t c = 1; c < n * n; ++c) t[c] = uint16_t(t[c] + (t[c - 1] >> 2));
        for (uint32_t c = n * n - 1; c-- > 0;) t[c] = uint16_t(t[c] + (t[c + 1] >> 2));
    }
}

template <class Work>
void AiBenchRun(benchmark::State& state, int baselineSweeps, Work&& work) {
    std::vector<uint16_t> floorCells(kCells * kCells, 0);
    floorCells[kCells * 31 + 31] = 900;
    AiBenchRunBeside(state, work, [&] {
        AiBenchBaselinePass(floorCells, baselineSweeps);
        benchmark::DoNotOptimize(floorCells.data());
    });
}

void BM_AiHostileSpread(benchmark::State& state) {
    SAiBenchWorld world;
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_HOSTILE);
    AiBenchPopulate(map, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS, CAiInfluenceMapStrategicHostile::LAYER_WORKERS);
    // Two iterations, both pairs of layers: four passes of the sweeps.
    AiBenchRun(state, 4, [&map] { map.Spread(0.4f, 2); });
    benchmark::DoNotOptimize(map.GetValue(20u, 20u, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE));
}
BENCHMARK(BM_AiHostileSpread)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AiFriendlySpread(benchmark::State& state) {
    SAiBenchWorld world;
    CAiInfluenceMapStrategic map(CAiInfluenceMapStrategic::KIND_FRIENDLY);
    AiBenchPopulate(map, CAiInfluenceMapStrategicFriendly::LAYER_WARRIORS,
                    CAiInfluenceMapStrategicFriendly::LAYER_WORKERS);
    AiBenchRun(state, 2, [&map] { map.Spread(0.4f, 2); });
    benchmark::DoNotOptimize(map.GetValue(20u, 20u, CAiInfluenceMapStrategicFriendly::LAYER_TERRITORY));
}
BENCHMARK(BM_AiFriendlySpread)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AiResourceRecompute(benchmark::State& state) {
    SAiBenchWorld world;
    CAiInfluenceMapResource& resources = CAiInfluenceMapResource::Instance();
    AiBenchRun(state, 2, [&resources] { resources.Recompute(CAiInfluenceMapResource::KIND_SILVER); });
    benchmark::DoNotOptimize(resources.GetValue(20u, 20u, CAiInfluenceMapResource::LAYER_SILVER));
}
BENCHMARK(BM_AiResourceRecompute)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One site search of the normal construct activity in a player-versus-player game on the 63 × 63 grid of a
// 512-tile map, the worst case: no place is free, so each of the five samples in the spiral's cell tests the
// snapped centre and all 252 candidates around it with a 2 × 2 footprint.
class AiBenchNoRoom : public AiBenchPaths {
public:
    bool TestFootprint(const std::vector<SGeoSpan>&, int32_t, int32_t) const override { return false; }
};

constexpr uint16_t kAiBenchHut = 778;
constexpr uint8_t kAiBenchRace = 1;

struct SAiBenchSiteWorld {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    TestMessageBoxRecorder boxes;
    AiBenchNoRoom paths;
    CAiClan* clan = nullptr;

    SAiBenchSiteWorld() {
        Forget();
        CFsFileSystem::GetInstance();
        const std::string mesh =
            FmtGeoMeshBlob({0, 1, 2, 0, 2, 3}, {{-1, 0, -1, 0}, {1, 0, -1, 0}, {1, 0, 1, 0}, {-1, 0, 1, 0}});
        dir.WriteFile("hut.drs", FmtWriteCnkTree({{"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}}}}));
        TestResFigureData data(kAiBenchRace, 1);
        FmtBuildingBase hut;
        hut.id = kAiBenchHut;
        hut.health = 100;
        hut.entityByte = 3;
        hut.models = {{0, 1, 0, (dir.Path() / "hut").string(), ""}};
        data.more.push_back(FmtResChunk{9008, 4, {FmtBlob(hut, FmtBuildingRTSPart{})}, false});
        TestResLoadGameData(dir, data.File());
        IGdPathManager::Set(&paths);
        CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(kCells, kCells));
        CGdIdAdministration::GetInstance().AddEntity(new CGdWorld(512, 512));
        CGdRandomGenerator::GetInstance().SetGameMode(CAiActivityConstructBuilding::kModeVersus);
        const std::string record = FmtBlobWriter().U32(CGdEntity::CATEGORY_CLAN).U32(0).U8(2).U16(0).Data();
        CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
        clan = dynamic_cast<CAiClan*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
        clan->SetType(CGdPlayerBase::kComputerPlayerType);
        clan->SetFraction(kAiBenchRace);
    }
    ~SAiBenchSiteWorld() {
        CGdIdAdministration::DestroyTheInstance();
        CAiDataStore::DestroyInstance();
        CAiInfluenceMapGrid::DestroyInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        IGdPathManager::Set(nullptr);
        Forget();
    }
    static void Forget() {
        CResMain::DestroyTheInstance();
        CConfig::DestroyTheInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
};

void BM_AiNormalSiteSearch(benchmark::State& state) {
    SAiBenchSiteWorld world;
    int32_t result = 0;
    AiBenchRun(state, 1, [&] {
        CAiActivityConstructBuildingNormal search(world.clan->GetRef(), kAiBenchHut, 0);
        result = search.FindSite(nullptr);
    });
    state.counters["result"] = double(result);
}
BENCHMARK(BM_AiNormalSiteSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);
}  // namespace
