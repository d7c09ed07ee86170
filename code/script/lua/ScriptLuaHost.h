#pragma once

// Internals of CScriptLuaState shared by its sources.

#include <string>
#include <vector>

#include "ScriptLuaState.h"

struct lua_State;

// The host's globals; each reaches its CScriptLuaState through upvalue 1.
int ScriptLuaPrint(lua_State* state);
int ScriptLuaLoadFile(lua_State* state);
int ScriptLuaDoFile(lua_State* state);
int ScriptLuaAlert(lua_State* state);
int ScriptLuaTraceback(lua_State* state);

// The Lua 5.0 functions game scripts use that 5.2 lacks: table.getn, math.mod, string.gfind, setfenv, getfenv.
void ScriptLuaOpenCompat(lua_State* state);

// The sandbox (ScriptLuaSandbox.cpp). The allocator caps the memory of a running call (its user value is the
// host's SScriptLuaBudget); the hook counts each host call's instructions; the base library's load,
// loadstring, setmetatable, getmetatable and xpcall are replaced by their safe forms; the registration
// package's debug and os libraries hold only debug.traceback and os.clock, date, difftime and time.
void* ScriptLuaAllocate(void* budget, void* block, std::size_t oldSize, std::size_t newSize);
void ScriptLuaInstallBudget(lua_State* state);
void ScriptLuaOpenSandbox(lua_State* state);
void ScriptLuaOpenScriptLibraries(lua_State* state);

// A whole file through the file system; throws CFsException when it cannot be opened or read.
std::vector<char> ScriptLuaReadWhole(const std::string& path);

// The alert step after a failed load or call (nothing for status 0): the message on the stack top goes to the
// global _ALERT when that is a function, else to standard error; the message is popped either way.
void ScriptLuaCallAlert(lua_State* state, int luaStatus);

struct SScriptLuaHostAccess {
    static void SetLastError(CScriptLuaState& host, const char* text, std::size_t length) {
        host.m_LastError.assign(text, length);
    }
    static void Print(const CScriptLuaState& host, std::string_view line) {
        if (host.m_PrintSink)
            host.m_PrintSink(host.m_PrintSinkUserValue, const_cast<CScriptLuaState::SPrintContext*>(&host.m_PrintContext),
                             line);
    }
};
