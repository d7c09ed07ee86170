#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Complete: the condition argument's holder is destroyed wherever a constructor row is made.
#include "ScriptCondition.h"

struct lua_State;

// The kinds of constructor arguments a script class takes from Lua. Matching is exact: a text takes only a Lua
// string, a condition only an object of a condition class, every other kind only a Lua number; nil matches
// nothing.
enum class EScriptLuaArg : std::uint8_t { Text, Integer, Byte, Word, Float, Condition };

// Lua numbers to the native fields: truncated toward zero, then the low 32, 8 or 16 bits of the integer kept.
// NaN and the infinities give 0; defined for every double (a plain cast is not beyond the target's range).
// Floats beyond single precision saturate to an infinity.
std::int32_t ScriptLuaToInteger(double value);
std::uint8_t ScriptLuaToByte(double value);
std::uint16_t ScriptLuaToWord(double value);
float ScriptLuaToFloat(double value);

// The argument at `index`, whose Lua type has been checked.
std::string ScriptLuaArgText(lua_State* state, int index);
double ScriptLuaArgNumber(lua_State* state, int index);
// The condition object at `index` (matched), taken over from Lua: the Lua object no longer owns it.
std::unique_ptr<CScriptCondition> ScriptLuaArgTakeCondition(lua_State* state, int index);

template <EScriptLuaArg Kind>
struct TScriptLuaArgValue;
template <>
struct TScriptLuaArgValue<EScriptLuaArg::Text> {
    static std::string Get(lua_State* state, int index) { return ScriptLuaArgText(state, index); }
};
template <>
struct TScriptLuaArgValue<EScriptLuaArg::Integer> {
    static std::int32_t Get(lua_State* state, int index) { return ScriptLuaToInteger(ScriptLuaArgNumber(state, index)); }
};
template <>
struct TScriptLuaArgValue<EScriptLuaArg::Byte> {
    static std::uint8_t Get(lua_State* state, int index) { return ScriptLuaToByte(ScriptLuaArgNumber(state, index)); }
};
template <>
struct TScriptLuaArgValue<EScriptLuaArg::Word> {
    static std::uint16_t Get(lua_State* state, int index) { return ScriptLuaToWord(ScriptLuaArgNumber(state, index)); }
};
template <>
struct TScriptLuaArgValue<EScriptLuaArg::Condition> {
    static std::unique_ptr<CScriptCondition> Get(lua_State* state, int index) {
        return ScriptLuaArgTakeCondition(state, index);
    }
};
template <>
struct TScriptLuaArgValue<EScriptLuaArg::Float> {
    static float Get(lua_State* state, int index) { return ScriptLuaToFloat(ScriptLuaArgNumber(state, index)); }
};

// One constructor overload of a script class: its argument kinds and the maker that allocates the object from
// the Lua arguments starting at stack index `first` (their types already matched).
struct SScriptLuaOverload {
    std::vector<EScriptLuaArg> kinds;
    void* (*make)(lua_State* state, int first);
};

template <class T, EScriptLuaArg... Kinds, std::size_t... Index>
void* ScriptLuaMakeObject([[maybe_unused]] lua_State* state, [[maybe_unused]] int first,
                          std::index_sequence<Index...>) {
    return new T(TScriptLuaArgValue<Kinds>::Get(state, first + int(Index))...);
}

template <class T, EScriptLuaArg... Kinds>
void* ScriptLuaMakeFromArgs(lua_State* state, int first) {
    return ScriptLuaMakeObject<T, Kinds...>(state, first, std::index_sequence_for<decltype(Kinds)...>{});
}

// The overload T(Kinds...), e.g. ScriptLuaConstructor<CScriptActionTimeStampSet, Text, Text>().
template <class T, EScriptLuaArg... Kinds>
SScriptLuaOverload ScriptLuaConstructor() {
    return {{Kinds...}, &ScriptLuaMakeFromArgs<T, Kinds...>};
}
