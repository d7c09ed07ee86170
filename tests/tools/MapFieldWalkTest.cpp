// Every number a map gives, walked: a small map holding every record kind, each of its number fields written
// with hostile values, opened as the editor opens a map (the visualisation built over it), saved and opened
// again. Each value ends refused with a reader's error naming the record, reported once and replaced, or kept
// where a map may hold it, and nothing else of the map changes (MapFieldWalk.h holds the fields and their
// rules).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (GCC ships the functions without their header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void*, std::size_t),
                                              void (*free)(const volatile void*));
std::size_t __sanitizer_get_current_allocated_bytes();
}
#endif

#include "AiDataStore.h"
#include "AiServices.h"
#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "DspShaderTestKit.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
#include "GdAspectRoam.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdEntityArea.h"
#include "GdEntityFactory.h"
#include "GdEntityImpostor.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdFigure.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPlayerKit.h"
#include "GdPortalPoint.h"
#include "GdScriptGroup.h"
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoSphere.h"
#include "LogMapInfo.h"
#include "LogTeamSetupList.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "ResMain.h"
#include "SampleTestKit.h"
#include "ScriptServices.h"
#include "TestMapChunks.h"
#include "TestMapFields.h"
#include "VisMain.h"

namespace {

// --- the small map ---

constexpr uint16_t kWalkMapSize = 64;

CMatVector3 WalkAt(float column, float row) {
    return CMatVector3(column * CGdWorld::kCellSize, 0.0f, row * CGdWorld::kCellSize);
}

// A hill with a basin, paint and grass; one of each entity and aspect a map holds, each set apart from its
// default where the editor lets the user set it.
void FillWalkMap(CLogTypeBase& logic) {
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int row = 0; row < kWalkMapSize; ++row)
        for (int column = 0; column < kWalkMapSize; ++column) {
            const CMatVector2 point{float(column), float(row)};
            float height =
                4.0f + 2.0f * std::sin(float(column) * 0.21f) + 1.5f * std::cos(float(row) * 0.17f);
            if (std::abs(column - 12) < 4 && std::abs(row - 50) < 4) height = -4.0f;
            grid.ExtendRect(point);
            grid.SetHeight(point, height);
            grid.SetType(point, uint8_t((column / 9 + row / 7) % 3));
            if (column > 36 && row > 36) {
                grid.SetGrassBit(point, 1);
                grid.SetGrassValue(point, 0, uint8_t(40 + column));
            }
        }
    world.Commit(grid);
    // One small picture for every layer: the terrain visual loads each, once per open.
    for (uint32_t slot = 0; slot < CGdWorld::kTextureSlots; ++slot)
        world.SetTerrainTexture(slot, CGdWorld::STextureSlot{"base/gfx/common/grass01", slot == 2 ? 1u : 0u});
    world.SetMusicLoop("loop");
    world.SetMusicOpener("opener");
    CGdWorld::SLevelConfig level;
    level.Sounds[1] = "wind";
    world.SetLevelConfig(level);

