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
#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "MatVector2.h"
#include "OsMessageBox.h"
#include "OsPath.h"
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
#include "TestHeap.h"
#include "TestTempDir.h"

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

namespace {

// One road by which a script makes the host keep something, with one round of filling it: false once the
// host refuses (a Lua error, or what a round should have made not made).
struct SScriptKeptRoad {
    const char* what;
    // Lua that sets the road up (N is a 200-byte text, m, s and t the census machine, state and transition).
    std::string start;
    std::function<bool(int round)> fill;
    // What the road may hold beyond what it counts (a bounded cache of its own).
    std::size_t bound = 0;
    // Whether the memory cap is what stops it (not a count of its own, the instruction budget or the rounds).
    bool capped = true;
    // What else must hold once it is filled.
    std::function<void()> check;
};

}  // namespace

// Everything the host keeps at a script's request (what a script builds and names, what its actions make as
// they run, what its file look-ups list and record) counts against the script's memory cap, or stays within a
// bound of its own: each road filled until the host refuses grows the heap outside Lua by no more than what is
// counted. Three of them once grew without a bound (a listing per name of a folder, the variables, time
// stamps and texts actions made as they ran, the positions the teleport action stored).
TEST_F(ScriptLimitsTest, WhatTheHostKeepsForAScriptCountsAgainstItsCap) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    ScriptTestLogPath();
    for (int folder = 1; folder <= 100; ++folder)
        for (int file = 0; file < 30; ++file)
            dir.WriteFile("F" + std::to_string(folder) + "/" + std::string(24, 'e') + std::to_string(file) + ".lua", "");
    const os::ResolveCacheLimits cacheLimits{64, 256 * 1024};
    const os::ResolveCacheLimits oldCacheLimits = os::SetResolvedPathCacheLimits(cacheLimits);
    os::ForgetResolvedPaths();
    std::uint32_t step = 0;
    const auto lua = [](const std::string& code) {
        return [code](int round) {
            try {
                Run("round = " + std::to_string(round) + "\n" + code);
            } catch (const CLuaException&) {
                return false;
            }
            return true;
        };
    };
    // A machine whose one state's self transition runs the actions Lua's `make(t)` adds, made anew and stepped
    // once a round.
    const auto running = [&step](const std::string& make, std::function<std::size_t()> count) {
        return [&step, make, count](int round) {
            const std::size_t before = count();
            try {
                Run("round = " + std::to_string(round) + "\n" +
                    "local m = ScriptMain:CreateStateMachine('running', 0) local a = m:AddState('A')\n" +
                    "local t = a:AddTransition('T', a)\n" + make);
            } catch (const CLuaException&) {
                return false;
            }
            Step(++step);
            return count() > before;
        };
    };
    const auto variables = [] { return Host().GetScriptData().GetVariables().size(); };
    const auto stamps = [] { return Host().GetScriptData().GetTimeStamps().size(); };
    const auto textBytes = [] {
        std::size_t bytes = 0;
        for (const auto& [name, variable] : Host().GetScriptData().GetVariables()) bytes += variable.GetStringValue().size();
        return bytes;
    };
    const SScriptKeptRoad roads[] = {
        {"state machines", "", lua("for i = 1, 1e9 do ScriptMain:CreateStateMachine(N .. round .. '_' .. i, 0) end")},
        {"states", "", lua("for i = 1, 1e9 do m:AddState(N .. i) end")},
        {"transitions", "", lua("for i = 1, 1e9 do s:AddTransition(N .. i, s) end")},
        {"actions", "", lua("for i = 1, 1e9 do t:AddAction(CScriptActionStringVariableSet(N .. i, N)) end")},
        {"conditions", "", lua("for i = 1, 1e9 do t:AddCondition(CScriptConditionTagExists(N .. i)) end")},
        {"way points", "w = CScriptActionCommandGoto('walker', 'target', 1, 0, 0) t:AddAction(w)",
         lua("for i = 1, 1e9 do w:AddGotoEntity(N .. i) w:AddGotoPoint(i, i) end")},
        {"log names", "g = ScriptMain:CreateStateMachine(N, 0) gs = g:AddState('A')",
         lua("for i = 1, 1e9 do gs:AddTransition('T', gs) g:Log(1) end")},
        {"script variables", "", lua("for i = 1, 1e9 do ScriptMain:AddStringVariable(N .. round .. '_' .. i, N) end")},
        {"recorded variables", "", lua("for i = 1, 1e9 do CScriptActionValueModify('', N .. round .. '_' .. i, 1, 0) end")},
        {"hosts a script makes", "hosts = {}", lua("for i = 1, 1e9 do hosts[#hosts + 1] = CScriptMain() end")},
        {"classes a script makes", "", lua("for i = 1, 1e9 do class(N .. round .. '_' .. i) end")},
        {"objects of a script's class", "class 'KO' function KO:__init() end objects = {}",
         lua("for i = 1, 1e9 do objects[#objects + 1] = KO() end")},
        {"derived classes", "class 'KB' function KB:__init() end",
         lua("for i = 1, 1e9 do class(N .. round .. '_' .. i)(KB) end")},
        {"variables actions make", "",
         running("for k = 1, 50 do t:AddAction(CScriptActionValueModify('', N .. round .. '_' .. k, 1, 0)) end", variables)},
        {"time stamps actions make", "",
         running("for k = 1, 50 do t:AddAction(CScriptActionTimeStampSet(N .. round .. '_' .. k)) end", stamps)},
        {"texts actions set", "for k = 1, 20 do ScriptMain:AddStringVariable('text' .. k, '') end",
         running("for k = 1, 20 do t:AddAction(CScriptActionStringVariableSet('text' .. k, string.rep('x', 4096 * round))) end",
                 textBytes)},
        {"positions the teleport stores", "",
         [](int round) {
             for (int k = 0; k < 100; ++k)
                 if (!Host().StorePosition(std::string(200, 'p') + std::to_string(round) + "_" + std::to_string(k), {}))
                     return false;
             return true;
         }},
        {"file look-ups' listings", "",
         [lookUps = lua("for i = 1, 100 do loadfile('f' .. i .. '/NONE.lua') end")](int round) {
             return lookUps(round) && round < 2;
         },
         cacheLimits.bytes, false},
        {"file access records", "",
         [records = lua("for i = 1, 100 do loadfile(N:rep(50) .. round .. '_' .. i) end")](int round) {
             const std::size_t before = Host().GetLuaState().GetKeptForScripts();
             return records(round) && Host().GetLuaState().GetKeptForScripts() > before;
         }},
        {"tags of entities gone", "",
         [&step](int round) {
             CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
             for (int k = 0; k < 100; ++k) {
                 const std::string tag = "gone" + std::to_string(round) + "_" + std::to_string(k);
                 administration.AddTag(tag, 1'000'000u + std::uint32_t(round * 100 + k));
                 administration.RemoveTag(tag);
             }
             Step(++step);
             return round < 100;
         },
         0, false, [] { EXPECT_LE(Host().GetPendingTaggedEntities().size(), 512u); }},
    };
    for (const SScriptKeptRoad& road : roads) {
        SCOPED_TRACE(road.what);
        CScriptMain::Create();
        CFsFileSystem::GetInstance().SetFileAccessRecording(std::string(road.what) == "file access records", "");
        Run("m = ScriptMain:CreateStateMachine('census', 0) s = m:AddState('A') t = s:AddTransition('T', s)\n"
            "N = string.rep('n', 200)\n" + road.start + "\ncollectgarbage()");
        CScriptLuaState& state = Host().GetLuaState();
        SScriptLuaLimits limits;
        limits.instructions = 20'000'000;
        limits.bytes = state.GetMemoryInUse() + state.GetKeptForScripts() + (std::size_t(2) << 20);
        state.SetLimits(limits);
        const std::size_t heapBefore = TestHeapBytes(), usedBefore = state.GetMemoryInUse(),
                          keptBefore = state.GetKeptForScripts();
        bool refused = false;
        for (int round = 1; round <= 400 && !refused; ++round) refused = !road.fill(round);
        const std::int64_t used = std::int64_t(state.GetMemoryInUse()) - std::int64_t(usedBefore);
        const std::int64_t outside = std::int64_t(TestHeapBytes() - heapBefore) - used;
        const std::int64_t kept = std::int64_t(state.GetKeptForScripts()) - std::int64_t(keptBefore);
        // What is counted is what the host's objects hold by estimate: within an eighth.
        EXPECT_LE(outside, kept + kept / 8 + std::int64_t(road.bound) + (256 << 10))
            << "Lua " << used << ", kept " << kept;
        if (road.check) road.check();
        if (road.capped) {
            EXPECT_TRUE(refused);
            EXPECT_GT(used + kept, std::int64_t(1) << 20);
            EXPECT_LE(state.GetMemoryInUse() + state.GetKeptForScripts(), limits.bytes + (256 << 10));
        }
    }
    CFsFileSystem::GetInstance().SetFileAccessRecording(false, "");
    os::SetResolvedPathCacheLimits(oldCacheLimits);
    os::ForgetResolvedPaths();
}

