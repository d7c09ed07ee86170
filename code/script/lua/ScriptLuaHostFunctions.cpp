#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include <lua.hpp>

#include "BaseStreamException.h"
#include "FsFileInput.h"
#include "FsFileSystem.h"
#include "IFsPakFiles.h"
#include "OsFile.h"
#include "OsPath.h"
#include "ScriptLuaHost.h"

// Lua unwinds errors with longjmp: these functions raise only where no object with a destructor is alive.

namespace {

CScriptLuaState& ScriptLuaHostOf(lua_State* state) {
    return *static_cast<CScriptLuaState*>(lua_touserdata(state, lua_upvalueindex(1)));
}

enum class EScriptLuaLoad { Loaded, CompileFailed, Unreadable };

// Scripts read script files of the data only, whatever the form of the name (relative, rooted, with a drive
// or ".." segments): the file the name opens must be a regular file whose folder, found by its handle once
// the file is open, lies inside a data root (the working folder, the fallback folder) or a script folder of
// the host (the opened map's), or a file only the pak archives hold. The walk to it keeps to the data: a
// link that steps out is refused even where it would come back. The file is opened once, without waiting on
// a FIFO or starting a device, and the file checked is the file read: a link changed or a folder moved in
// between cannot lead elsewhere. A name that leads outside gets this answer whether or not anything is
// there, so a script learns nothing of the disk beyond the data.
constexpr const char* kScriptLuaOutside = "scripts read only files inside the data or the map's folder";

// What one look-up of a script file's name costs in instructions (its system calls), and each folder entry
// the look-up reads or component it walks beyond that (a folder listed to match a name's case).
constexpr std::uint64_t kScriptLuaFileLookupInstructions = 1000;
constexpr std::uint64_t kScriptLuaLookupWorkInstructions = 256;
// A name in the file access list besides its bytes (its set node and string).
constexpr std::size_t kScriptLuaRecordedNameBytes = 64;

// A script file open for reading: a disk file's handle, or an entry of the pak archives.
struct SScriptLuaFile {
    int handle = -1;
    bool packed = false;
};

void ScriptLuaClose(SScriptLuaFile& file) {
    if (file.handle >= 0) os::FileClose(file.handle);
    file.handle = -1;
}

// The folders scripts read from, known by what they are: the data roots (the working folder, the fallback
// folder) and the host's script folders. A map folder names a folder of its own, never the whole machine.
os::PathFence ScriptLuaDataFence(const CScriptLuaState& host) {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    os::PathFence fence;
    fence.AddRoot(os::CurrentDirectory());
    if (files.HasFallbackDirectory()) fence.AddRoot(files.GetFallbackDirectory());
    os::FolderId top, folderId;
    const bool topKnown = os::FolderIdOf("/", top);
    for (const std::string& folder : host.GetScriptFolders()) {
        if (os::FolderIdOf(folder, folderId) && !(topKnown && folderId == top)) fence.AddRoot(folder);
    }
    return fence;
}

// Opens what `name` names in the file input's order (its disk paths, then the pak archives). False, with
// `failure` set, when nothing opens or what opens may not be read. A place that leads outside the data ends
// the search, found or not; one holding no regular file (a folder, a FIFO) is passed over, as the file input
// passes over what it cannot open.
bool ScriptLuaOpenScriptFile(CScriptLuaState& host, const std::string& name, SScriptLuaFile& file,
                             char* failure, std::size_t size) {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    // The file access list (a diagnosis switch) keeps the names scripts use: each new one for good, counted
    // against the scripts' cap; past it names are not listed.
    if (files.IsRecordingFileAccess() && !files.HasRecordedFileAccess(name) &&
        host.TryKeepForLife(kScriptLuaRecordedNameBytes + name.size()))
        files.RecordFileAccess(name);
    std::string tried;
    bool refused = false;
    bool irregular = false;
    const os::PathFence fence = ScriptLuaDataFence(host);
    for (const std::string& diskPath : files.GetDiskPaths(name)) {
        std::string real;
        file.handle = os::FileOpenRegular(diskPath, real, &fence);
        if (file.handle >= 0) return true;
        const int why = os::LastError();
        // The walk stepped out of the data, or what it found (or missed) lies outside.
        if (why == EXDEV) {
            refused = true;
            break;
        }
        if (why == EINVAL)
            irregular = true;
        else
            tried = diskPath;
    }
    if (!refused && FsGetPakFiles().HasFile(name)) {
        file.packed = true;
        return true;
    }
    if (refused || irregular || tried.empty()) {
        std::snprintf(failure, size, "%s", kScriptLuaOutside);
    } else {
        std::snprintf(failure, size, "%s",
                      CFsException(7, tried, "Could not open file for read (" + tried + ")").what());
    }
    return false;
}

// The first `size` bytes of an open script file; throws CFsException when they cannot be read.
std::vector<char> ScriptLuaReadOpen(const SScriptLuaFile& file, const std::string& name, std::size_t size) {
    if (file.packed) {
        CFsFileInputPak in(name);
        std::vector<char> bytes(size);
        if (!bytes.empty()) in.Read(bytes.data(), std::uint32_t(bytes.size()));
        return bytes;
    }
    std::vector<char> bytes(size);
    if (os::FileRead(file.handle, bytes.data(), size) != std::int64_t(size))
        throw CFsException(1, name, "Could not read the whole file (" + name + ")");
    return bytes;
}

// The size of an open script file; throws CFsException when it cannot be read.
std::size_t ScriptLuaSizeOf(const SScriptLuaFile& file, const std::string& name) {
    if (file.packed) return CFsFileInputPak(name).GetSize();
    const std::int64_t length = os::FileLength(file.handle);
    if (length < 0) throw CFsException(1, name, "Could not read the whole file (" + name + ")");
    return std::size_t(length);
}

// Pushes the compiled chunk, the compiler's message, or "cannot read <name>: <reason>". A file larger than
// the memory cap is refused before it is read; the bytes read cost instructions like the bytes Lua allocates.
EScriptLuaLoad ScriptLuaLoadNamed(lua_State* state, const char* name, std::size_t length) {
    // Finding the file the name opens asks the disk about every folder on its way: each look-up is paid for,
    // and so is every folder entry it reads to match a name's case and every component it walks.
    ScriptLuaCharge(state, kScriptLuaFileLookupInstructions);
    const std::size_t cap = ScriptLuaBudgetOf(state).limits.bytes;
    char failure[512] = "";
    SScriptLuaFile file;
    std::size_t size = 0;
    // Lua unwinds with longjmp: the file is closed, and nothing with a destructor alive, wherever the script
    // may stop.
    if (length == 0 || std::strlen(name) != length)
        std::snprintf(failure, sizeof failure, "%s", kScriptLuaOutside);
    const std::uint64_t lookupWork = os::PathLookupWork();
    try {
        if (!*failure && ScriptLuaOpenScriptFile(ScriptLuaHostOf(state), name, file, failure, sizeof failure))
            size = ScriptLuaSizeOf(file, name);
    } catch (const std::exception& e) {
        std::snprintf(failure, sizeof failure, "%s", e.what());
    }
    ScriptLuaCountWork(state, (os::PathLookupWork() - lookupWork) * kScriptLuaLookupWorkInstructions);
    if (ScriptLuaBudgetSpent(state)) {
        ScriptLuaClose(file);
        ScriptLuaCharge(state, 0);
    }
    if (!*failure && size > cap)
        std::snprintf(failure, sizeof failure, "the file is larger than the %zu bytes a script may hold", cap);
    if (!*failure) {
        ScriptLuaCountWork(state, size / 8);
        if (ScriptLuaBudgetSpent(state)) {
            ScriptLuaClose(file);
            ScriptLuaCharge(state, 0);
        }
        int status = LUA_OK;
        try {
            const std::vector<char> bytes = ScriptLuaReadOpen(file, name, size);
            ScriptLuaClose(file);
            status = luaL_loadbufferx(state, bytes.data(), bytes.size(), name, "t");
        } catch (const std::exception& e) {
            std::snprintf(failure, sizeof failure, "%s", e.what());
        }
        if (!*failure) return status == LUA_OK ? EScriptLuaLoad::Loaded : EScriptLuaLoad::CompileFailed;
    }
    ScriptLuaClose(file);
    lua_pushfstring(state, "cannot read %s: %s", name, failure);
    return EScriptLuaLoad::Unreadable;
}

bool ScriptLuaNamedFunction(const char* nameWhat) {
    for (const char* kind : {"global", "local", "field", "method", "upvalue"})
        if (std::strcmp(nameWhat, kind) == 0) return true;
    return false;
}

// Levels 1..depth exist: found by doubling, then bisection (a stack overflow leaves very deep stacks).
int ScriptLuaStackDepth(lua_State* state) {
    lua_Debug ar;
    int known = 0, missing = 1;
    while (lua_getstack(state, missing, &ar)) {
        known = missing;
        missing *= 2;
    }
    while (missing - known > 1) {
        const int middle = known + (missing - known) / 2;
        (lua_getstack(state, middle, &ar) ? known : missing) = middle;
    }
    return known;
}

void ScriptLuaPushTraceEntry(lua_State* state, int level) {
    lua_Debug ar;
    lua_getstack(state, level, &ar);
    lua_getinfo(state, "Snl", &ar);
    lua_pushliteral(state, "\n--> ");
    if (ar.currentline > 0) lua_pushfstring(state, "line %d ", ar.currentline);
    const bool isLua = std::strcmp(ar.what, "Lua") == 0 || std::strcmp(ar.what, "main") == 0;
    if (*ar.namewhat != '\0' && ScriptLuaNamedFunction(ar.namewhat)) {
        lua_pushfstring(state, "in function '%s'", ar.name);
    } else if (std::strcmp(ar.what, "main") == 0) {
        lua_pushfstring(state, "in main chunk of \"%s\"", ar.source);
    } else if (std::strcmp(ar.what, "C") == 0) {
        lua_pushliteral(state, "<C function>");
        if (ar.name) lua_pushfstring(state, " '%s'", ar.name);
    } else if (std::strcmp(ar.what, "tail") == 0) {
        // Lua 5.2 keeps no frame for a tail call; the form stays for its layout's sake.
        lua_pushliteral(state, "<tail call>");
    } else {
        lua_pushfstring(state, "in local function at line %d", ar.linedefined);
    }
    if (isLua) {
        const char* lineEnd = std::strchr(ar.source, '\n');
        lua_pushliteral(state, " defined in \"");
        lua_pushlstring(state, ar.source, lineEnd ? std::size_t(lineEnd - ar.source) : std::strlen(ar.source));
        lua_pushliteral(state, "\"");
    }
}

}  // namespace

