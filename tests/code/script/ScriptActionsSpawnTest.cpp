/*
 * Checks the script actions that spawn figures, avatars, heroes and a main building, at each stage
 * an action passes through: building in C++ or Lua, saving to bytes, loading old and new records,
 * checksum and text, and finally Execute in a small test world. The record tests write their bytes
 * by hand, so a changed field order or version rule shows up as a mismatch. The Execute tests run
 * an action and then look for its result in the shared id administration, by tag, owner or figure
 * count. Two fixtures prepare that world: one with teams, players and the script host, the other
 * with building footprints for the headquarters. Both install pointers to objects of their own as
 * global readers or rules, so the order in SetUp and TearDown matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "GdAspect.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdBuildingFootprintTestKit.h"
#include "GdCommandsScript.h"
#include "GdFigureListener.h"
#include "GdIdAdministrationListener.h"
#include "GdPathWorldTestKit.h"
#include "GdPlayerTestKit.h"
#include "LuaException.h"
#include "ScriptActionLoaders.h"
#include "ScriptActionsSpawn.h"
#include "ScriptMain.h"
#include "ScriptTestKit.h"
#include "ScriptTestLua.h"
#include "TestMessageBox.h"

namespace {

// State machine id that the hand-built records carry and that the round-trip test sets on its
// actions before saving them.
constexpr std::uint32_t kSpawnMachine = 0x0A0B0C0Du;

// The spawn word every new figure is created with, in creation order.
class CScriptSpawnWordProbe : public CGdIdAdministrationListener, public CGdFigureListener {
public:
    // Attaches the probe to a figure as soon as the entity exists, so that the later creation
    // callback reaches it. Other entities, such as players or kits, fail the cast and are passed
    // over.
    void OnEntityCreate(CGdEntity* entity) override {
        if (auto* figure = dynamic_cast<CGdFigure*>(entity)) figure->AddListener(this, "probe");
    }
    std::uint32_t OnFigureCreated(CGdFigure*, std::uint32_t, std::uint32_t word) override {
        words.push_back(word);
        return 0;
    }
    std::vector<std::uint32_t> words;
};

// A world with free ground, teams "red" (4) and "blue" (5), players with RPG data and a script host.
class ScriptActionsSpawnTest : public PathWorldFigureTest {
protected:
    // The RPG reader must stand before a test reads a saved player, and the script host before a
    // test adds unit information to it. The console is cleared last, so lines logged during the
    // setup cannot turn up in ScriptWarnings.
    void SetUp() override {
        PathWorldFigureTest::SetUp();
        IGdRPGDataReader::Set(&rpgReader);
        for (const auto& [name, id] : {std::pair<const char*, std::uint8_t>{"red", 4}, {"blue", 5}}) {
            CGdTeamManager::STeamRecord team;
            team.id = id;
            Admin().GetTeamManager().AddTeam(name, team);
        }
        CScriptMain::Create();
        Admin().AddListener(&probe, "probe");
        CDbgLogger::GetInstance().ClearConsole();
    }
    // The probe and the reader are members of the fixture, so the administration and the global
    // reader pointer must let go of them before the fixture dies. The world is cleared while the
    // reader is still set; the pointer is reset after that.
    void TearDown() override {
        Admin().RemoveListener(&probe);
        CScriptMain::Destroy();
        Admin().Clear();
        IGdRPGDataReader::Set(nullptr);
        PathWorldFigureTest::TearDown();
    }
    // A save-game player with RPG data (avatar level `level`) of the team, tagged.
    CGdPlayerBase* Player(const std::string& tag, std::uint16_t level, std::uint8_t team = 5) {
        TestPlayerRecord record;
        // Ids count up from 1000, so a test can read several players without two of them sharing
        // an id.
        record.id = nextPlayerId++;
        record.rpgLevel = level;
        record.team = team;
        CGdPlayerBase* player = ReadSavedPlayer(record);
        Admin().AddTag(tag, player->GetID());
        return player;
    }
    // Lists the figures in the order of the administration's map. The RTS-to-player test depends
    // on that order: it takes everything from the former size onwards as newly spawned, so new
    // figures must come last. The static_cast holds because the map asked for is the figure map.
    std::vector<CGdFigure*> Figures() {
        std::vector<CGdFigure*> figures;
        CGdIdAdministration::EntityMap map;
        for (const auto& [id, entity] : Admin().GetFigureMap(map))
            figures.push_back(static_cast<CGdFigure*>(entity));
        return figures;
    }
    // Gives null both for a tag that names nothing and for one that names an entity other than a
    // figure, so a null check covers either case.
    CGdFigure* Tagged(const std::string& tag) {
        return dynamic_cast<CGdFigure*>(Admin().GetEntityByTag(tag));
    }
    static std::vector<std::string> ScriptWarnings() {
        std::vector<std::string> lines;
        const CDbgLogger& log = CDbgLogger::GetInstance();
        for (std::size_t i = 0; i < log.GetConsoleLineCount(); ++i) {
            const std::string line = log.GetConsoleLine(i);
            // rfind with start 0 matches at the beginning of the line and nowhere else. The prefix
            // is 16 characters long including its last space, which is why substr(16) leaves the
            // bare message; the two must change together.
            if (line.rfind("[WARN][SCRIPT]: ", 0) == 0) lines.push_back(line.substr(16));
        }
        return lines;
    }

    TestRPGReader rpgReader;
    CScriptSpawnWordProbe probe;
    TestMessageBoxRecorder boxes;
    std::uint32_t nextPlayerId = 1000;
};

std::unique_ptr<CScriptAction> ScriptSpawnReload(std::uint32_t typeId, const std::string& record) {
    return ScriptTestReload(ScriptActionSpawnLoaders(), typeId, record);
}

// The base part and a spawn record's fields up to the position.
FmtBlobWriter ScriptSpawnRecordHead(std::uint8_t version, const std::string& tag, const std::string& target) {
    // Stops after the position because what follows depends on the version: the caller appends the
    // effect, team name and unit data that fit the version it passed.
    FmtBlobWriter w;
    w.U8(0).U32(kSpawnMachine).U8(version).Str(tag).Str(target).F32(1.5f).F32(-2.0f);
    return w;
}

// A unit information record: version 0, team 4, kit, level 7, angle 0.5, unit 500/1, one loot slot.
std::string ScriptSpawnUnitInfoRecord() {
    FmtBlobWriter w;
    // The 1 after the unit pair 500/1 is the loot count, and the five values behind it form that
    // one slot. A second slot would need a count of 2 and five more values.
    w.U8(0).U32(4).Str("kitA").U32(7).F32(0.5f).U32(500).U32(1).U8(1).U8(2).U32(3).U32(9).U16(4).U32(5);
    return w.Data();
}

}  // namespace

// Takes each action through save, load and save again and asks for identical bytes, which catches
// a field that is lost, reordered or changed on the way without naming the fields one by one.
TEST_F(ScriptActionsSpawnTest, EveryClassSavesLoadsAndSavesTheSameBytes) {
    std::vector<std::unique_ptr<CScriptAction>> built;
    built.push_back(std::make_unique<CScriptActionSpawnNPC>("orc", 3, 500, 1.5f, 2.0f, "red"));
    built.push_back(std::make_unique<CScriptActionSpawnNPC>("orc", "pl_Human", -3, 500, "camp", "red"));
    // The form with just a tag and a place is a respawn with type id 56, while the longer forms of
    // the same class have 54. The loader must therefore give back the id it was asked for and not
    // one fixed for the class.
    built.push_back(std::make_unique<CScriptActionSpawnNPC>("guard", "gate"));
    built.push_back(std::make_unique<CScriptActionSpawnRTS>("w", 100, 2, "pl_Human", 4.0f, 5.0f));
    built.push_back(std::make_unique<CScriptActionSpawnRTS>("w", 2, "camp", 100, "kitB"));
    built.push_back(std::make_unique<CScriptActionSpawnRTSToPlayer>(100, "pl_Human", "camp", -1));
    built.push_back(std::make_unique<CScriptActionSpawnHero>("pl_Human", "Mira", "camp", 0.25f));
    built.push_back(std::make_unique<CScriptActionSpawnAvatar>("pl_Human", 3.0f, 4.0f, 0.5f));
    built.push_back(std::make_unique<CScriptActionSpawnHQ>(-7, 35.0f, 36.0f, "red", "kitHQ", "pl_Human", 9));
    for (const auto& action : built) {
        SCOPED_TRACE(action->GetTypeId());
        // The machine id is part of the saved bytes, so it is set before the first save; a nonzero
        // value also shows that loading restores it.
        action->SetStateMachineId(kSpawnMachine);
        const std::string saved = ScriptTestSaved(*action);
        const auto loaded = ScriptSpawnReload(action->GetTypeId(), saved);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTypeId(), action->GetTypeId());
        EXPECT_EQ(ScriptTestSaved(*loaded), saved);
        // Equal checksums alone would prove little for the NPC spawn, whose feed leaves its fields
        // out. The byte comparison above carries the weight there.
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(*action));
        EXPECT_EQ(ScriptTestText(*loaded), ScriptTestText(*action));
    }
    // The shared class serves ids 5 and 50 and keeps the one it was read under.
    const std::string spawn =
        ScriptSpawnRecordHead(4, "t", "").U32(1).Str("red").Bytes(ScriptSpawnUnitInfoRecord()).Data();
    // The same bytes are read under both ids and saved unchanged, so the id is no part of the
    // record: it comes from the loader that was picked.
    for (const std::uint32_t id : {5u, 50u}) {
        const auto loaded = ScriptSpawnReload(id, spawn);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTypeId(), id);
        EXPECT_EQ(ScriptTestSaved(*loaded), spawn);
    }
}

// Follows the base spawn record through its versions. Version 2 brought the unit information
// block, 3 the team name and 4 the effect word; where a field is absent, the effect loads as 1 and
// the name as empty. Versions 0 and 1 hold loose unit fields instead, and just version 1 has the
// angle. In the newer rows the name "blue" stands beside team id 4 and both stay as read, so
// loading does not resolve the name. In the old rows "Blue" becomes 5 whatever its case, and the
// unknown "nobody" becomes 0.
TEST_F(ScriptActionsSpawnTest, OlderSpawnRecordsLoadWithTheEffectOnAndTheInlineTeamByName) {
    const std::string info = ScriptSpawnUnitInfoRecord();
    struct SCase {
        const char* name;
        std::string record;
        std::uint32_t effect;
        const char* team;
        std::uint32_t teamId, level, unit;
        float angle;
        const char* kit;
        std::size_t loot;
    };
    const SCase cases[] = {
        {"v4", ScriptSpawnRecordHead(4, "t", "x").U32(0).Str("blue").Bytes(info).Data(), 0, "blue", 4, 7, 500,
         0.5f, "kitA", 1},
        {"v3", ScriptSpawnRecordHead(3, "t", "x").Str("blue").Bytes(info).Data(), 1, "blue", 4, 7, 500, 0.5f,
         "kitA", 1},
        {"v2", ScriptSpawnRecordHead(2, "t", "x").Bytes(info).Data(), 1, "", 4, 7, 500, 0.5f, "kitA", 1},
        // Inline: unit id, kind byte, team by name (blue is 5), kit, level, and for v1 the angle.
        {"v1",
         ScriptSpawnRecordHead(1, "t", "x").U32(600).U8(2).Str("Blue").Str("kitB").U32(9).F32(1.25f).Data(),
         1, "", 5, 9, 600, 1.25f, "kitB", 0},
        {"v0", ScriptSpawnRecordHead(0, "t", "x").U32(600).U8(2).Str("nobody").Str("kitB").U32(9).Data(), 1,
         "", 0, 9, 600, 0.0f, "kitB", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = ScriptSpawnReload(CScriptActionSpawn::kType, c.record);
        const auto& spawn = dynamic_cast<const CScriptActionSpawn&>(*loaded);
        EXPECT_EQ(spawn.GetTag(), "t");
        EXPECT_EQ(spawn.GetTargetTag(), "x");
        // Exact comparison of floats works here because 1.5, -2, 0.5 and 1.25 all have an exact
        // binary form and are merely copied.
        EXPECT_EQ(spawn.GetPosition().x, 1.5f);
        EXPECT_EQ(spawn.GetPosition().y, -2.0f);
        EXPECT_EQ(spawn.GetSpawnEffect(), c.effect);
        EXPECT_EQ(spawn.GetTeamName(), c.team);
        const CScriptMain::SUnitInformation& unit = spawn.GetUnitInformation();
        EXPECT_EQ(unit.Player, c.teamId);
        EXPECT_EQ(unit.Level, c.level);
        EXPECT_EQ(unit.Unit.GetNumber(), c.unit);
        EXPECT_EQ(unit.Angle, c.angle);
        EXPECT_EQ(unit.PlayerKit, c.kit);
        EXPECT_EQ(unit.Loot.size(), c.loot);
    }

    // A derived record of version 0 carries none of the derived fields.
    const std::string npcV0 = ScriptSpawnRecordHead(4, "t", "").U32(1).Str("").Bytes(info).U8(0).Data();
    // After the base part a derived record has a version byte of its own, here 0, and then
    // nothing. The same bytes can thus be read as an NPC spawn and as an RTS-to-player spawn, and
    // each must fall back to its defaults: no reference player, offset 0 and count 0.
    const auto npc = ScriptSpawnReload(CScriptActionSpawnNPC::kType, npcV0);
    EXPECT_EQ(dynamic_cast<const CScriptActionSpawnNPC&>(*npc).GetReferencePlayer(), "");
    EXPECT_EQ(dynamic_cast<const CScriptActionSpawnNPC&>(*npc).GetLevelOffset(), 0);
    const auto toPlayer = ScriptSpawnReload(CScriptActionSpawnRTSToPlayer::kType, npcV0);
    EXPECT_EQ(dynamic_cast<const CScriptActionSpawnRTSToPlayer&>(*toPlayer).GetCount(), 0u);
}

// The two classes gained the same two fields in opposite order: version 1 gave the hero its target
// but the avatar its effect. So hero version 1 loads a target with the default effect 1, while
// avatar version 1 loads effect 0 with an empty target. A loader shared between them would take a
// string for a number.
TEST_F(ScriptActionsSpawnTest, HeroAndAvatarRecordsKeepTheirOwnFieldOrders) {
    const auto head = [](std::uint8_t version) {
        FmtBlobWriter w;
        w.U8(0).U32(kSpawnMachine).U8(version).Str("pl_Human");
        return w;
    };
    struct SCase {
        const char* name;
        std::uint32_t typeId;
        std::string record;
        std::uint32_t effect;
        const char* target;
    };
    const SCase cases[] = {
        // Hero: player, hero, position, angle, then the target (v1) and the effect (v2).
        {"hero v2", 82, head(2).Str("Mira").F32(1).F32(2).F32(0.5f).Str("camp").U32(0).Data(), 0, "camp"},
        {"hero v1", 82, head(1).Str("Mira").F32(1).F32(2).F32(0.5f).Str("camp").Data(), 1, "camp"},
        {"hero v0", 82, head(0).Str("Mira").F32(1).F32(2).F32(0.5f).Data(), 1, ""},
        // Avatar: player, position, angle, then the effect (v1) and the target (v2).
        {"avatar v2", 88, head(2).F32(1).F32(2).F32(0.5f).U32(0).Str("camp").Data(), 0, "camp"},
        {"avatar v1", 88, head(1).F32(1).F32(2).F32(0.5f).U32(0).Data(), 0, ""},
        {"avatar v0", 88, head(0).F32(1).F32(2).F32(0.5f).Data(), 1, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = ScriptSpawnReload(c.typeId, c.record);
        ASSERT_NE(loaded, nullptr);
        std::uint32_t effect = 0;
        std::string target;
        CMatVector2 position;
        if (const auto* hero = dynamic_cast<const CScriptActionSpawnHero*>(loaded.get())) {
            effect = hero->GetSpawnEffect();
            target = hero->GetTargetTag();
            position = hero->GetPosition();
        } else {
            // The cast to a reference throws if the loader made neither a hero nor an avatar, so a
            // wrong class cannot pass unnoticed.
            const auto& avatar = dynamic_cast<const CScriptActionSpawnAvatar&>(*loaded);
            effect = avatar.GetSpawnEffect();
            target = avatar.GetTargetTag();
            position = avatar.GetPosition();
        }
        EXPECT_EQ(effect, c.effect);
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(position.x, 1.0f);
        EXPECT_EQ(position.y, 2.0f);
    }
}

// Compares each checksum with one taken over a feed written out by hand, which fixes both which
// fields count and their order. A change to a feed changes the checksum of an otherwise equal
// action.
TEST_F(ScriptActionsSpawnTest, FeedsAndDescriptionsFollowEachClass) {
    // words(55) starts an expected feed with the base words for type id 55; the class's own fields
    // are then appended in feed order.
    const auto words = &ScriptTestFeedHead;
    // The unit information's feed: team, kit, level, angle, loot count and slots, then the unit id.
    const auto unitFeed = [](std::uint32_t level, std::uint32_t number, std::uint32_t kind,
                             const std::string& kit) {
        // This order is not that of the saved record: here the loot count precedes the unit id, in
        // the record it follows it. The team is 0 and the angle 0 for both RTS actions below, as
        // their constructors are given neither.
        FmtBlobWriter w;
        w.U32(0).Str(kit).U32(level).F32(0.0f).U8(0).U32(number).U32(kind);
        return w.Data();
    };
    const CScriptActionSpawnNPC npc("orc", 3, 500, 1.5f, 2.0f, "red");
    const CScriptActionSpawnNPC otherNpc("elf", "pl_Human", 9, 77, "camp", "blue");
    const CScriptActionSpawnRTS rts("w", 100, 2, "pl_Human", "camp");
    const CScriptActionSpawnRTSToPlayer toPlayer(100, "pl_Human", 4.0f, 5.0f, 3);
    const CScriptActionSpawnHero hero("pl_Human", "Mira", 1.0f, 2.0f, 0.25f);
    const CScriptActionSpawnAvatar avatar("pl_Human", "camp", 0.5f);
    const CScriptActionSpawnHQ hq(-7, 35.0f, 36.0f, "red", "kitHQ", "pl_Human", 9);

    // The NPC spawn feeds only its two base words, whatever its fields.
    EXPECT_EQ(ScriptTestCrc(npc), ScriptTestCrcOf(words(54).Data()));
    // The two differ in tag, level or reference, unit, place and team, yet give the same checksum.
    EXPECT_EQ(ScriptTestCrc(otherNpc), ScriptTestCrc(npc));
    EXPECT_EQ(ScriptTestCrc(rts), ScriptTestCrcOf(words(55)
                                                      .Str("w")
                                                      .Str("camp")
                                                      .F32(0)
                                                      .F32(0)
                                                      .Str("")
                                                      .U32(1)
                                                      .Bytes(unitFeed(2, 100, 2, ""))
                                                      .Str("pl_Human")
                                                      .Data()));
    // The constructor takes no tag, level or kit, so the feed shows what it fills in: an empty
    // tag, level 1 and the fixed kit name under which the units are gathered.
    EXPECT_EQ(ScriptTestCrc(toPlayer), ScriptTestCrcOf(words(138)
                                                           .Str("")
                                                           .Str("")
                                                           .F32(4)
                                                           .F32(5)
                                                           .Str("")
                                                           .U32(1)
                                                           .Bytes(unitFeed(1, 100, 2, "pk_SpawnRTSDummyKit"))
                                                           .Str("pl_Human")
                                                           .U32(3)
                                                           .Data()));
    EXPECT_EQ(ScriptTestCrc(hero),
              ScriptTestCrcOf(
                  words(82).Str("pl_Human").Str("Mira").F32(1).F32(2).F32(0.25f).Str("").U32(1).Data()));
    // The effect comes before the target here and after it in the hero's feed, the same difference
    // as in their saved records.
    EXPECT_EQ(ScriptTestCrc(avatar),
              ScriptTestCrcOf(words(88).Str("pl_Human").F32(0).F32(0).F32(0.5f).U32(1).Str("camp").Data()));
    // The feed begins with the position, although the constructor takes the number -7 first. That
    // number is fed signed, the fraction unsigned.
    EXPECT_EQ(ScriptTestCrc(hq),
              ScriptTestCrcOf(
                  words(157).F32(35).F32(36).I32(-7).Str("red").Str("kitHQ").Str("pl_Human").U32(9).Data()));

    EXPECT_EQ(ScriptTestText(npc), "SpawnNPC(Tag = 'orc', X = 1.50, Y = 2.00, TargetTag = '')");
    EXPECT_EQ(ScriptTestText(CScriptActionSpawnNPC("guard", "gate")),
              "RespawnNPC(Tag = 'guard', X = 0.00, Y = 0.00, TargetTag = 'gate')");
    EXPECT_EQ(ScriptTestText(toPlayer), "SpawnRTSToPlayer(Tag = '', X = 4.00, Y = 5.00, TargetTag = '')");
    EXPECT_EQ(ScriptTestText(hero),
              "SpawnHero(Player = 'pl_Human Hero = Mira Coord = 1.00/2.00 Angle = 0.25')");
    EXPECT_EQ(ScriptTestText(avatar), "SpawnAvatar(Player = 'pl_Human Coord = 0.00/0.00 Angle = 0.50')");
    // Id 157 has no type name.
    EXPECT_EQ(ScriptTestText(hq),
              "(Team = 'red', X = 35.00, Y = 36.00, PlayerKit = 'kitHQ'), Player = 'pl_Human, Fraction = '9");
}

// Builds the actions from Lua source and compares type id and text, which shows that the binding
// chose the overload the arguments call for.
TEST_F(ScriptActionsSpawnTest, LuaBuildsEveryOverloadButNotTheSharedBase) {
    CScriptTestLua host;
    CScriptLuaState& lua = host.Lua();
    lua_State* L = host.State();
    const auto made = [&host](const std::string& code) -> CScriptAction& { return host.Made(code); };
    struct SCase {
        const char* code;
        std::uint32_t typeId;
        const char* saved;  // the derived class's fields as the description or record shows them
    };
    // Several overloads take equally many arguments, so only the argument types tell them apart.
    // With six arguments an NPC spawn has a number second for a plain level and a string for a
    // reference player. With five, an RTS spawn has a number third when a unit comes first, and a
    // string when the level is followed by a target.
    const SCase cases[] = {
        {"CScriptActionSpawnNPC('a', 3, 500, 1.5, 2, 'red')", 54,
         "SpawnNPC(Tag = 'a', X = 1.50, Y = 2.00, TargetTag = '')"},
        {"CScriptActionSpawnNPC('a', 3, 500, 'camp', 'red')", 54,
         "SpawnNPC(Tag = 'a', X = 0.00, Y = 0.00, TargetTag = 'camp')"},
        {"CScriptActionSpawnNPC('a', 'pl', -3, 500, 1, 2, 'red')", 54,
         "SpawnNPC(Tag = 'a', X = 1.00, Y = 2.00, TargetTag = '')"},
        {"CScriptActionSpawnNPC('a', 'pl', -3, 500, 'camp', 'red')", 54,
         "SpawnNPC(Tag = 'a', X = 0.00, Y = 0.00, TargetTag = 'camp')"},
        {"CScriptActionSpawnNPC('a', 1, 2)", 56, "RespawnNPC(Tag = 'a', X = 1.00, Y = 2.00, TargetTag = '')"},
        {"CScriptActionSpawnNPC('a', 'camp')", 56,
         "RespawnNPC(Tag = 'a', X = 0.00, Y = 0.00, TargetTag = 'camp')"},
        {"CScriptActionSpawnRTS('a', 100, 2, 'pl', 1, 2)", 55,
         "SpawnRTS(Tag = 'a', X = 1.00, Y = 2.00, TargetTag = '')"},
        {"CScriptActionSpawnRTS('a', 100, 2, 'pl', 'camp')", 55,
         "SpawnRTS(Tag = 'a', X = 0.00, Y = 0.00, TargetTag = 'camp')"},
        {"CScriptActionSpawnRTS('a', 100, 2, 1, 2, 'kit')", 55,
         "SpawnRTS(Tag = 'a', X = 1.00, Y = 2.00, TargetTag = '')"},
        {"CScriptActionSpawnRTS('a', 2, 'camp', 100, 'kit')", 55,
         "SpawnRTS(Tag = 'a', X = 0.00, Y = 0.00, TargetTag = 'camp')"},
        {"CScriptActionSpawnRTSToPlayer(100, 'pl', 1, 2, 3)", 138,
         "SpawnRTSToPlayer(Tag = '', X = 1.00, Y = 2.00, TargetTag = '')"},
        {"CScriptActionSpawnRTSToPlayer(100, 'pl', 'camp', 3)", 138,
         "SpawnRTSToPlayer(Tag = '', X = 0.00, Y = 0.00, TargetTag = 'camp')"},
        {"CScriptActionSpawnHero('pl', 'Mira', 1, 2, 0.5)", 82,
         "SpawnHero(Player = 'pl Hero = Mira Coord = 1.00/2.00 Angle = 0.50')"},
        {"CScriptActionSpawnHero('pl', 'Mira', 'camp', 0.5)", 82,
         "SpawnHero(Player = 'pl Hero = Mira Coord = 0.00/0.00 Angle = 0.50')"},
        {"CScriptActionSpawnAvatar('pl', 1, 2, 0.5)", 88,
         "SpawnAvatar(Player = 'pl Coord = 1.00/2.00 Angle = 0.50')"},
        {"CScriptActionSpawnAvatar('pl', 'camp', 0.5)", 88,
         "SpawnAvatar(Player = 'pl Coord = 0.00/0.00 Angle = 0.50')"},
        {"CScriptActionSpawnHQ(0, 1, 2, 'red', 'kit', 'pl', 9)", 157,
         "(Team = 'red', X = 1.00, Y = 2.00, PlayerKit = 'kit'), Player = 'pl, Fraction = '9"},
    };
    for (const SCase& c : cases) {
        CScriptAction& action = made(c.code);
        EXPECT_EQ(action.GetTypeId(), c.typeId) << c.code;
        EXPECT_EQ(ScriptTestText(action), c.saved) << c.code;
    }

    // The reference overloads store the offset as the level too; RTS kits and players as the overload says.
    const auto& reference =
        dynamic_cast<CScriptActionSpawnNPC&>(made("CScriptActionSpawnNPC('a', 'pl', -3, 500, 1, 2, 'red')"));
    EXPECT_EQ(reference.GetReferencePlayer(), "pl");
    EXPECT_EQ(reference.GetLevelOffset(), -3);
    // The level is unsigned, so -3 is stored as 4294967293. That value never reaches a figure as
    // it stands: on Execute the reference player's level plus the offset takes its place.
    EXPECT_EQ(reference.GetUnitInformation().Level, std::uint32_t(-3));
    EXPECT_EQ(reference.GetUnitInformation().Unit, CResUnitID(500, 1));
    const auto& kitted =
        dynamic_cast<CScriptActionSpawnRTS&>(made("CScriptActionSpawnRTS('a', 2, 'camp', 100, 'kit')"));
    EXPECT_EQ(kitted.GetPlayerTag(), "");
    EXPECT_EQ(kitted.GetUnitInformation().PlayerKit, "kit");
    // In this overload the level 2 comes before the target and the unit 100 after it. Swapping
    // them would give unit 2 at level 100, which these two checks would notice.
    EXPECT_EQ(kitted.GetUnitInformation().Unit, CResUnitID(100, 2));
    EXPECT_EQ(kitted.GetUnitInformation().Level, 2u);
    const auto& batch = dynamic_cast<CScriptActionSpawnRTSToPlayer&>(
        made("CScriptActionSpawnRTSToPlayer(100, 'pl', 'camp', -1)"));
    EXPECT_EQ(batch.GetCount(), 0xFFFFFFFFu);  // stored as given
    EXPECT_EQ(batch.GetUnitInformation().PlayerKit, "pk_SpawnRTSDummyKit");

    // The method switches the effect off on each of the five classes.
    for (const char* code :
         {"CScriptActionSpawnNPC('a', 1, 2)", "CScriptActionSpawnRTS('a', 100, 2, 'pl', 1, 2)",
          "CScriptActionSpawnRTSToPlayer(100, 'pl', 1, 2, 3)",
          "CScriptActionSpawnHero('pl', 'Mira', 1, 2, 0.5)", "CScriptActionSpawnAvatar('pl', 1, 2, 0.5)"}) {
        // The object is kept in the global x so that the method call and the later lookup meet the
        // same action; a new constructor call would have its effect on again.
        lua.RunString(std::string("x = ") + code + " x:SpawnEffectDisable() made = x");
        CScriptAction& action = made("x");
        // Starts at 1 so that an action matching none of the three casts fails the check below
        // instead of passing by chance.
        std::uint32_t effect = 1;
        if (auto* spawn = dynamic_cast<CScriptActionSpawn*>(&action)) effect = spawn->GetSpawnEffect();
        if (auto* hero = dynamic_cast<CScriptActionSpawnHero*>(&action)) effect = hero->GetSpawnEffect();
        if (auto* avatar = dynamic_cast<CScriptActionSpawnAvatar*>(&action))
            effect = avatar->GetSpawnEffect();
        EXPECT_EQ(effect, 0u) << code;
    }

    // The shared base has its constants and no constructor.
    lua.RunString("npc, rts = CScriptActionSpawn.NPC, CScriptActionSpawn.RTS");
    lua_getglobal(L, "npc");
    lua_getglobal(L, "rts");
    // npc was pushed first and so lies at -2, below rts. The values 1 and 2 are the same kinds
    // that appear as the second part of the unit ids, as in 500/1 and 100/2. The pop leaves the
    // stack as it was.
    EXPECT_EQ(lua_tonumber(L, -2), 1.0);
    EXPECT_EQ(lua_tonumber(L, -1), 2.0);
    lua_pop(L, 2);
    EXPECT_THROW(lua.RunString("x = CScriptActionSpawn()"), CLuaException);
    // The three-argument overload wants two numbers after the tag, so three strings match no
    // constructor and must raise an error.
    EXPECT_THROW(lua.RunString("x = CScriptActionSpawnNPC('a', 'b', 'c')"), CLuaException);
}

// The level is worked out at Execute from the player found under the reference tag: 10 - 3 gives
// 7, 10 + 4 gives 14, and 10 - 30 gives -20, which is raised to 1.
TEST_F(ScriptActionsSpawnTest, AReferencePlayersAvatarLevelPlusTheOffsetIsTheLevelButAtLeastOne) {
    Player("pl_Ten", 10);
    // This player exists but is not read from a save record like pl_Ten. It gives level 1 despite
    // the offset of 5, just as an unknown tag does, so the offset counts only on top of a level
    // that was found.
    CGdPlayer* mapPlayer = NewPlayer(5);
    Admin().AddTag("pl_Map", mapPlayer->GetID());
    struct SCase {
        const char* reference;
        std::int32_t offset;
        std::uint16_t level;
    };
    const SCase cases[] = {
        {"pl_Ten", -3, 7}, {"pl_Ten", 4, 14}, {"pl_Ten", -30, 1}, {"pl_None", 5, 1}, {"pl_Map", 5, 1}};
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.reference) + " " + std::to_string(c.offset));
        // A fresh tag for each case makes sure that Tagged returns this case's figure and not one
        // left by an earlier case.
        const std::string tag = "orc" + std::to_string(n++);
        CScriptActionSpawnNPC action(tag, c.reference, c.offset, kNpcUnit, 20.0f, 20.0f, "red");
        action.Execute();
        CGdFigure* orc = Tagged(tag);
        ASSERT_NE(orc, nullptr);
        EXPECT_EQ(orc->GetLevel(), c.level);
        EXPECT_EQ(orc->GetTeam(), 4);
        EXPECT_EQ(orc->GetUnitID(), CResUnitID(kNpcUnit, 1));
    }
    // Without a reference player the constructor's level stands.
    CScriptActionSpawnNPC plain("plain", 6, kNpcUnit, 20.0f, 20.0f, "red");
    plain.Execute();
    ASSERT_NE(Tagged("plain"), nullptr);
    EXPECT_EQ(Tagged("plain")->GetLevel(), 6);
    // A missing reference player is no critical error: the case with pl_None raised no message box
    // either.
    EXPECT_TRUE(boxes.Requests().empty());
}

// A respawn names no unit, so Execute fetches the information stored in the script host under its
// tag. The figure counts build on each other through the whole test, so a step added in the middle
// shifts the later numbers.
TEST_F(ScriptActionsSpawnTest, ARespawnTakesTheStoredInformationAndTurnsEveryFigureOfTheTag) {
    CScriptMain::SUnitInformation stored;
    stored.Player = 5;
    stored.Unit = CResUnitID(kWarriorUnit, 2);
    stored.PlayerKit = "kitG";
    stored.Level = 5;
    stored.Angle = 1.25f;
    stored.Loot = {{100, 1, 5, 0, 0}};
    // Stored under "Guard" and respawned as "guard": the lookup ignores case.
    CScriptMain::Get()->AddUnitInformation("Guard", stored);
    CScriptMain::Get()->AddUnitInformation("twin", stored);
    CScriptActionSpawnNPC respawn("guard", 30.0f, 30.0f);
    respawn.Execute();
    std::vector<CGdFigure*> figures = Figures();
    ASSERT_EQ(figures.size(), 1u);
    CGdFigure* guard = figures[0];
    EXPECT_EQ(Tagged("guard"), guard);
    EXPECT_EQ(guard->GetUnitID(), CResUnitID(kWarriorUnit, 2));
    EXPECT_EQ(guard->GetLevel(), 5);
    EXPECT_EQ(guard->GetTeam(), 5);
    const auto* kit = dynamic_cast<const CGdAspectPlayerKit*>(guard->GetAspect(CGdAspect::TYPE_PLAYER_KIT));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->GetPlayerKit(), "kitG");
    EXPECT_NE(guard->GetAspect(CGdAspect::TYPE_LOOT), nullptr);
    EXPECT_FLOAT_EQ(guard->GetAngle().y, 1.25f);
    // An older figure that holds the tag is turned too.
    CGdFigure* older = FigureAt(CMatVector2(5.0f, 5.0f));
    Admin().AddTag("twin", older->GetID());
    CScriptActionSpawnNPC("twin", 30.0f, 30.0f).Execute();
    // Three figures: the guard, the older holder of the tag and the newly spawned twin. The older
    // one was not replaced, yet it now faces the stored angle.
    EXPECT_EQ(Figures().size(), 3u);
    EXPECT_FLOAT_EQ(older->GetAngle().y, 1.25f);
    // The copy is the action's own now and is saved with it.
    EXPECT_EQ(respawn.GetUnitInformation(), stored);

    // Angle 0 turns nothing.
    CScriptMain::SUnitInformation straight = stored;
    straight.Angle = 0.0f;
    straight.Loot.clear();
    CScriptMain::Get()->AddUnitInformation("still", straight);
    CGdFigure* stillOlder = FigureAt(CMatVector2(8.0f, 8.0f));
    // Given an angle of its own, so that turning it to the stored 0 would show; it must still face
    // 0.75 afterwards.
    stillOlder->SetAngle(0.75f);
    Admin().AddTag("still", stillOlder->GetID());
    CScriptActionSpawnNPC("still", 30.0f, 30.0f).Execute();
    EXPECT_EQ(Figures().size(), 5u);
    EXPECT_FLOAT_EQ(stillOlder->GetAngle().y, 0.75f);
    EXPECT_TRUE(boxes.Requests().empty());

    // A target tag that names nothing spawns nothing and keeps the saved position.
    CScriptActionSpawnNPC lost("guard", "nowhere");
    lost.Execute();
    // The count stays at 5. Unlike the hero further down, an NPC whose target cannot be found does
    // not fall back to its position.
    EXPECT_EQ(Figures().size(), 5u);
    EXPECT_EQ(lost.GetPosition().x, 0.0f);
    // A target that names an entity moves the position there.
    CGdFigure* camp = FigureAt(CMatVector2(12.0f, 12.0f));
    Admin().AddTag("camp", camp->GetID());
    CScriptActionSpawnNPC toTarget("guard", "camp");
    toTarget.Execute();
    // Seven are the former 5, the camp figure and the new guard. The action's flat position takes
    // its y from the world's z.
    EXPECT_EQ(Figures().size(), 7u);
    EXPECT_FLOAT_EQ(toTarget.GetPosition().x, camp->GetWorldPosition().x);
    EXPECT_FLOAT_EQ(toTarget.GetPosition().y, camp->GetWorldPosition().z);

    // An unknown tag is the host's critical error; nothing spawns.
    CScriptActionSpawnNPC ghost("ghost", 30.0f, 30.0f);
    ghost.Execute();
    EXPECT_EQ(Figures().size(), 7u);
    // Exactly one request also shows that the lost target above raised no message box.
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Critical Error");
    EXPECT_NE(
        boxes.Requests()[0].text.find("FigureRespawn: ScriptTag ghost can not be respawned, missing "
                                      "UnitInformation. Unit is probably not placed on map. Script-spawned "
                                      "units cannot be respawned!"),
        std::string::npos);
}

TEST_F(ScriptActionsSpawnTest, TheSpawnEffectReachesTheSpawnAndRTSUnitsTakeThePlayersTeam) {
    Player("pl_Blue", 1, 5);
    CScriptActionSpawnRTS withEffect("a", kWarriorUnit, 2, "pl_Blue", 20.0f, 20.0f);
    CScriptActionSpawnRTS without("b", kWarriorUnit, 2, "pl_Blue", 20.0f, 20.0f);
    without.SpawnEffectDisable();
    withEffect.Execute();
    without.Execute();
    // Comparing the whole list shows that just these two figures were created, in the order of the
    // calls, and that reading the player created none. The effect is on unless it was switched
    // off, hence 1 and then 0.
    EXPECT_EQ(probe.words, (std::vector<std::uint32_t>{1, 0}));
    ASSERT_NE(Tagged("a"), nullptr);
    EXPECT_EQ(Tagged("a")->GetTeam(), 5);
    EXPECT_EQ(Tagged("a")->GetLevel(), 2);

    // A kit spawn without a player keeps the team of its information (0, no team name): the kit decides
    // later.
    CGdCommandsScript::DoCmdScriptPlayerKitCreate("kitK");
    // Here "a" is the target, namely the figure spawned above, so this step needs the first spawn
    // to have succeeded. The kit was created beforehand.
    CScriptActionSpawnRTS kitted("c", 2, "a", kWarriorUnit, "kitK");
    kitted.Execute();
    ASSERT_NE(Tagged("c"), nullptr);
    EXPECT_EQ(Tagged("c")->GetTeam(), 0);
    EXPECT_NE(Tagged("c")->GetAspect(CGdAspect::TYPE_PLAYER_KIT), nullptr);
}

// The units are spawned into a temporary kit which the player then takes over. What must remain is
// units owned by the player, with no trace of the kit or of a tag.
TEST_F(ScriptActionsSpawnTest, RTSToPlayerSpawnsUntaggedUnitsIntoOneKitAndHandsThemOver) {
    // The count as given and the number of units that must appear. The -1 is kept in the action as
    // 0xFFFFFFFF and must still count as negative, not as a huge number to be cut to 1000.
    struct SCase {
        std::int32_t count;
        std::size_t units;
    };
    // Negative counts spawn nothing rather than thousands of millions of units.
    for (const std::int32_t count : {1000, 0x7FFFFFFF, std::int32_t(0x80000000)})
        EXPECT_EQ(CScriptActionSpawnRTSToPlayer(1, "p", 0.0f, 0.0f, count).SpawnedCount(),
                  count > 0 ? 1000u : 0u);
    // Taken before the first action, so that each round can show that its own kit is gone again.
    const std::uint32_t kits = Admin().GetCategoryCount(CGdEntity::CATEGORY_PLAYER_KIT);
    int n = 0;
    for (const SCase c : {SCase{3, 3}, SCase{0, 0}, SCase{-1, 0}}) {
        SCOPED_TRACE(c.count);
        const std::string tag = "pl_Human" + std::to_string(n++);
        CGdPlayerBase* player = Player(tag, 1, 5);
        // Measured after the player was made and before Execute, so the indices from here on
        // belong to this round's units.
        const std::size_t before = Figures().size();
        CScriptActionSpawnRTSToPlayer action(kWarriorUnit, tag, 20.0f, 20.0f, c.count);
        action.Execute();
        // The player took the kit over, which ends it.
        EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_PLAYER_KIT), kits);
        EXPECT_EQ(Admin().GetEntityByTag("pk_SpawnRTSDummyKit"), nullptr);
        const std::vector<CGdFigure*> figures = Figures();
        ASSERT_EQ(figures.size(), before + c.units);
        for (std::size_t i = before; i < figures.size(); ++i) {
            EXPECT_EQ(figures[i]->GetOwnerID(), player->GetID());
            EXPECT_EQ(figures[i]->GetTeam(), 5);
            EXPECT_EQ(figures[i]->GetLevel(), 1);
            EXPECT_EQ(figures[i]->GetAspect(CGdAspect::TYPE_NPC_TAG), nullptr);
            EXPECT_EQ(figures[i]->GetAspect(CGdAspect::TYPE_PLAYER_KIT), nullptr);
        }
    }
    // Must be asked before the oversized count below, since warnings pile up in the console for
    // the length of the test.
    EXPECT_TRUE(ScriptWarnings().empty());

    // Beyond the bound: 1000 spawns (of a unit the database lacks, so none appears) and one warning.
    CScriptActionSpawnRTSToPlayer many(4242, "pl_Human", 20.0f, 20.0f, 1001);
    EXPECT_EQ(many.SpawnedCount(), 1000u);
    many.Execute();
    // The message names the count as requested, 1001, and not the 1000 it was cut to. Comparing
    // the full list shows that it is logged once and not for each spawn.
    EXPECT_EQ(ScriptWarnings(),
              std::vector<std::string>{"CScriptActionSpawnRTSToPlayer::Execute: count bounded to "
                                       "1000! (Player: pl_Human / Count: 1001)"});
    EXPECT_EQ(many.GetCount(), 1001u);
}

TEST_F(ScriptActionsSpawnTest, AnAvatarAppearsAtItsTargetOnceWithTheEffectAsTold) {
    CGdPlayerBase* player = Player("pl_Human", 1);
    // Names the unit to use for the avatar. The cast is valid only as long as the installed reader
    // creates TestRPGData for its players.
    static_cast<TestRPGData*>(player->GetRPGData())->avatarUnit = kAvatarUnit;
    CGdFigure* camp = FigureAt(CMatVector2(30.0f, 30.0f));
    Admin().AddTag("camp", camp->GetID());
    CScriptActionSpawnAvatar action("pl_Human", "camp", 0.5f);
    action.SpawnEffectDisable();
    action.Execute();
    const auto* avatar = dynamic_cast<const CGdFigure*>(Admin().GetEntity(player->GetAvatar().Figure));
    ASSERT_NE(avatar, nullptr);
    EXPECT_FLOAT_EQ(action.GetPosition().x, camp->GetWorldPosition().x);
    EXPECT_FLOAT_EQ(action.GetPosition().y, camp->GetWorldPosition().z);
    EXPECT_FLOAT_EQ(avatar->GetAngle().y, 0.5f);
    // The last word is the avatar's; the camp figure was created earlier and may have left a word
    // of its own in the list.
    EXPECT_EQ(probe.words.back(), 0u);
}

namespace {
// RPG data that holds one hero, "Mira", at position 2.
class CScriptSpawnHeroData : public TestRPGData {
public:
    using TestRPGData::TestRPGData;
    // 0xFFFF stands for a name that is not held. The spawn of "Nobody" below runs into it, and no
    // figure may appear.
    std::uint16_t GetHeroPosition(const std::string& name) const override { return name == "Mira" ? 2 : 0xFFFF; }
};

// Gives players read while it is installed the hero data above, so it has to be set before the
// player is read.
class CScriptSpawnHeroReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<CScriptSpawnHeroData>(in);
    }
};
}  // namespace

// Position 2 links the steps: the RPG data reports it for "Mira", and the player then returns the
// spawned figure under it.
TEST_F(ScriptActionsSpawnTest, AHeroAppearsAtItsTargetOrWhereTheActionLastPlacedIt) {
    CScriptSpawnHeroReader heroes;
    IGdRPGDataReader::Set(&heroes);
    CGdPlayerBase* player = Player("pl_Human", 1);
    static_cast<TestRPGData*>(player->GetRPGData())->heroUnit = kHeroUnit;
    // A target that names nothing leaves the constructor's position (0, 0) in use; the hero still comes.
    CScriptActionSpawnHero lost("pl_Human", "Mira", "nowhere", 0.75f);
    lost.SpawnEffectDisable();
    lost.Execute();
    const auto* mira = dynamic_cast<const CGdFigure*>(Admin().GetEntity(player->GetHeroFigure(2)));
    ASSERT_NE(mira, nullptr);
    EXPECT_EQ(lost.GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(mira->GetAngle().y, 0.75f);
    EXPECT_EQ(probe.words.back(), 0u);

    CGdFigure* camp = FigureAt(CMatVector2(30.0f, 30.0f));
    Admin().AddTag("camp", camp->GetID());
    CScriptActionSpawnHero found("pl_Human", "Mira", "camp", 0.25f);
    found.Execute();
    EXPECT_FLOAT_EQ(found.GetPosition().x, camp->GetWorldPosition().x);
    EXPECT_FLOAT_EQ(found.GetPosition().y, camp->GetWorldPosition().z);
    // No such hero: nothing.
    const std::size_t figures = Figures().size();
    CScriptActionSpawnHero("pl_Human", "Nobody", 5.0f, 5.0f, 0.0f).Execute();
    EXPECT_EQ(Figures().size(), figures);
    // The local reader ends with this function, while the teardown still clears the world before
    // it resets the pointer, so the fixture's reader goes back in first.
    IGdRPGDataReader::Set(&rpgReader);
}

namespace {
// Only the Demonic fraction (9) has a main building here: the hall.
class CScriptSpawnHQRules : public IGdAiRules {
public:
    // A race other than 9 gets building type 0. This lets the test tell whether the fraction was
    // cut to 16 bits before it arrived here.
    std::uint16_t AiRaceMainBuildingType(std::uint32_t race) const override {
        return race == 9 ? footprint_test::kHall : 0;
    }
    std::uint32_t AiResourceKindOfBuilding(std::uint16_t, std::uint32_t) const override { return 0; }
};

// Sets up a footprint world with the team "red" and the building rules. The rules are a member, so
// the global pointer is reset before the base fixture is torn down.
class ScriptActionsSpawnHQTest : public footprint_test::FootprintTest {
protected:
    void SetUp() override {
        FootprintTest::SetUp();
        IGdAiRules::Set(&rules);
        CGdTeamManager::STeamRecord red;
        red.id = 4;
        Admin().GetTeamManager().AddTeam("red", red);
    }
    void TearDown() override {
        IGdAiRules::Set(nullptr);
        FootprintTest::TearDown();
    }
    std::vector<CGdBuilding*> Buildings() {
        std::vector<CGdBuilding*> buildings;
        CGdIdAdministration::EntityMap map;
        Admin().GetCategoryMap(map, CGdEntity::CATEGORY_BUILDING);
        // An entry that is no building would enter the list as null rather than be dropped, which
        // is why the test checks the pointer before using it.
        for (const auto& [id, entity] : map) buildings.push_back(dynamic_cast<CGdBuilding*>(entity));
        return buildings;
    }
    CScriptSpawnHQRules rules;
};
}  // namespace

TEST_F(ScriptActionsSpawnHQTest, TheFractionPicksTheMainBuildingAndAKitIsNeeded) {
    // No kit: nothing.
    CScriptActionSpawnHQ(0, 35.0f, 35.0f, "red", "", "pl_Human", 9).Execute();
    // Team, position, player and fraction are the same valid ones as below, so the empty kit name
    // alone keeps the building away.
    EXPECT_TRUE(Buildings().empty());
    // The low 16 bits of the fraction go to the command as the race.
    CScriptActionSpawnHQ(0x12345, 35.0f, 35.0f, "red", "kitHQ", "pl_Human", 0x10009).Execute();
    const std::vector<CGdBuilding*> buildings = Buildings();
    // 0x10009 is 65545, and its low 16 bits are 9, the one race with a main building here. Passed
    // on uncut, it would have found type 0 and not the hall.
    ASSERT_EQ(buildings.size(), 1u);
    ASSERT_NE(buildings[0], nullptr);
    EXPECT_EQ(buildings[0]->GetType(), footprint_test::kHall);
    EXPECT_EQ(buildings[0]->GetTeam(), 4);
    const auto* kit =
        dynamic_cast<const CGdAspectPlayerKit*>(buildings[0]->GetAspect(CGdAspect::TYPE_PLAYER_KIT));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->GetPlayerKit(), "kitHQ");
}
