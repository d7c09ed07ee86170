/*
 * Implements the dialog actions, which take one of two routes. Setting, enabling and requesting
 * the start of a dialog go to CGdCommandsScript, while spoken lines, choices, showing the choices
 * and the request to end go to the script listeners through ScriptActionSend. No state is shared
 * between the actions: a choice names no dialog and ShowChoices passes no data, so what belongs
 * together follows from the order in which the script executes them.
 */
#include "ScriptActionsDialog.h"

#include "GdCommandsScript.h"
#include "ScriptMainListener.h"

void CScriptActionSetDialog::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Type = ", m_Value, ")");
}

void CScriptActionSetDialog::Execute() {
    // The value goes on unchanged as a type, whereas CScriptActionDialogEnable reduces the same
    // kind of field to a bool.
    CGdCommandsScript::DoCmdScriptSetDialog(m_Tag, m_Value);
}

CScriptActionSay::CScriptActionSay(std::string tag, std::string textTag, std::string text,
                                   std::uint32_t answerId, std::uint32_t colour)
    : CScriptAction(kType),
      m_Tag(std::move(tag)),
      m_TextTag(std::move(textTag)),
      m_Text(std::move(text)),
      m_AnswerId(answerId),
      m_Colour(colour) {}

// The number and the colour get values first because plain integers would otherwise be
// indeterminate until the read below fills them.
CScriptActionSay::CScriptActionSay(CBaseStreamInput& in)
    : CScriptAction(kType, in), m_AnswerId(0), m_Colour(kScriptActionWhite) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag, m_TextTag, m_Text, m_AnswerId, m_Colour);
}

void CScriptActionSay::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The text is shortened for the description alone; Execute, Crc and Save use it in full.
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', TextTag = '", m_TextTag, "', Text = '",
                          ScriptActionShortText(m_Text), "', AnswerID = ", m_AnswerId, ", Color = ", m_Colour,
                          ")");
}

void CScriptActionSay::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) {
        listener.Say(m_Tag, m_TextTag, m_Text, m_AnswerId, m_Colour);
    });
}

void CScriptActionSay::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // The same fields in the same order as Save, but without the version byte, so a new version
    // number alone would not change the CRC.
    ScriptActionPut(out, m_Tag, m_TextTag, m_Text, m_AnswerId, m_Colour);
}

void CScriptActionSay::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_TextTag, m_Text, m_AnswerId, m_Colour);
}

CScriptActionChoice::CScriptActionChoice(std::string textTag, std::string text, std::uint32_t answerId,
                                         std::uint32_t colour)
    : CScriptAction(kType),
      m_TextTag(std::move(textTag)),
      m_Text(std::move(text)),
      m_AnswerId(answerId),
      m_Colour(colour) {}

CScriptActionChoice::CScriptActionChoice(CBaseStreamInput& in)
    : CScriptAction(kType, in), m_AnswerId(0), m_Colour(kScriptActionWhite) {
    std::uint8_t version = 0;
    // The layout of CScriptActionSay without the leading tag, so the two kinds of record cannot be
    // read by each other's constructor.
    ScriptActionGet(in, version, m_TextTag, m_Text, m_AnswerId, m_Colour);
}

void CScriptActionChoice::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(TextTag = '", m_TextTag, "', Text = '", ScriptActionShortText(m_Text),
                          "', AnswerID = ", m_AnswerId, " Color = ", m_Colour, ")");
}

void CScriptActionChoice::Execute() {
    ScriptActionSend(
        [this](CScriptMainListener& listener) { listener.Choice(m_TextTag, m_Text, m_AnswerId, m_Colour); });
}

void CScriptActionChoice::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_TextTag, m_Text, m_AnswerId, m_Colour);
}

void CScriptActionChoice::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The version must go out as a single byte, because the load constructor reads it into a
    // std::uint8_t.
    ScriptActionPut(out, std::uint8_t(0), m_TextTag, m_Text, m_AnswerId, m_Colour);
}

void CScriptActionDialogRequestEnd::Execute() {
    // The end is announced to the listeners directly, unlike the begin below, which is issued as a
    // command with the same two fields.
    ScriptActionSend([this](CScriptMainListener& listener) { listener.DialogRequestEnd(m_Player, m_Tag); });
}

void CScriptActionRequestDialogBegin::Execute() {
    CGdCommandsScript::DoCmdScriptRequestDialogBegin(m_Player, m_Tag);
}

void CScriptActionShowChoices::Execute() {
    ScriptActionSend([](CScriptMainListener& listener) { listener.ShowChoices(); });
}

void CScriptActionDialogEnable::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', Enable = ", m_Value, ")");
}

void CScriptActionDialogEnable::Execute() {
    // Any value but 0 enables. The description shows the raw number, so a value of 5 is written as
    // 5 but carried out as true.
    CGdCommandsScript::DoCmdScriptDialogEnable(m_Tag, m_Value != 0);
}
