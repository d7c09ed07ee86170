#pragma once

#include <cstdint>

// The four sweeps every influence spread makes over a grid of countX × countZ cells stored as
// x × countZ + z: along +x (x from 0 up, within it z from 0 up), along −x (both down), along +z, along −z.
// Each visited cell c is handed to update(c, n) with its neighbour n on the side the sweep comes from; a
// cell updated earlier in the same sweep passes its new value on. The backward sweeps give the last column
// or row itself as neighbour; the forward sweeps give the first column or row either itself or, with
// `mirrorFirst`, the cell after it.
template <class Update>
void AiInfluenceSweeps(uint32_t countX, uint32_t countZ, bool mirrorFirst, Update&& update) {
    const uint32_t cells = countX * countZ;
    if (cells == 0) return;
    const bool mirrorX = mirrorFirst && countX > 1;
    const bool mirrorZ = mirrorFirst && countZ > 1;
    // +x: x from 0 up, z from 0 up, that is ascending cell order.
    for (uint32_t c = 0; c < countZ; ++c) update(c, mirrorX ? c + countZ : c);
    for (uint32_t c = countZ; c < cells; ++c) update(c, c - countZ);
    // −x: descending cell order.
    for (uint32_t c = cells; c-- > cells - countZ;) update(c, c);
    for (uint32_t c = cells - countZ; c-- > 0;) update(c, c + countZ);
    // ±z: each column depends on itself alone, so the columns go side by side (row by row) rather than one
    // after the other; the values are the same and the cells of a row do not wait for each other.
    for (uint32_t first = 0; first < cells; first += countZ) update(first, mirrorZ ? first + 1 : first);
    for (uint32_t z = 1; z < countZ; ++z) {
        for (uint32_t c = z; c < cells; c += countZ) update(c, c - 1);
    }
    for (uint32_t last = countZ - 1; last < cells; last += countZ) update(last, last);
    for (uint32_t z = countZ - 1; z-- > 0;) {
        for (uint32_t c = z; c < cells; c += countZ) update(c, c + 1);
    }
}

// The low 16 bits of trunc(value). Values beyond the 64-bit range (and NaN) give 0, as the x87 store of
// its "integer indefinite" did.
inline uint16_t AiInfluenceLow16(double value) {
    if (!(value > -9.2e18 && value < 9.2e18)) return 0;
    return uint16_t(uint64_t(int64_t(value)));
}
