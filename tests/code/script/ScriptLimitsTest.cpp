// What a script builds stays within what a save game can count, and what grows while it runs stays within
// the script's memory cap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "RPGScriptData.h"
#include "ScriptAction.h"
#include "ScriptActionsCommand.h"
#include "ScriptActionsEffects.h"
#include "ScriptActionsValue.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "ScriptTestHost.h"
#include "ScriptTestKit.h"

namespace {

// The widest count a save game's 16-bit fields hold.
constexpr std::size_t kSixteenBits = 0xFFFF;

class ScriptLimitsTest : public ScriptTestHostTest {
protected:
    static void LoadGame(const std::string& saved) {
        CCnkFileInput input(
            std::make_unique<CBaseMemoryStreamInput>(saved.data(), uint32_t(saved.size()), true), "save");
        CScriptMain::CreateOrLoad(input, 2, nullptr);
    }
    static std::string Failure(const std::string& code) {
        try {
            Run(code);
        } catch (const CLuaException& e) {
            return e.GetMessageData();
        }
        return "no error";
    }
    static void Step(std::uint32_t step) {
        CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
        clock.SetStep(step);
        clock.TriggerRun();
    }
    static std::size_t Count(const std::string& log, const std::string& text) {
        std::size_t count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
    static const CScriptState& CensusState() {
        return *Host().GetStateMachines().at("census")->GetStates().begin()->second;
    }
};

}  // namespace

// A walk order with a target appends the target at each execution, each way point paid for like those the
// script added: 1,400 such orders once grew the process by 450 MB in 25 steps with 6 MB charged. Past the
// cap the list stops growing and the log says so once.
TEST_F(ScriptLimitsTest, AWalkOrderStopsGrowingAtTheMemoryCapWithOneLogLine) {
    ScriptTestLogPath();
    const std::string before = ScriptTestLog();
    Run("t:AddAction(CScriptActionCommandGoto('walker', 'target', 1, 0, 0))");
    const auto& walk = static_cast<const CScriptActionCommandGoto&>(*Transition().GetActions().back());
    CScriptLuaState& lua = Host().GetLuaState();
    SScriptLuaLimits limits = lua.GetLimits();
    limits.bytes = lua.GetMemoryInUse() + lua.GetKeptForScripts() + 64 * 1024;
    lua.SetLimits(limits);
    for (std::uint32_t step = 1; step <= 1500; ++step) Step(step);
    const std::size_t held = walk.GetWayPoints().size();
    EXPECT_GT(held, 500u);
    EXPECT_LT(held, 1500u);
    EXPECT_LE(lua.GetMemoryInUse() + lua.GetKeptForScripts(), limits.bytes);
    Step(1501);
    EXPECT_EQ(walk.GetWayPoints().size(), held);
    const std::string log = ScriptTestLog().substr(before.size());
    EXPECT_EQ(Count(log, "no room for another way point"), 1u) << log;
    EXPECT_EQ(Count(log, "CScriptActionCommandGoto 'walker'"), 1u) << log;
}

// The save game counts machines, states, transitions, actions, conditions and variables in 16 bits and a
// render-only action's tags in 8: one more is a Lua error that changes nothing (the game once wrapped the
// count and could not read its own save), and a save game at the limit loads back whole.
TEST_F(ScriptLimitsTest, WhatASaveGameCountsStopsAtItsWidthWithALuaError) {
    constexpr std::size_t kWide = kSixteenBits;
    struct SCase {
        const char* what;
        const char* fill;  // on the census machine "m" (state "s", transition "t"), to the limit
        const char* more;
        const char* same;  // adds nothing new: allowed at the limit
        std::size_t limit;
        std::function<std::size_t()> count;
    };
    const SCase cases[] = {
        {"state machines", "for i = 2, 65535 do ScriptMain:CreateStateMachine('m' .. i, 0) end",
         "ScriptMain:CreateStateMachine('one more', 0)", "ScriptMain:CreateStateMachine('m7', 0)", kWide,
         [] { return Host().GetStateMachines().size(); }},
        {"states", "for i = 2, 65535 do m:AddState('S') end", "m:AddState('one more')", nullptr, kWide,
         [] { return Host().GetStateMachines().at("census")->GetStates().size(); }},
        {"transitions", "for i = 2, 65535 do s:AddTransition('T', s) end", "s:AddTransition('one more', s)",
         nullptr, kWide, [] { return CensusState().GetTransitions().size(); }},
        {"actions", "for i = 1, 65535 do t:AddAction(CScriptActionCombatTurnOffAll(0)) end",
         "t:AddAction(CScriptActionCombatTurnOffAll(1))", nullptr, kWide,
         [] { return Transition().GetActions().size(); }},
        {"conditions", "for i = 1, 65535 do t:AddCondition(CScriptConditionTagExists('x')) end",
         "t:AddCondition(CScriptConditionTagExists('one more'))", nullptr, kWide,
         [] { return Transition().GetConditions().size(); }},
        {"variables", "for i = 1, 65535 do ScriptMain:AddIntVariable('v' .. i, i) end",
         "ScriptMain:AddStringVariable('one more', 'x')", "ScriptMain:AddIntVariable('v7', 8)", kWide,
         [] { return Host().GetScriptData().GetVariables().size(); }},
        {"tags",
         "r = CScriptActionFigureRenderOnly('a') for i = 2, 255 do r:Add('a' .. i) end t:AddAction(r)",
         "r:Add('one more')", nullptr, CScriptActionFigureRenderOnly::kMaxTags,
         [] {
             const auto& actions = Transition().GetActions();
             return actions.empty()
                        ? 0
                        : static_cast<const CScriptActionFigureRenderOnly&>(*actions.back()).GetTags().size();
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptMain::Create();
        Run("m = ScriptMain:CreateStateMachine('census', 0) s = m:AddState('A') t = s:AddTransition('T', s)");
        Run(c.fill);
        ASSERT_EQ(c.count(), c.limit);
        const std::string saved = SaveGame();
        EXPECT_NE(Failure(c.more).find("a save game counts at most " + std::to_string(c.limit)),
                  std::string::npos)
            << Failure(c.more);
        EXPECT_EQ(c.count(), c.limit);
        EXPECT_TRUE(SaveGame() == saved) << "the refusal changed the save game";
        if (c.same) {
            EXPECT_NO_THROW(Run(c.same));
        }
        const std::string full = SaveGame();
        LoadGame(full);
        EXPECT_EQ(c.count(), c.limit);
        EXPECT_TRUE(SaveGame() == full) << "the save game did not load back whole";
    }
}

// Variables and time stamps that actions make as they run stop at the same counts, with a log line.
TEST_F(ScriptLimitsTest, ActionsRunningPastTheCountsMakeNothingAndSaySo) {
    ScriptTestLogPath();
    const std::string before = ScriptTestLog();
    CRPGScriptData& data = Host().GetScriptData();
    for (std::size_t i = 0; i < kSixteenBits; ++i) {
        const std::string name = "v" + std::to_string(i);
        data.SetVariable(name, "1");
        data.GetTimeStamps().emplace(name, CRPGScriptData::SRPGScriptTimeStamp(name, 0));
    }
    CScriptActionValueModify("", "fresh", 1, kScriptValueAdd).Execute();
    CScriptActionTimeStampSet("fresh").Execute();
    CScriptActionValueModify("", "v7", 1, kScriptValueAdd).Execute();
    EXPECT_EQ(data.GetVariables().size(), kSixteenBits);
    EXPECT_EQ(data.GetTimeStamps().size(), kSixteenBits);
    EXPECT_EQ(data.GetVariable("fresh"), nullptr);
    EXPECT_EQ(data.GetVariable("v7")->GetIntegerValue(), 2);
    const std::string log = ScriptTestLog().substr(before.size());
    EXPECT_EQ(Count(log, "no room for another script variable 'fresh'"), 1u) << log;
    EXPECT_EQ(Count(log, "no room for another time stamp 'fresh'"), 1u) << log;
}
