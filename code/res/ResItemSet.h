#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "ResLocaStrings.h"

class CBaseStreamInput;

// A set of equipment items whose wearer gets bonuses, a proc and abilities by the number of pieces worn.
// Value type owned by the database tables.
class CResItemSet : public CResLocaStrings {
public:
    CResItemSet() = default;
    // Reads a record of version 1 or 2 (version 1 has no proc). Throws std::runtime_error
    // "CResItemSet::CResItemSet: unhandled version (Version: N)" for another version, the stream's error on
    // truncated data.
    explicit CResItemSet(CBaseStreamInput& in);

    uint32_t GetID() const { return m_ID; }
    // Bonus `index` (0 to 2, for stats 1 to 3) as held: pieces needed in the low byte, the amount in the
    // upper 16 bits.
    uint32_t GetBonus(int index) const { return m_Bonuses[std::size_t(index)]; }
    uint8_t GetBonusPieces(int index) const { return uint8_t(m_Bonuses[std::size_t(index)] & 0xFF); }
    uint16_t GetBonusAmount(int index) const { return uint16_t(m_Bonuses[std::size_t(index)] >> 16); }
    uint8_t GetProcPieces() const { return m_ProcPieces; }
    uint32_t GetProcSpell() const { return m_ProcSpell; }
    uint8_t GetProcChance() const { return m_ProcChance; }
    float GetProcPower() const { return m_ProcPower; }
    // Ability id → pieces needed.
    const std::map<uint32_t, uint8_t>& GetAbilities() const { return m_Abilities; }
    const std::set<uint32_t>& GetItems() const { return m_Items; }

private:
    uint32_t m_ID = 0;
    std::array<uint32_t, 3> m_Bonuses = {0, 0, 0};
    uint8_t m_ProcPieces = 0;
    uint32_t m_ProcSpell = 0;
    uint8_t m_ProcChance = 0;
    float m_ProcPower = 0.0f;
    std::map<uint32_t, uint8_t> m_Abilities;
    std::set<uint32_t> m_Items;
};
