/*
 * Describes and runs the script actions that steer a computer clan. The fields live in the shared
 * layout classes, which also save them and feed them to the checksum, so what remains here is
 * passing them on: each Execute makes one CGdCommandsScript call, and each description adds its
 * arguments to the type name written by the base.
 */
#include "ScriptActionsAi.h"

#include "GdCommandsScript.h"
#include "ScriptActionFields.h"

void CScriptActionAiClan::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Text, "')");
}

void CScriptActionActivateClan::Execute() {
    CGdCommandsScript::DoCmdScriptAiActivateClan(m_Text);
}

void CScriptActionAiDeActivateClan::Execute() {
    CGdCommandsScript::DoCmdScriptAiDeactivateClan(m_Text);
}

void CScriptActionAiClearEnemyList::Execute() {
    CGdCommandsScript::DoCmdScriptAiClearEnemyList(m_Text);
}

void CScriptActionAiFullTechtree::Execute() {
    CGdCommandsScript::DoCmdScriptAiFullTechtree(m_Text);
}

void CScriptActionAiEnemy::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Player, "', Enemy = '", m_Tag, "')");
}

void CScriptActionAiAddEnemy::Execute() {
    CGdCommandsScript::DoCmdScriptAiAddEnemy(m_Player, m_Tag);
}

void CScriptActionAiRemoveEnemy::Execute() {
    CGdCommandsScript::DoCmdScriptAiRemoveEnemy(m_Player, m_Tag);
}

void CScriptActionAiAddToTechtree::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Tag, "', Type = '", m_First, "'", ", Upgrade = '", m_Second,
                          "')");
}

// The numbers are stored signed but the command takes them unsigned, so a stored -1 arrives as
// 4294967295.
void CScriptActionAiAddToTechtree::Execute() {
    CGdCommandsScript::DoCmdScriptAiAddToTechtree(m_Tag, std::uint32_t(m_First), std::uint32_t(m_Second));
}

void CScriptActionAiSetClanParameterGeneric::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Tag, "', Parametertype = ", m_First, ", Value = ", m_Second,
                          ")");
}

void CScriptActionAiSetClanParameterGeneric::Execute() {
    CGdCommandsScript::DoCmdScriptAiSetClanParameter(m_Tag, std::uint32_t(m_First), std::uint32_t(m_Second));
}

void CScriptActionAiClanParameter::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Tag, "', Value = ", m_Value, ")");
}

// Serves all five fixed-parameter classes. m_Parameter comes from the constructor, not from the
// record: an action of type 70 holding the value 3 sends parameter 2 with value 3.
void CScriptActionAiClanParameter::Execute() {
    CGdCommandsScript::DoCmdScriptAiSetClanParameter(m_Tag, m_Parameter, std::uint32_t(m_Value));
}
