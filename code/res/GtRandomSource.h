#pragma once

#include <cstdint>

// The draw of the game's deterministic random generator as the game database takes it: the database lies
// below the game data and cannot name CGtRandom itself, so the caller hands in its generator through this
// interface. Next(limit) returns a number from 0 to `limit` inclusive (with 0xFFFF the raw 16-bit value)
// and advances the generator; the order of draws is game state.
class IGtRandomSource {
public:
    virtual ~IGtRandomSource() = default;
    virtual uint16_t Next(uint16_t limit) = 0;
};
