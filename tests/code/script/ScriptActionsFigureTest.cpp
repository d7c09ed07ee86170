/*
 * Exercises the figure script actions in three stages: as stored records, as objects built from
 * Lua, and as commands run against a small world. The record tests save each action behind a
 * common head, load it again through the loader table or the factory, and compare bytes, checksum
 * and description. The Lua test builds an action from a code string and compares its record with
 * that of a natively built twin. The fixture tests execute actions on tagged figures and read the
 * outcome from positions, flags, job chains, listener events and recorded casts. The fixture links
 * them by installing the teams, the RPG reader and the script host before a test and removing the
 * latter two afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "FsFileSystem.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdEntityTestKit.h"
#include "GdJobManager.h"
#include "GdJobsGoto.h"
#include "GdPathWorldTestKit.h"
#include "GdPlayerTestKit.h"
#include "GdRandomGenerator.h"
#include "GdScriptGroup.h"
#include "GdSpellFactory.h"
#include "GdTarget.h"
#include "LuaException.h"
#include "ScriptActionLoaders.h"
#include "ScriptActionsCommand.h"
#include "ScriptActionsFigure.h"
#include "ScriptMain.h"
#include "ScriptMainListener.h"
#include "ScriptTestKit.h"
#include "ScriptTestLua.h"

namespace {

// The four bytes all differ, so a machine id written in another byte order, or read one byte off,
// compares unequal.
constexpr std::uint32_t kFigureMachine = 0x01020304u;
// The fixture's building table and the CreateBuilding call in the teleport test both use this
// number. They must agree, or the building asked for has no record behind it.
constexpr std::uint16_t kScriptFigureKeep = 131;

// Every class of the family, with fields that tell their order apart.
std::vector<std::unique_ptr<CScriptAction>> ScriptFigureEveryClass() {
    // The factory test compares the length of this list with the size of the loader table, so a
    // class added to the table also needs one sample here. Where a class has several fields of one
    // kind they mostly get different values, as in 3.5 and 4.0, so that two swapped fields change
    // the saved bytes.
    std::vector<std::unique_ptr<CScriptAction>> all;
    // Built apart from the others because its way point is added after construction. With "camp"
    // in the list, the saved record also covers the part whose length depends on a count.
    auto goTo =
        std::make_unique<CScriptActionCommandGoto>("w", CScriptActionCommandGoto::Patrol, 1, 3.5f, 4.0f, 1);
    goTo->AddGotoEntity("camp");
    all.push_back(std::move(goTo));
    all.push_back(std::make_unique<CScriptActionFigureLookAt>("a", "b"));
    all.push_back(std::make_unique<CScriptActionHoldPosition>("a"));
    all.push_back(std::make_unique<CScriptActionFigureVanish>("a"));
    all.push_back(std::make_unique<CScriptActionFigureKill>("a"));
    // The first name does not reach the record: the field order test below expects "pl_Human1" in
    // its place, whatever the caller passes.
    all.push_back(std::make_unique<CScriptActionAvatarKill>("x", "pl_Two"));
    all.push_back(std::make_unique<CScriptActionHealthCompare>("pl_Human"));
    all.push_back(std::make_unique<CScriptActionFigureStopJob>("a"));
    all.push_back(std::make_unique<CScriptActionFigureChangePlayer>("a", "pl_Two"));
    all.push_back(std::make_unique<CScriptActionFigureTeleport>("a", 1.5f, 2.5f, 1));
    all.push_back(std::make_unique<CScriptActionFigureChangeTeam>("a", "red"));
    all.push_back(std::make_unique<CScriptActionFigureCastSpell>("mage", 12, 1.5f, "foe", 3.0f, 4.0f));
    all.push_back(std::make_unique<CScriptActionAttack>("a", "b", 1));
    all.push_back(std::make_unique<CScriptActionFigureJobTalk>("a"));
    all.push_back(std::make_unique<CScriptActionTeleport2StoredPosition>("a"));
    all.push_back(std::make_unique<CScriptActionKillAllRTSUnits>("pl_Two", "camp", 8.0f));
    // Level 65 is the character 'A'. The description writes the level as a raw character, so a
    // printable value keeps the text readable.
    all.push_back(std::make_unique<CScriptActionFigureChangeUnit>("a", 69, 65));
    all.push_back(std::make_unique<CScriptActionFigureFollow>("a", "b"));
    all.push_back(std::make_unique<CScriptActionFigureFreeze>("a"));
    all.push_back(std::make_unique<CScriptActionCombatSwitch>("a", -1));
    all.push_back(std::make_unique<CScriptActionFigureSetUnswappable>("a", 1));
    all.push_back(std::make_unique<CScriptActionClearAllHate>("a"));
    all.push_back(std::make_unique<CScriptActionCombatTurnOffAll>(1));
    all.push_back(std::make_unique<CScriptActionFigureSetCorpseRot>("a", 0));
    all.push_back(std::make_unique<CScriptActionFigureRoamingEnable>("a", 1));
    all.push_back(std::make_unique<CScriptActionFigureModifyMana>("a", -2.5f));
    all.push_back(std::make_unique<CScriptActionFigureLootableDirectly>("a"));
    all.push_back(std::make_unique<CScriptActionFigureCopyEquipment>("a", "b"));
    all.push_back(std::make_unique<CScriptActionDragonCall>(1));
    all.push_back(std::make_unique<CScriptActionResurrect>("pl_Human", "Mira"));
    // The caller owns the actions, and each call builds fresh ones, so a test may change their
    // machine id without touching another test.
    return all;
}

// The record behind the type id, read through the family's table; the whole record must be read.
std::unique_ptr<CScriptAction> ScriptFigureReload(std::uint32_t typeId, const std::string& record) {
    // Takes the record without its type id, which the caller passes separately. The factory path
    // differs in that it reads the id from the stream itself.
    return ScriptTestReload(ScriptActionFigureCommandLoaders(), typeId, record);
}

// The head is the machine id and the class version. Tests append an older version's fields to it
// to build records that the current classes no longer write.
FmtBlobWriter ScriptFigureHead(std::uint8_t version) {
    return ScriptTestRecordHead(kFigureMachine, version);
}

// The checksum feed starts with the type id and then the machine id. Unlike the record head it has
// the type and lacks the version, so the two helpers cannot stand in for each other.
FmtBlobWriter ScriptFigureWords(std::uint32_t typeId) {
    FmtBlobWriter w;
    w.U32(typeId).U32(kFigureMachine);
    return w;
}

}  // namespace

// A full round trip for each class: save, put the type id in front, load through the factory, then
// compare the copy with the original. It proves that reading and writing agree with each other but
// not which layout they use, and the next test pins that down with literal bytes.
TEST(ScriptActionsFigureRecordTest, EveryClassLoadsThroughTheFactoryAndSavesTheSameBytes) {
    const auto all = ScriptFigureEveryClass();
    // Equal sizes catch a loader without a sample. The load below then fails for a sample whose
    // type the factory cannot make.
    ASSERT_EQ(all.size(), ScriptActionFigureCommandLoaders().size());
    for (const auto& action : all) {
        // Names the type id in a failure message, since all the checks in this loop share the same
        // lines.
        SCOPED_TRACE(action->GetTypeId());
        action->SetStateMachineId(kFigureMachine);
        const std::string saved = ScriptTestSaved(*action);
        FmtBlobWriter stored;
        // An action saves its record without its type id, while the factory expects the id first,
        // so it is written in front here.
        stored.U32(action->GetTypeId()).Bytes(saved);
        CBaseMemoryStreamInput in(stored.Data().data(), std::uint32_t(stored.Data().size()), false);
        std::uint32_t typeId = 0;
        const std::unique_ptr<CScriptAction> loaded = CScriptAction::CreateFromStream(in, typeId);
        ASSERT_NE(loaded, nullptr);
        // A stream that cannot tell how much is left yields 1 here and fails the check. Leftover
        // bytes would mean that the loader stopped before the end of the record.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        EXPECT_EQ(loaded->GetTypeId(), action->GetTypeId());
        EXPECT_EQ(loaded->GetStateMachineId(), kFigureMachine);
        // Comparing the second save covers the stored fields of each class without needing a
        // getter for them.
        EXPECT_EQ(ScriptTestSaved(*loaded), saved);
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(*action));
        EXPECT_EQ(ScriptTestText(*loaded), ScriptTestText(*action));
    }
}

// Pins the byte layout of the records. A change to a field's order, width or version breaks the
// expected bytes here, even when saving and loading still agree with each other.
TEST(ScriptActionsFigureRecordTest, RecordsAndFeedsKeepEachClassesFieldOrder) {
    struct SCase {
        // The table owns its actions through move-only pointers, which is why it is a plain array:
        // a vector filled from an initializer list would have to copy them.
        std::unique_ptr<CScriptAction> action;
        std::string record;  // behind the base part and the class version
        // Kept apart from the record because the version byte goes into the saved bytes but not
        // into the checksum feed.
        std::uint8_t version;
    };
    // The expected bytes are "w", the target "camp", a count of 2, then the point as an empty tag
    // with 1 and 2, and the entity as "gate" with 0 and 0. After these come walk mode 4 as one
    // byte, -1 as 0xFFFFFFFF, and 1. The target stays out of the way points because nothing has
    // executed the action.
    auto goTo =
        std::make_unique<CScriptActionCommandGoto>("w", "camp", CScriptActionCommandGoto::Scout, -1, 1);
    goTo->AddGotoPoint(1.0f, 2.0f);
    goTo->AddGotoEntity("gate");
    // The stored order often differs from the argument order. The cast takes spell, power, team,
    // target and place, but stores place, power, caster tag, target tag, spell and team.
    // Constructor forms that leave a field out still store it, as an empty text or zeros, so one
    // class has the same layout for all its forms.
    SCase cases[] = {
        {std::move(goTo),
         FmtBlobWriter()
             .Str("w")
             .Str("camp")
             .U32(2)
             .Str("")
             .F32(1)
             .F32(2)
             .Str("gate")
             .F32(0)
             .F32(0)
             .U8(4)
             .U32(0xFFFFFFFF)
             .U32(1)
             .Data(),
         2},
        {std::make_unique<CScriptActionFigureTeleport>("a", "b", 7),
         FmtBlobWriter().Str("a").Str("b").F32(0).F32(0).U32(7).Data(), 1},
        {std::make_unique<CScriptActionFigureChangeTeam>("a", "red"),
         FmtBlobWriter().Str("a").Str("red").Data(), 0},
        {std::make_unique<CScriptActionFigureChangeUnit>("a", 69, 3),
         FmtBlobWriter().Str("a").U32(69).U8(3).Data(), 1},
        {std::make_unique<CScriptActionFigureCastSpell>(12, 1.5f, "red", "foe", 3.0f, 4.0f),
         FmtBlobWriter().F32(3).F32(4).F32(1.5f).Str("").Str("foe").U32(12).Str("red").Data(), 0},
        {std::make_unique<CScriptActionAttack>("a", "b", 2), FmtBlobWriter().Str("a").Str("b").U32(2).Data(),
         0},
        {std::make_unique<CScriptActionKillAllRTSUnits>("pl", 5.0f, 6.0f, 7.0f),
         FmtBlobWriter().Str("pl").F32(5).F32(6).F32(7).Str("").Data(), 0},
        {std::make_unique<CScriptActionFigureLookAt>("a", 0.5f),
         FmtBlobWriter().Str("a").Str("").F32(0.5f).Data(), 0},
        {std::make_unique<CScriptActionFigureSetCorpseRot>("a", -1), FmtBlobWriter().Str("a").I32(-1).Data(),
         0},
        {std::make_unique<CScriptActionCombatTurnOffAll>(3), FmtBlobWriter().I32(3).Data(), 0},
        {std::make_unique<CScriptActionAvatarKill>("mine", "pl_Two"),
         FmtBlobWriter().Str("pl_Human1").Str("pl_Two").Data(), 0},
        {std::make_unique<CScriptActionResurrect>("pl", "Mira"), FmtBlobWriter().Str("pl").Str("Mira").Data(),
         1},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.action->GetTypeId());
        // Must come before saving and the checksum, since both contain the machine id.
        c.action->SetStateMachineId(kFigureMachine);
        // The record is the head followed by the class fields, with nothing in between or behind.
        EXPECT_EQ(ScriptTestSaved(*c.action), ScriptFigureHead(c.version).Bytes(c.record).Data());
        // The feed is the record's fields behind the two base words, without any version byte.
        const std::string feed = ScriptFigureWords(c.action->GetTypeId()).Bytes(c.record).Data();
        // The resurrect action has two stored texts yet adds nothing to the checksum, not even the
        // type and machine id, so its checksum equals that of an empty feed.
        if (c.action->GetTypeId() == CScriptActionResurrect::kType) {
            EXPECT_EQ(ScriptTestCrc(*c.action), ScriptTestCrcOf(""));  // feeds nothing at all
        } else {
            EXPECT_EQ(ScriptTestCrc(*c.action), ScriptTestCrcOf(feed));
        }
    }
}

// Loads records of earlier class versions, checks the value given to each field they lack, and for
// two of them checks that saving writes the current version.
TEST(ScriptActionsFigureRecordTest, OlderRecordsLoadWithTheFieldsTheirVersionsCarry) {
    // Version 0 teleports do not block, version 0 unit changes keep each figure's level.
    const auto teleport = ScriptFigureReload(33, ScriptFigureHead(0).Str("a").Str("").F32(1).F32(2).Data());
    // A version 0 record ends after the two coordinates. The blocking field it lacks must become 0
    // rather than stay unset.
    EXPECT_EQ(dynamic_cast<const CScriptActionFigureTeleport&>(*teleport).GetAtTargetFiguresBlocking(), 0u);
    // Saving raises the version from 0 to 1 and writes the filled-in 0 as a field of its own, so a
    // loaded old record does not keep its old form.
    EXPECT_EQ(ScriptTestSaved(*teleport), ScriptFigureHead(1).Str("a").Str("").F32(1).F32(2).U32(0).Data());
    // Version 0 ends after the unit number. The missing level byte loads as 0, the value that
    // makes the unit change keep the level a figure has.
    const auto unit = ScriptFigureReload(90, ScriptFigureHead(0).Str("a").U32(69).Data());
    EXPECT_EQ(dynamic_cast<const CScriptActionFigureChangeUnit&>(*unit).GetLevel(), 0);

    // Go-to: version 1 holds positions only, version 0 one position.
    using SWayPoint = CScriptActionCommandGoto::SWayPoint;
    // Version 1 has a count followed by bare coordinate pairs. Here 2 is followed by (1, 2) and
    // (3, 4), and each way point comes out with an empty tag.
    const auto v1 = ScriptFigureReload(
        2,
        ScriptFigureHead(1).Str("w").Str("t").U32(2).F32(1).F32(2).F32(3).F32(4).U8(5).U32(0).U32(0).Data());
    EXPECT_EQ(dynamic_cast<const CScriptActionCommandGoto&>(*v1).GetWayPoints(),
              (std::vector<SWayPoint>{{"", CMatVector2(1, 2)}, {"", CMatVector2(3, 4)}}));
    // Version 0 has no count at all: the pair (7, 8) follows the target text directly and becomes
    // a list of one. The walk mode behind it is checked to show that the reader consumed exactly
    // two floats.
    const auto v0 =
        ScriptFigureReload(2, ScriptFigureHead(0).Str("w").Str("").F32(7).F32(8).U8(1).U32(1).U32(0).Data());
    const auto& single = dynamic_cast<const CScriptActionCommandGoto&>(*v0);
    EXPECT_EQ(single.GetWayPoints(), (std::vector<SWayPoint>{{"", CMatVector2(7, 8)}}));
    EXPECT_EQ(single.GetWalkMode(), 1);
    // The single position is written back in the version 2 form, with a count of 1 and an empty
    // tag in front of the coordinates.
    EXPECT_EQ(ScriptTestSaved(single),
              ScriptFigureHead(2).Str("w").Str("").U32(1).Str("").F32(7).F32(8).U8(1).U32(1).U32(0).Data());

    // A count the record cannot hold fails before anything is made for it.
    const std::string huge =
        ScriptFigureHead(2).Str("w").Str("").U32(0x10000000).Str("").F32(1).F32(2).Data();
    // The count claims 268,435,456 way points while the record goes on with just one. The loader
    // has to compare the count with what is left before it reserves room, or a damaged record
    // could demand gigabytes.
    CBaseMemoryStreamInput in(huge.data(), std::uint32_t(huge.size()), false);
    EXPECT_ANY_THROW(ScriptActionLoad(ScriptActionFigureCommandLoaders(), 2, in));
}

// The texts are compared character by character, so their uneven quotes, the blank before a comma
// and the empty results are part of what is expected. Tidying up a format string in an action
// breaks this test.
TEST(ScriptActionsFigureRecordTest, DescriptionsFollowEachClass) {
    // Negative numbers show how each field is printed: a corpse switch of -1 stays -1, while a
    // spell or a forced attack of -1 prints as the unsigned 4294967295.
    const std::pair<std::unique_ptr<CScriptAction>, std::string> cases[] = {
        {std::make_unique<CScriptActionFigureLookAt>("a", 1.5f),
         "FigureLookAt(Tag = 'a', TargetTag = '', Angle = 1.50)"},
        {std::make_unique<CScriptActionFigureVanish>("a"), "FigureVanish(Tag = 'a')"},
        {std::make_unique<CScriptActionFigureKill>("a"), "FigureKill(Tag = 'a')"},
        {std::make_unique<CScriptActionHealthCompare>("a"), "(Tag = 'a')"},  // id 24 has no name
        {std::make_unique<CScriptActionFigureStopJob>("a"), "FigureStopJob(Tag = 'a')"},
        {std::make_unique<CScriptActionFigureFreeze>("a"), "FigureFreeze(Tag = 'a')"},
        {std::make_unique<CScriptActionFigureJobTalk>("a"), "FigureJobTalk(Tag = 'a')"},
        {std::make_unique<CScriptActionTeleport2StoredPosition>("a"), "Teleport2StoredPosition(Tag = 'a')"},
        {std::make_unique<CScriptActionHoldPosition>("a"), "HoldPosition(Tag = 'a')"},
        {std::make_unique<CScriptActionAvatarKill>("x", "pl_Two"), "(Tag = 'pl_Human1')"},
        {std::make_unique<CScriptActionFigureTeleport>("a", 1.0f, -2.0f, 1),
         "FigureTeleport(Tag = 'a', X = 1.00, Y = -2.00 , AtTargetFiguresBlocking = 1)"},
        {std::make_unique<CScriptActionFigureFollow>("a", "b"), "FigureFollow(Source = 'a, Target = b')"},
        {std::make_unique<CScriptActionFigureChangePlayer>("a", "pl"),
         "FigureChangePlayer(Tag = 'a', Player = 'pl')"},
        {std::make_unique<CScriptActionFigureChangeTeam>("a", "red"),
         "FigureChangeTeam(Tag = 'a', Team = 'red')"},
        {std::make_unique<CScriptActionFigureChangeUnit>("a", 69, 65),
         "FigureChangeUnit(Tag = 'a Unit = 69 Level = A')"},
        {std::make_unique<CScriptActionFigureCastSpell>(-1, 2.0f, "red", "foe", 3.0f, 4.0f),
         "FigureCastSpell(Tag = '', TargetTag = 'foe', Power = 2.00, Spell = 4294967295, Team = red, X = "
         "3.00, "
         "Y = 4.00)"},
        {std::make_unique<CScriptActionFigureSetCorpseRot>("a", -1),
         "FigureSetCorpseRot(Tag = 'a', Enable = -1)"},
        {std::make_unique<CScriptActionFigureCopyEquipment>("a", "b"),
         "CopyEquipment(Source Tag = 'a')(Destination Tag = 'b')"},
        {std::make_unique<CScriptActionFigureSetUnswappable>("a", 1), "FigureSetUnswappable"},
        {std::make_unique<CScriptActionFigureRoamingEnable>("a", 1), "FigureRoamingEnable"},
        {std::make_unique<CScriptActionFigureModifyMana>("a", 1.0f), ""},
        {std::make_unique<CScriptActionFigureLootableDirectly>("a"), "FigureLootableDirectly"},
        {std::make_unique<CScriptActionResurrect>("pl", "Mira"), ""},
        {std::make_unique<CScriptActionCommandGoto>("w", 1, 0, 1.0f, 2.0f, 0), "CommandGoto"},
        {std::make_unique<CScriptActionAttack>("a", "b", -1),
         "Attack(Source = 'a, Target = b, ForceAttack = 4294967295')"},
        {std::make_unique<CScriptActionKillAllRTSUnits>("pl", 1.0f, 2.0f, 3.5f),
         "KillAllRTSUnits(Player = 'pl Coord = 1.00/2.00 Range = 3.50')"},
        {std::make_unique<CScriptActionCombatSwitch>("a", 0), "(ScriptTag = 'a, On = '0')"},
        {std::make_unique<CScriptActionCombatTurnOffAll>(1), "(On = '1')"},
        {std::make_unique<CScriptActionClearAllHate>("a"), "ClearAllHate"},
        {std::make_unique<CScriptActionDragonCall>(1), ""},
    };
    // The type id is added to the failure message because several classes describe themselves with
    // an empty text, which alone would not tell them apart.
    for (const auto& [action, text] : cases) EXPECT_EQ(ScriptTestText(*action), text) << action->GetTypeId();
    // Level 0 is written as its raw character too.
    EXPECT_EQ(ScriptTestText(CScriptActionFigureChangeUnit("a", 69, 0)),
              std::string("FigureChangeUnit(Tag = 'a Unit = 69 Level = ") + '\0' + "')");
}

// Builds each action from Lua code and natively, then compares the two records. This covers the
// choice of overload as well as the conversion of Lua numbers to the field types.
TEST(ScriptActionsFigureLuaTest, EveryOverloadBuildsItsClassInItsGroup) {
    CScriptLuaState lua;
    CScriptTestLuaPackage package;
    // The package must be registered before the first code string runs, because the class names
    // used in the strings come from it.
    lua.RegisterPackage(package);
    lua_State* L = lua.GetLuaState();
    // The helper leaves the new object in the Lua global "made". Later strings rely on that name
    // to call methods on the object.
    const auto made = [&](const std::string& code) -> CScriptAction& {
        return ScriptTestLuaAction(lua, code);
    };
    struct SCase {
        const char* code;
        // Holds the arguments as they should be after conversion, so a wrong conversion shows up
        // as a difference between the two records.
        std::unique_ptr<CScriptAction> same;  // built natively with the converted arguments
    };
    // Fractions are cut towards zero: 2.9 becomes 2 and -2.9 becomes -2. Byte fields keep the low
    // eight bits, so walk mode 261 becomes 5 (261 - 256) and level 321 becomes 65 (321 - 256). The
    // two look-at forms differ just in the type of the second argument, text or number, and the
    // cast and kill forms are likewise told apart by type.
    SCase cases[] = {
        {"CScriptActionAttack('a', 'b', 2.9)", std::make_unique<CScriptActionAttack>("a", "b", 2)},
        {"CScriptActionFigureCastSpell('m', 12, 1.5, 'foe', 3, 4)",
         std::make_unique<CScriptActionFigureCastSpell>("m", 12, 1.5f, "foe", 3.0f, 4.0f)},
        {"CScriptActionFigureCastSpell(12, 1.5, 'red', 'foe', 3, 4)",
         std::make_unique<CScriptActionFigureCastSpell>(12, 1.5f, "red", "foe", 3.0f, 4.0f)},
        {"CScriptActionFigureTeleport('a', 1, 2, -2.9)",
         std::make_unique<CScriptActionFigureTeleport>("a", 1.0f, 2.0f, -2)},
        {"CScriptActionFigureTeleport('a', 'b', 1)",
         std::make_unique<CScriptActionFigureTeleport>("a", "b", 1)},
        {"CScriptActionFigureChangePlayer('a', 'pl')",
         std::make_unique<CScriptActionFigureChangePlayer>("a", "pl")},
        {"CScriptActionFigureStopJob('a')", std::make_unique<CScriptActionFigureStopJob>("a")},
        {"CScriptActionHealthCompare('a')", std::make_unique<CScriptActionHealthCompare>("a")},
        {"CScriptActionAvatarKill('pl_Other', 'pl_Two')",
         std::make_unique<CScriptActionAvatarKill>("", "pl_Two")},
        {"CScriptActionFigureKill('a')", std::make_unique<CScriptActionFigureKill>("a")},
        {"CScriptActionFigureVanish('a')", std::make_unique<CScriptActionFigureVanish>("a")},
        {"CScriptActionHoldPosition('a')", std::make_unique<CScriptActionHoldPosition>("a")},
        {"CScriptActionFigureLookAt('a', 'b')", std::make_unique<CScriptActionFigureLookAt>("a", "b")},
        {"CScriptActionFigureLookAt('a', 0.5)", std::make_unique<CScriptActionFigureLookAt>("a", 0.5f)},
        {"CScriptActionCommandGoto('w', 261, 1, 2, 3, 1)",
         std::make_unique<CScriptActionCommandGoto>("w", 5, 1, 2.0f, 3.0f, 1)},
        {"CScriptActionCommandGoto('w', 't', CScriptActionCommandGoto.Crusade, 0, 0)",
         std::make_unique<CScriptActionCommandGoto>("w", "t", 3, 0, 0)},
        {"CScriptActionResurrect('pl', 'Mira')", std::make_unique<CScriptActionResurrect>("pl", "Mira")},
        {"CScriptActionDragonCall(1)", std::make_unique<CScriptActionDragonCall>(1)},
        {"CScriptActionCombatSwitch('a', 0)", std::make_unique<CScriptActionCombatSwitch>("a", 0)},
        {"CScriptActionFigureFreeze('a')", std::make_unique<CScriptActionFigureFreeze>("a")},
        {"CScriptActionFigureFollow('a', 'b')", std::make_unique<CScriptActionFigureFollow>("a", "b")},
        {"CScriptActionTeleport2StoredPosition('a')",
         std::make_unique<CScriptActionTeleport2StoredPosition>("a")},
        {"CScriptActionFigureChangeUnit('a', 69, 321)",
         std::make_unique<CScriptActionFigureChangeUnit>("a", 69, 65)},
        {"CScriptActionKillAllRTSUnits('pl', 1, 2, 3)",
         std::make_unique<CScriptActionKillAllRTSUnits>("pl", 1.0f, 2.0f, 3.0f)},
        {"CScriptActionKillAllRTSUnits('pl', 'camp', 3)",
         std::make_unique<CScriptActionKillAllRTSUnits>("pl", "camp", 3.0f)},
        {"CScriptActionFigureJobTalk('a')", std::make_unique<CScriptActionFigureJobTalk>("a")},
        {"CScriptActionFigureCopyEquipment('a', 'b')",
         std::make_unique<CScriptActionFigureCopyEquipment>("a", "b")},
        {"CScriptActionFigureLootableDirectly('a')",
         std::make_unique<CScriptActionFigureLootableDirectly>("a")},
        {"CScriptActionFigureModifyMana('a', 2.5)",
         std::make_unique<CScriptActionFigureModifyMana>("a", 2.5f)},
        {"CScriptActionFigureRoamingEnable('a', 1)",
         std::make_unique<CScriptActionFigureRoamingEnable>("a", 1)},
        {"CScriptActionFigureSetCorpseRot('a', 1)",
         std::make_unique<CScriptActionFigureSetCorpseRot>("a", 1)},
        {"CScriptActionCombatTurnOffAll(1)", std::make_unique<CScriptActionCombatTurnOffAll>(1)},
        {"CScriptActionClearAllHate('a')", std::make_unique<CScriptActionClearAllHate>("a")},
        {"CScriptActionFigureSetUnswappable('a', 0)",
         std::make_unique<CScriptActionFigureSetUnswappable>("a", 0)},
        {"CScriptActionFigureChangeTeam('a', 'red')",
         std::make_unique<CScriptActionFigureChangeTeam>("a", "red")},
    };
    for (const SCase& c : cases) {
        CScriptAction& action = made(c.code);
        // Compared separately because the saved record does not contain the type id: two classes
        // that both store a single tag could otherwise pass for one another.
        EXPECT_EQ(action.GetTypeId(), c.same->GetTypeId()) << c.code;
        EXPECT_EQ(ScriptTestSaved(action), ScriptTestSaved(*c.same)) << c.code;
    }

    // The walk modes, and the methods that add way points after construction.
    lua.RunString(
        "modes = CScriptActionCommandGoto.Normal * 10000 + CScriptActionCommandGoto.Force * 1000 + "
        "CScriptActionCommandGoto.Crusade * 100 + CScriptActionCommandGoto.Scout * 10 + "
        "CScriptActionCommandGoto.Patrol");
    // Each mode fills one decimal digit, so 12345 proves in a single comparison that Normal is 1,
    // Force 2, Crusade 3, Scout 4 and Patrol 5.
    lua_getglobal(L, "modes");
    EXPECT_EQ(lua_tonumber(L, -1), 12345.0);
    // Takes the number off again, so the Lua stack is as high as before.
    lua_pop(L, 1);
    // The string continues behind the constructor with two method calls on "made", which works
    // because the assignment to the global is complete by then.
    auto& goTo = dynamic_cast<CScriptActionCommandGoto&>(made(
        "CScriptActionCommandGoto('w', 't', 1, 0, 0) made:AddGotoPoint(1.5, 2) made:AddGotoEntity('gate')"));
    // The target 't' is missing from the list: it is appended when the action executes, which does
    // not happen here. A point has an empty tag, and an entity has a zero position.
    EXPECT_EQ(goTo.GetWayPoints(), (std::vector<CScriptActionCommandGoto::SWayPoint>{
                                       {"", CMatVector2(1.5f, 2.0f)}, {"gate", CMatVector2()}}));
    // A number is refused where a tag is expected, although plain Lua would convert it to text.
    // The call still reaches the object from the string above.
    EXPECT_THROW(lua.RunString("made:AddGotoEntity(3)"), CLuaException);
    // One argument short of the six that the form with coordinates takes, and the second is a
    // number, so the form with a target tag does not fit either.
    EXPECT_THROW(lua.RunString("x = CScriptActionCommandGoto('w', 1, 0, 1, 2)"), CLuaException);
    // The blocking argument has no default: three arguments fit the form with a target tag, and
    // there the second must be a text.
    EXPECT_THROW(lua.RunString("x = CScriptActionFigureTeleport('a', 1, 2)"), CLuaException);
    // A numeric text is not accepted as a number, the mirror case of the number given as a tag.
    EXPECT_THROW(lua.RunString("x = CScriptActionCombatTurnOffAll('1')"), CLuaException);
}

namespace {

// One event of the listener slots the figure actions use.
class CScriptFigureListener : public CScriptMainListener {
public:
    // Turns the call into a line of text, so that a test can compare names, arguments and order in
    // a single vector comparison.
    void FigureFreeze(const std::string& tag) override {
        events.push_back(ScriptTestCall("FigureFreeze", tag));
    }
    void FigureCopyEquipment(const std::string& source, const std::string& destination) override {
        events.push_back(ScriptTestCall("FigureCopyEquipment", source, destination));
    }
    std::vector<std::string> events;
};

// Every cast the recording spell factory was asked for.
struct SScriptFigureCast {
    std::uint32_t source;
    std::uint8_t team;
    float power;
    std::uint32_t target;
    float x, y;
    // The floats are compared exactly. This holds because the test passes values such as 1.5 and
    // 2.0, which a float represents without rounding.
    bool operator==(const SScriptFigureCast&) const = default;
};
// Global because the lambdas given to the spell factory have no captures and so cannot reach a
// local list. A test has to clear it before it counts casts.
std::vector<SScriptFigureCast> g_ScriptFigureCasts;

// Figures on free ground with the real path manager, a building record, teams "red" (4) and "blue" (5) and
// the script host telling a recording listener. Job chains are the recording double: a stop with a new idle
// chain shows as "add idle".
class ScriptActionsFigureTest : public PathWorldFigureTest {
protected:
    // The diagnostics folder is fixed at its first use; fixed inside this fixture's temporary home it would
    // vanish with it, and the script logs of later tests with it.
    static void SetUpTestSuite() { CFsFileSystem::GetInstance().GetDiagnosticsPath("ScriptLog.txt"); }
    // Extends the figure tables with the one building that the teleport test needs. The base class
    // supplies the rest, so its result must be kept and added to.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        tables.push_back(
            ResChunk(9008, 4, {FmtBlob(RaceBuilding(kScriptFigureKeep, 100), FmtBuildingRTSPart{})}));
        return tables;
    }
    // The base set-up comes first, since the teams are added to the administration it provides.
    // The listener is added last because it needs the script host to exist.
    void SetUp() override {
        PathWorldFigureTest::SetUp();
        Admin().GetTeamManager().AddTeam("red", {4, 0, 0});
        Admin().GetTeamManager().AddTeam("blue", {5, 0, 0});
        IGdRPGDataReader::Set(&rpgReader);
        CScriptMain::Create();
        CScriptMain::Get()->AddListener(&listener, "test");
    }
    // Undoes the set-up in reverse. The script host goes before the listener and the world it
    // works with, and the reader pointer is cleared while the fixture's reader still exists.
    void TearDown() override {
        CScriptMain::Destroy();
        IGdRPGDataReader::Set(nullptr);
        PathWorldFigureTest::TearDown();
    }
    // The map position becomes x and z of the world position, with a height of 0. An empty tag
    // attaches no tag aspect, which gives a figure that no script command can find by name.
    CGdFigure* Tagged(const std::string& tag, const CMatVector2& at, std::uint32_t owner = 0,
                      std::uint32_t unit = kWarriorUnit, std::uint32_t kind = 2) {
        CGdFigure* figure =
            CGdFigure::CreateAndRegister(CMatVector3(at.x, 0.0f, at.y), owner, Unit(unit, kind), 4, 1, 0);
        if (!tag.empty()) new CGdAspectNPCTag(*figure, tag);
        return figure;
    }
    // Looks the figure up afresh at each call. It returns null both for an unknown tag and for an
    // entity that is not a figure.
    CGdFigure* ByTag(const std::string& tag) { return dynamic_cast<CGdFigure*>(Admin().GetEntityByTag(tag)); }
    // The counterpart of the placement in Tagged: world z becomes map y, and the height is
    // dropped.
    static CMatVector2 Ground(const CGdEntityPositioned& entity) {
        return CMatVector2(entity.GetWorldPosition().x, entity.GetWorldPosition().z);
    }
    static float Distance(const CGdEntityPositioned& entity, const CMatVector2& to) {
        const CMatVector2 at = Ground(entity);
        return std::hypot(at.x - to.x, at.y - to.y);
    }
    // Counts whole lines that match exactly, over everything logged since the log was last
    // cleared.
    std::size_t Count(const std::string& line) const {
        return std::size_t(std::count(jobs.log.begin(), jobs.log.end(), line));
    }
    // A save-game player tagged so, whose avatar is a new figure.
    CGdFigure* PlayerWithAvatar(const std::string& tag, std::uint32_t id) {
        // The figure has to exist before the player is read, because the player record refers to
        // its avatar by id.
        CGdFigure* avatar = NewFigure(kAvatarUnit, 4);
        TestPlayerRecord record;
        record.id = id;
        record.avatar = {avatar->GetID(), 0, 0, 0};
        Admin().AddTag(tag, ReadSavedPlayer(record)->GetID());
        return avatar;
    }

    // The script host and the reader registry get pointers to these two members. They stay valid
    // because TearDown runs before the fixture's members are destroyed.
    CScriptFigureListener listener;
    TestRPGReader rpgReader;
};

}  // namespace

// Follows one figure through several teleports. The stored place belongs to neither action object:
// "away" and the later teleports write it, and the single "back" object reads it each time.
TEST_F(ScriptActionsFigureTest, ATeleportStoresThePlaceBeforeTheMoveAndTheStoredTeleportReturnsOnce) {
    CGdFigure* hero = Tagged("hero", CMatVector2(8.0f, 8.0f));
    // Read from the figure instead of assuming (8, 8), so the test does not depend on the figure
    // being put down at exactly the requested spot.
    const CMatVector2 origin = Ground(*hero);
    CScriptActionFigureTeleport away("hero", 30.0f, 30.0f, 1);
    away.Execute();
    // A teleport may end beside its target, so the checks allow a distance of 10.5. The target
    // lies about 31 away from the start, which keeps the areas around the two places apart.
    EXPECT_LE(Distance(*hero, CMatVector2(30.0f, 30.0f)), 10.5f);
    EXPECT_GT(Distance(*hero, origin), 10.0f);

    CScriptActionTeleport2StoredPosition back("hero");
    back.Execute();
    EXPECT_LE(Distance(*hero, origin), 10.5f);
    // The entry was taken: a second return leaves the figure where it is.
    const CMatVector2 returned = Ground(*hero);
    back.Execute();
    EXPECT_EQ(Ground(*hero).x, returned.x);
    EXPECT_EQ(Ground(*hero).y, returned.y);

    // A figure or object target gives the action its place, which it keeps and saves; a building does not.
    CGdFigure* camp = Tagged("camp", CMatVector2(35.0f, 10.0f));
    // The building is placed and tagged like a proper target. The zeros below therefore mean that
    // its kind was turned down, not that the tag was unknown.
    CGdBuilding* keep =
        CreateBuilding(CMatVector3(20.0f, 0.0f, 36.0f), 0.0f, kScriptFigureKeep, false, 1, 0, true, 1);
    Admin().AddTag("keep", keep->GetID());
    CScriptActionFigureTeleport toKeep("hero", "keep", 0);
    toKeep.Execute();
    EXPECT_EQ(toKeep.GetPosition().x, 0.0f);
    EXPECT_EQ(toKeep.GetPosition().y, 0.0f);
    CScriptActionFigureTeleport toCamp("hero", "camp", 0);
    toCamp.Execute();
    // Executing has changed the action itself: the camp's coordinates now stand in its position
    // fields, and the reload below shows that they reach the record too.
    EXPECT_EQ(toCamp.GetPosition().x, Ground(*camp).x);
    EXPECT_EQ(toCamp.GetPosition().y, Ground(*camp).y);
    EXPECT_LE(Distance(*hero, Ground(*camp)), 10.5f);
    const auto reloaded = ScriptFigureReload(CScriptActionFigureTeleport::kType, ScriptTestSaved(toCamp));
    EXPECT_EQ(dynamic_cast<const CScriptActionFigureTeleport&>(*reloaded).GetPosition().x, Ground(*camp).x);

    // A second teleport before the return replaces the stored place.
    const CMatVector2 before = Ground(*hero);
    // The figure stands near the camp when this runs, so that place is stored. The return must
    // lead back there and not to the places stored earlier.
    CScriptActionFigureTeleport("hero", 10.0f, 30.0f, 1).Execute();
    back.Execute();
    EXPECT_LE(Distance(*hero, before), 10.5f);
}

// The action's list and the walk handed to the figure differ: the list keeps each tag as given,
// while the walk holds just the points that could be resolved.
TEST_F(ScriptActionsFigureTest, CommandGotoAppendsItsTargetAtEveryExecutionAndLeavesOutTagsNamingNothing) {
    CGdFigure* walker = Tagged("walker", CMatVector2(5.0f, 5.0f));
    CGdFigure* camp = Tagged("camp", CMatVector2(30.0f, 20.0f));
    CScriptActionCommandGoto goTo("walker", "camp", CScriptActionCommandGoto::Patrol, 1, 0);
    goTo.AddGotoPoint(20.0f, 30.0f);
    goTo.AddGotoEntity("nobody");
    goTo.Execute();
    // Two way points were added by hand and execution appends the target "camp" behind them,
    // giving three. The unknown "nobody" stays in the list.
    ASSERT_EQ(goTo.GetWayPoints().size(), 3u);
    EXPECT_EQ(goTo.GetWayPoints()[2].Tag, "camp");
    const CGdJobManager& chains = walker->GetJobManager();
    ASSERT_EQ(chains.GetJobChainCount(), 1u);
    const auto* walk = dynamic_cast<const CGdJobChainGoto*>(chains.GetJobChain(0));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetWalkMode(), CScriptActionCommandGoto::Patrol);
    std::vector<CMatVector2> points = walk->GetWayPoints().GetPoints();
    // Of the three entries "nobody" resolves to nothing, so the walk has the point (20, 30) and
    // the camp, in list order. Both are compared with a tolerance, since the walk may use points
    // near the requested ones.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_LE(std::hypot(points[0].x - 20.0f, points[0].y - 30.0f), 10.0f);
    EXPECT_LE(std::hypot(points[1].x - Ground(*camp).x, points[1].y - Ground(*camp).y), 10.0f);

    // Executed again: the target is in the list (and the record) twice, and in the walk twice.
    goTo.Execute();
    // The second run appends "camp" again: two added points and two targets make four entries, of
    // which three resolve. A script that runs the same action repeatedly therefore gets a longer
    // walk each time.
    ASSERT_EQ(goTo.GetWayPoints().size(), 4u);
    EXPECT_EQ(goTo.GetWayPoints()[3].Tag, "camp");
    EXPECT_EQ(goTo.ResolveWayPoints().size(), 3u);
    const auto reloaded = ScriptFigureReload(CScriptActionCommandGoto::kType, ScriptTestSaved(goTo));
    EXPECT_EQ(dynamic_cast<const CScriptActionCommandGoto&>(*reloaded).GetWayPoints(), goTo.GetWayPoints());

    // Nothing to walk to: no chain is handed over.
    CGdFigure* stayer = Tagged("stayer", CMatVector2(10.0f, 10.0f));
    CScriptActionCommandGoto lost("stayer", "nowhere", CScriptActionCommandGoto::Normal, 0, 0);
    lost.Execute();
    EXPECT_EQ(stayer->GetJobManager().GetJobChainCount(), 0u);
    // The unknown target is still appended to the list. It is just the walk that stays empty, and
    // an empty walk must not replace what the figure is doing.
    EXPECT_EQ(lost.GetWayPoints().size(), 1u);
}

// Each figure that must survive the main strike differs from the victim in one respect: distance,
// owner, kind of unit, or being dead already. The four figures near the centre stand about 2 away
// from it, well inside the range of 6, while the far one is about 21 away.
TEST_F(ScriptActionsFigureTest, KillAllRTSUnitsKillsOnlyTheOwnersLivingRTSUnitsInRange) {
    CGdPlayer* owner = NewPlayer(4);
    CGdPlayer* other = NewPlayer(5);
    Admin().AddTag("pl_Red", owner->GetID());
    const CMatVector2 centre(20.0f, 20.0f);
    CGdFigure* inside = Tagged("", CMatVector2(22.0f, 20.0f), owner->GetID());
    CGdFigure* far = Tagged("", CMatVector2(35.0f, 35.0f), owner->GetID());
    CGdFigure* foreign = Tagged("", CMatVector2(20.0f, 22.0f), other->GetID());
    CGdFigure* npc = Tagged("", CMatVector2(18.0f, 20.0f), owner->GetID(), kNpcUnit, 1);
    CGdFigure* dead = Tagged("", CMatVector2(20.0f, 18.0f), owner->GetID());
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    // Only the flag marks this figure as dead and its health is untouched. An unchanged value
    // after the strike shows that the figure was skipped and not killed a second time.
    const float deadHealth =
        dynamic_cast<const CGdAspectAttributesBase*>(dead->GetAspect(CGdAspect::TYPE_HEALTH))->GetCurrent();

    // A script group as target keeps the action's place; an unknown player kills nothing.
    auto* group = new CGdScriptGroup("squad");
    Admin().AddEntity(group);
    group->AddMember("nobody");
    CScriptActionKillAllRTSUnits("nobody", centre.x, centre.y, 6.0f).Execute();
    EXPECT_TRUE(inside->IsAlive());
    CScriptActionKillAllRTSUnits grouped("pl_Red", "squad", 6.0f);
    grouped.Execute();
    // The group gives no position, so the strike is centred on (0, 0). The figure inside is about
    // 30 away from there and survives a range of 6.
    EXPECT_EQ(grouped.GetPosition().x, 0.0f);
    EXPECT_TRUE(inside->IsAlive());

    CScriptActionKillAllRTSUnits kill("pl_Red", centre.x, centre.y, 6.0f);
    kill.Execute();
    EXPECT_FALSE(inside->IsAlive());
    for (const CGdFigure* survivor : {far, foreign, npc}) EXPECT_TRUE(survivor->IsAlive());
    EXPECT_EQ(
        dynamic_cast<const CGdAspectAttributesBase*>(dead->GetAspect(CGdAspect::TYPE_HEALTH))->GetCurrent(),
        deadHealth);

    // A figure as target moves the place there.
    Admin().AddTag("far", far->GetID());
    // The figure was created without a tag and gets its name just before, because a target is
    // looked up by tag. The strike is then centred on the figure itself, so a range of 2 is
    // enough.
    CScriptActionKillAllRTSUnits there("pl_Red", "far", 2.0f);
    there.Execute();
    EXPECT_EQ(there.GetPosition().x, Ground(*far).x);
    EXPECT_FALSE(far->IsAlive());
}

TEST_F(ScriptActionsFigureTest, CombatSwitchStopsTheFiguresOnlyWhenSwitchingOff) {
    CGdFigure* knight = Tagged("knight", CMatVector2(20.0f, 20.0f));
    CGdAspectCombat* combat = knight->GetAspectCombat();
    ASSERT_NE(combat, nullptr);
    CScriptActionCombatSwitch("nobody", 0).Execute();
    // The count is taken first with an unknown tag. This shows that the log starts without an idle
    // line, so the 1 below comes from the knight.
    EXPECT_EQ(Count("add idle"), 0u);
    CScriptActionCombatSwitch("knight", 0).Execute();
    EXPECT_EQ(Count("add idle"), 1u);
    // The switch is a counter: switching off raises it to 1 and switching on brings it back to 0.
    // The idle count stays at 1 on the way back because switching on does not stop the figure.
    EXPECT_EQ(combat->GetSwitchOffCount(), 1u);
    CScriptActionCombatSwitch("knight", 1).Execute();
    EXPECT_EQ(Count("add idle"), 1u);
    EXPECT_EQ(combat->GetSwitchOffCount(), 0u);

    // The world-wide switch and the dragon call.
    CScriptActionCombatTurnOffAll(1).Execute();
    EXPECT_EQ(CGdAspectCombat::GetTurnOffAll(), 1u);
    CScriptActionCombatTurnOffAll(0).Execute();
    // The switch is static and outlives this test, so it has to end at 0 or figures in later tests
    // could not fight.
    EXPECT_EQ(CGdAspectCombat::GetTurnOffAll(), 0u);
    CScriptActionDragonCall(7).Execute();
    // The stored value is a plain yes or no: 7 is reduced to 1. It is set back to 0 below because
    // the generator is shared as well.
    EXPECT_EQ(CGdRandomGenerator::GetInstance().GetDragonCall(), 1);
    CScriptActionDragonCall(0).Execute();
    EXPECT_EQ(CGdRandomGenerator::GetInstance().GetDragonCall(), 0);

    // An attack at what cannot be attacked changes nothing, not even the source's jobs.
    CGdFigure* corpse = Tagged("corpse", CMatVector2(24.0f, 20.0f));
    corpse->AddFlags(CGdFigure::FLAG_DEAD);
    jobs.log.clear();
    // Set by hand so that an accepted attack would have something to clear. The flag still being
    // there shows that the action gave up before it touched the source.
    knight->AddFlags(0x2);
    CScriptActionAttack("knight", "corpse", 1).Execute();
    EXPECT_EQ(knight->GetFigureFlags() & 0x2u, 0x2u);
    EXPECT_EQ(combat->GetUserForceAttack(), 0);
}

TEST_F(ScriptActionsFigureTest, AvatarKillComparesTheFirstHumanWithTheOtherPlayer) {
    CGdFigure* human = PlayerWithAvatar("pl_Human1", 900);
    CGdFigure* mine = PlayerWithAvatar("pl_Mine", 901);
    CGdFigure* other = PlayerWithAvatar("pl_Two", 902);
    for (CGdFigure* avatar : {human, mine, other})
        dynamic_cast<CGdAspectAttributesBase*>(avatar->GetAspect(CGdAspect::TYPE_HEALTH))
            ->SetCurrentPercent(50);
    // Set after the loop, which gave all three avatars 50 percent. If the action compared the
    // player it was given, this avatar would be the weaker one at 10 against 50; instead the first
    // human ties with the other player at 50.
    dynamic_cast<CGdAspectAttributesBase*>(mine->GetAspect(CGdAspect::TYPE_HEALTH))->SetCurrentPercent(10);
    // The script's first player is not the one compared; on a tie the other player's avatar dies.
    CScriptActionAvatarKill("pl_Mine", "pl_Two").Execute();
    EXPECT_TRUE(human->IsAlive());
    EXPECT_TRUE(mine->IsAlive());
    EXPECT_FALSE(other->IsAlive());
}

// Runs actions one after another on the same tag, so each step builds on the state left by the one
// before and the order matters.
TEST_F(ScriptActionsFigureTest, ActionsHandTheirFieldsToTheCommandsInTheirOrder) {
    CGdFigure* soldier = Tagged("soldier", CMatVector2(20.0f, 20.0f));
    soldier->SetLevel(4);
    CScriptActionFigureChangeTeam("soldier", "blue").Execute();
    // The name "blue" was registered with number 5 in SetUp, and the action passes just the name.
    EXPECT_EQ(soldier->GetTeam(), 5);

    // Level 0 keeps the level; the new figure carries the tag.
    CScriptActionFigureChangeUnit("soldier", kWorkerUnit, 0).Execute();
    // The unit change makes a new figure, so the earlier pointer must not be used any more. From
    // here on the figure is fetched by its tag again after each change.
    CGdFigure* worker = ByTag("soldier");
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetUnitID(), CResUnitID(kWorkerUnit, 2));
    EXPECT_EQ(worker->GetLevel(), 4);
    EXPECT_EQ(worker->GetTeam(), 5);
    CScriptActionFigureChangeUnit("soldier", kWarriorUnit, 9).Execute();
    ASSERT_NE(ByTag("soldier"), nullptr);
    // A level other than 0 is taken over as given, here 9 in place of the 4 carried along so far.
    EXPECT_EQ(ByTag("soldier")->GetLevel(), 9);

    CScriptActionFigureSetCorpseRot("soldier", 1).Execute();
    CScriptActionFigureSetUnswappable("soldier", 1).Execute();
    // The mask joins two flags, 0x10000 and 0x8000. Switching the second action off leaves
    // 0x10000, which shows that it owns 0x8000 and does not disturb the other flag.
    EXPECT_EQ(ByTag("soldier")->GetFigureFlags() & 0x18000u, 0x18000u);
    CScriptActionFigureSetUnswappable("soldier", 0).Execute();
    EXPECT_EQ(ByTag("soldier")->GetFigureFlags() & 0x18000u, 0x10000u);
    CScriptActionFigureKill("soldier").Execute();
    EXPECT_FALSE(ByTag("soldier")->IsAlive());

    // Freeze and equipment copies are the listeners' business.
    CScriptActionFigureFreeze("soldier").Execute();
    CScriptActionFigureCopyEquipment("from", "to").Execute();
    // Neither "from" nor "to" names an entity, yet the event arrives with both texts: the action
    // passes the tags on without looking them up. The listener keeps the order of the calls.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"FigureFreeze(soldier)", "FigureCopyEquipment(from,to)"}));
}

// Checks that an empty text on either side stops the action before it does anything, and that the
// dialog does not depend on whether a corpse was found.
TEST_F(ScriptActionsFigureTest, ResurrectNeedsBothTextsAndEnablesTheDialogEvenWithoutACorpse) {
    class CHeroData : public TestRPGData {
    public:
        using TestRPGData::TestRPGData;
        std::uint16_t GetHeroPosition(const std::string& name) const override {
            // Gives one hero position 2 and answers 0xFFFF for other names, so the position
            // checked at the end can only stem from "Mira".
            return name == "Mira" ? 2 : 0xFFFF;
        }
    };
    class CHeroReader : public IGdRPGDataReader {
    public:
        std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
            return std::make_unique<CHeroData>(in);
        }
    } reader;
    // Installed just while the player is read. The reader is local to this test, so the fixture's
    // own reader is put back before this one goes out of scope.
    IGdRPGDataReader::Set(&reader);
    TestPlayerRecord record;
    record.id = 950;
    CGdPlayerBase* player = ReadSavedPlayer(record);
    IGdRPGDataReader::Set(&rpgReader);
    Admin().AddTag("pl_Human", player->GetID());
    CGdFigure* mira = Tagged("Mira", CMatVector2(20.0f, 20.0f));
    CScriptActionResurrect("", "Mira").Execute();
    CScriptActionResurrect("pl_Human", "").Execute();
    EXPECT_EQ(mira->GetAspect(CGdAspect::TYPE_DIALOG), nullptr);
    // No corpse: no new figure, only the dialog.
    const std::uint32_t figures = Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE);
    CScriptActionResurrect("pl_Human", "Mira").Execute();
    EXPECT_NE(mira->GetAspect(CGdAspect::TYPE_DIALOG), nullptr);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), figures);
    // Position 2 belongs to "Mira" in this test's data. The 0 shows that no figure was entered
    // there when there was nothing to revive.
    EXPECT_EQ(player->GetHeroFigure(2), 0u);
}

TEST_F(ScriptActionsFigureTest, CastSpellCastsForTheCasterOrWithoutOneForTheTeam) {
    std::uint32_t spell = 0;
    // Searches the spell ids for the first one of this class that is aimed at an entity instead of
    // a place, so the test does not rely on a fixed number. The name is checked for null before it
    // becomes a string, since building a string from null is undefined.
    for (std::uint32_t id = 2; id <= 453 && spell == 0; ++id) {
        const char* name = CGdSpellFactory::CastClass(id);
        if (name && std::string(name) == "CGdSpellSimpleDamage" && !CGdSpellFactory::IsAimedAtPosition(id))
            spell = id;
    }
    // Stands before the registration, because a failed assertion leaves the test at once and would
    // skip the Unregister at the end.
    ASSERT_NE(spell, 0u);
    CGdSpellFactory::GetInstance().Register(
        "CGdSpellSimpleDamage",
        [](std::uint32_t source, std::uint8_t team, float power, const CGdTarget& at, std::uint32_t,
           std::uint32_t) -> CGdEntity* {
            // Records what the factory was asked for, and the entity returned below serves as the
            // finished spell. The loading function next to it just returns null.
            g_ScriptFigureCasts.push_back({source, team, power, at.Ref.ID, at.X, at.Y});
            return new TestEntity(CGdEntity::CATEGORY_SPELL);
        },
        [](CBaseStreamInput&, int, CGdListenerLoadSaveLoad*, std::uint32_t) -> CGdEntity* {
            return nullptr;
        });
    g_ScriptFigureCasts.clear();
    const std::uint32_t mage = Tagged("mage", CMatVector2(20.0f, 20.0f))->GetID();
    const std::uint32_t foe = Tagged("foe", CMatVector2(26.0f, 20.0f))->GetID();

    // With a target that names nothing, neither form casts, even though both have a place to fall
    // back on.
    CScriptActionFigureCastSpell(std::int32_t(spell), 2.0f, "red", "nobody", 5.0f, 5.0f).Execute();
    CScriptActionFigureCastSpell("mage", std::int32_t(spell), 1.0f, "nobody", 5.0f, 5.0f).Execute();
    EXPECT_TRUE(g_ScriptFigureCasts.empty());
    CScriptActionFigureCastSpell(std::int32_t(spell), 2.0f, "red", "foe", 5.0f, 5.0f).Execute();
    CScriptActionFigureCastSpell("mage", std::int32_t(spell), 1.5f, "foe", 5.0f, 5.0f).Execute();
    // Without a caster the source is 0 and the team is 4, the number of "red". With one, the
    // source is the mage's id and the team comes from the figure, here 1. The coordinates 5 and 5
    // are absent from both casts, as the target is a figure and is passed by id.
    EXPECT_EQ(g_ScriptFigureCasts, (std::vector<SScriptFigureCast>{{0, 4, 2.0f, foe, 0.0f, 0.0f},
                                                                   {mage, 1, 1.5f, foe, 0.0f, 0.0f}}));
    // The factory is a single shared object, so the recording function has to be taken out again
    // before other tests cast spells of this class.
    CGdSpellFactory::GetInstance().Unregister("CGdSpellSimpleDamage");
}
