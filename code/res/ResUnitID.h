#pragma once

#include <cstdint>

class CBaseStreamInput;
class CBaseStreamOutput;

// Kinds of unit; each selects one table of the database.
enum EResUnitKind : uint32_t {
    RES_UNIT_NPC = 1,
    RES_UNIT_RTS = 2,
    RES_UNIT_HERO = 3,
    RES_UNIT_AVATAR = 4,
};

// The key of a unit record and of every reference to a unit. Stream form (database and saved data alike):
// u32 number, u32 kind. Ordered by kind, then number.
class CResUnitID {
public:
    CResUnitID() = default;
    CResUnitID(uint32_t number, uint32_t kind) : m_Number(number), m_Kind(kind) {}
    // Reads the two words; throws the stream's error when they are not there.
    explicit CResUnitID(CBaseStreamInput& in) { Load(in); }
    CResUnitID(const CResUnitID&) = default;
    CResUnitID& operator=(const CResUnitID&) = default;

    void Load(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const;

    bool operator<(const CResUnitID& other) const {
        return m_Kind < other.m_Kind || (m_Kind == other.m_Kind && m_Number < other.m_Number);
    }
    bool operator==(const CResUnitID& other) const { return m_Number == other.m_Number && m_Kind == other.m_Kind; }

    uint32_t GetNumber() const { return m_Number; }
    uint32_t GetKind() const { return m_Kind; }
    // The unit key part of a derived record (a unit record is a CResUnitID).
    const CResUnitID& GetUnitID() const { return *this; }

private:
    uint32_t m_Number = 0;
    uint32_t m_Kind = 0;
};
