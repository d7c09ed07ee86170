#include "ScriptLuaBinder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>

#include "ScriptCondition.h"

namespace {

// What an object of a script class costs at most besides its texts, checked before it is made (it then
// counts its own size).
constexpr std::size_t kScriptLuaObjectBytes = 1024;

const char* ScriptLuaKindName(EScriptLuaArg kind) {
    switch (kind) {
        case EScriptLuaArg::Text: return "string";
        case EScriptLuaArg::Condition: return "CScriptCondition";
        default: return "number";
    }
}

// The condition an argument holds, or null when it is no object of a condition class.
CScriptCondition* ScriptLuaConditionAt(lua_State* state, int index) {
    namespace lbd = luabind::detail;
    lbd::object_rep* object = lbd::get_instance(state, index);
    if (!object || object->is_const()) return nullptr;
    const std::pair<void*, int> found = object->get_instance(lbd::registered_class<CScriptCondition>::id);
    return found.second < 0 ? nullptr : static_cast<CScriptCondition*>(found.first);
}

bool ScriptLuaMatches(lua_State* state, const SScriptLuaOverload& overload, int count) {
    if (int(overload.kinds.size()) != count) return false;
    for (int i = 0; i < count; ++i) {
        const EScriptLuaArg kind = overload.kinds[std::size_t(i)];
        if (kind == EScriptLuaArg::Condition) {
            if (!ScriptLuaConditionAt(state, i + 2)) return false;
            // One object cannot become two operands.
            for (int j = 0; j < i; ++j) {
                if (overload.kinds[std::size_t(j)] == EScriptLuaArg::Condition &&
                    ScriptLuaConditionAt(state, j + 2) == ScriptLuaConditionAt(state, i + 2))
                    return false;
            }
            continue;
        }
        const int wanted = kind == EScriptLuaArg::Text ? LUA_TSTRING : LUA_TNUMBER;
        if (lua_type(state, i + 2) != wanted) return false;
    }
    return true;
}

// "No matching overload found for C(number, nil); candidates: C(string) C(string, string)" on the stack top.
void ScriptLuaPushNoMatch(lua_State* state, const SScriptLuaClassRow& row, int count) {
    luaL_Buffer text;
    luaL_buffinit(state, &text);
    luaL_addstring(&text, "No matching overload found for ");
    luaL_addstring(&text, row.luaName);
    luaL_addchar(&text, '(');
    for (int i = 0; i < count; ++i) {
        if (i > 0) luaL_addstring(&text, ", ");
        luaL_addstring(&text, luaL_typename(state, i + 2));
    }
    luaL_addstring(&text, "); candidates:");
    if (row.overloads.empty()) luaL_addstring(&text, " none");
    for (const SScriptLuaOverload& overload : row.overloads) {
        luaL_addchar(&text, ' ');
        luaL_addstring(&text, row.luaName);
        luaL_addchar(&text, '(');
        for (std::size_t i = 0; i < overload.kinds.size(); ++i) {
            if (i > 0) luaL_addstring(&text, ", ");
            luaL_addstring(&text, ScriptLuaKindName(overload.kinds[i]));
        }
        luaL_addchar(&text, ')');
    }
    luaL_pushresult(&text);
}

bool ScriptLuaDerivesFrom(const luabind::detail::class_rep* derived, const luabind::detail::class_rep* base) {
    if (derived == base) return true;
    for (const luabind::detail::class_rep* direct : derived->bases()) {
        if (ScriptLuaDerivesFrom(direct, base)) return true;
    }
    return false;
}

// Whether argument 1 is what luabind's constructor call hands `__init`: a Lua object of the class (upvalue 2)
// or of a Lua class derived from it, holding no object yet. Anything else (a table, a class, a made object,
// the host) would be overwritten as if it were new.
bool ScriptLuaIsFreshInstance(lua_State* state) {
    namespace lbd = luabind::detail;
    lbd::object_rep* self = lbd::get_instance(state, 1);
    if (!self || self->get_instance(ScriptLuaHolderId()).second >= 0) return false;
    const auto* wanted = static_cast<const lbd::class_rep*>(lua_touserdata(state, lua_upvalueindex(2)));
    return ScriptLuaDerivesFrom(self->crep(), wanted);
}

// `__init` of every bound class: luabind calls it with the new instance and the script's arguments.
int ScriptLuaInit(lua_State* state) {
    const auto* row = static_cast<const SScriptLuaClassRow*>(lua_touserdata(state, lua_upvalueindex(1)));
    if (!ScriptLuaIsFreshInstance(state))
        return luaL_error(state, "%s.__init: argument 1 is no new %s object", row->luaName, row->luaName);
    const int count = lua_gettop(state) - 1;
    const SScriptLuaOverload* chosen = nullptr;
    for (const SScriptLuaOverload& overload : row->overloads) {
        if (ScriptLuaMatches(state, overload, count)) {
            chosen = &overload;
            break;
        }
    }
    if (!chosen) {
        ScriptLuaPushNoMatch(state, *row, count);
        return lua_error(state);
    }
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < chosen->kinds.size(); ++i) {
        if (chosen->kinds[i] == EScriptLuaArg::Condition && ScriptLuaConditionAt(state, int(i) + 2)->IsAdopted())
            return luaL_error(state, "%s: argument %d is a condition that has an owner already", row->luaName,
                              int(i) + 1);
        if (chosen->kinds[i] == EScriptLuaArg::Text) {
            const std::size_t length = lua_rawlen(state, int(i) + 2);
            if (!ScriptLuaTextFits(state, length, row->luaName)) return lua_error(state);
            textBytes += length;
        }
    }
    // The texts are copied (at least once) and kept with the object for as long as it lives.
    ScriptLuaCharge(state, textBytes / 8);
    if (!ScriptLuaHasRoom(state, kScriptLuaObjectBytes + textBytes)) return ScriptLuaRaiseMemoryError(state);
    // Lua unwinds with longjmp: nothing with a destructor may be alive when the error is raised.
    bool failed = false, refused = false;
    const std::size_t keptBefore = ScriptLuaBudgetOf(state).kept;
    try {
        row->adopt(state, chosen->make(state, 2), textBytes);
    } catch (const CScriptLuaRefused&) {
        refused = true;
    } catch (const std::exception&) {
        failed = true;
    }
    if (refused) return ScriptLuaRaiseMemoryError(state);
    if (failed) return luaL_error(state, "%s: construction failed", row->luaName);
    // Lua's collector sees only the small instance: told of the kept bytes, it collects (and so refunds)
    // discarded objects at the pace they are made.
    const std::size_t kept = ScriptLuaBudgetOf(state).kept - keptBefore;
    lua_gc(state, LUA_GCSTEP, int(std::min<std::size_t>(kept / 1024 + 1, 1 << 20)));
    return 0;
}

