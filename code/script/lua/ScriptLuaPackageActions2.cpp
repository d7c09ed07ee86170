#include "ScriptActionsCamera.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"

// The second group of actions; each class's row comes with the class.
void CScriptLuaPackage::RegisterActions2(lua_State* state) {
    using enum EScriptLuaArg;
    static const std::vector<SScriptLuaClassRow> rows = {
        ScriptLuaClass<CScriptActionThirdPersonFigureLookAtDirection, CScriptAction>(
            "CScriptActionThirdPersonFigureLookAtDirection",
            {ScriptLuaConstructor<CScriptActionThirdPersonFigureLookAtDirection, Text>()}),
        ScriptLuaClass<CScriptActionSetCamera, CScriptAction>(
            "CScriptActionSetCamera", {ScriptLuaConstructor<CScriptActionSetCamera, Text, Byte>()}),
        ScriptLuaClass<CScriptActionSetCurrentTake, CScriptAction>(
            "CScriptActionSetCurrentTake", {ScriptLuaConstructor<CScriptActionSetCurrentTake, Text>()}),
        ScriptLuaClass<CScriptActionCameraTrackEnd, CScriptAction>(
            "CScriptActionCameraTrackEnd", {ScriptLuaConstructor<CScriptActionCameraTrackEnd>()}),
        ScriptLuaClass<CScriptActionCameraTrackBegin, CScriptAction>(
            "CScriptActionCameraTrackBegin", {ScriptLuaConstructor<CScriptActionCameraTrackBegin>()}),
        ScriptLuaClass<CScriptActionAddCameraTake, CScriptAction>(
            "CScriptActionAddCameraTake",
            {ScriptLuaConstructor<CScriptActionAddCameraTake, Text, Text, Text>()}),
    };
    ScriptLuaCommitGroup(state, rows);
}
