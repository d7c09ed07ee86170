#include "ScriptActionsCamera.h"
#include "ScriptActionsEffects.h"
#include "ScriptActionsTutorial.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"

// The third group of actions; each class's row comes with the class.
void CScriptLuaPackage::RegisterActions3(lua_State* state) {
    using enum EScriptLuaArg;
    static const std::vector<SScriptLuaClassRow> rows = {
        ScriptLuaClass<CScriptActionFadeIn, CScriptAction>("CScriptActionFadeIn",
                                                           {ScriptLuaConstructor<CScriptActionFadeIn>()}),
        ScriptLuaClass<CScriptActionMessageBox, CScriptAction>(
            "CScriptActionMessageBox", {ScriptLuaConstructor<CScriptActionMessageBox, Text, Text>()}),
        ScriptLuaClass<CScriptActionPlayBinkVideo, CScriptAction>(
            "CScriptActionPlayBinkVideo", {ScriptLuaConstructor<CScriptActionPlayBinkVideo, Text>()}),
        ScriptLuaClass<CScriptActionEndGame, CScriptAction>("CScriptActionEndGame",
                                                            {ScriptLuaConstructor<CScriptActionEndGame>()}),
        ScriptLuaClass<CScriptActionFOWCover, CScriptAction>(
            "CScriptActionFOWCover", {ScriptLuaConstructor<CScriptActionFOWCover, Integer>()}),
        ScriptLuaClass<CScriptActionSwitchMap, CScriptAction>(
            "CScriptActionSwitchMap", {ScriptLuaConstructor<CScriptActionSwitchMap, Text, Text, Text>()}),
        ScriptLuaClass<CScriptActionStopSound, CScriptAction>(
            "CScriptActionStopSound", {ScriptLuaConstructor<CScriptActionStopSound, Text>()}),
        ScriptLuaClass<CScriptActionStartSound, CScriptAction>(
            "CScriptActionStartSound",
            {ScriptLuaConstructor<CScriptActionStartSound, Text, Integer>(),
             ScriptLuaConstructor<CScriptActionStartSound, Text, Float, Float, Float, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptActionStartSound, Text, Float, Float, Float, Float, Float, Float, Float,
                                  Integer>()}),
        ScriptLuaClass<CScriptActionStopEffect, CScriptAction>(
            "CScriptActionStopEffect", {ScriptLuaConstructor<CScriptActionStopEffect, Text>()}),
        ScriptLuaClass<CScriptActionStartEffect, CScriptAction>(
            "CScriptActionStartEffect",
            {ScriptLuaConstructor<CScriptActionStartEffect, Text, Text>(),
             ScriptLuaConstructor<CScriptActionStartEffect, Text, Text, Integer>()}),
    };
    ScriptLuaCommitGroup(state, rows);
}