// An operator the class does not define: luabind's own refusal builds its text in a C++ string, which Lua's
// error (a longjmp) never frees.
int ScriptLuaNoOperator(lua_State* state) {
    return luaL_error(state, "%s has no operator %s", lua_tostring(state, lua_upvalueindex(1)),
                      lua_tostring(state, lua_upvalueindex(2)));
}

const char* const kScriptLuaOperators[] = {"__add", "__sub", "__mul", "__div", "__mod",    "__pow",
                                           "__unm", "__len", "__lt",  "__le",  "__concat", "__call"};

// For each operator the class at the stack top lacks, a plain raising metamethod named for `luaName` (a
// refusal a derived class took over from its base is named anew). With no name the refusals go instead:
// luabind derives a class by copying only what it lacks from the base, whose own operators must reach it.
void ScriptLuaSetRefusals(lua_State* state, const char* luaName) {
    auto* rep = static_cast<luabind::detail::class_rep*>(lua_touserdata(state, -1));
    rep->get_table(state);
    rep->get_default_table(state);
    for (int table : {-2, -1}) {
        for (const char* name : kScriptLuaOperators) {
            lua_getfield(state, table, name);
            const bool refusal = lua_tocfunction(state, -1) == &ScriptLuaNoOperator;
            const bool defined = !lua_isnil(state, -1) && !refusal;
            lua_pop(state, 1);
            if (defined || (!luaName && !refusal)) continue;
            if (luaName) {
                lua_pushstring(state, luaName);
                lua_pushstring(state, name);
                lua_pushcclosure(state, &ScriptLuaNoOperator, 2);
            } else {
                lua_pushnil(state);
            }
            lua_setfield(state, table - 1, name);
        }
    }
    lua_pop(state, 2);
}

// Whether the value at the stack top is a class: a userdata under the registry's class metatable `metatable`
// (luabind's for bound classes or for classes made at run time).
bool ScriptLuaIsClassAtTop(lua_State* state, int metatable) {
    bool isClass = false;
    if (lua_type(state, -1) == LUA_TUSERDATA && lua_getmetatable(state, -1)) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, metatable);
        isClass = lua_rawequal(state, -1, -2);
        lua_pop(state, 2);
    }
    return isClass;
}

bool ScriptLuaIsClosing(lua_State* state) {
    return ScriptLuaBudgetOf(state).closing;
}

int ScriptLuaRefuseWhileClosing(lua_State* state) {
    return luaL_error(state, "the script state is closing");
}

// Pushes the class luabind's function at `index` (what `class 'Name'` returns) derives: its upvalue 1, a
// class made at run time. Pushes nothing and returns false for anything else.
bool ScriptLuaPushClassOf(lua_State* state, int index) {
    if (!lua_tocfunction(state, index) || !lua_getupvalue(state, index, 1)) return false;
    const bool isClass =
        ScriptLuaIsClassAtTop(state, luabind::detail::class_registry::get_registry(state)->lua_class());
    if (!isClass) lua_pop(state, 1);
    return isClass;
}

