// Every number a map gives, walked: a small map holding every record kind, each of its number fields written
// with hostile values, opened as the editor opens a map (the visualisation built over it and one frame drawn
// on the GL display), saved and opened again. Each value ends refused with a reader's error naming the
// record, reported once where it is read and replaced, or kept where a map may hold it; nothing is reported
// after the load, and nothing else of the map changes (TestMapFields.h holds the fields and their rules).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AiDataStore.h"
#include "AiServices.h"
#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "DspGLTestKit.h"
#include "FieldWalk.h"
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
#include "GdGrass.h"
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
#include "VisFreeCameraController.h"
#include "VisMain.h"

namespace {

using namespace field_walk;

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
    // Few blades on the painted layer and none on the others: the grass visual makes every layer's blades for
    // each sector of its window in every open, and only the first layer's numbers are walked.
    for (uint32_t index = 0; index < CGdGrass::kLayerCount; ++index) {
        CGdGrass::SGrassLayer layer = world.GetGrass().GetLayer(index);
        layer.MaxGrassCount = index == 0 ? 8 : 0;
        world.GetGrass().SetLayer(layer, index);
    }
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

// --- the older records ---

// Edits records of a map in place, field by field: the layouts are read anew after every edit.
class CWalkRecordEditor {
public:
    explicit CWalkRecordEditor(const std::string& bytes) : m_File(FmtCnkReadFile(bytes)) { Read(); }

    // The first field of that record (kind and instance), level and member; the test fails without one.
    const SMapField& Find(const std::string& record, int instance, const std::string& level,
                          const std::string& member, int nth = 0) const {
        for (const SMapField& field : m_Fields)
            if (field.record == record && field.instance == instance && field.level == level &&
                field.member == member && nth-- == 0)
                return field;
        ADD_FAILURE() << "no field " << record << " #" << instance << " / " << level << " / " << member;
        static const SMapField none;
        return none;
    }
    std::string Bytes(const SMapField& field) const {
        return m_File.chunks[field.chunkIndex].payload.substr(field.at, field.size);
    }
    template <typename T>
    T Value(const SMapField& field) const {
        T value{};
        std::memcpy(&value, m_File.chunks[field.chunkIndex].payload.data() + field.at, sizeof value);
        return value;
    }
    // Replaces the bytes from `first`'s to `last`'s end (both of one chunk) by `bytes`.
    void Replace(const SMapField& first, const SMapField& last, const std::string& bytes) {
        const std::size_t chunk = first.chunkIndex, at = first.at, end = last.at + last.size;
        m_File.chunks[chunk].payload.replace(at, end - at, bytes);
        Read();
    }
    void Replace(const SMapField& field, const std::string& bytes) { Replace(field, field, bytes); }
    // Inserts `bytes` before the field.
    void Insert(const SMapField& field, const std::string& bytes) {
        m_File.chunks[field.chunkIndex].payload.insert(field.at, bytes);
        Read();
    }
    std::string Written() const { return TestMapFileBytes(m_File); }

private:
    void Read() { m_Fields = MapFields(m_File); }

