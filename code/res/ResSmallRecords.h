#pragma once

#include <array>
#include <cstdint>

class CBaseStreamInput;

// One level of the experience table. Stream form, no version: u16 level, u32 experience.
struct CResXPEntry {
    uint16_t level = 0;
    uint32_t experience = 0;

    CResXPEntry() = default;
    CResXPEntry(uint16_t lvl, uint32_t xp) : level(lvl), experience(xp) {}
    // Throws the stream's error on truncated data.
    explicit CResXPEntry(CBaseStreamInput& in);
    uint16_t GetID() const { return level; }
    bool operator==(const CResXPEntry&) const = default;
};

// A record nothing in the system reads: a u32 key and 36 bytes kept as they are.
struct CResFortyByteRecord {
    uint32_t key = 0;
    std::array<uint8_t, 36> data = {};

    CResFortyByteRecord() = default;
    // Throws the stream's error on truncated data.
    explicit CResFortyByteRecord(CBaseStreamInput& in);
    uint32_t GetID() const { return key; }
    bool operator==(const CResFortyByteRecord&) const = default;
};
