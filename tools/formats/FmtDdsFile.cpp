/*
 * Builds DDS texture bytes for fixtures from a description plus finished level data. The format
 * helpers return records whose bit count or block size drives both the size arithmetic and the
 * header's flags. The writer appends the data unchecked, so its length is the caller's
 * responsibility.
 */
#include "FmtDdsFile.h"

#include <algorithm>

#include "FmtBlobWriter.h"

namespace FmtDds {
FmtDdsPixelFormat A8R8G8B8() { return {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0}; }
FmtDdsPixelFormat X8R8G8B8() { return {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0}; }
FmtDdsPixelFormat R8G8B8() { return {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0}; }
FmtDdsPixelFormat R5G6B5() { return {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0, 0}; }
FmtDdsPixelFormat A1R5G5B5() { return {0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 0}; }
FmtDdsPixelFormat X1R5G5B5() { return {0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0, 0}; }
FmtDdsPixelFormat A4R4G4B4() { return {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000, 0}; }
FmtDdsPixelFormat L8() { return {0x20000, 0, 8, 0xFF, 0, 0, 0, 0}; }
FmtDdsPixelFormat A8L8() { return {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00, 0}; }
FmtDdsPixelFormat A8() { return {0x2, 0, 8, 0, 0, 0, 0xFF, 0}; }
FmtDdsPixelFormat Dxt(int n) {
    // The characters are packed low byte first, so the file reads "DXT1" for n = 1; n must be a
    // single digit.
    const uint32_t code = uint32_t('D') | uint32_t('X') << 8 | uint32_t('T') << 16 | uint32_t('0' + n) << 24;
    return {0x4, code, 0, 0, 0, 0, 0, n == 1 ? 8u : 16u};
}
}  // namespace FmtDds

uint32_t FmtDdsLevelSize(const FmtDdsPixelFormat& f, uint32_t width, uint32_t height, uint32_t depth) {
    // Partial blocks round up: a 5 × 4 DXT1 level takes 2 × 1 × 8 = 16 bytes.
    if (f.blockBytes) return std::max(1u, (width + 3) / 4) * std::max(1u, (height + 3) / 4) * f.blockBytes * depth;
    return width * height * (f.bits / 8) * depth;
}

std::string FmtWriteDds(const FmtDdsDescription& d, const std::string& data) {
    const bool volume = d.depth > 0;
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;  // caps, height, width, pixel format
    if (d.mipCount) flags |= 0x20000;
    if (volume) flags |= 0x800000;
    flags |= d.format.blockBytes ? 0x80000 : 0x8;  // linear size or pitch
    // Covers the largest level only, and a single slice even for volumes.
    const uint32_t pitchOrSize = d.format.blockBytes ? FmtDdsLevelSize(d.format, d.width, d.height)
                                                     : d.width * (d.format.bits / 8);
    uint32_t caps = 0x1000;
    // One level sets the mip-count flag above but not these bits.
    if (d.mipCount > 1) caps |= 0x400000 | 0x8;
    if (d.cube || volume) caps |= 0x8;
    uint32_t caps2 = 0;
    if (d.cube) caps2 |= 0x200 | 0xFC00;
    if (volume) caps2 |= 0x200000;
    FmtBlobWriter w;
    w.U32(0x20534444).U32(124).U32(flags).U32(d.height).U32(d.width).U32(pitchOrSize).U32(d.depth).U32(d.mipCount);
    // Reserved words; they put the pixel format at byte 76.
    w.Zeros(44);
    w.U32(32).U32(d.format.flags).U32(d.format.fourCC).U32(d.format.bits);
    w.U32(d.format.r).U32(d.format.g).U32(d.format.b).U32(d.format.a);
    w.U32(caps).U32(caps2).U32(0).U32(0).U32(0);
    return w.Data() + data;
}

void FmtPatchU32(std::string& file, size_t offset, uint32_t value) {
    // Bytes offset to offset + 3 must already exist, as the string never grows.
    for (int i = 0; i < 4; ++i) file[offset + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}
