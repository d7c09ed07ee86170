// The sample map: a new 256 × 256 map made and saved by the engine's own new-map and save path, holding one of
// each thing a map holds. The terrain is shaped and painted through the world's grid access as the editor's
// height, texture and grass tools do; entities come from the engine's creation functions as the editor's
// placement tools make them (tags, player kits, levels, angles); the clans' AI configuration goes into the AI
// data store as the clan AI panel writes it, and the level's music and team setup as their dialogs do.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "AiDataStore.h"
#include "AiServices.h"
#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "FmtChunkFile.h"
#include "GdAspectLever.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdEntityQuadTree.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPortalPoint.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoAABox.h"
#include "GeoHeightField.h"
#include "GeoSphere.h"
#include "LogMapFile.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "MatVector2.h"
#include "OsPath.h"
#include "ResMain.h"
#include "ResMeshCache.h"
#include "ResObject.h"
#include "ResResource.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"
#include "SampleData.h"
#include "ScriptServices.h"
#include "XmlDomDocument.h"
#include "XmlDomElement.h"

namespace {
// Objects other parts of the root add to the map, each at an offset from the hilltop (x, z) with a heading.
// The map is made with the database of the root being written, so a record added there can be placed here.
struct SSampleExtraObject {
    uint16_t type;
    float x, z, heading;
};
const std::vector<SSampleExtraObject> kSampleExtraObjects = {
    {uint16_t(sample::kBrazierObject), 4.0f, 26.0f, 0.0f},  // its fire burns from placement on
};

constexpr float kHilltop = sample::kMapSize / 2.0f * CGdWorld::kCellSize;

// A point of the map by its offset from the hilltop (ground height follows when the entity is placed).
CMatVector3 MapPoint(float x, float z) { return CMatVector3(kHilltop + x, 0.0f, kHilltop + z); }

// Tears the game-data singletons down however the map making ends. The objects read their records from the
// database of the root being written: the root is the working directory meanwhile.
struct SWorldScope {
    explicit SWorldScope(const std::filesystem::path& root) {
        // A working directory removed meanwhile (a test's former root) has no path to return to.
        std::error_code error;
        previous = std::filesystem::current_path(error);
        std::filesystem::current_path(root);
        os::ForgetResolvedPaths();
        CResMain::DestroyTheInstance();
        // Water ids come from a process-wide counter: every root numbers its waters from 1.
        CGdWaterRegistry::SetLastWaterId(0);
    }
    ~SWorldScope() {
        SampleReleaseGameData();
        std::error_code error;
        if (!previous.empty()) std::filesystem::current_path(previous, error);
        os::ForgetResolvedPaths();
    }
    std::filesystem::path previous;
};

void RaiseHill(CGdWorld& world) {
    constexpr float kCentre = sample::kMapSize / 2.0f, kRadius = 56.0f, kHeight = 18.0f;
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int row = 0; row < sample::kMapSize; ++row)
        for (int column = 0; column < sample::kMapSize; ++column) {
            const float d = std::hypot(float(column) - kCentre, float(row) - kCentre) / kRadius;
            if (d >= 1.0f) continue;
            const float c = std::cos(d * 1.5707964f);
            const CMatVector2 point{float(column), float(row)};
            grid.ExtendRect(point);
            grid.SetHeight(point, kHeight * c * c);
        }
    world.Commit(grid);
}

// The three sample trees in turn on a sunflower spiral around the hilltop, where the editor's camera starts.
void PlantGrove() {
    for (int i = 0; i < sample::kGroveTrees; ++i) {
        const float angle = float(i) * 2.3999631f, radius = 7.0f + 2.2f * std::sqrt(float(i) * 6.0f);
        const CMatVector3 position = MapPoint(radius * std::cos(angle), radius * std::sin(angle));
        CreateObject(uint16_t(sample::kTreeObject + uint32_t(i) % std::size(sample::kTreeNames)), position, angle);
    }
}

