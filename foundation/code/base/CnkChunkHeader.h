#pragma once

#include <cstdint>

// Layout shared by the chunk-file writer and reader. All fields little-endian, no padding.
constexpr uint32_t kCnkMagic = 0xDD72DD12u;
constexpr uint32_t kCnkFormatVersion = 3;  // written; format 2 is still read
constexpr uint32_t kCnkFileHeaderSize = 20;
constexpr uint32_t kCnkChunkHeaderSize = 16;     // format 3
constexpr uint32_t kCnkChunkHeaderSizeOld = 12;  // format 2: no unpacked size
constexpr uint16_t kCnkFlagCompressed = 1;
constexpr uint16_t kCnkAnyVersion = 0xFFFF;

struct SCnkFileHeader {
    uint32_t magic = kCnkMagic;
    uint32_t formatVersion = kCnkFormatVersion;
    uint32_t callerWordA = 0;
    uint32_t callerWordB = 0;
    uint32_t reserved = 0;
};

// A chunk header in its 16-byte form (format 2 headers are widened: unpacked size = stored size).
struct SCnkChunkHeader {
    uint16_t id = 0;
    uint16_t key = 0;
    uint16_t flags = 0;
    uint32_t storedSize = 0;
    uint16_t version = 0;
    uint32_t unpackedSize = 0;

    bool IsCompressed() const { return (flags & kCnkFlagCompressed) != 0; }
    bool operator==(const SCnkChunkHeader&) const = default;
};
