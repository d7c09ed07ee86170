#include <benchmark/benchmark.h>

#include <chrono>

#include <lua.hpp>

#include "ScriptLuaPackage.h"
#include "ScriptLuaState.h"

// The script host's Lua state: opening it and registering the host's whole package (libraries, machine and host
// classes, every condition and action group; done for every map the editor creates or opens), and running a
// one-line string. Each beside a bare Lua state doing the same in the same iteration, so
// the ratio holds on a loaded machine.

namespace {

using FScriptLuaBenchClock = std::chrono::steady_clock;

double ScriptLuaBenchSeconds(FScriptLuaBenchClock::time_point start) {
    return std::chrono::duration<double>(FScriptLuaBenchClock::now() - start).count();
}

void BM_ScriptLuaOpenAndRegister(benchmark::State& state) {
    CScriptLuaPackage package(nullptr);  // no host: "ScriptMain" reads nil
    double hostSeconds = 0.0, bareSeconds = 0.0;
    for (auto _ : state) {
        auto start = FScriptLuaBenchClock::now();
        {
            CScriptLuaState lua;
            lua.RegisterPackage(package);
            benchmark::DoNotOptimize(lua.GetLuaState());
        }
        hostSeconds += ScriptLuaBenchSeconds(start);

        start = FScriptLuaBenchClock::now();
        lua_State* bare = luaL_newstate();
        luaL_openlibs(bare);
        benchmark::DoNotOptimize(bare);
        lua_close(bare);
        bareSeconds += ScriptLuaBenchSeconds(start);
    }
    const double n = double(state.iterations());
    state.counters["host_ms"] = hostSeconds / n * 1e3;
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["ratio_vs_bare"] = hostSeconds / bareSeconds;
}
BENCHMARK(BM_ScriptLuaOpenAndRegister)->Unit(benchmark::kMicrosecond);

void BM_ScriptLuaRunString(benchmark::State& state) {
    CScriptLuaPackage package(nullptr);  // no host: "ScriptMain" reads nil
    CScriptLuaState lua;
    lua.RegisterPackage(package);
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    const std::string code = "counter = (counter or 0) + 1";
    double hostSeconds = 0.0, bareSeconds = 0.0;
    for (auto _ : state) {
        auto start = FScriptLuaBenchClock::now();
        lua.RunString(code);
        hostSeconds += ScriptLuaBenchSeconds(start);

        start = FScriptLuaBenchClock::now();
        if (luaL_loadbuffer(bare, code.data(), code.size(), code.c_str()) == LUA_OK) lua_pcall(bare, 0, 0, 0);
        bareSeconds += ScriptLuaBenchSeconds(start);
    }
    lua_close(bare);
    const double n = double(state.iterations());
    state.counters["host_us"] = hostSeconds / n * 1e6;
    state.counters["bare_us"] = bareSeconds / n * 1e6;
    state.counters["ratio_vs_bare"] = hostSeconds / bareSeconds;
}
BENCHMARK(BM_ScriptLuaRunString)->Unit(benchmark::kMicrosecond);

}  // namespace
