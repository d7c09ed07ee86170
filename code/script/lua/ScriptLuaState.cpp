/*
 * Runs game scripts in one Lua 5.2 state and turns Lua's failures into exceptions. The constructor
 * opens the libraries and leaves the traceback function at a fixed stack index, which RunString
 * and CallGlobal later name as their message handler. A failed load or call leaves its error value
 * on the stack; ThrowOnFailure passes that to _ALERT, then throws with the text kept in
 * m_LastError. Stack work done outside a protected call uses raw look-ups and a held collector,
 * since an error raised there would end in the panic function.
 */
#include "ScriptLuaState.h"

#include <cstdio>

#include <lua.hpp>
#include <luabind/open.hpp>

#include "BaseStreamException.h"
#include "FsFileInput.h"
#include "LuaException.h"
#include "LuaPackage.h"
#include "ScriptLuaHost.h"

// The library's own numbers differ from these codes: in Lua 5.2 LUA_ERRRUN is 2 and gives 1, while
// LUA_ERRERR is 6 and gives 5.
std::int32_t ScriptLuaStatusCode(int luaStatus) {
    switch (luaStatus) {
    case LUA_OK: return 0;
    case LUA_ERRFILE: return 2;
    case LUA_ERRSYNTAX: return 3;
    case LUA_ERRMEM: return 4;
    case LUA_ERRERR: return 5;
    default: return 1;  // LUA_ERRRUN, and LUA_ERRGCMM: a failing finaliser was a run-time error before 5.2
    }
}

