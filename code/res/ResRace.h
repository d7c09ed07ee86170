#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ResSharedFields.h"

class CBaseStreamInput;

// A race: a few bytes and words that aspects and combat read, and the abilities every figure of the race
// gets. Value type owned by the database tables.
class CResRace {
public:
    CResRace() = default;
    // Reads a version-1 record. Throws std::runtime_error "CResRace::CResRace: unhandled version
    // (Version: N)" for another version (its fields cannot be told from the next record's), the stream's
    // error on truncated data.
    explicit CResRace(CBaseStreamInput& in);

    uint8_t GetID() const { return m_ID; }
    // The nine bytes at record offsets 2 to 10 (index 0 is offset 2).
    uint8_t GetByte(int index) const { return m_Bytes[std::size_t(index)]; }
    const std::array<uint8_t, 9>& GetBytes() const { return m_Bytes; }
    uint16_t GetWord1() const { return m_Word1; }
    // The four bytes after word 1.
    const std::array<uint8_t, 4>& GetBytes2() const { return m_Bytes2; }
    uint16_t GetWord2() const { return m_Word2; }
    uint16_t GetWord3() const { return m_Word3; }
    uint16_t GetWord4() const { return m_Word4; }
    uint32_t GetWord5() const { return m_Word5; }
    const CResAbilityList& GetAbilities() const { return m_Abilities; }

private:
    uint8_t m_ID = 0;
    std::array<uint8_t, 9> m_Bytes = {};
    uint16_t m_Word1 = 0;
    std::array<uint8_t, 4> m_Bytes2 = {};
    uint16_t m_Word2 = 0;
    uint16_t m_Word3 = 0;
    uint16_t m_Word4 = 0;
    uint32_t m_Word5 = 0;
    CResAbilityList m_Abilities;
};
