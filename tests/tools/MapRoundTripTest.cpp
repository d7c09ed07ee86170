// A map that holds every kind of thing, made through the engine's own creation calls on the generated sample
// root, saved, then opened and saved again: each save gives the chunks of the first one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AiServices.h"
#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectLever.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdEntityArea.h"
#include "GdEntityFactory.h"
#include "GdEntityIterator.h"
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
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "GeoSphere.h"
#include "LogMapFile.h"
#include "LogMapInfo.h"
#include "LogTeamSetupList.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "ResMain.h"
#include "SampleTestKit.h"
#include "ScriptServices.h"
#include "TestMapChunks.h"

namespace fs = std::filesystem;

namespace {
constexpr float kCell = CGdWorld::kCellSize;
constexpr uint16_t kRuin = 50, kHouse = 60, kPost = 400, kWaterfall = 401, kShed = 402;
constexpr uint16_t kWorker = 1, kArcher = 2, kWolf = 10;

// The ground: flat, or uneven everywhere (no two neighbouring samples alike); a basin for the water either way.
void ShapeGround(CGdWorld& world, bool uneven) {
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int row = 0; row < sample::kMapSize; ++row)
        for (int column = 0; column < sample::kMapSize; ++column) {
            const CMatVector2 point{float(column), float(row)};
            float height = uneven ? 6.0f + 3.1f * std::sin(float(column) * 0.173f) +
                                        2.3f * std::cos(float(row) * 0.131f + 0.4f) + float(column % 3) * 0.0137f
                                  : 0.0f;
            if (std::abs(column - 40) < 6 && std::abs(row - 200) < 6) height = -8.0f;
            grid.ExtendRect(point);
            grid.SetHeight(point, height);
        }
    world.Commit(grid);
}

// Texture paint and grass over most of the map, under the buildings' sites too.
void PaintGround(CGdWorld& world) {
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int row = 20; row < 236; ++row)
        for (int column = 20; column < 236; ++column) {
            const CMatVector2 point{float(column), float(row)};
            grid.ExtendRect(point);
            grid.SetType(point, uint8_t((column / 7 + row / 5) % 4));
            grid.SetGrassBit(point, (column + row) % 3 != 0);
            grid.SetGrassValue(point, uint32_t(column % 2), uint8_t(column * 7 + row));
        }
    world.Commit(grid);
}

CMatVector3 At(float column, float row) {
    return CMatVector3(column * kCell, 0.0f, row * kCell);
}

// As the editor's building tool places one: finished, flag 4, the ground levelled and the grass cleared under it,
// and the ground of neighbours it shares samples with levelled again.
CGdBuilding* PlaceBuilding(uint16_t type, bool rts, CMatVector3 position, float heading, uint8_t team,
                           const char* kit, bool built) {
    CGdBuilding* building = CreateBuilding(position, heading, type, !rts, 1, 0, built, team);
    if (kit) new CGdAspectPlayerKit(*building, kit);
    building->SetFlag(CGdBuilding::FLAG_FLATTEN);
    CGdBuildingFootprint::LevelGroundForModel(building->GetModelList(), building->GetWorldPosition(), heading, rts);
    return building;
}

CGdFigure* PlaceUnit(const CResUnitBase& unit, CMatVector3 position, uint8_t team, const char* kit) {
    CGdFigure* figure = CGdFigure::CreateAndRegister(position, 0, unit, CGdFigure::TASK_EDITOR, team, 0);
    if (kit) new CGdAspectPlayerKit(*figure, kit);
    if (figure->GetLevel() == 0) figure->SetLevel(1);
    return figure;
}

