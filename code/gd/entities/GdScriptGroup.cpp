/*
 * Keeps a list of tags as one entity: tags come in through AddMember or from a record, and scripts
 * ask for them by exact comparison. Save and the stream constructor mirror each other field by
 * field, so a change to one needs the same change in the other and a new version number. Crc feeds
 * the same tags to a checksum, and DebugDump runs that feed to print its value.
 */
#include "GdScriptGroup.h"

#include <algorithm>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectNPCTag.h"
#include "GdTarget.h"

CGdScriptGroup::CGdScriptGroup(const std::string& name) : CGdEntity(CATEGORY_SCRIPT_GROUP, 0) {
    // The pointer is not kept here, because the aspect registers with the entity passed to it,
    // which then owns it.
    new CGdAspectNPCTag(*this, name);
}

CGdScriptGroup::CGdScriptGroup(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdEntity(CATEGORY_SCRIPT_GROUP, 0, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error("CGdScriptGroup::CGdScriptGroup: unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kVersion) + "\n");
    }
    uint16_t count = 0;
    in >> count;
    // Each tag takes at least its 4-byte length.
    BaseRequireBytes(in, count, 4);
    m_Members.resize(count);
    for (std::string& member : m_Members) in >> member;
}

void CGdScriptGroup::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdScriptGroup #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdEntity::DebugDump(out);
    out << "GroupSize: " << unsigned(m_Members.size()) << "\n";
    for (const std::string& member : m_Members) out << "Tag: " << member << "\n";
    out << "# \\CGdScriptGroup #\n";
}

void CGdScriptGroup::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdEntity::Save(out, mode, links);
    // The cast loses nothing: AddMember stops at 65535 members, and a count read from a stream has
    // 16 bits itself.
    out << kVersion << uint16_t(m_Members.size());
    for (const std::string& member : m_Members) out << member;
}

void CGdScriptGroup::Crc(CBaseStreamOutput& checksum) const {
    CGdEntity::Crc(checksum);
    checksum << uint32_t(m_Members.size());
    for (const std::string& member : m_Members) checksum << member;
}

CGdTarget& CGdScriptGroup::FillTarget(CGdTarget& target) const {
    // Resetting first leaves no field of an earlier target behind; only Ref differs from a default
    // target.
    target = CGdTarget();
    target.Ref = GetRef();
    return target;
}

bool CGdScriptGroup::HasMember(const std::string& tag) const {
    return std::find(m_Members.begin(), m_Members.end(), tag) != m_Members.end();
}

bool CGdScriptGroup::AddMember(const std::string& tag) {
    // The search is linear, so filling a large group costs more with each tag.
    if (m_Members.size() >= kMaxMembers || HasMember(tag)) return false;
    m_Members.push_back(tag);
    return true;
}