const char* ScriptLuaClassName(lua_State* state) {
    return static_cast<const luabind::detail::class_rep*>(lua_touserdata(state, -1))->name();
}

// Calls the function a wrapper wraps (its upvalue 1) with the wrapper's arguments, leaving `results` results.
void ScriptLuaCallWrapped(lua_State* state, int results) {
    const int count = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, count, results);
}

// A Lua error inside luabind's class steps (the memory cap refusing a block) would unwind its C++ frames
// without their destructors, leaking what they built and leaving a class half made: each step starts only
// with room for several times what it takes (about 10 KB a class, 7 KB a derivation).
constexpr std::size_t kScriptLuaClassStepBytes = 64 * 1024;

// `class 'Name' (Base)`: luabind's second step, its upvalue 1.
int ScriptLuaDeriveClass(lua_State* state) {
    if (ScriptLuaIsClosing(state)) return ScriptLuaRefuseWhileClosing(state);
    if (!ScriptLuaHasRoom(state, kScriptLuaClassStepBytes)) return ScriptLuaRaiseMemoryError(state);
    const bool known = ScriptLuaPushClassOf(state, lua_upvalueindex(1));
    if (known) {
        ScriptLuaSetRefusals(state, nullptr);
        lua_pop(state, 1);
    }
    ScriptLuaCallWrapped(state, 0);
    if (known && ScriptLuaPushClassOf(state, lua_upvalueindex(1))) {
        ScriptLuaSetRefusals(state, ScriptLuaClassName(state));
        lua_pop(state, 1);
    }
    return 0;
}

// luabind's class keeps a pointer into the text of its name, not the text: a name built at run time (or one
// whose chunk is gone) would be collected under it. The registry keeps each class's name for as long as the
// class lives (a table with weak keys: the class -> the name at `name`), so the pointer stays good.
void ScriptLuaKeepClassName(lua_State* state, int name) {
    static const char kKey = 0;
    lua_rawgetp(state, LUA_REGISTRYINDEX, &kKey);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_createtable(state, 0, 1);
        lua_pushliteral(state, "k");
        lua_setfield(state, -2, "__mode");
        lua_setmetatable(state, -2);
        lua_pushvalue(state, -1);
        lua_rawsetp(state, LUA_REGISTRYINDEX, &kKey);
    }
    lua_pushvalue(state, -2);
    lua_pushvalue(state, name);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

// `class 'Name'`: luabind's first step (upvalue 1) makes the class and returns the second, which takes the
// bases; both leave the class with the refusals.
int ScriptLuaMakeClass(lua_State* state) {
    if (ScriptLuaIsClosing(state)) return ScriptLuaRefuseWhileClosing(state);
    if (!ScriptLuaHasRoom(state, kScriptLuaClassStepBytes)) return ScriptLuaRaiseMemoryError(state);
    // The name stays below the call, whose arguments are copies.
    const int count = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    for (int i = 1; i <= count; ++i) lua_pushvalue(state, i);
    lua_call(state, count, 1);
    if (ScriptLuaPushClassOf(state, -1)) {
        ScriptLuaKeepClassName(state, 1);
        ScriptLuaSetRefusals(state, ScriptLuaClassName(state));
        lua_pop(state, 1);
        lua_pushcclosure(state, &ScriptLuaDeriveClass, 1);
    }
    return 1;
}

// A collection step inside a finaliser at close would run the other finalisers under it.
int ScriptLuaCollect(lua_State* state) {
    if (ScriptLuaIsClosing(state)) return ScriptLuaRefuseWhileClosing(state);
    return ScriptLuaCallLibrary(state);
}

// `==` of two Lua objects of classes (Lua asks only when they are not the same object): the class's own __eq
// when it has one, as luabind looks it up, else false. luabind's own compares the objects they hold, and
// objects of classes a script makes hold none.
int ScriptLuaInstancesEqual(lua_State* state) {
    for (int operand : {1, 2}) {
        if (!luabind::detail::get_instance(state, operand)) continue;
        lua_pushliteral(state, "__eq");
        lua_gettable(state, operand);
        if (lua_isnil(state, -1)) {
            lua_pop(state, 1);
            continue;
        }
        lua_pushvalue(state, 1);
        lua_pushvalue(state, 2);
        lua_call(state, 2, 1);
        return 1;
    }
    lua_pushboolean(state, lua_rawequal(state, 1, 2));
    return 1;
}

}  // namespace

void ScriptLuaRefuseOperators(lua_State* state, const char* luaName) {
    lua_getglobal(state, luaName);
    ScriptLuaSetRefusals(state, luaName);
    lua_pop(state, 1);
}