    FmtCnkFile m_File;
    std::vector<SMapField> m_Fields;
};

// The small map with records of the older versions the readers still take, so that the numbers only those
// hold are read: the ground's height field in its untagged form and the grass of version 3, the worker of
// figure version 2 placed as version 7 places, the wolf of entity version 1 placed as version 5 places with
// loot of version 1, the plain object of version 1, the gate's portal of version 1, the house's first workers
// of version 2 and the portal point placed as version 1 places. Each record is rewritten whole, from its
// version on, so that the map reads between the edits.
std::string OlderWalkMap(const std::string& bytes) {
    CWalkRecordEditor e(bytes);
    auto field = [&e](const char* record, int instance, const char* level, const char* member, int nth = 0) {
        return e.Find(record, instance, level, member, nth);
    };
    auto part = [&](const char* record, int instance, const char* level, const char* member) {
        return e.Bytes(field(record, instance, level, member));
    };
    // The positioned level of the record's first instance from its version to its place in the world.
    auto placedAt = [&](const char* record, uint8_t version) {
        FmtBlobWriter placed;
        placed.U8(version);
        for (const char* member : {"WorldPosition x", "WorldPosition y", "WorldPosition z"})
            placed.Bytes(part(record, 0, "CGdEntityPositioned", member));
        return placed;
    };
    // The ground: sizes, an unused float, level 0 alone.
    {
        const char* kGround = "HeightField";
        e.Replace(field("CGdWorld", 0, kGround, "tag"),
                  field("CGdWorld", 0, kGround, "upper level samples after"),
                  FmtBlobWriter()
                      .Bytes(part("CGdWorld", 0, kGround, "width"))
                      .Bytes(part("CGdWorld", 0, kGround, "height"))
                      .Bytes(part("CGdWorld", 0, kGround, "size x"))
                      .F32(0.0f)
                      .Bytes(part("CGdWorld", 0, kGround, "size z"))
                      .Bytes(part("CGdWorld", 0, kGround, "level 0 samples before"))
                      .Bytes(part("CGdWorld", 0, kGround, "level 0 sample"))
                      .Bytes(part("CGdWorld", 0, kGround, "level 0 samples after"))
                      .Data());
    }
    // The grass: variance and luminance in steps of 1/256, height variance and wobble speed stored larger
    // (the sizes stay, so the version goes last).
    for (int layer = 0; layer < 3; ++layer) {
        auto steps = [&](const char* member, bool fromOne) {
            const SMapField& f = field("CGdWorld", 0, "CGdGrass layer", member, layer);
            const float value = e.Value<float>(f);
            e.Replace(
                f,
                FmtBlobWriter().I32(int32_t(std::lround((fromOne ? 1.0f - value : value) * 256.0f))).Data());
        };
        auto scaled = [&](const char* member, double factor) {
            const SMapField& f = field("CGdWorld", 0, "CGdGrass layer", member, layer);
            e.Replace(f, FmtBlobWriter().F32(float(e.Value<float>(f) * factor)).Data());
        };
        scaled("HeightVariance", 128.0);
        scaled("WindWobbelSpeed", 6.2831853);
        steps("ColorVariance", false);
        steps("LuminanceFactorMin", true);
        steps("LuminanceFactorMax", true);
    }
    e.Replace(field("CGdWorld", 0, "CGdGrass", "version"), FmtBlobWriter().U8(3).Data());
    // The worker: three unused floats where the visual's place stands; an unused number for team and level.
    e.Replace(field("CGdFigure", 0, "CGdEntityPositioned", "version"),
              field("CGdFigure", 0, "CGdEntityPositioned", "VisPosition z"),
              placedAt("CGdFigure", 7).Zeros(12).Data());
    e.Replace(field("CGdFigure", 0, "CGdFigure", "version"), field("CGdFigure", 0, "CGdFigure", "level"),
              FmtBlobWriter()
                  .U8(2)
                  .Bytes(part("CGdFigure", 0, "CGdFigure", "unit number"))
                  .Bytes(part("CGdFigure", 0, "CGdFigure", "unit kind"))
                  .U16(0)
                  .Data());
    // The wolf: its aspects counted in 32 bits; loot without drop chances but with a rolled slot; an unused
    // float after the angles, no visual's place.
    {
        const SMapField& count = field("CGdFigure", 1, "CGdEntity", "aspect count");
        e.Replace(field("CGdFigure", 1, "CGdEntity", "version"), count,
                  FmtBlobWriter().U8(1).U32(e.Value<uint16_t>(count)).Data());
    }
    // One entry, as the small map gives the wolf.
    EXPECT_EQ(e.Value<uint8_t>(field("CGdFigure", 1, "CGdAspectLoot", "entry count")), 1u);
    e.Replace(field("CGdFigure", 1, "CGdAspectLoot", "version"),
              field("CGdFigure", 1, "CGdAspectLoot", "skill"),
              FmtBlobWriter()
                  .U8(1)
                  .U8(1)
                  .Bytes(part("CGdFigure", 1, "CGdAspectLoot", "item type"))
                  .Bytes(part("CGdFigure", 1, "CGdAspectLoot", "item id"))
                  .Bytes(part("CGdFigure", 1, "CGdAspectLoot", "level"))
                  .Bytes(part("CGdFigure", 1, "CGdAspectLoot", "skill"))
                  .U8(1)
                  .U16(0)
                  .U8(2)
                  .U32(7)
                  .U32(1)
                  .U32(2)
                  .U32(3)
                  .U16(4)
                  .U16(1)
                  .Data());
    {
        FmtBlobWriter placed;
        placed.U8(5);
        for (const char* member :
             {"WorldPosition x", "WorldPosition y", "WorldPosition z", "Angle x", "Angle y", "Angle z"})
            placed.Bytes(part("CGdFigure", 1, "CGdEntityPositioned", member));
        e.Replace(field("CGdFigure", 1, "CGdEntityPositioned", "version"),
                  field("CGdFigure", 1, "CGdEntityPositioned", "Angle z"), placed.F32(0.0f).Data());
    }
    // The plain object: its type in 16 bits, no height delta or scale.
    e.Replace(field("CGdObject", 0, "CGdObject", "version"), field("CGdObject", 0, "CGdObject", "scale"),
              FmtBlobWriter()
                  .U8(1)
                  .U16(uint16_t(e.Value<uint32_t>(field("CGdObject", 0, "CGdObject", "type"))))
                  .Data());
    // The gate's portal: an enabled flag for the counter.
    e.Replace(
        field("CGdObject", 2, "CGdAspectPortal", "version"),
        field("CGdObject", 2, "CGdAspectPortal", "disable counter"),
        FmtBlobWriter()
            .U8(1)
            .U32(e.Value<uint32_t>(field("CGdObject", 2, "CGdAspectPortal", "disable counter")) == 0 ? 1 : 0)
            .Data());
    // The house's first workers: an unused number before the amount.
    e.Replace(field("CGdBuilding", 0, "CGdAspectInitialWorkerSpawn", "version"),
              field("CGdBuilding", 0, "CGdAspectInitialWorkerSpawn", "worker amount"),
              FmtBlobWriter()
                  .U8(2)
                  .U32(0)
                  .Bytes(part("CGdBuilding", 0, "CGdAspectInitialWorkerSpawn", "worker amount"))
                  .Data());
    // The portal point: its heading in whole degrees, no visual's place or other angles.
    e.Replace(field("CGdPortalPoint", 0, "CGdEntityPositioned", "version"),
              field("CGdPortalPoint", 0, "CGdEntityPositioned", "Angle z"),
              placedAt("CGdPortalPoint", 1).U16(90).Data());
    return e.Written();
}

// --- one open ---

// The editor's Open: the map read and saved; then, with a view, its visualisation built and one frame of it
// drawn into the view as the editor's view draws it (the root updated, then the camera, which looks over the
// map from beyond its south edge), unless `show` answers false for what the read made (as saved). Shown, the
// map must save as before.
SWalkOpen WalkOpen(const std::string& bytes, TestMessageBoxRecorder& boxes, CDspView* view,
                   const std::function<bool(const std::string& saved)>& show = {}) {
    SWalkOpen result;
    boxes.Clear();
    std::vector<std::string>* raised = &result.reports;
    auto take = [&](std::vector<std::string>* next) {
        for (const std::string& report : Reports(boxes)) raised->push_back(report);
        boxes.Clear();
        raised = next;
    };
    const auto start = std::chrono::steady_clock::now();
    try {
        CLogTriggerEditor trigger(10.0f);
        CCnkFileInput reader(
            std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), false),
            "walk.map");
        CLogTypeEditorLoadMap map(&trigger, &reader, nullptr);
        take(&result.built);
        result.saved = SaveWalkMap(map);
        result.reopen = result.saved;
        if (view && (!show || show(result.saved))) {
            result.shown = true;
            CVisMain root(&map, nullptr, nullptr, nullptr, nullptr);
            root.SetAutoLighting(false);
            root.SetFarDistance(1000.0f);
            const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
            const float x = world.GetWorldSizeXMeter() * 0.5f, z = world.GetWorldSizeYMeter();
            CVisDebugCameraController camera(view, "Walk", CMatVector3(x, z * 0.6f, -z * 0.25f));
            const float angles[4] = {-0.7f, 0.0f, 0.0f, 0.0f};
            camera.SetOrientation(angles);
            take(&result.drawn);
            root.Update();
            camera.Update();
            root.PrepareFrame(camera);
            root.Render(camera, 1);
            take(&result.drawn);
            result.savedShown = SaveWalkMap(map);
        }
    } catch (const std::exception& e) {
        result.refused = true;
        result.error = BaseDescribeException(e);
        result.leftWorld = CGdIdAdministration::HasInstance();
    }
    take(nullptr);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// What a refusal names for each chunk: the reader of its records.