int ScriptLuaPrint(lua_State* state) {
    const int count = lua_gettop(state);
    luaL_checkstack(state, 2 * count + 2, "too many arguments to print");
    lua_getglobal(state, "tostring");
    const int toString = count + 1;
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(state, toString);
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        if (!lua_isstring(state, -1)) {
            lua_pushliteral(state, "`tostring' must return a string to `print'");
            return lua_error(state);
        }
        if (i < count) lua_pushliteral(state, "\t");
    }
    lua_pushliteral(state, "\n");
    lua_concat(state, lua_gettop(state) - toString);
    std::size_t length = 0;
    const char* line = lua_tolstring(state, -1, &length);
    SScriptLuaHostAccess::Print(ScriptLuaHostOf(state), std::string_view(line, length));
    return 0;
}

int ScriptLuaLoadFile(lua_State* state) {
    std::size_t length = 0;
    const char* name = luaL_checklstring(state, 1, &length);
    if (ScriptLuaLoadNamed(state, name, length) == EScriptLuaLoad::Loaded) return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

int ScriptLuaDoFile(lua_State* state) {
    std::size_t length = 0;
    const char* name = luaL_checklstring(state, 1, &length);
    const int top = lua_gettop(state);
    switch (ScriptLuaLoadNamed(state, name, length)) {
    case EScriptLuaLoad::Unreadable:
        // The error value is what was on top before: the file name.
        lua_settop(state, top);
        return lua_error(state);
    case EScriptLuaLoad::CompileFailed: return lua_error(state);
    case EScriptLuaLoad::Loaded: break;
    }
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - top;
}

int ScriptLuaAlert(lua_State* state) {
    std::size_t length = 0;
    const char* text;
    if (lua_type(state, 1) == LUA_TSTRING || lua_type(state, 1) == LUA_TNUMBER) {
        text = lua_tolstring(state, 1, &length);
    } else {
        // No text of its own: say what it was, so the stored text is never a stale one.
        text = lua_pushfstring(state, "(error object is a %s value)", luaL_typename(state, 1));
        length = std::strlen(text);
    }
    try {
        SScriptLuaHostAccess::SetLastError(ScriptLuaHostOf(state), text, length);
    } catch (const std::exception&) {
    }
    return 0;
}

int ScriptLuaTraceback(lua_State* state) {
    if (lua_gettop(state) == 0) {
        lua_pushliteral(state, "");
    } else if (!lua_isstring(state, 1)) {
        lua_settop(state, 1);
        return 1;
    } else {
        lua_settop(state, 1);
        lua_pushliteral(state, "\n");
    }
    lua_pushliteral(state, "\nstack traceback:");
    lua_concat(state, lua_gettop(state));
    // Levels 1 to 11; from 23 levels on, "..." and the last 10 only.
    const int depth = ScriptLuaStackDepth(state);
    const bool cut = depth >= 23;
    for (int level = 1; level <= depth; ++level) {
        if (cut && level == 12) {
            lua_pushliteral(state, "\n...");
            lua_concat(state, 2);
            level = depth - 10;
            continue;
        }
        ScriptLuaPushTraceEntry(state, level);
        lua_concat(state, lua_gettop(state));
    }
    return 1;
}
