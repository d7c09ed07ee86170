/*
 * Tests the script actions that change players, clans and teams, from their saved bytes and
 * checksums to what they do when executed or built from Lua. The fixture installs its own RPG data
 * reader, so a player read from a saved record gets RPG data that writes calls down as text. An
 * action finds its target by tag or team name, and a test then compares the lines in the shared
 * log, or the state of the game objects, with what it expects. The reader has to be installed
 * before the first player is read, and taken out again before the fixture that owns it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdAspectHate.h"
#include "GdAspectPortal.h"
#include "GdCombatTestKit.h"
#include "GdPlayerBaseListener.h"
#include "GdPlayerTestKit.h"
#include "GdRandomGenerator.h"
#include "LuaException.h"
#include "ResUnitID.h"
#include "ScriptActionLoaders.h"
#include "ScriptActionsAi.h"
#include "ScriptActionsPlayerTeam.h"
#include "ScriptMain.h"
#include "ScriptTestKit.h"
#include "ScriptTestLua.h"

namespace {

using Log = std::vector<std::string>;

// The RPG data a player action reaches, writing down each change.
class CScriptPlayerRpg : public TestRPGData {
public:
    // The log is borrowed by reference, so it has to outlive this object. Players read in one test
    // write to the same log, which keeps their calls in the order they came.
    CScriptPlayerRpg(CBaseStreamInput& in, Log& log) : TestRPGData(in), m_Log(log) {}
    void AddToBuildList(std::uint32_t building, std::uint32_t upgrade) override {
        m_Log.push_back(ScriptTestCall("AddToBuildList", building, upgrade));
    }
    void AddUnitUpgrade(std::uint32_t upgrade) override {
        m_Log.push_back(ScriptTestCall("AddUnitUpgrade", upgrade));
    }
    // Writes down type, item id and count, then the generic item's id, prefix, suffix and level.
    // "AddItem(2,0,5,22,11,33,4)" is therefore type 2, item 0, five pieces, generic id 22, prefix
    // 11, suffix 33, level 4. It reports success without putting anything into the backpack.
    bool AddItem(const CResItemSlot& item) override {
        const CResGenericItemID& generic = item.GetGenericItem();
        m_Log.push_back(ScriptTestCall("AddItem", item.GetType(), item.GetItem(), item.GetCount(),
                                       generic.GetID(), generic.GetPrefix(), generic.GetSuffix(),
                                       generic.GetLevel()));
        return true;
    }
    // Uses the same argument order as AddItem, so a gift shows up as two lines with equal numbers.
    void NotifyItemReceived(std::uint32_t kind, std::uint32_t id, std::uint16_t count,
                            const CResGenericItemID& generic) override {
        m_Log.push_back(ScriptTestCall("NotifyItemReceived", kind, id, count, generic.GetID(),
                                       generic.GetPrefix(), generic.GetSuffix(), generic.GetLevel()));
    }
    // Ignores the kind and id asked for and returns every backpack position, lowest first because
    // the map is sorted. Positions whose count has dropped to 0 are returned as well.
    std::vector<std::uint16_t> FindInventoryItems(std::uint32_t, std::uint32_t) const override {
        std::vector<std::uint16_t> positions;
        for (const auto& [position, count] : backpack) positions.push_back(position);
        return positions;
    }
    // Gives an empty slot for another inventory kind or an unknown position. Otherwise the slot
    // holds misc item 9 with the stored count, which is the item the take actions below ask for as
    // type 3, id 9.
    CResItemSlot GetInventoryItem(std::uint32_t kind, std::uint16_t position) const override {
        const auto it = backpack.find(position);
        if (kind != kAvatarInventory || it == backpack.end()) return {};
        return CResItemSlot(CResItemSlot::TYPE_MISC, 9, {}, it->second);
    }
    // Only subtracts, so a used-up position stays in the map with count 0 and the tests can
    // compare it. The result is cut to 16 bits: taking 3 from a count of 2 would store 65535,
    // which a map comparison would show at once.
    void RemoveItems(std::uint32_t, std::uint16_t position, std::uint16_t count) override {
        backpack[position] = std::uint16_t(backpack[position] - count);
    }
    // Answers from the heroes map that a test fills by hand. HeroAdd and HeroRemove only log and
    // leave that map alone, so a hero stays known, or unknown, however many actions run.
    std::uint32_t HeroExists(const std::string& name) const override { return heroes.count(name) ? 1 : 0; }
    std::uint32_t HeroAdd(std::uint16_t position, const std::string& name) override {
        m_Log.push_back(ScriptTestCall("HeroAdd", position, name));
        return 1;
    }
    // An unknown name gives 0xFFFF, which no hero entered by these tests uses as a position.
    std::uint16_t GetHeroPosition(const std::string& name) const override {
        const auto it = heroes.find(name);
        return it == heroes.end() ? 0xFFFF : it->second;
    }
    std::uint32_t HeroRemove(const std::string& name) override {
        m_Log.push_back(ScriptTestCall("HeroRemove", name));
        return 1;
    }
    // Logs the unit's number first and its kind second, in one line for each call.
    void IncKillCount(const CResUnitID& unit) override {
        m_Log.push_back(ScriptTestCall("IncKillCount", unit.GetNumber(), unit.GetKind()));
    }

    std::map<std::uint16_t, std::uint16_t> backpack;  // position → count
    std::map<std::string, std::uint16_t> heroes;      // name → position

private:
    Log& m_Log;
};

// Makes the logging RPG data for players that are read while this reader is installed.
class CScriptPlayerRpgReader : public IGdRPGDataReader {
public:
    explicit CScriptPlayerRpgReader(Log& log) : m_Log(log) {}
    // Each call makes a separate object with its own backpack and heroes, but hands on the same
    // log. Rpg() in the fixture casts to exactly this type, so a different type returned here
    // would break that cast.
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<CScriptPlayerRpg>(in, m_Log);
    }

private:
    Log& m_Log;
};

// The player's game-over and platform requests.
class CScriptPlayerEvents : public CGdPlayerBaseListener {
public:
    void OnGameOver(CGdPlayerBase*, const std::string& text1, const std::string& text2) override {
        heard.push_back(ScriptTestCall("OnGameOver", text1, text2));
    }
    void OnMapChange(CGdPlayerBase*, const std::string& map, const std::string& entry) override {
        heard.push_back(ScriptTestCall("OnMapChange", map, entry));
    }
    // Lines in the order the events came. The player is left out of them, so one listener should
    // watch one player.
    Log heard;
};

// Teams "one" (1) and "two" (2), players with logging RPG data, figures and buildings, a script host.
class ScriptActionsPlayerTeamTest : public CombatAtBuildingsTest {
protected:
    // The base fixture comes first. The reader and the buildings must be in place before Player()
    // is called, because reading a player is what asks the installed reader for its RPG data.
    void SetUp() override {
        CombatAtBuildingsTest::SetUp();
        IGdRPGDataReader::Set(&reader);
        IGdPlayerBuildings::Set(&playerBuildings);
        CScriptMain::Create();
        // Drops whatever set-up left behind, so that the checks for empty requests at the end of a
        // test see only what the test itself caused.
        boxes.Clear();
    }
    // The script host and the game objects go while the reader and the buildings are still
    // installed. Both of these are members of the fixture, so the global pointers to them have to
    // be reset before the fixture is destroyed, or the next test would start with dangling ones.
    void TearDown() override {
        CScriptMain::Destroy();
        Admin().Clear();
        IGdRPGDataReader::Set(nullptr);
        IGdPlayerBuildings::Set(nullptr);
        CombatAtBuildingsTest::TearDown();
    }
    // Reads the player from a saved record instead of building it directly, since that is the path
    // that goes through the installed reader. Ids count up from 1000, so two players of one test
    // never share one. The tag is what the script actions use to find the player.
    CGdPlayerBase* Player(const std::string& tag, std::uint8_t team = 1) {
        TestPlayerRecord record;
        record.id = nextId++;
        record.team = team;
        CGdPlayerBase* player = ReadSavedPlayer(record);
        Admin().AddTag(tag, player->GetID());
        return player;
    }
    // The cast is unchecked. It holds because Player() reads its players while the fixture's
    // reader is installed.
    CScriptPlayerRpg& Rpg(CGdPlayerBase* player) {
        return *static_cast<CScriptPlayerRpg*>(player->GetRPGData());
    }

    // Declared ahead of the reader, which keeps a reference to it. Members are destroyed in
    // reverse order, so the log outlives the reader.
    Log log;
    CScriptPlayerRpgReader reader{log};
    TestPlayerBuildings playerBuildings;
    std::uint32_t nextId = 1000;
};

// Loads a record through the loaders for the AI and player actions. The type id picks the class
// and is passed apart from the record, which has to start with the head built below.
std::unique_ptr<CScriptAction> ScriptPlayerReload(std::uint32_t typeId, const std::string& record) {
    return ScriptTestReload(ScriptActionAiPlayerLoaders(), typeId, record);
}

// The base part of a record of state machine 7 and the class version.
FmtBlobWriter ScriptPlayerHead(std::uint8_t version) {
    // The 7 has to match the id given to SetStateMachineId in the round trip test, because whole
    // records are compared byte for byte.
    return ScriptTestRecordHead(7, version);
}

}  // namespace

// Saves one action of each listed class, compares the bytes with a record written by hand, then
// loads it and compares the two actions.
TEST_F(ScriptActionsPlayerTeamTest, EveryClassRoundTripsInItsOwnFieldOrder) {
    struct SCase {
        std::unique_ptr<CScriptAction> action;
        std::string record;  // after the base part and the class version
        // Cases that leave this out expect class version 0. Only the fraction, the game over and
        // the generic item name a higher one.
        std::uint8_t version = 0;
    };
    // Neighbouring fields get different values so that a swap shows. The generic item takes prefix
    // 11, item 22, suffix 33, level 4 and amount 5, but its record must read 11, 33, 4, 5, 22.
    SCase cases[] = {
        {std::make_unique<CScriptActionPlayerAddBuilding>("pl", 120),
         FmtBlobWriter().Str("pl").I32(120).Data()},
        {std::make_unique<CScriptActionPlayerAddBuildingUpgrade>("pl", 7),
         FmtBlobWriter().Str("pl").I32(7).Data()},
        {std::make_unique<CScriptActionPlayerUnitUpgradeAdd>("pl", 30),
         FmtBlobWriter().Str("pl").I32(30).Data()},
        // Stone tag first, the reverse of the Lua order.
        {std::make_unique<CScriptActionPlayerAddTravelStone>("pl", "stone"),
         FmtBlobWriter().Str("stone").Str("pl").Data()},
        {std::make_unique<CScriptActionPlayerChangeFraction>("pl", 9),
         FmtBlobWriter().Str("pl").I32(9).Data(), 1},
        {std::make_unique<CScriptActionPlayerChangeTeam>("pl", "two"),
         FmtBlobWriter().Str("pl").Str("two").Data()},
        {std::make_unique<CScriptActionPlayerGameOver>("pl", "lost", "sad"),
         FmtBlobWriter().Str("pl").Str("lost").Str("sad").Data(), 2},
        {std::make_unique<CScriptActionPlayerGiveItem>("pl", 1, 40, 3),
         FmtBlobWriter().Str("pl").I32(1).I32(40).U16(3).Data()},
        {std::make_unique<CScriptActionPlayerTakeItem>("pl", 3, 9, 5),
         FmtBlobWriter().Str("pl").I32(3).I32(9).U16(5).Data()},
        // Prefix, suffix, level, amount, then the item id.
        {std::make_unique<CScriptActionPlayerGiveItemGeneric>("pl", 11, 22, 33, 4, 5),
         FmtBlobWriter().Str("pl").U32(11).U32(33).U16(4).U16(5).U32(22).Data(), 1},
        {std::make_unique<CScriptActionPlayerGiveVariableItemGeneric>("pl", "p", "i", "s", "l", 2),
         FmtBlobWriter().Str("pl").Str("p").Str("i").Str("s").Str("l").U16(2).Data()},
        {std::make_unique<CScriptActionPlayerHeroAdd>("pl", "Mira"),
         FmtBlobWriter().Str("pl").Str("Mira").Data()},
        {std::make_unique<CScriptActionPlayerHeroRemove>("pl", "Mira"),
         FmtBlobWriter().Str("pl").Str("Mira").Data()},
        {std::make_unique<CScriptActionPlayerKillCountInc>("pl", 30, 2),
         FmtBlobWriter().Str("pl").I32(30).I32(2).Data()},
        {std::make_unique<CScriptActionPlayerKitCreate>("pk_A"), FmtBlobWriter().Str("pk_A").Data()},
        {std::make_unique<CScriptActionPlayerSwitchPlatform>("pl", "Island", "Dock"),
         FmtBlobWriter().Str("pl").Str("Island").Str("Dock").Data()},
        // Team name first, the reverse of the Lua order.
        {std::make_unique<CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam>("pl", "two"),
         FmtBlobWriter().Str("two").Str("pl").Data()},
        {std::make_unique<CScriptActionTransferPlayerkit>("pl", "pk_A"),
         FmtBlobWriter().Str("pl").Str("pk_A").Data()},
        {std::make_unique<CScriptActionTeamSetCommonSight>("two", 1),
         FmtBlobWriter().Str("two").I32(1).Data()},
        {std::make_unique<CScriptActionPlatformTravelEnable>(-1), FmtBlobWriter().I32(-1).Data()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.action->GetTypeId());
        // Set before saving, since the id is part of the record's head.
        c.action->SetStateMachineId(7);
        const std::string saved = ScriptTestSaved(*c.action);
        // Checked against handwritten bytes first. A save and a load that shared the same wrong
        // field order would still pass the round trip below.
        EXPECT_EQ(saved, ScriptPlayerHead(c.version).Bytes(c.record).Data());
        const auto loaded = ScriptPlayerReload(c.action->GetTypeId(), saved);
        // Has to stop the test here, because the lines below use the pointer.
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTypeId(), c.action->GetTypeId());
        // Saving again shows that loading filled the same fields as the constructor. The checksum
        // and the text are compared too, as they are made from the fields by other paths than the
        // record.
        EXPECT_EQ(ScriptTestSaved(*loaded), saved);
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(*c.action));
        EXPECT_EQ(ScriptTestText(*loaded), ScriptTestText(*c.action));
    }
}

// Builds records with other class versions by hand and checks which fields are read from them.
TEST_F(ScriptActionsPlayerTeamTest, OlderAndUnknownVersionsReadOnlyTheFieldsTheyCarry) {
    const auto gameOver = [](const std::string& record) {
        const auto loaded = ScriptPlayerReload(CScriptActionPlayerGameOver::kType, record);
        // The cast to a reference throws if the loader made another class, so a wrong type id
        // cannot pass unnoticed.
        const auto& action = dynamic_cast<const CScriptActionPlayerGameOver&>(*loaded);
        return action.GetPlayerTag() + "|" + action.GetFirstText() + "|" + action.GetSecondText();
    };
    // Each version added a field: 0 has the tag, 1 adds the first text, 2 the second. Version 3 is
    // above the newest one, so nothing after the head is read and the fields keep their defaults.
    EXPECT_EQ(gameOver(ScriptPlayerHead(1).Str("pl").Str("lost").Data()), "pl|lost|");
    EXPECT_EQ(gameOver(ScriptPlayerHead(0).Str("pl").Data()), "pl||");
    EXPECT_EQ(gameOver(ScriptPlayerHead(3).Data()), "||");

    const auto generic = [](const std::string& record) {
        const auto loaded = ScriptPlayerReload(CScriptActionPlayerGiveItemGeneric::kType, record);
        const auto& action = dynamic_cast<const CScriptActionPlayerGiveItemGeneric&>(*loaded);
        const CResGenericItemID& item = action.GetItem();
        // The tag stands where the call's name usually goes, so one string shows all six values.
        // "pl(0,11,33,4,5)" is tag pl, item id 0, prefix 11, suffix 33, level 4, amount 5.
        return ScriptTestCall(action.GetPlayerTag().c_str(), item.GetID(), item.GetPrefix(), item.GetSuffix(),
                              item.GetLevel(), action.GetAmount());
    };
    // Version 0 lacks the item id, a version above 1 carries nothing.
    EXPECT_EQ(generic(ScriptPlayerHead(0).Str("pl").U32(11).U32(33).U16(4).U16(5).Data()), "pl(0,11,33,4,5)");
    EXPECT_EQ(generic(ScriptPlayerHead(2).Data()), "(0,0,0,0,0)");

    // The fraction's version is not looked at; it saves its own again.
    const auto fraction = ScriptPlayerReload(CScriptActionPlayerChangeFraction::kType,
                                             ScriptPlayerHead(0).Str("pl").I32(3).Data());
    // The record was loaded with version 0 but is saved with version 1, with tag and fraction
    // unchanged.
    EXPECT_EQ(ScriptTestSaved(*fraction), ScriptPlayerHead(1).Str("pl").I32(3).Data());
}

// Checks the readable text of each class and the exact bytes that go into its checksum. The feed
// is close to the saved record but not the same: it starts with the type id and has no class
// version.
TEST_F(ScriptActionsPlayerTeamTest, DescriptionsAndFeedsFollowEachClass) {
    // A short name for the function that starts a feed, so words(62) is the head for type id 62.
    const auto words = &ScriptTestFeedHead;
    struct SCase {
        std::unique_ptr<CScriptAction> action;
        const char* text;
        // The bytes the checksum is expected to run over, including the head. Their order follows
        // the record, not the text: the travel stone's text names the player first, while its feed
        // starts with the stone.
        std::string feed;
    };
    SCase cases[] = {
        {std::make_unique<CScriptActionPlayerAddBuilding>("pl", 120),
         "PlayerAddBuilding(Player = 'pl', Building = 120)", words(62).Str("pl").I32(120).Data()},
        {std::make_unique<CScriptActionPlayerAddBuildingUpgrade>("pl", 7),
         "PlayerAddBuildingUpgrade(Player = 'pl', BuildingUpgrade = 7)", words(63).Str("pl").I32(7).Data()},
        // Id 144 has no type name and the class adds nothing.
        {std::make_unique<CScriptActionPlayerUnitUpgradeAdd>("pl", 30), "",
         words(144).Str("pl").I32(30).Data()},
        {std::make_unique<CScriptActionPlayerAddTravelStone>("pl", "stone"),
         "AddTravelStone(Player = 'pl', Tag = 'stone')", words(103).Str("stone").Str("pl").Data()},
        // Nothing at all: no text, no feed.
        {std::make_unique<CScriptActionPlayerChangeFraction>("pl", 9), "", ""},
        {std::make_unique<CScriptActionPlayerChangeTeam>("pl", "two"),
         "PlayerChangeTeam(Player = 'pl', Team = 'two')", words(57).Str("pl").Str("two").Data()},
        // The second text is not fed.
        {std::make_unique<CScriptActionPlayerGameOver>("pl", "lost", "sad"), "PlayerGameOver(Player = 'pl')",
         words(74).Str("pl").Str("lost").Data()},
        {std::make_unique<CScriptActionPlayerGiveItem>("pl", 1, 40, 3),
         "PlayerGiveItem(Player = 'pl', ID = 40, Type = 1, Amount = 3)",
         words(34).Str("pl").I32(1).I32(40).U16(3).Data()},
        {std::make_unique<CScriptActionPlayerTakeItem>("pl", 3, 9, 5),
         "PlayerTakeItem(Player = 'pl', ID = 9, Type = 3, Amount = 5)",
         words(35).Str("pl").I32(3).I32(9).U16(5).Data()},
        {std::make_unique<CScriptActionPlayerGiveItemGeneric>("pl", 11, 22, 33, 4, 5),
         "PlayerGiveItemGeneric", words(123).Str("pl").U32(11).U32(33).U16(4).U16(5).U32(22).Data()},
        {std::make_unique<CScriptActionPlayerGiveVariableItemGeneric>("pl", "p", "i", "s", "l", 2),
         "PlayerGiveVariableItemGeneric",
         words(136).Str("pl").Str("p").Str("i").Str("s").Str("l").U16(2).Data()},
        {std::make_unique<CScriptActionPlayerHeroAdd>("pl", "Mira"),
         "PlayerHeroAdd(Player = 'pl', Template = Mira)", words(76).Str("pl").Str("Mira").Data()},
        {std::make_unique<CScriptActionPlayerHeroRemove>("pl", "Mira"),
         "PlayerHeroRemove(Player = 'pl', Hero = 'Mira')", words(91).Str("pl").Str("Mira").Data()},
        {std::make_unique<CScriptActionPlayerKillCountInc>("pl", 30, 2), "PlayerKillCountInc",
         words(109).Str("pl").I32(30).I32(2).Data()},
        {std::make_unique<CScriptActionPlayerKitCreate>("pk_A"), "PlayerKitCreate(PlayerKit = 'pk_A')",
         words(137).Str("pk_A").Data()},
        {std::make_unique<CScriptActionPlayerSwitchPlatform>("pl", "Island", "Dock"), "PlayerSwitchPlatform",
         words(129).Str("pl").Str("Island").Str("Dock").Data()},
        {std::make_unique<CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam>("pl", "two"),
         "PlayerVanishRTSUnitsAndBuildingChangeTeam", words(127).Str("two").Str("pl").Data()},
        {std::make_unique<CScriptActionTransferPlayerkit>("pl", "pk_A"),
         "TransferPlayerKit(Player = 'pl', PlayerKit = 'pk_A')", words(19).Str("pl").Str("pk_A").Data()},
        {std::make_unique<CScriptActionTeamSetCommonSight>("two", 1), "TeamSetCommonSight",
         words(119).Str("two").I32(1).Data()},
        {std::make_unique<CScriptActionPlatformTravelEnable>(1), "PlatformTravelEnable",
         words(104).I32(1).Data()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.action->GetTypeId());
        EXPECT_EQ(ScriptTestText(*c.action), c.text);
        // The expected bytes go through a checksum helper here, so the table shows what is fed
        // instead of bare checksum numbers. A failure then points to a missing, extra or reordered
        // field.
        EXPECT_EQ(ScriptTestCrc(*c.action), ScriptTestCrcOf(c.feed));
    }
}

TEST_F(ScriptActionsPlayerTeamTest, RpgActionsReachTheTaggedPlayerOrClan) {
    CScriptPlayerRpg& rpg = Rpg(Player("pl_Human"));
    rpg.heroes["Mira"] = 1;
    // Empties the log before executing and returns a copy, so each expectation covers a single
    // action.
    const auto run = [&](CScriptAction&& action) {
        log.clear();
        action.Execute();
        return log;
    };
    // Buildings and building upgrades end in the same call and leave the other number at 0:
    // (120,0) for a building, (0,7) for an upgrade.
    EXPECT_EQ(run(CScriptActionPlayerAddBuilding("pl_Human", 120)), Log{"AddToBuildList(120,0)"});
    EXPECT_EQ(run(CScriptActionPlayerAddBuildingUpgrade("pl_Human", 7)), Log{"AddToBuildList(0,7)"});
    EXPECT_EQ(run(CScriptActionPlayerUnitUpgradeAdd("pl_Human", 30)), Log{"AddUnitUpgrade(30)"});
    // Any item type goes on: the RPG data stores types 1 to 3 only, the listeners hear of every gift.
    EXPECT_EQ(run(CScriptActionPlayerGiveItem("pl_Human", 4, 40, 3)),
              (Log{"AddItem(4,40,3,0,0,0,0)", "NotifyItemReceived(4,40,3,0,0,0,0)"}));
    // The generic item is sent as type 2 with item id 0, and the amount 5 becomes the count. The
    // generic id 22 comes before prefix 11 here, unlike the order of the constructor's arguments.
    EXPECT_EQ(run(CScriptActionPlayerGiveItemGeneric("pl_Human", 11, 22, 33, 4, 5)),
              (Log{"AddItem(2,0,5,22,11,33,4)", "NotifyItemReceived(2,0,5,22,11,33,4)"}));
    // Mira is already in the heroes map, so she is not added a second time.
    EXPECT_EQ(run(CScriptActionPlayerHeroAdd("pl_Human", "Mira")), Log{});
    // Tom is unknown and gets added, with 65535 as position, the same number GetHeroPosition gives
    // for a name it lacks.
    EXPECT_EQ(run(CScriptActionPlayerHeroAdd("pl_Human", "Tom")), Log{"HeroAdd(65535,Tom)"});
    // Removing works the other way round: Tom is unknown, so nothing is called, while the known
    // Mira is removed below.
    EXPECT_EQ(run(CScriptActionPlayerHeroRemove("pl_Human", "Tom")), Log{});
    EXPECT_EQ(run(CScriptActionPlayerHeroRemove("pl_Human", "Mira")), Log{"HeroRemove(Mira)"});
    // The 2 arrives as the unit's kind and not as a number of kills, so a single call is logged.
    EXPECT_EQ(run(CScriptActionPlayerKillCountInc("pl_Human", 30, 2)), Log{"IncKillCount(30,2)"});
    // A tag naming no player or clan is ignored.
    EXPECT_EQ(run(CScriptActionPlayerAddBuilding("nobody", 120)), Log{});
    EXPECT_EQ(run(CScriptActionPlayerGiveItem("nobody", 1, 40, 3)), Log{});

    // Five items from two slots of two take those four and stop.
    rpg.backpack = {{3, 2}, {5, 2}};
    // Position 3 gives 2 and leaves 3 to take, position 5 gives 2 and leaves 1, and then there is
    // no position left. The missing item neither undoes the others nor pushes a count below 0.
    CScriptActionPlayerTakeItem("pl_Human", 3, 9, 5).Execute();
    EXPECT_EQ(rpg.backpack, (std::map<std::uint16_t, std::uint16_t>{{3, 0}, {5, 0}}));
    rpg.backpack = {{3, 2}, {5, 4}};
    // Now there is more than enough: position 3 gives its 2, position 5 gives the last 1 of its 4
    // and keeps 3.
    CScriptActionPlayerTakeItem("pl_Human", 3, 9, 3).Execute();
    EXPECT_EQ(rpg.backpack, (std::map<std::uint16_t, std::uint16_t>{{3, 0}, {5, 3}}));
    // Nothing was requested, although two actions named an unknown tag and one found too few
    // items.
    EXPECT_TRUE(boxes.Requests().empty());
}

// The action stores the names of four script variables for prefix, item, suffix and level. Only
// the amount is given as a plain number.
TEST_F(ScriptActionsPlayerTeamTest, TheVariableItemReadsTheFourVariablesWhenItExecutes) {
    Player("pl_Human");
    CScriptMain& host = *CScriptMain::Get();
    host.AddIntVariable("v_Prefix", 11);
    host.AddIntVariable("v_Item", 22);
    // Suffix and level are string variables on purpose: "33" and "12" have to arrive as the
    // numbers 33 and 12, just like the integer variables.
    host.AddStringVariable("v_Suffix", "33");
    host.AddStringVariable("v_Level", "12");
    // 0x10005 is 65541, one more than 16 bits can hold plus the 5 that remains when the upper bits
    // are cut off.
    host.AddIntVariable("v_Wide", 0x10005);
    struct SCase {
        const char* suffix;
        const char* level;
        Log expected;
    };
    // When the suffix or level variable does not exist, the gift is dropped as a whole: neither
    // the item nor the notice is logged.
    const SCase cases[] = {
        {"v_Suffix", "v_Level", {"AddItem(2,0,6,22,11,33,12)", "NotifyItemReceived(2,0,6,22,11,33,12)"}},
        // The level keeps its low 16 bits.
        {"v_Suffix", "v_Wide", {"AddItem(2,0,6,22,11,33,5)", "NotifyItemReceived(2,0,6,22,11,33,5)"}},
        {"v_Missing", "v_Level", {}},
        {"v_Suffix", "v_Missing", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + " " + c.level);
        log.clear();
        CScriptActionPlayerGiveVariableItemGeneric("pl_Human", "v_Prefix", "v_Item", c.suffix, c.level, 6)
            .Execute();
        EXPECT_EQ(log, c.expected);
    }
    // The values are read at each execution, not kept.
    CScriptActionPlayerGiveVariableItemGeneric later("pl_Human", "v_Prefix", "v_Item", "v_Suffix", "v_Level",
                                                     1);
    // Changed between building the action and executing it. The level was 12 when the action was
    // made, so the 7 in the log can only have been read during Execute.
    host.SetVariable("v_Level", "7", "");
    log.clear();
    later.Execute();
    EXPECT_EQ(log, (Log{"AddItem(2,0,1,22,11,33,7)", "NotifyItemReceived(2,0,1,22,11,33,7)"}));
}

TEST_F(ScriptActionsPlayerTeamTest, FractionGameOverPlatformsAndTravel) {
    CGdPlayerBase* player = Player("pl_Human");
    // Starts from 3, which is in neither list below, so a refused change and an accepted one
    // cannot look alike.
    player->SetFraction(3);
    // These values are refused and the player keeps fraction 3. The second list, 1, 2, 8 and 9, is
    // accepted.
    for (const std::int32_t fraction : {4, 5, 0, -1}) {
        CScriptActionPlayerChangeFraction("pl_Human", fraction).Execute();
        EXPECT_EQ(player->GetFraction(), 3u) << fraction;
    }
    Admin().AddTag("", player->GetID());
    CScriptActionPlayerChangeFraction("", 1).Execute();
    EXPECT_EQ(player->GetFraction(), 3u);
    for (const std::int32_t fraction : {1, 2, 8, 9}) {
        CScriptActionPlayerChangeFraction("pl_Human", fraction).Execute();
        EXPECT_EQ(player->GetFraction(), std::uint32_t(fraction));
    }

    // The listener is a local object, so it has to be removed again before the test ends and the
    // player is torn down by the fixture.
    CScriptPlayerEvents events;
    player->AddListener(&events, "test");
    CScriptActionPlayerGameOver over("pl_Human", "lost", "sad");
    over.Execute();
    // The second game over is not reported, because the player's game is over already. The log
    // below therefore holds one OnGameOver, and no map change for the unknown player.
    over.Execute();
    CScriptActionPlayerSwitchPlatform("pl_Human", "Island", "Dock").Execute();
    CScriptActionPlayerSwitchPlatform("nobody", "Island", "Dock").Execute();
    EXPECT_EQ(events.heard, (Log{"OnGameOver(lost,sad)", "OnMapChange(Island,Dock)"}));
    EXPECT_NE(player->IsGameOver(), 0u);
    player->RemoveListener(&events);

    CScriptActionPlatformTravelEnable(1).Execute();
    EXPECT_EQ(CGdRandomGenerator::GetInstance().GetPlatformTravelEnabled(), 1);
    CScriptActionPlatformTravelEnable(0).Execute();
    EXPECT_EQ(CGdRandomGenerator::GetInstance().GetPlatformTravelEnabled(), 0);
    CScriptActionTeamSetCommonSight("two", 1).Execute();
    // An unknown team name must not fall back to some other team, which is why team 1 is checked
    // as well as team 2.
    CScriptActionTeamSetCommonSight("nowhere", 1).Execute();
    EXPECT_EQ(Admin().GetTeamManager().GetCommonSight(2), 1u);
    EXPECT_EQ(Admin().GetTeamManager().GetCommonSight(1), 0u);

    // Only the unclaimed stones of the tag are claimed.
    CGdFigure* holder = NewFigure(kWarriorUnit);
    Admin().AddTag("stone", holder->GetID());
    auto* stone = new CGdAspectTravelStone(*holder);
    // The unknown player has to be tried first: once the stone is claimed, it could no longer show
    // that this action did nothing.
    CScriptActionPlayerAddTravelStone("nobody", "stone").Execute();
    EXPECT_FALSE(stone->IsClaimed());
    CScriptActionPlayerAddTravelStone("pl_Human", "stone").Execute();
    EXPECT_TRUE(stone->IsClaimed());

    // A kit is made once under its name and ends when a player takes it over.
    CScriptActionPlayerKitCreate kit("pk_A");
    kit.Execute();
    CGdEntity* made = Admin().GetEntityByTag("pk_A");
    // Stops the test if there is no kit, as the next check reads its category.
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCategory(), CGdEntity::CATEGORY_PLAYER_KIT);
    // The name is taken by now, so the second execution adds no further kit and the count stays at
    // 1.
    kit.Execute();
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_PLAYER_KIT), 1u);
    // After the transfer the tag names no entity any more. The pointer taken above must not be
    // used from here on.
    CScriptActionTransferPlayerkit("pl_Human", "pk_A").Execute();
    EXPECT_EQ(Admin().GetEntityByTag("pk_A"), nullptr);
    EXPECT_TRUE(boxes.Requests().empty());
}

// Sets up one figure and one building of the player in team 1 and an unowned enemy in team 2, so
// that the change to team 2 turns former enemies into team mates.
TEST_F(ScriptActionsPlayerTeamTest, ChangeTeamMovesThePlayersFiguresAndBuildingsAndDropsTheirHate) {
    CGdPlayerBase* player = Player("pl_Clan", 1);
    CGdFigure* own = NewFigure(kWarriorUnit, 2, player->GetID(), 4, 1);
    CGdFigure* foe = NewFigure(kWarriorUnit, 2, 0, 4, 2);
    CGdBuilding* keep =
        CreateBuilding(CMatVector3(30.0f, 0.0f, 30.0f), 0.0f, kKeep, false, 1, player->GetID(), true, 1);
    // Gives null for an entity without this aspect, hence the two assertions before the aspects
    // are used.
    auto hateOf = [](CGdEntity* entity) {
        return dynamic_cast<CGdAspectHate*>(entity->GetAspect(CGdAspect::TYPE_HATE));
    };
    ASSERT_NE(hateOf(own), nullptr);
    ASSERT_NE(hateOf(foe), nullptr);
    // Hate is entered in both directions because the change has to clear both: what the player's
    // figure feels, and what others feel towards that figure.
    hateOf(own)->AddHateMelee(foe->GetRef());
    hateOf(foe)->AddHateMelee(own->GetRef());

    // An unknown team name changes nothing. This runs first, while the hate and the old team are
    // still there to be seen.
    CScriptActionPlayerChangeTeam("pl_Clan", "nowhere").Execute();
    EXPECT_EQ(player->GetTeam(), 1);
    EXPECT_TRUE(hateOf(own)->HasHate());

    CScriptActionPlayerChangeTeam("pl_Clan", "two").Execute();
    EXPECT_EQ(player->GetTeam(), 2);
    EXPECT_EQ(own->GetTeam(), 2);
    EXPECT_EQ(keep->GetTeam(), 2);
    EXPECT_FALSE(hateOf(own)->HasHate());
    // Asks only about the hate towards the moved figure, which has to be 0 even though the foe
    // itself did not change teams.
    EXPECT_EQ(hateOf(foe)->GetHate(own->GetRef()), 0.0f);
}

// The worker stands for the ordinary figures that vanish, the hero for those that stay. The two
// steps are separate: the figures go in either case, the buildings only change hands if the team
// exists.
TEST_F(ScriptActionsPlayerTeamTest, VanishTakesTheOrdinaryFiguresAndHandsBuildingsOnlyToAKnownTeam) {
    CGdPlayerBase* player = Player("pl_Clan", 1);
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, player->GetID(), CGdFigure::TASK_WORKER, 1);
    CGdFigure* hero = NewFigure(kHeroUnit, 3, player->GetID(), CGdFigure::TASK_HERO, 1);
    // Copied now, because the worker is gone after the first action and its pointer can no longer
    // be asked for the id.
    const std::uint32_t workerId = worker->GetID();
    CGdBuilding* keep =
        CreateBuilding(CMatVector3(30.0f, 0.0f, 30.0f), 0.0f, kKeep, false, 1, player->GetID(), true, 1);
    // Asks the player which keeps it has, apart from what the keep says about its owner. Both
    // sides have to agree after a change of hands.
    const auto keeps = [&] {
        std::set<std::uint32_t> ids;
        player->GetBuildingsOfType(ids, kKeep);
        return ids;
    };
    // Makes sure the player has the keep at the start. Without this the check for an empty set at
    // the end could pass for the wrong reason.
    ASSERT_EQ(keeps(), std::set<std::uint32_t>{keep->GetID()});

    // An unknown team: the figures go, the buildings stay the player's.
    CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam("pl_Clan", "nowhere").Execute();
    EXPECT_FALSE(Admin().Exists(workerId));
    EXPECT_TRUE(Admin().Exists(hero->GetID()));
    EXPECT_EQ(keep->GetOwnerID(), player->GetID());
    EXPECT_EQ(keep->GetTeam(), 1);
    EXPECT_EQ(keeps(), std::set<std::uint32_t>{keep->GetID()});

    CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam("pl_Clan", "two").Execute();
    // The keep goes to team 2 without a new owner, so its owner id becomes 0 and the player's own
    // set loses it.
    EXPECT_EQ(keep->GetOwnerID(), 0u);
    EXPECT_EQ(keep->GetTeam(), 2);
    EXPECT_TRUE(keeps().empty());
    EXPECT_TRUE(Admin().Exists(hero->GetID()));
}

// Runs a constructor call in Lua for each AI and player class and compares type id and saved
// record with handwritten ones. This shows that Lua arguments reach the right fields, even where
// the record has another order.
TEST_F(ScriptActionsPlayerTeamTest, LuaBuildsEveryClassOfBothFamilies) {
    CScriptTestLua lua;
    struct SCase {
        const char* code;
        std::uint32_t typeId;
        std::string saved;  // the record after the base part
    };
    // The first byte of each saved part is the class version. Numbers are fitted to the field: 2.7
    // becomes 2, -1.5 becomes -1, and an amount of 70000 becomes 70000 - 65536 = 4464.
    const SCase cases[] = {
        {"CScriptActionActivateClan('c')", 18, FmtBlobWriter().U8(0).Str("c").Data()},
        {"CScriptActionAiDeActivateClan('c')", 96, FmtBlobWriter().U8(0).Str("c").Data()},
        {"CScriptActionAiClearEnemyList('c')", 64, FmtBlobWriter().U8(0).Str("c").Data()},
        {"CScriptActionAiFullTechtree('c')", 97, FmtBlobWriter().U8(0).Str("c").Data()},
        {"CScriptActionAiAddEnemy('c', 'e')", 66, FmtBlobWriter().U8(0).Str("c").Str("e").Data()},
        {"CScriptActionAiRemoveEnemy('c', 'e')", 65, FmtBlobWriter().U8(0).Str("c").Str("e").Data()},
        {"CScriptActionAiAddToTechtree('c', 1, 2)", 98, FmtBlobWriter().U8(0).Str("c").I32(1).I32(2).Data()},
        {"CScriptActionAiSetClanParameterGeneric('c', 5, 1)", 67,
         FmtBlobWriter().U8(0).Str("c").I32(5).I32(1).Data()},
        {"CScriptActionAiSetClanParameterAttackFrequency('c', 3)", 68,
         FmtBlobWriter().U8(0).Str("c").I32(3).Data()},
        {"CScriptActionAiSetClanParameterTroupsize('c', 3)", 69,
         FmtBlobWriter().U8(0).Str("c").I32(3).Data()},
        {"CScriptActionAiSetClanParameterMilitaryOffensive('c', 3)", 70,
         FmtBlobWriter().U8(0).Str("c").I32(3).Data()},
        {"CScriptActionAiSetClanParameterConstructionOffensive('c', 3)", 71,
         FmtBlobWriter().U8(0).Str("c").I32(3).Data()},
        // Numbers truncate toward zero.
        {"CScriptActionAiSetClanParameterLevel('c', 2.7)", 72, FmtBlobWriter().U8(0).Str("c").I32(2).Data()},
        {"CScriptActionAiSetClanParameterLevel('c', -1.5)", 72,
         FmtBlobWriter().U8(0).Str("c").I32(-1).Data()},
        {"CScriptActionPlayerAddBuilding('p', 120)", 62, FmtBlobWriter().U8(0).Str("p").I32(120).Data()},
        {"CScriptActionPlayerAddBuildingUpgrade('p', 7)", 63, FmtBlobWriter().U8(0).Str("p").I32(7).Data()},
        {"CScriptActionPlayerUnitUpgradeAdd('p', 30)", 144, FmtBlobWriter().U8(0).Str("p").I32(30).Data()},
        {"CScriptActionPlayerAddTravelStone('p', 's')", 103, FmtBlobWriter().U8(0).Str("s").Str("p").Data()},
        {"CScriptActionPlayerChangeFraction('p', 9)", 159, FmtBlobWriter().U8(1).Str("p").I32(9).Data()},
        {"CScriptActionPlayerChangeTeam('p', 't')", 57, FmtBlobWriter().U8(0).Str("p").Str("t").Data()},
        {"CScriptActionPlayerGameOver('p')", 74, FmtBlobWriter().U8(2).Str("p").Str("").Str("").Data()},
        {"CScriptActionPlayerGameOver('p', 'a', 'b')", 74,
         FmtBlobWriter().U8(2).Str("p").Str("a").Str("b").Data()},
        // The amount keeps its low 16 bits.
        {"CScriptActionPlayerGiveItem('p', CScriptActionPlayerGiveItem.Misc, 40, 70000)", 34,
         FmtBlobWriter().U8(0).Str("p").I32(3).I32(40).U16(4464).Data()},
        {"CScriptActionPlayerTakeItem('p', 1, 40, 5)", 35,
         FmtBlobWriter().U8(0).Str("p").I32(1).I32(40).U16(5).Data()},
        {"CScriptActionPlayerGiveItemGeneric('p', 11, 22, 33, 4, 5)", 123,
         FmtBlobWriter().U8(1).Str("p").U32(11).U32(33).U16(4).U16(5).U32(22).Data()},
        {"CScriptActionPlayerGiveVariableItemGeneric('p', 'a', 'b', 'c', 'd', 2)", 136,
         FmtBlobWriter().U8(0).Str("p").Str("a").Str("b").Str("c").Str("d").U16(2).Data()},
        {"CScriptActionPlayerHeroAdd('p', 'h')", 76, FmtBlobWriter().U8(0).Str("p").Str("h").Data()},
        {"CScriptActionPlayerHeroRemove('p', 'h')", 91, FmtBlobWriter().U8(0).Str("p").Str("h").Data()},
        {"CScriptActionPlayerKillCountInc('p', 30, 2)", 109,
         FmtBlobWriter().U8(0).Str("p").I32(30).I32(2).Data()},
        {"CScriptActionPlayerKitCreate('k')", 137, FmtBlobWriter().U8(0).Str("k").Data()},
        {"CScriptActionPlayerSwitchPlatform('p', 'a', 'b')", 129,
         FmtBlobWriter().U8(0).Str("p").Str("a").Str("b").Data()},
        {"CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam('p', 't')", 127,
         FmtBlobWriter().U8(0).Str("t").Str("p").Data()},
        {"CScriptActionTransferPlayerkit('p', 'k')", 19, FmtBlobWriter().U8(0).Str("p").Str("k").Data()},
        {"CScriptActionTeamSetCommonSight('t', 1)", 119, FmtBlobWriter().U8(0).Str("t").I32(1).Data()},
        {"CScriptActionPlatformTravelEnable(1)", 104, FmtBlobWriter().U8(0).I32(1).Data()},
    };
    for (const SCase& c : cases) {
        CScriptAction& action = lua.Made(c.code);
        EXPECT_EQ(action.GetTypeId(), c.typeId) << c.code;
        // An action fresh from Lua has been given no state machine id, so its base part is five
        // zero bytes, unlike the head with 7 used in the tests above.
        EXPECT_EQ(ScriptTestSaved(action), FmtBlobWriter().U8(0).U32(0).Bytes(c.saved).Data()) << c.code;
    }
    // Copies the item type constants into Lua globals, so that the loop below can fetch them by
    // name from C++.
    lua.Lua().RunString(
        "e, g, m = CScriptActionPlayerGiveItem.Equipment, CScriptActionPlayerGiveItem.Generic, "
        "CScriptActionPlayerGiveItem.Misc");
    for (const auto& [name, value] : {std::pair<const char*, double>{"e", 1}, {"g", 2}, {"m", 3}}) {
        lua_getglobal(lua.State(), name);
        EXPECT_EQ(lua_tonumber(lua.State(), -1), value) << name;
        // lua_getglobal pushes one value per pass, so one is taken off again to keep the Lua stack
        // level.
        lua_pop(lua.State(), 1);
    }
    // Argument kinds match exactly.
    EXPECT_THROW(lua.Lua().RunString("x = CScriptActionPlayerGameOver('p', 'a')"), CLuaException);
    // Lua itself would turn the string '2' into a number in arithmetic. The constructor does not
    // and raises an error instead.
    EXPECT_THROW(lua.Lua().RunString("x = CScriptActionAiSetClanParameterLevel('c', '2')"), CLuaException);
    EXPECT_THROW(lua.Lua().RunString("x = CScriptActionPlatformTravelEnable()"), CLuaException);
}