void FillMap(CLogTypeBase& logic, bool uneven) {
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    ShapeGround(world, uneven);
    PaintGround(world);
    const CResMain& db = CResMain::GetInstance();

    // Buildings: an NPC ruin and another right beside it (their grounds share samples), a finished house with both
    // upgrades, a house under construction.
    new CGdAspectNPCTag(*PlaceBuilding(kRuin, false, At(100.3f, 150.7f), 0.4f, 1, nullptr, true), "ruin");
    PlaceBuilding(kRuin, false, At(103.6f, 150.7f), 0.4f, 1, nullptr, true);
    CGdBuilding* house = PlaceBuilding(kHouse, true, At(140.6f, 120.2f), 1.3f, 4, "pk_kit1", true);
    auto* upgrades = static_cast<CGdAspectBuildingUpgrade*>(house->GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
    EXPECT_NE(upgrades, nullptr);
    if (upgrades)
        for (uint32_t id : {61u, 62u}) upgrades->AddFinishedUpgrade(id, *house);
    PlaceBuilding(kHouse, true, At(170.2f, 90.9f), 2.0f, 5, "pk_kit2", false);

    // Units of both players and an NPC with a tag.
    PlaceUnit(db.UnitGetRTS(kWorker), At(130.5f, 140.5f), 4, "pk_kit1");
    PlaceUnit(db.UnitGetRTS(kArcher), At(180.5f, 100.5f), 5, "pk_kit2");
    new CGdAspectNPCTag(*PlaceUnit(db.UnitGetNPC(kWolf), At(90.5f, 60.5f), 2, nullptr), "wolf");

    // Objects and trees; a lever and a portal added to objects after they were made; portal points.
    CreateObject(kShed, At(60.4f, 60.6f), 0.7f);
    for (int i = 0; i < 3; ++i) CreateObject(uint16_t(sample::kTreeObject + i), At(70.0f + 3.3f * i, 90.0f), 0.3f * i);
    CGdObject* lever = CreateObject(kPost, At(75.2f, 75.8f), 0.0f);
    new CGdAspectLever(*lever, CGdAspectLever::TYPE_PLAIN);
    new CGdAspectNPCTag(*lever, "lever");
    CGdObject* gate = CreateObject(kShed, At(200.0f, 60.0f), 1.0f);
    auto* portal = new CGdAspectPortal(*gate);
    portal->SetTargetMap("next.map");
    portal->SetTargetPoint("arrival");
    new CGdAspectPlayerKit(*CreatePortalPoint(At(205.5f, 65.5f)), "pk_kit1");
    new CGdAspectNPCTag(*CreatePortalPoint(At(30.5f, 30.5f)), "arrival");

    // Resources.
    CreateResource(500, At(110.5f, 200.5f), 0.5f, 80, 200, 2);
    CreateResource(uint16_t(sample::kTreeResource), At(115.5f, 205.5f), 0.0f, 300, 300, 1);

    // Zones and areas.
    CreateScriptZone(At(50.0f, 150.0f), CGeoAABox(0.0f, 0.0f, 0.0f, 8.0f, 3.0f, 6.0f));
    CreateScriptZone(CGeoSphere(5.5f, At(60.0f, 170.0f)));
    CreateNoBuildArea(At(150.0f, 180.0f), 7.0f);
    CreateDefenseArea(At(160.0f, 180.0f), 9.0f, "keep");
    CreateAtmoZone(At(80.0f, 220.0f), CGeoAABox(0.0f, 0.0f, 0.0f, 10.0f, 5.0f, 10.0f), "forest");
    CreateMusicZone(CGeoSphere(12.0f, At(120.0f, 230.0f)), "opener", "loop");

    // Water in the basin, and a waterfall: its object with water-blocking cells beside it.
    CGdWater::SWaterData water;
    water.Level = -3.5f;
    water.Type = 1;
    EXPECT_TRUE(CGdWater::IsPlacable(CMatVector2(At(40.5f, 200.5f).x, At(40.5f, 200.5f).z), water.Level, 5));
    CGdIdAdministration::GetInstance().AddEntity(new CGdWater(At(40.5f, 200.5f), water, 5));
    CreateObject(kWaterfall, At(48.0f, 200.0f), 1.5707964f);
    for (int row = 198; row < 203; ++row) world.SetWorldFlags(CMatVector2(float(48), float(row)), CGdWorld::FLAG_WATER_BLOCK);

    // Player kits, clans with their AI configuration, team setup and level configuration.
    CreatePlayerKit("pk_kit3");
    const std::string clan = FmtBlobWriter().U32(CGdEntity::CATEGORY_CLAN).U32(0).U8(2).U16(0).Data();
    CBaseMemoryStreamInput in(clan.data(), uint32_t(clan.size()), false);
    new CGdAspectNPCTag(*IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false), "pl_orcs");
    CAiClanConfig config;
    config.Parameters = {{0, 2}, {3, 40}};
    config.Enemies = {"pl_elves"};
    config.TechTree = {{kHouse, 0}, {61, 1}};
    config.UnitUpgradeTechTree = {70};
    config.MilitaryOnlyUnits = {kArcher};
    IGdAiDataStore::Get().SetClanConfig("pl_orcs", config);
    CLogTeamSetup& setup = logic.GetTeamSetups().GetSetup(0);
    const uint8_t third = setup.AddTeam("third", 3);
    setup.TeamGet(third).players.push_back(CLogTeamPlayer{"player three", 2, 3, 3, "pk_kit3"});
    CLogMapInfo& info = logic.GetMapInfo();
    info.SetMapType(CLogMapInfo::MAP_CAMPAIGN);
    info.SetSaveGameName("Round trip");
    info.SetInGameName("Round trip in game");
    info.SetLoadingText("Loading the round trip");
    info.SetLevelRange(3, 12);
    CGdWorld::SLevelConfig level;
    level.Sounds[0] = "wind";
    level.Sounds[2] = "birds";
    world.SetLevelConfig(level);
    world.SetMusicLoop("loop");
    world.SetMusicOpener("opener");
}

