#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include <lua.hpp>

#include "ScriptLuaHost.h"

// The table library works inside one C call: inserting at the front of a long table, sorting it, joining or
// unpacking it, or taking its raw length, runs no instruction the budget counts. Each function here pays
// before it works, one instruction per element it moves, compares, joins, pushes or visits, and a comparison
// of two texts pays for the bytes it may read. Their results and messages are the library's. Lua unwinds with
// longjmp: nothing here has a destructor.

namespace {

constexpr std::uint64_t kScriptLuaBytesPerCompare = 8;

// The elements of [first, last], 0 when empty.
std::uint64_t ScriptLuaSpan(lua_Integer first, lua_Integer last) {
    return last < first ? 0 : std::uint64_t(last) - std::uint64_t(first) + 1;
}

// A sum the library makes of a length in an int, as Lua's build makes it: past INT_MAX it wraps around (so a
// length of INT_MAX has INT_MIN as its end, which refuses every position at once).
lua_Integer ScriptLuaLibraryInt(lua_Integer value) {
    return int(std::uint32_t(std::uint64_t(value)));
}

// Lua 5.2's table (lobject.h) begins with the collector's link, its type and mark bytes, its flags and the
// size of its node part, then the size of its array part, which the API does not tell and by which `#`
// searches differently.
constexpr std::size_t kScriptLuaArraySizeOffset = sizeof(void*) + 4;

int ScriptLuaArraySize(lua_State* state, int index) {
    int size = 0;
    std::memcpy(&size, static_cast<const char*>(lua_topointer(state, index)) + kScriptLuaArraySizeOffset,
                sizeof size);
    return size;
}

// Whether the tables of the linked Lua are laid out so: tables made with array parts of known sizes are read
// back once, at the first state's opening.
bool ScriptLuaArraySizeKnown(lua_State* state) {
    static const bool known = [state] {
        for (int size : {0, 1, 3, 17, 1000}) {
            lua_createtable(state, size, 1);
            const bool same = ScriptLuaArraySize(state, -1) == size;
            lua_pop(state, 1);
            if (!same) return false;
        }
        return true;
    }();
    return known;
}

bool ScriptLuaIsEmpty(lua_State* state, int table, std::uint64_t key) {
    lua_rawgeti(state, table, int(key));
    const bool empty = lua_isnil(state, -1);
    lua_pop(state, 1);
    return empty;
}

// The elements Lua 5.2's border search (`#` without __len) of the table at `table`, whose answer was
// `length`, reads beyond a few: none while it halves a range (in the array part when its last slot is empty,
// else between the array's end and a key it finds empty by doubling), but when the doubling passes INT_MAX
// (a table built so), a scan from 1 of `length` + 1 elements. Without the array's size the scan is assumed.
std::uint64_t ScriptLuaBorderScan(lua_State* state, int table, int length) {
    const std::uint64_t scan = std::uint64_t(std::max(length, 0)) + 1;
    if (!ScriptLuaArraySizeKnown(state)) return scan;
    const int arraySize = ScriptLuaArraySize(state, table);
    if (arraySize > 0 && ScriptLuaIsEmpty(state, table, std::uint64_t(arraySize))) return 0;
    for (std::uint64_t probe = std::uint64_t(std::max(arraySize, 0)) + 1; probe <= std::uint64_t(INT_MAX);
         probe *= 2) {
        if (ScriptLuaIsEmpty(state, table, probe)) return 0;
    }
    return scan;
}

// table.insert(t, [pos,] v): the elements from pos on move up one.
int ScriptLuaTableInsert(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    const lua_Integer end =
        ScriptLuaLibraryInt(lua_Integer(ScriptLuaTableLength(state, 1)) + 1);  // the first empty element
    lua_Integer position = end;
    switch (lua_gettop(state)) {
        case 2:
            break;
        case 3:
            position = luaL_checkint(state, 2);
            luaL_argcheck(state, 1 <= position && position <= end, 2, "position out of bounds");
            ScriptLuaCharge(state, ScriptLuaSpan(position + 1, end));
            for (lua_Integer i = end; i > position; --i) {
                lua_rawgeti(state, 1, int(i - 1));
                lua_rawseti(state, 1, int(i));
            }
            break;
        default:
            return luaL_error(state, "wrong number of arguments to " LUA_QL("insert"));
    }
    lua_rawseti(state, 1, int(position));
    return 0;
}

// table.remove(t [, pos]): the elements after pos move down one.
int ScriptLuaTableRemove(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    const lua_Integer size = ScriptLuaTableLength(state, 1);
    lua_Integer position = luaL_optint(state, 2, int(size));
    if (position != size)
        luaL_argcheck(state, 1 <= position && position <= ScriptLuaLibraryInt(size + 1), 1,
                      "position out of bounds");
    ScriptLuaCharge(state, ScriptLuaSpan(position + 1, size));
    lua_rawgeti(state, 1, int(position));
    for (; position < size; ++position) {
        lua_rawgeti(state, 1, int(position + 1));
        lua_rawseti(state, 1, int(position));
    }
    lua_pushnil(state);
    lua_rawseti(state, 1, int(position));
    return 1;
}

// table.maxn(t): every key is visited.
int ScriptLuaTableMaxn(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    lua_Number largest = 0;
    lua_pushnil(state);
    while (lua_next(state, 1)) {
        ScriptLuaCharge(state, 1);
        lua_pop(state, 1);
        if (lua_type(state, -1) == LUA_TNUMBER) largest = std::max(largest, lua_tonumber(state, -1));
    }
    lua_pushnumber(state, largest);
    return 1;
}

// The range [first, last] of the table at 1 from the arguments at `at` and `at` + 1 (the length when the last
// is absent), read as the library reads it.
void ScriptLuaRangeOf(lua_State* state, int at, lua_Integer& first, lua_Integer& last) {
    luaL_checktype(state, 1, LUA_TTABLE);
    first = luaL_optint(state, at, 1);
    last = lua_isnoneornil(state, at + 1) ? lua_Integer(ScriptLuaTableLength(state, 1))
                                          : lua_Integer(luaL_checkint(state, at + 1));
}

// table.concat(t [, sep [, i [, j]]]): each element joined is paid for as it is read.
int ScriptLuaTableConcat(lua_State* state) {
    std::size_t separatorLength = 0;
    const char* separator = luaL_optlstring(state, 2, "", &separatorLength);
    lua_Integer i = 0, last = 0;
    ScriptLuaRangeOf(state, 3, i, last);
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    for (; i <= last; ++i) {
        ScriptLuaCharge(state, 1);
        lua_rawgeti(state, 1, int(i));
        if (!lua_isstring(state, -1))
            return luaL_error(state, "invalid value (%s) at index %d in table for " LUA_QL("concat"),
                              luaL_typename(state, -1), int(i));
        luaL_addvalue(&buffer);
        if (i < last) luaL_addlstring(&buffer, separator, separatorLength);
    }
    luaL_pushresult(&buffer);
    return 1;
}

// table.unpack(t [, i [, j]]) and the global unpack: the elements pushed are paid for once they fit.
int ScriptLuaTableUnpack(lua_State* state) {
    lua_Integer i = 0, last = 0;
    ScriptLuaRangeOf(state, 2, i, last);
    if (i > last) return 0;
    const lua_Integer count = last - i + 1;
    if (count >= lua_Integer(INT_MAX) || !lua_checkstack(state, int(count)))
        return luaL_error(state, "too many results to unpack");
    ScriptLuaCharge(state, std::uint64_t(count));
    for (; i <= last; ++i) lua_rawgeti(state, 1, int(i));
    return int(count);
}

// One comparison of table.sort: whether the value at stack index a sorts before the one at b. Paid for first
// (two texts pay for the bytes `<` may read), then made by the comparator at 2 or by `<`.
bool ScriptLuaSortLess(lua_State* state, int a, int b) {
    std::size_t left = 0, right = 0;
    if (lua_type(state, a) == LUA_TSTRING && lua_type(state, b) == LUA_TSTRING) {
        lua_tolstring(state, a, &left);
        lua_tolstring(state, b, &right);
    }
    ScriptLuaCharge(state, 1 + std::min(left, right) / kScriptLuaBytesPerCompare);
    if (lua_isnil(state, 2)) return lua_compare(state, a, b, LUA_OPLT);
    lua_pushvalue(state, 2);
    lua_pushvalue(state, a - 1);  // -1: the function pushed above
    lua_pushvalue(state, b - 2);  // -2: the function and a
    lua_call(state, 2, 1);
    const bool less = lua_toboolean(state, -1);
    lua_pop(state, 1);
    return less;
}

void ScriptLuaSortSet2(lua_State* state, int i, int j) {
    lua_rawseti(state, 1, i);
    lua_rawseti(state, 1, j);
}

// The library's quicksort, step for step, so orders of equal elements and the refusal of an invalid order
// function stay as they were.
void ScriptLuaSortRange(lua_State* state, int l, int u) {
    while (l < u) {  // the larger part loops, the smaller one recurses
        // a[l], a[(l + u) / 2] and a[u] in order
        lua_rawgeti(state, 1, l);
        lua_rawgeti(state, 1, u);
        if (ScriptLuaSortLess(state, -1, -2))
            ScriptLuaSortSet2(state, l, u);
        else
            lua_pop(state, 2);
        if (u - l == 1) break;
        int i = l + (u - l) / 2;  // (l + u) / 2, which a length near INT_MAX overflows
        lua_rawgeti(state, 1, i);
        lua_rawgeti(state, 1, l);
        if (ScriptLuaSortLess(state, -2, -1)) {
            ScriptLuaSortSet2(state, i, l);
        } else {
            lua_pop(state, 1);
            lua_rawgeti(state, 1, u);
            if (ScriptLuaSortLess(state, -1, -2))
                ScriptLuaSortSet2(state, i, u);
            else
                lua_pop(state, 2);
        }
        if (u - l == 2) break;
        lua_rawgeti(state, 1, i);  // the pivot
        lua_pushvalue(state, -1);
        lua_rawgeti(state, 1, u - 1);
        ScriptLuaSortSet2(state, i, u - 1);
        // a[l] <= P == a[u - 1] <= a[u]: only l + 1 .. u - 2 remain
        i = l;
        int j = u - 1;
        for (;;) {
            while (lua_rawgeti(state, 1, ++i), ScriptLuaSortLess(state, -1, -2)) {
                if (i >= u) luaL_error(state, "invalid order function for sorting");
                lua_pop(state, 1);
            }
            while (lua_rawgeti(state, 1, --j), ScriptLuaSortLess(state, -3, -1)) {
                if (j <= l) luaL_error(state, "invalid order function for sorting");
                lua_pop(state, 1);
            }
            if (j < i) {
                lua_pop(state, 3);
                break;
            }
            ScriptLuaSortSet2(state, i, j);
        }
        lua_rawgeti(state, 1, u - 1);
        lua_rawgeti(state, 1, i);
        ScriptLuaSortSet2(state, u - 1, i);
        // a[l .. i - 1] <= a[i] == P <= a[i + 1 .. u]
        if (i - l < u - i) {
            j = l;
            i = i - 1;
            l = i + 2;
        } else {
            j = i + 1;
            i = u;
            u = j - 2;
        }
        ScriptLuaSortRange(state, j, i);
    }
}

// table.sort(t [, comp]): every comparison pays, whichever makes it. A comparator written in Lua pays for its
// instructions as well.
int ScriptLuaTableSort(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    const int count = ScriptLuaTableLength(state, 1);
    luaL_checkstack(state, 40, "");  // the recursion's depth stays below 40
    if (!lua_isnoneornil(state, 2)) luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_settop(state, 2);
    ScriptLuaSortRange(state, 1, count);
    return 0;
}

// rawlen(v), the base library's: a table's border without metamethods, its search paid for as the table
// functions pay for theirs.
int ScriptLuaRawLen(lua_State* state) {
    const int type = lua_type(state, 1);
    luaL_argcheck(state, type == LUA_TTABLE || type == LUA_TSTRING, 1, "table or string expected");
    lua_pushinteger(state, type == LUA_TTABLE ? lua_Integer(ScriptLuaTableLength(state, 1, true))
                                              : lua_Integer(lua_rawlen(state, 1)));
    return 1;
}

}  // namespace