// The cell of a map point.
CMatVector2 MapCell(const CMatVector3& point) {
    return CMatVector2{point.x / CGdWorld::kCellSize, point.z / CGdWorld::kCellSize};
}

// A pond at the foot of the hill: a hollow inside a rim, so a water whose surface lies a unit above the ground
// at the centre fills the hollow and nothing beyond the rim. Returns the surface height.
float DigPond(CGdWorld& world) {
    const CMatVector2 centre = MapCell(MapPoint(sample::kPondX, sample::kPondZ));
    const float surface = world.GetTileHeight(centre.x, centre.y) + 1.0f;
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    constexpr int kReach = 12;
    for (int dz = -kReach; dz <= kReach; ++dz)
        for (int dx = -kReach; dx <= kReach; ++dx) {
            const float d = std::hypot(float(dx), float(dz));
            if (d > float(kReach)) continue;
            const CMatVector2 cell{centre.x + float(dx), centre.y + float(dz)};
            const float hill = world.GetTileHeight(cell.x, cell.y);
            // Floor to 7 cells, rim from 9 to 11, slopes between and out to the hill.
            const float floor = std::max(0.0f, surface - 2.5f), rim = std::max(hill, surface + 1.5f);
            float height = hill;
            if (d <= 7.0f) height = floor;
            else if (d < 9.0f) height = floor + (rim - floor) * (d - 7.0f) / 2.0f;
            else if (d <= 11.0f) height = rim;
            else height = rim + (hill - rim) * (d - 11.0f);
            grid.ExtendRect(cell);
            grid.SetHeight(cell, height);
        }
    world.Commit(grid);
    return surface;
}

// The building plots (offset from the hilltop, heading): the players' houses and the NPC ruin.
struct SSamplePlot {
    float x, z, heading;
};
constexpr SSamplePlot kSamplePlots[] = {{-30.0f, 46.0f, 0.0f}, {30.0f, 46.0f, 3.1415927f}, {40.0f, -30.0f, 0.8f}};

// Each plot flattened with the height tool to a height of whole quarters before its building goes up: the
// ground levelling under a building, which every load of the map repeats, then averages equal samples
// exactly and leaves the ground as it was.
void FlattenPlots(CGdWorld& world) {
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (const SSamplePlot& plot : kSamplePlots) {
        const CMatVector2 centre = MapCell(MapPoint(plot.x, plot.z));
        const float flat = std::round(world.GetTileHeight(centre.x, centre.y) * 4.0f) / 4.0f;
        for (int dz = -9; dz <= 9; ++dz)
            for (int dx = -9; dx <= 9; ++dx) {
                const CMatVector2 cell{std::trunc(centre.x) + float(dx), std::trunc(centre.y) + float(dz)};
                // Flat to 6 cells out, then back to the hill over 3.
                const float t = std::clamp((float(std::max(std::abs(dx), std::abs(dz))) - 6.0f) / 3.0f, 0.0f, 1.0f);
                grid.ExtendRect(cell);
                grid.SetHeight(cell, flat + (world.GetTileHeight(cell.x, cell.y) - flat) * t);
            }
    }
    world.Commit(grid);
}

// Texture paint as the texture tool leaves it: a path of one layer from the hilltop down to the pond and a
// patch of another under the buildings.
void PaintTerrain(CGdWorld& world) {
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    const CMatVector2 from = MapCell(MapPoint(0.0f, 0.0f)), to = MapCell(MapPoint(sample::kPondX, sample::kPondZ));
    for (int step = 0; step <= 64; ++step) {
        const float t = float(step) / 64.0f;
        const CMatVector2 at{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) grid.SetType(CMatVector2{at.x + float(dx), at.y + float(dz)}, sample::kPathLayer);
    }
    const CMatVector2 patch = MapCell(MapPoint(0.0f, 46.0f));
    for (int dz = -8; dz <= 8; ++dz)
        for (int dx = -26; dx <= 26; ++dx) grid.SetType(CMatVector2{patch.x + float(dx), patch.y + float(dz)}, sample::kYardLayer);
    world.Commit(grid);
}

