#pragma once

#include <cstdint>

class CBaseStreamInput;
class CBaseStreamOutput;

// Names a generic item: base, prefix, suffix (0: none) and level (1 to 30). Stream form, no version:
// u32 ID, u32 Prefix, u32 Suffix, u16 Level (14 bytes).
class CResGenericItemID {
public:
    CResGenericItemID() = default;
    CResGenericItemID(uint32_t id, uint32_t prefix, uint32_t suffix, uint16_t level)
        : m_ID(id), m_Prefix(prefix), m_Suffix(suffix), m_Level(level) {}

    // Throws the stream's error on truncated data.
    void Load(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const;
    void Clear() { *this = CResGenericItemID(); }

    uint32_t GetID() const { return m_ID; }
    uint32_t GetPrefix() const { return m_Prefix; }
    uint32_t GetSuffix() const { return m_Suffix; }
    uint16_t GetLevel() const { return m_Level; }
    void SetID(uint32_t id) { m_ID = id; }
    void SetPrefix(uint32_t prefix) { m_Prefix = prefix; }
    void SetSuffix(uint32_t suffix) { m_Suffix = suffix; }
    void SetLevel(uint16_t level) { m_Level = level; }

    bool operator==(const CResGenericItemID&) const = default;

private:
    uint32_t m_ID = 0;
    uint32_t m_Prefix = 0;
    uint32_t m_Suffix = 0;
    uint16_t m_Level = 0;
};