    const CResMain& db = CResMain::GetInstance();
    // Buildings: a finished house with an upgrade and its first workers.
    CGdBuilding* house =
        CreateBuilding(WalkAt(24.3f, 20.7f), 0.4f, uint16_t(sample::kHouseBuilding), false, 1, 0, true, 4);
    new CGdAspectPlayerKit(*house, "pk_kit1");
    new CGdAspectNPCTag(*house, "house");
    new CGdAspectInitialWorkerSpawn(*house, 2);
    house->SetFlag(CGdBuilding::FLAG_FLATTEN);
    CGdBuildingFootprint::LevelGroundForModel(house->GetModelList(), house->GetWorldPosition(), 0.4f, true);
    if (auto* upgrades =
            static_cast<CGdAspectBuildingUpgrade*>(house->GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE)))
        upgrades->AddFinishedUpgrade(uint32_t(sample::kEffectUpgrade), *house);

    // Figures: a worker of a player, a wolf that roams, carries loot and sells.
    CGdFigure* worker = CGdFigure::CreateAndRegister(
        WalkAt(30.5f, 30.5f), 0, db.UnitGetRTS(sample::kWorkerUnit), CGdFigure::TASK_EDITOR, 4, 0);
    new CGdAspectPlayerKit(*worker, "pk_kit1");
    worker->SetLevel(3);
    CGdFigure* wolf = CGdFigure::CreateAndRegister(WalkAt(40.5f, 16.5f), 0, db.UnitGetNPC(sample::kWolfUnit),
                                                   CGdFigure::TASK_EDITOR, 2, 0);
    new CGdAspectNPCTag(*wolf, "wolf");
    new CGdAspectRoam(*wolf);
    auto* loot = new CGdAspectLoot(*wolf);
    CGdLootEntry entry;
    entry.DropChance = 60;
    entry.ItemType = 2;
    entry.ItemID = 7;
    entry.Level = 3;
    entry.Skill = 1;
    loot->AddLootEntry(entry);
    auto* merchant = new CGdAspectMerchant(*wolf);
    merchant->SetPriceFactor(1.5f);
    merchant->AddItem(CResItemSlot(3, 11, CResGenericItemID(1, 2, 3, 4), 5));
    wolf->SetAngle(1.1f, false);

    // Objects: a plain one, a lever, a portal, a travel stone; a resource; a portal point.
    CreateObject(400, WalkAt(8.5f, 8.5f), 0.3f)->SetHeightDelta(0.5f);
    CGdObject* lever = CreateObject(uint16_t(sample::kLeverObject), WalkAt(12.5f, 30.5f), 0.0f);
    if (!lever->GetAspect(CGdAspect::TYPE_LEVER)) new CGdAspectLever(*lever, CGdAspectLever::TYPE_PLAIN);
    CGdObject* gate = CreateObject(uint16_t(sample::kPortalObject), WalkAt(20.5f, 40.5f), 0.0f);
    auto* portal = dynamic_cast<CGdAspectPortal*>(gate->GetAspect(CGdAspect::TYPE_PORTAL));
    if (!portal) portal = new CGdAspectPortal(*gate);
    portal->SetTargetMap("next.map");
    portal->SetTargetPoint("arrival");
    portal->SetUIString("greeting");
    CGdObject* stone = CreateObject(402, WalkAt(44.5f, 44.5f), 0.0f);
    auto* travel = new CGdAspectTravelStone(*stone);
    travel->SetTargetMap("far.map");
    travel->SetUITag("stone");
    const CResResource& deposit = db.ResourceGet(500);
    CreateResource(500, WalkAt(50.5f, 10.5f), 0.5f, deposit.GetAmount(), deposit.GetAmount(),
                   deposit.GetKind());
    CGdPortalPoint* arrival = CreatePortalPoint(WalkAt(22.5f, 44.5f));
    arrival->SetName("arrival", false);
    new CGdAspectPlayerKit(*arrival, "pk_kit2");

    // Zones and areas of both shapes.
    new CGdAspectNPCTag(*CreateScriptZone(CGeoSphere(5.5f, WalkAt(34.0f, 50.0f))), "zone");
    CreateScriptZone(WalkAt(50.0f, 50.0f), CGeoAABox(-3.0f, 0.0f, -2.0f, 3.0f, 4.0f, 2.0f));
    CreateNoBuildArea(WalkAt(54.0f, 30.0f), 6.0f);
    CreateDefenseArea(WalkAt(56.0f, 40.0f), 7.0f, "keep");
    CGdEntityAtmoZone* sounds = CreateAtmoZone(CGeoSphere(9.0f, WalkAt(30.0f, 30.0f)), sample::kAtmoDaySet);
    sounds->SetSoundNames(sample::kAtmoDaySet, sample::kAtmoNightSet);
    sounds->SetDaytime(0.25f, 0.85f);
    CreateMusicZone(WalkAt(10.0f, 20.0f), CGeoAABox(-4.0f, 0.0f, -4.0f, 4.0f, 5.0f, 4.0f), "opener", "loop");

    // Water in the basin.
    CGdWater::SWaterData water;
    water.Level = -2.0f;
    water.ColorParameters = "clearLake";
    water.WaveParameters = "calm";
    CGdIdAdministration::GetInstance().AddEntity(
        new CGdWater(WalkAt(12.5f, 50.5f), water, CGdWater::kVersion));

    // Kits, a script group, a backdrop, a clan with its AI configuration, the weather, the team setup.
    CGdPlayerKit* kit = CreatePlayerKit("pk_kit3");
    kit->AddGood(1, 250);
    auto* group = new CGdScriptGroup("group");
    group->AddMember("wolf");
    CGdIdAdministration::GetInstance().AddEntity(group);
    CGdEntityImpostorDesc backdrop;
    backdrop.Name = "backdrop";
    backdrop.Transform.t = CMatVector3(10.0f, 20.0f, 30.0f);
    backdrop.FogDistance = 200.0f;
    CreateImpostorEntity(backdrop);
    // A player and a computer clan as a map record holds them (the entity level only).
    for (const uint32_t category : {CGdEntity::CATEGORY_PLAYER, CGdEntity::CATEGORY_CLAN}) {
        const std::string record = FmtBlobWriter().U32(category).U32(0).U8(2).U16(0).Data();
        CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
        CGdEntity* player = IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false);
        if (category == CGdEntity::CATEGORY_CLAN) new CGdAspectNPCTag(*player, sample::kClan);
    }
    CAiDataStore& store = CAiDataStore::Instance();
    // Two parameters, so that an id written over the first may meet the second's.
    store.SetClanParameter(sample::kClan, CAiDataStore::AttackFrequency, 3);
    store.SetClanParameter(sample::kClan, CAiDataStore::Troupsize, 5);
    store.AddEnemy(sample::kClan, "player one");
    store.AddTechTreeEntry(sample::kClan, 62, 1);
    store.AddUnitUpgradeTechTreeEntry(sample::kClan, 71);
    store.AddMilitaryOnlyUnit(sample::kClan, int32_t(sample::kReplacedUnit));
    CGdWeatherManager::GetInstance()->AddWeather(CGdWeatherManager::SWeatherEntry{"weather.xml", 60});
    CLogMapInfo& info = logic.GetMapInfo();
    info.SetSaveGameName("walk");
    info.SetLevelRange(2, 9);
}