std::string MapRecordName(uint16_t chunk) {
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
        const SWalkOpen again = WalkOpen(first, boxes, nullptr);
        EXPECT_FALSE(again.refused) << again.error;
        bytes = TestMapFileBytes(FmtCnkReadFile(again.saved));
        return bytes;
    }
    // The small map with records of older versions (OlderWalkMap).
    const std::string& OlderMap() {
        static std::string bytes;
        if (bytes.empty()) bytes = OlderWalkMap(WalkMap());
        return bytes;
    }
    // The fields of the older records' map that the small map does not hold: the numbers only older versions
    // hold.
    std::vector<SMapField> OlderOnlyFields() {
        std::set<std::string> current;
        for (const SMapField& field : MapFields(FmtCnkReadFile(WalkMap()))) current.insert(field.Key());
        std::vector<SMapField> older;
        for (const SMapField& field : MapFields(FmtCnkReadFile(OlderMap())))
            if (!current.count(field.Key())) older.push_back(field);
        return older;
    }
    // The view the opens draw their frame into, on the GL display (made on first use, ended with the test).
    CDspView* FrameView() {
        if (!m_Frames.view) {
            EXPECT_NO_FATAL_FAILURE(m_Frames.Open(160, 120));
            std::filesystem::current_path(root);
            os::ForgetResolvedPaths();
            // The first frame compiles the shaders: drawn here, it counts against no case's time.
            if (m_Frames.view) (void)WalkOpen(WalkMap(), boxes, m_Frames.view);
        }
        return m_Frames.view;
    }
    // A map as the editor opens it, each open drawing a frame into the view.
    SFieldWalkKind MapKind() {
        SFieldWalkKind kind;
        kind.fields = [](const FmtCnkFile& file) { return MapFields(file); };
        CDspView* view = FrameView();
        kind.open = [this, view](const std::string& bytes, const std::function<bool(const std::string&)>& show) {
            return WalkOpen(bytes, boxes, show ? view : nullptr, show);
        };
        kind.recordName = &MapRecordName;
        kind.differences = &TestMapDifferences;
        kind.mayChange = [](const SMapField& f) {
            return f.chunk == 1000 && f.member.rfind("change counter", 0) == 0;
        };
        kind.settling = &MapOlderTeamRecords;
        kind.differencesPassingOver = &MapSaveDifferences;
        return kind;
    }
    void TearDown() override {
        m_Frames.Close();
        SampleMapOpenTest::TearDown();
    }

