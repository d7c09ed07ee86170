#include "ScriptAction.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"

namespace {
const char* ScriptActionBaseToString(const CScriptAction&) { return "ok"; }

luabind::scope ScriptActionBaseDeclare(const SScriptLuaClassRow& row) {
    return luabind::class_<CScriptAction>(row.luaName).def("__tostring", &ScriptActionBaseToString);
}
}  // namespace

// The action base first: every later action class is bound with it as base.
void CScriptLuaPackage::RegisterActions1(lua_State* state) {
    using enum EScriptLuaArg;
    static const std::vector<SScriptLuaClassRow> rows = {
        {"CScriptAction", &ScriptActionBaseDeclare, &ScriptLuaAdopt<CScriptAction>,
         {ScriptLuaConstructor<CScriptAction, Integer>()}, {}},
    };
    ScriptLuaCommitGroup(state, rows);
}
