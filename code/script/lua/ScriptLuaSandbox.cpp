#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <lua.hpp>
#include <string>

#include "ScriptLuaHost.h"
#include "ScriptStateMachine.h"

// Map scripts come from other people's disks. The state counts the instructions of each call from the host
// and caps the memory Lua holds; the libraries scripts see leave out files, processes, the environment and
// the debug functions that reach into the host. Lua unwinds with longjmp: nothing here keeps an object with a
// destructor alive across a raising call.

namespace {

constexpr int kScriptLuaHookInterval = 1000;
// What the library's C functions do costs no instruction: building strings does, by the bytes it allocates.
constexpr std::size_t kScriptLuaBytesPerInstruction = 8;

// A call straight from the host on the main thread: no Lua frame below it. Tail calls do not count (a tail
// call replaces the outermost frame), nor do coroutines (their first frame has none below either).
bool ScriptLuaIsHostEntry(lua_State* state) {
    lua_Debug caller;
    if (lua_getstack(state, 1, &caller)) return false;
    const bool main = lua_pushthread(state) == 1;
    lua_pop(state, 1);
    return main;
}

// Once spent, every further call fails too: a pcall in a loop cannot keep a stopped script going.
void ScriptLuaStopIfSpent(lua_State* state, SScriptLuaBudget& budget) {
    if (!budget.exhausted && budget.counted <= budget.limits.instructions) return;
    char message[128];
    std::snprintf(message, sizeof message, "script stopped: more than %" PRIu64 " instructions in one call",
                  budget.limits.instructions);
    if (!budget.exhausted) {
        budget.exhausted = true;
        ScriptLogWriteLine(std::string("Lua: ") + message);
    }
    luaL_error(state, "%s", message);
}

void ScriptLuaBudgetHook(lua_State* state, lua_Debug* event) {
    SScriptLuaBudget& budget = ScriptLuaBudgetOf(state);
    if (event->event == LUA_HOOKCALL) {
        if (ScriptLuaIsHostEntry(state)) {
            budget.counted = 0;
            budget.exhausted = false;
            budget.memoryNoted = false;
            if (lua_gethookcount(state) != kScriptLuaHookInterval) ScriptLuaInstallBudget(state);
            return;
        }
    } else if (event->event == LUA_HOOKCOUNT) {
        budget.counted += std::uint64_t(lua_gethookcount(state));
    } else {
        return;
    }
    ScriptLuaStopIfSpent(state, budget);
}

// The library's string.rep checks a result's size against this before it asks for the room.
constexpr std::size_t kScriptLuaRepMaxSize = ~std::size_t(0);

// string.rep as the library has it, the count read as the library reads it (an int: 2^31 reads as a negative
// count, which answers "" at once). Its loop runs the count even when nothing is copied (an empty text), so
// once the result's room is had the count is paid for.
int ScriptLuaRep(lua_State* state) {
    std::size_t length = 0, separatorLength = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    int count = luaL_checkint(state, 2);
    const char* separator = luaL_optlstring(state, 3, "", &separatorLength);
    if (count <= 0) {
        lua_pushliteral(state, "");
        return 1;
    }
    if (length + separatorLength < length ||
        length + separatorLength >= kScriptLuaRepMaxSize / std::size_t(count))
        return luaL_error(state, "resulting string too large");
    const std::size_t total = std::size_t(count) * length + std::size_t(count - 1) * separatorLength;
    luaL_Buffer buffer;
    char* at = luaL_buffinitsize(state, &buffer, total);
    ScriptLuaCharge(state, std::uint64_t(count));
    for (; count > 1; --count) {
        std::memcpy(at, text, length);
        at += length;
        std::memcpy(at, separator, separatorLength);
        at += separatorLength;
    }
    std::memcpy(at, text, length);
    luaL_pushresultsize(&buffer, total);
    return 1;
}

// string.byte pushes one value per byte of its range (up to a million) inside one C call: the values pushed
// are paid for once they fit, as table.unpack pays for them.
int ScriptLuaByte(lua_State* state) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    // A position as the library reads it: negative from the end, before the text's start 0.
    const auto position = [length](lua_Integer at) -> std::size_t {
        if (at >= 0) return std::size_t(at);
        if (std::size_t(0) - std::size_t(at) > length) return 0;
        return length - (std::size_t(0) - std::size_t(at)) + 1;
    };
    std::size_t first = position(luaL_optinteger(state, 2, 1));
    std::size_t last = position(luaL_optinteger(state, 3, lua_Integer(first)));
    if (first < 1) first = 1;
    if (last > length) last = length;
    if (first > last) return 0;
    const std::size_t count = last - first + 1;
    if (count > std::size_t(INT_MAX)) return luaL_error(state, "string slice too long");
    luaL_checkstack(state, int(count), "string slice too long");
    ScriptLuaCharge(state, count);
    for (std::size_t i = 0; i < count; ++i)
        lua_pushinteger(state, static_cast<unsigned char>(text[first + i - 1]));
    return int(count);
}

