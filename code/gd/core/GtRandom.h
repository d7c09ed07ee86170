#pragma once

#include <cstdint>

#include "GtRandomSource.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// The game's small deterministic random generator: three 16-bit state words. Random1 holds the last
// result, scaled by the limit it was drawn with, so peers stay in step only when they draw with the same
// limits in the same order. Ordinary class: the game database keeps its own; the one that is game state
// lives in CGdRandomGenerator.
class CGtRandom : public IGtRandomSource {
public:
    CGtRandom() = default;  // state (0, 1000, 2000)
    explicit CGtRandom(uint32_t seed) { Seed(seed); }
    ~CGtRandom() override = default;

    // State (seed, seed + 1000, seed + 2000), each modulo 65536.
    void Seed(uint32_t seed);
    // With 0xFFFF the raw 16-bit value; otherwise a number from 0 to `limit` inclusive.
    uint16_t Next(uint16_t limit) override;

    // Random1, Random2, Random3 as three u16.
    void Save(CBaseStreamOutput& out) const;
    void Load(CBaseStreamInput& in);
    // Feeds the three state words (u16 each).
    void Crc(CBaseStreamOutput& out) const;
    void DebugDump(CBaseStreamTextOutput& out) const;

    uint16_t GetRandom1() const { return m_Random1; }
    uint16_t GetRandom2() const { return m_Random2; }
    uint16_t GetRandom3() const { return m_Random3; }

private:
    uint16_t m_Random1 = 0;
    uint16_t m_Random2 = 1000;
    uint16_t m_Random3 = 2000;
};
