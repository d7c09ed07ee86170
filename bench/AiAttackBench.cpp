#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AiActivityAttack.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "BaseMemoryStream.h"
#include "BenchAiBeside.h"
#include "Config.h"
#include "FmtBlobWriter.h"
#include "FsFileSystem.h"
#include "GdEntityFactory.h"
#include "GdEntityQuadTree.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "PathRect.h"
#include "ResMain.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"

// The attack searches on the 63 × 63 grid of a 512-tile map, 500 figures about: the attack on every enemy
// weighs each cell of enemy presence (a third of the grid, each with its owner look-up) against home; the
// player attack's last stage weighs the enemy's worker influence under every figure. Each figure is set
// beside a plain pass over one 16-bit layer of the grid in the same iteration, the floor of that walk.
namespace {
constexpr uint32_t kAttackCells = 63;
constexpr uint16_t kAttackWorldCells = 512;
constexpr uint32_t kAttackUnit = 700;
constexpr int kAttackFigures = 500;

// A map clan of race 3 on the team.
CAiClan* AttackBenchClan(uint8_t team) {
    const std::string record = FmtBlobWriter().U32(CGdEntity::CATEGORY_CLAN).U32(0).U8(2).U16(0).Data();
    CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
    auto* clan = dynamic_cast<CAiClan*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
    clan->SetTeam(team);
    clan->SetType(CGdPlayerBase::kComputerPlayerType);
    clan->SetFraction(3);
    return clan;
}

struct SAttackBenchWorld {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};  // the working folder, given back before the folder goes
    CAiBenchOpenPaths paths;
    CAiBenchFreePlaces jobs;
    CAiClan* clan = nullptr;
    CAiClan* enemy = nullptr;

    SAttackBenchWorld() {
        TestResLoadGameData(dir, TestResFigureData(3, kAttackUnit).File());
        IGdPathManager::Set(&paths);
        IGdJobs::Set(&jobs);
        CGdIdAdministration::GetInstance().SetState(CGdIdAdministration::STATE_READY);
        CGdIdAdministration::GetInstance().AddEntity(new CGdWorld(kAttackWorldCells, kAttackWorldCells));
        CGdEntityQuadTree::CreateInstance(kAttackWorldCells, kAttackWorldCells);
        CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(kAttackCells, kAttackCells));
        clan = AttackBenchClan(2);
        enemy = AttackBenchClan(5);
        clan->Activate();
        // The enemy's figures over the whole map, its presence in a third of the cells.
        const CResUnitBase& unit = CResMain::GetInstance().UnitGetRTS(kAttackUnit);
        for (int i = 0; i < kAttackFigures; ++i) {
            CGdFigure::CreateAndRegister(
                CMatVector3(20.0f + float(i % 25) * 27.0f, 0.0f, 20.0f + float(i / 25) * 34.0f),
                enemy->GetID(), unit, CGdFigure::TASK_WARRIOR, 5, 0);
        }
        CAiInfluenceMapStrategic& hostile = *clan->GetHostileMap();
        const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
        for (uint32_t x = 0; x < kAttackCells; ++x) {
            for (uint32_t z = 0; z < kAttackCells; ++z) {
                const uint32_t cell = grid.CellIndex(x, z);
                if ((x + z) % 3 == 0)
                    hostile.SetValue(cell, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS, 2);
                hostile.SetValue(cell, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE,
                                 uint16_t(x * z));
            }
        }
    }
    ~SAttackBenchWorld() { AiBenchEndWorld(); }
};

// The floor: one pass reading a 16-bit layer of every cell.
uint32_t AttackBenchBaselinePass(const std::vector<uint16_t>& cells) {
    uint32_t sum = 0;
    for (uint16_t value : cells) sum += value;
    return sum;
}

template <class Work>
void AttackBenchRun(benchmark::State& state, Work&& work) {
    const std::vector<uint16_t> floorCells(kAttackCells * kAttackCells, 1);
    AiBenchRunBeside(state, work, [&] { benchmark::DoNotOptimize(AttackBenchBaselinePass(floorCells)); });
}

void BM_AiAttackAllSearch(benchmark::State& state) {
    SAttackBenchWorld world;
    CAiActivityAttackAll attack(world.clan->GetRef(), 1);
    CPathRect* area = &world.paths.rect;
    AttackBenchRun(state, [&] { attack.FindAttackPosition(area, CGdEntityRef()); });
    benchmark::DoNotOptimize(attack.GetAttackPosition());
}
BENCHMARK(BM_AiAttackAllSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AiAttackPlayerFigures(benchmark::State& state) {
    SAttackBenchWorld world;
    // The enemy has no buildings and no avatar: the search comes down to its fifth stage.
    CAiActivityAttackPlayer attack(world.clan->GetRef(), world.enemy->GetRef(), 1);
    CPathRect* area = &world.paths.rect;
    AttackBenchRun(state, [&] { attack.FindAttackPosition(area, CGdEntityRef()); });
    benchmark::DoNotOptimize(attack.GetAttackPosition());
}
BENCHMARK(BM_AiAttackPlayerFigures)->UseManualTime()->Unit(benchmark::kMicrosecond);
}  // namespace