// Grass as the grass tool's density mode leaves it: a round meadow of the first layer, its stencil cells on,
// thick in the middle and thinning out towards its edge.
void SowGrass(CGdWorld& world) {
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    const CMatVector2 meadow = MapCell(MapPoint(sample::kMeadowX, sample::kMeadowZ));
    constexpr int kReach = 12;
    for (int dz = -kReach; dz <= kReach; ++dz)
        for (int dx = -kReach; dx <= kReach; ++dx) {
            const float d = std::hypot(float(dx), float(dz)) / float(kReach);
            if (d > 1.0f) continue;
            const CMatVector2 cell{meadow.x + float(dx), meadow.y + float(dz)};
            grid.SetGrassBit(cell, 1);
            grid.SetGrassValue(cell, 0, uint8_t(std::lround(110.0f - 70.0f * d)));
        }
    world.Commit(grid);
}

// What the placement tools do after creating an entity: the tag, then the heading with the position again.
template <class TEntity>
TEntity* Placed(TEntity* entity, const char* tag, float heading) {
    if (tag) new CGdAspectNPCTag(*entity, tag);
    entity->SetAngle(heading, false);
    entity->SetPosition(entity->GetWorldPosition());
    return entity;
}

uint8_t TeamNumber(CLogTypeBase& logic, const char* team) {
    return logic.GetTeamSetups().GetSetup(0).TeamGet(std::string(team)).number;
}

// The second player of the new map's setup plays as a computer clan; the AI configuration the clan AI panel
// writes for it: the panel's defaults, then an enemy, a building upgrade and a unit upgrade it must not use
// and the unit it spawns in its military-only mode.
void ConfigureClan(CLogTypeBase& logic) {
    for (CLogTeamPlayer& player : logic.GetTeamSetups().GetSetup(0).TeamGet(std::string("right")).players)
        if (player.name == sample::kClan) player.playerType = 2;
    CAiDataStore& store = CAiDataStore::Instance();
    const struct {
        int32_t id, value;
    } parameters[] = {{CAiDataStore::ConstructionOffensive, 50}, {CAiDataStore::Troupsize, 5},
                      {CAiDataStore::MilitaryOffensive, 70},     {CAiDataStore::AttackFrequency, 4},
                      {CAiDataStore::Level, 2},                  {CAiDataStore::AiType, 0},
                      {CAiDataStore::MilitaryOnlyUnitTimer, 30}, {CAiDataStore::StartTroupsize, 2},
                      {CAiDataStore::EndTimeTroupsize, 30},      {CAiDataStore::ResourceMod, 100},
                      {CAiDataStore::MilitaryPassive, 0}};
    for (const auto& p : parameters) store.SetClanParameter(sample::kClan, p.id, p.value);
    store.AddEnemy(sample::kClan, "player one");
    store.AddTechTreeEntry(sample::kClan, 62, 1);
    store.AddUnitUpgradeTechTreeEntry(sample::kClan, 71);
    store.AddMilitaryOnlyUnit(sample::kClan, int32_t(sample::kReplacedUnit));
}

CGdFigure* PlaceUnit(const CResUnitBase& unit, const CMatVector3& at, uint8_t team, const char* kit, const char* tag,
                     float heading) {
    CGdFigure* figure = CGdFigure::CreateAndRegister(at, 0, unit, CGdFigure::TASK_EDITOR, team, 0);
    if (kit) new CGdAspectPlayerKit(*figure, kit);
    if (figure->GetLevel() == 0) figure->SetLevel(1);
    return Placed(figure, tag, heading);
}

// The building tool's placement: an RTS building carries its player kit; the tool sets flag 4 (only the
// collision mesh's cells are levelled), levels the ground under the model and clears the grass there.
CGdBuilding* PlaceBuilding(const SSamplePlot& plot, uint16_t type, uint8_t team, const char* kit, const char* tag) {
    const bool rts = kit != nullptr;
    CGdBuilding* building = CreateBuilding(MapPoint(plot.x, plot.z), plot.heading, type, !rts, 0, 0, true, team);
    if (rts) new CGdAspectPlayerKit(*building, kit);
    building->SetFlag(4);
    CGdBuildingFootprint::LevelGroundForModel(building->GetModelList(), building->GetWorldPosition(), plot.heading,
                                              rts);
    return Placed(building, tag, plot.heading);
}

