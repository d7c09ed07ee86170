/*
 * Checks how a player is read from save games and maps, written back, checksummed, dumped and
 * watched by listeners. Most tests fill a TestPlayerRecord, turn it into bytes and let a
 * PlayerWorld read them through the entity factory, then compare getters or saved bytes with the
 * record. Mode 2 means a save game and mode 1 a map. A player lives until its world is cleared, so
 * a test that reads the same id twice calls Clear in between and takes a new pointer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtChunkFile.h"
#include "GdIdAdministration.h"
#include "GdIdAdministrationListener.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdMain.h"
#include "GdPlayerTestKit.h"
#include "GdTarget.h"
#include "TestResDatabaseFixture.h"

namespace {
// A record with a value in every field.
TestPlayerRecord FullRecord() {
    TestPlayerRecord r;
    r.id = 77;
    r.started = 1;
    r.globalPlayer = 3;
    r.type = 1;
    r.state = 1;
    r.goods = {{2, 500, 0}, {5, 70, 2}};
    r.avatar = {11, 120, 60, 130};
    // Every slot gets its own values, so a swapped slot or field shows up: position 6 holds 26, 6,
    // 12, 18.
    for (uint32_t p = 0; p < 7; ++p) r.heroes[p] = {20 + p, p, 2 * p, 3 * p};
    r.warriorCount = 12;
    r.workerCount = 9;
    r.specialUnitCount = 2;
    r.warriorQueue = 3;
    r.workerQueue = 1;
    r.warriorLimit = 40;
    r.workerLimit = 60;
    r.flags = 1;
    r.team = 4;
    r.teamPosition = 2;
    r.color = 6;
    r.fraction = 3;
    r.titanActive = 1;
    r.gameOver = 0;
    r.gameWon = 0;
    r.partyFollow = 1;
    r.buildings = {{17, {40, 41}}, {23, {}}};
    r.upgrades = {28, 30};
    r.unitUpgrades = {{31, 0}};  // only started: no database needed
    r.rpgValue = 9;
    r.rpgLevel = 12;
    r.wasd = -1;
    return r;
}

// As a member, the world is built after the database fixture and torn down before it. Tests that
// look up upgrade records or count message boxes use this class; the others make a local
// PlayerWorld.
class PlayerRecordTest : public ResDatabaseTest {
protected:
    PlayerWorld world;
};

// Implements both player interfaces and writes its calls to a log that several listeners share, so
// one vector shows the order across them. The log is held by reference and must outlive the
// listener. Set player before turning removeOnGameOver on, because the callback then uses it.
struct RecordingPlayerListener : CGdPlayerBaseListener, CGdPlayerListener {
    RecordingPlayerListener(std::string listenerName, std::vector<std::string>& events)
        : name(std::move(listenerName)), log(events) {}
    void OnGameOver(CGdPlayerBase*, const std::string& text1, const std::string& text2) override {
        log.push_back(name + " over " + text1 + "/" + text2);
        // Changes the list from inside the callback, which works only if the player does not walk
        // the live list while it notifies.
        if (removeOnGameOver) player->RemoveListener(static_cast<CGdPlayerBaseListener*>(this));
    }
    void OnPlayerBaseDestroy(CGdPlayerBase*) override { log.push_back(name + " base destroy"); }
    void OnPlayerDestroy(CGdPlayer*) override { log.push_back(name + " player destroy"); }
    void OnEntityDestroyed(CGdEntity*) override { log.push_back(name + " entity destroyed"); }
    std::string name;
    std::vector<std::string>& log;
    CGdPlayer* player = nullptr;
    bool removeOnGameOver = false;
};

std::string SaveMap(CGdMain& main) {
    CBaseMemoryStreamOutput file;
    {
        // The inner scope destroys the writer before the bytes are taken, so nothing it writes on
        // closing is missed.
        CCnkFileOutput writer(&file, 1, 1, false);
        main.Save(writer, 1);
    }
    return Bytes(file);
}
}  // namespace

// Versions 7, 8 and 9 all load, but saving writes version 9. Versions 8 and 7 carry no special
// unit count, so it is 0 after reading. Version 7 also leaves the unit type maps empty, although
// upgrade 30 is finished.
TEST_F(PlayerRecordTest, SaveGameVersionsAreReadAndWrittenBackAsNine) {
    GameData("base", PlayerUpgradeTables());
    // Drops boxes recorded while the tables load, so the final check covers only the reads.
    boxes.Clear();
    struct Case {
        uint8_t version;
        uint16_t specialUnitCount;  // as read
        bool mapsRebuilt;
    };
    for (const Case& c : {Case{9, 2, true}, Case{8, 0, true}, Case{7, 0, false}}) {
        SCOPED_TRACE(int(c.version));
        // Each round reads id 77 again, so the previous player has to go first.
        world.Clear();
        TestPlayerRecord record = FullRecord();
        record.unitUpgrades = {{30, 1}, {31, 0}};
        CGdPlayer* player = world.ReadPlayer(record, c.version);

        EXPECT_EQ(player->GetID(), 77u);
        EXPECT_EQ(player->GetGlobalPlayer(), 3u);
        EXPECT_EQ(player->GetTeam(), 4);
        EXPECT_EQ(player->GetFraction(), 3u);
        EXPECT_EQ(player->GetWASDDesync(), -1);
        EXPECT_EQ(player->GetHeroFigure(6), 26u);
        ASSERT_NE(player->GetRPGData(), nullptr);
        EXPECT_EQ(player->GetRPGData()->GetAvatarLevel(), 12);
        // Finished upgrade 30 maps 8 to 18; the started one (31) does not count.
        using Map = std::map<uint32_t, uint32_t>;
        EXPECT_EQ(player->GetUnitTypeReplacement(), (c.mapsRebuilt ? Map{{8, 18}} : Map{}));
        EXPECT_EQ(player->GetUnitTypeOrigin(), (c.mapsRebuilt ? Map{{18, 8}} : Map{}));

        // Only this count may differ from the input, so the remaining fields are covered by
        // comparing whole records in their version 9 form.
        record.specialUnitCount = c.specialUnitCount;
        EXPECT_EQ(Saved(*player, 2), record.Write(9));
    }
    EXPECT_TRUE(Messages().empty());
}

// For goods and unit upgrades the first entry wins: good 4 stays at 10 with status 0, and upgrade
// 30 stays started although a finished entry follows. Buildings are merged instead: the second
// entry for type 17 adds id 42 to the set.
TEST_F(PlayerRecordTest, RepeatedKeysKeepTheirFirstValue) {
    TestPlayerRecord record;
    record.goods = {{4, 10, 0}, {4, 99, 2}};
    record.buildings = {{17, {40, 40, 41}}, {17, {42}}};
    record.upgrades = {28, 28};
    record.unitUpgrades = {{30, 0}, {30, 1}};
    CGdPlayer* player = world.ReadPlayer(record);

    ASSERT_EQ(player->GetGoods().size(), 1u);
    EXPECT_EQ(player->GetGoods().at(4).Amount, 10u);
    EXPECT_EQ(player->GetGoods().at(4).Status, 0);
    EXPECT_EQ(player->GetBuildingList(), (std::map<uint16_t, std::set<uint32_t>>{{17, {40, 41, 42}}}));
    EXPECT_EQ(player->GetBuildingUpgradeList(), std::set<uint32_t>{28});
    EXPECT_EQ(player->GetUnitUpgradeList(), (std::map<uint32_t, uint32_t>{{30, 0}}));
    // Nothing finished: no record was looked up.
    EXPECT_TRUE(player->GetUnitTypeReplacement().empty());
    EXPECT_TRUE(Messages().empty());
}

TEST(GdPlayer, WrongRecordsAreRefused) {
    TestPlayerRecord record;
    TestPlayerRecord newerPlayer;
    // Write adds the desync value for player version 1 only, so this record ends at the version
    // byte and the reader has to refuse on that byte alone.
    newerPlayer.playerVersion = 2;
    struct Case {
        const char* name;
        std::string bytes;
        bool readRPG;
        std::string error;
    };
    const Case cases[] = {
        {"base version 6", record.Write(6), true, "CGdPlayerBase::CGdPlayerBase: savegame: wrong version!"},
        {"base version 10", record.Write(10), true, "CGdPlayerBase::CGdPlayerBase: savegame: wrong version!"},
        {"player version 2", newerPlayer.Write(9), true, "CGdPlayer::CGdPlayer: savegame: wrong version!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerWorld world(c.readRPG);
        EXPECT_EQ(ErrorOf([&] { world.Read<CGdPlayer>(c.bytes, 2); }), c.error);
        // The player version is read after the base part is complete, so a zero count also shows
        // that a half-built player does not stay registered.
        EXPECT_EQ(world.Admin().GetCategoryCount(CGdEntity::CATEGORY_PLAYER), 0u);
    }
    // Without an RPG data reader installed a save-game player cannot be read at all.
    PlayerWorld world(false);
    // The exception type is part of the check: only a logic_error is accepted here, while another
    // exception would escape and fail the test.
    try {
        world.Read<CGdPlayer>(record.Write(9), 2);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "no RPG data service is installed");
    }
    EXPECT_EQ(world.Admin().GetCategoryCount(CGdEntity::CATEGORY_PLAYER), 0u);
}

// A map record stops after the entity part, so the player's own fields keep their zero defaults
// and there is no RPG data. Such a player can be saved in map mode, but save-game mode throws.
TEST(GdPlayer, MapPlayerHasTheEntityPartOnly) {
    PlayerWorld world;
    CGdPlayer* player = world.ReadMapPlayer();
    EXPECT_EQ(player->GetRPGData(), nullptr);
    EXPECT_EQ(player->GetPlayerValue(), 0);
    EXPECT_EQ(player->GetGlobalPlayer(), 0u);
    EXPECT_EQ(player->GetWASDDesync(), 0);
    EXPECT_TRUE(player->GetGoods().empty());
    EXPECT_EQ(Saved(*player, 1), MapPlayerRecord());
    // Its save-game record would lack the RPG data the reader expects.
    EXPECT_EQ(ErrorOf([&] { Saved(*player, 2); }),
              "CGdPlayerBase::Save: savegame: the player has no RPG data");

    CGdTarget target;
    player->FillTarget(target);
    EXPECT_EQ(target.Ref, player->GetRef());
    EXPECT_EQ(target.Ref.Category, 7u);
    EXPECT_EQ(target.X, 0.0f);
    EXPECT_EQ(target.Y, 0.0f);
}

// Compares the complete text, so adding, moving or renaming a dumped field needs a change here.
// The special unit count does not appear in the dump.
TEST(GdPlayer, DumpShowsEveryFieldAndTheWholeChecksum) {
    PlayerWorld world;
    TestPlayerRecord record;
    record.id = 5;
    record.globalPlayer = 2;
    record.type = 1;
    record.avatar = {11, 12, 13, 14};
    record.heroes[3] = {30, 31, 32, 33};
    record.buildings = {{17, {40, 41}}};
    record.upgrades = {28};
    record.unitUpgrades = {{31, 0}};
    record.gameOver = 1;
    record.rpgValue = 4;
    record.rpgLevel = 7;
    CGdPlayer* player = world.ReadPlayer(record);
    // The cheat value has no place in the record, so it is set after reading.
    player->SetManaCheat(1);

    CBaseChecksum32 crc;
    player->Crc(crc);
    const std::string crcLine = "Crc: " + std::to_string(crc.GetRegister()) + "\n";
    CBaseStringTextOutput entity;
    // The qualified call bypasses the override and gives the entity section alone, which is then
    // embedded in the expected text.
    player->CGdEntity::DebugDump(entity);
    std::string heroes;
    for (int p = 0; p < 7; ++p) {
        heroes +=
            "HeroFigure (Pos, Figure, DeathStep, DeathStepPrevious, ResurrectStep): " + std::to_string(p) +
            (p == 3 ? ", 30, 31, 32, 33\n" : ", 0, 0, 0, 0\n");
    }
    const std::string expected =
        "# CGdPlayer #\n" + crcLine + "# CGdPlayerBase #\n" + crcLine + entity.GetText() +
        "GlobalPlayer: 2\nType: 1\nState: 0\n"
        "AvatarFigure: 11\nAvatarDeathStep: 12\nAvatarDeathStepPrevious: 13\nAvatarResurrecStep: 14\n" +
        heroes +
        "WarriorCount: 0\nWorkerCount: 0\nWarriorCountQueue: 0\nWorkerCountQueue: 0\nWarriorLimit: 0\n"
        "WorkerLimit: 0\nFlags: 0\nTeam: 0\nTeamPosition: 0\nColor: 0\nFraction: 0\nTitanActive: 0\n"
        "CurrentLootTarget: 0\nGameOver: 1\nGameWon: 0\nPartyFollow: 0\n"
        "BuildingListSize: 1\nBuildingType: 17\nBuildingID: 40\nBuildingID: 41\n"
        "BuildingUpgradeListSize: 1\nUpgradeID: 28\n"
        "UnitUpgradeListSize: 1\nUpgradeID: 31\nUpgradeDone: 0\n"
        "ManaCheat : 1\nRPG: 4, 7\n# \\CGdPlayerBase #\nWASDDesync: 0\n# \\CGdPlayer #\n";
    EXPECT_EQ(Dump(*player), expected);

    // The checksum is the most derived one: WASDDesync changes both lines.
    player->SetWASDDesync(1);
    CBaseChecksum32 after;
    player->Crc(after);
    EXPECT_NE(after.GetRegister(), crc.GetRegister());
    const std::string dump = Dump(*player);
    const std::string afterLine = "Crc: " + std::to_string(after.GetRegister()) + "\n";
    // The checksum line must start right after the first line break, directly below the CGdPlayer
    // heading.
    EXPECT_EQ(dump.find(afterLine), dump.find("\n") + 1);
    EXPECT_NE(dump.find("# CGdPlayerBase #\n" + afterLine), std::string::npos);
}

// Builds the expected feed by hand and compares checksums, so field order and width both matter.
// List sizes are left out, unlike in the record, and so are the started value and the special unit
// count.
TEST(GdPlayer, CrcFeedsFieldsInRecordOrderWithoutCounts) {
    PlayerWorld world;
    TestPlayerRecord record = FullRecord();
    CGdPlayer* player = world.ReadPlayer(record);
    player->SetCurrentLootTarget(500);
    player->SetManaCheat(7);

    CBaseMemoryStreamOutput entity;
    player->CGdEntity::Crc(entity);
    FmtBlobWriter w;
    w.Bytes(Bytes(entity)).U32(3).U8(1).U8(1);
    // The good's key is fed as 32 bits, although the record stores it in 8.
    w.U32(2).U32(500).U8(0).U32(5).U32(70).U8(2);
    for (uint32_t v : record.avatar) w.U32(v);
    for (const auto& hero : record.heroes)
        for (uint32_t v : hero) w.U32(v);
    w.U16(12).U16(9).U16(3).U16(1).U16(40).U16(60);
    w.U8(1).U8(4).U8(2).U8(6).U8(3);
    // Titan flag, loot target, game over, game won and party follow, in this order; the 500 is the
    // value set above.
    w.U32(1).U32(500).U32(0).U32(0).U32(1);
    // Type 23 has no buildings but still feeds its type, so an empty entry changes the checksum.
    w.U16(17).U32(40).U32(41).U16(23);
    w.U32(28).U32(30);
    w.U32(31).U32(0);
    w.U32(7);
    w.U8(9).U16(12);  // the RPG data's feed
    w.I32(-1);        // WASDDesync
    CBaseChecksum32 crc;
    player->Crc(crc);
    EXPECT_EQ(crc.GetRegister(),
              CBaseChecksum32(w.Data().data(), uint32_t(w.Data().size()), 0).GetRegister());
}

// Trigger returns 1 for both keys, but only key 25 leaves an event behind. It schedules itself
// again 20 steps ahead, and stops doing so once the game is won.
TEST(GdPlayer, PeriodicCheckStaysScheduledWhileThePlayerIsInPlay) {
    PlayerWorld world;
    TestPlayerRecord record;
    CGdPlayer* player = world.ReadPlayer(record);
    EXPECT_EQ(player->Trigger(3), 1);
    EXPECT_EQ(player->Trigger(25), 1);
    // The entity part now carries one event: 20 steps ahead, key 25.
    std::string expected = record.Write(9);
    // The bytes before offset 17 are category 4, zero field 4, version 1, id 4 and two empty
    // 16-bit counts. The three replaced bytes are a 1 and the event count 0; the new text keeps
    // the 1, sets the count to 1 and appends the event.
    expected.replace(17, 3, FmtBlobWriter().U8(1).U16(1).U32(20).U8(25).Data());
    EXPECT_EQ(Saved(*player, 2), expected);

    world.Clear();
    record.gameWon = 1;
    player = world.ReadPlayer(record);
    player->Trigger(25);
    EXPECT_EQ(Saved(*player, 2), record.Write(9));
}

// There are seven hero slots, 0 to 6. Reading past them gives 0 and writing past them changes
// nothing, which the unchanged save bytes prove for the whole player and not just for the hero
// slots.
TEST(GdPlayer, HeroPositionsPastSixAreIgnored) {
    PlayerWorld world;
    CGdPlayer* player = world.ReadPlayer(FullRecord());
    const std::string before = Saved(*player, 2);
    EXPECT_EQ(player->GetHeroFigure(7), 0u);
    EXPECT_EQ(player->GetHeroFigure(0xFFFF), 0u);
    player->SetHeroFigure(7, 99);
    player->SetHeroFigure(0xFFFF, 99);
    EXPECT_EQ(Saved(*player, 2), before);
    player->SetHeroFigure(6, 99);
    EXPECT_EQ(player->GetHeroFigure(6), 99u);
}

// Listener a removes itself during the first call, yet b is still told. The second call reaches b
// alone, and it is sent although the game is already over. Listener c joined through the other
// interface and gets no game-over call.
TEST(GdPlayer, ListenersAreToldOverACopy) {
    PlayerWorld world;
    std::vector<std::string> log;
    RecordingPlayerListener a("a", log), b("b", log), c("c", log);
    CGdPlayer* player = world.ReadPlayer(FullRecord());
    for (RecordingPlayerListener* l : {&a, &b}) {
        // The cast chooses the interface, and with it the list the listener joins besides the
        // entity's own.
        l->player = player;
        player->AddListener(static_cast<CGdPlayerBaseListener*>(l), "base");
    }
    player->AddListener(static_cast<CGdPlayerListener*>(&c), "ui");
    a.removeOnGameOver = true;

    player->SetGameOver("Avatar and Surian", "Dead");
    EXPECT_EQ(player->IsGameOver(), 1u);
    player->SetGameOver("", "");
    EXPECT_EQ(log, (std::vector<std::string>{"a over Avatar and Surian/Dead", "b over Avatar and Surian/Dead",
                                             "b over /"}));
    // Removing took `a` out of the entity's list too.
    EXPECT_EQ(player->GetListeners().Size(), 2u);
    EXPECT_EQ(player->GetPlayerBaseListeners().Size(), 1u);

    log.clear();
    world.Clear();
    // Destruction runs from the most derived class down: the player's list first, then the base's,
    // then the entity's, where b and c follow in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"c player destroy", "b base destroy", "b entity destroyed",
                                             "c entity destroyed"}));
}

// The record itself holds no trace of the listeners; their links go through the saver into a
// separate chunk file. Loading joins the two again by the sink names, so both sides must use the
// same names.
TEST(GdPlayer, ListenerLinksTravelInSaveGames) {
    std::vector<std::string> log;
    RecordingPlayerListener base("base", log), ui("ui", log);
    auto* baseSink = static_cast<CGdPlayerBaseListener*>(&base);
    auto* uiSink = static_cast<CGdPlayerListener*>(&ui);
    PlayerWorld world;
    CBaseMemoryStreamOutput file;
    std::string record;
    {
        CGdPlayer* player = world.ReadPlayer(FullRecord());
        player->AddListener(baseSink, "base");
        player->AddListener(uiSink, "ui");
        CCnkFileOutput writer(&file, 0, 0, false);
        CGdListenerLoadSaveSave saver;
        CBaseMemoryStreamOutput out;
        player->Save(out, 2, &saver);
        record = Bytes(out);
        saver.SaveSinkInfo(baseSink, "base");
        saver.SaveSinkInfo(uiSink, "ui");
        // The entity's list, the player base's, the player's; then the two sinks.
        EXPECT_EQ(Bytes(saver.GetIdStream()), FmtBlobWriter().U32(1).U32(2).U32(3).U32(1).U32(2).Data());
        saver.AllEntitiesSaved(writer);
        // With both listeners taken out and the player cleared, the links checked below can only
        // come from the file.
        player->RemoveListener(baseSink);
        player->RemoveListener(uiSink);
    }
    EXPECT_EQ(record, FullRecord().Write(9));
    world.Clear();

    const std::string bytes = Bytes(file);
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                         "t");
    CGdListenerLoadSaveLoad loader(reader);
    CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
    auto* player = dynamic_cast<CGdPlayer*>(IGdEntityFactory::Get().CreateFromStream(in, 2, &loader, false));
    ASSERT_NE(player, nullptr);
    // Both sinks have to be announced before AllEntitiesLoaded, which connects them to the lists
    // of the player read above.
    loader.LoadSinkInfo(baseSink, "base");
    loader.LoadSinkInfo(uiSink, "ui");
    loader.AllEntitiesLoaded();
    EXPECT_EQ(player->GetListeners().Size(), 2u);
    ASSERT_EQ(player->GetPlayerBaseListeners().Size(), 1u);
    EXPECT_EQ(player->GetPlayerBaseListeners().GetEntries()[0].listener, baseSink);
    ASSERT_EQ(player->GetPlayerListeners().Size(), 1u);
    EXPECT_EQ(player->GetPlayerListeners().GetEntries()[0].listener, uiSink);
    player->RemoveListener(baseSink);
    player->RemoveListener(uiSink);
}

// The listener receives the entity after the change together with the team it had before: player
// 77 came from team 4. It is removed before the world goes away.
TEST(GdPlayer, SetTeamTellsTheAdministration) {
    struct TeamListener : CGdIdAdministrationListener {
        void OnTeamChange(CGdEntity* entity, uint32_t previous) override {
            changes.push_back({entity->GetID(), previous});
        }
        std::vector<std::pair<uint32_t, uint32_t>> changes;
    } listener;
    PlayerWorld world;
    CGdPlayer* player = world.ReadPlayer(FullRecord());
    world.Admin().AddListener(&listener, "test");
    player->SetTeam(9);
    world.Admin().RemoveListener(&listener);
    EXPECT_EQ(player->GetTeam(), 9);
    EXPECT_EQ(listener.changes, (std::vector<std::pair<uint32_t, uint32_t>>{{77, 4}}));
}

// Type 2 is passed over, so the computer's 9 never counts and the result is 0 until a player of
// type 1 exists. Then its RPG value, 5, is returned.
TEST(GdPlayer, FirstHumanPlayerGivesTheLootRollValue) {
    PlayerWorld world;
    TestPlayerRecord computer;
    computer.id = 10;
    computer.type = 2;
    computer.rpgValue = 9;
    TestPlayerRecord human;
    human.id = 11;
    human.type = 1;
    human.rpgValue = 5;
    world.ReadPlayer(computer);
    EXPECT_EQ(world.Admin().GetFirstHumanPlayerValue(), 0);
    world.ReadPlayer(human);
    EXPECT_EQ(world.Admin().GetFirstHumanPlayerValue(), 5);

    // A human player from a map has no RPG data: 0, and the walk stops there.
    world.Clear();
    // The map player is read first, so it comes before the human with value 5; getting 0 shows
    // that the search does not go on to the next player.
    world.ReadMapPlayer();
    world.ReadPlayer(human);
    EXPECT_EQ(world.Admin().GetFirstHumanPlayerValue(), 0);
}

// Saves two map players, loads the file into a new main object and saves again; the two files must
// match byte for byte.
TEST(GdPlayer, MapWithPlayersRoundTripsUnchanged) {
    TestMessageBoxRecorder boxes;
    std::string first, second;
    {
        CGdMain main(64, 64);
        PlayerWorld world;
        world.ReadMapPlayer();
        world.ReadMapPlayer();
        first = SaveMap(main);
        // Empties the administration, so the count of 2 after loading comes from the file alone.
        world.Admin().Clear();
    }
    {
        auto file = std::make_unique<CCnkFileInput>(
            std::make_unique<CBaseMemoryStreamInput>(first.data(), uint32_t(first.size()), true),
            "maps\\p.map");
        // No PlayerWorld exists in this block, so no RPG reader is installed; map players load
        // without one.
        CGdMain main(*file, 1, 1, nullptr, 0x1234);
        EXPECT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(CGdEntity::CATEGORY_PLAYER), 2u);
        second = SaveMap(main);
    }
    EXPECT_EQ(second, first);
    for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(first).chunks) {
        // The chunk holds the two 11-byte records back to back, with no count in front.
        if (chunk.id == 1013) {
            EXPECT_EQ(chunk.payload, MapPlayerRecord() + MapPlayerRecord());
        }
    }
}
