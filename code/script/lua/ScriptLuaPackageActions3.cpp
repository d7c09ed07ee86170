#include "ScriptActionsCamera.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"

// The third group of actions; each class's row comes with the class.
void CScriptLuaPackage::RegisterActions3(lua_State* state) {
    using enum EScriptLuaArg;
    static const std::vector<SScriptLuaClassRow> rows = {
        ScriptLuaClass<CScriptActionFadeIn, CScriptAction>("CScriptActionFadeIn",
                                                           {ScriptLuaConstructor<CScriptActionFadeIn>()}),
    };
    ScriptLuaCommitGroup(state, rows);
}
