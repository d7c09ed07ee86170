#pragma once

#include <cstdint>
#include <vector>

class CBaseStreamInput;

// A record's list of spells. Stream form: byte version (1), u32 count, count × (u32 spell id, u32, u32).
class CResSpellManager {
public:
    struct SEntry {
        uint32_t spell = 0;
        uint32_t word2 = 0;  // handed to the figure's spell memory with the spell
        uint32_t word3 = 0;  // non-zero: the record teaches the spell
        bool operator==(const SEntry&) const = default;
    };

    CResSpellManager() = default;
    // Throws std::runtime_error "CResSpellManager::CResSpellManager: wrong file version! (Version: N)\n"
    // for another version, the stream's error on truncated data.
    explicit CResSpellManager(CBaseStreamInput& in);

    // True when an entry has this id and a non-zero third word.
    bool HasSpell(uint32_t spell) const;

    uint8_t GetVersion() const { return m_Version; }
    const std::vector<SEntry>& GetEntries() const { return m_Entries; }
    bool IsEmpty() const { return m_Entries.empty(); }

private:
    uint8_t m_Version = 0;
    std::vector<SEntry> m_Entries;
};
