#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AiDataStore.h"
#include "AiUnitProduction.h"
#include "AudOpenAlBackend.h"
#include "CnkFileInput.h"
#include "DbgLogger.h"
#include "GdAspectLever.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
#include "GdBuilding.h"
#include "GdEntityIterator.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GdFigure.h"
#include "GdGrass.h"
#include "GdIdAdministration.h"
#include "GdMain.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPortalPoint.h"
#include "GdWater.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "LogMapFile.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "MatMatrix43.h"
#include "OsClock.h"
#include "SampleTestKit.h"
#include "ScriptCondition.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "SonoClock.h"
#include "SonoSoundSystem.h"
#include "TestSoundFiles.h"
#include "TestVisCamera.h"
#include "VisSoundAcknowledgementInformation.h"
#include "VisSoundAtmospherePlugin.h"
#include "VisSoundMain.h"

// The sample map's contents, sounds, scripts and AI files, read by the engine's own readers.
namespace {

// The log's console lines (warnings and errors by the default rules) since the last look.
std::vector<std::string> TakeLogWarnings() {
    CDbgLogger& log = CDbgLogger::GetInstance();
    std::vector<std::string> lines;
    for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) lines.push_back(log.GetConsoleLine(i));
    log.ClearConsole();
    return lines;
}

template <class TAspect>
const TAspect* SampleAspect(const CGdEntity& entity, uint32_t type) {
    return dynamic_cast<const TAspect*>(entity.GetAspect(type));
}

const CGdEntity* Tagged(const char* tag) { return CGdIdAdministration::GetInstance().GetEntityByTag(tag); }

std::string KitOf(const CGdEntity& entity) {
    const auto* kit = SampleAspect<CGdAspectPlayerKit>(entity, CGdAspect::TYPE_PLAYER_KIT);
    return kit ? kit->GetPlayerKit() : std::string();
}

}  // namespace

