#pragma once

#include <cstdint>

#include "DspGpuTypes.h"

namespace gpu {

// CPU conversions for the formats OpenGL has no equivalent of; they are expanded on upload.
enum class CpuExpansion : std::uint8_t { None, A4L4, P8, L6V5U5 };

// How a device format lives in memory (Direct3D's layout, which locks expose) and in OpenGL.
struct FormatInfo {
    Format format = Format::Unknown;
    std::uint32_t bytesPerBlock = 0;  // bytes per pixel, or per 4 × 4 block when compressed
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
    bool renderTarget = false;  // usable as a colour render target
    bool srgb = false;          // stored with sRGB decoding (8-bit colour)
    std::uint32_t glInternalFormat = 0;
    std::uint32_t glFormat = 0;  // upload format (0 when compressed)
    std::uint32_t glType = 0;
    std::int32_t swizzle[4] = {0, 0, 0, 0};  // GL_RED … GL_ONE per component r, g, b, a
    CpuExpansion expansion = CpuExpansion::None;
    std::uint32_t uploadBytesPerPixel = 0;  // after expansion (= bytesPerBlock when none)
};

// Null for a format the device does not handle (Unknown, index formats, unknown codes).
const FormatInfo* FindFormatInfo(Format format);

// Row pitch and byte size of a width × height image of the format (compressed: rows of 4 × 4 blocks).
std::uint32_t FormatRowPitch(const FormatInfo& info, std::uint32_t width);
std::uint32_t FormatRowCount(const FormatInfo& info, std::uint32_t height);
std::uint64_t FormatImageSize(const FormatInfo& info, std::uint32_t width, std::uint32_t height);

// Converts width × height texels of an expanded format to its upload layout (dest holds
// width × height × uploadBytesPerPixel bytes; source rows are pitch bytes apart).
void ExpandTexels(const FormatInfo& info, const std::uint8_t* source, std::uint32_t sourcePitch,
                  std::uint32_t width, std::uint32_t height, std::uint8_t* dest);

// Packs one RGBA colour (components 0 to 1, clamped; signed formats −1 to 1) into a texel of an uncompressed
// format; false for compressed and depth formats.
bool PackTexel(const FormatInfo& info, const float rgba[4], std::uint8_t* out);

}  // namespace gpu