// The units of both players and an NPC; a house of each player and the NPC ruin. (A map keeps no building
// under construction: every building a map holds is read back finished.)
void PlaceUnitsAndBuildings(CLogTypeBase& logic) {
    CResMain& db = CResMain::GetInstance();
    const uint8_t left = TeamNumber(logic, "left"), right = TeamNumber(logic, "right");
    PlaceUnit(db.UnitGetRTS(1), MapPoint(-12.0f, 38.0f), left, "pk_kit1", "sample_worker", 0.0f);
    PlaceUnit(db.UnitGetRTS(sample::kReplacedUnit), MapPoint(12.0f, 38.0f), right, "pk_kit2", "sample_archer", 0.0f);
    PlaceUnit(db.UnitGetNPC(10), MapPoint(-6.0f, 52.0f), TeamNumber(logic, "tm_Animal"), nullptr, "sample_wolf",
              2.4f);
    PlaceBuilding(kSamplePlots[0], uint16_t(sample::kHouseBuilding), left, "pk_kit1", "sample_house");
    PlaceBuilding(kSamplePlots[1], uint16_t(sample::kHouseBuilding), right, "pk_kit2", "sample_house_two");
    PlaceBuilding(kSamplePlots[2], uint16_t(sample::kRuinBuilding), TeamNumber(logic, "tm_Creep"), nullptr,
                  "sample_ruin");
}

// Objects, resources, the lever and the portal that the map's script ties together, the portal's points.
void PlaceObjects() {
    Placed(CreateObject(400, MapPoint(-8.0f, 28.0f), 0.0f), nullptr, 0.0f);
    Placed(CreateObject(402, MapPoint(14.0f, 62.0f), 0.6f), nullptr, 0.6f);
    Placed(CreateObject(uint16_t(sample::kLeverObject), MapPoint(-3.0f, 33.0f), 0.0f), "sample_lever", 0.0f);
    CGdObject* portal = Placed(CreateObject(uint16_t(sample::kPortalObject), MapPoint(5.0f, 33.0f), 0.0f),
                               "sample_portal", 0.0f);
    // Closed until the lever opens it (the map's script); it leads to the exit point of this map.
    if (auto* gate = dynamic_cast<CGdAspectPortal*>(portal->GetAspect(CGdAspect::TYPE_PORTAL))) {
        gate->SetTargetPoint(sample::kPortalExit);
        gate->SetUIString("sample_greeting");
        gate->Disable();
    }
    Placed(CreatePortalPoint(MapPoint(0.0f, 72.0f)), nullptr, 0.0f)->SetName(sample::kPortalExit, false);
    // Where each player kit's avatar enters the map.
    for (const auto& [kit, x] : {std::pair{"pk_kit1", -42.0f}, {"pk_kit2", 42.0f}}) {
        CGdPortalPoint* start = CreatePortalPoint(MapPoint(x, 58.0f));
        new CGdAspectPlayerKit(*start, kit);
        Placed(start, nullptr, 0.0f)->SetName(std::string("sample_start_") + kit, false);
    }

    CResMain& db = CResMain::GetInstance();
    for (const auto& [type, x, z] : {std::tuple{uint16_t(500), -22.0f, 26.0f}, {uint16_t(501), 24.0f, 26.0f},
                                     {uint16_t(sample::kTreeResource), -46.0f, 30.0f}}) {
        const CResResource& record = db.ResourceGet(type);
        Placed(CreateResource(type, MapPoint(x, z), 0.0f, record.GetAmount(), record.GetAmount(), record.GetKind()),
               nullptr, 0.0f);
    }
    for (const SSampleExtraObject& extra : kSampleExtraObjects)
        Placed(CreateObject(extra.type, MapPoint(extra.x, extra.z), extra.heading), nullptr, extra.heading);
}

