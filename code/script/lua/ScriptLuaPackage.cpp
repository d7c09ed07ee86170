#include "ScriptLuaPackage.h"

void CScriptLuaPackage::Register(lua_State* state) {
    RegisterConditions(state);
    RegisterActions1(state);
    RegisterActions2(state);
    RegisterActions3(state);
}