std::string SaveWalkMap(CLogTypeBase& map) {
    CBaseMemoryStreamOutput out;
    {
        CCnkFileOutput writer(&out, 1, 1, true);
        map.SaveMap(writer, 1);
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// --- allocation watch ---

#if defined(__SANITIZE_ADDRESS__)
std::size_t g_WalkPeakBytes = 0;
// Asked on large blocks only: the heap's total is summed over every thread's counters.
void WalkMallocHook(const volatile void*, std::size_t size) {
    if (size < (std::size_t(1) << 20)) return;
    const std::size_t now = __sanitizer_get_current_allocated_bytes();
    if (now > g_WalkPeakBytes) g_WalkPeakBytes = now;
}
void WalkFreeHook(const volatile void*) {}
struct SWalkHooks {
    SWalkHooks() { __sanitizer_install_malloc_and_free_hooks(&WalkMallocHook, &WalkFreeHook); }
};
// The most memory held at once since the last call, above what was held then.
std::size_t WalkPeakSince(std::size_t& base) {
    static SWalkHooks hooks;
    const std::size_t peak = g_WalkPeakBytes > base ? g_WalkPeakBytes - base : 0;
    base = __sanitizer_get_current_allocated_bytes();
    g_WalkPeakBytes = base;
    return peak;
}
#else
std::size_t WalkPeakSince(std::size_t& base) {
    base = 0;
    return 0;
}
#endif

// --- one open ---

struct SWalkOpen {
    bool refused = false;
    std::string error;
    std::vector<std::string> reports;
    std::string saved;
    double seconds = 0.0;
    bool leftWorld = false;  // a refused open left game data behind
};

// The editor's Open: the map read, its visualisation built and updated once, the map saved.
SWalkOpen WalkOpen(const std::string& bytes, TestMessageBoxRecorder& boxes, bool visual) {
    SWalkOpen result;
    boxes.Clear();
    const auto start = std::chrono::steady_clock::now();
    try {
        CLogTriggerEditor trigger(10.0f);
        CCnkFileInput reader(
            std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), false),
            "walk.map");
        CLogTypeEditorLoadMap map(&trigger, &reader, nullptr);
        if (visual) {
            CVisMain root(&map, nullptr, nullptr, nullptr, nullptr);
            root.Update();
        }
        result.saved = SaveWalkMap(map);
    } catch (const std::exception& e) {
        result.refused = true;
        result.error = BaseDescribeException(e);
        result.leftWorld = CGdIdAdministration::HasInstance();
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.reports = Reports(boxes);
    boxes.Clear();
    return result;
}

// --- values ---

struct SWalkValue {
    uint32_t bits = 0;
    std::string text;
    double value = 0.0;
};

std::vector<SWalkValue> WalkValues(EMapFieldType type) {
    std::vector<SWalkValue> values;
    if (type == EMapFieldType::F32) {
        const float kInf = std::numeric_limits<float>::infinity();
        const float kBeyond = std::nextafter(1e9f, kInf);
        const std::pair<float, const char*> floats[] = {
            {std::numeric_limits<float>::quiet_NaN(), "NaN"},
            {kInf, "+inf"},
            {-kInf, "-inf"},
            {0.0f, "0"},
            {-0.0f, "-0"},
            {std::numeric_limits<float>::denorm_min(), "denormal"},
            {1e9f, "1e9"},
            {-1e9f, "-1e9"},
            {kBeyond, "just beyond 1e9"},
            {-kBeyond, "just below -1e9"},
            {3e38f, "3e38"},
            {-1.0f, "-1"}};
        for (const auto& [value, text] : floats) {
            SWalkValue v;
            std::memcpy(&v.bits, &value, 4);
            v.text = text;
            v.value = value;
            values.push_back(v);
        }
        return values;
    }
    const int bits = type == EMapFieldType::U8 || type == EMapFieldType::I8 ? 8
                     : type == EMapFieldType::U16                           ? 16
                                                                            : 32;
    const uint64_t all = (uint64_t(1) << bits) - 1;
    const bool isSigned = type == EMapFieldType::I8 || type == EMapFieldType::I32;
    for (const uint64_t raw : {uint64_t(0), uint64_t(1), all, all >> 1}) {
        SWalkValue v;
        v.bits = uint32_t(raw);
        v.value = isSigned && (raw >> (bits - 1)) ? double(int64_t(raw) - int64_t(all) - 1) : double(raw);
        v.text = std::to_string(int64_t(v.value));
        values.push_back(v);
    }
    return values;
}

// --- one case ---

constexpr double kWalkOpenLimit = 30.0;                         // seconds
constexpr std::size_t kWalkMemoryLimit = std::size_t(1) << 30;  // bytes held at once

// The figures of a walk, for its summary line.
struct SWalkFigures {
    std::size_t cases = 0, refused = 0, replaced = 0, kept = 0, other = 0;
    double slowest = 0.0, seconds = 0.0;
    std::size_t mostMemory = 0;
    std::string slowestCase, mostMemoryCase;
};

// A field and a value written into it.
struct SWalkWrite {
    const SMapField* field;
    SWalkValue value;
};

class CMapFieldWalker {
public:
    CMapFieldWalker(const std::string& bytes, TestMessageBoxRecorder& boxes)
        : m_Bytes(bytes),
          m_Base(FmtCnkReadFile(bytes)),
          m_BaseFields(MapFields(m_Base)),
          m_BaseOlder(MapOlderTeamRecords(m_Base)),
          m_Boxes(boxes) {}

    const std::vector<SMapField>& Fields() const { return m_BaseFields; }
    const SWalkFigures& Figures() const { return m_Figures; }

    // Writes `value` into the field, opens, saves and opens again; the failures, one line each, or "" when
    // the value ended as the field's rule says. `opened` tells whether the first open took the map.
    std::string Run(const SMapField& field, const SWalkValue& value, bool& opened) {
        const FmtCnkFile file = Written({{&field, value}});
        const std::string bytes = TestMapFileBytes(file);
        const std::string name = field.Where() + " = " + value.text;
        std::string failures;
        const SWalkOpen first = Open(name, bytes, false, failures);
        opened = !first.refused;
        auto fail = [&failures](const std::string& line) { failures += line + "\n"; };

        const SMapFieldRule& rule = field.rule;
        const EWant want = Want(field, value);
        if (first.refused) {
            ++m_Figures.refused;
            if (first.leftWorld) fail("a refused open left its game data: " + first.error);
            if (first.error.find(RecordName(field.chunk)) == std::string::npos)
                fail("refused without naming the record (\"" + RecordName(field.chunk) +
                     "\"): " + first.error);
            if (want != EWant::Refused && want != EWant::Structure)
                fail(std::string("refused (") + WantName(want) + " wanted): " + first.error);
            if (want == EWant::Refused && !rule.expect.empty() &&
                first.error.find(rule.expect) == std::string::npos)
                fail("refused without \"" + rule.expect + "\": " + first.error);
            return Named(name, failures);
        }
        if (want == EWant::Refused) fail(std::string("opened (refused wanted)"));

        // Reports: one for a replacement, at most one from a look-up, none otherwise.
        const size_t allowed = want == EWant::Replaced || rule.lookup ? 1 : 0;
        if (first.reports.size() > allowed || (want == EWant::Replaced && first.reports.empty())) {
            fail("reported " + std::to_string(first.reports.size()) + " times (" + WantName(want) +
                 " wanted): " + Joined(first.reports));
        } else if (!first.reports.empty() && !rule.expect.empty() &&
                   first.reports[0].find(rule.expect) == std::string::npos) {
            fail("reported without \"" + rule.expect + "\": " + first.reports[0]);
        }
        ++(want == EWant::Replaced ? m_Figures.replaced
           : want == EWant::Kept   ? m_Figures.kept
                                   : m_Figures.other);

        // The first save: what was read, but for the field (and what goes with it) where it was replaced or
        // made.
        const bool asRead = TestMapDifferences(bytes, first.saved).empty();
        if (!asRead && want != EWant::Structure) {
            const std::string changed =
                Changed(field, file, FmtCnkFile(FmtCnkReadFile(first.saved)), want != EWant::Kept);
            if (!changed.empty()) fail("the save changed what it should keep:\n" + changed);
        }

        // Opened again: without a word the first open did not say, and saved as before. A save that gave back
        // what was read opens as the first open did. Team records of older versions settle at the first save:
        // the second save may differ from the first in them alone, and the third is the second.
        if (asRead) return Named(name, failures);
        const SWalkOpen again = WalkOpen(first.saved, m_Boxes, false);
        if (again.refused) {
            fail("the save does not open again: " + again.error);
        } else {
            for (const std::string& report : again.reports)
                if (want == EWant::Replaced ||
                    std::find(first.reports.begin(), first.reports.end(), report) == first.reports.end())
                    fail("the save reports on its open: " + report);
            const std::vector<SMapRecord> older = MapOlderTeamRecords(file);
            if (older.empty()) {
                const std::string drift = TestMapDifferences(first.saved, again.saved);
                if (!drift.empty()) fail("the second save differs from the first:\n" + drift);
            } else {
                const std::string drift = MapSaveDifferences(first.saved, again.saved, older);
                if (!drift.empty())
                    fail("the second save differs from the first beyond older team records:\n" + drift);
                const SWalkOpen third = WalkOpen(again.saved, m_Boxes, false);
                const std::string settled =
                    third.refused ? third.error : TestMapDifferences(again.saved, third.saved);
                if (!settled.empty()) fail("the third save differs from the second:\n" + settled);
            }
        }
        return Named(name, failures);
    }

    // Writes every value at once and opens the map with its visualisation: the visual side of many values in
    // one open, which must end without a memory error, within the time and the memory. The failures, or "".
    std::string RunVisual(const std::string& name, const std::vector<SWalkWrite>& writes) {
        std::string failures;
        const SWalkOpen open = Open(name, TestMapFileBytes(Written(writes)), true, failures);
        if (open.leftWorld) failures += "a refused open left its game data: " + open.error + "\n";
        return Named(name + " (" + std::to_string(writes.size()) + " fields)", failures);
    }

private:
    enum class EWant { Kept, Refused, Replaced, Made, Structure };
    static const char* WantName(EWant want) {
        switch (want) {
            case EWant::Kept:
                return "kept";
            case EWant::Refused:
                return "refused";
            case EWant::Replaced:
                return "replaced";
            case EWant::Made:
                return "made";
            case EWant::Structure:
                return "read as other records or refused";
        }
        return "?";
    }

    // What a refusal names for each chunk: the reader of its records.
    static std::string RecordName(uint16_t chunk) {
        switch (chunk) {
            case 9000:
                return "CLogTeamSetupList::CLogTeamSetupList: setup";
            case 9010:
                return "CLogMapInfo::CLogMapInfo";
            case 1019:
                return "CGdWeatherManager::CGdWeatherManager";
            case 3000:
                return "CAiDataStore::LoadChunk: chunk 3000";
            default:
                return "chunk " + std::to_string(chunk);
        }
    }

    // What the field's rule asks of the value.
    EWant Want(const SMapField& field, const SWalkValue& value) const {
        const SMapFieldRule& rule = field.rule;
        if (value.bits == Original(field)) return EWant::Kept;
        if (rule.matches) return rule.outside == EMapFieldAnswer::Replaced ? EWant::Replaced : EWant::Refused;
        // Another of the listed versions reads another layout.
        if (!rule.values.empty() && rule.Holds(value.value)) return EWant::Structure;
        switch (rule.outside) {
            case EMapFieldAnswer::Derived:
                return EWant::Made;
            case EMapFieldAnswer::Count:
                return EWant::Structure;
            case EMapFieldAnswer::Version:
                return EWant::Refused;
            default:
                break;
        }
        if (rule.Holds(value.value)) return rule.made ? EWant::Made : EWant::Kept;
        switch (rule.outside) {
            case EMapFieldAnswer::Refused:
                return EWant::Refused;
            case EMapFieldAnswer::Replaced:
                return EWant::Replaced;
            case EMapFieldAnswer::Normalised:
                return EWant::Made;
            default:
                return EWant::Kept;
        }
    }

    FmtCnkFile Written(const std::vector<SWalkWrite>& writes) const {
        FmtCnkFile file = m_Base;
        for (const SWalkWrite& w : writes)
            file.chunks[w.field->chunkIndex].payload.replace(
                w.field->at, w.field->size,
                std::string(reinterpret_cast<const char*>(&w.value.bits), w.field->size));
        return file;
    }

    SWalkOpen Open(const std::string& name, const std::string& bytes, bool visual, std::string& failures) {
        std::size_t base = 0;
        WalkPeakSince(base);
        SWalkOpen open = WalkOpen(bytes, m_Boxes, visual);
        const std::size_t peak = WalkPeakSince(base);
        ++m_Figures.cases;
        m_Figures.seconds += open.seconds;
        if (open.seconds > m_Figures.slowest) {
            m_Figures.slowest = open.seconds;
            m_Figures.slowestCase = name;
        }
        if (peak > m_Figures.mostMemory) {
            m_Figures.mostMemory = peak;
            m_Figures.mostMemoryCase = name;
        }
        if (std::getenv("KV2_WALK_LOG"))
            std::printf("case %s%s -> %s\n", name.c_str(), visual ? " (visual)" : "",
                        open.refused ? ("refused: " + open.error).c_str()
                                     : ("opened, " + std::to_string(open.reports.size()) + " reports" +
                                        (open.reports.empty() ? "" : ": " + Joined(open.reports)))
                                           .c_str());
        if (open.seconds > kWalkOpenLimit)
            failures += "the open took " + std::to_string(open.seconds) + " s\n";
        if (peak > kWalkMemoryLimit)
            failures += "the open held " + std::to_string(peak >> 20) + " MB at once\n";
        return open;
    }

    // How the save differs from what was read beyond what the field's rule lets change.
    std::string Changed(const SMapField& field, const FmtCnkFile& read, const FmtCnkFile& saved,
                        bool selfMayChange) const {
        std::vector<SMapField> savedFields;
        try {
            savedFields = MapFields(saved);
        } catch (const std::exception& e) {
            return std::string("the save does not read as a map: ") + e.what();
        }
        // The layout of what was read is the base map's: one field changed in place.
        const std::vector<SMapField>& fields = m_BaseFields;
        const SMapFieldRule& rule = field.rule;
        auto along = [&](const SMapField& f) {
            for (const std::string& a : rule.alongside) {
                if (a.find(" / ") != std::string::npos
                        ? f.Key().rfind(a, 0) == 0
                        : (f.member == a && f.record == field.record && f.instance == field.instance))
                    return true;
            }
            return false;
        };
        // The entries kept by key in the field's record and level, with the count before them, compare as
        // maps: an entry read with the key of another may leave one entry fewer. The rest compares in order.
        auto mine = [&field](const SMapField& f) {
            return f.record == field.record && f.instance == field.instance && f.level == field.level;
        };
        std::vector<size_t> restRead, restSaved;
        const bool keyedSame = MapKeptEntries(read, fields, mine, restRead) ==
                               MapKeptEntries(saved, savedFields, mine, restSaved);
        std::vector<SMapField> a, b;
        std::vector<size_t> ignored;
        // Team records of older versions are saved in the current one, which the reopen checks.
        auto older = [this](const SMapField& f) {
            return std::find(m_BaseOlder.begin(), m_BaseOlder.end(), SMapRecord{f.record, f.instance}) !=
                   m_BaseOlder.end();
        };
        for (size_t i : restRead) {
            const SMapField& f = fields[i];
            if (older(f)) continue;
            const bool self = f.chunkIndex == field.chunkIndex && f.at == field.at;
            if ((f.chunk == 1000 && f.member.rfind("change counter", 0) == 0) || (self && selfMayChange) ||
                along(f))
                ignored.push_back(a.size());
            a.push_back(f);
        }
        for (size_t i : restSaved)
            if (!older(savedFields[i])) b.push_back(savedFields[i]);
        std::string out = MapFieldDifferences(read, a, saved, b, ignored);
        if (!keyedSame) out += "the entries kept by key differ\n";
        return out;
    }

    uint32_t Original(const SMapField& field) const {
        uint32_t bits = 0;
        std::memcpy(&bits, m_Base.chunks[field.chunkIndex].payload.data() + field.at, field.size);
        return bits;
    }
    static std::string Joined(const std::vector<std::string>& texts) {
        std::string out;
        for (const std::string& text : texts) out += (out.empty() ? "" : " | ") + text;
        return out;
    }
    static std::string Named(const std::string& name, const std::string& failures) {
        return failures.empty() ? std::string() : name + ":\n" + failures;
    }

    const std::string m_Bytes;
    const FmtCnkFile m_Base;
    const std::vector<SMapField> m_BaseFields;
    const std::vector<SMapRecord> m_BaseOlder;
    TestMessageBoxRecorder& m_Boxes;
    SWalkFigures m_Figures;
};

// --- the walk ---

class MapFieldWalkTest : public SampleMapOpenTest {
protected:
    // The small map, saved once more after its first open: a fixed point of open and save.
    const std::string& WalkMap() {
        static std::string bytes;
        if (!bytes.empty()) return bytes;
        CLogTriggerEditor trigger(10.0f);
        std::string first;
        {
            CLogTypeEditorEmptyMap map(&trigger, kWalkMapSize, kWalkMapSize, 0);
            FillWalkMap(map);
            first = SaveWalkMap(map);
        }
        const SWalkOpen again = WalkOpen(first, boxes, false);
        EXPECT_FALSE(again.refused) << again.error;
        bytes = TestMapFileBytes(FmtCnkReadFile(again.saved));
        return bytes;
    }
};

}  // namespace

