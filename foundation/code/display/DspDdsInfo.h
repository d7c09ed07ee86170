#pragma once

#include <cstdint>

class CBaseStreamInputSeekable;

// What the texture service learns from a DDS header before it decides whether to read the levels itself.
// Only the common formats are recognised (A8, L8, A8L8, A1R5G5B5, A4R4G4B4, R5G6B5, R8G8B8, A8R8G8B8 by their
// exact pixel-format records; DXT1 to DXT5 by code); anything else probes valid with format 0 and is left to
// the general image loader.
class CDspDdsInfo {
public:
    static constexpr std::uint32_t kMaxLevels = 16;
    static constexpr std::uint32_t kHeaderBytes = 128;

    bool valid = false;
    std::uint32_t kind = 0;  // EDspTextureKind: 2, 3 (volume), 4 (cube); 0 when the caps say no texture
    std::uint32_t width = 0, height = 0, depth = 0;
    std::uint16_t mipLevels = 0;
    std::uint32_t format = 0;  // EDspFormat
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t blockSize = 1;  // 4 for block-compressed formats
    std::uint32_t faces = 1;
    std::uint32_t topSize = 0;
    std::uint32_t levelSize[kMaxLevels] = {};
    std::uint32_t levelOffset[kMaxLevels] = {};  // from the end of the header

    // Reads the 128-byte header from the stream, reading at most `available` bytes. Valid: the stream stays
    // behind the header. Invalid (no DDS magic and header size, fewer than 128 bytes, a failed read, more
    // than 16 levels after clamping the declared count to the chain the size allows, or levels no file of
    // 32-bit size holds): the stream is back where the probe began. Never throws.
    bool Read(CBaseStreamInputSeekable& in, std::uint32_t available);
    // Interprets a whole 128-byte header (magic included); sets `valid` as Read does.
    void Parse(const std::uint8_t header[kHeaderBytes]);
    // Byte size of level `level` by the probe's rule (64-bit product, unsigned division); 0 for a top level
    // whose element count passes 64 bits.
    std::uint32_t GetLevelSize(std::uint32_t level) const;
};
