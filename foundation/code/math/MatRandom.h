#pragma once

#include <cstdint>

// Multiplicative congruential generator: every draw sets state = state · multiplier (mod 2^32). Both draws
// act on the same state, so they may be mixed on one generator. Plain value type.
struct CMatRandom {
    static constexpr double kTwoToMinus32 = 1.0 / 4294967296.0;

    uint32_t state = 0;
    uint32_t multiplier = 0;

    CMatRandom(uint32_t seed, uint32_t mult) : state(seed), multiplier(mult) {}

    // The new state as an unsigned integer times 2^−32, rounded to float: [0, 1) before rounding (the
    // largest states round to 1.0f). Inline: placement loops draw millions.
    float GetFloat() {
        state *= multiplier;
        return static_cast<float>(double(state) * kTwoToMinus32);
    }
    // The new state as a signed 32-bit integer times 2^−32: [−0.5, 0.5).
    float GetSignedFloat() {
        state *= multiplier;
        return static_cast<float>(double(static_cast<int32_t>(state)) * kTwoToMinus32);
    }
    // A whole number in [low, high]: low + (new state · (high − low + 1)) >> 32, in 64 bits so a range of the
    // full 32 bits neither wraps nor biases.
    int32_t NextInt(int32_t low, int32_t high);
};
