/*
 * Converts between DDS file bytes and the layout or pixels the image operations use. Parsing goes
 * from the fixed 128-byte prefix to a format, a resource type and a level count, then walks the
 * images to record where each one lies, without copying pixels. Writing builds the same prefix for
 * a single image and appends its rows. Both directions look formats up in the same two tables, so
 * a new table entry affects reading and writing together.
 */
#include "DspDdsFile.h"

#include <algorithm>
#include <cstring>

#include "DspDevice.h"
#include "DspGlFormats.h"

namespace gpu {

namespace {

constexpr std::uint32_t kMagic = 0x20534444u;  // "DDS "
constexpr std::uint32_t kHeaderSize = 124;
// The 4 magic bytes plus the 124-byte header; the first image starts at this offset.
constexpr std::uint32_t kFileHeaderBytes = 128;

// Header flags, pixel-format flags and caps.
constexpr std::uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8,
                        kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000;
constexpr std::uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfPalette8 = 0x20, kPfRgb = 0x40,
                        kPfLuminance = 0x20000, kPfBumpDuDv = 0x80000, kPfBumpLuminance = 0x40000;
constexpr std::uint32_t kCapsTexture = 0x1000;
constexpr std::uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Masked formats: the class flag (RGB, luminance, alpha, bump), the bit count and the masks r, g, b, a.
struct MaskRow {
    Format format;
    std::uint32_t classFlag, bits, r, g, b, a;
};
// X and A variants differ here in the alpha mask alone, so that column must be exact for the
// parser to tell them apart.
const MaskRow kMaskRows[] = {
    {Format::A8R8G8B8, kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {Format::X8R8G8B8, kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {Format::A8B8G8R8, kPfRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {Format::X8B8G8R8, kPfRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {Format::A2B10G10R10, kPfRgb, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000},
    {Format::A2R10G10B10, kPfRgb, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
    {Format::G16R16, kPfRgb, 32, 0xFFFF, 0xFFFF0000, 0, 0},
    {Format::R8G8B8, kPfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {Format::R5G6B5, kPfRgb, 16, 0xF800, 0x7E0, 0x1F, 0},
    {Format::A1R5G5B5, kPfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {Format::X1R5G5B5, kPfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {Format::A4R4G4B4, kPfRgb, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {Format::X4R4G4B4, kPfRgb, 16, 0xF00, 0xF0, 0xF, 0},
    {Format::L8, kPfLuminance, 8, 0xFF, 0, 0, 0},
    {Format::A8L8, kPfLuminance, 16, 0xFF, 0, 0, 0xFF00},
    {Format::A4L4, kPfLuminance, 8, 0xF, 0, 0, 0xF0},
    {Format::L16, kPfLuminance, 16, 0xFFFF, 0, 0, 0},
    {Format::A8, kPfAlpha, 8, 0, 0, 0, 0xFF},
    {Format::V8U8, kPfBumpDuDv, 16, 0xFF, 0xFF00, 0, 0},
    {Format::X8L8V8U8, kPfBumpLuminance, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {Format::L6V5U5, kPfBumpLuminance, 16, 0x1F, 0x3E0, 0xFC00, 0},
};

// Formats named by a four-character code: the DXT codes and the device format numbers stored as the code.
const Format kFourCCFormats[] = {Format::DXT1,    Format::DXT2,          Format::DXT3,         Format::DXT4,
                                 Format::DXT5,    Format::A16B16G16R16,  Format::R16F,         Format::G16R16F,
                                 Format::A16B16G16R16F, Format::R32F,    Format::G32R32F,      Format::A32B32G32R32F};

// Assembles the value byte by byte as little-endian, so neither the pointer's alignment nor the
// host's byte order matters.
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Takes the 32-byte pixel-format block: flags at 4, code at 8, bit count at 12, masks from 16 to
// 28.
Format FormatOfPixelFormat(const std::uint8_t* pf) {
    const std::uint32_t flags = Get32(pf + 4), code = Get32(pf + 8), bits = Get32(pf + 12);
    const std::uint32_t r = Get32(pf + 16), g = Get32(pf + 20), b = Get32(pf + 24);
    // The alpha mask counts only when a flag announces it. A 32-bit file with mask 0xFF000000 but
    // no alpha flag therefore matches X8R8G8B8, not A8R8G8B8.
    const std::uint32_t a = (flags & (kPfAlphaPixels | kPfAlpha)) ? Get32(pf + 28) : 0;
    // A code takes precedence: when this flag is set the masks are never consulted.
    if (flags & kPfFourCC) {
        for (Format f : kFourCCFormats)
            if (static_cast<std::uint32_t>(f) == code) return f;
        return Format::Unknown;  // "DX10" and the rest
    }
    if (flags & kPfPalette8) return Format::Unknown;
    for (const MaskRow& row : kMaskRows)
        if ((flags & row.classFlag) && row.bits == bits && row.r == r && row.g == g && row.b == b && row.a == a)
            return row.format;
    return Format::Unknown;
}

}  // namespace

// Resets `out` first and fills it along the way, so after kErrFail it can hold partial values and
// must not be used.
Result ParseDdsFile(const std::uint8_t* data, std::size_t size, DdsLayout& out) {
    out = DdsLayout{};
    // The size test comes before the first read; every header field read below lies within these
    // 128 bytes.
    if (!data || size < kFileHeaderBytes || Get32(data) != kMagic || Get32(data + 4) != kHeaderSize) return kErrFail;
    const std::uint8_t* h = data + 4;
    const std::uint32_t flags = Get32(h + 4);
    const std::uint32_t caps2 = Get32(h + 108);
    out.height = Get32(h + 8);
    out.width = Get32(h + 12);
    // A volume that states depth 0 counts as one slice; for other types the depth field is
    // ignored.
    out.depth = (caps2 & kCaps2Volume) ? std::max(1u, Get32(h + 20)) : 1u;
    if (out.width == 0 || out.height == 0 || out.width > 16384 || out.height > 16384 || out.depth > 2048)
        return kErrFail;
    out.format = FormatOfPixelFormat(h + 72);
    const FormatInfo* info = FindFormatInfo(out.format);
    if (!info || info->depth) return kErrFail;
    // The volume bit is tested first, so it wins if the cube bit is set too.
    if (caps2 & kCaps2Volume) {
        out.type = ResourceType::VolumeTexture;
    } else if (caps2 & kCaps2Cube) {
        // Only complete cubes: a cube with missing faces has no meaning for the engine.
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || out.width != out.height) return kErrFail;
        out.type = ResourceType::CubeTexture;
        out.faces = 6;
    }
    const std::uint32_t chain = FullMipChain(out.width, out.height, out.depth);
    // Without the flag the count field is ignored and one level is assumed. A flagged count of 0
    // also becomes 1, and a count beyond the full chain is cut to it.
    const std::uint32_t declared = (flags & kFlagMipCount) ? Get32(h + 24) : 1u;
    out.levels = std::clamp(declared, 1u, chain);

    std::uint64_t offset = kFileHeaderBytes;
    // The push order produces the index face · levels + level: with 3 levels, level 1 of face 2 is
    // entry 7. Each dimension halves separately and stops at 1, so 8 × 2 goes on to 4 × 1, 2 × 1
    // and 1 × 1.
    for (std::uint32_t face = 0; face < out.faces; ++face) {
        for (std::uint32_t level = 0; level < out.levels; ++level) {
            const std::uint32_t w = std::max(1u, out.width >> level), hh = std::max(1u, out.height >> level);
            const std::uint32_t d = std::max(1u, out.depth >> level);
            const std::uint64_t bytes = FormatImageSize(*info, w, hh) * d;
            out.offsets.push_back(offset);
            out.sizes.push_back(bytes);
            offset += bytes;
        }
    }
    // The offset is now the end of the last image. Ending exactly at `size` passes, and extra
    // bytes after it are tolerated.
    if (offset > size) return kErrFail;
    return kOk;
}

// Every failure returns before `out` is touched; success replaces its contents. `bytes` must stay
// readable for `rowBytes` from the start of the last row and must not point into `out`.
bool WriteDdsImage(Format format, std::uint32_t width, std::uint32_t height, const std::uint8_t* bytes,
                   std::uint32_t pitch, std::vector<std::uint8_t>& out) {
    const FormatInfo* info = FindFormatInfo(format);
    if (!info || info->depth || width == 0 || height == 0) return false;
    std::uint8_t header[kFileHeaderBytes] = {};
    std::uint8_t* h = header + 4;
    std::uint8_t* pf = h + 72;
    Put32(pf, 32);
    bool named = false;
    for (Format f : kFourCCFormats)
        if (f == format) {
            Put32(pf + 4, kPfFourCC);
            Put32(pf + 8, static_cast<std::uint32_t>(f));
            named = true;
        }
    for (const MaskRow& row : kMaskRows)
        if (!named && row.format == format) {
            // The parser skips the alpha mask unless flagged, so formats with one need the extra
            // bit: A8R8G8B8 gets 0x41. A8 does without it because its class flag already makes the
            // mask count.
            Put32(pf + 4, row.classFlag | (row.a && row.classFlag != kPfAlpha ? kPfAlphaPixels : 0u));
            Put32(pf + 12, row.bits);
            Put32(pf + 16, row.r);
            Put32(pf + 20, row.g);
            Put32(pf + 24, row.b);
            Put32(pf + 28, row.a);
            named = true;
        }
    if (!named) return false;
    // For block-compressed formats a row is a row of blocks: an 8 × 8 DXT1 image has 2 rows of 16
    // bytes, giving a linear size of 32.
    const std::uint32_t rowBytes = FormatRowPitch(*info, width);
    const std::uint32_t rows = FormatRowCount(*info, height);
    Put32(header, kMagic);
    Put32(h, kHeaderSize);
    // The mip-count flag stays clear and the second caps field zero, so the parser reads the
    // result as a plain texture with one level.
    Put32(h + 4, kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat |
                     (info->compressed ? kFlagLinearSize : kFlagPitch));
    Put32(h + 8, height);
    Put32(h + 12, width);
    Put32(h + 16, info->compressed ? rowBytes * rows : rowBytes);
    Put32(h + 104, kCapsTexture);
    out.assign(header, header + kFileHeaderBytes);
    // Copies `rowBytes` from each source row and drops the padding up to `pitch`. The cast comes
    // before the multiplication so that the offset is computed in std::size_t.
    for (std::uint32_t y = 0; y < rows; ++y)
        out.insert(out.end(), bytes + static_cast<std::size_t>(y) * pitch, bytes + static_cast<std::size_t>(y) * pitch + rowBytes);
    return true;
}

}  // namespace gpu