namespace {

// One store the host keeps for a script, made (a megabyte or more counted) and let go of again.
struct SScriptDroppedStore {
    const char* what;
    std::function<void(int round)> make;
    std::function<void(int round)> drop;
};

}  // namespace

// What a store counted against a script's cap is given back when the store goes: each store made and dropped
// in a loop, under a cap with room for two rounds, is never refused and counts no more after the tenth
// drop than after the first. Variables a script added to a host it made once stayed counted after Lua
// collected the host: the fourth such host was refused, and every host after it.
TEST_F(ScriptLimitsTest, WhatAStoreHoldsIsGivenBackWhenItGoes) {
    const auto lua = [](const std::string& code) {
        return [code](int round) { Run("round = " + std::to_string(round) + "\n" + code); };
    };
    const auto positionTag = [](int k) { return std::to_string(k) + std::string(200 << 10, 'p'); };
    const SScriptDroppedStore stores[] = {
        {"variables of a host the script made",
         lua("h = CScriptMain() for k = 1, 3 do h:AddStringVariable('v' .. k, M) end"), lua("h = nil")},
        {"machines, states and transitions of a host the script made",
         lua("h = CScriptMain() local s = h:CreateStateMachine(M, 0):AddState(M) s:AddTransition(M, s)"),
         lua("h = nil")},
        {"hosts the script made", lua("hosts = {} for k = 1, 8 do hosts[k] = CScriptMain() end"),
         lua("hosts = nil")},
        {"a machine with its states, transitions and log names",
         lua("local d = ScriptMain:CreateStateMachine(H, 0) local s = d:AddState(M)\n"
             "for k = 1, 3 do s:AddTransition('T', s) end d:Log(1)"),
         lua("ScriptMain:CreateStateMachine(H, 0)")},
        {"actions and conditions a transition holds",
         lua("local s = ScriptMain:CreateStateMachine('drop', 0):AddState('A')\n"
             "local t = s:AddTransition('T', s) t:AddAction(CScriptActionStringVariableSet(M, M))\n"
             "t:AddCondition(CScriptConditionTagExists(M))"),
         lua("ScriptMain:CreateStateMachine('drop', 0)")},
        {"actions and conditions Lua holds",
         lua("a = CScriptActionStringVariableSet(M, M) c = CScriptConditionTagExists(M)"),
         lua("a = nil c = nil")},
        {"way points",
         lua("w = CScriptActionCommandGoto('walker', 'target', 1, 0, 0)\n"
             "for k = 1, 3 do w:AddGotoEntity(M) end"),
         lua("w = nil")},
        {"the variable mask", lua("ScriptMain:AddVariableMask(M)"), lua("ScriptMain:AddVariableMask('')")},
        {"classes and objects a script makes",
         lua("class('Dropped' .. round) D = _G['Dropped' .. round]\n"
             "function D:__init() self.text = M .. round end\n"
             "objects = {} for k = 1, 3 do objects[k] = D() end"),
         lua("objects = nil D = nil _G['Dropped' .. round] = nil")},
        {"positions the teleport stores",
         [&](int) {
             for (int k = 0; k < 8; ++k) ASSERT_TRUE(Host().StorePosition(positionTag(k), {}));
         },
         [&](int) {
             CMatVector2 position;
             for (int k = 0; k < 8; ++k) ASSERT_TRUE(Host().TakeStoredPosition(positionTag(k), position));
         }},
    };
    std::uint32_t step = 0;
    for (const SScriptDroppedStore& store : stores) {
        SCOPED_TRACE(store.what);
        CScriptMain::Create();
        // M: the longest text a script may hand over; H: half of it (made once: Lua's garbage is no store).
        Run("M = string.rep('m', " + std::to_string(kScriptLuaTextLimit) +
            ") H = M:sub(1, #M / 2) collectgarbage()");
        CScriptLuaState& state = Host().GetLuaState();
        const auto held = [&state] { return state.GetMemoryInUse() + state.GetKeptForScripts(); };
        SScriptLuaLimits limits;
        limits.instructions = 50'000'000;
        limits.bytes = held() + (std::size_t(8) << 20);
        state.SetLimits(limits);
        const std::size_t start = held();
        std::size_t afterFirstDrop = 0;
        for (int round = 1; round <= 10; ++round) {
            SCOPED_TRACE(round);
            try {
                store.make(round);
                EXPECT_GE(held(), start + (std::size_t(1) << 20)) << "the store counts nothing";
                store.drop(round);
                Run("collectgarbage()");
            } catch (const CLuaException& e) {
                ADD_FAILURE() << e.GetMessageData();
                break;
            }
            Step(++step);
            if (round == 1) afterFirstDrop = held();
            EXPECT_LE(held(), afterFirstDrop + (64 << 10));
        }
    }
}