int32_t HalfUp(int32_t value) {
    return int32_t(std::ceil(double(value) * 0.5));
}

// The height samples a load levels under each building of the world, in load order (ascending id): its own
// cells with the flatten flag, else its grown footprint.
std::vector<std::vector<std::pair<int32_t, int32_t>>> BuildingGrounds() {
    std::vector<std::vector<std::pair<int32_t, int32_t>>> grounds;
    CGdIdAdministration::EntityMap buildings;
    CGdIdAdministration::GetInstance().GetCategoryMap(buildings, CGdEntity::CATEGORY_BUILDING);
    for (const auto& [id, entity] : buildings) {
        const auto& building = static_cast<const CGdBuilding&>(*entity);
        CGdBuildingFootprint footprint(false);
        footprint.SetShape(building.GetModelList().GetCollisionShape());
        footprint.SetTransform(building.GetWorldPosition(), building.GetAngle().y);
        const bool bare = (building.GetFlags() & CGdBuilding::FLAG_FLATTEN) != 0;
        std::vector<std::pair<int32_t, int32_t>> samples;
        for (const SGeoSpan& span : bare ? footprint.GetFootprint() : footprint.GetFootprintMargin1()) {
            const int32_t z = HalfUp(span.row + footprint.GetOffsetZ());
            const int32_t x = HalfUp(span.first + footprint.GetOffsetX());
            for (int32_t j = 0; j < HalfUp(span.count); ++j) samples.emplace_back(x + j, z);
        }
        grounds.push_back(samples);
    }
    return grounds;
}

// Every building of the world stands on ground bare of grass, and the samples of its ground that no later
// building's ground holds are level.
void ExpectBuildingsOnLevelBareGround() {
    const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    const auto grounds = BuildingGrounds();
    for (size_t i = 0; i < grounds.size(); ++i) {
        ASSERT_FALSE(grounds[i].empty());
        std::set<float> heights;
        uint32_t grass = 0;
        for (const auto& sample : grounds[i]) {
            const auto [x, z] = sample;
            bool later = false;
            for (size_t j = i + 1; j < grounds.size() && !later; ++j)
                later = std::find(grounds[j].begin(), grounds[j].end(), sample) != grounds[j].end();
            if (!later) heights.insert(world.GetHeightField().GetSample(uint32_t(x), uint32_t(z)));
            grass += world.GetGrass().GetStencil().Get(uint32_t(x), uint32_t(z)) ? 1 : 0;
        }
        EXPECT_LE(heights.size(), 1u) << "building " << i;
        EXPECT_EQ(grass, 0u) << "building " << i;
    }
}

