/*
 * Advances the generator and scales its 32-bit state onto an inclusive integer range.
 */
#include "MatRandom.h"

int32_t CMatRandom::NextInt(int32_t low, int32_t high) {
    state *= multiplier;
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(high) - low + 1);
    // For 1 to 6, state 2^31 gives 1 + 3 = 4.
    return static_cast<int32_t>(low + static_cast<int64_t>((uint64_t(state) * range) >> 32));
}
