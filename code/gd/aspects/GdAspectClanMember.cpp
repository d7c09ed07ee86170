/*
 * Stores the group id and activity of a clan member and tells its listeners when the group
 * changes. SetGroupID is the path that notifies, while loading fills the fields directly. The
 * values go through the stream, but the listeners are only handed to the load and save link
 * objects, when there are any.
 */
#include "GdAspectClanMember.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdListenerLoadSaveLoad.h"

CGdAspectClanMember::CGdAspectClanMember(CGdEntity& figure) : CGdAspect(figure, TYPE_CLAN_MEMBER) {}

CGdAspectClanMember::CGdAspectClanMember(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_CLAN_MEMBER, in, mode, links) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error("CGdAspectClanMember::CGdAspectClanMember: save, unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: 1\n");
    }
    in >> m_GroupID >> m_Activity;
    // Matches the SaveLinks call in Save, which likewise comes after the fields.
    if (links) links->LoadSourceInfo(&m_Listeners, "CGdAspectClanMember::Constructor");
}

int CGdAspectClanMember::Trigger(uint32_t) {
    return 1;
}

void CGdAspectClanMember::SetGroupID(uint32_t groupId) {
    if (groupId == m_GroupID) return;
    // Stored before the listeners are told, so that GetGroupID gives them the new group. The old
    // id is not passed on.
    m_GroupID = groupId;
    m_Listeners.Notify([this](CGdAspectClanMemberListener& listener) { listener.OnGroupChanged(this); });
}

void CGdAspectClanMember::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    // The listeners stay out of the checksum.
    checksum << m_GroupID << m_Activity;
}

void CGdAspectClanMember::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    // The factory reads nothing past a map record's type.
    if (mode == 1) return;
    out << kVersion << m_GroupID << m_Activity;
    if (links) m_Listeners.SaveLinks(*links, "CGdAspectClanMember::Save");
}

void CGdAspectClanMember::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectClanMember #\n";
    CGdAspect::DebugDump(out);
    out << "GroupID : " << unsigned(m_GroupID) << "\n";
    // Printed as a character, so a value of 65 shows as A.
    out << "Activity : " << static_cast<char>(m_Activity) << "\n";
    out << "# \\AspectClanMember #\n";
}
