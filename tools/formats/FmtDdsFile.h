#pragma once

#include <cstdint>
#include <string>

// DDS files for fixtures, written field by field from the DDS format description: "DDS ", the 124-byte header
// (flags, height, width, pitch or linear size, depth, mip count, the 32-byte pixel format, caps, caps2) and the
// level data as given (face by face, each face's levels largest first).
struct FmtDdsPixelFormat {
    uint32_t flags = 0;  // 0x1 alpha pixels, 0x2 alpha, 0x4 four-character code, 0x40 RGB, 0x20000 luminance
    uint32_t fourCC = 0;
    uint32_t bits = 0;
    uint32_t r = 0, g = 0, b = 0, a = 0;
    uint32_t blockBytes = 0;  // bytes per 4 × 4 block when compressed (8 or 16), else 0
};

namespace FmtDds {
FmtDdsPixelFormat A8R8G8B8();
FmtDdsPixelFormat X8R8G8B8();
FmtDdsPixelFormat R8G8B8();
FmtDdsPixelFormat R5G6B5();
FmtDdsPixelFormat A1R5G5B5();
FmtDdsPixelFormat X1R5G5B5();
FmtDdsPixelFormat A4R4G4B4();
FmtDdsPixelFormat L8();
FmtDdsPixelFormat A8L8();
FmtDdsPixelFormat A8();
FmtDdsPixelFormat Dxt(int n);  // 1 to 5
}  // namespace FmtDds

struct FmtDdsDescription {
    uint32_t width = 0, height = 0;
    uint32_t depth = 0;     // volume depth (0 for others)
    uint32_t mipCount = 0;  // 0: no mip-count flag
    bool cube = false;
    FmtDdsPixelFormat format;
};

// Bytes of one level of the format (block rows for compressed formats; × depth for volumes).
uint32_t FmtDdsLevelSize(const FmtDdsPixelFormat& format, uint32_t width, uint32_t height, uint32_t depth = 1);
// The whole file: header, then `data` as it stands.
std::string FmtWriteDds(const FmtDdsDescription& description, const std::string& data);
// Overwrites the little-endian u32 at a byte offset of a file (to break headers).
void FmtPatchU32(std::string& file, size_t offset, uint32_t value);
