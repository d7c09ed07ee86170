#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"

// The conditions; each class's row comes with the class.
void CScriptLuaPackage::RegisterConditions(lua_State* state) {
    static const std::vector<SScriptLuaClassRow> rows = {};
    ScriptLuaCommitGroup(state, rows);
}