// Whether string.find searches plainly for a pattern of `length` bytes: none of the pattern characters.
bool ScriptLuaHasNoSpecials(const char* pattern, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (pattern[i] != '\0' && std::strchr("^$*+?.([%-", pattern[i])) return false;
    }
    return true;
}

// string.find's plain search (argument 4, or a pattern without special characters) compares at every
// position, so a needle that almost matches everywhere costs length times needle length inside one C call.
// memmem finds the same first match in linear time; the bytes it may read are charged. Every other call,
// and every argument the library would convert or refuse, goes to the library's find.
int ScriptLuaFind(lua_State* state) {
    const int text = lua_type(state, 1);
    const int pattern = lua_type(state, 2);
    const int start = lua_type(state, 3);
    const bool searchable = (text == LUA_TSTRING || text == LUA_TNUMBER) &&
                            (pattern == LUA_TSTRING || pattern == LUA_TNUMBER) &&
                            (start == LUA_TNONE || start == LUA_TNIL || start == LUA_TNUMBER);
    if (!searchable) return ScriptLuaCallLibrary(state);
    std::size_t length = 0, needleLength = 0;
    const char* haystack = lua_tolstring(state, 1, &length);
    const char* needle = lua_tolstring(state, 2, &needleLength);
    if (!lua_toboolean(state, 4) && !ScriptLuaHasNoSpecials(needle, needleLength))
        return ScriptLuaCallLibrary(state);
    // As the library reads the start: negative from the end, before the text's start the first byte.
    const lua_Integer from = luaL_optinteger(state, 3, 1);
    std::size_t init = std::size_t(from);
    if (from < 0) {
        const std::size_t back = std::size_t(0) - std::size_t(from);
        init = back > length ? 0 : length - back + 1;
    }
    if (init < 1) init = 1;
    if (init > length + 1) {
        lua_pushnil(state);
        return 1;
    }
    const std::size_t searched = length - init + 1;
    ScriptLuaCharge(state, searched / kScriptLuaBytesPerInstruction);
    const char* found =
        needleLength == 0
            ? haystack + init - 1
            : static_cast<const char*>(memmem(haystack + init - 1, searched, needle, needleLength));
    if (!found) {
        lua_pushnil(state);
        return 1;
    }
    lua_pushinteger(state, lua_Integer(found - haystack + 1));
    lua_pushinteger(state, lua_Integer(found - haystack) + lua_Integer(needleLength));
    return 2;
}

// --- the base library's functions in their safe form ---

// load and loadstring compile text only: Lua does not check precompiled chunks, and a crafted one reaches
// outside the interpreter. A text given whole is text whatever the mode allows, so the library answers it as
// it is; a chunk that could be binary (a text beginning as one, a reader's pieces) gets the mode without
// binary chunks.
int ScriptLuaLoadText(lua_State* state) {
    const char* mode = luaL_optstring(state, 3, "bt");  // the library reads the mode first
    const int count = lua_gettop(state);
    const char* text = count > 0 ? lua_tostring(state, 1) : nullptr;
    if (count == 0 || (text && text[0] != LUA_SIGNATURE[0])) return ScriptLuaCallLibrary(state);
    luaL_Buffer textOnly;
    luaL_buffinit(state, &textOnly);
    for (; *mode; ++mode) {
        if (*mode != 'b') luaL_addchar(&textOnly, *mode);
    }
    luaL_pushresult(&textOnly);
    for (int at = count; at < 2; ++at) {
        lua_pushnil(state);
        lua_insert(state, -2);
    }
    if (count >= 3) lua_replace(state, 3);
    return ScriptLuaCallLibrary(state);
}

