#pragma once

// The table-driven binder of the script classes. Includes luabind: only the binder's own sources (the four
// registration groups) and tests include it, never a public header.

#include <lua.hpp>
#include <luabind/class.hpp>
#include <luabind/detail/inheritance.hpp>
#include <luabind/detail/instance_holder.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/scope.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "ScriptLuaConvert.h"
#include "ScriptLuaHost.h"

class CScriptAction;
class CScriptMain;
class CScriptState;
class CScriptStateMachine;
class CScriptTransition;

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
std::size_t ScriptLuaObjectBytes(const CScriptMain& host);

// An object Lua owns goes when Lua collects it; a host Lua made not in the middle of its own step
// (CScriptMain::DeleteCollected).
template <class T>
void ScriptLuaDeleteCollected(T* object) {
    delete object;
}
void ScriptLuaDeleteCollected(CScriptMain* host);

// The class id no bound class has: asked for it, a holder of ours answers (the freshness test of __init).
struct SScriptLuaHolderTag {};
inline luabind::detail::class_id ScriptLuaHolderId() {
    return luabind::detail::registered_class<SScriptLuaHolderTag>::id;
}

// What every Lua object of a script class holds: the object, owned while Lua owns it (until a transition or
// a composite takes it over: release), and the object's life cell. Once the host has deleted the object the
// handle reads as no object, so the bound functions refuse it with a Lua error instead of reaching freed
// memory. Small enough for luabind's buffer inside the Lua object, so it counts against the memory cap.
template <class T>
class TScriptLuaHolder final : public luabind::detail::instance_holder {
public:
    TScriptLuaHolder(T* object, bool owned)
        : instance_holder(false),
          m_Owned(owned),
          m_Object(object),
          m_Cell(object->LifeForScripts().Share()) {}
    ~TScriptLuaHolder() override {
        if (m_Owned && m_Cell->alive) ScriptLuaDeleteCollected(m_Object);
        CScriptLuaLife::Drop(m_Cell);
    }
    TScriptLuaHolder(const TScriptLuaHolder&) = delete;
    TScriptLuaHolder& operator=(const TScriptLuaHolder&) = delete;

    std::pair<void*, int> get(const luabind::detail::cast_graph& casts,
                              luabind::detail::class_id target) const override {
        if (target == ScriptLuaHolderId()) return {const_cast<TScriptLuaHolder*>(this), 0};
        if (!m_Cell->alive) return {nullptr, 0};
        const luabind::detail::class_id id = luabind::detail::registered_class<T>::id;
        return casts.cast(m_Object, id, target, id, m_Object);
    }
    void release() override { m_Owned = false; }

private:
    bool m_Owned;
    T* m_Object;
    CScriptLuaLife::SCell* m_Cell;
};

// Gives the Lua object `self` (an instance without an object yet) a holder of `object`.
template <class T>
void ScriptLuaHold(luabind::detail::object_rep* self, T* object, bool owned) {
    using Holder = TScriptLuaHolder<T>;
    static_assert(sizeof(Holder) <= 32, "the holder must fit luabind's buffer inside the Lua object");
    self->set_instance(new (self->allocate(sizeof(Holder))) Holder(object, owned));
}

// Pushes a Lua object of T's class for an object the host owns (nil for none). Raises Lua's memory error
// when the Lua object cannot be made.
template <class T>
void ScriptLuaPushHandle(lua_State* state, T* object) {
    namespace lbd = luabind::detail;
    if (!object) {
        lua_pushnil(state);
        return;
    }
    lua_rawgetp(state, LUA_REGISTRYINDEX, &lbd::class_map_tag);
    const auto& classes = *static_cast<const lbd::class_map*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    ScriptLuaHold(lbd::push_new_instance(state, classes.get(lbd::registered_class<T>::id)), object, false);
}

// A bound function's result that Lua gets as a handle of T's class (see ScriptLuaPushHandle).
template <class T>
struct TScriptLuaHandle {
    T* object = nullptr;
};

