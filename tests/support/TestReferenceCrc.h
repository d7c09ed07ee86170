#pragma once

#include <cstdint>
#include <string>

// CRC-32 as the checksums and dumps document it, bit by bit: reflected polynomial 0xEDB88320, register 0, no
// final inversion. The tests compare a checksum feed with this over bytes they write out by hand.
inline std::uint32_t TestReferenceCrc(const std::string& bytes) {
    std::uint32_t reg = 0;
    for (unsigned char byte : bytes) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit) reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1u)));
    }
    return reg;
}