// A table's __gc finaliser runs with hooks off (Lua 5.2 stops them during finalisers), out of the budget's
// reach.
int ScriptLuaSetMetatable(lua_State* state) {
    if (lua_type(state, 2) == LUA_TTABLE) {
        lua_pushliteral(state, "__gc");
        lua_rawget(state, 2);
        const bool finaliser = !lua_isnil(state, -1);
        lua_pop(state, 1);
        if (finaliser) return luaL_error(state, "setmetatable: scripts cannot give a table a __gc finaliser");
    }
    return ScriptLuaCallLibrary(state);
}

// The host's objects keep their metatables to themselves: a changed __gc or __index would reach into the
// host.
int ScriptLuaGetMetatable(lua_State* state) {
    if (lua_type(state, 1) == LUA_TUSERDATA) {
        lua_pushnil(state);
        return 1;
    }
    return ScriptLuaCallLibrary(state);
}

int ScriptLuaFinishPcall(lua_State* state, bool ok) {
    if (!lua_checkstack(state, 1)) {
        lua_settop(state, 0);
        lua_pushboolean(state, 0);
        lua_pushliteral(state, "stack overflow");
        return 2;
    }
    lua_pushboolean(state, ok ? 1 : 0);
    lua_replace(state, 1);
    return lua_gettop(state);
}

int ScriptLuaPcallContinue(lua_State* state) {
    return ScriptLuaFinishPcall(state, lua_getctx(state, nullptr) == LUA_YIELD);
}