// MapFields.md beside this test holds the table of every number a map gives, made from the same layouts and
// rules the walk checks; a field added, dropped or given another rule since is a failure here.
// KV2_WRITE_MAP_FIELDS=1 writes the table anew.
TEST_F(MapFieldWalkTest, TheFieldTableIsTheOneTheWalkChecks) {
    const std::string table = MapFieldTable(MapFields(FmtCnkReadFile(WalkMap())));
    const std::string head =
        "# The numbers of a map file\n\n"
        "Every number the map readers take from a file, made by `MapFieldTable` "
        "(tests/support/TestMapFields.cpp)\n"
        "from the layouts and rules that the field walk (MapFieldWalkTest.cpp) checks on a small map holding "
        "every\n"
        "record kind: the record kinds that hold it, the class or part of the record that reads it, its "
        "type, the\n"
        "range a map may hold and what a map's open does outside it. \"Reported\" is one critical error for "
        "the\n"
        "record, naming it and each value as read; \"refused\" is a reader's error naming the record (its "
        "chunk and\n"
        "place, or its reader); \"kept\" saves the value as read. A count or length reads the records after "
        "it, so\n"
        "one past what the data hold is refused and a smaller one reads other records (refused, or kept as "
        "those).\n"
        "Texts and byte arrays (grid cells, samples, pixels) are read whole and are not listed.\n"
        "Team records of older versions (team setups of versions 1 and 2, team managers of versions 1 and 2) "
        "store\n"
        "no colours and read every team as colour 1 and the oldest team manager's names as stored; the save "
        "writes\n"
        "the current versions, which read the built-in teams' colours and upper-case names: a map holding "
        "such "
        "a\n"
        "record settles at its first save, not at its open (the second save may differ from the first in "
        "those\n"
        "records alone, the third is the second).\n\n";
    if (std::getenv("KV2_WRITE_MAP_FIELDS")) std::ofstream(KV2_MAP_FIELDS, std::ios::binary) << head << table;
    std::ifstream in(KV2_MAP_FIELDS, std::ios::binary);
    const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, head + table) << KV2_MAP_FIELDS << " is not the walk's table";
}

