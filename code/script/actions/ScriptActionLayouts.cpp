/*
 * Implements the record layouts that script actions share. Each Save writes the base record, a
 * version byte and then the fields, and the loading constructor reads them in that same order, so
 * the two must change together. The Crc methods here feed the fields without the version byte.
 */
#include "ScriptActionLayouts.h"

#include "BaseStreamTextOutput.h"

CScriptActionNoFields::CScriptActionNoFields(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptAction(typeId, in) {
    // The value is not used, but the byte must be consumed or the next read would start one byte
    // early.
    std::uint8_t version = 0;
    in >> version;
}

void CScriptActionNoFields::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "()");
}

void CScriptActionNoFields::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The cast fixes the width at one byte; a plain 0 would be written as an int.
    out << std::uint8_t(0);
}

CScriptActionOneText::CScriptActionOneText(std::uint32_t typeId, CBaseStreamInput& in, std::uint8_t version)
    : CScriptAction(typeId, in), m_Version(version) {
    std::uint8_t loaded = 0;
    in >> loaded;
    // With version 1, a stored 0 means that no text follows and nothing more is read; a stored 1
    // is followed by the text.
    if (loaded >= version) in >> m_Text;
}

void CScriptActionOneText::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    out << m_Text;
}

void CScriptActionOneText::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Writes the version given by the class, not the one loaded, so an older record is saved again
    // in the newer layout.
    ScriptActionPut(out, m_Version, m_Text);
}

CScriptActionPlayerTag::CScriptActionPlayerTag(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptAction(typeId, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Player, m_Tag);
}

void CScriptActionPlayerTag::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", m_Player, "', Tag = '", m_Tag, "')");
}

void CScriptActionPlayerTag::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Player, m_Tag);
}

void CScriptActionPlayerTag::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Player, m_Tag);
}

CScriptActionTagTwoNumbers::CScriptActionTagTwoNumbers(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptAction(typeId, in) {
    std::uint8_t version = 0;
    // The widths read come from the members' types, so changing a type changes the record.
    ScriptActionGet(in, version, m_Tag, m_First, m_Second);
}

void CScriptActionTagTwoNumbers::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_First, m_Second);
}

void CScriptActionTagTwoNumbers::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Tag, m_First, m_Second);
}