namespace {
// Lua aborts the program once this returns. The text is null when the error value is neither a
// string nor a number, such as a table.
int ScriptLuaPanic(lua_State* state) {
    const char* text = lua_tostring(state, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", text ? text : "");
    return 0;
}
}  // namespace

CScriptLuaState::CScriptLuaState() {
    // Lua keeps the address of m_Budget for each allocation, so the budget must stay in place
    // until lua_close. The first allocations run while m_Budget.state is still null.
    m_State = lua_newstate(&ScriptLuaAllocate, &m_Budget);
    if (!m_State) throw CLuaException(6, "Could not open lua state");
    m_Budget.state = m_State;
    lua_atpanic(m_State, &ScriptLuaPanic);
    ScriptLuaInstallBudget(m_State);
    try {
        // Only these: io, os and debug come with the registration package; package (require) never.
        const luaL_Reg libraries[] = {{"_G", luaopen_base},
                                      {LUA_COLIBNAME, luaopen_coroutine},
                                      {LUA_MATHLIBNAME, luaopen_math},
                                      {LUA_STRLIBNAME, luaopen_string},
                                      {LUA_TABLIBNAME, luaopen_table}};
        for (const luaL_Reg& library : libraries) {
            // luaL_requiref sets the global and also leaves the module on the stack, hence the pop
            // after it.
            luaL_requiref(m_State, library.name, library.func, 1);
            lua_pop(m_State, 1);
        }
        luabind::open(m_State);
        ScriptLuaOpenClasses(m_State);
        ScriptLuaOpenCompat(m_State);
        ScriptLuaOpenSandbox(m_State);
        // These come after the base library, whose print, loadfile and dofile they replace.
        RegisterFunction("print", &ScriptLuaPrint);
        RegisterFunction("loadfile", &ScriptLuaLoadFile);
        RegisterFunction("dofile", &ScriptLuaDoFile);
        RegisterFunction("_ALERT", &ScriptLuaAlert);
        RegisterFunction("_TRACEBACK", &ScriptLuaTraceback);
        lua_pushnil(m_State);
        lua_setglobal(m_State, "require");
        // Kept at the stack bottom for the state's life: a package may replace the global later.
        lua_getglobal(m_State, "_TRACEBACK");
        // An absolute index, so it still names the handler whatever is pushed above it later.
        m_TracebackIndex = lua_gettop(m_State);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the state must be closed here.
        lua_close(m_State);
        throw;
    }
}

CScriptLuaState::~CScriptLuaState() {
    Close();
    m_LastError.clear();
}

// A second call finds a null state and returns, so the destructor may follow an explicit Close.
// ScriptLuaBeginClose must come first because lua_close runs the remaining finalisers.
void CScriptLuaState::Close() {
    if (!m_State) return;
    ScriptLuaBeginClose(m_State);
    lua_close(m_State);
    m_State = nullptr;
}

void CScriptLuaState::RegisterPackage(CLuaPackage& package) { package.Register(m_State); }

// The closure holds the bare address of this object, which therefore must not move while the state
// is open.
void CScriptLuaState::RegisterFunction(const char* name, HostFunction function) {
    lua_pushlightuserdata(m_State, this);
    lua_pushcclosure(m_State, function, 1);
    lua_setglobal(m_State, name);
}

void CScriptLuaState::RunString(const std::string& code) {
    // Text only: a precompiled chunk is not checked by Lua and can crash the interpreter.
    int status = luaL_loadbufferx(m_State, code.data(), code.size(), code.c_str(), "t");
    // A chunk that failed to load is not called: its status and message go straight to
    // ThrowOnFailure.
    if (status == LUA_OK) status = lua_pcall(m_State, 0, LUA_MULTRET, m_TracebackIndex);
    ThrowOnFailure(status);
}

void CScriptLuaState::RunFile(const std::string& path) {
    int status;
    {
        // The inner block frees the file's bytes before the chunk runs; Lua has compiled what it
        // needs by then.
        const std::vector<char> bytes = ScriptLuaReadWhole(path);
        status = luaL_loadbufferx(m_State, bytes.data(), bytes.size(), path.c_str(), "t");
    }
    if (status == LUA_OK) status = lua_pcall(m_State, 0, LUA_MULTRET, 0);
    ThrowOnFailure(status);
}

void CScriptLuaState::CallGlobal(const std::string& name, const std::vector<std::string>& arguments) {
    // Room for the arguments, the function and one spare slot; the look-up itself needs two slots.
    if (!lua_checkstack(m_State, int(arguments.size()) + 2)) throw CLuaException(4, "stack overflow");
    // The texts are made outside the protected call.
    const bool collecting = ScriptLuaHoldCollector(m_State);
    lua_rawgeti(m_State, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(m_State, name.data(), name.size());
    lua_rawget(m_State, -2);
    lua_remove(m_State, -2);
    for (const std::string& argument : arguments) lua_pushlstring(m_State, argument.data(), argument.size());
    // The collector runs again before the call, so the script works under normal collection. For
    // two arguments the stack now ends in function, first, second; a nil in the function's place
    // fails inside lua_pcall.
    ScriptLuaReleaseCollector(m_State, collecting);
    ThrowOnFailure(lua_pcall(m_State, int(arguments.size()), 0, m_TracebackIndex));
}

// The alert comes before the throw because the host's _ALERT is what fills m_LastError.
void CScriptLuaState::ThrowOnFailure(int luaStatus) {
    // Lua 5.2 no longer calls _ALERT by itself.
    ScriptLuaCallAlert(m_State, luaStatus);
    if (luaStatus != LUA_OK) throw CLuaException(ScriptLuaStatusCode(luaStatus), m_LastError);
}

// The size is checked before any memory is taken for it. An empty file gives an empty vector
// without a read, and a short read throws instead of returning part of the file.
std::vector<char> ScriptLuaReadWhole(const std::string& path, std::size_t maxBytes) {
    CFsFileInput in(path);
    if (in.GetSize() > maxBytes)
        throw CFsException(1, path, "The file is larger than the " + std::to_string(maxBytes) + " bytes allowed (" +
                                        path + ")");
    std::vector<char> bytes(in.GetSize());
    if (!bytes.empty() && in.Read(bytes.data(), std::uint32_t(bytes.size())) != bytes.size())
        throw CFsException(1, path, "Could not read the whole file (" + path + ")");
    return bytes;
}

// Expects the error value on top of the stack and removes it on both paths.
void ScriptLuaCallAlert(lua_State* state, int luaStatus) {
    if (luaStatus == LUA_OK) return;
    // Raw look-up and a protected call: a script's metatable on _G or a failing _ALERT must not raise here,
    // outside any protected call; nor may a collection step that the key's text or a number's text starts.
    const bool collecting = ScriptLuaHoldCollector(state);
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushliteral(state, "_ALERT");
    lua_rawget(state, -2);
    lua_remove(state, -2);
    if (lua_isfunction(state, -1)) {
        // The handler gets a copy. The call consumes handler and copy, so the original remains,
        // with a second error value above it if the handler failed.
        lua_pushvalue(state, -2);
        ScriptLuaReleaseCollector(state, collecting);
        const int status = lua_pcall(state, 1, 0, 0);
        const bool again = ScriptLuaHoldCollector(state);
        if (status != LUA_OK) lua_pop(state, 1);
        lua_pop(state, 1);
        ScriptLuaReleaseCollector(state, again);
        return;
    }
    const char* text = lua_tostring(state, -2);
    std::fprintf(stderr, "%s\n", text ? text : "");
    lua_pop(state, 2);
    ScriptLuaReleaseCollector(state, collecting);
}

// Returns whether the collector was running, and that value must go to ScriptLuaReleaseCollector.
// Holds can then nest: an inner one returns false, so its release leaves the collector stopped for
// the outer one.
bool ScriptLuaHoldCollector(lua_State* state) {
    const bool running = lua_gc(state, LUA_GCISRUNNING, 0) != 0;
    if (running) lua_gc(state, LUA_GCSTOP, 0);
    return running;
}

void ScriptLuaReleaseCollector(lua_State* state, bool running) {
    if (running) lua_gc(state, LUA_GCRESTART, 0);
}
