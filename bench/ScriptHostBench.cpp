#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "RPGScriptData.h"
#include "ScriptCondition.h"
#include "ScriptConditionsValue.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"

// One step of the script host over 200 machines of 5 states, each state with 3 transitions of 3 conditions,
// where no transition fires: every condition reads one global script variable and never holds. Beside it, in
// the same iteration, the physical floor of that work: the same 600 variable reads through virtual calls on a
// flat array.

namespace {

using FScriptHostBenchClock = std::chrono::steady_clock;

constexpr int kScriptHostBenchMachines = 200;
constexpr int kScriptHostBenchStates = 5;
constexpr int kScriptHostBenchTransitions = 3;
constexpr int kScriptHostBenchConditions = 3;
const std::string kScriptHostBenchVariable = "benchLimit";

double ScriptHostBenchSeconds(FScriptHostBenchClock::time_point start) {
    return std::chrono::duration<double>(FScriptHostBenchClock::now() - start).count();
}

// Holds when the global variable reaches a value no script sets.
class CScriptHostBenchCondition : public CScriptCondition {
public:
    explicit CScriptHostBenchCondition(CRPGScriptData& data) : CScriptCondition(8), m_Data(data) {}
    void Update() override {
        BeginUpdate();
        const CRPGScriptVariable* variable = m_Data.GetVariable(kScriptHostBenchVariable);
        SetValue(variable && variable->GetIntegerValue() > 1000000 ? 1 : 0);
    }

private:
    CRPGScriptData& m_Data;
};

// The floor: one virtual call and one look-up per condition that a step evaluates.
struct SScriptHostBenchProbe {
    virtual ~SScriptHostBenchProbe() = default;
    virtual int Check(const CRPGScriptData& data) const {
        const CRPGScriptVariable* variable = data.GetVariable(kScriptHostBenchVariable);
        return variable && variable->GetIntegerValue() > 1000000 ? 1 : 0;
    }
};

void BM_ScriptHostStep(benchmark::State& state) {
    CGdTriggerManager::GetInstance();
    CGdIdAdministration::GetInstance();
    CScriptMain::Create();
    CScriptMain& host = *CScriptMain::Get();
    host.AddIntVariable(kScriptHostBenchVariable, 7);
    for (int m = 0; m < kScriptHostBenchMachines; ++m) {
        CScriptStateMachine* machine =
            host.CreateStateMachine(std::string("machine").append(std::to_string(m)), 0);
        std::vector<CScriptState*> states;
        for (int s = 0; s < kScriptHostBenchStates; ++s)
            states.push_back(machine->AddState(std::string("s").append(std::to_string(s))));
        for (int s = 0; s < kScriptHostBenchStates; ++s) {
            for (int t = 0; t < kScriptHostBenchTransitions; ++t) {
                CScriptTransition* transition =
                    states[s]->AddTransition(std::string("t").append(std::to_string(t)),
                                             *states[(s + t + 1) % kScriptHostBenchStates]);
                for (int c = 0; c < kScriptHostBenchConditions; ++c)
                    transition->AddCondition(std::make_unique<CScriptHostBenchCondition>(host.GetScriptData()));
            }
        }
    }
    // What a step evaluates: the first condition of each transition of each current state.
    std::vector<std::unique_ptr<SScriptHostBenchProbe>> probes;
    for (int i = 0; i < kScriptHostBenchMachines * kScriptHostBenchTransitions; ++i)
        probes.push_back(std::make_unique<SScriptHostBenchProbe>());

    double hostSeconds = 0.0, floorSeconds = 0.0;
    for (auto _ : state) {
        auto start = FScriptHostBenchClock::now();
        host.Trigger(CScriptMain::kTriggerKey);
        hostSeconds += ScriptHostBenchSeconds(start);

        start = FScriptHostBenchClock::now();
        int held = 0;
        for (const auto& probe : probes) held += probe->Check(host.GetScriptData());
        benchmark::DoNotOptimize(held);
        floorSeconds += ScriptHostBenchSeconds(start);
    }
    if (host.GetStateMachines().size() != size_t(kScriptHostBenchMachines)) state.SkipWithError("a machine moved");
    const double n = double(state.iterations());
    state.counters["step_ms"] = hostSeconds / n * 1e3;
    state.counters["floor_ms"] = floorSeconds / n * 1e3;
    state.counters["ratio_vs_floor"] = hostSeconds / floorSeconds;
    CScriptMain::Destroy();
    CGdIdAdministration::GetInstance().Clear();
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
}
BENCHMARK(BM_ScriptHostStep)->Unit(benchmark::kMicrosecond);

// One update of a mode-4 Lua test condition: 10,000 calls of a trivial global function through the binding
// library. The floor, in the same iteration: the same calls made with the bare Lua API on the same state.
void BM_ScriptHostLuaTestUpdate(benchmark::State& state) {
    CGdTriggerManager::GetInstance();
    CGdIdAdministration::GetInstance();
    CScriptMain::Create();
    CScriptMain& host = *CScriptMain::Get();
    host.GetLuaState().RunString("function ForEachFigure(i) return 0 end");
    lua_State* lua = host.GetLuaState().GetLuaState();
    CScriptConditionTestLuaFunction condition("ForEachFigure", 4);

    double updateSeconds = 0.0, floorSeconds = 0.0;
    for (auto _ : state) {
        auto start = FScriptHostBenchClock::now();
        condition.Update();
        updateSeconds += ScriptHostBenchSeconds(start);

        start = FScriptHostBenchClock::now();
        double sum = 0.0;
        for (std::uint32_t i = 0; i < CScriptConditionTestLuaFunction::kForEachFigureCalls; ++i) {
            lua_getglobal(lua, "ForEachFigure");
            lua_pushnumber(lua, double(i));
            if (lua_pcall(lua, 1, 1, 0) == 0) sum += lua_tonumber(lua, -1);
            lua_pop(lua, 1);
        }
        benchmark::DoNotOptimize(sum);
        floorSeconds += ScriptHostBenchSeconds(start);
    }
    if (condition.IsTrue() != 1) state.SkipWithError("the condition did not evaluate");
    const double n = double(state.iterations());
    state.counters["update_ms"] = updateSeconds / n * 1e3;
    state.counters["floor_ms"] = floorSeconds / n * 1e3;
    state.counters["ratio_vs_floor"] = updateSeconds / floorSeconds;
    CScriptMain::Destroy();
    CGdIdAdministration::GetInstance().Clear();
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
}
BENCHMARK(BM_ScriptHostLuaTestUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