// The small map holds every record kind, and its layouts account for every byte of every chunk.
TEST_F(MapFieldWalkTest, TheSmallMapHoldsEveryRecordKindAndTheLayoutsReadAllOfIt) {
    const std::string& bytes = WalkMap();
    const FmtCnkFile file = FmtCnkReadFile(bytes);
    std::vector<SMapField> fields;
    ASSERT_NO_THROW(fields = MapFields(file));
    std::set<std::string> records;
    for (const SMapField& field : fields) records.insert(field.record);
    for (const char* kind : {"team setups",
                             "team setup",
                             "map information",
                             "weather schedule",
                             "team manager",
                             "CGdWorld",
                             "CGdPlayer",
                             "CAiClan",
                             "CGdObject",
                             "CGdObjectResource",
                             "CGdBuilding",
                             "CGdFigure",
                             "CGdWater",
                             "CGdPlayerKit",
                             "CGdEntityAtmoZone",
                             "CGdEntityMusicZone",
                             "CGdPortalPoint",
                             "CGdScriptGroup",
                             "CGdEntityAreaDefense",
                             "CGdEntityAreaNoBuild",
                             "CGdEntityScriptZone",
                             "CGdEntityImpostor",
                             "clan AI configuration"})
        EXPECT_EQ(records.count(kind), 1u) << kind;
    std::set<std::string> levels;
    for (const SMapField& field : fields) levels.insert(field.level);
    for (const char* aspect : {"CGdAspectNPCTag", "CGdAspectPlayerKit", "CGdAspectLever", "CGdAspectLoot",
                               "CGdAspectInitialWorkerSpawn", "CGdAspectPortal", "CGdAspectTravelStone",
                               "CGdAspectMerchant", "CGdAspectRoam"})
        EXPECT_EQ(levels.count(aspect), 1u) << aspect;
    CTestRecordingDisplay display(0x300, 0x300);
    std::filesystem::current_path(root);
    os::ForgetResolvedPaths();
    const SWalkOpen again = WalkOpen(bytes, boxes, true);
    ASSERT_FALSE(again.refused) << again.error;
    EXPECT_EQ(again.reports, std::vector<std::string>{});
    const FmtCnkFile saved = FmtCnkReadFile(again.saved);
    EXPECT_EQ(MapFieldDifferences(file, fields, saved, MapFields(saved)), "");
}

