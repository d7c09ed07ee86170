#pragma once

// Internals of CScriptLuaState shared by its sources.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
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
// A wrapper's call of the library function it stands for (its upvalue 1) with its arguments; returns the
// function's results. Called from C, the function has no name and no caller's line ("bad argument #2 to
// '?'"): its errors are raised again from the wrapper, which stands where the script called, so their texts
// are the library's own. Only for the base and string libraries, which raise through luaL_error and
// luaL_argerror.
int ScriptLuaCallLibrary(lua_State* state);
SScriptLuaBudget& ScriptLuaBudgetOf(lua_State* state);
// Counts `instructions` of work done outside Lua's own instructions; a spent budget stops the script there
// with the budget's Lua error (so no object with a destructor may be alive in the caller).
void ScriptLuaCharge(lua_State* state, std::uint64_t instructions);
// Counts `instructions` of work done outside Lua where no error may be raised; a spent budget stops the
// script at its next instruction.
void ScriptLuaCountWork(lua_State* state, std::uint64_t instructions);
// Whether the call's budget is spent (the next charge or instruction stops the script).
bool ScriptLuaBudgetSpent(lua_State* state);
// Whether the host may keep `bytes` more for the scripts; "ScriptLog.txt" notes the first refusal of a call.
bool ScriptLuaHasRoom(lua_State* state, std::size_t bytes);
// Raises Lua's own memory error (status 4, "not enough memory"); returns only to satisfy the C API's form.
int ScriptLuaRaiseMemoryError(lua_State* state);

// For functions luabind calls, which turn a C++ exception into a Lua error with its text: what is refused.
class CScriptLuaRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Throws CScriptLuaRefused("not enough memory") when the host may not keep `bytes` more, else counts them on
// `kept`.
void ScriptLuaKeep(lua_State* state, CScriptLuaKept& kept, std::size_t bytes);
// The string at `index` as the host's copy; a text above kScriptLuaTextLimit throws CScriptLuaRefused. The
// copy costs its bytes as instructions.
std::string ScriptLuaTakeText(lua_State* state, int index);
// Whether a text of `length` bytes may cross to the host; else pushes the refusal's message.
bool ScriptLuaTextFits(lua_State* state, std::size_t length, const char* who);
// Replaces the table library's functions (and the global unpack) by forms that pay for the elements they
// move, compare, join, push or visit, and rawlen by one that pays for its border search
// (ScriptLuaTableWork.cpp).
void ScriptLuaChargeTableWork(lua_State* state);
// The length luaL_len (`raw`: lua_rawlen) gives the table at `index`, paid for: a __len written in Lua pays
// its own way, one that is a C function pays for the table's border search; Lua's border search reads a few
// elements, but of a table built so that it falls back to a scan from 1 it reads them all, one instruction
// each.
int ScriptLuaTableLength(lua_State* state, int index, bool raw = false);
void ScriptLuaInstallBudget(lua_State* state);
// luabind's `class`, wrapped: a class made at run time (and each class derived from it) gets the raising
// operators of the bound classes (ScriptLuaRefuseOperators). `class` and `collectgarbage` refuse while the
// state closes. Objects of classes compare by identity unless their class defines __eq.
void ScriptLuaOpenClasses(lua_State* state);
// Before lua_close: the state's last finalisers run in an order Lua chooses, so a class (its luabind record)
// may already be gone when one runs, and a collection step inside one would finalise more under it. From
// here on any use of a class and any collection is a Lua error.
void ScriptLuaBeginClose(lua_State* state);
void ScriptLuaOpenSandbox(lua_State* state);
void ScriptLuaOpenScriptLibraries(lua_State* state);

// A whole file through the file system; throws CFsException when it cannot be opened or read, or when it is
// larger than `maxBytes`.
std::vector<char> ScriptLuaReadWhole(const std::string& path, std::size_t maxBytes = SIZE_MAX);

// The host's Lua API calls outside a protected call (preparing a call, reading a failed call's error) may
// start a collection step, whose finalisers (the __finalize of a luabind class a script defines) can raise:
// with no protected call to catch it, Lua would end the process. Between these two calls the collector stands
// still; Hold returns whether it ran, Release restores that.
bool ScriptLuaHoldCollector(lua_State* state);
void ScriptLuaReleaseCollector(lua_State* state, bool running);

// The alert step after a failed load or call (nothing for status 0): the message on the stack top goes to the
// global _ALERT when that is a function, else to standard error; the message is popped either way.
void ScriptLuaCallAlert(lua_State* state, int luaStatus);

struct SScriptLuaHostAccess {
    // A head only: the exception and the reload prompt copy it again, outside the script's cap.
    static void SetLastError(CScriptLuaState& host, const char* text, std::size_t length) {
        if (length <= kScriptLuaTextLimit) {
            host.m_LastError.assign(text, length);
            return;
        }
        // A fresh string: an assignment would keep a longer text's block.
        std::string head;
        head.reserve(kScriptLuaTextLimit + 3);
        head.assign(text, kScriptLuaTextLimit).append("...");
        host.m_LastError = std::move(head);
    }
    static void Print(const CScriptLuaState& host, std::string_view line) {
        if (host.m_PrintSink)
            host.m_PrintSink(host.m_PrintSinkUserValue, const_cast<CScriptLuaState::SPrintContext*>(&host.m_PrintContext),
                             line);
    }
};