// The message handler of xpcall: an error raised by the budget's hook runs its handler with hooks off, so a
// spent budget returns the message without the script's handler.
int ScriptLuaGuardedHandler(lua_State* state) {
    if (ScriptLuaBudgetOf(state).exhausted) {
        lua_settop(state, 1);
        return 1;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

int ScriptLuaXpcall(lua_State* state) {
    const int count = lua_gettop(state);
    luaL_argcheck(state, count >= 2, 2, "value expected");
    lua_pushvalue(state, 2);
    lua_pushcclosure(state, &ScriptLuaGuardedHandler, 1);
    // The handler goes to slot 1, the function to slot 2, as the base library's xpcall has them.
    lua_pushvalue(state, 1);
    lua_replace(state, 2);
    lua_replace(state, 1);
    const int status = lua_pcallk(state, count - 2, LUA_MULTRET, 1, 0, &ScriptLuaPcallContinue);
    return ScriptLuaFinishPcall(state, status == LUA_OK);
}

// Replaces the global `name` by `function` with the original as its upvalue.
void ScriptLuaWrapGlobal(lua_State* state, const char* name, lua_CFunction function) {
    lua_getglobal(state, name);
    lua_pushcclosure(state, function, 1);
    lua_setglobal(state, name);
}

// Opens a library without registering it and publishes only `kept` of its functions as the global `name`.
void ScriptLuaOpenPart(lua_State* state, const char* name, lua_CFunction open,
                       std::initializer_list<const char*> kept) {
    lua_pushcfunction(state, open);
    lua_call(state, 0, 1);
    lua_createtable(state, 0, int(kept.size()));
    for (const char* function : kept) {
        lua_getfield(state, -2, function);
        lua_setfield(state, -2, function);
    }
    lua_setglobal(state, name);
    lua_pop(state, 1);
}

// Counts work done outside Lua's instructions where no error may be raised (the allocator, a text's copy): once
// it spends the budget, the hook comes at the next instruction instead of the next thousand.
void ScriptLuaCountOutside(SScriptLuaBudget& budget, std::uint64_t instructions) {
    budget.counted += instructions;
    if (budget.counted > budget.limits.instructions && budget.state &&
        lua_gethookcount(budget.state) != 1)
        lua_sethook(budget.state, &ScriptLuaBudgetHook, LUA_MASKCALL | LUA_MASKCOUNT, 1);
}

// Lua's memory and what the host keeps for the scripts share the cap.
bool ScriptLuaBudgetHasRoom(SScriptLuaBudget& budget, std::size_t bytes) {
    const std::size_t held = budget.used + budget.kept;
    if (held <= budget.limits.bytes && bytes <= budget.limits.bytes - held) return true;
    if (!budget.memoryNoted) {
        budget.memoryNoted = true;
        ScriptLogWriteLine("Lua: a script asked for more than the " + std::to_string(budget.limits.bytes) +
                           " bytes its state may hold");
    }
    return false;
}

// Over the cap only through what the host keeps, Lua still gets small blocks from a slack: letting go of
// kept objects (a collection, a finaliser's call) needs them. The host's own charges never use the slack.
constexpr std::size_t kScriptLuaSlackBlock = 4096;
constexpr std::size_t kScriptLuaSlack = std::size_t(256) << 10;

bool ScriptLuaAllocationFits(SScriptLuaBudget& budget, std::size_t bytes) {
    const std::size_t cap = budget.limits.bytes;
    if (bytes <= kScriptLuaSlackBlock && budget.used <= cap && bytes <= cap - budget.used &&
        budget.used + budget.kept + bytes <= cap + kScriptLuaSlack)
        return true;
    return ScriptLuaBudgetHasRoom(budget, bytes);
}

}  // namespace

int ScriptLuaCallLibrary(lua_State* state) {
    const int count = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    const int status = lua_pcall(state, count, LUA_MULTRET, 0);
    if (status == LUA_OK) return lua_gettop(state);
    if (status == LUA_ERRMEM) return ScriptLuaRaiseMemoryError(state);
    if (status != LUA_ERRRUN || lua_type(state, -1) != LUA_TSTRING) return lua_error(state);
    std::size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    // What luaL_argerror says for a function without a name: its argument's number and why are said again
    // from here, where the script's call stands (as a method call, self does not count).
    int argument = 0;
    int consumed = 0;
    if (std::sscanf(text, "bad argument #%d to '?' (%n", &argument, &consumed) == 1 && consumed > 0 &&
        text[length - 1] == ')') {
        lua_pushlstring(state, text + consumed, length - std::size_t(consumed) - 1);
        return luaL_argerror(state, argument, lua_tostring(state, -1));
    }
    // Every other error the library raises with luaL_error, which names the caller's line: here, none.
    luaL_where(state, 1);
    lua_insert(state, -2);
    lua_concat(state, 2);
    return lua_error(state);
}

SScriptLuaBudget& ScriptLuaBudgetOf(lua_State* state) {
    void* budget = nullptr;
    lua_getallocf(state, &budget);
    return *static_cast<SScriptLuaBudget*>(budget);
}

void ScriptLuaCharge(lua_State* state, std::uint64_t instructions) {
    SScriptLuaBudget& budget = ScriptLuaBudgetOf(state);
    budget.counted += instructions;
    ScriptLuaStopIfSpent(state, budget);
}

void ScriptLuaCountWork(lua_State* state, std::uint64_t instructions) {
    ScriptLuaCountOutside(ScriptLuaBudgetOf(state), instructions);
}

bool ScriptLuaBudgetSpent(lua_State* state) {
    const SScriptLuaBudget& budget = ScriptLuaBudgetOf(state);
    return budget.exhausted || budget.counted > budget.limits.instructions;
}

bool ScriptLuaHasRoom(lua_State* state, std::size_t bytes) {
    return ScriptLuaBudgetHasRoom(ScriptLuaBudgetOf(state), bytes);
}

int ScriptLuaRaiseMemoryError(lua_State* state) {
    // The allocator refuses a block above the cap while a call runs, and Lua raises its memory error.
    lua_newuserdata(state, ScriptLuaBudgetOf(state).limits.bytes + 1);
    return luaL_error(state, "not enough memory");
}

void ScriptLuaKeep(lua_State* state, CScriptLuaKept& kept, std::size_t bytes) {
    if (!ScriptLuaHasRoom(state, bytes)) throw CScriptLuaRefused("not enough memory");
    kept.Add(ScriptLuaBudgetOf(state), bytes);
}

bool ScriptLuaTextFits(lua_State* state, std::size_t length, const char* who) {
    if (length <= kScriptLuaTextLimit) return true;
    lua_pushfstring(state, "%s: a text of %d bytes is longer than the %d a script may hand over", who,
                    int(length > 0x7fffffff ? 0x7fffffff : length), int(kScriptLuaTextLimit));
    return false;
}

std::string ScriptLuaTakeText(lua_State* state, int index) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    if (length > kScriptLuaTextLimit)
        throw CScriptLuaRefused("a text of " + std::to_string(length) + " bytes is longer than the " +
                                std::to_string(kScriptLuaTextLimit) + " a script may hand over");
    ScriptLuaCountOutside(ScriptLuaBudgetOf(state), length / kScriptLuaBytesPerInstruction);
    return std::string(text, length);
}

