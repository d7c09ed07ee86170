#pragma once

#include <cstdint>
#include <string>

#include "GdAspect.h"

// Shared part of the two aspects that give an entity a name string (the NPC tag and the player kit): the
// string, its saved record (version 1, then the string) in map files and save games alike, and its CRC
// feed. The derived classes decide what the string means, what it registers and how it is dumped.
class CGdAspectTagString : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;

    // No events.
    int Trigger(uint32_t /*key*/) override { return 1; }
    // The CGdAspect feed, then the string (u32 length and its bytes).
    void Crc(CBaseStreamOutput& checksum) const override;
    // The CGdAspect part, version 1, then the string.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // The string: the tag of an NPC tag aspect, the kit's tag of a player kit aspect.
    std::string GetNPCTag() const { return m_Tag; }

protected:
    CGdAspectTagString(CGdEntity& owner, int32_t type, const std::string& tag);
    // Reads the base part, the version and the string. Another version throws std::runtime_error
    // "<className>: map-file wrong version!" (mode 1) or "<className>: save-file wrong version!" (other
    // modes) before anything further is read; the stream's errors pass through. Either way the aspect is
    // taken off its owner again.
    CGdAspectTagString(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode,
                       CGdListenerLoadSaveLoad* links, const char* className);

    std::string m_Tag;
};
