/*
 * Checks that script actions and conditions survive storing, factory reading and whole save games
 * without changing class, type id or bytes. The name and class tables are indexed by type id and
 * serve as the expected answers for the factory and for the type name functions. Most tests run
 * Lua against the test host, take the object from the global "made" or let the script hang it on
 * transition "t", and then compare stored bytes, since equal bytes stand for equal fields. The
 * census test instead uses a Lua state of its own and counts globals between registration groups.
 * The last part strips the markers of bare bases from a save game to imitate the older form, loads
 * it and expects the marked form back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdTriggerManager.h"
#include "ScriptFactory.h"
#include "ScriptAction.h"
#include "ScriptActionsPlayer.h"
#include "ScriptCondition.h"
#include "ScriptConditionsValue.h"
#include "ScriptActionsValue.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "ScriptTestHost.h"
#include "ScriptTestKit.h"
#include "ScriptTestLua.h"

namespace {

// The class each action type id builds; "" where no class exists.
const char* const kScriptFactoryActionClasses[] = {
    "CScriptActionValueModify", "CScriptActionCounterModify", "CScriptActionCommandGoto",
    "CScriptActionTimeStampSet", "CScriptActionTimeStampReset", "CScriptActionSpawn",
    "CScriptActionHealthManaModify", "CScriptActionValueRandom", "CScriptActionSetStillCamera",
    "CScriptActionStopStillCamera", "CScriptActionCutSceneBegin", "CScriptActionCutSceneEnd",
    "CScriptActionCutSceneSay", "CScriptActionCutSceneOutCry", "CScriptActionFigureLookAt",
    "CScriptActionSetQuestState", "CScriptActionPlayOneTimeAnim", "CScriptActionGiveAvatarXP",
    "CScriptActionActivateClan", "CScriptActionTransferPlayerkit", "CScriptActionHoldPosition",
    "CScriptActionFigureVanish", "CScriptActionFigureKill", "CScriptActionAvatarKill", "CScriptActionHealthCompare",
    "CScriptActionChangeObject", "CScriptActionFigureStopJob", "CScriptActionFigureChangePlayer",
    "CScriptActionPlaceObject", "CScriptActionPlayerAddMoney", "CScriptActionPlayerSubMoney",
    "CScriptActionPlayerAddCP", "CScriptActionPlayerTransferGood", "CScriptActionFigureTeleport",
    "CScriptActionPlayerGiveItem", "CScriptActionPlayerTakeItem", "CScriptActionStringVariableSet",
    "CScriptActionStartEffect", "CScriptActionStopEffect", "CScriptActionStartSound", "CScriptActionStartSound",
    "CScriptActionStopSound", "CScriptActionStartVisualTimer", "CScriptActionStopVisualTimer",
    "CScriptActionSetDialog", "CScriptActionSay", "CScriptActionChoice", "CScriptActionDialogRequestEnd",
    "CScriptActionRequestDialogBegin", "CScriptActionShowChoices", "CScriptActionSpawn",
    "CScriptActionDialogEnable", "", "CScriptActionFigureChangeTeam", "CScriptActionSpawnNPC",
    "CScriptActionSpawnRTS", "CScriptActionSpawnNPC", "CScriptActionPlayerChangeTeam", "CScriptActionLeverEnable",
    "CScriptActionLeverSwitchState", "CScriptActionFigureCastSpell", "CScriptActionAddCameraTake",
    "CScriptActionPlayerAddBuilding", "CScriptActionPlayerAddBuildingUpgrade", "CScriptActionAiClearEnemyList",
    "CScriptActionAiRemoveEnemy", "CScriptActionAiAddEnemy", "CScriptActionAiSetClanParameterGeneric",
    "CScriptActionAiSetClanParameterAttackFrequency", "CScriptActionAiSetClanParameterTroupsize",
    "CScriptActionAiSetClanParameterMilitaryOffensive", "CScriptActionAiSetClanParameterConstructionOffensive",
    "CScriptActionAiSetClanParameterLevel", "CScriptActionWeatherSet", "CScriptActionPlayerGameOver",
    "CScriptActionKillBuilding", "CScriptActionPlayerHeroAdd", "CScriptActionCameraTrackBegin",
    "CScriptActionCameraTrackEnd", "CScriptActionSetCurrentTake", "CScriptActionAttack",
    "CScriptActionFigureJobTalk", "CScriptActionSpawnHero", "CScriptActionEntityAbilityAdd",
    "CScriptActionEntityAbilityRemove", "CScriptActionPortalEnable", "CScriptActionPortalDisable",
    "CScriptActionTeleport2StoredPosition", "CScriptActionSpawnAvatar", "CScriptActionKillAllRTSUnits",
    "CScriptActionFigureChangeUnit", "CScriptActionPlayerHeroRemove", "", "", "", "CScriptActionFigureFollow",
    "CScriptActionAiDeActivateClan", "CScriptActionAiFullTechtree", "CScriptActionAiAddToTechtree",
    "CScriptActionTutorialSay", "CScriptActionTutorialSetSolved", "CScriptActionFigureFreeze",
    "CScriptActionFOWDiscover", "CScriptActionPlayerAddTravelStone", "CScriptActionPlatformTravelEnable",
    "CScriptActionMinimapAlert", "CScriptActionSetCamera", "CScriptActionFigureHideWeapons",
    "CScriptActionItemDeleteButtonEnable", "CScriptActionPlayerKillCountInc", "CScriptActionFigureRenderOnly",
    "CScriptActionFigureRenderOnlyUnhide", "CScriptActionThirdPersonFigureLookAtDirection",
    "CScriptActionSetTutorialState", "CScriptActionResetTutorialState", "CScriptActionCombatSwitch",
    "CScriptActionTutorialSetUIMarker", "CScriptActionTutorialResetUIMarker", "CScriptActionSwitchMap",
    "CScriptActionTeamSetCommonSight", "CScriptActionAddLoot", "CScriptActionRemoveLoot",
    "CScriptActionFigureSetUnswappable", "CScriptActionPlayerGiveItemGeneric", "CScriptActionFOWCover",
    "CScriptActionAtmoZoneChangeType", "CScriptActionEntityLootAdd",
    "CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam", "CScriptActionFigureWeaponsHide",
    "CScriptActionPlayerSwitchPlatform", "CScriptActionClearAllHate", "CScriptActionCombatTurnOffAll",
    "CScriptActionEndGame", "CScriptActionBuildingChangeTeam", "CScriptActionFigureSetCorpseRot",
    "CScriptActionMessageBox", "CScriptActionPlayerGiveVariableItemGeneric", "CScriptActionPlayerKitCreate",
    "CScriptActionSpawnRTSToPlayer", "CScriptActionEntityLootRemove", "CScriptActionFigureRoamingEnable",
    "CScriptActionSetLevel", "CScriptActionPlayBinkVideo", "CScriptActionFigureModifyMana",
    "CScriptActionPlayerUnitUpgradeAdd", "CScriptActionImpostorModify", "CScriptActionDisplayVisualText", "", "",
    "", "CScriptActionFigureLootableDirectly", "CScriptActionAddSpellAvatar", "CScriptActionFigureCopyEquipment",
    "CScriptActionShadowRenderEnableByScript", "CScriptActionDragonCall", "", "CScriptActionFadeIn",
    "CScriptActionSpawnHQ", "CScriptActionIncreaseLevel", "CScriptActionPlayerChangeFraction",
    "CScriptActionResurrect", "CScriptActionSetSurianWithAvatar", "CScriptActionTeamTransferGood",
    "CScriptActionTeamGameOver",
};

// The class each condition type id builds.
const char* const kScriptFactoryConditionClasses[] = {
    "CScriptConditionScriptTagInCircleRange", "CScriptConditionScriptTagInRectRange",
    "CScriptConditionAnyFigureInCircleRange", "CScriptConditionRaceInCircleRange",
    "CScriptConditionTeamInCircleRange", "CScriptConditionNOT", "CScriptConditionAND", "CScriptConditionOR",
    "CScriptConditionValue", "CScriptConditionTimeElapsed", "CScriptConditionScriptTagAlive",
    "CScriptConditionScriptTagAvatarAlive", "CScriptConditionFigureHasJob", "CScriptConditionScriptTagHasHate",
    "CScriptConditionScriptTagIsFighting", "CScriptConditionHasManaHealth", "CScriptConditionPlayerBuildingCount",
    "CScriptConditionPlayerFigureCount", "CScriptConditionPlayerUnitExists", "CScriptConditionCutSceneSayEnded",
    "CScriptConditionQuestState", "CScriptConditionPlayerInCircleRange", "CScriptConditionUnitInCircleRange",
    "CScriptConditionPlayerHasMoney", "CScriptConditionPlayerHasGood", "CScriptConditionPlayerBuildingExists",
    "CScriptConditionFigureSpellActive", "CScriptConditionVisualTimerActive", "CScriptConditionPlayerHasItem",
    "CScriptConditionPlayerBuildingInCircleRange", "CScriptConditionDialogSelected",
    "CScriptConditionDialogStarted", "CScriptConditionDialogStopped", "CScriptConditionLeverState",
    "CScriptConditionTutorialFigureSelected", "CScriptConditionTutorialGroupContainsUnits",
    "CScriptConditionTutorialUnitAmountSelected", "CScriptConditionTutorialEquipmentDialogVisible",
    "CScriptConditionTutorialQuestbookDialogVisible", "CScriptConditionTutorialAvatarHasMinLevel",
    "CScriptConditionTutorialAvatarHasSkill", "CScriptConditionTutorialAvatarHasItemEquipped",
    "CScriptConditionTutorialAvatarIsCastingSpell", "CScriptConditionTutorialFigureIsFollowing",
    "CScriptConditionTutorialRallyPointInRange", "CScriptConditionUpdateInterval",
    "CScriptConditionTutorialIsTextOnScreen", "CScriptConditionTutorialIsTextFinished",
    "CScriptConditionIsDaytimeBetween", "CScriptConditionAvatarIsFemale",
    "CScriptConditionTutorialIsLootDialogVisible", "CScriptConditionWorkerHaveJob",
    "CScriptConditionTutorialIsCameraActive", "CScriptConditionTutorialInventoryPageSelected",
    "CScriptConditionTutorialSpellMemorized", "CScriptConditionTutorialGetSkillPointsLeft",
    "CScriptConditionTutorialGetBuildingTypeSelected", "CScriptConditionTutorialGetBuildHouseMouseToolActive",
    "CScriptConditionTutorialStateSet", "CScriptConditionTagExists", "CScriptConditionUserQuestionBox",
    "CScriptConditionHeroHasItemEquipped", "CScriptConditionTestLuaFunction", "CScriptConditionFigureIsFlying",
    "CScriptConditionHeroHasAbility", "CScriptConditionIsSurianWithAvatar", "CScriptConditionIsGameUnblocked",
};

// The name each action type id's description starts with.
const char* const kScriptFactoryActionNames[] = {
    "ValueModify", "CounterModify", "CommandGoto", "TimeStampSet", "TimeStampReset", "Spawn", "HealthManaModify",
    "ValueRandom", "SetStillCamera", "StopStillCamera", "CutSceneBegin", "CutSceneEnd", "CutSceneSay",
    "CutSceneOutCry", "FigureLookAt", "SetQuestState", "PlayOneTimeAnim", "GiveAvatarXP", "ActivateClan",
    "TransferPlayerKit", "HoldPosition", "FigureVanish", "FigureKill", "", "", "ChangeObject", "FigureStopJob",
    "FigureChangePlayer", "PlaceObject", "PlayerAddMoney", "PlayerSubMoney", "", "PlayerTransferGood",
    "FigureTeleport", "PlayerGiveItem", "PlayerTakeItem", "StringVariableSet", "StartEffect", "StopEffect",
    "StartSound", "StartSound", "StopSound", "StartVisualTimer", "StopVisualTimer", "SetDialog", "Say", "Choice",
    "DialogRequestEnd", "DialogRequestBegin", "ShowChoices", "", "DialogEnable", "DialogEnd", "FigureChangeTeam",
    "SpawnNPC", "SpawnRTS", "RespawnNPC", "PlayerChangeTeam", "LeverEnable", "LeverSwitchState", "FigureCastSpell",
    "AddCameraTake", "PlayerAddBuilding", "PlayerAddBuildingUpgrade", "AiClearEnemyList", "AiRemoveEnemy",
    "AiAddEnemy", "AiClanParameterGeneric", "AiClanParameterAttackFrequency", "AiClanParameterTroupsize",
    "AiClanParameterMilitaryOffensive", "AiClanParameterConstructionOffensive", "AiClanParameterLevel",
    "WeatherSet", "PlayerGameOver", "KillBuilding", "PlayerHeroAdd", "CameraTrackBegin", "CameraTrackEnd",
    "SetCurrentTake", "Attack", "FigureJobTalk", "SpawnHero", "EntityAbilityAdd", "EntityAbilityRemove",
    "PortalEnable", "PortalDisable", "Teleport2StoredPosition", "SpawnAvatar", "KillAllRTSUnits",
    "FigureChangeUnit", "PlayerHeroRemove", "", "TutorialRevealUnexplored", "TutorialText", "FigureFollow", "", "",
    "", "TutorialSay", "TutorialSetSolved", "FigureFreeze", "FOWDiscover", "AddTravelStone", "PlatformTravelEnable",
    "MinimapAlert", "SetCamera", "FigureHideWeapons", "ItemDeleteButtonEnable", "PlayerKillCountInc",
    "FigureRenderOnly", "FigureRenderOnlyUnhide", "ThirdPersonFigureLookAtDirection", "SetTutorialState",
    "ResetTutorialState", "", "TutorialSetUIMarker", "TutorialResetUIMarker", "SwitchMap", "TeamSetCommonSight",
    "AddLoot", "RemoveLoot", "FigureSetUnswappable", "PlayerGiveItemGeneric", "FOWCover",
    "AtmoZoneChangeTypenFOWCover", "EntityLootAdd", "PlayerVanishRTSUnitsAndBuildingChangeTeam",
    "FigureWeaponsHide", "PlayerSwitchPlatform", "ClearAllHate", "", "EndGame", "BuildingChangeTeam",
    "FigureSetCorpseRot", "MessageBox", "PlayerGiveVariableItemGeneric", "PlayerKitCreate", "SpawnRTSToPlayer",
    "EntityLootRemove", "FigureRoamingEnable", "", "PlayBinkVideo", "", "", "", "VisualDisplayText",
    "SetDominationPointControl", "SetDominationTeamPoints", "", "FigureLootableDirectly", "AddSpellAvatar",
    "CopyEquipment", "", "", "", "", "", "", "", "", "", "", "",
};

// The index is the condition type id, as in the class table. An empty entry means that the name
// function gives an empty string although a class exists, as for 11, 62, 63 and 64. The spelling
// can differ from the class name too: 13 builds CScriptConditionScriptTagHasHate but is described
// as FigureHasHate, so one table can't be derived from the other.
const char* const kScriptFactoryConditionNames[] = {
    "ScriptTagInCircleRange", "ScriptTagInRectRange", "AnyFigureInCircleRange", "RaceInCircleRange",
    "TeamInCircleRange", "NOT", "AND", "OR", "Value", "TimeElapsed", "ScriptTagAlive", "", "FigureHasJob",
    "FigureHasHate", "FigureIsFighting", "HasManaHealth", "PlayerBuildingCount", "PlayerFigureCount",
    "PlayerUnitExists", "CutSceneSayEnded", "QuestState", "PlayerInCircleRange", "UnitInCircleRange",
    "PlayerHasMoney", "PlayerHasGood", "PlayerBuildingExists", "FigureSpellActive", "VisualTimerActive",
    "PlayerHasItem", "PlayerBuildingInCircleRange", "DialogSelected", "DialogStarted", "DialogStopped",
    "LeverState", "TutorialFigureSelected", "TutorialGroupContainsUnits", "TutorialUnitAmountSelected",
    "TutorialEquipmentDialogVisible", "TutorialQuestbookDialogVisible", "TutorialAvatarHasMinLevel",
    "AvatarHasSkill", "AvatarHasItemEquipped", "AvatarIsCastingSpell", "FigureIsFollowing", "RallyPointInRange",
    "UpdateInterval", "TutorialIsTextOnScreen", "TutorialIsTextFinished", "IsDaytimeBetween", "AvatarIsFemale",
    "TutorialIsLootDialogVisible", "WorkerHaveJob", "TutorialIsCameraActive", "TutorialInventoryPageSelected",
    "TutorialSpellMemorized", "TutorialGetSkillPointsLeft", "TutorialGetBuildingTypeSelected",
    "TutorialGetBuildHouseMouseToolActive", "TutorialStateSet", "TagExists", "UserQuestionBox",
    "HeroHasItemEquipped", "", "", "", "IsSuranWithAvatar", "IsGameLoadUnblocked",
};

// The arrays take their size from their initializers, so a dropped or doubled entry would silently
// move all later ids by one. Counting them here turns that into a compile error. Two swapped
// entries keep the count and are only noticed by the tests. The loops below repeat 164 and 67 as
// plain numbers, so a new type id means changing those as well.
static_assert(std::size(kScriptFactoryActionClasses) == 164 && std::size(kScriptFactoryActionNames) == 164);
static_assert(std::size(kScriptFactoryConditionClasses) == 67 && std::size(kScriptFactoryConditionNames) == 67);

// An action as a transition stores it: its type id, then its record.
std::string ScriptFactoryStored(const CScriptAction& action) {
    // The bytes are copied with an explicit length because a record holds zero bytes, at which a
    // plain C string would end. The resulting string can be compared directly with the Data() of
    // an FmtBlobWriter.
    CBaseMemoryStreamOutput out;
    action.SaveStored(out, nullptr);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// This is the counterpart for conditions under the same name, so that the round trip template can
// store either kind by overload resolution alone.
std::string ScriptFactoryStored(const CScriptCondition& condition) {
    CBaseMemoryStreamOutput out;
    condition.SaveStored(out, nullptr);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The unnamed pointer is never read. Its type alone selects this overload, because the template
// has no other argument that tells actions from conditions. The id that the factory reports is
// dropped, since the caller asks the loaded object itself.
std::unique_ptr<CScriptAction> ScriptFactoryRead(CBaseStreamInput& in, const CScriptAction*) {
    std::uint32_t typeId = 0;
    return CScriptAction::CreateFromStream(in, typeId);
}

// The condition factory takes one more argument than the action factory, null here. Hiding that
// difference lets the template call both in the same way.
std::unique_ptr<CScriptCondition> ScriptFactoryRead(CBaseStreamInput& in, const CScriptCondition*) {
    std::uint32_t typeId = 0;
    return CScriptCondition::CreateFromStream(in, nullptr, typeId);
}

// Stores `object`, an object of class `className`, reads the bytes back through its factory and checks the copy:
// the class `classes` names for its type id, the whole record read, the same type id, record, checksum feed and
// description (the last two only when `fieldsInRecord`: the Lua test's record holds nothing of its function, so
// a loaded one, or a composite over one, feeds and describes an empty one). Returns the type id.
template <class T, std::size_t N>
std::uint32_t ScriptFactoryRoundTrip(const T& object, const std::string& className, const char* const (&classes)[N],
                                     const std::string& what, bool fieldsInRecord = true) {
    // The trace adds the script or class name to each failure reported below. Without it a failure
    // in the big loop would not tell which constructor call caused it.
    SCOPED_TRACE(what);
    const std::uint32_t typeId = object.GetTypeId();
    // The function returns a value, so ASSERT macros, which leave with a plain return, can't be
    // used in it. Each condition that later lines depend on is therefore an EXPECT followed by an
    // early return; here it keeps the table from being indexed past its end.
    EXPECT_LT(typeId, N);
    if (typeId >= N) return typeId;
    EXPECT_EQ(className, classes[typeId]);
    const std::string stored = ScriptFactoryStored(object);
    // The stream gets exactly the stored bytes and nothing behind them, which is what makes the
    // check for leftover bytes below meaningful.
    CBaseMemoryStreamInput in(stored.data(), std::uint32_t(stored.size()), false);
    const auto loaded = ScriptFactoryRead(in, &object);
    EXPECT_NE(loaded, nullptr);
    if (!loaded) return typeId;
    // typeid of a dereferenced pointer or reference to a polymorphic class gives the class of the
    // object itself. The comparison therefore works although T is usually just CScriptAction or
    // CScriptCondition, and it fails if the factory picks a base or a sibling class.
    EXPECT_TRUE(typeid(*loaded) == typeid(object));
    EXPECT_EQ(loaded->GetTypeId(), typeId);
    // BytesLeft returns an optional. An empty one becomes 1 here, so a stream that can't tell how
    // much is left fails the check instead of passing as fully read.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    // Storing the copy again reveals a field that was read and then lost, or read into the wrong
    // member. That only shows because the arguments differ from each other and from zero: two
    // swapped equal values would give the same bytes.
    EXPECT_EQ(ScriptFactoryStored(*loaded), stored);
    if (fieldsInRecord) {
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(object));
        EXPECT_EQ(ScriptTestText(*loaded), ScriptTestText(object));
    }
    return typeId;
}

// A Lua argument list of `kinds`: every argument differs from 0 and from the others, and fits the narrowest field
// a record keeps of it (an ability type is saved in 16 bits).
std::string ScriptFactoryArguments(const std::vector<EScriptLuaArg>& kinds) {
    // The position, counted from 1, goes into each value. For the kinds Text, Integer and Float
    // the result is 't1', 102, 3.25, and a Byte in second place gives 202. An overload without
    // arguments gives an empty list, so the call becomes name().
    std::string list;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        list += i > 0 ? ", " : "";
        // There is no default branch. A new argument kind needs a case of its own here, otherwise
        // its place between the commas stays empty and Lua rejects the call.
        switch (kinds[i]) {
            case EScriptLuaArg::Text: list += "'t" + n + "'"; break;
            case EScriptLuaArg::Integer: list += "10" + n; break;
            case EScriptLuaArg::Byte: list += "20" + n; break;
            case EScriptLuaArg::Word: list += "300" + n; break;
            case EScriptLuaArg::Float: list += n + ".25"; break;
            // The argument is itself a constructor call, so Lua builds a fresh operand each time
            // the code runs. Its tag carries the position, so the two operands of a composite can
            // be told apart in the record.
            case EScriptLuaArg::Condition: list += "CScriptConditionTagExists('c" + n + "')"; break;
        }
    }
    return list;
}

// The globals of the state whose names start with `prefix`.
std::vector<std::string> ScriptFactoryGlobals(lua_State* state, const std::string& prefix) {
    // The names are collected first and returned as a copy, because the caller then runs scripts
    // that assign globals. Lua does not allow new keys to be added to a table while lua_next walks
    // over it.
    std::vector<std::string> names;
    // lua_next expects the table below the key, and a nil key starts the walk. Each step takes the
    // key off and pushes the next key with its value.
    lua_pushglobaltable(state);
    lua_pushnil(state);
    while (lua_next(state, -2) != 0) {
        // Only the value is popped. The key must stay on the stack, because the next call of
        // lua_next continues from it.
        lua_pop(state, 1);
        // The type is checked before lua_tostring, which would turn a number key into a string in
        // place on the stack and so confuse the next lua_next.
        if (lua_type(state, -1) == LUA_TSTRING) {
            const std::string name = lua_tostring(state, -1);
            // Searching backwards from position 0 can only match at the very start, so this is a
            // test for a prefix. "ScriptAction" therefore doesn't find "CScriptActionSay".
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
    }
    // The last lua_next has already removed the key and pushed nothing, so only the globals table
    // is left to pop.
    lua_pop(state, 1);
    return names;
}

// Adds to the host fixture direct access to the host's Lua state and a way to get at a scripted
// object as a C++ reference, so that the tests can compare what Lua built with what the factory
// reads.
class ScriptFactoryTest : public ScriptTestHostTest {
protected:
    static lua_State* State() { return Host().GetLuaState().GetLuaState(); }
    // The object of class T that `code` leaves in the global "made".
    template <class T>
    static T& Made(const std::string& code) {
        Run(code);
        lua_getglobal(State(), "made");
        // T may be a base of the object's real class: the big test asks for CScriptAction or
        // CScriptCondition whatever the constructor was. The object keeps its dynamic class, which
        // the round trip then looks at.
        T* made = luabind::object_cast<T*>(luabind::object(luabind::from_stack(State(), -1)));
        lua_pop(State(), 1);
        // After the pop the global "made" still refers to the object and keeps Lua from collecting
        // it. The reference is therefore for use before another script assigns "made" again; a
        // test that needs the object longer has to hand it to the transition.
        return *made;
    }
};

}  // namespace

// Compares the name functions with the tables for each id, and then with ids outside them. The id
// is streamed after each check because the loops would otherwise not say which entry differs.
TEST_F(ScriptFactoryTest, TypeNamesAreTheTablesNames) {
    for (std::uint32_t typeId = 0; typeId < 164; ++typeId)
        EXPECT_STREQ(ScriptActionTypeName(typeId), kScriptFactoryActionNames[typeId]) << typeId;
    for (std::uint32_t typeId = 0; typeId < 67; ++typeId)
        EXPECT_STREQ(ScriptConditionTypeName(typeId), kScriptFactoryConditionNames[typeId]) << typeId;
    // Ids beyond the tables must give an empty string rather than a read past the end. 164 is the
    // first one after the actions, and 0xFFFFFFFF would show a bound check done on a signed
    // number, where it turns into -1.
    for (std::uint32_t typeId : {164u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_STREQ(ScriptActionTypeName(typeId), "") << typeId;
        EXPECT_STREQ(ScriptConditionTypeName(typeId), "") << typeId;
    }
    // The loop above starts far beyond the conditions, at 164, so it would miss a bound that is
    // off by one. 67 is the first id without a condition.
    EXPECT_STREQ(ScriptConditionTypeName(67), "");
    // A plain action that a script makes for an id without a class still describes itself by the id's name.
    EXPECT_EQ(ScriptTestText(Made<CScriptAction>("made = CScriptAction(147)")), "SetDominationPointControl");
    // 52 is empty in the class table but has a name, like 147. The description must therefore come
    // from the id and not from a class.
    EXPECT_EQ(ScriptTestText(Made<CScriptAction>("made = CScriptAction(52)")), "DialogEnd");
}

// Every constructor overload of every action and condition class that scripts can call, made with arguments
// that differ from each other, and the classes only saved data makes: each is stored, read back through its
// factory and stored again into the same bytes. Then the whole host holding all of them goes through a save
// game and comes back as the same chunk.
TEST_F(ScriptFactoryTest, EveryClassComesBackFromItsRecord) {
    // What scripts do after construction: way points, names, the spawn effect switched off.
    const std::map<std::string, std::string> after = {
        {"CScriptActionCommandGoto", "made:AddGotoPoint(1.5, -2.5) made:AddGotoEntity('g')"},
        {"CScriptActionFigureRenderOnly", "made:Add('n1') made:Add('n2')"},
        {"CScriptActionSpawnNPC", "made:SpawnEffectDisable()"},
        {"CScriptActionSpawnRTS", "made:SpawnEffectDisable()"},
        {"CScriptActionSpawnRTSToPlayer", "made:SpawnEffectDisable()"},
        {"CScriptActionSpawnHero", "made:SpawnEffectDisable()"},
        {"CScriptActionSpawnAvatar", "made:SpawnEffectDisable()"},
    };
    // The sets gather the type ids seen, so that the end of the test can tell which ids nothing
    // produced. `classes` counts Lua globals, while `made` counts the actions given to the
    // transition, which is more than one for a class with several overloads.
    std::set<std::uint32_t> actions, conditions;
    std::size_t classes = 0, made = 0;
    // The prefixes are matched at the start of the name, so "CScriptAction" and "ScriptAction"
    // find different globals and no class is visited twice.
    for (const char* prefix : {"CScriptAction", "ScriptAction", "CScriptCondition"}) {
        for (const std::string& name : ScriptFactoryGlobals(State(), prefix)) {
            // The bases take any type id.
            if (name == "CScriptAction" || name == "CScriptCondition") continue;
            // The row lists the constructor overloads with their argument kinds. A global without
            // a row couldn't be constructed here, so the test stops instead of passing over it.
            const SScriptLuaClassRow* row = ScriptLuaClassRowOf(State(), name.c_str());
            ASSERT_NE(row, nullptr) << name;
            ++classes;
            // Three classes go by other names in Lua.
            const std::map<std::string, std::string> renamed = {
                {"ScriptActionGiveAvatarXP", "CScriptActionGiveAvatarXP"},
                {"CScriptActionGiveAvatarSpell", "CScriptActionAddSpellAvatar"},
                {"CScriptActionHealthModify", "CScriptActionHealthManaModify"}};
            // The round trip compares with the C++ class names in the table, so a Lua name that
            // differs is translated first. The script code and the lookup in `after` keep using
            // the Lua name.
            const std::string className = renamed.count(name) ? renamed.at(name) : name;
            const bool isAction = std::string(prefix) != "CScriptCondition";
            for (const SScriptLuaOverload& overload : row->overloads) {
                std::vector<std::string> codes = {"made = " + name + "(" + ScriptFactoryArguments(overload.kinds) + ")"};
                // A class with follow-up calls is tested twice, once as constructed and once after
                // the calls. The second code repeats the constructor line, so it works on a new
                // object and not on the one already given to the transition.
                if (after.count(name)) codes.push_back(codes[0] + "\n" + after.at(name));
                for (const std::string& code : codes) {
                    if (isAction) {
                        actions.insert(
                            ScriptFactoryRoundTrip(Made<CScriptAction>(code), className, kScriptFactoryActionClasses, code));
                        // The round trip comes first and needs "made" untouched. After that the
                        // same object goes to the transition, so that it also takes part in the
                        // save game at the end.
                        Run("t:AddAction(made)");
                        ++made;
                    } else {
                        conditions.insert(
                            ScriptFactoryRoundTrip(Made<CScriptCondition>(code), className,
                                                   kScriptFactoryConditionClasses, code,
                                                   className != "CScriptConditionTestLuaFunction"));
                        Run("t:AddCondition(made)");
                    }
                }
            }
        }
    }
    // 150 is the sum of the three action groups that the census test below expects, 47 + 54 + 49.
    // A class added to the registration changes this number and the one of its group.
    EXPECT_EQ(classes, 150u + 67u);

    // Composites over the two conditions that save games hold without fields of their own.
    const std::string nested =
        "made = CScriptConditionAND(CScriptConditionTestLuaFunction('f', 1), "
        "CScriptConditionNOT(CScriptConditionTutorialRallyPointInRange('pl', 2, 1, 2, 3, 4)))";
    // The returned id is not recorded, since the loop above has already met CScriptConditionAND by
    // itself. What matters here is that reading an operand stops exactly where the next one
    // begins, two levels deep.
    ScriptFactoryRoundTrip(Made<CScriptCondition>(nested), "CScriptConditionAND", kScriptFactoryConditionClasses, nested,
                           false);
    // The nested condition joins the others, so the save game also has to bring back a composite
    // inside a transition.
    Run("t:AddCondition(made)");

    // The classes that only saved data makes.
    std::vector<std::pair<std::string, std::unique_ptr<CScriptAction>>> saved;
    // These are constructed directly in C++, again with values that differ from each other, so
    // that mixed up fields show in the bytes.
    saved.emplace_back("CScriptActionAddLoot", std::make_unique<CScriptActionAddLoot>("t1", 11, 3, 12, 13));
    saved.emplace_back("CScriptActionRemoveLoot", std::make_unique<CScriptActionRemoveLoot>("t1", 11, 12, 13));
    saved.emplace_back("CScriptActionFigureWeaponsHide", std::make_unique<CScriptActionFigureWeaponsHide>("t1", 11));
    // CScriptActionSpawn stands at two ids in the class table, 5 and 50. Both are read from a
    // record put together by hand, and the object must keep the id it was read with.
    for (std::uint32_t typeId : {5u, 50u}) {
        FmtBlobWriter record;
        // The order and width of the fields have to match the class's record exactly. A field
        // added to or removed from the record must be changed here too, or the comparison below
        // fails.
        record.U32(typeId).U8(0).U32(0).U8(4).Str("t1").Str("t2").F32(1.5f).F32(-2.5f).U32(0).Str("team");
        record.U8(0).U32(3).Str("kit").U32(7).F32(0.5f).U32(69).U32(2).U8(0);
        CBaseMemoryStreamInput in(record.Data().data(), std::uint32_t(record.Size()), false);
        std::uint32_t read = 0;
        std::unique_ptr<CScriptAction> spawn = CScriptAction::CreateFromStream(in, read);
        // The object is dereferenced on the next line, so a null result has to end the test here.
        ASSERT_NE(spawn, nullptr) << typeId;
        // This compares with bytes that did not come from the class itself. The round trip alone
        // would accept a reader and a writer that share the same mistake.
        EXPECT_EQ(ScriptFactoryStored(*spawn), record.Data());
        saved.emplace_back("CScriptActionSpawn", std::move(spawn));
    }
    // The round trip must come before the move, because the transition takes over the object and
    // leaves the pointer empty.
    for (auto& [className, action] : saved) {
        actions.insert(ScriptFactoryRoundTrip(*action, className, kScriptFactoryActionClasses, className));
        Transition().AddAction(std::move(action));
        ++made;
    }

    // A set counts 0 or 1, so this works in both directions: an id with a class must have been
    // produced, and one without, such as 52, must not. An id that a new class takes over fails
    // here until something above makes it.
    for (std::uint32_t typeId = 0; typeId < 164; ++typeId)
        EXPECT_EQ(actions.count(typeId), *kScriptFactoryActionClasses[typeId] ? 1u : 0u) << "action " << typeId;
    for (std::uint32_t typeId = 0; typeId < 67; ++typeId)
        EXPECT_EQ(conditions.count(typeId), 1u) << "condition " << typeId;

    // The same objects inside their transition, through a save game.
    const std::string game = SaveGame();
    CCnkFileInput input(std::make_unique<CBaseMemoryStreamInput>(game.data(), std::uint32_t(game.size()), true),
                        "save");
    CScriptMain::CreateOrLoad(input, 2, nullptr);
    // The count would show a load that dropped actions or added them to those already there. The
    // comparison of the whole save after it covers the conditions and the order as well.
    EXPECT_EQ(Transition().GetActions().size(), made);
    EXPECT_EQ(SaveGame(), game);
}

// The script passes two strings, but the record still has a third, empty one at its end. Leaving
// it out would make the reader take the following bytes for the missing string. The leading 36 is
// the type id of this class.
TEST_F(ScriptFactoryTest, AStringVariableSetWithoutTagSavesAnEmptyOne) {
    const CScriptAction& action = Made<CScriptAction>("made = CScriptActionStringVariableSet('n', 'x')");
    EXPECT_EQ(ScriptFactoryStored(action), FmtBlobWriter().U32(36).U8(0).U32(0).U8(0).Str("n").Str("x").Str("").Data());
}

// The registration groups counted by a Lua probe over the globals, after each group: the conditions, the
// action base with the first actions, and the other two action groups.
TEST(ScriptFactoryCensusTest, EachGroupRegistersItsClassesOnce) {
    // A package that runs the registration groups one by one and notes the totals in between.
    // Register is the hook the Lua state calls for a package, so the groups run in the same
    // setting as usual and the results stay in `counts` afterwards.
    struct SCensus : CLuaPackage {
        void Register(lua_State* state) override {
            // The count before the first group is the baseline. It becomes counts[0], so the
            // result of step n always stands right after that of step n - 1.
            Count(state);
            CScriptLuaPackage::RegisterBaseConditions(state);
            Count(state);
            for (void (*group)(lua_State*) : {&CScriptLuaPackage::RegisterConditions, &CScriptLuaPackage::RegisterActions1,
                                              &CScriptLuaPackage::RegisterActions2, &CScriptLuaPackage::RegisterActions3}) {
                group(state);
                Count(state);
            }
        }
        void Count(lua_State* state) {
            // Keys of the globals table need not be strings, and name:find would fail on others.
            // The optional C in the second pattern covers both spellings of the action names. The
            // counts include the base classes, since their names match as well.
            luaL_dostring(state,
                          "local conditions, actions = 0, 0\n"
                          "for name in pairs(_G) do\n"
                          "  if type(name) == 'string' then\n"
                          "    if name:find('^CScriptCondition') then conditions = conditions + 1 end\n"
                          "    if name:find('^C?ScriptAction') then actions = actions + 1 end\n"
                          "  end\n"
                          "end\n"
                          "return conditions, actions");
            // Lua pushes the results in order, so the conditions lie at -2 and the actions on top
            // at -1.
            counts.emplace_back(int(lua_tointeger(state, -2)), int(lua_tointeger(state, -1)));
            lua_pop(state, 2);
        }
        std::vector<std::pair<int, int>> counts;
    } census;
    // A state of its own starts without script classes. The shared host has them registered
    // already, which would hide what each group adds.
    CScriptLuaState lua;
    lua.RegisterPackage(census);
    // Six counts are the baseline and one for each of the five groups. The checks below index the
    // vector, so a different size has to stop the test.
    ASSERT_EQ(census.counts.size(), 6u);
    EXPECT_EQ(census.counts[0], std::make_pair(0, 0));
    // Turns running totals into what a single step added. If the actions go from 48 to 102 at step
    // 4, it gives 54. The step must be at least 1, because it looks at the one before.
    const auto added = [&](std::size_t step) {
        return std::make_pair(census.counts[step].first - census.counts[step - 1].first,
                              census.counts[step].second - census.counts[step - 1].second);
    };
    EXPECT_EQ(added(2), std::make_pair(33, 0));
    // The 1 is the base class CScriptAction, which is registered in this group and matches the
    // pattern too. The 47 are the classes that the big test counts, as it skips the base.
    EXPECT_EQ(added(3), std::make_pair(0, 1 + 47));
    EXPECT_EQ(added(4), std::make_pair(0, 54));
    EXPECT_EQ(added(5), std::make_pair(0, 49));
    // The classes that only saved data makes are no globals.
    for (const char* name : {"CScriptActionAddLoot", "CScriptActionRemoveLoot", "CScriptActionFigureWeaponsHide"}) {
        // Asking for an undefined global pushes nil, so there is a value to pop in either case.
        lua_getglobal(lua.GetLuaState(), name);
        EXPECT_TRUE(lua_isnil(lua.GetLuaState(), -1)) << name;
        lua_pop(lua.GetLuaState(), 1);
    }
}

namespace {
// The save game as the program wrote it before bare bases had their markers: each bare item stands under its
// own type id. The chunk ends with the next machine id and the host's one every-step event (whose step looks
// like a marker); the machines before it hold no field that does.
std::string ScriptFactoryWithoutMarkers(const std::string& game) {
    const FmtCnkFile file = FmtCnkReadFile(game);
    std::vector<FmtCnkChunk> chunks;
    for (const FmtCnkReadChunk& read : file.chunks) {
        // Cuts off the last 12 bytes, of which the first four are the machine id and the next
        // seven the event checked below. A shorter payload makes the position wrap around to a
        // huge number, and substr then throws out_of_range.
        const std::string tail = read.payload.substr(read.payload.size() - 12);
        // Stripping relies on the tail having this exact form. If the chunk gains something at its
        // end, this fails first and points at the cut, instead of leaving a damaged save that
        // fails somewhere in loading.
        EXPECT_EQ(tail.substr(4, 7), FmtBlobWriter().U8(1).U16(1).U32(CGdTriggerManager::kEveryStep).Data());
        std::string machines = read.payload.substr(0, read.payload.size() - 12);
        // Erasing the marker leaves the type id that follows it in first place. A bare condition
        // of id 8 shrinks from 21 bytes to 17 and then begins with 8, just like a real
        // CScriptConditionValue.
        for (const std::uint32_t marker : {kScriptStoredBare, kScriptStoredBareDelayed}) {
            const std::string bytes = FmtBlobWriter().U32(marker).Data();
            // The search goes on at the same position, because erasing moves the following bytes
            // there. Stepping ahead could miss a marker that now begins at that place.
            for (std::size_t at = machines.find(bytes); at != std::string::npos; at = machines.find(bytes, at))
                machines.erase(at, bytes.size());
        }
        // The id, key and version are carried over, so the loader sees the same kind of chunk with
        // a shorter payload. The tail is put back unchanged.
        chunks.push_back(FmtCnkChunk{read.id, read.key, read.version, machines + tail, false, {}, {}, {}});
    }
    return FmtCnkWriteFile(file.header, chunks);
}

// Loads a save game held in memory in place of the running machines. References taken from the
// transition before the call should be fetched again afterwards. An exception from loading passes
// through to the caller.
void ScriptFactoryLoad(const std::string& game) {
    CCnkFileInput input(std::make_unique<CBaseMemoryStreamInput>(game.data(), std::uint32_t(game.size()), true),
                        "save");
    CScriptMain::CreateOrLoad(input, 2, nullptr);
}
}  // namespace

// What Lua's constructors of the bases make (a condition that never holds, an action that does nothing, under
// any type id) is saved and read back as that, not as the class that owns its type id; the classes beside them
// keep their records.
TEST_F(ScriptFactoryTest, BareBasesComeBackFromASaveGameAsWhatTheyWere) {
    // The bare items borrow ids on purpose: 8, 45, 62 and 5 belong to condition classes and 1000
    // to none, while for actions 0 has a class and 52 has not. A real CScriptConditionValue and
    // CScriptActionValueModify stand beside bare items with the same ids, so a reader that went by
    // the id alone would get one of the two wrong.
    Run("t:AddCondition(CScriptCondition(8))\n"
        "local d = CScriptDelayedCondition(45) d:SetUpdateInterval(3) t:AddCondition(d)\n"
        "local m = CScriptCondition(62) m:ModeTypeSet(0) t:AddCondition(m)\n"
        "t:AddCondition(CScriptConditionNOT(CScriptCondition(5)))\n"
        "t:AddCondition(CScriptCondition(1000))\n"
        "t:AddCondition(CScriptConditionValue('', 'v', 3, CScriptConditionValue.Equal))\n"
        "t:AddAction(CScriptAction(0))\n"
        "t:AddAction(CScriptAction(52))\n"
        "t:AddAction(CScriptActionValueModify('', 'v', 1, CScriptActionValueModify.Add))\n");
    const std::string game = SaveGame();
    ScriptFactoryLoad(game);

    // These references are taken after loading, so they show the objects that were read and not
    // those the script made.
    const auto& conditions = Transition().GetConditions();
    const auto& actions = Transition().GetActions();
    // The sizes are asserted because everything below reaches into the lists by index. They also
    // show that no item was swallowed by the record before it.
    ASSERT_EQ(conditions.size(), 6u);
    ASSERT_EQ(actions.size(), 3u);
    // Each row pairs a loaded condition with its exact class and id. The fourth looks inside the
    // composite, where the operand has to be bare as well; its cast relies on the list keeping the
    // order of the script. Holding type_info by reference is fine, as those objects live until the
    // program ends.
    const struct {
        const CScriptCondition& condition;
        const std::type_info& kind;
        std::uint32_t typeId;
    } expected[] = {
        {*conditions[0], typeid(CScriptCondition), 8},
        {*conditions[1], typeid(CScriptDelayedCondition), 45},
        {*conditions[2], typeid(CScriptCondition), 62},
        {static_cast<const CScriptConditionNOT&>(*conditions[3]).GetOperand(), typeid(CScriptCondition), 5},
        {*conditions[4], typeid(CScriptCondition), 1000},
        {*conditions[5], typeid(CScriptConditionValue), 8},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.typeId);
        // Equality of typeid is exact and doesn't accept derived classes. A CScriptConditionValue
        // in place of the bare base would fail here although its id is also 8.
        EXPECT_TRUE(typeid(e.condition) == e.kind) << typeid(e.condition).name();
        EXPECT_EQ(e.condition.GetTypeId(), e.typeId);
    }
    // The interval is the one value the delayed base has beyond the plain one here. It would be
    // lost if the item were read back as a plain bare condition.
    EXPECT_EQ(static_cast<const CScriptDelayedCondition&>(*conditions[1]).GetUpdateInterval(), 3u);
    // The script changed the mode to 0 before saving, so this shows that the base's own field is
    // kept along with the id.
    EXPECT_EQ(conditions[2]->GetMode(), 0);
    EXPECT_TRUE(typeid(*actions[0]) == typeid(CScriptAction));
    EXPECT_EQ(actions[0]->GetTypeId(), 0u);
    EXPECT_TRUE(typeid(*actions[1]) == typeid(CScriptAction));
    EXPECT_EQ(actions[1]->GetTypeId(), 52u);
    EXPECT_TRUE(typeid(*actions[2]) == typeid(CScriptActionValueModify));
    // Saving what was loaded gives the same bytes again, so a game can be saved and loaded
    // repeatedly without drifting.
    EXPECT_EQ(SaveGame(), game);

    // A bare condition stands behind its marker, then its type id, then the base record.
    EXPECT_EQ(ScriptFactoryStored(*conditions[0]),
              FmtBlobWriter().U32(kScriptStoredBare).U32(8).U8(1).U32(0).U32(1).U32(0).Data());
}

// A save game written before the markers holds each bare item under its own type id, so the class of that id
// would read a longer record. The reading that ends exactly at the chunk's tail tells which items are bare: it
// comes back as the same machines.
TEST_F(ScriptFactoryTest, AnOlderSaveGameHoldingBareBasesReadsBackWhereItCan) {
    // Each script contains at least one bare item, which the size check in the loop depends on.
    // The cases vary what follows that item, because this decides how a wrong guess shows: a class
    // that reads too much eats into the next record or into the tail.
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"the last condition of the chunk", "t:AddCondition(CScriptCondition(8))"},
        {"before a condition of the class of its id",
         "t:AddCondition(CScriptCondition(8))\n"
         "t:AddCondition(CScriptConditionValue('', 'v', 3, CScriptConditionValue.Equal))"},
        {"a delayed one between others",
         "t:AddCondition(CScriptConditionTagExists('x'))\n"
         "local d = CScriptDelayedCondition(45) d:SetUpdateInterval(3) t:AddCondition(d)\n"
         "t:AddCondition(CScriptConditionTagExists('y'))"},
        {"the id of a class whose record is empty", "t:AddCondition(CScriptCondition(62))\n"
                                                    "t:AddCondition(CScriptConditionTagExists('x'))"},
        {"an id without a class", "t:AddCondition(CScriptCondition(1000))"},
        {"inside a composite", "t:AddCondition(CScriptConditionNOT(CScriptCondition(20)))\n"
                               "t:AddCondition(CScriptConditionTagExists('x'))"},
        {"actions", "t:AddAction(CScriptAction(0))\n"
                    "t:AddAction(CScriptActionValueModify('', 'v', 1, CScriptActionValueModify.Add))\n"
                    "t:AddAction(CScriptAction(52))"},
        {"side by side", "t:AddCondition(CScriptCondition(8))\n"
                         "t:AddCondition(CScriptDelayedCondition(2))\n"
                         "t:AddCondition(CScriptCondition(59))\n"
                         "t:AddCondition(CScriptConditionTagExists('x'))"},
        {"several machines with several",
         "t:AddCondition(CScriptCondition(8))\n"
         "t:AddAction(CScriptAction(36))\n"
         "local m2 = ScriptMain:CreateStateMachine('second', 0)\n"
         "local a, b = m2:AddState('A'), m2:AddState('B')\n"
         "local u = a:AddTransition('u', b)\n"
         "u:AddCondition(CScriptConditionTagExists('x'))\n"
         "u:AddCondition(CScriptCondition(10))\n"
         "u:AddCondition(CScriptConditionVisualTimerActive())\n"
         "b:AddTransition('w', a):AddCondition(CScriptCondition(33))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty script host. Machines left from the case before would be
        // saved too and would change the bytes and the layout being tested.
        CScriptMain::Create();
        // The names m, s and t are globals, not locals, because the script of the case runs as a
        // separate chunk and has to find them.
        Run("m = ScriptMain:CreateStateMachine('census', 0)\n"
            "s = m:AddState('A')\n"
            "t = s:AddTransition('T', s)\n");
        Run(c.script);
        const std::string game = SaveGame();
        const std::string older = ScriptFactoryWithoutMarkers(game);
        // Stripping must have removed something. With equal sizes the older form would be the
        // current one, and the case would pass without testing anything. This assertion ends the
        // whole test, not just the case.
        ASSERT_LT(older.size(), game.size());
        // A failed load is recorded for this case and the loop moves on, so one unreadable
        // arrangement doesn't hide the results of the others. The continue skips the comparison,
        // which has no meaning after a load that broke off.
        try {
            ScriptFactoryLoad(older);
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // The comparison is with the marked game and not with `older`. The bare items must have
        // been recognised without their markers, so that saving writes the markers again at the
        // same places.
        EXPECT_EQ(SaveGame(), game);
    }
}