void ScriptLuaOpenClasses(lua_State* state) {
    for (const auto& [name, function] :
         {std::pair{"class", &ScriptLuaMakeClass}, std::pair{"collectgarbage", &ScriptLuaCollect}}) {
        lua_getglobal(state, name);
        lua_pushcclosure(state, function, 1);
        lua_setglobal(state, name);
    }
    const luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(state);
    for (int metatable : {registry->cpp_instance(), registry->lua_instance()}) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, metatable);
        lua_pushcfunction(state, &ScriptLuaInstancesEqual);
        lua_setfield(state, -2, "__eq");
        lua_pop(state, 1);
    }
}

void ScriptLuaBeginClose(lua_State* state) {
    ScriptLuaBudgetOf(state).closing = true;
    const luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(state);
    for (int metatable : {registry->cpp_class(), registry->lua_class()}) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, metatable);
        for (const char* event : {"__call", "__index", "__newindex", "__tostring"}) {
            lua_pushstring(state, event);
            lua_pushcfunction(state, &ScriptLuaRefuseWhileClosing);
            lua_rawset(state, -3);
        }
        lua_pop(state, 1);
    }
}

std::unique_ptr<CScriptCondition> ScriptLuaArgTakeCondition(lua_State* state, int index) {
    std::unique_ptr<CScriptCondition> condition(ScriptLuaConditionAt(state, index));
    ScriptLuaTakeOver(state, index);
    condition->MarkAdopted();
    return condition;
}

void ScriptLuaTakeOver(lua_State* state, int index) {
    luabind::detail::get_instance(state, index)->release();
}

const char* ScriptLuaGoneText(const CScriptMain*) {
    return "the script host no longer exists";
}
const char* ScriptLuaGoneText(const CScriptStateMachine*) {
    return "the state machine no longer exists";
}
const char* ScriptLuaGoneText(const CScriptState*) {
    return "the state no longer exists";
}
const char* ScriptLuaGoneText(const CScriptTransition*) {
    return "the transition no longer exists";
}
const char* ScriptLuaGoneText(const CScriptAction*) {
    return "the action no longer exists";
}
const char* ScriptLuaGoneText(const CScriptCondition*) {
    return "the condition no longer exists";
}

void ScriptLuaAddConstants(luabind::detail::class_base& declaration, const SScriptLuaClassRow& row) {
    for (const auto& [name, value] : row.constants) declaration.add_static_constant(name, value);
}

void ScriptLuaCommitGroup(lua_State* state, const std::vector<SScriptLuaClassRow>& rows) {
    namespace lbd = luabind::detail;
    for (const SScriptLuaClassRow& row : rows) {
        lua_getglobal(state, row.luaName);
        const bool taken = !lua_isnil(state, -1);
        lua_pop(state, 1);
        if (taken) throw std::logic_error(std::string("Lua class name registered twice: ") + row.luaName);
        // One class per commit: luabind's `module(L)[a, b]` chains trip C++20's comma-subscript warning.
        luabind::module(state)[row.declare(row)];

        lua_getglobal(state, row.luaName);
        auto* rep = static_cast<lbd::class_rep*>(lua_touserdata(state, -1));
        // luabind looks constructors up as `__init` in the class's tables.
        rep->get_table(state);
        rep->get_default_table(state);
        for (int table : {-2, -1}) {
            lua_pushlightuserdata(state, const_cast<SScriptLuaClassRow*>(&row));
            lua_pushvalue(state, -4);
            lua_pushcclosure(state, &ScriptLuaInit, 2);
            lua_setfield(state, table - 1, "__init");
        }
        lua_pop(state, 3);
        ScriptLuaRefuseOperators(state, row.luaName);
    }
}

const SScriptLuaClassRow* ScriptLuaClassRowOf(lua_State* state, const char* luaName) {
    namespace lbd = luabind::detail;
    const SScriptLuaClassRow* row = nullptr;
    // Raw: a script's metatable on _G must not run outside a protected call.
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(state, luaName);
    lua_rawget(state, -2);
    lua_remove(state, -2);
    if (ScriptLuaIsClassAtTop(state, lbd::class_registry::get_registry(state)->cpp_class())) {
        static_cast<lbd::class_rep*>(lua_touserdata(state, -1))->get_table(state);
        lua_pushliteral(state, "__init");
        lua_rawget(state, -2);
        // Only the groups' constructors carry their row as upvalue.
        if (lua_tocfunction(state, -1) == &ScriptLuaInit && lua_getupvalue(state, -1, 1)) {
            row = static_cast<const SScriptLuaClassRow*>(lua_touserdata(state, -1));
            lua_pop(state, 1);
        }
        lua_pop(state, 2);
    }
    lua_pop(state, 1);
    return row;
}