// Team records of older versions read colour 1 and names as stored; the save writes the current versions,
// which read them upper-cased and with the built-in teams' colours: such a map settles at its first save. The
// walk passes over exactly those records from the first save to the second and holds the third to the second.
TEST_F(MapFieldWalkTest, OlderTeamRecordsSettleAtTheFirstSaveAndTheWalkSaysSo) {
    FmtCnkFile file = FmtCnkReadFile(WalkMap());
    // Relations of version 1 name their teams by their ids' characters: "\x01" and "a" (97).
    const std::string relationsV1 =
        FmtBlobWriter().U8(1).U16(2).U8(1).U8(1).U8(1).U8(97).U8(1).U8(0xFF).Data();
    const std::string setups = FmtBlobWriter()
                                   .U32(2)
                                   // Version 2: the built-in "tm_Animal" (2) and a team with a player.
                                   .U8(2)
                                   .Str("two")
                                   .U8(2)
                                   .Str("tm_Animal")
                                   .U8(2)
                                   .U8(0)
                                   .Str("left")
                                   .U8(4)
                                   .U8(1)
                                   .U8(3)
                                   .Str("player one")
                                   .U8(1)
                                   .Str("pk_kit1")
                                   .U8(2)
                                   .U16(1)
                                   .U8(4)
                                   .U8(4)
                                   .U8(1)
                                   .U16(2)
                                   .Str("tm_Animal")
                                   .U8(2)
                                   .Str("left")
                                   .U8(4)
                                   // Version 1: one team, relations of version 1.
                                   .U8(1)
                                   .Str("one")
                                   .U8(1)
                                   .Str("old")
                                   .U8(1)
                                   .U8(0)
                                   .Bytes(relationsV1)
                                   .Data();
    for (FmtCnkReadChunk& chunk : file.chunks) {
        if (chunk.id == 9000) chunk.payload = setups;
        if (chunk.id == 1014) chunk.payload = relationsV1;
    }
    const std::string bytes = TestMapFileBytes(file);
    const std::vector<SMapRecord> older = MapOlderTeamRecords(FmtCnkReadFile(bytes));
    EXPECT_EQ(older, (std::vector<SMapRecord>{{"team setup", 0}, {"team setup", 1}, {"team manager", 0}}));
    const SWalkOpen first = WalkOpen(bytes, boxes, false);
    ASSERT_FALSE(first.refused) << first.error;
    EXPECT_EQ(first.reports, std::vector<std::string>{});
    const SWalkOpen second = WalkOpen(first.saved, boxes, false);
    const SWalkOpen third = WalkOpen(second.saved, boxes, false);
    EXPECT_NE(MapSaveDifferences(first.saved, second.saved), "");
    EXPECT_EQ(MapSaveDifferences(first.saved, second.saved, older), "");
    EXPECT_EQ(TestMapDifferences(second.saved, third.saved), "");

    CMapFieldWalker walker(bytes, boxes);
    for (const SMapField& field : MapWalkFields(walker.Fields())) {
        if (field.chunk != 9000 && field.chunk != 1014) continue;
        for (const SWalkValue& value : WalkValues(field.type)) {
            bool opened = false;
            const std::string failures = walker.Run(field, value, opened);
            if (!failures.empty()) ADD_FAILURE() << failures;
        }
    }
}

