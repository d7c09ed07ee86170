#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptLuaKept.h"

struct lua_State;
class CLuaPackage;

// Maps a status of the Lua 5.2 API to the script system's codes (CLuaException): run-time 1, file 2, syntax 3,
// memory 4, error handler 5; an error in a finaliser counts as a run-time error; 0 stays 0.
std::int32_t ScriptLuaStatusCode(int luaStatus);

// What a script may use. Each call from the host into Lua (a string, a file, a function called through
// luabind) gets the instruction budget anew; every 8 bytes Lua allocates, a script file reads or a text hands
// to the host count as one instruction, so work in the library's C functions (building strings) is paid for
// too, and string.rep pays its count. The memory cap holds for everything the state keeps and what the host
// keeps for its scripts (CScriptLuaKept). Past either, the script stops with a Lua error (memory: status 4,
// "not enough memory") and "ScriptLog.txt" says why.
struct SScriptLuaLimits {
    std::uint64_t instructions = 100'000'000;
    std::size_t bytes = std::size_t(128) << 20;
};

// The count against the limits, kept for the allocator and the hook (the allocator's user value).
struct SScriptLuaBudget {
    SScriptLuaLimits limits;
    lua_State* state = nullptr;
    std::uint64_t counted = 0;
    std::size_t used = 0;
    // What the host keeps for the state's scripts, outside Lua's own memory.
    std::size_t kept = 0;
    bool exhausted = false;
    bool memoryNoted = false;
    // The state is closing (its last finalisers run): classes, their constructors and the collector refuse.
    bool closing = false;
};

// The longest text a script may hand to the host (a name, a tag, dialog prose): longer ones are a Lua error.
// What the host keeps of a text counts against the memory cap and its copy is charged as work, so the bound
// only keeps a single copy sane.
inline constexpr std::size_t kScriptLuaTextLimit = std::size_t(1) << 20;

// The script system's one Lua interpreter. Opens base (with coroutines), math, string and table, luabind, the
// Lua 5.0 functions game scripts rely on, and the host's own print, loadfile, dofile, _ALERT and _TRACEBACK;
// require, io, os and debug are absent. load and loadstring compile text only, setmetatable refuses __gc,
// getmetatable hides the host objects' metatables, and xpcall's handler does not run once the budget is
// spent. Files are read through the file system (disk, then pak archives). One thread; never copied.
class CScriptLuaState {
public:
    // Receives each printed line (tab-joined values and a line feed). `context` is the host's opaque block.
    using PrintSink = void (*)(std::uint32_t userValue, void* context, std::string_view line);
    using HostFunction = int (*)(lua_State*);

    // Throws CLuaException(6, "Could not open lua state") when no state can be created.
    CScriptLuaState();
    ~CScriptLuaState();
    CScriptLuaState(const CScriptLuaState&) = delete;
    CScriptLuaState& operator=(const CScriptLuaState&) = delete;

    // Closes the Lua state now, so the script's last finalisers run while its caller is whole; from here on a
    // finaliser that uses a class (constructs, reads or writes one), defines one or asks for a collection
    // gets a Lua error. The counts stay for what the host still keeps (CScriptLuaKept); nothing may call
    // into the state again. The destructor closes a state still open.
    void Close();

    void RegisterPackage(CLuaPackage& package);
    // Sets the global `name` to a closure of `function` whose upvalue 1 is this host (light userdata).
    void RegisterFunction(const char* name, HostFunction function);
    // Runs `code` (its own text is the chunk name) under the host's traceback handler. Throws CLuaException
    // with the status and the last error text on failure; what the chunk returns stays on the Lua stack.
    void RunString(const std::string& code);
    // Runs a file read whole through the file system, its path as chunk name, without a traceback. A file
    // that cannot be opened throws CFsException; a failed load or run throws CLuaException.
    void RunFile(const std::string& path);
    // Calls the global `name` (looked up raw, so no metamethod runs outside the protected call) with the
    // texts as string arguments, under the traceback handler, dropping its results. A global that is no
    // function fails like any run-time error: CLuaException with the status and the last error text. The name
    // is never turned into Lua text.
    void CallGlobal(const std::string& name, const std::vector<std::string>& arguments);
    lua_State* GetLuaState() const { return m_State; }

    // None is installed by the system: printed text is dropped.
    void SetPrintSink(PrintSink sink, std::uint32_t userValue) {
        m_PrintSink = sink;
        m_PrintSinkUserValue = userValue;
    }
    void SetLimits(const SScriptLuaLimits& limits) { m_Budget.limits = limits; }
    const SScriptLuaLimits& GetLimits() const { return m_Budget.limits; }
    // The bytes Lua holds now.
    std::size_t GetMemoryInUse() const { return m_Budget.used; }
    // The bytes the host keeps for the scripts, counted against the same cap.
    std::size_t GetKeptForScripts() const { return m_Budget.kept; }
    // Counts `bytes` the host keeps for the scripts until the state closes.
    void KeepForLife(std::size_t bytes) { m_Budget.kept += bytes; }
    // The same when the cap has room for them (what the host keeps as actions run, outside a script's call);
    // false, counting nothing, when it has none ("ScriptLog.txt" notes the first refusal).
    bool TryKeepForLife(std::size_t bytes);
    // Gives back bytes counted so, once the host lets go of what they held.
    void GiveBack(std::size_t bytes) { m_Budget.kept -= bytes < m_Budget.kept ? bytes : m_Budget.kept; }

    // Folders besides the data roots whose files loadfile and dofile read: the opened map's folder.
    void SetScriptFolders(std::vector<std::string> folders) { m_ScriptFolders = std::move(folders); }
    const std::vector<std::string>& GetScriptFolders() const { return m_ScriptFolders; }

    // The text the host's _ALERT stored last (its first kScriptLuaTextLimit bytes and "..." when it is
    // longer); a successful run keeps it.
    const std::string& GetLastError() const { return m_LastError; }

private:
    friend struct SScriptLuaHostAccess;

    void ThrowOnFailure(int luaStatus);

    // The allocator's user value: the destructor closes the state before it goes.
    SScriptLuaBudget m_Budget;
    PrintSink m_PrintSink = nullptr;
    std::uint32_t m_PrintSinkUserValue = 0;
    struct SPrintContext {
        void* reserved = nullptr;
    } m_PrintContext;
    lua_State* m_State = nullptr;
    std::string m_LastError;
    int m_TracebackIndex = 0;
    std::vector<std::string> m_ScriptFolders;
};
