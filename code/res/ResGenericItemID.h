#pragma once

#include <cstdint>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGtAttack;
class CResAbilityList;
class CResIdList;

// Names a generic item: base, prefix, suffix (0: none) and level (1 to 30). Stream form, no version:
// u32 ID, u32 Prefix, u32 Suffix, u16 Level (14 bytes).
//
// The item's numbers are not stored anywhere: the queries compute them from the three records of the game
// database (CResMain::GetInstance) and the level. They look the records up with the database's typed
// getters, so an id that names no record is reported as a critical error (and the getter's default record
// used when the user goes on); only GetAbilities and GetIds test the id first. Levels above 31 read the
// level tables' entry for level 0.
class CResGenericItemID {
public:
    CResGenericItemID() = default;
    CResGenericItemID(uint32_t id, uint32_t prefix, uint32_t suffix, uint16_t level)
        : m_ID(id), m_Prefix(prefix), m_Suffix(suffix), m_Level(level) {}

    // Throws the stream's error on truncated data.
    void Load(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const;
    // The stream form, into a checksum stream.
    void Crc(CBaseStreamOutput& out) const { Save(out); }
    // "# CResGenericItemID #", "Crc: ", the four fields, "# \CResGenericItemID #".
    void DebugDump(CBaseStreamTextOutput& out) const;
    void Clear() { *this = CResGenericItemID(); }

    uint32_t GetID() const { return m_ID; }
    uint32_t GetPrefix() const { return m_Prefix; }
    uint32_t GetSuffix() const { return m_Suffix; }
    uint16_t GetLevel() const { return m_Level; }
    void SetID(uint32_t id) { m_ID = id; }
    void SetPrefix(uint32_t prefix) { m_Prefix = prefix; }
    void SetSuffix(uint32_t suffix) { m_Suffix = suffix; }
    void SetLevel(uint16_t level) { m_Level = level; }
    // Base, prefix and suffix all set.
    bool IsComplete() const { return m_ID != 0 && m_Prefix != 0 && m_Suffix != 0; }

    // Stats from the base's per-level values and the prefix's per-cent bonuses (stat 1 also rises with the
    // base's per cent over the levels).
    uint16_t GetStat1() const;
    uint16_t GetStat2() const;
    uint16_t GetStat3() const;
    // Values from the level tables, the base's value bases and the two qualities (each capped at 100).
    uint32_t GetValue1() const;
    uint32_t GetValue2() const;
    // The suffix's abilities and the base's ids; empty when the id names no record (no report).
    const CResAbilityList& GetAbilities() const;
    const CResIdList& GetIds() const;
    // The base's attacks, the first carrying the suffix's damage and procs (and, for a complete item, the
    // prefix's speed), every damage amount scaled by level (and, for a complete item, by the prefix's damage
    // bonus).
    std::vector<CGtAttack> GetAttacks() const;

    // The level tables of generic item values (table 1 or 2); levels above 31 read level 0.
    static uint16_t LevelTable(int table, uint16_t level);

    bool operator==(const CResGenericItemID&) const = default;

private:
    uint32_t m_ID = 0;
    uint32_t m_Prefix = 0;
    uint32_t m_Suffix = 0;
    uint16_t m_Level = 0;
};
