/*
 * Checks the condition classes that Lua scripts can build: which class each overload yields, how
 * arguments are converted, which methods come from base classes, and who owns an operand.
 * Expressions go through Made, which adds the condition to the transition that Lua knows as t and
 * returns the stored object. Tests then compare its type id, description text or saved bytes.
 * Conditions pile up on that transition within a test, so the size checks count everything added
 * so far. Ownership matters throughout: once a transition or a composite has adopted a condition,
 * no second owner may take it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "ScriptConditionsRange.h"
#include "ScriptConditionsState.h"
#include "ScriptConditionsTutorial.h"
#include "ScriptConditionsValue.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "ScriptTestHost.h"
#include "ScriptTestKit.h"

namespace {

class ScriptLuaConditionsTest : public ScriptTestHostTest {
protected:
    // The condition the script made, handed to the transition.
    static const CScriptCondition& Made(const std::string& expression) {
        // AddCondition transfers ownership to the transition, so the returned reference stays
        // valid when Lua collects its own handle. The new condition is the last in the list.
        Run("t:AddCondition(" + expression + ")");
        return *Transition().GetConditions().back();
    }
    static std::string Text(const std::string& expression) { return ScriptTestText(Made(expression)); }
    // Despite its name this returns text: tostring runs inside Lua, so the same helper reads
    // numeric constants ("99") and the "ok" that condition objects give. The text is copied into a
    // std::string before the pop, because the pointer from lua_tostring is tied to the stack
    // value.
    static std::string Number(const std::string& expression) {
        Run("luaConditionsProbe = tostring(" + expression + ")");
        lua_State* state = Host().GetLuaState().GetLuaState();
        lua_getglobal(state, "luaConditionsProbe");
        std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }
};

}  // namespace

// One call per overload: the class built and the arguments as its description shows them.
TEST_F(ScriptLuaConditionsTest, EveryOverloadBuildsItsClass) {
    // Every type id from 0 to 66 occurs at least once, and overloads of one class repeat its id,
    // as the four UnitInCircleRange forms do with 22. The generic CScriptCondition and
    // CScriptDelayedCondition take the id as their argument, so 8 and 45 also turn up without the
    // specific class. Only the id is checked here; a new overload needs a row of its own.
    const std::pair<const char*, std::uint32_t> census[] = {
        {"CScriptCondition(8)", 8},
        {"CScriptDelayedCondition(45)", 45},
        {"CScriptConditionNOT(CScriptCondition(8))", 5},
        {"CScriptConditionAND(CScriptCondition(8), CScriptCondition(9))", 6},
        {"CScriptConditionOR(CScriptCondition(8), CScriptCondition(9))", 7},
        {"CScriptConditionScriptTagInCircleRange('a', 'zone')", 0},
        {"CScriptConditionScriptTagInCircleRange('a', 2, 1, 1)", 0},
        {"CScriptConditionScriptTagInCircleRange('a', 'b', 2)", 0},
        {"CScriptConditionScriptTagInRectRange('a', 1, 2, 3, 4)", 1},
        {"CScriptConditionAnyFigureInCircleRange(1, 2, 3)", 2},
        {"CScriptConditionRaceInCircleRange(3, 1, 2, 3)", 3},
        {"CScriptConditionRaceInCircleRange(3, 1, 'b')", 3},
        {"CScriptConditionTeamInCircleRange('T', 1, 2, 3, 0)", 4},
        {"CScriptConditionTeamInCircleRange('T', 1, 'b', 0)", 4},
        {"CScriptConditionValue('', 'v', 5, CScriptConditionValue.More)", 8},
        {"CScriptConditionValue('', 'v', '', 'w', CScriptConditionValue.Equal)", 8},
        {"CScriptConditionTimeElapsed('t', 5)", 9},
        {"CScriptConditionTimeElapsed('t', 5, 'pl')", 9},
        {"CScriptConditionScriptTagAlive('a')", 10},
        {"CScriptConditionScriptTagAvatarAlive('a')", 11},
        {"CScriptConditionFigureHasJob('a', CScriptConditionFigureHasJob.CollectSilver)", 12},
        {"CScriptConditionScriptTagHasHate('a')", 13},
        {"CScriptConditionScriptTagIsFighting('a')", 14},
        {"CScriptConditionHasManaHealth('a', 50, CScriptConditionHasManaHealth.Mana)", 15},
        {"CScriptConditionPlayerBuildingCount('pl', 1, 1)", 16},
        {"CScriptConditionPlayerFigureCount('pl', 1)", 17},
        {"CScriptConditionPlayerFigureCount('pl', 1, 0)", 17},
        {"CScriptConditionPlayerFigureCount('pl', 1, 0, 0)", 17},
        {"CScriptConditionPlayerUnitExists('pl', 69, 1)", 18},
        {"CScriptConditionCutSceneSayEnded()", 19},
        {"CScriptConditionQuestState('pl', 'q', CScriptConditionQuestState.Known)", 20},
        {"CScriptConditionPlayerInCircleRange('pl', 1, 2, 3, 0)", 21},
        {"CScriptConditionPlayerInCircleRange('pl', 1, 'b', 0)", 21},
        {"CScriptConditionUnitInCircleRange(2, 69, 1, 2, 3)", 22},
        {"CScriptConditionUnitInCircleRange('pl', 2, 69, 1, 2, 3)", 22},
        {"CScriptConditionUnitInCircleRange(2, 69, 1, 'b')", 22},
        {"CScriptConditionUnitInCircleRange('pl', 2, 69, 1, 'b')", 22},
        {"CScriptConditionPlayerHasMoney('pl', 5)", 23},
        {"CScriptConditionPlayerHasGood('pl', 4, 5)", 24},
        {"CScriptConditionPlayerBuildingExists('pl', 0, 120, 1, 1)", 25},
        {"CScriptConditionPlayerBuildingExists('pl', 0, 120, 7, 1, 1)", 25},
        {"CScriptConditionFigureSpellActive('a', CScriptConditionFigureSpellActive.FireDOT)", 26},
        {"CScriptConditionVisualTimerActive()", 27},
        {"CScriptConditionPlayerHasItem('pl', 1, 2, 3, 1, 0)", 28},
        {"CScriptConditionPlayerBuildingInCircleRange('pl', 2, 120, 1, 2, 3)", 29},
        {"CScriptConditionPlayerBuildingInCircleRange('pl', 2, 120, 1, 'b')", 29},
        {"CScriptConditionDialogSelected('pl', 'talk', 3)", 30},
        {"CScriptConditionDialogStarted('pl', 'talk')", 31},
        {"CScriptConditionDialogStopped('pl', 'talk')", 32},
        {"CScriptConditionLeverState('lever', 1)", 33},
        {"CScriptConditionTutorialFigureSelected('a')", 34},
        {"CScriptConditionTutorialGroupContainsUnits(1, 2, 3)", 35},
        {"CScriptConditionTutorialUnitAmountSelected(2)", 36},
        {"CScriptConditionTutorialEquipmentDialogVisible(1)", 37},
        {"CScriptConditionTutorialQuestbookDialogVisible(1)", 38},
        {"CScriptConditionTutorialAvatarHasMinLevel('pl', 5)", 39},
        {"CScriptConditionTutorialAvatarHasSkill('pl', 4)", 40},
        {"CScriptConditionTutorialAvatarHasItemEquipped('pl', 5)", 41},
        {"CScriptConditionTutorialAvatarIsCastingSpell('pl', 6)", 42},
        {"CScriptConditionTutorialFigureIsFollowing('f', 't')", 43},
        {"CScriptConditionTutorialRallyPointInRange('pl', 2, 1, 2, 3, 4)", 44},
        {"CScriptConditionUpdateInterval(3)", 45},
        {"CScriptConditionTutorialIsTextOnScreen(7)", 46},
        {"CScriptConditionTutorialIsTextFinished(7)", 47},
        {"CScriptConditionIsDaytimeBetween(6, 18)", 48},
        {"CScriptConditionAvatarIsFemale('pl', 0)", 49},
        {"CScriptConditionTutorialIsLootDialogVisible()", 50},
        {"CScriptConditionWorkerHaveJob(1, 0)", 51},
        {"CScriptConditionTutorialIsCameraActive(CScriptConditionTutorialIsCameraActive.Track)", 52},
        {"CScriptConditionTutorialInventoryPageSelected(2)", 53},
        {"CScriptConditionTutorialSpellMemorized('pl', 1, 2)", 54},
        {"CScriptConditionTutorialGetSkillPointsLeft('pl', 1, 5)", 55},
        {"CScriptConditionTutorialGetBuildingTypeSelected(120)", 56},
        {"CScriptConditionTutorialGetBuildHouseMouseToolActive(3)", 57},
        {"CScriptConditionTutorialStateSet('s')", 58},
        {"CScriptConditionTagExists('a')", 59},
        {"CScriptConditionUserQuestionBox('c', 'q')", 60},
        {"CScriptConditionHeroHasItemEquipped('pl', 'hero', 9)", 61},
        {"CScriptConditionTestLuaFunction('f', 1)", 62},
        {"CScriptConditionFigureIsFlying('a')", 63},
        {"CScriptConditionHeroHasAbility('a', 94)", 64},
        {"CScriptConditionIsSurianWithAvatar()", 65},
        {"CScriptConditionIsGameUnblocked()", 66},
    };
    for (const auto& [expression, typeId] : census) EXPECT_EQ(Made(expression).GetTypeId(), typeId) << expression;
    // One condition per row: the operands inside the NOT, AND and OR rows belong to their
    // composite and are not added to the transition themselves.
    EXPECT_EQ(Transition().GetConditions().size(), std::size(census));

    // Wrong arity or kinds are Lua errors, and build nothing.
    for (const char* wrong : {"CScriptConditionValue('', 'v', 5)", "CScriptConditionTagExists(5)",
                              "CScriptConditionRaceInCircleRange('3', 1, 2, 3)", "CScriptConditionNOT(5)",
                              "CScriptConditionTutorialIsLootDialogVisible(1)", "CScriptConditionLeverState('a', '1')"})
        EXPECT_THROW(Run(std::string("x = ") + wrong), CLuaException) << wrong;
    EXPECT_EQ(Transition().GetConditions().size(), std::size(census));
}

TEST_F(ScriptLuaConditionsTest, ArgumentsConvertAsTheirKindsSay) {
    // The call gives the range before the centre, while the text prints it last: 1 is the range, 2
    // and 3 are X and Y.
    EXPECT_EQ(Text("CScriptConditionRaceInCircleRange(300, 1, 2, 3)"),
              "RaceInCircleRange(Race = ,, X = 2.00, Y = 3.00, Range = 1.00)");  // 300 → 44, a comma
    // One call shows both kinds of number: the range is a float and keeps 7.9, while the flag is
    // an integer and 1.9 is cut to 1.
    EXPECT_EQ(Text("CScriptConditionTeamInCircleRange('T', 7.9, 1, 2, 1.9)"),
              "TeamInCircleRange(Team = 'T', X = 1.00, Y = 2.00, Range = 7.90, ExcludeAvatar = 1)");
    // Three numbers and a text: the centre follows the target; five numbers: a fixed centre.
    const CScriptCondition& following = Made("CScriptConditionUnitInCircleRange(2, 69, 1, 'b')");
    // The target's name is missing from this text and the centre reads 0.00, so the text alone
    // cannot show that 'b' arrived. The saved bytes are searched for it next.
    EXPECT_EQ(ScriptTestText(following), "UnitInCircleRange(UnitID = 69, UnitType = 2, X = 0.00, Y = 0.00, Range = 1.00)");
    // The name is saved as a four-byte length, low byte first, followed by its characters: 1, 0,
    // 0, 0, 'b'. The explicit size of 5 is needed because a plain C string would end at the first
    // zero byte.
    EXPECT_NE(ScriptTestSaved(following).find(std::string("\x01\0\0\0b", 5)), std::string::npos);
    // The unit type comes first in the call and the unit id second, the reverse of the printed
    // order.
    EXPECT_EQ(Text("CScriptConditionUnitInCircleRange(2, 69, 1, 5, 6)"),
              "UnitInCircleRange(UnitID = 69, UnitType = 2, X = 5.00, Y = 6.00, Range = 1.00)");
    // The level keeps 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(Text("CScriptConditionTutorialAvatarHasMinLevel('pl', 70000)"),
              "TutorialAvatarHasMinLevel(Player = 'pl, Level = 4464')");
    EXPECT_EQ(Text("CScriptConditionValue('', 'v', -2.7, 258)"),
              "Value(Name = 'v', Operator = 'equal', Value = -2)");  // 258 keeps its low byte, 2
    // Flags left out count as 1, so the two-argument form includes both workers and the avatar.
    // The third argument sets the worker flag alone, as the next check shows.
    EXPECT_EQ(Text("CScriptConditionPlayerFigureCount('pl', 1)"),
              "PlayerFigureCount(Tag = 'pl', Amount = 1, CountWorker = 1, CountAvatar = 1)");
    EXPECT_EQ(Text("CScriptConditionPlayerFigureCount('pl', 1, 0)"),
              "PlayerFigureCount(Tag = 'pl', Amount = 1, CountWorker = 0, CountAvatar = 1)");

    EXPECT_EQ(Number("CScriptConditionQuestState.Known"), "99");
    EXPECT_EQ(Number("CScriptConditionFigureSpellActive.Hallow"), "34");
    EXPECT_EQ(Number("CScriptConditionTutorialIsCameraActive.ThirdPerson"), "4");
    EXPECT_EQ(Number("CScriptConditionFigureHasJob.Idle"), "0");
    // Objects also pass through the helper, and tostring gives "ok" for them whatever their class
    // or arguments.
    EXPECT_EQ(Number("CScriptConditionDialogSelected('pl', 'x', 1)"), "ok");
    EXPECT_EQ(Number("CScriptConditionTutorialStateSet('s')"), "ok");
}

TEST_F(ScriptLuaConditionsTest, MethodsComeFromTheBases) {
    // The Lua function is called on the spot, which lets several statements configure the
    // condition inside what Made needs as a single expression. The cast to a reference throws if
    // the object is not a delayed condition. The interval is an integer, so 4.9 is stored as 4.
    const auto& delayed =
        dynamic_cast<const CScriptDelayedCondition&>(Made("(function() local c = "
                                                          "CScriptConditionAnyFigureInCircleRange(1, 2, 3) "
                                                          "c:SetUpdateInterval(4.9) c:ModeTypeSet(0) return c end)()"));
    EXPECT_EQ(delayed.GetUpdateInterval(), 4u);
    EXPECT_EQ(delayed.GetMode(), 0);
    // ModeTypeSet works on a condition without an interval too, so it comes from the common base
    // and not from the delayed one.
    const auto& value = Made("(function() local c = CScriptConditionTagExists('a') c:ModeTypeSet(0) return c end)()");
    EXPECT_EQ(value.GetMode(), 0);
    // A condition that is no range condition has no interval.
    EXPECT_THROW(Run("CScriptConditionTagExists('a'):SetUpdateInterval(2)"), CLuaException);
}

// An operand belongs to its composite: deleting the composite deletes it, and a second owner is refused.
TEST_F(ScriptLuaConditionsTest, OperandsHaveOneOwner) {
    // The AND adopts both operands, but the Lua globals first and second still refer to them. The
    // text is taken after the adoption to show that such a handle remains usable.
    Run("first = CScriptConditionTagExists('a')\n"
        "second = CScriptConditionTagExists('b')\n"
        "both = CScriptConditionAND(first, second)\n"
        "firstText = tostring(first)\n");
    EXPECT_EQ(Number("firstText"), "ok");
    // Handing an adopted operand to another AND or to a transition changes nothing.
    EXPECT_THROW(Run("CScriptConditionAND(first, CScriptConditionTagExists('c'))"), CLuaException);
    // The single-owner rule holds across kinds of owner: a transition and a NOT refuse an operand
    // of the AND just as another AND does.
    EXPECT_THROW(Run("t:AddCondition(second)"), CLuaException);
    EXPECT_THROW(Run("CScriptConditionNOT(first)"), CLuaException);
    Run("t:AddCondition(both)");
    // The composite follows the same rule as its operands: the transition now owns it, so adding
    // it again fails and the list keeps one entry.
    EXPECT_THROW(Run("t:AddCondition(both)"), CLuaException);
    ASSERT_EQ(Transition().GetConditions().size(), 1u);
    const auto& made = dynamic_cast<const CScriptConditionAND&>(*Transition().GetConditions()[0]);
    // The doubled backslash means that the description holds a backslash and the letter n, not a
    // real line break.
    EXPECT_EQ(ScriptTestText(made), "AND( TagExists(Tag = 'a'),\\n    TagExists(Tag = 'b') );");
    // An AND that Lua collects deletes its operands with it (the leak check would see them otherwise).
    Run("CScriptConditionAND(CScriptConditionTagExists('x'), CScriptConditionNOT(CScriptConditionTagExists('y')))\n"
        "collectgarbage()");
    // Lua's collection deletes nothing that an owner holds (the sanitizer would see a second delete).
    Run("first, second, both = nil, nil, nil\ncollectgarbage()");
    // Printing the AND reads both operands, so this also shows that they outlived the Lua handles
    // that were cleared and collected above.
    EXPECT_EQ(ScriptTestText(*Transition().GetConditions()[0]), "AND( TagExists(Tag = 'a'),\\n    TagExists(Tag = 'b') );");
}