private:
    CTestGLView m_Frames;
};

}  // namespace

// MapFields.md beside this test holds the table of every number a map gives, made from the same layouts and
// rules the walk checks; a field added, dropped or given another rule since is a failure here.
// KV2_WRITE_MAP_FIELDS=1 writes the table anew.
TEST_F(MapFieldWalkTest, TheFieldTableIsTheOneTheWalkChecks) {
    std::vector<SMapField> fields = MapFields(FmtCnkReadFile(WalkMap()));
    const std::vector<SMapField> older = OlderOnlyFields();
    fields.insert(fields.end(), older.begin(), older.end());
    const std::string table = MapFieldTable(fields);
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
        "records alone, the third is the second). Every open of the walk also shows the map and draws a\n"
        "frame of it: what a map keeps or gets as a replacement is shown without a report, but a record the\n"
        "database lacks, which its visual looks up again. The rows whose level names versions (at the end)\n"
        "hold the numbers only older records hold, walked on the small map with such records: a save writes\n"
        "the current versions, so there the first save is what every later open and save gives.\n\n";
    ExpectCommittedTable(KV2_MAP_FIELDS, head + table);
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
    const SWalkOpen again = WalkOpen(bytes, boxes, FrameView());
    ASSERT_FALSE(again.refused) << again.error;
    EXPECT_EQ(again.reports, std::vector<std::string>{});
    EXPECT_EQ(again.built, std::vector<std::string>{});
    EXPECT_EQ(again.drawn, std::vector<std::string>{});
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
    const SWalkOpen first = WalkOpen(bytes, boxes, nullptr);
    ASSERT_FALSE(first.refused) << first.error;
    EXPECT_EQ(first.reports, std::vector<std::string>{});
    const SWalkOpen second = WalkOpen(first.saved, boxes, nullptr);
    const SWalkOpen third = WalkOpen(second.saved, boxes, nullptr);
    EXPECT_NE(MapSaveDifferences(first.saved, second.saved), "");
    EXPECT_EQ(MapSaveDifferences(first.saved, second.saved, older), "");
    EXPECT_EQ(TestMapDifferences(second.saved, third.saved), "");

    CFieldWalker walker(bytes, MapKind());
    for (const SMapField& field : MapWalkFields(walker.Fields())) {
        if (field.chunk != 9000 && field.chunk != 1014) continue;
        for (const SWalkValue& value : WalkValues(field.type)) {
            bool opened = false;
            const std::string failures = walker.Run(field, value, opened);
            if (!failures.empty()) ADD_FAILURE() << failures;
        }
    }
}

