#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GdEntity.h"

// A named set of entities for the map's scripts (category 4). Members are listed by their tags, not by
// ids; the group's own name is the tag of its NPC tag aspect. Scripts looking for a tag also find the
// members of a group of that name. No position, never acts.
//
// The creator registers a new group with the id administration; the entity factory builds (and
// registers) those read from streams.
class CGdScriptGroup : public CGdEntity {
public:
    static constexpr uint8_t kVersion = 1;
    // The saved member count has 16 bits.
    static constexpr size_t kMaxMembers = 65535;

    // No members, with a new NPC tag aspect carrying the name.
    explicit CGdScriptGroup(const std::string& name);
    // The rest of a record after category and sub-category; the same form in map files and save games.
    // Members are appended as saved, duplicates included. Throws std::runtime_error
    // "CGdScriptGroup::CGdScriptGroup: unhandled version! (Version: v / Current: 1\n" on another version,
    // and the errors of the entity base and the stream.
    CGdScriptGroup(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t /*key*/) override { return 1; }
    void DebugDump(CBaseStreamTextOutput& out) const override;
    // The entity's record, then version 1, the u16 member count and the tags.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // The entity's feed, the member count (4 bytes) and the tags.
    void Crc(CBaseStreamOutput& checksum) const override;
    // Category 4 and the group's id, no position.
    CGdTarget& FillTarget(CGdTarget& target) const override;

    // Exact comparison.
    bool HasMember(const std::string& tag) const;
    // Appends the tag unless it is a member already or the group is full; true when appended.
    bool AddMember(const std::string& tag);
    void ClearMembers() { m_Members.clear(); }
    const std::vector<std::string>& GetMembers() const { return m_Members; }

private:
    std::vector<std::string> m_Members;
};
