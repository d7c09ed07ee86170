#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "EdEntitySelection.h"
#include "EdID.h"
#include "EdUndoRedoManager.h"
#include "FmtDrsFile.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "FsFileSystem.h"
#include "GdEntityQuadTree.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdPathManagerService.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "MatMatrix33.h"
#include "MatMatrix43.h"
#include "OsPath.h"
#include "ResMain.h"
#include "ResModelList.h"
#include "ResObject.h"
#include "SignalHandler.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"

// Moving 5,000 selected objects by one cell through the selection: SetSelection, BeginModify, MoveSelected
// with the placement test and EndModify (one undo entry capturing every object). Baseline in the same
// iteration: the same 5,000 objects moved directly, each with the same shape test on the path map and the
// world and then SetPosition. "ratio_vs_direct" is the selection's time over the baseline's (goal ≤ 2: the
// ring updates, editor-id look-ups and the entry's first-capture test must not make the move quadratic).
namespace {
using Clock = std::chrono::steady_clock;

constexpr int kObjects = 5000;
constexpr int kColumns = 75;
constexpr float kSpacing = 4.5f;
constexpr float kCell = 1.4f;
constexpr uint16_t kSelectionCrate = 10;

// A path map that takes every shape: both sides pay the same calls.
class CFreePaths : public IGdPathManager {
public:
    void Create(uint16_t, uint16_t, const CGdBitGrid&) override {}
    void Destroy() override {}
    void SetBlocking(const SGdCellRect&, int32_t) override {}
    CPathRect* GetPathRect(float, float) const override { return nullptr; }
    uint8_t GetLLPCellValue(float, float) const override { return 3; }
    bool HasOverlappingFigure(const CGdFigure&, float, float, uint8_t) const override { return false; }
    bool TestFootprint(const std::vector<SGeoSpan>&, int32_t, int32_t) const override { return true; }
    float GetPathLength(float, float, float, float) const override { return 0.0f; }
    bool IsShapeFree(const CMatMatrix43&, const CGeoMesh&, bool) override { return true; }
};

struct SSelectionFixture {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    CFreePaths paths;
    CGdWorld* world = nullptr;
    std::vector<CGdObject*> objects;

    SSelectionFixture() {
        CResMain::DestroyTheInstance();
        CFsFileSystem::GetInstance();
        // A 1 × 1 crate with a collision shape.
        const std::string mesh = FmtGeoMeshBlob(
            {0, 1, 2, 0, 2, 3}, {{-0.5f, 0, -0.5f, 0}, {0.5f, 1, -0.5f, 0}, {0.5f, 0, 0.5f, 0}, {-0.5f, 0, 0.5f, 0}});
        dir.WriteFile("crate.drs", FmtWriteCnkTree({{"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}}}}));
        FmtObject crate;
        crate.id = kSelectionCrate;
        crate.models = {{0, 1, 0, (dir.Path() / "crate").string(), ""}};
        dir.WriteFile("base/data/GameData.cff", FmtResWriteFile({FmtResChunk{9014, 2, {FmtBlob(crate)}, false}}));
        os::ForgetResolvedPaths();
        CResMain::GetInstance();
        IGdPathManager::Set(&paths);
        world = new CGdWorld(256, 256);
        CGdIdAdministration::GetInstance().AddEntity(world);
        objects.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            const CMatVector3 at(10.0f + float(i % kColumns) * kSpacing, 0.0f, 10.0f + float(i / kColumns) * kSpacing);
            objects.push_back(CreateObject(kSelectionCrate, at, 0.0f));
        }
    }
    ~SSelectionFixture() {
        CBaseSingleton::DestroyAll();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdEntityQuadTree::DestroyInstance();
        CResMain::DestroyTheInstance();
        IGdPathManager::Set(nullptr);
    }

    // Every object one cell along x and back: the same test and placement the selection makes.
    void MoveDirectly(float dx) {
        const CGeoMesh* shape =
            CResMain::GetInstance().ObjectGet(kSelectionCrate).GetModelList().GetCollisionShape();
        for (CGdObject* object : objects) {
            CMatVector3 p = object->GetWorldPosition();
            p.x += dx;
            CMatMatrix33 rotation;
            rotation.SetRotation(1, object->GetAngle().y);
            CMatMatrix43 transform;
            transform.SetRotation(rotation);
            transform.t = p;
            if (IGdPathManager::Get().IsShapeFree(transform, *shape, true) && world->IsAreaFree(transform, *shape))
                object->SetPosition(p);
        }
    }
};
}  // namespace

static void BM_SelectionMove5000Objects(benchmark::State& state) {
    SSelectionFixture fixture;
    CSignalHandler::GetInstance();
    std::vector<CGdID> refs;
    for (const CGdObject* object : fixture.objects) refs.push_back(object->GetRef());
    double selectionSeconds = 0.0, directSeconds = 0.0;
    float dx = kCell;
    for (auto _ : state) {
        CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
        const Clock::time_point t0 = Clock::now();
        selection.SetSelection(refs);
        const CMatVector3 centre = *selection.GetCenter();
        selection.BeginModify();
        const int moved = selection.MoveSelectedTo(centre.x + dx, centre.z, CMatVector3(), false);
        selection.EndModify();
        const Clock::time_point t1 = Clock::now();
        selectionSeconds += std::chrono::duration<double>(t1 - t0).count();
        if (!moved) state.SkipWithError("the selection refused the move");
        // Untimed: the undo entry and the selection go.
        CEdUndoRedoManager::DestroyTheInstance();
        CEdEntitySelection::DestroyTheInstance();
        dx = -dx;

        const Clock::time_point t2 = Clock::now();
        fixture.MoveDirectly(dx);
        const Clock::time_point t3 = Clock::now();
        directSeconds += std::chrono::duration<double>(t3 - t2).count();
        dx = -dx;
    }
    const double iterations = double(state.iterations());
    state.counters["selection_ms"] = 1e3 * selectionSeconds / iterations;
    state.counters["direct_ms"] = 1e3 * directSeconds / iterations;
    state.counters["ratio_vs_direct"] = directSeconds > 0.0 ? selectionSeconds / directSeconds : 0.0;
}
BENCHMARK(BM_SelectionMove5000Objects)->Unit(benchmark::kMillisecond);