// The small map with older records reads whole with the numbers only those hold; it opens and shows without a
// report, and its first save (of the current versions) opens and saves as itself.
TEST_F(MapFieldWalkTest, TheSmallMapWithOlderRecordsReadsTheirNumbersAndItsFirstSaveIsTheFixedPoint) {
    std::set<std::string> levels;
    for (const SMapField& field : OlderOnlyFields())
        if (field.IsNumber()) levels.insert(field.level);
    EXPECT_EQ(
        levels,
        (std::set<std::string>{
            "CGdAspectInitialWorkerSpawn, version 2", "CGdAspectLoot, version 1",
            "CGdAspectPortal, version 1", "CGdEntity, version 1", "CGdEntityPositioned, version 1",
            "CGdEntityPositioned, version 7", "CGdEntityPositioned, versions 3 to 5", "CGdFigure, version 2",
            "CGdGrass layer, versions 1 to 3", "CGdObject, version 1", "HeightField, untagged form"}));
    const SWalkOpen first = WalkOpen(OlderMap(), boxes, FrameView());
    ASSERT_FALSE(first.refused) << first.error;
    EXPECT_EQ(first.reports, std::vector<std::string>{});
    EXPECT_EQ(first.built, std::vector<std::string>{});
    EXPECT_EQ(first.drawn, std::vector<std::string>{});
    const SWalkOpen again = WalkOpen(first.saved, boxes, nullptr);
    ASSERT_FALSE(again.refused) << again.error;
    EXPECT_EQ(again.reports, std::vector<std::string>{});
    EXPECT_EQ(TestMapDifferences(first.saved, again.saved), "");
}

// Every number only older records hold, walked on the small map with such records, as the other numbers are.
TEST_F(MapFieldWalkTest, EveryHostileValueOfTheNumbersOnlyOlderRecordsHoldEndsAsTheFieldsRuleSays) {
    CFieldWalker walker(OlderMap(), MapKind(), true);
    std::set<std::string> only;
    for (const SMapField& field : OlderOnlyFields()) only.insert(field.Key());
    std::size_t walked = 0;
    for (const SMapField& field : MapWalkFields(walker.Fields())) {
        if (!only.count(field.Key())) continue;
        ++walked;
        for (const SWalkValue& value : WalkValues(field.type)) {
            bool opened = false;
            const std::string failures = walker.Run(field, value, opened);
            if (!failures.empty()) ADD_FAILURE() << failures;
        }
    }
    EXPECT_GT(walked, 0u);
    const SWalkFigures& f = walker.Figures();
    std::printf(
        "older records: %zu fields, %zu values, %zu opens (%zu refused, %zu replaced, %zu kept, %zu other), "
        "%zu "
        "frames, reports after the load: %zu while shown, %zu in frames; %.1f s in opens\n",
        walked, f.values, f.cases, f.refused, f.replaced, f.kept, f.other, f.frames, f.built, f.drawn,
        f.seconds);
}

