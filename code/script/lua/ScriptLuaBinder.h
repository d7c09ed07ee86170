#pragma once

// The table-driven binder of the script classes. Includes luabind: only the binder's own sources (the four
// registration groups) and tests include it, never a public header.

#include <memory>
#include <utility>
#include <vector>

#include <lua.hpp>
#include <luabind/class.hpp>
#include <luabind/scope.hpp>

#include "ScriptLuaConvert.h"
#include "ScriptLuaHost.h"

// A text argument of a bound method: refused above kScriptLuaTextLimit before it is copied, its copy paid
// for as instructions (luabind turns the refusal into a Lua error).
struct SScriptLuaText {
    std::string text;
};

namespace luabind {
template <>
struct default_converter<SScriptLuaText> : native_converter_base<SScriptLuaText> {
    static int compute_score(lua_State* state, int index) { return lua_type(state, index) == LUA_TSTRING ? 0 : -1; }
    SScriptLuaText from(lua_State* state, int index) { return {ScriptLuaTakeText(state, index)}; }
    void to(lua_State* state, const SScriptLuaText& value) { lua_pushlstring(state, value.text.data(), value.text.size()); }
};
template <>
struct default_converter<const SScriptLuaText&> : default_converter<SScriptLuaText> {};
}  // namespace luabind

// One script class as Lua sees it: its global name, the luabind declaration (native class, binding base,
// methods), the constructor overloads and the integer constants read as fields of the class.
struct SScriptLuaClassRow {
    const char* luaName;
    // Declares the class (with its constants: ScriptLuaAddConstants) for luabind.
    luabind::scope (*declare)(const SScriptLuaClassRow& row);
    // Hands a made object over to the Lua instance at stack index 1 (the object being constructed); the
    // object keeps its size and `textBytes` counted for the scripts.
    void (*adopt)(lua_State* state, void* object, std::size_t textBytes);
    std::vector<SScriptLuaOverload> overloads;
    std::vector<std::pair<const char*, int>> constants;
};

void ScriptLuaAddConstants(luabind::detail::class_base& declaration, const SScriptLuaClassRow& row);

template <class T, class Base>
luabind::scope ScriptLuaDeclare(const SScriptLuaClassRow& row) {
    luabind::class_<T, luabind::bases<Base>> declaration(row.luaName);
    ScriptLuaAddConstants(declaration, row);
    return declaration;
}

// What an object made from Lua keeps besides its texts: its size; a host also its own Lua state.
template <class T>
std::size_t ScriptLuaObjectBytes(const T&) {
    return sizeof(T);
}
class CScriptMain;
std::size_t ScriptLuaObjectBytes(const CScriptMain& host);

// What luabind's own constructors do: the instance owns the object through a unique_ptr holder. The object
// counts what it keeps against the state's cap, and making it costs those bytes as instructions.
template <class T>
void ScriptLuaAdopt(lua_State* state, void* object, std::size_t textBytes) {
    namespace lbd = luabind::detail;
    std::unique_ptr<T> instance(static_cast<T*>(object));
    const std::size_t bytes = ScriptLuaObjectBytes(*instance) + textBytes;
    instance->KeptForScripts().Add(ScriptLuaBudgetOf(state), bytes);
    ScriptLuaCountWork(state, bytes / 8);
    lbd::object_rep* self = static_cast<lbd::object_rep*>(lua_touserdata(state, 1));
    using Holder = lbd::pointer_holder<std::unique_ptr<T>, T>;
    void* naked = instance.get();
    void* storage = self->allocate(sizeof(Holder));
    self->set_instance(new (storage) Holder(std::move(instance), lbd::registered_class<T>::id, naked));
}

// A row of class T bound with base `Base`; `declare` replaces the plain declaration where the class has methods.
template <class T, class Base>
SScriptLuaClassRow ScriptLuaClass(const char* luaName, std::vector<SScriptLuaOverload> overloads,
                                  std::vector<std::pair<const char*, int>> constants = {},
                                  luabind::scope (*declare)(const SScriptLuaClassRow&) = &ScriptLuaDeclare<T, Base>) {
    return {luaName, declare, &ScriptLuaAdopt<T>, std::move(overloads), std::move(constants)};
}

// Registers the rows into the state's globals, class by class in order. Throws std::logic_error when a row's
// name is already a global (another row, a class of the package's own registration, anything). The rows must
// outlive the state: the constructors refer to them.
void ScriptLuaCommitGroup(lua_State* state, const std::vector<SScriptLuaClassRow>& rows);

// The row that the global `luaName` was committed from; null when that global is no class of a group.
const SScriptLuaClassRow* ScriptLuaClassRowOf(lua_State* state, const char* luaName);
