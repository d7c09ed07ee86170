/*
 * Times the building of a game root over a map that is already full of entities, then reads the
 * same entities' mesh files as a baseline. The world's constructor writes a small database and the
 * meshes, starts the logic and the managers, and places everything before any root exists. Each
 * iteration then creates a root, counts its nodes and discards it, while the logic, entities and
 * manager stay. Names and ids tie the parts together: a model name in the database must match a
 * file written by the constructor.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchVisWorld.h"
#include "Config.h"
#include "FmtDrsFile.h"
#include "FmtResDatabase.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "FsFileSystem.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdObject.h"
#include "ResMain.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisMainTestKit.h"

// Opening a map as the user feels it: the visual nodes of a 512 × 512 map with 5,000 objects (20 model
// lists), 300 buildings and 1,000 figures (skinned bodies), built by a new game root (its terrain, ocean and
// fog of war included); the manager outlives the roots, so after the first iteration the meshes come from
// its cache. Baseline in the same iteration: reading each entity's ".drs" file with stdio streams.
namespace {
using Clock = std::chrono::steady_clock;
constexpr int kNodesBenchObjectTypes = 20;
constexpr int kNodesBenchObjects = 5000;
constexpr int kNodesBenchBuildings = 300;
constexpr int kNodesBenchFigures = 1000;
constexpr uint16_t kNodesBenchBuilding = 301;
constexpr uint32_t kNodesBenchUnit = 40;
constexpr uint8_t kNodesBenchRace = 3;

// Packs a mesh as a chunk tree. A skinned one gets a second node with a chain of 20 joints, each
// the child of the one before.
std::string NodesBenchMesh(float size, bool skinned) {
    FmtMeshFile file;
    // The box stands on y = 0 and is as high as it is wide: size 3 gives 6 × 6 × 6 units.
    file.box = {-size, 0.0f, -size, size, 2.0f * size, size};
    std::vector<FmtCnkTreeNode> nodes = {{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}}};
    if (skinned) {
        FmtSkeleton skeleton;
        for (uint32_t j = 0; j < 20; ++j) {
            FmtSkeletonJoint joint;
            joint.parent = int32_t(j) - 1;
            joint.record = j;
            skeleton.joints.push_back(joint);
            skeleton.records.push_back({"joint" + std::to_string(j), j, {}});
        }
        nodes.push_back({"CSkSkeleton", FmtSkeletonBlob(skeleton), 0, {}});
    }
    return FmtWriteCnkTree(nodes);
}

// Holds just the records the world looks up: one race, one unit, one building and 20 objects. The
// unit and the building both name race 3, so its record has to be there.
std::string NodesBenchDatabase() {
    FmtRace race;
    race.id = kNodesBenchRace;
    std::vector<std::string> objects;
    for (int i = 0; i < kNodesBenchObjectTypes; ++i) {
        FmtObject object;
        // Ids run from 100 to 119, and the placing loop computes the same numbers from its type.
        object.id = uint32_t(100 + i);
        object.models = {FmtModelEntry{0, 1, 0, "object" + std::to_string(i), ""}};
        objects.push_back(FmtBlob(object));
    }
    FmtBuildingBase building;
    building.id = kNodesBenchBuilding;
    building.health = 100;
    building.armour = 1;
    building.entityByte = kNodesBenchRace;
    building.models = {FmtModelEntry{0, 1, 0, "house", ""}};
    FmtBuildingRTSPart buildingPart;
    buildingPart.buildTotal = 100;
    FmtUnitBase unit;
    unit.number = kNodesBenchUnit;
    unit.kind = 2;
    unit.health = 100;
    unit.scale = 1.0f;
    unit.height = 2;
    unit.sizeClass = 1;
    unit.race = kNodesBenchRace;
    unit.models = {FmtModelEntry{0, 5, 0, "figure", ""}};
    return FmtResWriteFile({FmtResChunk{9004, 1, {FmtBlob(race)}, false},
                            FmtResChunk{9006, 1, {FmtBlob(unit, FmtUnitRTSPart{})}, false},
                            FmtResChunk{9008, 4, {FmtBlob(building, buildingPart)}, false},
                            FmtResChunk{9014, 2, objects, false}});
}

// The placed map; every entity's mesh file is noted for the baseline.
class CNodesBenchWorld : public CBenchVisWorld {
public:
    CNodesBenchWorld() {
        // The database and meshes must be on disk before the logic and the lookups below ask for
        // them.
        dir.WriteFile("base/data/GameData.cff", NodesBenchDatabase());
        for (int i = 0; i < kNodesBenchObjectTypes; ++i)
            dir.WriteFile("object" + std::to_string(i) + ".drs", NodesBenchMesh(0.3f + 0.05f * float(i), false));
        dir.WriteFile("house.drs", NodesBenchMesh(3.0f, false));
        dir.WriteFile("figure.drs", NodesBenchMesh(0.5f, true));
        logic = std::make_unique<VisTestLogType>(&trigger, false, 512, 512);
        CGdIdAdministration::GetInstance().SetState(CGdIdAdministration::STATE_READY);
        CVisTime::CreateInstance(false);
        CVisManager::CreateInstance();

        // The reference is used for every figure created below, so the resources must stay loaded
        // throughout the constructor.
        const CResUnitBase& unit = CResMain::GetInstance().UnitGetRTS(kNodesBenchUnit);
        // Spread over the 716 × 716 map, one unit from the border and apart from each other.
        for (int i = 0; i < kNodesBenchObjects; ++i) {
            // The types take turns, so each of the 20 meshes serves 250 objects.
            const int type = i % kNodesBenchObjectTypes;
            // 100 columns and 50 rows, 7 units apart: x runs from 10 to 703 and z from 13.5 to
            // 356.5.
            CreateObject(uint16_t(100 + type), CMatVector3(10.0f + float(i % 100) * 7.0f, 0.0f, 10.0f + float(i / 100) * 7.0f + 3.5f),
                         0.0f);
            files.push_back("object" + std::to_string(type) + ".drs");
        }
        for (int i = 0; i < kNodesBenchBuildings; ++i) {
            // 20 columns and 15 rows, reaching x 666 and z 650.
            CreateBuilding(CMatVector3(20.0f + float(i % 20) * 34.0f, 0.0f, 20.0f + float(i / 20) * 45.0f), 0.0f,
                           kNodesBenchBuilding, false, 1, 0, true, 1);
            files.push_back("house.drs");
        }
        for (int i = 0; i < kNodesBenchFigures; ++i) {
            CGdFigure::CreateAndRegister(
                CMatVector3(13.5f + float(i % 50) * 14.0f, 0.0f, 15.0f + float(i / 50) * 30.0f), 0, unit, 4, 1, 0);
            files.push_back("figure.drs");
        }
    }

    // One entry per entity, 6,300 in all, with repeats: the baseline reads a shared mesh again for
    // every entity that uses it.
    std::vector<std::string> files;
};
}  // namespace

static void BM_OpenMapEntityNodes(benchmark::State& state) {
    CNodesBenchWorld world;
    double buildSeconds = 0.0, readSeconds = 0.0;
    std::size_t nodes = 0, bytes = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        // The constructor finds the entities already placed, so its time includes creating their
        // nodes.
        auto root = std::make_unique<CVisMain>(world.logic.get(), nullptr, nullptr, nullptr, nullptr);
        const Clock::time_point t1 = Clock::now();
        // Reset so that the counter shows one pass. A file that fails to open adds nothing and
        // raises no error, which would show as a low drs_bytes.
        bytes = 0;
        for (const std::string& file : world.files) {
            std::ifstream in(file, std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes += content.size();
            benchmark::DoNotOptimize(content.data());
        }
        const Clock::time_point t2 = Clock::now();
        // Counted while the root is still alive, since the reset below ends it.
        nodes = CVisManager::GetInstance()->GetEntityNodes().size();
        // Tearing the root down is kept out of the library's time; the hand-taken readings have
        // already ended at t2.
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
        buildSeconds += std::chrono::duration<double>(t1 - t0).count();
        readSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    state.counters["nodes"] = double(nodes);
    state.counters["drs_bytes"] = double(bytes);
    state.counters["build_ms"] = 1e3 * buildSeconds / iterations;
    state.counters["read_ms"] = 1e3 * readSeconds / iterations;
    state.counters["ratio_vs_read"] = readSeconds > 0.0 ? buildSeconds / readSeconds : 0.0;
}
// The count is fixed at three, so the reported mean mixes one build that loads its meshes with two
// that find them cached.
BENCHMARK(BM_OpenMapEntityNodes)->Unit(benchmark::kMillisecond)->Iterations(3);