namespace {
// The walk in parts (each its own test, so the sharded entries share it out): the chunks of the map by id.
// Each open builds the map's visual and draws a frame: a group of chunks is walked in slices (every
// `slices`-th field from `slice` on), so that each part keeps within an entry's time.
struct SWalkPart {
    std::string name;
    std::vector<uint16_t> chunks;
    std::size_t slice = 0, slices = 1;
};
std::vector<SWalkPart> WalkParts() {
    const struct {
        const char* name;
        std::vector<uint16_t> chunks;
        std::size_t slices;
    } groups[] = {
        {"World", {1000}, 12},
        {"Figures", {1007}, 8},
        {"Buildings", {1006}, 4},
        {"Objects", {1001, 1003}, 8},
        {"WaterAndPortalPoints", {1008, 1012}, 8},
        {"ZonesAndAreas", {1010, 1011, 1020, 1021, 1022}, 20},
        {"KitsGroupsBackdropsClans", {1004, 1018, 1024, 1015, 1013, 1016}, 8},
        {"TeamsMapInformationWeatherAi", {9000, 9010, 1014, 1019, 3000}, 4},
    };
    std::vector<SWalkPart> parts;
    for (const auto& group : groups)
        for (std::size_t slice = 0; slice < group.slices; ++slice)
            parts.push_back({group.name + std::to_string(slice), group.chunks, slice, group.slices});
    return parts;
}

class MapFieldWalkPartTest : public MapFieldWalkTest, public testing::WithParamInterface<SWalkPart> {};
}  // namespace

TEST_P(MapFieldWalkPartTest, EveryHostileValueEndsAsTheFieldsRuleSays) {
    CFieldWalker walker(WalkMap(), MapKind());
    const SWalkPart& part = GetParam();
    std::size_t walked = 0;
    // The values each field opened with, gathered for the visual opens: by value, the positioned level apart.
    std::map<std::string, std::vector<SWalkWrite>> visual;
    const std::vector<SMapField> fields = MapWalkFields(walker.Fields());
    std::size_t index = 0;
    for (const SMapField& field : fields) {
        if (std::find(part.chunks.begin(), part.chunks.end(), field.chunk) == part.chunks.end()) continue;
        if (index++ % part.slices != part.slice) continue;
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
    for (const auto& [group, writes] : visual) {
        const std::string failures = walker.RunVisual(part.name + " " + group, writes);
        if (!failures.empty()) ADD_FAILURE() << failures;
    }
    const SWalkFigures& f = walker.Figures();
    std::printf(
        "%s: %zu fields, %zu values, %zu opens (%zu refused, %zu replaced, %zu kept, %zu other), %zu frames, "
        "reports after the load: %zu while shown, %zu in frames; %.1f s in opens, slowest %.2f s (%s), most "
        "memory %zu MB (%s)\n",
        part.name.c_str(), walked, f.values, f.cases, f.refused, f.replaced, f.kept, f.other, f.frames, f.built,
        f.drawn, f.seconds, f.slowest, f.slowestCase.c_str(), f.mostMemory >> 20, f.mostMemoryCase.c_str());
}

INSTANTIATE_TEST_SUITE_P(Chunks, MapFieldWalkPartTest, testing::ValuesIn(WalkParts()),
                         [](const testing::TestParamInfo<SWalkPart>& part) {
                             return part.param.name;
                         });

// The longer walk, over the sample map, each value in an open of its own drawn as on the small map (off by
// default, a tool whose figures a note can quote): KV2_WALK_SAMPLE_MAP=all walks every chunk, or a list of
// chunk ids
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
    CFieldWalker walker(TestMapFileBytes(FmtCnkReadFile(ReadFs(sample::kMap))), MapKind());
    std::size_t walked = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const SMapField& field : MapWalkFields(walker.Fields())) {
        if (!only.empty() && !only.count(field.chunk)) continue;
        ++walked;
        for (const SWalkValue& value : WalkValues(field.type)) {
            bool opened = false;
            const std::string failures = walker.Run(field, value, opened);
            if (!failures.empty()) ADD_FAILURE() << failures;
        }
    }
    const SWalkFigures& f = walker.Figures();
    std::printf(
        "sample map: %zu fields, %zu values, %zu opens (%zu refused, %zu replaced, %zu kept, %zu other), %zu "
        "frames, reports after the load: %zu while shown, %zu in frames; %.1f s in opens, %.1f s in all, "
        "slowest "
        "%.2f s (%s), most memory %zu MB (%s)\n",
        walked, f.values, f.cases, f.refused, f.replaced, f.kept, f.other, f.frames, f.built, f.drawn,
        f.seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), f.slowest,
        f.slowestCase.c_str(), f.mostMemory >> 20, f.mostMemoryCase.c_str());
}