// Every copy the host makes of a script's text stays within the script's cap, once: the process rises above
// it by no more than what code/script/README.md states (three heads of a megabyte besides Lua's own slack).
// A text handed to _ALERT was kept whole as the last error, outside the cap, and copied again into the
// exception and the reload prompt when the next call failed: the process rose to twice the cap and more.
TEST_F(ScriptLimitsTest, TheHostsCopiesOfAScriptsTextsStayWithinItsCap) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    ScriptTestLogPath();
    constexpr std::size_t kCap = std::size_t(32) << 20;
    constexpr std::size_t kAboveTheCap = std::size_t(4) << 20;
    // The longest text the cap lets a script make: string.rep builds it in a buffer of its length first.
    const std::string largest =
        "local function Largest()\n"
        "  local length = " + std::to_string(kCap) + "\n"
        "  while true do\n"
        "    local made, text = pcall(string.rep, 'x', length)\n"
        "    if made then return text end\n"
        "    length = math.floor(length * 0.95)\n"
        "  end\n"
        "end\n";
    const struct {
        const char* what;
        std::string post;  // the body of the Lua PostScriptLoad() the map start calls; a step follows
        bool prompts;
        const char* logged = nullptr;  // the start of a line the case writes to "ScriptLog.txt"
    } cases[] = {
        {"an alert's text, then a failure the script does not alert",
         "_ALERT(Largest()) _ALERT = function() end collectgarbage() error('after the alert')", true},
        // The traceback handler joins the text and its traceback: a quarter of the cap is the most that fits.
        {"an error with the longest text", "error(string.rep('e', " + std::to_string(kCap / 4) + "), 0)",
         true},
        {"a Lua test condition failing with the longest text",
         "function Fails() error(Largest(), 0) end\n"
         "local s = ScriptMain:CreateStateMachine('fails', 0):AddState('A')\n"
         "s:AddTransition('T', s):AddCondition(CScriptConditionTestLuaFunction('Fails', 1))",
         false, "TestLuaFunction 'Fails': xxx"},
        {"a mask selecting the longest names the cap holds",
         "local name = string.rep('v', " + std::to_string(kScriptLuaTextLimit - 8) + ")\n"
         "for i = 1, 1e9 do\n"
         "  if not pcall(ScriptMain.AddStringVariable, ScriptMain, name .. i, '') then break end\n"
         "end\n"
         "name = nil collectgarbage() ScriptMain:AddVariableMask('')",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.WriteFile("base/script/GDS/GdsBase.lua",
                      largest + "function PostScriptLoad()\n" + c.post + "\nend\n");
        CScriptMain::Create();
        SScriptLuaLimits limits;
        limits.instructions = 1'000'000'000;
        limits.bytes = kCap;
        Host().GetLuaState().SetLimits(limits);
        std::size_t prompt = 0;
        const os::MessageBoxHandler previous =
            os::SetMessageBoxHandler([&prompt](const os::MessageBoxRequest& box) {
                prompt = box.text.size();
                return os::MessageBoxAnswer::No;
            });
        std::size_t peak = 0;
        {
            TestHeapPeak heap;
            Host().PostScriptLoad("maps\\none");
            Step(1);
            peak = heap.Bytes();
        }
        os::SetMessageBoxHandler(previous);
        EXPECT_GT(peak, kCap / 2) << "the script made no large text";
        EXPECT_LE(peak, kCap + kAboveTheCap)
            << "above the cap by " << (std::int64_t(peak) - std::int64_t(kCap));
        EXPECT_EQ(prompt != 0, c.prompts);
        EXPECT_LE(prompt, kScriptLuaTextLimit + 64);
        EXPECT_LE(Host().GetLuaState().GetLastError().size(), kScriptLuaTextLimit + 3);
        if (c.logged) {
            EXPECT_NE(ScriptTestLog().find(c.logged), std::string::npos);
        }
    }
}