std::vector<float> AllHeights() {
    const CGeoHeightField& field = CGdIdAdministration::GetInstance().GetWorld()->GetHeightField();
    std::vector<float> heights;
    for (uint32_t row = 0; row < field.GetRows(); ++row)
        for (uint32_t column = 0; column < field.GetColumns(); ++column)
            heights.push_back(field.GetSample(column, row));
    return heights;
}

class MapRoundTripTest : public SampleMapOpenTest {};
}  // namespace

TEST_F(MapRoundTripTest, OpenAndSaveGiveTheFirstSaveAgainOnFlatAndUnevenGround) {
    for (const bool uneven : {false, true}) {
        SCOPED_TRACE(uneven ? "uneven ground" : "flat ground");
        const std::string path = (home.Path() / (uneven ? "uneven.map" : "flat.map")).string();
        CLogTriggerEditor trigger(10.0f);
        {
            CLogTypeEditorEmptyMap logic(&trigger, sample::kMapSize, sample::kMapSize, 0);
            FillMap(logic, uneven);
            LogSaveMapFile(logic, path, 1);
        }
        const std::string first = ReadDisk(path);
        const FmtCnkFile saved = FmtCnkReadFile(first);
        for (uint32_t cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            {
                CCnkFileInput reader(path);
                CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
                LogSaveMapFile(logic, path, reader.GetCallerWordB() + 1);
            }
            const std::string again = ReadDisk(path);
            const FmtCnkFile header = FmtCnkReadFile(again);
            EXPECT_EQ(header.header.callerWordA, saved.header.callerWordA);
            EXPECT_EQ(header.header.callerWordB, cycle + 1);
            EXPECT_EQ(TestMapDifferences(first, again), "");
        }
        // The map holds what was made.
        CCnkFileInput reader(path);
        CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
        const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        EXPECT_EQ(admin.GetCategoryCount(CGdEntity::CATEGORY_BUILDING), 4u);
        EXPECT_EQ(admin.GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 3u);
        EXPECT_EQ(admin.GetCategoryCount(CGdEntity::CATEGORY_WATER), 1u);
        EXPECT_EQ(admin.GetCategoryCount(CGdEntity::CATEGORY_PORTAL_POINT), 2u);
        EXPECT_NE(admin.GetEntityByTag("lever"), nullptr);
        EXPECT_NE(IGdAiDataStore::Get().GetClanParameters("pl_orcs"), nullptr);
        ExpectBuildingsOnLevelBareGround();
    }
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// Ground raised and grass painted under the buildings after they were placed, and the flatten flag of a building
// levelled on its own cells cleared: the first load levels and clears under every building, and from that load on
// each open and save gives the same map again.
TEST_F(MapRoundTripTest, AFirstLoadLevelsAndClearsWhatChangedUnderBuildingsAfterTheyWerePlaced) {
    for (const bool uneven : {false, true}) {
        SCOPED_TRACE(uneven ? "uneven ground" : "flat ground");
        const std::string path = (home.Path() / (uneven ? "uneven.map" : "flat.map")).string();
        CLogTriggerEditor trigger(10.0f);
        {
            CLogTypeEditorEmptyMap logic(&trigger, sample::kMapSize, sample::kMapSize, 0);
            FillMap(logic, uneven);
            CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
            CGdWorldGrid grid;
            world.GetGridAccess(grid);
            for (int row = 146; row < 156; ++row)
                for (int column = 96; column < 106; ++column) {
                    const CMatVector2 point{float(column), float(row)};
                    grid.SetHeight(point, world.GetHeightField().GetSample(uint32_t(column), uint32_t(row)) +
                                              0.5f * float(column - 96) + 0.25f * float(row % 3));
                }
            world.Commit(grid);  // a hill under the ruins
            PaintGround(world);
            uint32_t cleared = 0;
            CGdEntityIterator buildings(CGdEntity::CATEGORY_BUILDING);
            while (CGdEntity* entity = buildings.Next()) {
                auto& building = static_cast<CGdBuilding&>(*entity);
                if (building.IsRTS() && cleared++ == 0) building.ClearFlag(CGdBuilding::FLAG_FLATTEN);
            }
            ASSERT_EQ(cleared, 2u);
            LogSaveMapFile(logic, path, 1);
        }
        const std::string first = ReadDisk(path);
        std::string previous = first;
        for (uint32_t cycle = 1; cycle <= 3; ++cycle) {
            SCOPED_TRACE(cycle);
            {
                CCnkFileInput reader(path);
                CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
                if (cycle == 1) ExpectBuildingsOnLevelBareGround();
                LogSaveMapFile(logic, path, reader.GetCallerWordB() + 1);
            }
            const std::string again = ReadDisk(path);
            if (cycle == 1) {
                EXPECT_NE(TestMapDifferences(first, again), "");
            } else {
                EXPECT_EQ(TestMapDifferences(previous, again), "");
            }
            previous = again;
        }
    }
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// A row of ruins on a hillside (0.4 per sample), whose grown footprints share samples with the next, in a map
// made without levelling: the first load levels each one in load order to the average of its own samples, as
// its own step does once; from then on each open and save gives the same map again.
TEST_F(MapRoundTripTest, AFirstLoadLevelsARowOfBuildingsOnAHillsideEachByItsOwnStep) {
    const std::string path = (home.Path() / "hillside.map").string();
    CLogTriggerEditor trigger(10.0f);
    std::vector<float> stepped;
    {
        CLogTypeEditorEmptyMap logic(&trigger, sample::kMapSize, sample::kMapSize, 0);
        CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        auto shape = [&world](const std::function<float(int, int)>& height) {
            CGdWorldGrid grid;
            world.GetGridAccess(grid);
            for (int row = 0; row < sample::kMapSize; ++row)
                for (int column = 0; column < sample::kMapSize; ++column) {
                    const CMatVector2 point{float(column), float(row)};
                    grid.ExtendRect(point);
                    grid.SetHeight(point, height(column, row));
                }
            world.Commit(grid);
        };
        shape([](int column, int) { return 0.4f * float(column); });
        PaintGround(world);
        for (int i = 0; i < 12; ++i)
            CreateBuilding(At(60.0f + 3.3f * float(i), 120.5f), 0.0f, kRuin, true, 1, 0, true, 1);
        const auto grounds = BuildingGrounds();
        ASSERT_EQ(grounds.size(), 12u);
        for (size_t i = 0; i + 1 < grounds.size(); ++i)
            EXPECT_TRUE(std::any_of(grounds[i].begin(), grounds[i].end(), [&](const auto& sample) {
                return std::find(grounds[i + 1].begin(), grounds[i + 1].end(), sample) !=
                       grounds[i + 1].end();
            })) << i;
        // Each building's own step, once, in load order.
        const std::vector<float> slope = AllHeights();
        CGdIdAdministration::EntityMap buildings;
        CGdIdAdministration::GetInstance().GetCategoryMap(buildings, CGdEntity::CATEGORY_BUILDING);
        for (const auto& [id, entity] : buildings) {
            const auto& building = static_cast<const CGdBuilding&>(*entity);
            CGdBuildingFootprint footprint(false);
            footprint.SetShape(building.GetModelList().GetCollisionShape());
            footprint.SetTransform(building.GetWorldPosition(), building.GetAngle().y);
            footprint.LevelGround(false);
        }
        stepped = AllHeights();
        shape([&slope](int column, int row) { return slope[size_t(row * sample::kMapSize + column)]; });
        LogSaveMapFile(logic, path, 1);
    }
    std::string previous = ReadDisk(path);
    for (uint32_t cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        {
            CCnkFileInput reader(path);
            CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
            if (cycle == 1) {
                EXPECT_EQ(AllHeights(), stepped);
                ExpectBuildingsOnLevelBareGround();
            }
            LogSaveMapFile(logic, path, reader.GetCallerWordB() + 1);
        }
        const std::string again = ReadDisk(path);
        if (cycle == 1) {
            EXPECT_NE(TestMapDifferences(previous, again), "");
        } else {
            EXPECT_EQ(TestMapDifferences(previous, again), "");
        }
        previous = again;
    }
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}
