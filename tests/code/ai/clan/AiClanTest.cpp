/*
 * Drives clan AIs through a running game world and checks their ticking, influence maps, reactions
 * to events, script control and saving. Clans are built from small byte records through the entity
 * factory, tagged, and configured in the AI data store under that tag. Activate then reads the
 * configuration and sets up personality, blackboard, chiefs and maps, so a test has to configure
 * first. After that the step clock or direct listener calls move the clan on. Grid, data store and
 * resource map are singletons, which the fixture drops after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AiBlackboard.h"
#include "AiChiefBase.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "AiPersonality.h"
#include "AiServices.h"
#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectClanMember.h"
#include "GdAspectCombat.h"
#include "GdAspectNPCTag.h"
#include "GdCommandsScript.h"
#include "GdDamageList.h"
#include "GdEntityPositionList.h"
#include "GdEntityQuadTree.h"
#include "GdFactoryTestKit.h"
#include "GdPlayerTestKit.h"
#include "GdProductionTestKit.h"
#include "GdQueries.h"
#include "GdScriptAiClans.h"
#include "ScriptActionsAi.h"

namespace {

// The barracks are the main building of the figure kit's race.
class AiClanTestRules : public CAiRules {
public:
    // Placing barracks is thereby enough to give a clan of the kit's race a base; other races get
    // the usual answer.
    uint16_t AiRaceMainBuildingType(uint32_t race) const override {
        return race == kRace ? uint16_t(kBarracks) : CAiRules::AiRaceMainBuildingType(race);
    }
};

// No path rectangle at one point: a locator off the path map.
class AiClanLocatorPaths : public ProductionPaths {
public:
    CPathRect* GetPathRect(float x, float z) const override {
        // Compares with a tolerance of 0.01 on both axes, so that only the one locator is cut out
        // and other points get the production kit's answer.
        if (std::fabs(x - offX) < 0.01f && std::fabs(z - offZ) < 0.01f) return nullptr;
        return ProductionPaths::GetPathRect(x, z);
    }
    float offX = -1.0f;
    float offZ = -1.0f;
};

// The clan's map record: category 11 and the entity part without aspects.
std::string AiClanMapRecord() {
    // Eleven bytes in all; the save-game test takes the first eight again to check what a map save
    // writes.
    return FmtBlobWriter().U32(CGdEntity::CATEGORY_CLAN).U32(0).U8(2).U16(0).Data();
}

CAiClan* ReadAiClanRecord(const std::string& bytes, int mode) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    // Mode 1 reads a map record, mode 2 a save-game record. The cast gives null if the factory
    // returns something other than a clan.
    return dynamic_cast<CAiClan*>(IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false));
}

std::string SavedAiClan(const CAiClan& clan, int mode) {
    CBaseMemoryStreamOutput out;
    clan.Save(out, mode, nullptr);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

std::string AiClanDumpText(const CAiClan& clan) {
    CBaseStringTextOutput text;
    clan.DebugDump(text);
    return text.GetText();
}

// The save-game player part of a clan: the player record with its RPG data, category 11.
std::string AiClanPlayerPart(const TestPlayerRecord& player) {
    std::string bytes = player.Write();
    // The human player's own record is the last five bytes. On the next line the first four, the
    // category, are replaced by the clan's.
    bytes.resize(bytes.size() - 5);  // the human player's own record
    return FmtBlobWriter().U32(CGdEntity::CATEGORY_CLAN).Data() + bytes.substr(4);
}

std::string AiClanPersonalityRecord() {
    CAiPersonality personality;
    personality.SetName("Orcs");
    personality.AddEnemy(1, 0, 77);
    CBaseMemoryStreamOutput out;
    personality.Save(out, 2);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Name, home, Spreadcounter and ActivationState.
std::string AiClanRecordTail() {
    return FmtBlobWriter().Str("Orcs").F32(50.5f).F32(60.25f).I32(3).I32(2).Data();
}

// The bytes of the id administration's map save.
std::string AiClanSaveWorld() {
    CBaseMemoryStreamOutput file;
    {
        // The inner block ends the writer's life before the bytes are taken, so what its
        // destructor may still write is included.
        CCnkFileOutput writer(&file, 1, 1, false);
        CGdIdAdministration::GetInstance().Save(writer, 1, nullptr);
    }
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

uint32_t AiClanCrcOf(const CAiClan& clan) {
    CBaseChecksum32 crc;
    clan.Crc(crc);
    return crc.GetRegister();
}

// A world on an 8 × 8 influence grid with the production kit's barracks, a step clock the test advances
// and clans configured in the AI data store under their script tags.
class AiClanTest : public ProductionTest {
protected:
    void SetUp() override {
        ProductionTest::SetUp();
        // Parameters left under a tag by an earlier test would configure this test's clans.
        CAiDataStore::DestroyInstance();
        // The eight by eight grid must be in place before a clan is activated, because the clan's
        // maps are addressed by its cells.
        CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(8, 8));
        CGdEntityQuadTree::CreateInstance(128, 128);
        IGdAiRules::Set(&rules);
    }
    void TearDown() override {
        // The entities go first, while the data store and the maps that clans work with still
        // exist.
        Admin().Clear();
        IGdRPGDataReader::Set(nullptr);
        CAiDataStore::DestroyInstance();
        CAiInfluenceMapResource::DestroyInstance();
        CAiInfluenceMapGrid::DestroyInstance();
        ProductionTest::TearDown();
    }

    // A map clan of the kit's race, tagged `tag` (none when empty), on team 2, with AiType and Level
    // configured unless negative.
    CAiClan* NewClan(const std::string& tag, int32_t aiType, int32_t level = -1) {
        CAiClan* clan = ReadAiClanRecord(AiClanMapRecord(), 1);
        clan->SetTeam(2);
        clan->SetType(CGdPlayerBase::kComputerPlayerType);
        clan->SetFraction(kRace);
        if (!tag.empty()) new CGdAspectNPCTag(*clan, tag);
        CAiDataStore& store = CAiDataStore::Instance();
        // Configuration belongs to the tag, not to the clan object, and is read by Activate; a
        // negative value leaves the parameter unset.
        if (aiType >= 0) store.SetClanParameter(tag, CAiClan::PARAMETER_AI_TYPE, aiType);
        if (level >= 0) store.SetClanParameter(tag, CAiClan::PARAMETER_LEVEL, level);
        return clan;
    }
    // A clan whose id is `id` (the ids before it are used up).
    CAiClan* NewClanWithId(uint32_t id, const std::string& tag, int32_t aiType) {
        // Wanted ids must rise within a test. For 1230 the loop stops once 1229 has been handed
        // out, and the clan takes the next id. At least one id is used up even if none had to be
        // skipped.
        while (Admin().GetNewID() + 1 < id) {
        }
        CAiClan* clan = NewClan(tag, aiType);
        EXPECT_EQ(clan->GetID(), id);
        return clan;
    }
    // Teams 2 (the clans') and 5 are hostile to each other; team 6 has no relations.
    void HostileTeams() {
        CGdTeamManager& teams = Admin().GetTeamManager();
        teams.AddTeam("CLANS", {2, 0, 0});
        teams.AddTeam("MEN", {5, 0, 0});
    }
    uint32_t Step() { return CGdTriggerManager::GetInstance().GetStep(); }
    void RunFor(uint32_t steps) { RunTo(Step() + steps); }

    // A save-game clan activated, played for 25 steps, saved, deleted and read back.
    void ActiveClanRoundTrip(bool construction);

    AiClanTestRules rules;
    TestRPGReader rpgReader;
};

}  // namespace

TEST_F(AiClanTest, FirstTickComesAfterTheLastDigitOfTheIdThenEveryTenSteps) {
    // The last digit sets the first delay, with 0 counting as ten: id 1230 ticks 10 steps after
    // its start, id 1237 after 7. Both then tick every ten steps, so the second tick of 1237 comes
    // at start + 17.
    const std::pair<uint32_t, uint32_t> cases[] = {{1230, 10}, {1237, 7}};
    for (const auto& [id, delay] : cases) {
        SCOPED_TRACE(id);
        // AiType 1, because a clan of type 0 without a base would stop after its first tick.
        CAiClan* clan = NewClanWithId(id, "Clan" + std::to_string(id), 1);
        const uint32_t start = Step();
        clan->Activate();
        RunTo(start + delay - 1);
        EXPECT_EQ(clan->GetSpreadCounter(), 0);
        RunTo(start + delay);
        EXPECT_EQ(clan->GetSpreadCounter(), 1);
        RunTo(start + delay + 9);
        EXPECT_EQ(clan->GetSpreadCounter(), 1);
        RunTo(start + delay + 10);
        EXPECT_EQ(clan->GetSpreadCounter(), 2);
    }
}

TEST_F(AiClanTest, SpreadCycleSpreadsEachMapInItsTurnAndRecomputesResourcesOnlyAfterThreeHundredSteps) {
    // Last digit 1, so the first tick falls on step 1 and the ticks below can be counted from
    // there.
    CAiClan* clan = NewClanWithId(1231, "Orcs", 1);
    CGdFigure* own = NewFigure(kWorkerUnit, 2, clan->GetID(), 1, 2);
    clan->Activate();
    RunTo(1);  // first tick: both maps spread, the resource map is built
    const uint32_t first = Step();
    const CAiInfluenceMapResource& resources = CAiInfluenceMapResource::Instance();
    EXPECT_EQ(resources.GetRecomputeStep(1), first);
    const CMatVector3 at = own->GetWorldPosition();
    EXPECT_GT(clan->GetFriendlyMap()->GetValueAtWorld(at.x, at.z, CAiInfluenceMapStrategicFriendly::LAYER_TERRITORY), 0);
    EXPECT_TRUE(clan->IsInTerritory(at.x, at.z));

    // A hostile warrior enters after the first spread: only the counter-2 tick spreads the hostile map.
    HostileTeams();
    CGdFigure* enemy = NewFigure(kWarriorUnit, 2, 0, 4, 5);
    clan->InfluenceAddFigure(*enemy);
    const CMatVector3 e = enemy->GetWorldPosition();
    const auto hostileSpread = [&] {
        return clan->GetHostileMap()->GetValueAtWorld(e.x, e.z, CAiInfluenceMapStrategicHostile::LAYER_WARRIOR_INFLUENCE);
    };
    RunTo(first + 10);
    // The tick works with the counter as it was and then raises it: the one at first + 10 ran with
    // 1, the one at first + 20 runs with 2 and spreads the hostile map.
    EXPECT_EQ(clan->GetSpreadCounter(), 2);
    EXPECT_EQ(hostileSpread(), 0);
    RunTo(first + 20);
    EXPECT_GT(hostileSpread(), 0);

    // Counter 6, 8 and 10 recompute stone, silver and Lenya, but only once more than 300 steps passed.
    const struct {
        uint32_t step;
        uint32_t stone, silver, lenya;
    } ticks[] = {
        {first + 60, first, first, first},            {first + 260, first, first, first},
        {first + 360, first + 360, first, first},     {first + 380, first + 360, first + 380, first},
        {first + 400, first + 360, first + 380, first + 400},
    };
    // The turns come round every ten ticks. Stone's turns fall on first + 60, 160, 260 and 360,
    // and only at the last is its stamp more than 300 steps old. At Lenya's turn on first + 300
    // the stamp is exactly 300 steps old, so it is passed over and waits until first + 400.
    for (const auto& tick : ticks) {
        RunTo(tick.step);
        SCOPED_TRACE(tick.step);
        EXPECT_EQ(resources.GetRecomputeStep(1), tick.stone);
        EXPECT_EQ(resources.GetRecomputeStep(4), tick.silver);
        EXPECT_EQ(resources.GetRecomputeStep(5), tick.lenya);
    }
}

TEST_F(AiClanTest, InactiveAiOnlyReschedules) {
    CAiClan* clan = NewClanWithId(1232, "Orcs", 1);
    clan->Activate();
    RunTo(2);
    EXPECT_EQ(clan->GetSpreadCounter(), 1);
    // The flag is asked at each wake-up: the next three find it 0 and only book the following one,
    // so setting it again is enough to resume.
    CAiDataStore::Instance().SetActiveFlag(0);
    RunFor(30);
    EXPECT_EQ(clan->GetSpreadCounter(), 1);
    CAiDataStore::Instance().SetActiveFlag(1);
    RunFor(10);
    EXPECT_EQ(clan->GetSpreadCounter(), 2);
}

TEST_F(AiClanTest, ALocatorOffThePathMapSwitchesEveryClanOff) {
    // Started before the bad locator appears, to show that the switch is global and stops a clan
    // that was already running.
    CAiClan* other = NewClan("Others", 1);
    other->Activate();
    CAiClan* clan = NewClan("Orcs", 0);
    CGdBuilding* barracks = Barracks(clan->GetID());
    const auto* rally = static_cast<const CGdAspectRallyPoint*>(barracks->GetAspect(CGdAspect::TYPE_RALLY_POINT));
    ASSERT_NE(rally, nullptr);
    AiClanLocatorPaths locatorPaths;
    for (const auto& position : barracks->GetPositionList().GetPositions()) {
        // Looks for a position whose kind 1 locator is filled in; with several, the last one is
        // hidden.
        const CMatVector3 point = position.GetLocatorOfKind(1).t;
        if (!IsZeroVector3(point)) {
            locatorPaths.offX = point.x;
            locatorPaths.offZ = point.z;
        }
    }
    ASSERT_GT(locatorPaths.offX, 0.0f);
    // Only the clan's start sees the hole. The pointer goes back right after, as locatorPaths is a
    // local object.
    IGdPathManager::Set(&locatorPaths);
    clan->Activate();
    IGdPathManager::Set(&productionPaths);
    EXPECT_EQ(CAiDataStore::Instance().ActiveFlag(), 0);
    EXPECT_EQ(clan->GetFriendlyMap(), nullptr);
    RunFor(30);
    EXPECT_EQ(clan->GetSpreadCounter(), 0);
    EXPECT_EQ(other->GetSpreadCounter(), 0);  // it still wakes, and does nothing

    // With every locator on the path map the same start is playable and the home is the rally point.
    CAiDataStore::Instance().SetActiveFlag(1);
    CAiClan* again = NewClan("Elves", 0);
    Barracks(again->GetID());
    again->Activate();
    EXPECT_EQ(CAiDataStore::Instance().ActiveFlag(), 1);
    // The rally point of the first barracks serves as the expected value, since the kit puts both
    // barracks at the same spot.
    EXPECT_EQ(again->GetHomeX(), rally->GetPosition().x);
    EXPECT_EQ(again->GetHomeZ(), rally->GetPosition().z);
}

TEST_F(AiClanTest, WithoutABaseOnlyAMilitaryClanKeepsTicking) {
    // Id 1241 ticks at step 1 and then stops. The next clan gets 1242 and ticks at 2, 12, 22, 32,
    // 42 and 52, six times within 60 steps.
    CAiClan* builder = NewClanWithId(1241, "Builders", 0);
    CAiClan* military = NewClan("Soldiers", 1);
    builder->Activate();
    military->Activate();
    RunFor(60);
    EXPECT_EQ(builder->GetSpreadCounter(), 1);
    EXPECT_EQ(military->GetSpreadCounter(), 6);

    // Barracks with a usable locator are a base.
    CAiClan* based = NewClan("Based", 0);
    Barracks(based->GetID());
    EXPECT_NE(based->HasBase(), nullptr);
    based->Activate();
    RunFor(40);
    // Id 1243, started at step 60, ticks 3, 13, 23 and 33 steps later.
    EXPECT_EQ(based->GetSpreadCounter(), 4);
}

TEST_F(AiClanTest, SecondActivateStartsNothingAndDeactivateKeepsThePersonality) {
    CAiClan* clan = NewClanWithId(1233, "Orcs", 1);
    CGdFigure* own = NewFigure(kWarriorUnit, 2, clan->GetID(), 4, 2);
    clan->Activate();
    clan->Activate();
    RunTo(3);
    // A second start that scheduled its own tick would have raised the counter to 2 by now.
    EXPECT_EQ(clan->GetSpreadCounter(), 1);
    EXPECT_EQ(clan->GetActivationState(), CAiClan::ACTIVATION_ACTIVE);
    EXPECT_TRUE(own->HasListener(static_cast<CGdFigureListener*>(clan)));
    EXPECT_TRUE(own->HasAspect(CGdAspect::TYPE_CLAN_MEMBER));

    clan->Deactivate();
    EXPECT_EQ(clan->GetActivationState(), CAiClan::ACTIVATION_DEACTIVATED);
    ASSERT_NE(clan->GetPersonality(), nullptr);
    EXPECT_EQ(clan->GetPersonality()->GetName(), "Orcs");
    EXPECT_EQ(clan->GetBlackboard(), nullptr);
    EXPECT_EQ(clan->GetFriendlyMap(), nullptr);
    EXPECT_EQ(clan->GetHostileMap(), nullptr);
    EXPECT_FALSE(own->HasListener(static_cast<CGdFigureListener*>(clan)));
    EXPECT_FALSE(Admin().HasListener(clan));
    // Five further ticks would fall into these 50 steps if the pending one still counted.
    RunFor(50);
    EXPECT_EQ(clan->GetSpreadCounter(), 1);
}

TEST_F(AiClanTest, ScriptActivatesAMapClanUnderItsTagWithEverythingItNeeds) {
    CAiClan* clan = NewClan("Orcs", 1, 7);
    EXPECT_EQ(clan->GetPersonality(), nullptr);
    EXPECT_EQ(clan->GetBlackboard(), nullptr);
    ASSERT_EQ(IGdScriptAiClans::Get().FindClan("Orcs"), static_cast<IGdAiClan*>(clan));
    CGdCommandsScript::DoCmdScriptAiActivateClan("Orcs");
    ASSERT_NE(clan->GetPersonality(), nullptr);
    ASSERT_NE(clan->GetBlackboard(), nullptr);
    EXPECT_EQ(clan->GetName(), "Orcs");
    EXPECT_EQ(clan->GetPersonality()->GetParameter(CAiClan::PARAMETER_LEVEL), 7);
    EXPECT_EQ(clan->GetUnitLevel(), 7);
    EXPECT_TRUE(Admin().HasListener(clan));
    EXPECT_EQ(clan->GetBlackboard()->GetClan(), clan->GetRef());
    EXPECT_EQ(clan->GetBlackboard()->Starttime, Step());

    // Parameters and enemies set by the script before the start reach the configuration and stay.
    CAiClan* later = NewClan("Goblins", -1);
    // NewClan was told to set nothing for this tag, so the value found below can only come from
    // the command.
    CGdCommandsScript::DoCmdScriptAiSetClanParameter("Goblins", CAiClan::PARAMETER_AI_TYPE, 1);
    EXPECT_EQ(CAiDataStore::Instance().GetClanParameter("Goblins", CAiClan::PARAMETER_AI_TYPE), 1);
    // Added while the clan is still inactive; Activate must keep the list instead of starting an
    // empty one.
    EXPECT_EQ(later->AddEnemy(7, 0, clan->GetID()), 1u);
    later->Activate();
    EXPECT_EQ(later->GetPersonality()->Enemies().size(), 1u);

    // A clan without a tag reads no configuration.
    CAiClan* nameless = NewClan("", -1);
    nameless->Activate();
    EXPECT_EQ(nameless->GetName(), "");
    EXPECT_EQ(nameless->GetPersonality()->GetParameter(CAiClan::PARAMETER_AI_TYPE), CAiPersonality::kNoConfiguration);
}

TEST_F(AiClanTest, PlayerSlotsReadTheConfiguration) {
    const struct {
        int32_t level;
        uint16_t titan;
    } levels[] = {{1, 2}, {10, 17}, {100, 30}};
    // The unit level is the configured level as it stands, whereas the titan level follows a scale
    // of its own: 1 gives 2, 10 gives 17 and 100 gives 30.
    for (const auto& c : levels) {
        CAiClan* clan = NewClan("Level" + std::to_string(c.level), 1, c.level);
        clan->Activate();
        EXPECT_EQ(clan->GetUnitLevel(), uint16_t(c.level));
        EXPECT_EQ(clan->GetTitanLevel(), c.titan) << c.level;
    }

    // In mode 2 the second argument multiplies the limit of the clan with AiType 0: 40 * 3 = 120,
    // while type 1 keeps 40.
    SetGameLogic(2, 3);
    const struct {
        int32_t aiType;
        uint16_t limit;
    } limits[] = {{0, 120}, {1, 40}};
    CAiClan* construction = nullptr;
    for (const auto& c : limits) {
        CAiClan* clan = NewClan("Limit" + std::to_string(c.aiType), c.aiType);
        clan->Activate();
        clan->AddWarriorLimit(40);
        EXPECT_EQ(clan->GetEffectiveWarriorLimit(), c.limit) << c.aiType;
        if (c.aiType == 0) construction = clan;
    }
    // Only game mode 2 scales the limit.
    SetGameLogic(1, 3);
    // The factor is applied when the limit is asked for, not stored: the same clan answers 40 once
    // the mode has changed.
    EXPECT_EQ(construction->GetEffectiveWarriorLimit(), 40);
}

TEST_F(AiClanTest, InactiveClansAreThoseOfAiTypeZero) {
    IGdAiRules::Set(nullptr);  // the installed rules answer from the clans
    const struct {
        const char* tag;
        int32_t aiType;
        bool inactive;
    } cases[] = {{"Zero", 0, true}, {"One", 1, false}, {"Unset", -1, false}};
    // An unset AiType reads as kNoConfiguration, which is not 0 and so does not count as inactive.
    for (const auto& c : cases) {
        CAiClan* clan = NewClan(c.tag, c.aiType);
        clan->Activate();
        EXPECT_EQ(clan->IsClanInactive(), c.inactive) << c.tag;
        EXPECT_EQ(IGdAiRules::Get().IsClanInactive(clan->GetID()), c.inactive) << c.tag;
    }
    EXPECT_FALSE(IGdAiRules::Get().IsClanInactive(RichPlayer()->GetID()));
}

TEST_F(AiClanTest, InfluenceMapsFollowOwnAndHostileUnitsUntilTheyGo) {
    CAiClan* clan = NewClan("Orcs", 1);
    HostileTeams();
    CGdFigure* own = NewFigure(kWarriorUnit, 2, clan->GetID(), 4, 2);
    CGdFigure* enemy = NewFigure(kWarriorUnit, 2, 0, 4, 5);
    // The last argument is the team. This third figure, of team 6, is neither friend nor foe, and
    // a count of one below would rise if it were put into that map in the same cell.
    CGdFigure* neutral = NewFigure(kWarriorUnit, 2, 0, 4, 6);
    // The route search reads a map the clan does not have yet as empty.
    EXPECT_EQ(clan->GetStrategicMap(1).GetValue(0, 0, 0), 0);
    clan->Activate();
    EXPECT_EQ(&clan->GetStrategicMap(1), static_cast<const IAiInfluenceMap*>(clan->GetFriendlyMap()));
    EXPECT_EQ(&clan->GetStrategicMap(0), static_cast<const IAiInfluenceMap*>(clan->GetHostileMap()));
    EXPECT_EQ(&clan->GetInfluenceGrid(), static_cast<const IAiInfluenceGrid*>(&CAiInfluenceMapGrid::Instance()));
    // Looks up the cell the figure stands on now, so it follows a moved figure; the checks of a
    // cell already left use stored coordinates.
    const auto count = [](const CAiInfluenceMapStrategic* map, const CGdFigure* figure, uint32_t layer) {
        const CMatVector3& at = figure->GetWorldPosition();
        return map->GetValueAtWorld(at.x, at.z, layer);
    };
    EXPECT_EQ(count(clan->GetFriendlyMap(), own, CAiInfluenceMapStrategicFriendly::LAYER_WARRIORS), 1);
    EXPECT_EQ(count(clan->GetHostileMap(), enemy, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS), 1);
    (void)neutral;

    // A figure moved on leaves its old cell; a figure destroyed leaves the maps.
    const CMatVector3 before = enemy->GetWorldPosition();
    // Nothing is called on the clan here: it hears of the move as a listener of the figure.
    enemy->SetWorldPosition(CMatVector3(80.0f, 0.0f, 80.0f));
    EXPECT_EQ(clan->GetHostileMap()->GetValueAtWorld(before.x, before.z, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS), 0);
    EXPECT_EQ(count(clan->GetHostileMap(), enemy, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS), 1);
    // The figure's last position has to be written out below, as the pointer is dead from here on.
    delete enemy;
    EXPECT_EQ(clan->GetHostileMap()->GetValueAtWorld(80.0f, 80.0f, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS), 0);
    delete own;
    EXPECT_EQ(clan->GetFriendlyMap()->GetValueAtWorld(before.x, before.z, CAiInfluenceMapStrategicFriendly::LAYER_WARRIORS), 0);
}

TEST_F(AiClanTest, SaveGameRecordCarriesWhatTheClanHasInTheOrderOfItsVersion) {
    // The player part of these records comes with RPG data, so a reader is installed before the
    // first one is loaded.
    IGdRPGDataReader::Set(&rpgReader);
    TestPlayerRecord player;
    player.id = 900;
    player.team = 2;
    player.fraction = kRace;
    player.type = 2;
    const std::string head = AiClanPlayerPart(player);

    // Version 4 with a personality only: the flags read 0, 0, 1, 0, 0, 0 and the record comes back as read.
    const std::string v4 = FmtBlobWriter().U8(4).U32(0).U32(0).U32(1).Data() + AiClanPersonalityRecord() +
                           FmtBlobWriter().U32(0).U32(0).U32(0).Data() + AiClanRecordTail();
    // In version 4 a flag is followed at once by its part: the personality comes right after the
    // third flag, before the fourth.
    CAiClan* clan = ReadAiClanRecord(head + v4, 2);
    ASSERT_NE(clan, nullptr);
    ASSERT_NE(clan->GetPersonality(), nullptr);
    EXPECT_EQ(clan->GetPersonality()->Enemies().size(), 1u);
    EXPECT_EQ(clan->GetBlackboard(), nullptr);
    EXPECT_EQ(clan->GetFriendlyMap(), nullptr);
    EXPECT_EQ(clan->GetName(), "Orcs");
    EXPECT_EQ(clan->GetHomeX(), 50.5f);
    EXPECT_EQ(clan->GetHomeZ(), 60.25f);
    EXPECT_EQ(clan->GetSpreadCounter(), 3);
    EXPECT_EQ(clan->GetActivationState(), 2);
    // Writing back the same bytes shows that the reader kept what the record held and that the
    // writer keeps the order.
    EXPECT_EQ(SavedAiClan(*clan, 2), head + v4);
    // A map holds the player part only.
    EXPECT_EQ(SavedAiClan(*clan, 1), AiClanMapRecord().substr(0, 8) + FmtBlobWriter().U8(2).U16(0).Data());

    // Version 3: the chiefs, then only the maps' flags (each map made empty), personality, blackboard.
    const std::string v3 = FmtBlobWriter().U8(3).U32(0).U32(0).U32(1).U32(0).U32(1).Data() +
                           AiClanPersonalityRecord() + FmtBlobWriter().U32(0).Data() + AiClanRecordTail();
    // In version 3 the five flags 0, 0, 1, 0, 1 stand together before the personality, so the
    // third now means the friendly map and the fifth the personality; the blackboard's flag
    // follows.
    player.id = 901;
    CAiClan* older = ReadAiClanRecord(AiClanPlayerPart(player) + v3, 2);
    ASSERT_NE(older->GetFriendlyMap(), nullptr);
    EXPECT_EQ(older->GetHostileMap(), nullptr);
    ASSERT_NE(older->GetPersonality(), nullptr);
    EXPECT_EQ(older->GetPersonality()->GetName(), "Orcs");
    EXPECT_EQ(older->GetHomeZ(), 60.25f);
    // An older record is saved again as version 4. The first 13 bytes after the player part are
    // the version byte and three flags, 1 + 3 * 4.
    const std::string saved = SavedAiClan(*older, 2).substr(AiClanPlayerPart(player).size());
    EXPECT_EQ(saved.substr(0, 13), FmtBlobWriter().U8(4).U32(0).U32(0).U32(1).Data());

    // Another version reads nothing after its version byte.
    player.id = 902;
    const std::string other = AiClanPlayerPart(player) + FmtBlobWriter().U8(5).U32(0xDEADBEEF).Data();
    CBaseMemoryStreamInput in(other.data(), uint32_t(other.size()), false);
    // The marker behind the version byte must still be in the stream after loading, which is why
    // the factory is called directly on a stream that the test keeps.
    auto* plain = dynamic_cast<CAiClan*>(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false));
    ASSERT_NE(plain, nullptr);
    uint32_t rest = 0;
    in >> rest;
    EXPECT_EQ(rest, 0xDEADBEEFu);
    EXPECT_EQ(plain->GetPersonality(), nullptr);

    // A chief's record carries no length: one cut short cannot be passed over.
    player.id = 903;
    // The second chief's flag is set but its data ends after one word, so loading has to fail with
    // the stream's error instead of giving half a clan.
    const std::string chief = AiClanPlayerPart(player) + FmtBlobWriter().U8(4).U32(0).U32(1).U32(3).Data();
    EXPECT_EQ(RuntimeErrorOf([&] { ReadAiClanRecord(chief, 2); }), "Stream exception: Could not read all data!");
}

TEST_F(AiClanTest, AnActiveClanRoundTripsThroughASaveGame) {
    ActiveClanRoundTrip(false);
}

// With construction, the caller must have set AiType 0 for the tag Orcs beforehand; otherwise the
// tag is unconfigured and the clan gets the military chief alone.
void AiClanTest::ActiveClanRoundTrip(bool construction) {
    IGdRPGDataReader::Set(&rpgReader);
    HostileTeams();
    TestPlayerRecord player;
    player.id = 900;
    player.team = 2;
    player.fraction = kRace;
    player.type = 2;
    const std::string head = AiClanPlayerPart(player);
    const std::string bare = FmtBlobWriter().U8(4).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).Data();
    // The six flags are 0, as are counter and state, so Activate below has to make the clan's
    // parts anew.
    CAiClan* clan = ReadAiClanRecord(head + bare + FmtBlobWriter().Str("").F32(128.0f).F32(128.0f).I32(0).I32(0).Data(), 2);
    new CGdAspectNPCTag(*clan, "Orcs");
    NewFigure(kWorkerUnit, 2, clan->GetID(), 1, 2);
    NewFigure(kWarriorUnit, 2, 0, 4, 5);
    if (construction) Barracks(clan->GetID());
    clan->Activate();
    RunTo(25);
    ASSERT_NE(clan->GetBlackboard(), nullptr);
    const std::string saved = SavedAiClan(*clan, 2);
    // Saved and dumped before the delete, which also frees id 900 for the clan read back under the
    // same id.
    const std::string dump = AiClanDumpText(*clan);
    delete clan;

    CAiClan* back = ReadAiClanRecord(saved, 2);
    ASSERT_NE(back->GetMilitaryChief(), nullptr);
    EXPECT_EQ(back->GetMilitaryChief()->GetChiefCategory(), 1);
    if (construction) {
        ASSERT_NE(back->GetConstructionChief(), nullptr);
        EXPECT_EQ(back->GetConstructionChief()->GetChiefCategory(), 0);
    } else {
        EXPECT_EQ(back->GetConstructionChief(), nullptr);
    }
    ASSERT_NE(back->GetFriendlyMap(), nullptr);
    ASSERT_NE(back->GetHostileMap(), nullptr);
    EXPECT_EQ(back->GetBlackboard()->GetClan(), back->GetRef());
    EXPECT_EQ(SavedAiClan(*back, 2), saved);
    EXPECT_EQ(back->GetName(), "Orcs");
    // A clan that is not military-only stops without a base after its first tick; the barracks keep it going.
    EXPECT_EQ(back->GetSpreadCounter(), construction ? 2 : 1);
    // The maps' counts come back from the world once loading is done (the friends are not saved).
    back->OnStateChange(CGdIdAdministration::STATE_READY, CGdIdAdministration::STATE_LOADING_SAVEGAME);
    // The comparison starts at the line of the friendly map, because the blackboard's lines before
    // it list the friends.
    const std::string maps = dump.substr(dump.find("Crc Inf Map Friend : "));
    const std::string backDump = AiClanDumpText(*back);
    EXPECT_EQ(backDump.substr(backDump.find("Crc Inf Map Friend : ")), maps);
}

TEST_F(AiClanTest, AMapWithTwoClansSavesAndReopensByteForByte) {
    NewClan("Orcs", 1);
    NewClan("Elves", 0);
    const std::string first = AiClanSaveWorld();
    Admin().Clear();
    CCnkFileInput file(std::make_unique<CBaseMemoryStreamInput>(first.data(), uint32_t(first.size()), true),
                       "two.map");
    Admin().Load(file, 1, nullptr, nullptr);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_CLAN), 2u);
    // The lookup by tag succeeds only if the tag aspect was saved and loaded with the clan.
    EXPECT_NE(dynamic_cast<CAiClan*>(Admin().GetEntityByTag("Elves")), nullptr);
    EXPECT_EQ(AiClanSaveWorld(), first);
}

TEST_F(AiClanTest, TheSameGameGivesTheSameChecksumAndDump) {
    // Both runs share one process, so each ends by dropping the world, the step clock and the AI
    // stores. With a leftover clock, the second run would already stand at step 140 and play
    // nothing.
    const auto play = [this] {
        CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(8, 8));
        HostileTeams();
        CAiClan* clan = NewClan("Orcs", 0, 10);
        Barracks(clan->GetID());
        NewFigure(kWorkerUnit, 2, clan->GetID(), 1, 2);
        NewFigure(kWarriorUnit, 2, 0, 4, 5);
        clan->Activate();
        RunTo(140);
        const std::pair<uint32_t, std::string> result(AiClanCrcOf(*clan), AiClanDumpText(*clan));
        Admin().Clear();
        CGdTriggerManager::DestroyTheInstance();
        CAiInfluenceMapResource::DestroyInstance();
        CAiDataStore::DestroyInstance();
        return result;
    };
    const auto [crc, dump] = play();
    const auto [crcAgain, dumpAgain] = play();
    EXPECT_EQ(crc, crcAgain);
    EXPECT_EQ(dump, dumpAgain);
    EXPECT_EQ(dump.rfind("# CAiClan #\nCrc: " + std::to_string(crc) + "\n", 0), 0u);
    EXPECT_NE(dump.find("# CAiClan #\n# CAiPersonality #\n"), std::string::npos);
    // The construction chief's and the military chief's dumps between the blackboard's and the maps' lines.
    EXPECT_NE(dump.find("m_mMyFriends Id: 1 Category: 11\n# CAiConstruction #\n"), std::string::npos);
    EXPECT_NE(dump.find("# \\CAiConstruction #\n# CAiChiefBase #\n"), std::string::npos);
    EXPECT_NE(dump.find("# \\CAiChiefBase #\nCrc Inf Map Friend : "), std::string::npos);
    EXPECT_NE(dump.find("\nName : Orcs\nHome x: "), std::string::npos);
    // Clan 1 ticks at 1, 11 and so on up to 131, fourteen times by step 140. The counter starts
    // over after ten, which leaves 4.
    EXPECT_NE(dump.find("\nSpreadcounter: 4\nSpreadFactor: 0.4\nActivationState: 2\n# \\CAiClan #\n"),
              std::string::npos);
    // The closing line with its line break is 13 characters long, so nothing may follow it.
    EXPECT_EQ(dump.substr(dump.size() - 13), "# \\CAiClan #\n");
}

TEST_F(AiClanTest, ADeactivatedClanLeavesNoCombatListenerBehind) {
    CAiClan* clan = NewClan("Orcs", 1);
    CGdFigure* warrior = NewFigure(kWarriorUnit, 2, clan->GetID(), 4, 2);
    CGdBuilding* barracks = Barracks(clan->GetID());
    // The combat aspects are attached before Activate, which is when the clan registers with them.
    auto* fighter = new CGdAspectCombat(*warrior);
    auto* tower = new CGdAspectCombat(*barracks);
    clan->Activate();
    EXPECT_TRUE(fighter->HasStateChangeListener(clan));
    EXPECT_TRUE(tower->HasStateChangeListener(clan));
    clan->Deactivate();
    // Deactivate has to do the unhooking: after this line a listener left behind would be a
    // dangling pointer.
    delete clan;
    // The units outlive the clan: their aspects must not call it any more.
    EXPECT_EQ(fighter->GetStateChangeListeners().Size(), 0u);
    EXPECT_EQ(tower->GetStateChangeListeners().Size(), 0u);
    EXPECT_EQ(warrior->GetFigureListeners().Size(), 0u);
}

// The map script's AI actions reach the tagged clan: its parameters land in the AI data store unchanged, an
// enemy is listed once, and removing one not listed changes nothing.
TEST_F(AiClanTest, ScriptActionsSetTheTaggedClansParametersAndEnemies) {
    CAiClan* clan = NewClan("Orcs", 1, 7);
    NewClan("Goblins", 1);
    CScriptActionActivateClan("Orcs").Execute();
    ASSERT_NE(clan->GetPersonality(), nullptr);
    CAiDataStore& store = CAiDataStore::Instance();
    CScriptActionAiSetClanParameterLevel("Orcs", 2).Execute();
    EXPECT_EQ(store.GetClanParameter("Orcs", CAiClan::PARAMETER_LEVEL), 2);
    CScriptActionAiSetClanParameterLevel("Orcs", -1).Execute();
    EXPECT_EQ(store.GetClanParameter("Orcs", CAiClan::PARAMETER_LEVEL), -1);
    CScriptActionAiSetClanParameterGeneric("Orcs", CAiClan::PARAMETER_AI_TYPE, 3).Execute();
    EXPECT_EQ(store.GetClanParameter("Orcs", CAiClan::PARAMETER_AI_TYPE), 3);

    CScriptActionAiAddEnemy add("Orcs", "Goblins");
    add.Execute();
    // The same action twice: the second finds the enemy listed and adds nothing.
    add.Execute();
    EXPECT_EQ(clan->GetPersonality()->Enemies().size(), 1u);
    CScriptActionAiRemoveEnemy("Orcs", "Orcs").Execute();
    EXPECT_EQ(clan->GetPersonality()->Enemies().size(), 1u);
    CScriptActionAiRemoveEnemy("Orcs", "Goblins").Execute();
    EXPECT_TRUE(clan->GetPersonality()->Enemies().empty());
    add.Execute();
    CScriptActionAiClearEnemyList("Orcs").Execute();
    EXPECT_TRUE(clan->GetPersonality()->Enemies().empty());
}

// --- the clan's reactions to the world's events ---

namespace {
// A clan of the kit's race with both chiefs (AiType 0) or only the military chief (AiType 1), activated,
// with the hostile teams and the cell around (20, 20) in its territory.
class AiClanEventsTest : public AiClanTest {
protected:
    CAiClan* EventClan(int32_t aiType) {
        // A new side rebuilds the clans' maps: the enemy player comes first.
        if (!enemy) {
            // Done once per test. Creating the enemy player after a clan would make that clan
            // start its maps over and lose the territory set below.
            HostileTeams();
            enemy = NewPlayer(5);
        }
        CAiClan* clan = NewClan(aiType == 0 ? "Builders" : "Soldiers", aiType);
        clan->Activate();
        Territory(*clan);
        return clan;
    }
    static void Territory(CAiClan& clan) {
        // One cell is written directly instead of letting units spread it, so kInside is in the
        // territory and kOutside is not.
        clan.GetFriendlyMap()->SetValue(CAiInfluenceMapGrid::Instance().CellIndexAtWorld(kInside, kInside),
                                        CAiInfluenceMapStrategicFriendly::LAYER_TERRITORY, 5);
    }
    CGdFigure* Figure(float x, float z, uint32_t owner, uint32_t task, uint8_t team, uint32_t unit = kWarriorUnit) {
        // CreateAndRegister announces the figure to the clans that listen, so creating one can
        // already raise flags.
        return CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), owner, Unit(unit, 2), task, team, 0);
    }
    static int32_t Flag(CAiClan& clan, int32_t flag) { return clan.GetBlackboard()->TestFlag(flag); }
    static void ClearFlags(CAiClan& clan) {
        // Flag 3 starts at 1 on a new board, so clearing runs over the eleven default flags 0 to
        // 10.
        for (int32_t flag = 0; flag <= 10; ++flag) clan.GetBlackboard()->SetFlag(flag, 0);
    }
    static constexpr float kInside = 20.0f;
    static constexpr float kOutside = 100.0f;
    CGdPlayer* enemy = nullptr;
};
}  // namespace

TEST_F(AiClanEventsTest, HostileFiguresCreatedInTheTerritoryRaiseTheAlarmsAndOwnedOnesTheAttack) {
    CAiClan* clan = EventClan(0);
    const struct {
        const char* name;
        float x;
        uint32_t owner;
        int32_t intruders, attacked;
    } cases[] = {{"inside, no owner", kInside, 0, 1, 0},
                 {"inside, owned", kInside, enemy->GetID(), 1, 1},
                 {"outside, owned", kOutside, enemy->GetID(), 0, 0}};
    ASSERT_TRUE(clan->IsInTerritory(kInside, kInside));
    ASSERT_TRUE(clan->GetConstructionChief() && clan->GetMilitaryChief());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the figure is made, because its creation is the event under test.
        ClearFlags(*clan);
        CGdFigure* figure = Figure(c.x, kInside, c.owner, CGdFigure::TASK_WARRIOR, 5);
        EXPECT_EQ(Flag(*clan, 1), c.intruders);
        EXPECT_EQ(Flag(*clan, 0), c.attacked);
        // The clan listens to it and the hostile map holds it.
        EXPECT_TRUE(figure->HasListener(static_cast<CGdFigureListener*>(clan)));
    }
    // An enemy of the list that attacks gets value 2.
    CGdFigure* attacker = Figure(kOutside, kOutside, enemy->GetID(), CGdFigure::TASK_WARRIOR, 5);
    // The attacker stands outside the territory, where its creation raises nothing, so flag 0
    // below comes from ReactToAttacker and not from its position.
    clan->AddEnemy(CGdEntity::CATEGORY_FIGURE, attacker->GetSubCategory(), attacker->GetID());
    ClearFlags(*clan);
    clan->ReactToAttacker(attacker->GetRef());
    EXPECT_EQ(clan->GetPersonality()->Enemies().back().Value, 2);
    EXPECT_EQ(Flag(*clan, 0), 1);
}

TEST_F(AiClanEventsTest, ScoutsMarkTheDiagonalCellsInsideTheGridOnly) {
    CAiClan* clan = EventClan(0);
    // Activity 12, set on the next line, is what makes this figure a scout; the walker belongs to
    // the clan and has no such activity.
    CGdFigure* scout = Figure(kInside, kInside, 0, CGdFigure::TASK_WARRIOR, 6);
    (new CGdAspectClanMember(*scout))->SetActivity(12);
    CGdFigure* walker = Figure(kInside, kInside, clan->GetID(), CGdFigure::TASK_WARRIOR, 2);
    const CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    CAiInfluenceMapStrategic& hostile = *clan->GetHostileMap();
    const auto marked = [&] {
        std::vector<std::pair<uint32_t, uint32_t>> cells;
        for (uint32_t x = 0; x < grid.GetWidth(); ++x)
            for (uint32_t z = 0; z < grid.GetHeight(); ++z)
                if (hostile.TestBits(x, z, 4, 0x2)) cells.emplace_back(x, z);
        return cells;
    };
    // A figure without the scout activity marks nothing.
    walker->SetPosition(CMatVector3(0.5f, 0.0f, 0.5f));
    EXPECT_TRUE(marked().empty());
    // In the corner cell only its one diagonal neighbour lies in the grid.
    scout->SetPosition(CMatVector3(0.5f, 0.0f, 0.5f));
    // From cell (0, 0) three diagonals would need an index of -1.
    EXPECT_EQ(marked(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}}));
    uint32_t cx = 0;
    uint32_t cz = 0;
    grid.WorldToCell(kInside, kInside, cx, cz);
    scout->SetPosition(CMatVector3(kInside, 0.0f, kInside));
    const auto cells = marked();
    // The mark at (1, 1) stays from the first move and the four around the new cell join it.
    EXPECT_EQ(cells.size(), 5u);
    for (const auto& [x, z] : {std::pair{cx - 1, cz - 1}, {cx - 1, cz + 1}, {cx + 1, cz - 1}, {cx + 1, cz + 1}})
        EXPECT_NE(std::find(cells.begin(), cells.end(), std::pair{x, z}), cells.end()) << x << " " << z;
}

TEST_F(AiClanEventsTest, ALostWorkerIsRememberedAndRaisesTheAlarmOfWhereItFell) {
    CAiClan* clan = EventClan(0);
    CAiInfluenceMapGrid& grid = CAiInfluenceMapGrid::Instance();
    const struct {
        float x;
        int32_t flag;
    } cases[] = {{kInside, 2}, {kOutside, 6}};
    for (const auto& c : cases) {
        ClearFlags(*clan);
        CGdFigure* worker = Figure(c.x, kInside, clan->GetID(), CGdFigure::TASK_WORKER, 2, kWorkerUnit);
        const uint32_t cell = grid.CellIndexAtWorld(c.x, kInside);
        const uint16_t before = clan->GetFriendlyMap()->GetData()->GetLayer(3)[cell];
        // Called directly, so the worker object stays alive and can be asked afterwards whether
        // the clan still listens to it.
        clan->OnDied(worker, 0);
        EXPECT_EQ(clan->GetFriendlyMap()->GetData()->GetLayer(3)[cell], before + 1) << c.x;
        EXPECT_EQ(Flag(*clan, c.flag), 1) << c.x;
        // Flag 2 stands for a worker lost inside and flag 6 for one lost outside; the other of the
        // two must stay 0.
        EXPECT_EQ(Flag(*clan, c.flag == 2 ? 6 : 2), 0) << c.x;
        EXPECT_FALSE(worker->HasListener(static_cast<CGdFigureListener*>(clan)));
    }
    // A warrior lost inside means intruders.
    ClearFlags(*clan);
    clan->OnFigureDestroyed(Figure(kInside, kInside, clan->GetID(), CGdFigure::TASK_WARRIOR, 2));
    EXPECT_EQ(Flag(*clan, 1), 1);
}

TEST_F(AiClanEventsTest, HitsNeedBothChiefsAndDamagedBuildingsGetRepairs) {
    CAiClan* both = EventClan(0);
    CGdFigure* attacker = Figure(kOutside, kOutside, enemy->GetID(), CGdFigure::TASK_WARRIOR, 5);
    ClearFlags(*both);
    CGdDamageList damage;
    CGdFigure* own = Figure(kInside, kInside, both->GetID(), CGdFigure::TASK_WARRIOR, 2);
    // An empty damage list is enough for the alarm flags 2 and 0; a repair, further down, needs a
    // real amount.
    both->OnHit(own, attacker->GetID(), 0, damage, 0);
    EXPECT_EQ(Flag(*both, 2), 1);
    EXPECT_EQ(Flag(*both, 0), 1);

    // A building hit for real damage gets a repair group from the pool.
    Figure(kInside, kInside, both->GetID(), CGdFigure::TASK_WORKER, 2, kWorkerUnit);
    CGdBuilding* barracks = Barracks(both->GetID());
    damage.push_back(SGdDamage{1, 0.0f});
    both->OnHit(barracks, attacker->GetID(), 0, damage, 0);
    // Taken by reference, so it shows the groups as they are after the second hit too. Key 5 is
    // the repair group.
    const auto& groups = static_cast<const CAiChiefBase*>(both->GetConstructionChief())->GetGroups();
    EXPECT_EQ(groups.count(5), 0u);
    damage.back().amount = 3.0f;
    both->OnHit(barracks, attacker->GetID(), 0, damage, 0);
    EXPECT_EQ(groups.count(5), 1u);

    // With the military chief alone, hits and hostile moves in the territory change nothing.
    CAiClan* military = EventClan(1);
    ASSERT_EQ(military->GetConstructionChief(), nullptr);
    // The new clan's team made every clan start its maps over.
    Territory(*both);
    ClearFlags(*military);
    CGdFigure* soldier = Figure(kInside, kInside, military->GetID(), CGdFigure::TASK_WARRIOR, 2);
    military->OnHit(soldier, attacker->GetID(), 0, damage, 0);
    // One move tries both clans: the cell is in the territory of each, and only the clan with both
    // chiefs raises flag 1.
    attacker->SetPosition(CMatVector3(kInside, 0.0f, kInside));
    EXPECT_EQ(Flag(*military, 2), 0);
    EXPECT_EQ(Flag(*military, 1), 0);
    EXPECT_EQ(Flag(*both, 1), 1);
}

TEST_F(AiClanEventsTest, ATeamChangeOfASideRebuildsBothMapsAndLoadingEndsWithTheReloadChain) {
    CAiClan* clan = EventClan(0);
    CGdFigure* outsider = Figure(kOutside, kOutside, 0, CGdFigure::TASK_WARRIOR, 5);
    CAiInfluenceMapStrategic* hostile = clan->GetHostileMap();
    // A new map could land at the old address, so this mark, not the pointer, tells whether the
    // map was replaced.
    clan->GetHostileMap()->SetValue(0, 0, 77);
    clan->OnTeamChange(outsider, 5);
    // A figure's change of team leaves the maps alone; the change of a whole side, next, replaces
    // them.
    EXPECT_EQ(clan->GetHostileMap(), hostile);
    clan->OnTeamChange(clan, 3);
    // New maps: the mark is gone, the territory too, and the military chief put every figure back.
    EXPECT_EQ(clan->GetHostileMap()->GetValue(0, 0, 0) == 77, false);
    EXPECT_FALSE(clan->IsInTerritory(kInside, kInside));
    const CMatVector3 at = outsider->GetWorldPosition();
    EXPECT_GT(clan->GetHostileMap()->GetValueAtWorld(at.x, at.z, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS), 0);

    // Only the step from loading a save game to ready runs the reload chain.
    Barracks(clan->GetID());
    // Emptied so that a refilled list shows that the reload chain ran; the barracks give it
    // something to list. OnStateChange takes the new state first, then the old one.
    clan->GetBlackboard()->PossibleUnits.clear();
    clan->OnStateChange(CGdIdAdministration::STATE_READY, 3);
    EXPECT_TRUE(clan->GetBlackboard()->PossibleUnits.empty());
    clan->OnStateChange(CGdIdAdministration::STATE_READY, CGdIdAdministration::STATE_LOADING_SAVEGAME);
    EXPECT_FALSE(clan->GetBlackboard()->PossibleUnits.empty());
}

TEST_F(AiClanTest, AClanWithBothChiefsRoundTripsThroughASaveGame) {
    // The round trip above, now for a clan with construction (AiType 0) and its barracks.
    CAiDataStore::Instance().SetClanParameter("Orcs", CAiClan::PARAMETER_AI_TYPE, 0);
    // Without the parameter set above, the clan would have no construction chief and the check for
    // one would fail.
    ActiveClanRoundTrip(true);
}
