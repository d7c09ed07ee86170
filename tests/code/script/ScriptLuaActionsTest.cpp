/*
 * Runs Lua scripts that build script actions and checks the C++ objects that come out. In the
 * table test, each Lua call goes through Made, which adds the result to the transition that Lua
 * knows as t, and the object read back is compared by type id and description text. Calls with
 * wrong arguments or unknown names must surface as CLuaException. The last test covers a whole
 * machine: Lua builds it, a save and load replaces it, and Step then drives the trigger manager
 * singleton from step 10 to step 15.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <string>
#include <utility>

#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "ScriptAction.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "ScriptTestHost.h"
#include "ScriptTestKit.h"

namespace {

class ScriptLuaActionsTest : public ScriptTestHostTest {
protected:
    // The action the script made, handed to the transition.
    static const CScriptAction& Made(const std::string& expression) {
        // AddAction appends, so back() is the action just made. The reference points at the object
        // held by the transition, which outlives the Lua expression that built it.
        Run("t:AddAction(" + expression + ")");
        return *Transition().GetActions().back();
    }
    // Passes the value through a Lua global and pops it again, so the stack keeps its height
    // between calls. lua_tonumber gives 0 for anything that is not a number, booleans included.
    static double Number(const std::string& expression) {
        Run("luaActionsProbe = " + expression);
        lua_State* state = Host().GetLuaState().GetLuaState();
        lua_getglobal(state, "luaActionsProbe");
        const double value = lua_tonumber(state, -1);
        lua_pop(state, 1);
        return value;
    }
    static void Step(std::uint32_t step) {
        CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
        // The step is set before the run, so that the triggers already see the new step number.
        clock.SetStep(step);
        clock.TriggerRun();
    }
};

std::string LuaActionsDump(const CScriptStateMachine& machine) {
    CBaseStringTextOutput text;
    machine.DebugDump(text);
    return text.GetText();
}

}  // namespace

// One call per entry point: the class built and the arguments as its description shows them.
TEST_F(ScriptLuaActionsTest, EveryEntryPointBuildsItsClass) {
    struct SCase {
        const char* code;
        std::uint32_t typeId;
        const char* text;
    };
    // Numbers are cut toward zero and then keep the low bits of the target width: 7.9 gives 7,
    // -1.5 becomes -1 and prints as 4294967295 in an unsigned 32-bit field, and 258 leaves 258 -
    // 256 = 2 in the quest state. Calls that differ only in an optional player argument must give
    // the same type id.
    const SCase cases[] = {
        {"CScriptActionValueModify('pl', 'v', 7.9, CScriptActionValueModify.Switch)", 0,
         "ValueModify(Player = 'pl', Name = 'v', Operator = 'toggle', Value = 7)"},
        {"CScriptActionCounterModify('', 'a', 'pl', 'b', CScriptActionCounterModify.Divide)", 1,
         "CounterModify(Name = 'a', Variable = 'b', Operator = 'divide')"},
        {"CScriptActionTimeStampSet('t')", 3, "TimeStampSet( Player = , Name = 't')"},
        {"CScriptActionTimeStampSet('t', 'pl')", 3, "TimeStampSet( Player = pl, Name = 't')"},
        {"CScriptActionTimeStampReset('t')", 4, "TimeStampReset(Name = 't')"},
        {"CScriptActionTimeStampReset('t', 'pl')", 4, "TimeStampReset(Name = 't')"},
        {"CScriptActionHealthModify('h', CScriptActionHealthModify.Subtract, 150, "
         "CScriptActionHealthModify.Mana)",
         6, "HealthManaModify(Tag = 'h', Operator = 2, Percent = 150, Type = 1)"},
        {"CScriptActionValueRandom('', 'r', 1.9, -1)", 7,
         "ValueRandom(Name = 'r', MinValue = 1, MaxValue = 4294967295)"},
        {"CScriptActionSetQuestState('pl', 'q', 258, 1)", 15,
         "SetQuestState(Player = 'pl', Quest = 'q', State = 2, ActivateSolved = 1)"},
        {"ScriptActionGiveAvatarXP('pl', 250)", 17, "GiveAvatarXP(Player = 'pl', XP = 250)"},
        {"CScriptActionPlayerAddMoney('pl', 40)", 29, "PlayerAddMoney(Player = 'pl', Silver = '40)"},
        {"CScriptActionPlayerSubMoney('pl', 40)", 30, "PlayerSubMoney(Player = 'pl', Silver = '40)"},
        {"CScriptActionPlayerAddCP('a', 'b')", 31, "(Player1 = 'a', Player2 = 'b)"},
        {"CScriptActionPlayerTransferGood('pl', CScriptActionPlayerTransferGood.Lenya, -3)", 32,
         "PlayerTransferGood(Player = 'pl', Good = '5, Amount = -3)"},
        {"CScriptActionStringVariableSet('pl', 'n', 'x')", 36, "StringVariableSet(Name = 'n', String = 'x')"},
        {"CScriptActionStringVariableSet('n', 'x')", 36, "StringVariableSet(Name = 'n', String = 'x')"},
        {"CScriptActionStartVisualTimer(2.9)", 42, "StartVisualTimer(Seconds = 2)"},
        {"CScriptActionStartVisualTimer(-1.5)", 42, "StartVisualTimer(Seconds = 4294967295)"},
        {"CScriptActionStopVisualTimer()", 43, "StopVisualTimer()"},
        {"CScriptActionDisplayVisualText('Go')", 146, "VisualDisplayText(text = Go)"},
        {"CScriptActionGiveAvatarSpell('pl', 501)", 151, "AddSpellAvatar(Player = 'pl', Spell = 501)"},
        {"CScriptActionTeamTransferGood('red', CScriptActionTeamTransferGood.Stone, 5)", 162,
         "(Team = 'red', Good = '1, Amount = 5)"},
        {"CScriptActionTeamGameOver('red')", 163, "(Team = 'red')"},
    };
    for (const SCase& c : cases) {
        const CScriptAction& action = Made(c.code);
        EXPECT_EQ(action.GetTypeId(), c.typeId) << c.code;
        EXPECT_EQ(ScriptTestText(action), c.text) << c.code;
    }
    // Adding two constants in Lua also proves that both exist, since arithmetic on nil is an
    // error, whereas a lone nil would read as 0.
    EXPECT_EQ(Number("CScriptActionValueModify.Add + CScriptActionCounterModify.Switch"), 5.0);
    EXPECT_EQ(Number("CScriptActionHealthModify.Assign + CScriptActionHealthModify.Health"), 0.0);
    EXPECT_EQ(Number("CScriptActionTeamTransferGood.Silver"), 4.0);
    EXPECT_EQ(Number("tostring(CScriptActionStopVisualTimer()) == 'ok' and 1 or 0"), 1.0);
    // The CounterModify description does not show its second player, so the pair 'pl' and 'b' is
    // looked up among the host's recorded variables instead.
    EXPECT_EQ(Host().GetRecordedVariables().count({"pl", "b"}), 1u);
}

TEST_F(ScriptLuaActionsTest, AWrongCallIsALuaErrorAndTheLoadOnlyClassesAreAbsent) {
    // The first six calls have a wrong argument count or kind; '1' and '2' are refused although
    // plain Lua arithmetic would convert them. The last three use names that differ from the
    // working entry points, such as HealthManaModify, which appears only in the description text
    // of CScriptActionHealthModify.
    for (const char* code :
         {"CScriptActionValueModify('', 'v', 1)", "CScriptActionValueModify('', 'v', '1', 0)",
          "CScriptActionStartVisualTimer('2')", "CScriptActionStopVisualTimer(1)",
          "CScriptActionStringVariableSet('a')", "CScriptActionTimeStampSet(nil)",
          "CScriptActionHealthManaModify('h', 0, 1, 0)", "CScriptActionGiveAvatarXP('pl', 1)",
          "CScriptActionAddSpellAvatar('pl', 1)"}) {
        EXPECT_THROW(Run(std::string("x = ") + code), CLuaException) << code;
    }
    for (const char* name :
         {"CScriptActionAddLoot", "CScriptActionRemoveLoot", "CScriptActionFigureWeaponsHide"}) {
        try {
            Run(std::string("x = ") + name + "('g', 1, 2, 3)");
            ADD_FAILURE() << name;
        } catch (const CLuaException& e) {
            // The message has to name the missing class, so that a script author can see which
            // call failed.
            EXPECT_NE(e.GetMessageData().find(name), std::string::npos) << e.GetMessageData();
        }
    }
}

// A machine built by a script: it survives a save game, then fires at the step its stamp says, sets the
// variable, logs both transitions and is swept when it ends.
TEST_F(ScriptLuaActionsTest, AScriptedMachineWaitsSetsItsVariableAndEnds) {
    // Go stamps 't' on the way into Wait, and Finish waits for 5 steps to pass since that stamp.
    // Done has no transition out, so reaching it ends the machine.
    Run("q = ScriptMain:CreateStateMachine('quest', 1)\n"
        "start = q:AddState('Start')\n"
        "wait = q:AddState('Wait')\n"
        "done = q:AddState('Done')\n"
        "start:AddTransition('Go', wait):AddAction(CScriptActionTimeStampSet('t'))\n"
        "finish = wait:AddTransition('Finish', done)\n"
        "finish:AddCondition(CScriptConditionTimeElapsed('t', 5))\n"
        "finish:AddAction(CScriptActionValueModify('', 'done', 1, CScriptActionValueModify.Assign))\n");
    Host().DeleteStateMachine("census");

    const std::string saved = SaveGame();
    const std::string dump = LuaActionsDump(*Host().GetStateMachines().at("quest"));
    CCnkFileInput input(std::make_unique<CBaseMemoryStreamInput>(saved.data(), uint32_t(saved.size()), true),
                        "save");
    CScriptMain::CreateOrLoad(input, 2, nullptr);
    // Stops the test here if the load lost the machine, because at() on the next line would throw.
    ASSERT_EQ(Host().GetStateMachines().count("quest"), 1u);
    EXPECT_EQ(LuaActionsDump(*Host().GetStateMachines().at("quest")), dump);
    EXPECT_EQ(SaveGame(), saved);

    ScriptTestLogPath();
    // Go fires at step 10 and stamps 't' with 10. Steps 11 to 14 give an elapsed time of 1 to 4,
    // which is below 5, so the variable must stay unset until step 15.
    Step(10);
    for (std::uint32_t step = 11; step < 15; ++step) {
        Step(step);
        EXPECT_EQ(Host().GetScriptData().GetVariable("done"), nullptr) << step;
    }
    EXPECT_EQ(Host().GetStateMachines().count("quest"), 1u);
    // Elapsed time is now 15 - 10 = 5: the same run sets the variable and removes the machine.
    Step(15);
    ASSERT_NE(Host().GetScriptData().GetVariable("done"), nullptr);
    EXPECT_EQ(Host().GetScriptData().GetVariable("done")->GetIntegerValue(), 1);
    EXPECT_EQ(Host().GetStateMachines().count("quest"), 0u);

    EXPECT_EQ(ScriptTestLog(), "[10] quest Go\r\n[15] quest Finish\r\n");
}