int ScriptLuaTableLength(lua_State* state, int index, bool raw) {
    index = lua_absindex(state, index);
    if (!raw && luaL_getmetafield(state, index, "__len")) {
        // A __len written in Lua pays for its instructions. A C function works inside one call, unseen by the
        // budget: it pays for the border scan of the table it may make (rawlen as __len pays its own too).
        const bool native = lua_iscfunction(state, -1);
        lua_pop(state, 1);
        if (native) ScriptLuaCharge(state, ScriptLuaBorderScan(state, index, int(lua_rawlen(state, index))));
        return luaL_len(state, index);
    }
    const int length = raw ? int(lua_rawlen(state, index)) : luaL_len(state, index);
    ScriptLuaCharge(state, ScriptLuaBorderScan(state, index, length));
    return length;
}

void ScriptLuaChargeTableWork(lua_State* state) {
    ScriptLuaArraySizeKnown(state);
    lua_getglobal(state, LUA_TABLIBNAME);
    const luaL_Reg charged[] = {{"insert", &ScriptLuaTableInsert}, {"remove", &ScriptLuaTableRemove},
                                {"maxn", &ScriptLuaTableMaxn},     {"concat", &ScriptLuaTableConcat},
                                {"unpack", &ScriptLuaTableUnpack}, {"sort", &ScriptLuaTableSort}};
    for (const luaL_Reg& function : charged) {
        lua_pushcfunction(state, function.func);
        lua_setfield(state, -2, function.name);
    }
    // The global unpack of 5.1 is table.unpack.
    lua_getfield(state, -1, "unpack");
    lua_setglobal(state, "unpack");
    lua_pop(state, 1);
    lua_register(state, "rawlen", &ScriptLuaRawLen);
}