namespace {
// The walk in parts (each its own test, so the sharded entries share it out): the chunks of the map by id.
struct SWalkPart {
    const char* name;
    std::vector<uint16_t> chunks;
};
const SWalkPart kWalkParts[] = {
    {"World", {1000}},
    {"Figures", {1007}},
    {"Buildings", {1006}},
    {"Objects", {1001, 1003}},
    {"WaterAndPortalPoints", {1008, 1012}},
    {"ZonesAndAreas", {1010, 1011, 1020, 1021, 1022}},
    {"KitsGroupsBackdropsClans", {1004, 1018, 1024, 1015, 1013, 1016}},
    {"TeamsMapInformationWeatherAi", {9000, 9010, 1014, 1019, 3000}},
};

class MapFieldWalkPartTest : public MapFieldWalkTest, public testing::WithParamInterface<SWalkPart> {};
}  // namespace

TEST_P(MapFieldWalkPartTest, EveryHostileValueEndsAsTheFieldsRuleSays) {
    CMapFieldWalker walker(WalkMap(), boxes);
    const SWalkPart& part = GetParam();
    std::size_t walked = 0;
    // The values each field opened with, gathered for the visual opens: by value, the positioned level apart.
    std::map<std::string, std::vector<SWalkWrite>> visual;
    const std::vector<SMapField> fields = MapWalkFields(walker.Fields());
    for (const SMapField& field : fields) {
        if (std::find(part.chunks.begin(), part.chunks.end(), field.chunk) == part.chunks.end()) continue;
        ++walked;
        for (const SWalkValue& value : WalkValues(field.type)) {
            bool opened = false;
            const std::string failures = walker.Run(field, value, opened);
            if (!failures.empty()) ADD_FAILURE() << failures;
            const EMapFieldAnswer answer = field.rule.outside;
            if (!opened || answer == EMapFieldAnswer::Count || answer == EMapFieldAnswer::Version) continue;
            const std::string group =
                (field.level == "CGdEntityPositioned" ? "places = " : "values = ") + value.text;
            visual[group].push_back(SWalkWrite{&field, value});
        }
    }
    // The visualisation over many values at once: a map whose values the logic took, shown.
    {
        CTestRecordingDisplay display(0x300, 0x300);
        std::filesystem::current_path(root);
        os::ForgetResolvedPaths();
        for (const auto& [group, writes] : visual) {
            const std::string failures = walker.RunVisual(std::string(part.name) + " " + group, writes);
            if (!failures.empty()) ADD_FAILURE() << failures;
        }
    }
    const SWalkFigures& f = walker.Figures();
    std::printf(
        "%s: %zu fields, %zu opens (%zu refused, %zu replaced, %zu kept, %zu other), %.1f s in opens, "
        "slowest %.2f s (%s), most memory %zu MB (%s)\n",
        part.name, walked, f.cases, f.refused, f.replaced, f.kept, f.other, f.seconds, f.slowest,
        f.slowestCase.c_str(), f.mostMemory >> 20, f.mostMemoryCase.c_str());
}