bool CScriptLuaState::TryKeepForLife(std::size_t bytes) {
    if (!ScriptLuaBudgetHasRoom(m_Budget, bytes)) return false;
    m_Budget.kept += bytes;
    return true;
}

CScriptLuaKept::~CScriptLuaKept() {
    if (m_Budget) m_Budget->kept -= m_Bytes;
}

void CScriptLuaKept::Add(SScriptLuaBudget& budget, std::size_t bytes) {
    if (m_Budget && m_Budget != &budget) return;
    m_Budget = &budget;
    m_Bytes += bytes;
    budget.kept += bytes;
}

void CScriptLuaKept::GiveBack() {
    if (m_Budget) m_Budget->kept -= m_Bytes;
    m_Bytes = 0;
}

bool CScriptLuaKept::TryAdd(std::size_t bytes) {
    if (!m_Budget) return true;
    if (!ScriptLuaBudgetHasRoom(*m_Budget, bytes)) return false;
    Add(*m_Budget, bytes);
    return true;
}

void* ScriptLuaAllocate(void* budgetPointer, void* block, std::size_t oldSize, std::size_t newSize) {
    SScriptLuaBudget& budget = *static_cast<SScriptLuaBudget*>(budgetPointer);
    const std::size_t old = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        budget.used -= old;
        return nullptr;
    }
    // The cap holds while a call runs, which is always protected; the host's own stack operations between
    // calls are not, and a refusal there would end the process.
    lua_Debug running;
    if (newSize > old && budget.state && lua_getstack(budget.state, 0, &running) &&
        !ScriptLuaAllocationFits(budget, newSize - old))
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown) {
        budget.used = budget.used - old + newSize;
        if (newSize > old) ScriptLuaCountOutside(budget, (newSize - old) / kScriptLuaBytesPerInstruction);
    }
    return grown;
}

void ScriptLuaInstallBudget(lua_State* state) {
    lua_sethook(state, &ScriptLuaBudgetHook, LUA_MASKCALL | LUA_MASKCOUNT, kScriptLuaHookInterval);
}

void ScriptLuaOpenSandbox(lua_State* state) {
    ScriptLuaWrapGlobal(state, "load", &ScriptLuaLoadText);
    lua_getglobal(state, "loadstring");
    const bool hasLoadString = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (hasLoadString) ScriptLuaWrapGlobal(state, "loadstring", &ScriptLuaLoadText);
    ScriptLuaWrapGlobal(state, "setmetatable", &ScriptLuaSetMetatable);
    ScriptLuaWrapGlobal(state, "getmetatable", &ScriptLuaGetMetatable);
    lua_register(state, "xpcall", &ScriptLuaXpcall);
    lua_getglobal(state, LUA_STRLIBNAME);
    lua_getfield(state, -1, "rep");
    lua_pushcclosure(state, &ScriptLuaRep, 1);
    lua_setfield(state, -2, "rep");
    lua_getfield(state, -1, "find");
    lua_pushcclosure(state, &ScriptLuaFind, 1);
    lua_setfield(state, -2, "find");
    lua_pushcfunction(state, &ScriptLuaByte);
    lua_setfield(state, -2, "byte");
    lua_pop(state, 1);
    ScriptLuaChargeTableWork(state);
}

void ScriptLuaOpenScriptLibraries(lua_State* state) {
    ScriptLuaOpenPart(state, LUA_DBLIBNAME, &luaopen_debug, {"traceback"});
    ScriptLuaOpenPart(state, LUA_OSLIBNAME, &luaopen_os, {"clock", "date", "difftime", "time"});
}