// The sound zone over the hilltop (the atmosphere sets by day and night), and the script zone the wolf's
// script watches.
void PlaceZones() {
    CGdEntityAtmoZone* sounds =
        CreateAtmoZone(CGeoSphere(sample::kSoundZoneRadius, MapPoint(0.0f, sample::kSoundZoneZ)), sample::kAtmoDaySet);
    sounds->SetSoundNames(sample::kAtmoDaySet, sample::kAtmoNightSet);
    sounds->SetDaytime(0.25f, 0.85f);
    Placed(sounds, nullptr, 0.0f);
    Placed(CreateScriptZone(CGeoSphere(8.0f, MapPoint(10.0f, 64.0f))), "sample_zone", 0.0f);
}

// The waterfall tool's placement: the object raised by its definition's height, its cells blocked for water,
// the terrain around it changed by the definition's offsets (turned by the heading, from the object's cell).
// The definition is read from the root's waterfall settings, as the tool reads them.
void PlaceWaterfall(CGdWorld& world, const CMatVector3& at, float heading) {
    const CResObject& record = CResMain::GetInstance().ObjectGet(sample::kWaterfallObject);
    CXmlDomDocument settings;
    settings.Load("base/data/editorWaterfallSettings.xml");
    const TiXmlElement* definition = settings.FirstChildElement("Waterfall");
    for (; definition; definition = definition->NextSiblingElement("Waterfall")) {
        const char* name = definition->Attribute("name");
        if (name && record.GetEditorName() == name) break;
    }
    if (!definition) throw std::runtime_error("no waterfall definition for " + record.GetEditorName());
    double height = 0.0;
    definition->QueryDoubleAttribute("height", &height);
    Placed(CreateObject(uint16_t(sample::kWaterfallObject), at, heading), "sample_waterfall", heading)
        ->SetHeightDelta(float(height));

    const CMatVector2 own = MapCell(at);
    const float c = std::cos(heading), s = std::sin(heading);
    auto offset = [&](const TiXmlElement& e) {
        double x = 0.0, z = 0.0;
        e.QueryDoubleAttribute("x", &x);
        e.QueryDoubleAttribute("y", &z);
        return CMatVector2{std::trunc(own.x + float(x) * c - float(z) * s), std::trunc(own.y + float(x) * s + float(z) * c)};
    };
    for (const TiXmlElement* bit = definition->FirstChildElement("Blockbit"); bit; bit = bit->NextSiblingElement("Blockbit"))
        world.SetWorldFlags(offset(*bit), CGdWorld::FLAG_WATER_BLOCK);
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (const TiXmlElement* mod = definition->FirstChildElement("TerrainMod"); mod;
         mod = mod->NextSiblingElement("TerrainMod")) {
        double change = 0.0;
        mod->QueryDoubleAttribute("height", &change);
        const float base = world.GetTileHeight(std::trunc(own.x), std::trunc(own.y));
        const CMatVector2 cell = offset(*mod);
        grid.ExtendRect(cell);
        grid.SetHeight(cell, std::max(0.0f, base + float(change)));
    }
    world.Commit(grid);
}

// The pond with its waterfall: the waterfall stands on the rim on the hill's side, facing the pond; the water
// is poured last, so its area is the one a reload floods again.
void PlaceWater(CGdWorld& world, float surface) {
    const CMatVector3 pond = MapPoint(sample::kPondX, sample::kPondZ);
    // The hill's side is towards the hilltop; the rim lies 10 cells out.
    const float toTop = std::atan2(-sample::kPondZ, -sample::kPondX);
    const float rim = 10.0f * CGdWorld::kCellSize;
    const CMatVector3 fall(pond.x + rim * std::cos(toTop), 0.0f, pond.z + rim * std::sin(toTop));
    // Turned so that the definition's forward offsets (+y) point from the rim into the pond.
    PlaceWaterfall(world, fall, toTop + 1.5707964f);

    CGdWater::SWaterData water;
    water.Level = surface;
    water.ColorParameters = "clearLake";
    water.WaveParameters = "calm";
    if (!CGdWater::IsPlacable(CMatVector2{pond.x, pond.z}, water.Level, CGdWater::kVersion))
        throw std::runtime_error("the sample pond does not hold its water");
    // As the water tool creates it: the entity floods its area, the id administration takes it.
    CGdIdAdministration::GetInstance().AddEntity(new CGdWater(pond, water, CGdWater::kVersion));
}

