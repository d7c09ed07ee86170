/*
 * Checks the script actions that act on the game world: objects, levers, portals, buildings, loot,
 * abilities, weather and sound zones. The record tests write out the expected bytes for saving,
 * loading, descriptions, checksum feeds and Lua constructors, and need no world. The world tests
 * build a small map from resource tables, tag entities, execute an action and look at the entity
 * that carries the tag. An action holds only tags and numbers, so its target has to be created and
 * tagged before Execute runs. Where a test replaces shared state, such as the random function or
 * the RPG data reader, it puts that state back before it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "FsFileSystem.h"
#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPortal.h"
#include "GdBuilding.h"
#include "GdEntityImpostor.h"
#include "GdEntitySoundZones.h"
#include "GdObject.h"
#include "GdObjectTestKit.h"
#include "GdPathWorldTestKit.h"
#include "GdPlayerTestKit.h"
#include "GdWeatherManager.h"
#include "ResRand.h"
#include "ScriptActionLoaders.h"
#include "ScriptActionsWorld.h"
#include "ScriptTestKit.h"
#include "ScriptTestLua.h"

namespace {

// Type ids that the fixture's Tables() enters in the resource tables; the world tests create and
// replace things by these numbers.
constexpr std::uint16_t kWorldCrate = 20;
constexpr std::uint16_t kWorldGate = 21;
constexpr std::uint16_t kWorldKeep = 131;

// Loads through the table of world action loaders directly. The type id is passed as an argument,
// so the record holds only what the action itself saved.
std::unique_ptr<CScriptAction> ScriptWorldReload(std::uint32_t typeId, const std::string& record) {
    return ScriptTestReload(ScriptActionWorldLoaders(), typeId, record);
}

// The base part of a record of state machine 7 and the class version.
FmtBlobWriter ScriptWorldHead(std::uint8_t version) {
    return ScriptTestRecordHead(7, version);
}

// Installs a fixed C-library draw for the test's length.
class CScriptFixedRand {
public:
    // Installing returns the function that was active before, which is kept for the destructor.
    // The object must be a named local: a temporary would undo the change at the end of its own
    // statement.
    explicit CScriptFixedRand(ResRandFunction function) : m_Previous(ResSetRandFunction(function)) {}
    ~CScriptFixedRand() { ResSetRandFunction(m_Previous); }

private:
    ResRandFunction m_Previous;
};

}  // namespace

// Compares the saved bytes with a written-out record before loading them again, because a round
// trip alone would miss two fields swapped on both sides.
TEST(ScriptActionsWorldRecord, EveryClassRoundTripsInItsOwnFieldOrder) {
    struct SCase {
        std::unique_ptr<CScriptAction> action;
        std::string record;  // after the base part and the class version
        // Rows that leave this out expect class version 0; the others name their version after the
        // record.
        std::uint8_t version = 0;
    };
    // PlaceObject has two forms that share one layout: with coordinates the target tag is saved
    // empty, and with a target the coordinates are saved as 0. Most numbers within a row differ,
    // so that a changed field order alters the bytes.
    SCase cases[] = {
        {std::make_unique<CScriptActionBuildingChangeTeam>("keep", "red"),
         FmtBlobWriter().Str("keep").Str("red").Data()},
        {std::make_unique<CScriptActionKillBuilding>("keep"), FmtBlobWriter().Str("keep").Data()},
        {std::make_unique<CScriptActionChangeObject>("box", 21, 1.5f, 2.5f, 0.25f),
         FmtBlobWriter().Str("box").I32(21).F32(1.5f).F32(2.5f).F32(0.25f).Data()},
        {std::make_unique<CScriptActionPlaceObject>(20, 1.5f, 2.5f, 0.25f, "new"),
         FmtBlobWriter().I32(20).F32(1.5f).F32(2.5f).F32(0.25f).Str("new").Str("").Data()},
        {std::make_unique<CScriptActionPlaceObject>(20, "target", 0.25f, "new"),
         FmtBlobWriter().I32(20).F32(0.0f).F32(0.0f).F32(0.25f).Str("new").Str("target").Data()},
        {std::make_unique<CScriptActionLeverEnable>("gate", 2), FmtBlobWriter().Str("gate").I32(2).Data()},
        {std::make_unique<CScriptActionLeverSwitchState>("gate", -1), FmtBlobWriter().Str("gate").I32(-1).Data()},
        {std::make_unique<CScriptActionPortalEnable>("gate"), FmtBlobWriter().Str("gate").Data()},
        {std::make_unique<CScriptActionPortalDisable>("gate"), FmtBlobWriter().Str("gate").Data()},
        {std::make_unique<CScriptActionWeatherSet>("rain.xml", 1, 2500),
         FmtBlobWriter().Str("rain.xml").I32(1).I32(2500).Data(), 1},
        {std::make_unique<CScriptActionAtmoZoneChangeType>("zone", "day.wav", "night.wav"),
         FmtBlobWriter().Str("zone").Str("day.wav").Str("night.wav").Data()},
        // The ability type keeps its low 16 bits in the record.
        {std::make_unique<CScriptActionEntityAbilityAdd>("a", 70000), FmtBlobWriter().Str("a").U16(4464).Data(), 1},
        {std::make_unique<CScriptActionEntityAbilityRemove>("a", 12), FmtBlobWriter().Str("a").U16(12).Data(), 1},
        {std::make_unique<CScriptActionEntityLootAdd>("chest", 80, 3, 40, 2, 0x10005, 9),
         FmtBlobWriter().Str("chest").U8(80).I32(3).I32(40).I32(2).I32(0x10005).I32(9).Data()},
        {std::make_unique<CScriptActionEntityLootRemove>("chest", 2, 40, 1),
         FmtBlobWriter().Str("chest").I32(2).I32(40).I32(1).Data()},
        {std::make_unique<CScriptActionImpostorModify>("hills", 5), FmtBlobWriter().Str("hills").I32(5).Data()},
        {std::make_unique<CScriptActionSetLevel>("all", 12), FmtBlobWriter().Str("all").I32(12).Data()},
        {std::make_unique<CScriptActionIncreaseLevel>(), ""},
        {std::make_unique<CScriptActionSetSurianWithAvatar>(3), FmtBlobWriter().I32(3).Data(), 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.action->GetTypeId());
        // Must be the 7 that ScriptWorldHead writes, or each comparison below would fail in the
        // base part.
        c.action->SetStateMachineId(7);
        const std::string saved = ScriptTestSaved(*c.action);
        EXPECT_EQ(saved, ScriptWorldHead(c.version).Bytes(c.record).Data());
        // Through the factory, as a transition reads its actions.
        const std::string typed = FmtBlobWriter().U32(c.action->GetTypeId()).Bytes(saved).Data();
        // The stream reads from typed, which is a named string so that its bytes last until
        // loading is finished.
        CBaseMemoryStreamInput in(typed.data(), std::uint32_t(typed.size()), false);
        std::uint32_t typeId = 0;
        const auto loaded = CScriptAction::CreateFromStream(in, typeId);
        ASSERT_NE(loaded, nullptr);
        // Bytes left over would be read as the start of the next action in a longer stream; an
        // unknown remainder counts as a failure too.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        EXPECT_EQ(loaded->GetTypeId(), c.action->GetTypeId());
        EXPECT_EQ(ScriptTestSaved(*loaded), saved);
        // The ability type was cut to 16 bits on the way; every other action comes back whole.
        if (c.action->GetTypeId() == CScriptActionEntityAbilityAdd::kType) {
            // 70000 - 65536 = 4464. Text and feed use the full number, so the original says 70000
            // and the loaded one 4464, and the two comparisons below would not hold for this
            // class.
            EXPECT_EQ(dynamic_cast<const CScriptActionEntityAbility&>(*loaded).GetAbility(), 4464);
            continue;
        }
        EXPECT_EQ(ScriptTestText(*loaded), ScriptTestText(*c.action));
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(*c.action));
    }
}

// Feeds hand-made records to the loaders, since the classes themselves save only their current
// version.
TEST(ScriptActionsWorldRecord, OlderAndUnknownVersionsReadOnlyTheFieldsTheyCarry) {
    // Weather version 0 ends after keep and takes the short form's transition.
    const auto weather = ScriptWorldReload(CScriptActionWeatherSet::kType,
                                           ScriptWorldHead(0).Str("fog.xml").I32(1).Data());
    // The record has no time field, so 300 can come only from the loader's default.
    EXPECT_EQ(dynamic_cast<const CScriptActionWeatherSet&>(*weather).GetTime(), 300);
    // Saving brings the old record up to date: version 1, with the default 300 now written out.
    EXPECT_EQ(ScriptTestSaved(*weather), ScriptWorldHead(1).Str("fog.xml").I32(1).I32(300).Data());

    // Abilities: version 0 holds a one-byte type; a version above 1 neither tag nor type.
    const auto ability = [](const std::string& record) {
        // Joins tag and type into one string such as "a|200", so that each check below covers
        // both. The loaded action is used without a null check, so each record passed in must be
        // one the loader accepts.
        const auto loaded = ScriptWorldReload(CScriptActionEntityAbilityRemove::kType, record);
        const auto& action = dynamic_cast<const CScriptActionEntityAbility&>(*loaded);
        return action.GetTag() + "|" + std::to_string(action.GetAbility());
    };
    // 200 is above the signed range of one byte, so it shows that the byte is read as unsigned.
    EXPECT_EQ(ability(ScriptWorldHead(0).Str("a").U8(200).Data()), "a|200");
    // Likewise for two bytes: 0xFFFF must become 65535 and not -1.
    EXPECT_EQ(ability(ScriptWorldHead(1).Str("a").U16(0xFFFF).Data()), "a|65535");
    // An unknown version leaves the tag empty and the type 0, and the loader still returns an
    // action.
    EXPECT_EQ(ability(ScriptWorldHead(2).Data()), "|0");

    // The version bytes of these two are not looked at; they save their own again.
    const auto surian = ScriptWorldReload(CScriptActionSetSurianWithAvatar::kType, ScriptWorldHead(9).I32(1).Data());
    // Read under version 9 and written back under version 1, with the value kept.
    EXPECT_EQ(ScriptTestSaved(*surian), ScriptWorldHead(1).I32(1).Data());
    const auto increase = ScriptWorldReload(CScriptActionIncreaseLevel::kType, ScriptWorldHead(4).Data());
    EXPECT_EQ(ScriptTestSaved(*increase), ScriptWorldHead(0).Data());
}

// Pins each description and the bytes that go into the checksum. The feed may differ from both the
// description and the saved record in order, width or content.
TEST(ScriptActionsWorldRecord, DescriptionsAndFeedsFollowEachClass) {
    // A short name for the helper that starts a feed; its argument is the action's type id.
    const auto words = &ScriptTestFeedHead;
    struct SCase {
        std::unique_ptr<CScriptAction> action;
        const char* text;
        std::string feed;
    };
    // Description and feed order their fields separately: ChangeObject prints the id last but
    // feeds it right after the tag. Its floats are printed with two decimals and fed in full.
    SCase cases[] = {
        {std::make_unique<CScriptActionBuildingChangeTeam>("keep", "red"),
         "BuildingChangeTeam(Tag = 'keep', Team = 'red')", words(133).Str("keep").Str("red").Data()},
        {std::make_unique<CScriptActionKillBuilding>("keep"), "KillBuilding(Tag = 'keep')",
         words(75).Str("keep").Data()},
        {std::make_unique<CScriptActionPortalEnable>("p"), "PortalEnable(Tag = 'p')", words(85).Str("p").Data()},
        {std::make_unique<CScriptActionPortalDisable>("p"), "PortalDisable(Tag = 'p')", words(86).Str("p").Data()},
        {std::make_unique<CScriptActionChangeObject>("box", 21, 1.5f, 2.0f, 0.3f),
         "ChangeObject(Tag = 'box', X = 1.50, Y = 2.00, Angle = 0.30, ID = 21)",
         words(25).Str("box").I32(21).F32(1.5f).F32(2.0f).F32(0.3f).Data()},
        {std::make_unique<CScriptActionPlaceObject>(20, "camp", 3.0f, "new"),
         "PlaceObject(Tag = 'new', X = 0.00, Y = 0.00, Angle = 3.00, ID = 20, TargetTag = 'camp')",
         words(28).I32(20).F32(0.0f).F32(0.0f).F32(3.0f).Str("new").Str("camp").Data()},
        {std::make_unique<CScriptActionLeverEnable>("gate", 1), "LeverEnable(Tag = 'gate', Enable = 1)",
         words(58).Str("gate").I32(1).Data()},
        {std::make_unique<CScriptActionLeverSwitchState>("gate", 2), "LeverSwitchState(Tag = 'gate', Enabled = 2)",
         words(59).Str("gate").I32(2).Data()},
        // The transition time is fed but not described.
        {std::make_unique<CScriptActionWeatherSet>("rain.xml", 1, 2500), "WeatherSet(File = 'rain.xml', Keep = 1)",
         words(73).Str("rain.xml").I32(1).I32(2500).Data()},
        {std::make_unique<CScriptActionAtmoZoneChangeType>("zone", "d", "n"), "AtmoZoneChangeTypenFOWCover",
         words(125).Str("zone").Str("d").Str("n").Data()},
        // Fed whole, four bytes, though saved in two.
        {std::make_unique<CScriptActionEntityAbilityAdd>("a", 70000), "EntityAbilityAdd(Tag = 'a', Ability = '70000')",
         words(83).Str("a").I32(70000).Data()},
        {std::make_unique<CScriptActionEntityAbilityRemove>("a", 7), "EntityAbilityRemove(Tag = 'a', Ability = '7')",
         words(84).Str("a").I32(7).Data()},
        // The chance is fed as its one byte.
        {std::make_unique<CScriptActionEntityLootAdd>("chest", 80, 3, 40, 2, 5, 9), "EntityLootAdd",
         words(126).Str("chest").U8(80).I32(3).I32(40).I32(2).I32(5).I32(9).Data()},
        {std::make_unique<CScriptActionEntityLootRemove>("chest", 2, 40, 1), "EntityLootRemove",
         words(139).Str("chest").I32(2).I32(40).I32(1).Data()},
        // Ids 141 and 145 have no type name, and the classes add nothing.
        {std::make_unique<CScriptActionImpostorModify>("hills", 5), "", words(145).Str("hills").I32(5).Data()},
        {std::make_unique<CScriptActionSetLevel>("all", 12), "", words(141).Str("all").I32(12).Data()},
        // Nothing at all: no text, no feed.
        {std::make_unique<CScriptActionIncreaseLevel>(), "", ""},
        {std::make_unique<CScriptActionSetSurianWithAvatar>(1), "", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.action->GetTypeId());
        EXPECT_EQ(ScriptTestText(*c.action), c.text);
        // For the last two rows the feed is the empty string, so not even the type id goes in.
        EXPECT_EQ(ScriptTestCrc(*c.action), ScriptTestCrcOf(c.feed));
    }
}

// Builds each action from a line of Lua and checks its saved record, which shows both how
// arguments are converted and which constructor form was picked.
TEST(ScriptActionsWorldLua, ConstructorsTakeTheirArgumentsAsTheRecordHoldsThem) {
    // One Lua state serves all the cases.
    CScriptTestLua lua;
    struct SCase {
        const char* code;
        std::string record;  // after the base part and the class version
        std::uint8_t version = 0;
    };
    // Lua numbers lose their fraction toward zero, so 20.9 becomes 20 and -21.7 becomes -21. A
    // string as PlaceObject's second argument selects the target form, and WeatherSet without a
    // third argument takes 300. A chance of 300 is stored as 300 - 256 = 44.
    const SCase cases[] = {
        {"CScriptActionPlaceObject(20.9, 1.5, 2.5, 0.25, 'new')",
         FmtBlobWriter().I32(20).F32(1.5f).F32(2.5f).F32(0.25f).Str("new").Str("").Data()},
        {"CScriptActionPlaceObject(20, 'camp', 0.5, 'new')",
         FmtBlobWriter().I32(20).F32(0.0f).F32(0.0f).F32(0.5f).Str("new").Str("camp").Data()},
        {"CScriptActionChangeObject('box', -21.7, 1, 2, 3)",
         FmtBlobWriter().Str("box").I32(-21).F32(1.0f).F32(2.0f).F32(3.0f).Data()},
        {"CScriptActionWeatherSet('rain.xml', 1)", FmtBlobWriter().Str("rain.xml").I32(1).I32(300).Data(), 1},
        {"CScriptActionWeatherSet('rain.xml', 0, 2500)", FmtBlobWriter().Str("rain.xml").I32(0).I32(2500).Data(), 1},
        {"CScriptActionEntityAbilityAdd('a', 70000)", FmtBlobWriter().Str("a").U16(4464).Data(), 1},
        {"CScriptActionEntityAbilityRemove('a', 3)", FmtBlobWriter().Str("a").U16(3).Data(), 1},
        // The chance keeps its low 8 bits.
        {"CScriptActionEntityLootAdd('chest', 300, 3, 40, 2, 7, 9)",
         FmtBlobWriter().Str("chest").U8(44).I32(3).I32(40).I32(2).I32(7).I32(9).Data()},
        {"CScriptActionEntityLootRemove('chest', 2, 40, 1)", FmtBlobWriter().Str("chest").I32(2).I32(40).I32(1).Data()},
        {"CScriptActionBuildingChangeTeam('keep', 'red')", FmtBlobWriter().Str("keep").Str("red").Data()},
        {"CScriptActionKillBuilding('keep')", FmtBlobWriter().Str("keep").Data()},
        {"CScriptActionLeverEnable('gate', 1)", FmtBlobWriter().Str("gate").I32(1).Data()},
        {"CScriptActionLeverSwitchState('gate', 2)", FmtBlobWriter().Str("gate").I32(2).Data()},
        {"CScriptActionPortalEnable('p')", FmtBlobWriter().Str("p").Data()},
        {"CScriptActionPortalDisable('p')", FmtBlobWriter().Str("p").Data()},
        {"CScriptActionAtmoZoneChangeType('zone', 'd', 'n')", FmtBlobWriter().Str("zone").Str("d").Str("n").Data()},
        {"CScriptActionImpostorModify('hills', 5)", FmtBlobWriter().Str("hills").I32(5).Data()},
        {"CScriptActionSetLevel('all', 12)", FmtBlobWriter().Str("all").I32(12).Data()},
        {"CScriptActionIncreaseLevel()", ""},
        {"CScriptActionSetSurianWithAvatar(1)", FmtBlobWriter().I32(1).Data(), 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Taken as a reference: the test reads the action but does not own it.
        const CScriptAction& action = lua.Made(c.code);
        // No state machine has been assigned, so the base part holds machine 0.
        EXPECT_EQ(ScriptTestSaved(action), ScriptTestRecordHead(0, c.version).Bytes(c.record).Data());
    }
}

namespace {

// Objects (a crate, and a gate with a lever and a portal), figures and a building on free ground.
class ScriptActionsWorldTest : public PathWorldFigureTest {
protected:
    static void SetUpTestSuite() { CFsFileSystem::GetInstance().GetDiagnosticsPath("ScriptLog.txt"); }
    // Adds the types of this fixture to the tables for figures. Tests can create only what is
    // listed here: crate and gate come from the shared helper, and the keep is appended as a
    // building entry.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        for (FmtResChunk& chunk : CrateGateAndOreTables(kWorldCrate, kWorldGate, 40)) tables.push_back(chunk);
        tables.push_back(ResChunk(9008, 4, {FmtBlob(RaceBuilding(kWorldKeep, 100), FmtBuildingRTSPart{})}));
        return tables;
    }
    // Creates an object at the given place, or at (20, 20), with angle 0.5. The tag is attached as
    // an aspect, which is what lets an action find the object; an empty tag leaves it unnamed.
    CGdObject* Object(const std::string& tag, std::uint16_t type, float x = 20.0f, float z = 20.0f) {
        CGdObject* object = CreateObject(type, CMatVector3(x, 0.0f, z), 0.5f);
        // The aspect is constructed on the object and its pointer is not kept, so the test never
        // deletes it.
        if (!tag.empty()) new CGdAspectNPCTag(*object, tag);
        return object;
    }
    // The figure counterpart of Object. Tests use these figures as targets, as loot holders and as
    // places to put things, so only tag and position vary.
    CGdFigure* Tagged(const std::string& tag, float x, float z) {
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), 0, Unit(kWarriorUnit, 2), 4, 1, 0);
        new CGdAspectNPCTag(*figure, tag);
        return figure;
    }
};

}  // namespace

// Takes one tag through the three outcomes in turn: same type, other type and type 0. Each step
// relies on what the step before it left under "box".
TEST_F(ScriptActionsWorldTest, ChangeObjectDeletesTurnsOrReplacesKeepingTheTag) {
    CGdObject* crate = Object("box", kWorldCrate);
    // Saved now because the crate is gone after the replacement and its pointer may not be used to
    // ask for the id.
    const std::uint32_t id = crate->GetID();
    // The type matches the existing crate, so the angle goes from 0.5 to 2 and the position (5, 5)
    // is ignored.
    CScriptActionChangeObject("box", kWorldCrate, 5.0f, 5.0f, 2.0f).Execute();
    ASSERT_EQ(Admin().GetEntityByTag("box"), crate);
    EXPECT_FLOAT_EQ(crate->GetAngle().y, 2.0f);
    EXPECT_NEAR(crate->GetWorldPosition().x, 20.0f, 1e-4);  // only turned

    CScriptActionChangeObject("box", kWorldGate, 10.0f, 12.0f, 1.0f).Execute();
    // The replacement is a new entity: the old id no longer leads anywhere, while the tag leads to
    // the gate.
    EXPECT_EQ(Admin().GetEntity(id), nullptr);
    const auto* gate = dynamic_cast<const CGdObject*>(Admin().GetEntityByTag("box"));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetObjectType(), kWorldGate);
    EXPECT_NEAR(gate->GetWorldPosition().x, 10.0f, 1e-4);
    EXPECT_NEAR(gate->GetWorldPosition().z, 12.0f, 1e-4);

    // Type 0 stands for no replacement, so the tag ends up with no entity.
    CScriptActionChangeObject("box", 0, 0.0f, 0.0f, 0.0f).Execute();
    EXPECT_EQ(Admin().GetEntityByTag("box"), nullptr);
}

// Runs the same placement without and with its target present, so the missing entity is the one
// thing that differs.
TEST_F(ScriptActionsWorldTest, PlaceObjectTakesTheTargetsPlaceAndSavesItOrCreatesNothingWithoutTarget) {
    // Counted beforehand, because an object created without its tag would escape the lookup by
    // "new".
    const std::uint32_t objects = Admin().GetCategoryCount(CGdEntity::CATEGORY_OBJECT);
    CScriptActionPlaceObject lost(kWorldCrate, "camp", 0.5f, "new");
    lost.Execute();
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_OBJECT), objects);
    EXPECT_EQ(Admin().GetEntityByTag("new"), nullptr);

    // A figure serves as the target: only the place of the tagged entity matters, and it need not
    // be an object.
    Tagged("camp", 12.0f, 14.0f);
    CScriptActionPlaceObject found(kWorldCrate, "camp", 0.5f, "new");
    found.Execute();
    const auto* placed = dynamic_cast<const CGdObject*>(Admin().GetEntityByTag("new"));
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->GetWorldPosition().x, 12.0f, 1e-4);
    EXPECT_NEAR(placed->GetWorldPosition().z, 14.0f, 1e-4);
    // Execute copies the target's place into the action's own coordinates. The action began with 0
    // and 0, and its record now holds 12 and 14, so saving after a run gives other bytes than
    // saving before it.
    EXPECT_EQ(ScriptTestSaved(found),
              ScriptTestRecordHead(0, 0).I32(kWorldCrate).F32(12.0f).F32(14.0f).F32(0.5f).Str("new").Str("camp").Data());
}

TEST_F(ScriptActionsWorldTest, LeversPortalsAndImpostors) {
    CGdObject* gate = Object("gate", kWorldGate);
    auto* lever = dynamic_cast<CGdAspectLever*>(gate->GetAspect(CGdAspect::TYPE_LEVER));
    auto* portal = dynamic_cast<CGdAspectPortal*>(gate->GetAspect(CGdAspect::TYPE_PORTAL));
    // Both pointers are used without further checks, so the test stops here if the gate type lacks
    // one of the aspects.
    ASSERT_TRUE(lever && portal);
    CScriptActionLeverEnable("gate", 0).Execute();
    EXPECT_EQ(lever->GetEnabled(), 0);
    // The lever keeps a plain on or off: 7 is stored as 1.
    CScriptActionLeverEnable("gate", 7).Execute();
    EXPECT_EQ(lever->GetEnabled(), 1);
    CScriptActionLeverSwitchState("gate", 1).Execute();
    EXPECT_EQ(lever->GetSwitchState(), 1);

    // Disables count: two need two enables.
    CScriptActionPortalDisable("gate").Execute();
    CScriptActionPortalDisable("gate").Execute();
    CScriptActionPortalEnable("gate").Execute();
    // Two disables minus one enable leave 1, so the portal is still held shut by one request.
    EXPECT_EQ(portal->GetDisableCounter(), 1u);
    CScriptActionPortalEnable("gate").Execute();
    EXPECT_EQ(portal->GetDisableCounter(), 0u);

    CGdEntityImpostorDesc desc;
    auto* impostor = new CGdEntityImpostor(desc);
    // The impostor is entered in the admin before its tag is attached, and the action then finds
    // it by that tag.
    Admin().AddEntity(impostor);
    new CGdAspectNPCTag(*impostor, "hills");
    // Switched off first and on again with 5, so each of the two checks needs a real change or a
    // kept state; a value other than 1 also counts as on.
    CScriptActionImpostorModify("hills", 0).Execute();
    EXPECT_FALSE(impostor->IsActive());
    CScriptActionImpostorModify("hills", 5).Execute();
    EXPECT_TRUE(impostor->IsActive());
}

// Follows loot from no aspect at all, through random and given item ids, back to no aspect once
// the last entry is removed.
TEST_F(ScriptActionsWorldTest, LootAddDrawsOneRandomIdForAllRepetitionsAndLootRemoveDropsAnEmptyAspect) {
    CGdFigure* chest = Tagged("chest", 10.0f, 10.0f);
    // Zero repetitions add nothing even at chance 100, and no empty loot aspect is left behind.
    CScriptActionEntityLootAdd("chest", 100, 3, 0, 0, 0, 0).Execute();
    EXPECT_EQ(chest->GetAspect(CGdAspect::TYPE_LOOT), nullptr);

    // The plus sign turns the lambda into the plain function pointer that the hook takes. The
    // named object keeps the fixed draw in force until the test ends.
    const CScriptFixedRand fixed(+[] { return 1000; });  // 300 + 1000 % 829
    CScriptActionEntityLootAdd("chest", 100, 3, 0, 3, 0x10005, 0).Execute();
    const auto* loot = dynamic_cast<const CGdAspectLoot*>(chest->GetAspect(CGdAspect::TYPE_LOOT));
    ASSERT_NE(loot, nullptr);
    // The size is asserted first, because a loop over an empty list would pass without checking
    // anything.
    ASSERT_EQ(loot->GetLootList().size(), 3u);
    for (const CGdLootEntry& entry : loot->GetLootList()) {
        // 1000 % 829 = 171, and 300 + 171 = 471. An item id of 0 asks for this draw.
        EXPECT_EQ(entry.ItemID, 471u);
        EXPECT_EQ(entry.ItemType, 3);
        // Only the low 16 bits of the level count: 0x10005 becomes 5.
        EXPECT_EQ(entry.Level, 5);
    }
    // A given id is kept.
    CGdFigure* box = Tagged("box", 12.0f, 10.0f);
    CScriptActionEntityLootAdd("box", 100, 1, 40, 1, 0, 0).Execute();
    const auto* boxLoot = dynamic_cast<const CGdAspectLoot*>(box->GetAspect(CGdAspect::TYPE_LOOT));
    ASSERT_NE(boxLoot, nullptr);
    // The id is not 0, so the fixed draw plays no part and 40 is stored as given.
    EXPECT_EQ(boxLoot->GetLootList().at(0).ItemID, 40u);

    // Removal names the whole item id, never a rolled number.
    CScriptActionEntityLootAdd("box", 100, 1, 0x10028, 1, 0, 0).Execute();
    ASSERT_EQ(boxLoot->GetLootSlots().size(), 2u);
    // 0x10028 is 65536 + 40, so its low 16 bits equal the other item's id. Comparing only those
    // bits could take out the wrong entry.
    CScriptActionEntityLootRemove("box", 1, 0x10028, 0).Execute();
    // One item remains, so the aspect must still be the same object; this also keeps boxLoot valid
    // for the lines below.
    ASSERT_EQ(box->GetAspect(CGdAspect::TYPE_LOOT), boxLoot);
    ASSERT_EQ(boxLoot->GetLootList().size(), 1u);
    EXPECT_EQ(boxLoot->GetLootList()[0].ItemID, 40u);
    ASSERT_EQ(boxLoot->GetLootSlots().size(), 1u);
    // The slots are checked as well as the list, because removal has to keep the two in step.
    EXPECT_EQ(boxLoot->GetLootSlots().begin()->second.GetItem(), 40u);

    // With a final argument of 1 the type and id are not matched: the entries are type 3 with id
    // 471, and all of them go. The aspect goes with them, so loot must not be used after this.
    CScriptActionEntityLootRemove("chest", 0, 0, 1).Execute();
    EXPECT_EQ(chest->GetAspect(CGdAspect::TYPE_LOOT), nullptr);
}

// Runs through several actions on one building and one figure, then the weather. The order matters
// for the keep, which has to be alive until the last kill.
TEST_F(ScriptActionsWorldTest, BuildingsLevelsAbilitiesAndWeather) {
    CGdBuilding* keep = CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, kWorldKeep, false, 1, 0, true, 1);
    new CGdAspectNPCTag(*keep, "keep");
    // The action names a team by its word, so "red" has to be registered first; the building then
    // takes the first of these numbers, 4.
    Admin().GetTeamManager().AddTeam("red", {4, 0, 0});
    CScriptActionBuildingChangeTeam("keep", "red").Execute();
    EXPECT_EQ(keep->GetTeam(), 4);
    // The level is cut to 16 bits: 0x10003 becomes 3.
    CScriptActionSetLevel("keep", 0x10003).Execute();
    EXPECT_EQ(keep->GetLevel(), 3);

    CGdFigure* hero = Tagged("hero", 10.0f, 10.0f);
    CScriptActionEntityAbilityAdd("hero", 54).Execute();
    EXPECT_TRUE(hero->HasAbility(54));
    CScriptActionEntityAbilityRemove("hero", 54).Execute();
    EXPECT_FALSE(hero->HasAbility(54));

    // An unattackable building is spared.
    constexpr std::int32_t kUnattackable = 95;
    CScriptActionEntityAbilityAdd("keep", kUnattackable).Execute();
    // The same action runs twice, with only the ability between the runs changed, so the ability
    // alone decides whether the keep survives.
    CScriptActionKillBuilding("keep").Execute();
    EXPECT_TRUE(keep->IsAlive());
    CScriptActionEntityAbilityRemove("keep", kUnattackable).Execute();
    CScriptActionKillBuilding("keep").Execute();
    EXPECT_FALSE(keep->IsAlive());

    CGdWeatherManager* weather = CGdWeatherManager::GetInstance();
    // Remembers whether this test made the weather manager, so that one which already existed is
    // not destroyed at the end.
    const bool made = weather == nullptr;
    if (made) weather = &CGdWeatherManager::Create();
    CScriptActionWeatherSet("rain.xml", 1, 2500).Execute();
    EXPECT_EQ(weather->GetWeatherName(), "rain.xml");
    EXPECT_EQ(weather->GetLocked(), 1u);
    // The time 2500 spans 25 units between start and end, a hundredth of the number given.
    EXPECT_EQ(weather->GetTransitionEnd() - weather->GetTransitionStart(), 25u);
    if (made) CGdWeatherManager::Destroy();
}

namespace {
// RPG data that keeps the Surian word it is given.
class CScriptSurianRpg : public TestRPGData {
public:
    using TestRPGData::TestRPGData;
    // Stores the word in the inherited field, from which the test reads it back through
    // GetSurianWord.
    void SetSurianWord(std::uint32_t word) override { surian = word; }
};
// Supplies the recording RPG data whenever a player is read from a stream while this reader is
// installed.
class CScriptSurianReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<CScriptSurianRpg>(in);
    }
};
}  // namespace

// Joins two actions that find their targets differently: the sound zone by tag, the human player
// without any.
TEST_F(ScriptActionsWorldTest, AtmosphereSoundsAndTheHumanPlayersSurianFlag) {
    auto* zone = new CGdEntityAtmoZone(3.0f, CMatVector3(5.0f, 0.0f, 5.0f), "wind");
    Admin().AddEntity(zone);
    // Tagged through the admin by id here, which works for actions just as the tag aspect does.
    Admin().AddTag("zone", zone->GetID());
    CScriptActionAtmoZoneChangeType("zone", "birds", "owls").Execute();
    EXPECT_EQ(zone->GetDaySound(), "birds");
    EXPECT_EQ(zone->GetNightSound(), "owls");
    CScriptActionAtmoZoneChangeType("nowhere", "x", "y").Execute();  // ignored

    CScriptSurianReader reader;
    // Has to come before ReadSavedPlayer, because the player's RPG data is made while the record
    // is read.
    IGdRPGDataReader::Set(&reader);
    TestPlayerRecord record;
    record.id = 900;
    CGdPlayerBase* human = ReadSavedPlayer(record);
    Admin().AddTag("pl_Human", human->GetID());
    // No tag is passed: the action itself looks for the human player, which is why one had to be
    // loaded first.
    CScriptActionSetSurianWithAvatar(1).Execute();
    EXPECT_EQ(human->GetRPGData()->GetSurianWord(), 1u);
    // The reader is a local object, so the global pointer is cleared before it goes out of scope.
    IGdRPGDataReader::Set(nullptr);
}