INSTANTIATE_TEST_SUITE_P(Chunks, MapFieldWalkPartTest, testing::ValuesIn(kWalkParts),
                         [](const testing::TestParamInfo<SWalkPart>& part) {
                             return std::string(part.param.name);
                         });

// The longer walk, over the sample map and each value with the visualisation on its own (off by default, a
// tool whose figures a note can quote): KV2_WALK_SAMPLE_MAP=all walks every chunk, or a list of chunk ids
// ("1000,1007") walks those.
TEST_F(MapFieldWalkTest, TheSampleMapWalkedValueByValueWithItsVisualisation) {
    const char* chunks = std::getenv("KV2_WALK_SAMPLE_MAP");
    if (!chunks) GTEST_SKIP() << "KV2_WALK_SAMPLE_MAP is not set";
    std::set<uint16_t> only;
    for (std::istringstream list(chunks); list.good();) {
        std::string id;
        std::getline(list, id, ',');
        if (id != "all" && !id.empty()) only.insert(uint16_t(std::stoul(id)));
    }
    CMapFieldWalker walker(TestMapFileBytes(FmtCnkReadFile(ReadFs(sample::kMap))), boxes);
    CTestRecordingDisplay display(0x300, 0x300);
    std::filesystem::current_path(root);
    os::ForgetResolvedPaths();
    std::size_t walked = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const SMapField& field : MapWalkFields(walker.Fields())) {
        if (!only.empty() && !only.count(field.chunk)) continue;
        ++walked;
        for (const SWalkValue& value : WalkValues(field.type)) {
            bool opened = false;
            std::string failures = walker.Run(field, value, opened);
            if (opened)
                failures += walker.RunVisual(field.Where() + " = " + value.text, {SWalkWrite{&field, value}});
            if (!failures.empty()) ADD_FAILURE() << failures;
        }
    }
    const SWalkFigures& f = walker.Figures();
    std::printf(
        "sample map: %zu fields, %zu opens (%zu refused, %zu replaced, %zu kept, %zu other), %.1f s in "
        "opens, %.1f s in all, slowest %.2f s (%s), most memory %zu MB (%s)\n",
        walked, f.cases, f.refused, f.replaced, f.kept, f.other, f.seconds,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), f.slowest,
        f.slowestCase.c_str(), f.mostMemory >> 20, f.mostMemoryCase.c_str());
}
