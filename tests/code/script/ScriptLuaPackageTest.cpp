#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "ScriptAction.h"
#include "ScriptCondition.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "TestMessageBox.h"
#include <lua.hpp>

namespace {

class ScriptLuaPackageTest : public ::testing::Test {
protected:
    ScriptLuaPackageTest() {
        CGdTriggerManager::GetInstance();
        CGdIdAdministration::GetInstance();
        CScriptMain::Create();
    }
    ~ScriptLuaPackageTest() override {
        CScriptMain::Destroy();
        CGdIdAdministration::GetInstance().Clear();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        if (CGdRandomGenerator::HasInstance()) CGdRandomGenerator::DestroyTheInstance();
    }
    static CScriptMain& Host() { return *CScriptMain::Get(); }
    static void Run(const std::string& code) { Host().GetLuaState().RunString(code); }
    // tostring(expression), evaluated in the host's state.
    static std::string Eval(const std::string& expression) {
        Run("luaPackageProbe = tostring(" + expression + ")");
        lua_State* state = Host().GetLuaState().GetLuaState();
        lua_getglobal(state, "luaPackageProbe");
        std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }
    static void Step(uint32_t step) {
        CGdTriggerManager::GetInstance().SetStep(step);
        CGdTriggerManager::GetInstance().TriggerRun();
    }

    TestMessageBoxRecorder boxes;
};
}  // namespace

TEST_F(ScriptLuaPackageTest, AScriptBuildsAMachineThatTheHostRuns) {
    Run("local m = ScriptMain:CreateStateMachine('M', 0)\n"
        "local a = m:AddState('A')\n"
        "local b = m:AddState('B')\n"
        "local t = a:AddTransition('AtoB', b)\n"
        "t:AddAction(CScriptAction(0))\n"
        "t:AddCondition(CScriptConditionNOT(CScriptCondition(8)))\n"
        "stateName, machineText, transitionName = tostring(a), tostring(m), tostring(t)\n");
    EXPECT_EQ(Eval("stateName"), "A");
    EXPECT_EQ(Eval("machineText"), "ok");
    EXPECT_EQ(Eval("transitionName"), "AtoB");
    const CScriptStateMachine& machine = *Host().GetStateMachines().at("M");
    const CScriptState& a = *machine.GetStates().begin()->second;
    EXPECT_EQ(a.GetId() + 2, CScriptState::NextId());  // ids from the process-wide counter
    ASSERT_EQ(a.GetTransitionCount(), 1u);
    const CScriptTransition& t = *a.GetTransitions()[0];
    ASSERT_EQ(t.GetActions().size(), 1u);
    EXPECT_EQ(t.GetActions()[0]->GetStateMachineId(), machine.GetId());
    ASSERT_EQ(t.GetConditions().size(), 1u);
    EXPECT_EQ(t.GetConditions()[0]->GetTypeId(), 5u);
    // The transition owns what it took: a collection in Lua deletes nothing (ASan would see it).
    Run("collectgarbage()");
    Step(1);  // NOT(never) holds: A -> B, and B is final
    EXPECT_EQ(Host().GetStateMachines().count("M"), 0u);
}

TEST_F(ScriptLuaPackageTest, ClassesConstantsAndLibraries) {
    struct SCase {
        const char* expression;
        const char* expected;
    };
    for (const SCase& c :
         {SCase{"CScriptMain.Plattform", "0"}, SCase{"CScriptMain.Figure", "1"},
          SCase{"CScriptMain.Building", "2"}, SCase{"CScriptMain.Object", "3"},
          SCase{"type(debug.traceback)", "function"}, SCase{"io", "nil"}, SCase{"type(os.time)", "function"},
          SCase{"os.execute", "nil"}, SCase{"package", "nil"}, SCase{"bit32", "nil"},
          SCase{"table.getn({4, 5, 6})", "3"}, SCase{"tostring(CScriptCondition(3))", "ok"},
          SCase{"ScriptMain:GetEntityX('none')", "0"}, SCase{"ScriptMain:GetEntityY('none')", "0"},
          SCase{"ScriptMain:GetEntityDirection('none')", "0"},
          SCase{"ScriptMain:GetEntityLevel('none')", "0"}, SCase{"ScriptMain:IsSurianWithAvatar()", "0"},
          SCase{"ScriptMain:AvatarIsFemale('nobody')", "0"}}) {
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }
    EXPECT_EQ(Eval("ScriptMain:BuildDiagFilename('x.txt')"),
              CFsFileSystem::GetInstance().GetDiagnosticsPath("x.txt"));
}

