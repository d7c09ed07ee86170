#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"

// The third group of actions; each class's row comes with the class.
void CScriptLuaPackage::RegisterActions3(lua_State* state) {
    static const std::vector<SScriptLuaClassRow> rows = {};
    ScriptLuaCommitGroup(state, rows);
}
