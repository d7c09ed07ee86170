#pragma once

#include <cstdint>

// A tiny multiplicative generator: each draw multiplies the state by the multiplier modulo 2^32. Cheap and
// repeatable, meant for dithering and similar noise, not for statistics. Not thread-safe (one per user).
class CBaseRandom {
public:
    CBaseRandom(std::uint32_t state, std::uint32_t multiplier) : m_State(state), m_Multiplier(multiplier) {}

    // state := state × multiplier (mod 2^32); → state × 2^-32, in [0, 1).
    float GetFloat();
    std::uint32_t GetState() const { return m_State; }

private:
    std::uint32_t m_State;
    std::uint32_t m_Multiplier;
};
