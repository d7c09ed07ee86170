/*
 * Times how long the editor's entity list takes to rebuild, set against Qt's own cost of filling a
 * tree. A fixture loads a small generated game database, adds a world and populates it; each
 * OnRefresh then rebuilds the list over those entities, while the baseline inserts prepared rows
 * into a bare tree. The application must exist before any widget, and the database and world
 * before any entity. The game state lives in process-wide singletons, which the fixture also takes
 * down.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <QTreeWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "EdEntityListWidget.h"
#include "EdQuietBoxPrompt.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdEntityArea.h"
#include "GdEntityQuadTree.h"
#include "GdEntityZone.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "GeoSphere.h"
#include "ResMain.h"
#include "ResUnitRTS.h"
#include "SignalHandler.h"
#include "TestMessageBox.h"
#include "TestResDatabase.h"
#include "TestTempDir.h"

// The entity list's rebuild over 10,000 entities: 4,000 objects (a quarter of them trees), 2,000 resource
// objects, 2,000 figures, 1,000 buildings, 500 script zones and 500 no-build areas, a tenth of them tagged
// and the tagged figures and objects with loot. Baseline in the same iteration: filling a bare QTreeWidget
// with 10,000 items of six texts ("ratio_vs_tree_fill"). Goals: a rebuild ≤ 100 ms and ≤ 4 × the baseline.
// Runs on Qt's offscreen platform.
namespace {
using Clock = std::chrono::steady_clock;

// Both benchmarks share one application, since Qt allows a single QApplication per process. argc
// and argv are static because Qt keeps using them for as long as the application lives, and the
// platform variable must be set before the constructor reads it.
QApplication& EntityListApplication() {
    static int argc = 1;
    static char name[] = "kv2_bench_EdEntityList";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    static CEdQuietBoxPrompt quiet;
    return *app;
}

constexpr int kEntities = 10000;
constexpr uint32_t kUnit = 100;
constexpr uint16_t kTower = 17, kCrate = 10, kPine = 11, kStone = 22;
constexpr uint8_t kRace = 3;

struct SFixture {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    // The towers have no mesh and so no worker locators; their creation reports that.
    TestMessageBoxRecorder boxes;

    SFixture() {
        TestResFigureData data(kRace, kUnit);
        data.unit.sizeClass = 2;
        data.unit.editorName = "Warrior";
        FmtBuildingBase tower;
        tower.id = kTower;
        tower.health = 400;
        tower.entityByte = kRace;
        tower.editorName = "Tower";
        FmtObject crate;
        crate.id = kCrate;
        crate.editorName = "Crate";
        FmtObject pine;
        pine.id = kPine;
        pine.editorName = "Pine";
        pine.models = {{0, 13, 0, "tree_pine", ""}};
        FmtResource stone;
        stone.id = kStone;
        stone.kind = 1;
        stone.amount = 500;
        stone.editorName = "Stone";
        data.more = {FmtResChunk{9008, 4, {FmtBlob(tower, FmtBuildingRTSPart{})}, false},
                     FmtResChunk{9014, 2, {FmtBlob(crate), FmtBlob(pine)}, false},
                     FmtResChunk{9015, 2, {FmtBlob(stone)}, false}};
        TestResLoadGameData(dir, data.File());
        CResMain& db = CResMain::GetInstance();
        CGdIdAdministration::GetInstance().AddEntity(new CGdWorld(256, 256));

        const CResUnitBase& warrior = db.UnitGetRTS(kUnit);
        for (int i = 0; i < kEntities; ++i) {
            // Ninety entities to a row, two units apart on both axes. For i = 95 the column is 5
            // and the row 1, giving x = 20, z = 12; the last, i = 9999, lands at x = 28, z = 232.
            // No two share a position.
            const CMatVector3 at(float(10 + i % 90 * 2), 0.0f, float(10 + i / 90 * 2));
            CGdEntity* entity = nullptr;
            bool lootable = false;
            if (i < 4000) {
                entity = CreateObject(i % 4 == 0 ? kPine : kCrate, at, 0.0f);
                lootable = true;
            } else if (i < 6000) {
                entity = CreateResource(kStone, at, 0.0f, 500, 500, 1);
            } else if (i < 8000) {
                entity = CGdFigure::CreateAndRegister(at, 0, warrior, CGdFigure::TASK_EDITOR, 1, 0);
                lootable = true;
            } else if (i < 9000) {
                entity = CreateBuilding(at, 0.0f, kTower, false, 1, 0, true, 1);
            } else if (i < 9500) {
                entity = CreateScriptZone(CGeoSphere(3.0f, at));
            } else {
                entity = CreateNoBuildArea(at, 3.0f);
            }
            // Multiples of ten get a tag, 1,000 in all. Loot goes to the 400 objects and 200
            // figures among them; tagged resource objects, buildings, zones and areas get none.
            if (i % 10 != 0) continue;
            new CGdAspectNPCTag(*entity, "tag_" + std::to_string(i));
            if (lootable) (new CGdAspectLoot(*entity))->AddLootEntry(CGdLootEntry{});
        }
    }
    // The benchmark library may call the function again with another iteration count, and each
    // call builds a new fixture, so the shared state is emptied here. The database goes last, as
    // the figures were created from a unit record held in it.
    ~SFixture() {
        CBaseSingleton::DestroyAll();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdEntityQuadTree::DestroyInstance();
        CResMain::DestroyTheInstance();
    }
};

// Nothing to move to and nothing to hide: the rebuild alone is timed.
class CNoView : public IEdEntityListView {
public:
    void GotoEntity(const CGdEntityPositioned&) override {}
    void SetCategoryHidden(uint32_t, bool) override {}
};

// Clearing deletes the previous items, and each new item attaches itself to the tree, which then
// owns it. From the second iteration on, the measured fill includes destroying 10,000 old items.
void FillTree(QTreeWidget& tree, const std::vector<QStringList>& rows) {
    tree.clear();
    for (const QStringList& texts : rows) new QTreeWidgetItem(&tree, texts);
}
}  // namespace

static void BM_EntityListRebuild(benchmark::State& state) {
    EntityListApplication();
    SFixture fixture;
    CSignalHandler::GetInstance();
    // Declared after the fixture, so the list is destroyed before the fixture takes the singletons
    // down.
    CEdEntityListWidget list(nullptr, std::make_unique<CNoView>());
    QTreeWidget tree;
    tree.setColumnCount(6);
    // The texts are made ahead of the loop, so the baseline measures item creation and not number
    // formatting. One row in ten carries a tag, the same share as in the fixture.
    std::vector<QStringList> rows;
    rows.reserve(kEntities);
    for (int i = 0; i < kEntities; ++i)
        rows.push_back({QStringLiteral("Crate"), QString(), QString::number(i), QString(),
                        i % 10 == 0 ? QStringLiteral("tag_") + QString::number(i) : QString(), QString()});
    double listSeconds = 0.0, treeSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        list.OnRefresh();
        const Clock::time_point t1 = Clock::now();
        FillTree(tree, rows);
        const Clock::time_point t2 = Clock::now();
        listSeconds += std::chrono::duration<double>(t1 - t0).count();
        treeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    state.counters["rebuild_ms"] = 1e3 * listSeconds / iterations;
    state.counters["tree_fill_ms"] = 1e3 * treeSeconds / iterations;
    state.counters["ratio_vs_tree_fill"] = treeSeconds > 0.0 ? listSeconds / treeSeconds : 0.0;
}
// No manual time is set, so the time column covers the rebuild and the tree fill together;
// rebuild_ms holds the rebuild alone.
BENCHMARK(BM_EntityListRebuild)->Unit(benchmark::kMillisecond);

// The baseline alone, for absolute figures.
static void BM_TreeFill(benchmark::State& state) {
    EntityListApplication();
    QTreeWidget tree;
    tree.setColumnCount(6);
    std::vector<QStringList> rows;
    for (int i = 0; i < kEntities; ++i)
        rows.push_back(
            {QStringLiteral("Crate"), QString(), QString::number(i), QString(), QString(), QString()});
    // The loop holds nothing but the fill, so the library's own timing is the figure.
    for (auto _ : state) FillTree(tree, rows);
}
BENCHMARK(BM_TreeFill)->Unit(benchmark::kMillisecond);