TEST_F(ScriptLuaPackageTest, CompositesTakeTheirOperandsOver) {
    Run("local c1, c2 = CScriptCondition(8), CScriptDelayedCondition(45)\n"
        "c2:SetUpdateInterval(4)\n"
        "c1:ModeTypeSet(0)\n"
        "both = CScriptConditionAND(c1, c2)\n"
        "either = CScriptConditionOR(CScriptCondition(1), CScriptCondition(2))\n"
        "operandText = tostring(c1)\n");
    EXPECT_EQ(Eval("operandText"), "ok");
    // Deleting the composites deletes the operands once (ASan would report a second delete or a leak).
    Run("both, either = nil, nil\ncollectgarbage()");
    // One object cannot be both operands.
    try {
        Run("local c = CScriptCondition(8)\nCScriptConditionAND(c, c)");
        ADD_FAILURE() << "accepted";
    } catch (const CLuaException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1);
        EXPECT_NE(e.GetMessageData().find("No matching overload found for CScriptConditionAND"), std::string::npos)
            << e.GetMessageData();
    }
}

TEST_F(ScriptLuaPackageTest, GdRandomDrawsFromTheGameGenerator) {
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
    EXPECT_EQ(Eval("ScriptMain:GdRandom(5, 5)"), "5");
    for (int i = 0; i < 20; ++i) {
        const std::string drawn = Eval("ScriptMain:GdRandom(0, 1)");
        EXPECT_TRUE(drawn == "0" || drawn == "1") << drawn;
    }
    const uint16_t before[] = {random.GetRandom1(), random.GetRandom2(), random.GetRandom3()};
    EXPECT_EQ(Eval("ScriptMain:GdRandom(5, 3)"), "5");
    const uint16_t after[] = {random.GetRandom1(), random.GetRandom2(), random.GetRandom3()};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
    CGtRandom copy = random;
    EXPECT_EQ(Eval("ScriptMain:GdRandom(10, 20)"), std::to_string(10 + copy.Next(10)));
}

TEST_F(ScriptLuaPackageTest, TheGlobalHostIsNotLuasAndALuaMadeHostIsSeparate) {
    CScriptMain* host = CScriptMain::Get();
    Run("ScriptMain:AddIntVariable('kept', 3)\n"
        "collectgarbage()\n"
        "local other = CScriptMain()\n"
        "other:AddIntVariable('elsewhere', 1)\n"
        "other = nil\n"
        "collectgarbage()\n");
    EXPECT_EQ(CScriptMain::Get(), host);
    EXPECT_NE(host->GetScriptData().GetVariable("kept"), nullptr);
    EXPECT_EQ(host->GetScriptData().GetVariable("elsewhere"), nullptr);
    Run("ScriptMain:AddStringVariable('after', 'x')");
    EXPECT_NE(host->GetScriptData().GetVariable("after"), nullptr);
}

TEST_F(ScriptLuaPackageTest, ShowMessageShowsALuaMessageBox) {
    Run("ScriptMain:ShowMessage('hello')");
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Lua Message");
    EXPECT_EQ(boxes.Requests()[0].text, "hello");
    EXPECT_EQ(boxes.Requests()[0].icon, os::MessageBoxIcon::Error);
    EXPECT_EQ(boxes.Requests()[0].buttons, os::MessageBoxButtons::Ok);
}