// One of each: units of both players and an NPC, the players' houses and an NPC ruin, objects, a lever, a
// portal with its points, resources, the sound and script zones, the pond with its waterfall, painted layers,
// grass, the level's music and a computer clan with its AI configuration.
TEST_F(SampleRootTest, TheMapHoldsOneOfEachThingAMapHolds) {
    CLogTriggerEditor trigger(10.0f);
    CCnkFileInput reader(sample::kMap);
    CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
    const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    CLogTeamSetup& setup = logic.GetTeamSetups().GetSetup(0);

    const auto* worker = dynamic_cast<const CGdFigure*>(Tagged("sample_worker"));
    const auto* archer = dynamic_cast<const CGdFigure*>(Tagged("sample_archer"));
    const auto* wolf = dynamic_cast<const CGdFigure*>(Tagged("sample_wolf"));
    ASSERT_TRUE(worker && archer && wolf);
    EXPECT_EQ(worker->GetTeam(), setup.TeamGet(std::string("left")).number);
    EXPECT_EQ(archer->GetTeam(), setup.TeamGet(std::string("right")).number);
    EXPECT_EQ(wolf->GetTeam(), setup.TeamGet(std::string("tm_Animal")).number);
    EXPECT_EQ(KitOf(*worker), "pk_kit1");
    EXPECT_EQ(KitOf(*archer), "pk_kit2");
    EXPECT_EQ(KitOf(*wolf), "");

    // A house of each player (RTS, with the player's kit) and the NPC ruin.
    const struct {
        const char* tag;
        uint8_t team;
        const char* kit;
        bool rts;
    } buildings[] = {{"sample_house", worker->GetTeam(), "pk_kit1", true},
                     {"sample_house_two", archer->GetTeam(), "pk_kit2", true},
                     {"sample_ruin", setup.TeamGet(std::string("tm_Creep")).number, "", false}};
    for (const auto& b : buildings) {
        SCOPED_TRACE(b.tag);
        const auto* building = dynamic_cast<const CGdBuilding*>(Tagged(b.tag));
        ASSERT_NE(building, nullptr);
        EXPECT_TRUE(building->IsBuilt());
        EXPECT_EQ(building->IsRTS(), b.rts);
        EXPECT_EQ(building->GetTeam(), b.team);
        EXPECT_EQ(KitOf(*building), b.kit);
    }

    std::map<uint32_t, int> objects;
    CGdEntityIterator objectIt(CGdEntity::CATEGORY_OBJECT);
    while (CGdEntity* entity = objectIt.Next()) ++objects[static_cast<const CGdObject&>(*entity).GetObjectType()];
    for (uint32_t type : {400u, 402u, sample::kLeverObject, sample::kPortalObject, sample::kWaterfallObject})
        EXPECT_EQ(objects[type], 1) << type;
    const CGdEntity* lever = Tagged("sample_lever");
    ASSERT_NE(lever, nullptr);
    ASSERT_NE(SampleAspect<CGdAspectLever>(*lever, CGdAspect::TYPE_LEVER), nullptr);
    EXPECT_EQ(SampleAspect<CGdAspectLever>(*lever, CGdAspect::TYPE_LEVER)->GetSwitchState(), 0);
    const CGdEntity* portalObject = Tagged("sample_portal");
    ASSERT_NE(portalObject, nullptr);
    const auto* portal = SampleAspect<CGdAspectPortal>(*portalObject, CGdAspect::TYPE_PORTAL);
    ASSERT_NE(portal, nullptr);
    EXPECT_FALSE(portal->IsEnabled());
    EXPECT_NE(CGdPortalPoint::FindByName(portal->GetTargetPoint()), nullptr);
    std::set<std::string> kitsWithPoints;
    CGdEntityIterator points(CGdEntity::CATEGORY_PORTAL_POINT);
    while (CGdEntity* entity = points.Next())
        if (!KitOf(*entity).empty()) kitsWithPoints.insert(KitOf(*entity));
    EXPECT_EQ(kitsWithPoints, (std::set<std::string>{"pk_kit1", "pk_kit2"}));

    std::set<uint32_t> resources;
    CGdEntityIterator resourceIt(CGdEntity::CATEGORY_RESOURCE_OBJECT);
    while (CGdEntity* entity = resourceIt.Next())
        resources.insert(static_cast<const CGdObjectResource&>(*entity).GetObjectType());
    EXPECT_EQ(resources, (std::set<uint32_t>{500, 501, sample::kTreeResource}));

    CGdEntityIterator atmo(CGdEntity::CATEGORY_ATMO_ZONE);
    const auto* sounds = dynamic_cast<const CGdEntityAtmoZone*>(atmo.Next());
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(sounds->GetDaySound(), sample::kAtmoDaySet);
    EXPECT_EQ(sounds->GetNightSound(), sample::kAtmoNightSet);
    const auto* zone = dynamic_cast<const CGdEntityScriptZone*>(Tagged("sample_zone"));
    ASSERT_NE(zone, nullptr);
    EXPECT_GT(zone->GetRadius(), 0.0f);

    // The pond holds its water inside the rim; the waterfall stands on the rim, its cells blocked for water.
    CGdEntityIterator waters(CGdEntity::CATEGORY_WATER);
    const auto* water = dynamic_cast<const CGdWater*>(waters.Next());
    ASSERT_NE(water, nullptr);
    const float pondX = (sample::kMapSize / 2.0f) + sample::kPondX / CGdWorld::kCellSize;
    const float pondZ = (sample::kMapSize / 2.0f) + sample::kPondZ / CGdWorld::kCellSize;
    EXPECT_LT(world.GetTileHeight(pondX, pondZ), water->GetSurfaceLevel());
    EXPECT_TRUE(world.HasBlockBits({pondX, pondZ}, CGdWorld::FLAG_WATER));
    EXPECT_FALSE(world.HasBlockBits({pondX + 16.0f, pondZ}, CGdWorld::FLAG_WATER));
    const auto* fall = dynamic_cast<const CGdObject*>(Tagged("sample_waterfall"));
    ASSERT_NE(fall, nullptr);
    EXPECT_GT(fall->GetHeightDelta(), 0.0f);
    EXPECT_TRUE(world.HasBlockBits({fall->GetWorldPosition().x / CGdWorld::kCellSize,
                                    fall->GetWorldPosition().z / CGdWorld::kCellSize},
                                   CGdWorld::FLAG_WATER_BLOCK));

    // Painted layers along the path and in the yard, grass in the meadow.
    std::set<uint32_t> layers;
    for (uint32_t row = 0; row < sample::kMapSize; ++row)
        for (uint32_t column = 0; column < sample::kMapSize; ++column) layers.insert(world.GetTypes().Get(column, row));
    EXPECT_TRUE(layers.count(sample::kPathLayer) && layers.count(sample::kYardLayer));
    const uint32_t meadowX = uint32_t((sample::kMapSize / 2.0f) + sample::kMeadowX / CGdWorld::kCellSize);
    const uint32_t meadowZ = uint32_t((sample::kMapSize / 2.0f) + sample::kMeadowZ / CGdWorld::kCellSize);
    EXPECT_TRUE(world.GetGrass().GetStencil().Get(meadowX, meadowZ));
    EXPECT_GT(world.GetGrass().GetDensityMap(0).At(meadowX / 4, meadowZ / 4), 0);

    EXPECT_EQ(world.GetMusicOpener(), sample::kMusicOpener);
    EXPECT_EQ(world.GetMusicLoop(), sample::kMusicLoop);
    for (const char* track : {sample::kMusicOpener, sample::kMusicLoop})
        EXPECT_TRUE(CFsFileSystem::GetInstance().FileExists(track)) << track;

    // The second player is the computer clan, and the AI data store has its configuration.
    const CLogTeam& right = setup.TeamGet(std::string("right"));
    ASSERT_EQ(right.players.size(), 1u);
    EXPECT_EQ(right.players[0].name, sample::kClan);
    EXPECT_EQ(right.players[0].playerType, 2);
    const CAiClanConfig* clan = CAiDataStore::Instance().GetClanParameters(sample::kClan);
    ASSERT_NE(clan, nullptr);
    EXPECT_EQ(clan->Parameters.at(CAiDataStore::Level), 2);
    EXPECT_EQ(clan->Parameters.size(), 11u);
    EXPECT_EQ(clan->Enemies, std::vector<std::string>{"player one"});
    EXPECT_EQ(clan->TechTree, (std::vector<std::pair<int32_t, int32_t>>{{62, 1}}));
    EXPECT_EQ(clan->UnitUpgradeTechTree, std::vector<int32_t>{71});
    EXPECT_EQ(clan->MilitaryOnlyUnits, std::set<int32_t>{int32_t(sample::kReplacedUnit)});
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// Both saved height fields hold the pyramid of maxima their level 0 gives, and the world's extent: the map
// is what the field computes, as a map from elsewhere should be.
TEST_F(SampleRootTest, TheMapsHeightFieldsHoldThePyramidsTheirSamplesGive) {
    CLogTriggerEditor trigger(10.0f);
    CCnkFileInput reader(sample::kMap);
    CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
    const CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    for (const CGeoHeightField* field : {&world.GetHeightField(), &world.GetAviaticHeightField()}) {
        SCOPED_TRACE(field == &world.GetHeightField() ? "ground" : "flying");
        CGeoHeightField rebuilt(field->GetColumns(), field->GetRows());
        std::copy(field->GetSamples(), field->GetSamples() + field->GetLevelOffset(1), rebuilt.GetSamples());
        rebuilt.UpdateLevels();
        ASSERT_EQ(rebuilt.GetSampleCount(), field->GetSampleCount());
        size_t differing = 0;
        for (uint32_t i = 0; i < field->GetSampleCount(); ++i)
            differing += field->GetSamples()[i] != rebuilt.GetSamples()[i];
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(field->GetMinHeight(), rebuilt.GetMinHeight());
        EXPECT_EQ(field->GetSizeX(), world.GetWorldSizeXMeter());
        EXPECT_EQ(field->GetSizeZ(), world.GetWorldSizeYMeter());
    }
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// Opening and saving the map logs nothing at WARN or above: the AI's files are there (the store reads them
// whenever a map is made or opened) and the visualisation's sound finds its acknowledgements.
TEST_F(SampleRootTest, TheMapOpensAndSavesWithoutAWarningInTheLog) {
    TakeLogWarnings();
    const std::string saved = (home.Path() / "resaved.map").string();
    CLogTriggerEditor trigger(10.0f);
    {
        CCnkFileInput reader(sample::kMap);
        CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
        EXPECT_EQ(TakeLogWarnings(), std::vector<std::string>{});
        LogSaveMapFile(logic, saved, reader.GetCallerWordB() + 1);
        EXPECT_EQ(TakeLogWarnings(), std::vector<std::string>{});

        // What the store read: the groups and their roles, the blacklist, the compiled ranking; the sample race's
        // unit list reads through the production's reader.
        const CAiDataStore& store = CAiDataStore::Instance();
        EXPECT_EQ(store.GetGroups().size(), 5u);
        for (const char* group : {"Standard", "Defend", "LongRange", "RiderOnly", "FlyerOnly"})
            EXPECT_EQ(store.GetGroups().count(group), 1u) << group;
        EXPECT_NE(store.GetRoleUnits("Ranged"), nullptr);
        EXPECT_EQ(store.GetRoleUnits("Random"), nullptr);
        EXPECT_EQ(store.GetBuildingBlackList(), std::vector<int32_t>{50});
        EXPECT_NE(store.GetRankingState(), nullptr);
        std::map<uint32_t, CAiUnitProduction::Entry> units;
        ASSERT_TRUE(CAiUnitProduction::ReadUnitList(CAiUnitProduction::UnitListPath(1), units));
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units.begin()->first, sample::kReplacedUnit);
    }
    {
        CSonoSoundSystem silent(CSonoSettings(), CSonoMusicConfig(),
                                std::make_unique<CAudOpenAlBackend>(CAudOpenAlBackend::EOutput::kLoopback));
        const std::unique_ptr<CVisSound> sound = CVisSound::Create(&silent, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(TakeLogWarnings(), std::vector<std::string>{});
    }
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// The sound files play through the sound layer's own readers, and the files that name them read back: every
// acknowledgement and hit names a sound of the root, the sound zone's sets name the wind loop.
TEST_F(SampleRootTest, SoundFilesAndTheListsNamingThemReadBack) {
    CAudOpenAlBackend audio(CAudOpenAlBackend::EOutput::kLoopback);
    auto checkWav = [&](const std::string& path) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadFs(path);
        SAudWavInfo info;
        ASSERT_TRUE(audio.GetWavInfo(bytes.data(), uint32_t(bytes.size()), info));
        EXPECT_EQ(info.formatTag, 1);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.rate, 22050u);
        EXPECT_EQ(info.bits, 16);
        EXPECT_GT(info.dataSize, 2000u);
    };
    for (const char* path : {sample::kAtmoLoop, sample::kAtmoBird, sample::kAtmoCricket, sample::kMusicOpener,
                             sample::kMusicLoop, sample::kEffectSound})
        checkWav(path);

    CVisSoundAcknowledgementInformation acks(false, 0);
    std::set<std::string> named;
    using SKey = CVisSoundAcknowledgementInformation::SKey;
    // The worker's and the archer's replies (RTS units, category 2), the hero's (3) and the wolf's (1).
    for (const SKey& key : {SKey{CVisSoundAcknowledgementInformation::kKindAcknowledgement, 0, 2, 1},
                            SKey{CVisSoundAcknowledgementInformation::kKindAcknowledgement, 0, 2, 2},
                            SKey{CVisSoundAcknowledgementInformation::kKindAttack, 2, 2, 1},
                            SKey{CVisSoundAcknowledgementInformation::kKindAttacked, 1, 3, 20},
                            SKey{CVisSoundAcknowledgementInformation::kKindGotoWar, 0, 1, 10}}) {
        const TVisSoundVariants* variants = acks.Find(key);
        ASSERT_NE(variants, nullptr) << key.kind << " " << int(key.type) << " " << int(key.category) << " " << key.id;
        for (const SVisSoundVariant& variant : *variants) named.insert(variant.file);
    }

    CSonoSoundSystem sounds(CSonoSettings(), CSonoMusicConfig(),
                            std::make_unique<CAudOpenAlBackend>(CAudOpenAlBackend::EOutput::kLoopback));
    const std::unique_ptr<CVisSound> sound = CVisSound::Create(&sounds, nullptr, nullptr, nullptr, nullptr);
    std::set<std::string> hits;
    for (int roll = 0; roll < 40; ++roll) {
        std::string file;
        ASSERT_TRUE(sound->PickWeaponSound({0, 0}, file));
        hits.insert(file);
    }
    EXPECT_EQ(hits, (std::set<std::string>{sample::kHitThud, sample::kHitClang}));
    named.insert(hits.begin(), hits.end());
    EXPECT_EQ(named.size(), 6u);
    for (const std::string& file : named) checkWav(file);

    CVisSoundAtmospherePlugin atmosphere(&sounds);
    for (const char* set : {sample::kAtmoDaySet, sample::kAtmoNightSet}) {
        SVisSoundAtmosphereVariant variant;
        std::string stereo;
        float volume = 0.0f;
        ASSERT_TRUE(atmosphere.PickSound(set, variant, stereo, volume)) << set;
        EXPECT_EQ(stereo, sample::kAtmoLoop);
        checkWav(variant.file);
    }
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

namespace {

// Milliseconds set by hand, the sound clock's source while it lives.
class SampleSoundClock : public os::ClockSource {
public:
    SampleSoundClock() {
        os::SetClockSource(this);
        CSonoClock::Reset();
    }
    ~SampleSoundClock() override {
        os::SetClockSource(nullptr);
        CSonoClock::Reset();
    }
    int64_t GetTicks() override { return ms; }
    int64_t GetFrequency() override { return 1000; }
    int64_t ms = 10000;
};

}  // namespace

// The map's sound through OpenAL Soft's loopback device, as the editor hears it: the level's opener plays
// wherever the camera is; the sound zone's wind, whose drone the test listens for, only where the zone lies.
TEST_F(SampleRootTest, TheSoundZoneIsHeardWhereItLiesAndTheMusicEverywhere) {
    // The atmosphere's one-shots are drawn from the C library's generator: seeded, what is heard does not
    // depend on the tests that ran before.
    std::srand(1);
    SampleSoundClock clock;
    CLogTriggerEditor trigger(10.0f);
    CCnkFileInput reader(sample::kMap);
    CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);

    auto backend = std::make_unique<CAudOpenAlBackend>(CAudOpenAlBackend::EOutput::kLoopback);
    CAudOpenAlBackend& output = *backend;
    CSonoSoundSystem sounds(CSonoSettings(), CSonoMusicConfig(), std::move(backend));
    ASSERT_TRUE(sounds.IsRunning()) << "no ALC_SOFT_loopback";
    const int rate = output.GetOutputRate();
    const std::unique_ptr<CVisSound> sound = CVisSound::Create(&sounds, nullptr, nullptr, nullptr, nullptr);

    // Frames of 50 ms for `ms`, the listener at `point`; the output of the last half second.
    auto listen = [&](const CMatVector3& point, int ms) {
        const TestVisCamera camera(point + CMatVector3(0.0f, 20.0f, 0.0f), point);
        std::vector<float> last;
        for (int t = 0; t < ms; t += 50) {
            sound->UpdateListener(camera);
            clock.ms += 50;
            sounds.Update();
            std::vector<float> block(size_t(rate / 20) * 2);
            EXPECT_TRUE(output.RenderLoopback(block.data(), uint32_t(rate / 20)));
            if (ms - t <= 500) last.insert(last.end(), block.begin(), block.end());
        }
        return last;
    };
    const float hilltop = sample::kMapSize / 2.0f * CGdWorld::kCellSize;
    const CMatVector3 outside(hilltop + 100.0f, 0.0f, hilltop - 120.0f);
    const CMatVector3 inside(hilltop, 10.0f, hilltop + sample::kSoundZoneZ);

    const std::vector<float> away = listen(outside, 1500);
    EXPECT_GT(TestRms(away), 0.01) << "the opener";
    const double awayDrone = TestToneLevel(away, sample::kAtmoLoopHz, rate);
    const std::vector<float> near = listen(inside, 1500);
    const double nearDrone = TestToneLevel(near, sample::kAtmoLoopHz, rate);
    EXPECT_GT(nearDrone, 0.02);
    EXPECT_GT(nearDrone, 20.0 * awayDrone);
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// Opened by its absolute path, the map's script names are rooted ones inside the data: its scripts run and
// build the same machines.
TEST_F(SampleRootTest, TheMapOpenedByItsAbsolutePathRunsItsScripts) {
    CCnkFileInput reader((std::filesystem::current_path() / sample::kMap).string());
    CGdMain game(reader, 1, 0, nullptr, 1);
    CScriptMain* host = CScriptMain::Get();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetStateMachines().count("_sample"), 1u);
    EXPECT_EQ(host->GetStateMachines().count("SAMPLE_WOLF"), 1u);
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}

// The game's loader starts the map's scripts: the library, the platform script and the wolf's script build
// their machines; a step after the lever is switched opens the portal and counts the opening.
TEST_F(SampleRootTest, TheMapsScriptsBuildTheirMachinesAndTheLeverOpensThePortal) {
    CCnkFileInput reader(sample::kMap);
    CGdMain game(reader, 1, 0, nullptr, 1);
    CScriptMain* host = CScriptMain::Get();
    ASSERT_NE(host, nullptr);
    const auto& machines = host->GetStateMachines();
    ASSERT_EQ(machines.count("_sample"), 1u);
    ASSERT_EQ(machines.count("SAMPLE_WOLF"), 1u);
    for (const auto& [name, machine] : machines) {
        SCOPED_TRACE(name);
        ASSERT_EQ(machine->GetStates().size(), 2u);
        for (const auto& [id, state] : machine->GetStates()) {
            ASSERT_EQ(state->GetTransitionCount(), 1u);
            EXPECT_FALSE(state->GetTransitions()[0]->GetConditions().empty());
            EXPECT_FALSE(state->GetTransitions()[0]->GetActions().empty());
        }
    }
    const CScriptStateMachine& gate = *machines.at("_sample");
    ASSERT_NE(gate.GetCurrentState(), nullptr);
    EXPECT_EQ(gate.GetCurrentState()->GetName(), "PortalClosed");

    auto* lever = dynamic_cast<CGdAspectLever*>(Tagged("sample_lever")->GetAspect(CGdAspect::TYPE_LEVER));
    const auto* portal = SampleAspect<CGdAspectPortal>(*Tagged("sample_portal"), CGdAspect::TYPE_PORTAL);
    ASSERT_TRUE(lever && portal);
    host->Trigger(CScriptMain::kTriggerKey);
    EXPECT_FALSE(portal->IsEnabled());
    lever->SetSwitchState(1);
    host->Trigger(CScriptMain::kTriggerKey);
    EXPECT_EQ(gate.GetCurrentState()->GetName(), "PortalOpen");
    EXPECT_TRUE(portal->IsEnabled());
    const CRPGScriptVariable* openings = host->GetScriptData().GetVariable("PortalOpenings");
    ASSERT_NE(openings, nullptr);
    EXPECT_EQ(openings->GetIntegerValue(), 1);
    EXPECT_EQ(Reports(boxes), std::vector<std::string>{});
}
