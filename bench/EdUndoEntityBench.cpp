#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "EdID.h"
#include "EdUndoRedoEntity.h"
#include "GdEntityQuadTree.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "ResMain.h"
#include "ResUnitRTS.h"
#include "SignalHandler.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"

// Deleting 2,000 figures into one entity undo entry and building them all again with one Apply: capturing
// each as removed, deleting it, then the Apply. Baseline in the same iteration: creating and deleting 2,000
// figures of the same unit directly through the world's operations; "ratio_vs_direct" is the entry's time
// over the baseline's (goal ≤ 1.5: the snapshot copies and editor-id look-ups stay small beside the
// entity work).
namespace {
using Clock = std::chrono::steady_clock;

constexpr int kFigures = 2000;
constexpr uint32_t kUndoUnit = 100;
constexpr uint8_t kUndoRace = 3;

struct SUndoFixture {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    CGdWorld* world = nullptr;

    SUndoFixture() {
        TestResFigureData data(kUndoRace, kUndoUnit);
        data.unit.sizeClass = 2;
        TestResLoadGameData(dir, data.File());
        world = new CGdWorld(256, 256);
        CGdIdAdministration::GetInstance().AddEntity(world);
    }
    ~SUndoFixture() {
        CBaseSingleton::DestroyAll();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdEntityQuadTree::DestroyInstance();
        CResMain::DestroyTheInstance();
    }

    std::vector<CGdFigure*> CreateFigures() const {
        const CResUnitBase& unit = CResMain::GetInstance().UnitGetRTS(kUndoUnit);
        std::vector<CGdFigure*> figures;
        figures.reserve(kFigures);
        for (int i = 0; i < kFigures; ++i) {
            const CMatVector3 at(float(10 + i % 40 * 5), 0.0f, float(10 + i / 40 * 5));
            figures.push_back(CGdFigure::CreateAndRegister(at, 0, unit, CGdFigure::TASK_EDITOR, 1, 0));
        }
        return figures;
    }
};
}  // namespace

static void BM_UndoEntityRecreate2000Figures(benchmark::State& state) {
    SUndoFixture fixture;
    CSignalHandler::GetInstance();
    double entrySeconds = 0.0, directSeconds = 0.0;
    for (auto _ : state) {
        std::vector<CGdFigure*> figures = fixture.CreateFigures();
        {
            CEdUndoRedoEntity entry("Undo delete");
            const Clock::time_point t0 = Clock::now();
            for (CGdFigure* figure : figures) {
                entry.AddEntity(figure, CEdUndoRedoEntity::eRemoved);
                delete figure;
            }
            entry.Apply();
            const Clock::time_point t1 = Clock::now();
            entrySeconds += std::chrono::duration<double>(t1 - t0).count();
            // Untimed: the figures built again go, and the id table starts empty in the next iteration.
            for (const CEdUndoRedoEntity::SEntityInfo& info : entry.GetRecords())
                delete CGdIdAdministration::GetInstance().GetEntityByRef(*CEdID::GetInstance().Find(info.EditorID));
        }
        CEdID::DestroyTheInstance();

        const Clock::time_point t2 = Clock::now();
        figures = fixture.CreateFigures();
        for (CGdFigure* figure : figures) delete figure;
        const Clock::time_point t3 = Clock::now();
        directSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    const double iterations = double(state.iterations());
    state.counters["entry_ms"] = 1e3 * entrySeconds / iterations;
    state.counters["direct_ms"] = 1e3 * directSeconds / iterations;
    state.counters["ratio_vs_direct"] = directSeconds > 0.0 ? entrySeconds / directSeconds : 0.0;
}
BENCHMARK(BM_UndoEntityRecreate2000Figures)->Unit(benchmark::kMillisecond);