// The world's reader keeps the upper levels of a height field as stored, and the world writes the flying
// heights' samples under every height edit (as the editor's save recomputes all of them) without their
// pyramid of maxima. The map file is given the flying pyramid the field computes from those samples, as the
// ground's is, so that what the sample map stores is what its samples give.
void StoreFlyingPyramid(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    FmtCnkFile file =
        FmtCnkReadFile(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    in.close();
    std::vector<FmtCnkChunk> chunks;
    for (const FmtCnkReadChunk& chunk : file.chunks) {
        chunks.push_back(FmtCnkChunk{
            chunk.id, chunk.key, chunk.version, chunk.payload, (chunk.flags & 1) != 0, {}, {}, {}});
        if (chunk.id != 1000) continue;
        std::string& world = chunks.back().payload;
        const std::string tag = std::string("\x1D\x45\x46\x00\x02\x00\x00\x00", 8);
        const size_t groundAt = world.find(tag);
        if (groundAt == std::string::npos)
            throw std::runtime_error("the sample map's world holds no height field");
        CBaseMemoryStreamInput fields(world.data() + groundAt, uint32_t(world.size() - groundAt), false);
        const CGeoHeightField ground(fields);
        const uint32_t flyingAt = fields.Tell();
        CGeoHeightField flying(fields);
        const uint32_t flyingEnd = fields.Tell();
        flying.RebuildLevels();
        CBaseMemoryStreamOutput out;
        flying.Write(out);
        world.replace(groundAt + flyingAt, flyingEnd - flyingAt,
                      std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize()));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << FmtCnkWriteFile(file.header, chunks);
}

// The level's music: the opener, then the loop by day.
void SetMusic(CGdWorld& world) {
    world.SetMusicOpener(sample::kMusicOpener);
    world.SetMusicLoop(sample::kMusicLoop);
}
}  // namespace

void SampleReleaseGameData() {
    CResMain::DestroyTheInstance();
    CResMeshCache::DestroyTheInstance();
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
    CGdRandomGenerator::DestroyTheInstance();
    CGdWeatherManager::Destroy();
    CGdEntityQuadTree::DestroyInstance();
}

void SampleWriteMap(CSampleRoot& root) {
    root.Write(sample::kMap, "");  // the folder; the save replaces the file
    std::filesystem::remove(root.Path(sample::kMap));
    const std::string path = std::filesystem::absolute(root.Path(sample::kMap)).string();
    AiInstallServices();
    ScriptInstallServices();
    SWorldScope scope(root.Folder());
    CLogTriggerEditor trigger(10.0f);
    {
        CLogTypeEditorEmptyMap logic(&trigger, sample::kMapSize, sample::kMapSize, 0);
        CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        RaiseHill(world);
        const float surface = DigPond(world);
        FlattenPlots(world);
        PaintTerrain(world);
        SowGrass(world);
        PlantGrove();
        PlaceUnitsAndBuildings(logic);
        PlaceObjects();
        PlaceZones();
        PlaceWater(world, surface);
        SetMusic(world);
        ConfigureClan(logic);
        LogSaveMapFile(logic, path, 1);
    }
    StoreFlyingPyramid(path);
    // Opened and saved once more, as the editor does: a height field's change count is not kept by
    // loading, so from here on every open and save gives the same entities again.
    {
        CCnkFileInput reader(path);
        CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
        LogSaveMapFile(logic, path, reader.GetCallerWordB() + 1);
    }
    std::filesystem::remove(std::filesystem::path(path).replace_extension(".bak"));
}
