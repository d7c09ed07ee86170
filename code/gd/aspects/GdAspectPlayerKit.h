#pragma once

#include <string>

#include "GdAspectTagString.h"

// The player kit an entity belongs to (aspect type 13), by the kit entity's tag (for example "pk_kit1").
// Registers nothing; CGdIdAdministration::RenameTag follows a renamed kit. Owned by its entity.
class CGdAspectPlayerKit : public CGdAspectTagString {
public:
    CGdAspectPlayerKit(CGdEntity& owner, const std::string& kitTag);
    // Reads the record (see CGdAspectTagString). Throws std::runtime_error
    // "CGdAspectPlayerKit: map-file wrong version!" or "CGdAspectPlayerKit: save-file wrong version!" on
    // another version byte, so that no following bytes are taken for the next record.
    CGdAspectPlayerKit(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void DebugDump(CBaseStreamTextOutput& out) const override;

    const std::string& GetPlayerKit() const { return m_Tag; }
    void SetPlayerKit(const std::string& kitTag) { m_Tag = kitTag; }
};