namespace luabind {
template <class T>
struct default_converter<TScriptLuaHandle<T>> : native_converter_base<TScriptLuaHandle<T>> {
    static int compute_score(lua_State*, int) { return -1; }
    TScriptLuaHandle<T> from(lua_State*, int) { return {}; }
    void to(lua_State* state, const TScriptLuaHandle<T>& handle) {
        ScriptLuaPushHandle(state, handle.object);
    }
};
}  // namespace luabind

// The object a bound function got through a handle, for a call made from `lua`. A handle whose object the
// host deleted (or nil) is a Lua error ("the state machine no longer exists" and the like) before anything
// changes, and so is every call once `lua` has begun to close ("the script state is closing"): the state's
// last finalisers reach no host, not even one the script made, and get nothing back (a handle made in a
// closing state is never finalised, so what it holds would outlive the state).
const char* ScriptLuaGoneText(const CScriptMain*);
const char* ScriptLuaGoneText(const CScriptStateMachine*);
const char* ScriptLuaGoneText(const CScriptState*);
const char* ScriptLuaGoneText(const CScriptTransition*);
const char* ScriptLuaGoneText(const CScriptAction*);
const char* ScriptLuaGoneText(const CScriptCondition*);
template <class T>
T& ScriptLuaLive(lua_State* lua, T* object) {
    if (!object) throw CScriptLuaRefused(ScriptLuaGoneText(object));
    if (ScriptLuaBudgetOf(lua).closing) throw CScriptLuaRefused("the script state is closing");
    return *object;
}

// Takes the object of the Lua argument at `index` over from Lua (its Lua object no longer deletes it).
void ScriptLuaTakeOver(lua_State* state, int index);

// What luabind's own constructors do: the instance owns the object. The object counts what it keeps against
// the state's cap, and making it costs those bytes as instructions. An object larger than the room left (a
// host, whose size shows once it is made) goes again: CScriptLuaRefused("not enough memory").
template <class T>
void ScriptLuaAdopt(lua_State* state, void* object, std::size_t textBytes) {
    namespace lbd = luabind::detail;
    std::unique_ptr<T> instance(static_cast<T*>(object));
    const std::size_t bytes = ScriptLuaObjectBytes(*instance) + textBytes;
    if (!ScriptLuaHasRoom(state, bytes)) throw CScriptLuaRefused("not enough memory");
    instance->KeptForScripts().Add(ScriptLuaBudgetOf(state), bytes);
    ScriptLuaCountWork(state, bytes / 8);
    ScriptLuaHold(static_cast<lbd::object_rep*>(lua_touserdata(state, 1)), instance.release(), true);
}

// A row of class T bound with base `Base`; `declare` replaces the plain declaration where the class has methods.
template <class T, class Base>
SScriptLuaClassRow ScriptLuaClass(const char* luaName, std::vector<SScriptLuaOverload> overloads,
                                  std::vector<std::pair<const char*, int>> constants = {},
                                  luabind::scope (*declare)(const SScriptLuaClassRow&) = &ScriptLuaDeclare<T, Base>) {
    return {luaName, declare, &ScriptLuaAdopt<T>, std::move(overloads), std::move(constants)};
}

// Gives the bound class under the global `luaName` a plain raising metamethod for each arithmetic, length,
// order, concatenation and call operator it does not define.
void ScriptLuaRefuseOperators(lua_State* state, const char* luaName);

// Registers the rows into the state's globals, class by class in order. Throws std::logic_error when a row's
// name is already a global (another row, a class of the package's own registration, anything). The rows must
// outlive the state: the constructors refer to them.
void ScriptLuaCommitGroup(lua_State* state, const std::vector<SScriptLuaClassRow>& rows);

// The row that the global `luaName` was committed from; null when that global is no class of a group.
const SScriptLuaClassRow* ScriptLuaClassRowOf(lua_State* state, const char* luaName);
