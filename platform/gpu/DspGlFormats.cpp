/*
 * Maps device pixel formats to their OpenGL equivalents and converts texel data on the CPU.
 * FindFormatInfo is the way in: it returns the description of a format, which the other functions
 * take to work out row and image sizes, to widen texels that OpenGL cannot take as they are
 * (ExpandTexels), or to encode a float colour in the device layout (PackTexel). The descriptions
 * come from one constant table, built on first use and not changed afterwards, so there is no
 * other state. The table, ExpandTexels and PackTexel must agree on the byte layout of each format.
 */
#include "DspGlFormats.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
// Only the DXT1 name is tested, so the three constants are defined together or not at all.
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT 0x8C4D
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT 0x8C4E
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT 0x8C4F
#endif

namespace gpu {

namespace {

// Short names for the swizzle column below. Z and O are not channels but the constants zero and
// one.
constexpr std::int32_t R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, Z = GL_ZERO, O = GL_ONE;

// One line of the table in compact form; MakeInfo turns it into the public FormatInfo. The
// initialisers are positional, so a new or moved field means changing every row.
struct Row {
    Format format;
    // Bytes per pixel, or per 4x4 block for the compressed kind: 4 for A8R8G8B8, 8 for DXT1.
    std::uint32_t bytes;
    std::uint8_t kind;  // 0 colour, 1 compressed, 2 depth, 3 depth-stencil
    bool renderTarget;
    // Set in just those rows whose internal format is an sRGB one; change the two together.
    bool srgb;
    // glFormat and glType describe the uploaded data and are 0 for compressed rows, whose blocks
    // are described by the internal format alone.
    std::uint32_t internal, glFormat, glType;
    // What a shader reads as red, green, blue and alpha. L8 has {R, R, R, O}, so its byte becomes
    // grey with alpha one; A8 has {Z, Z, Z, R}, black with its byte as alpha. The X formats use O
    // to hide whatever is in their unused bits.
    std::int32_t sw[4];
    CpuExpansion expansion;
    // Size of a pixel or block as handed to OpenGL. It differs from bytes only where ExpandTexels
    // widens the data: A4L4 goes from 1 to 2 bytes, L6V5U5 from 2 to 4.
    std::uint32_t uploadBytes;
};

// Device formats and their OpenGL homes. 8-bit colour formats are sRGB-encoded textures: the shader's
// sampler decides whether to decode (sRGB read), and GL_FRAMEBUFFER_SRGB whether to encode (sRGB write).
const Row kRows[] = {
    {Format::A8R8G8B8, 4, 0, true, true, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {R, G, B, A}, CpuExpansion::None, 4},
    {Format::X8R8G8B8, 4, 0, true, true, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {R, G, B, O}, CpuExpansion::None, 4},
    {Format::R5G6B5, 2, 0, true, false, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, O}, CpuExpansion::None, 2},
    {Format::A1R5G5B5, 2, 0, true, false, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}, CpuExpansion::None, 2},
    {Format::X1R5G5B5, 2, 0, true, false, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, O}, CpuExpansion::None, 2},
    {Format::A4R4G4B4, 2, 0, true, false, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}, CpuExpansion::None, 2},
    {Format::X4R4G4B4, 2, 0, true, false, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, O}, CpuExpansion::None, 2},
    {Format::R8G8B8, 3, 0, false, true, GL_SRGB8, GL_BGR, GL_UNSIGNED_BYTE, {R, G, B, O}, CpuExpansion::None, 3},
    {Format::L8, 1, 0, false, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, O}, CpuExpansion::None, 1},
    {Format::A8, 1, 0, false, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {Z, Z, Z, R}, CpuExpansion::None, 1},
    {Format::A8L8, 2, 0, false, false, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, CpuExpansion::None, 2},
    {Format::L16, 2, 0, false, false, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, O}, CpuExpansion::None, 2},
    {Format::DXT1, 8, 1, false, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, {R, G, B, A}, CpuExpansion::None, 8},
    {Format::DXT2, 16, 1, false, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A}, CpuExpansion::None, 16},
    {Format::DXT3, 16, 1, false, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A}, CpuExpansion::None, 16},
    {Format::DXT4, 16, 1, false, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A}, CpuExpansion::None, 16},
    {Format::DXT5, 16, 1, false, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A}, CpuExpansion::None, 16},
    {Format::R16F, 2, 0, true, false, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, O, O, O}, CpuExpansion::None, 2},
    {Format::R32F, 4, 0, true, false, GL_R32F, GL_RED, GL_FLOAT, {R, O, O, O}, CpuExpansion::None, 4},
    {Format::G16R16F, 4, 0, true, false, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, O, O}, CpuExpansion::None, 4},
    {Format::G32R32F, 8, 0, true, false, GL_RG32F, GL_RG, GL_FLOAT, {R, G, O, O}, CpuExpansion::None, 8},
    {Format::A16B16G16R16F, 8, 0, true, false, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}, CpuExpansion::None, 8},
    {Format::A32B32G32R32F, 16, 0, true, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}, CpuExpansion::None, 16},
    {Format::A2B10G10R10, 4, 0, true, false, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, CpuExpansion::None, 4},
    {Format::A2R10G10B10, 4, 0, true, false, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, CpuExpansion::None, 4},
    {Format::A8B8G8R8, 4, 0, true, false, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, CpuExpansion::None, 4},
    {Format::X8B8G8R8, 4, 0, true, false, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, O}, CpuExpansion::None, 4},
    {Format::G16R16, 4, 0, true, false, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, O, O}, CpuExpansion::None, 4},
    {Format::A16B16G16R16, 8, 0, true, false, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}, CpuExpansion::None, 8},
    {Format::V8U8, 2, 0, false, false, GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, O, O}, CpuExpansion::None, 2},
    {Format::X8L8V8U8, 4, 0, false, false, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, O}, CpuExpansion::None, 4},
    {Format::L6V5U5, 2, 0, false, false, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, O}, CpuExpansion::L6V5U5, 4},
    {Format::P8, 1, 0, false, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, O}, CpuExpansion::P8, 1},
    {Format::A4L4, 1, 0, false, false, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, CpuExpansion::A4L4, 2},
    {Format::D16, 2, 2, false, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, R, R, O}, CpuExpansion::None, 2},
    {Format::D32, 4, 2, false, false, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {R, R, R, O}, CpuExpansion::None, 4},
    {Format::D24X8, 4, 3, false, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, O}, CpuExpansion::None, 4},
    {Format::D24S8, 4, 3, false, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, O}, CpuExpansion::None, 4},
    {Format::D24X4S4, 4, 3, false, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, O}, CpuExpansion::None, 4},
};

FormatInfo MakeInfo(const Row& row) {
    FormatInfo info;
    info.format = row.format;
    info.bytesPerBlock = row.bytes;
    info.compressed = row.kind == 1;
    // Kind 3 counts as depth too, so D24S8 gets both flags and D16 only this one. D24X8 also
    // reports stencil, since its OpenGL format is the combined one.
    info.depth = row.kind >= 2;
    info.stencil = row.kind == 3;
    info.renderTarget = row.renderTarget;
    info.srgb = row.srgb;
    info.glInternalFormat = row.internal;
    info.glFormat = row.glFormat;
    info.glType = row.glType;
    std::copy(std::begin(row.sw), std::end(row.sw), info.swizzle);
    info.expansion = row.expansion;
    info.uploadBytesPerPixel = row.uploadBytes;
    return info;
}

// Holds the expanded rows in the order of kRows. The array takes its size from kRows, so adding a
// row there is enough.
struct Table {
    FormatInfo infos[std::size(kRows)];
    Table() {
        for (std::size_t i = 0; i < std::size(kRows); ++i) infos[i] = MakeInfo(kRows[i]);
    }
};

// Converts to a 16-bit float (1 sign, 5 exponent, 10 mantissa bits), rounding to nearest and ties
// to even. Too large values become infinity, too small ones a zero that keeps its sign.
std::uint16_t FloatToHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    // Moves the exponent from the float bias of 127 to the half bias of 15. For 1.0 the stored 127
    // becomes 15, and the result is 15 << 10 = 0x3C00.
    const std::int32_t exponent = static_cast<std::int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity has an empty mantissa and stays infinity. A NaN gets one mantissa bit set, so that
    // dropping the low bits cannot turn it into infinity.
    if (((bits >> 23) & 0xFF) == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    if (exponent >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    // Below the normal range of a half: the result is a subnormal, which has no implied leading
    // one.
    if (exponent <= 0) {
        // Less than half of the smallest subnormal, so it rounds to zero. Returning here also
        // keeps the shift below at 24 or less.
        if (exponent < -10) return static_cast<std::uint16_t>(sign);
        // Writes out the leading one that a normal float only implies, as the shift has to move it
        // along with the rest.
        mantissa |= 0x800000u;
        // For 2^-15 the exponent is 0 and the shift 14, so 0x800000 >> 14 gives 0x200, which is
        // 512 steps of 2^-24.
        const std::uint32_t shift = static_cast<std::uint32_t>(14 - exponent);
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13);
    // The 13 bits that do not fit decide the rounding. 65520 gives 0x7BFF with a rest of exactly
    // 0x1000; the odd value rounds up to 0x7C00, which is infinity.
    const std::uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent: still right
    return static_cast<std::uint16_t>(sign | half);
}

std::uint32_t PackUnorm(float v, std::uint32_t bits) {
    const float max = static_cast<float>((1u << bits) - 1);
    // NaN passes through std::clamp unchanged and converting it to an integer is undefined, so it
    // becomes 0 first.
    const float c = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(c * max + 0.5f);
}

// Signed counterpart of PackUnorm: -1 gives -127 (byte 0x81), 0 gives 0 and 1 gives 127. The value
// -128 is not produced, which keeps the range symmetric.
std::uint8_t PackSnorm8(float v) {
    const float c = std::clamp(std::isnan(v) ? 0.0f : v, -1.0f, 1.0f);
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(c * 127.0f)));
}

// Writes through memcpy because out need not be aligned for T. The bytes land in the machine's
// order, and T sets how many are written, which is why the callers name it.
template <typename T>
void Put(std::uint8_t* out, T value) {
    std::memcpy(out, &value, sizeof(T));
}

}  // namespace

// Returns null for a format without a row, so callers must check. The table is a function-local
// static: it is built once, even with several threads, and the pointers stay valid until the
// program ends.
const FormatInfo* FindFormatInfo(Format format) {
    static const Table table;
    for (const FormatInfo& info : table.infos)
        if (info.format == format) return &info;
    return nullptr;
}

// Bytes in one tightly packed row, without alignment padding: 3 pixels of R8G8B8 take 9.
// Compressed formats count whole blocks, so a DXT1 row 5 pixels wide has (5 + 3) / 4 = 2 blocks,
// or 16 bytes, and even a width of 0 counts as one block.
std::uint32_t FormatRowPitch(const FormatInfo& info, std::uint32_t width) {
    if (info.compressed) return std::max(1u, (width + 3) / 4) * info.bytesPerBlock;
    return width * info.bytesPerBlock;
}

// Rows of blocks for compressed formats, rows of pixels otherwise. A 1-pixel-high DXT mip level
// still has one row.
std::uint32_t FormatRowCount(const FormatInfo& info, std::uint32_t height) {
    return info.compressed ? std::max(1u, (height + 3) / 4) : height;
}

std::uint64_t FormatImageSize(const FormatInfo& info, std::uint32_t width, std::uint32_t height) {
    // The cast comes before the multiplication, so the product is 64-bit: 32768 x 32768 at 16
    // bytes is 2^34 and would not fit in 32 bits.
    return static_cast<std::uint64_t>(FormatRowPitch(info, width)) * FormatRowCount(info, height);
}

// Rewrites pixels into the layout that glFormat and glType of the row describe. Source rows are
// sourcePitch bytes apart and may be padded, while dest is filled without gaps and needs width *
// height * uploadBytesPerPixel bytes.
void ExpandTexels(const FormatInfo& info, const std::uint8_t* source, std::uint32_t sourcePitch,
                  std::uint32_t width, std::uint32_t height, std::uint8_t* dest) {
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = source + static_cast<std::size_t>(y) * sourcePitch;
        for (std::uint32_t x = 0; x < width; ++x) {
            switch (info.expansion) {
            case CpuExpansion::A4L4: {
                // Luminance is the low half and is written first, alpha second, as the swizzle {R,
                // R, R, G} expects. Multiplying by 17 spreads 0..15 over 0..255: 0xA3 gives 51 and
                // 170.
                const std::uint8_t v = row[x];
                *dest++ = static_cast<std::uint8_t>((v & 0x0F) * 17);
                *dest++ = static_cast<std::uint8_t>((v >> 4) * 17);
                break;
            }
            // The palette index goes through as it is; no palette is applied here.
            case CpuExpansion::P8:
                *dest++ = row[x];
                break;
            case CpuExpansion::L6V5U5: {
                // Put together byte by byte, low byte first, so the source needs no alignment and
                // the result does not depend on the machine's byte order.
                const std::uint16_t v = static_cast<std::uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
                // Sign-extends a 5-bit field: with bit 4 set, 32 is taken off, so 0x1F is -1 and
                // 0x10 is -16. Dividing by 15 puts -16 slightly below -1, and PackSnorm8 clamps it
                // to -127.
                const int u5 = (v & 0x10) ? static_cast<int>(v & 0x1F) - 32 : static_cast<int>(v & 0x1F);
                const int v5 = ((v >> 5) & 0x10) ? static_cast<int>((v >> 5) & 0x1F) - 32 : static_cast<int>((v >> 5) & 0x1F);
                // Luminance is unsigned but shares a signed texture, so it uses only the upper
                // half there: 63 becomes 127.
                const int l6 = (v >> 10) & 0x3F;
                *dest++ = PackSnorm8(static_cast<float>(u5) / 15.0f);
                *dest++ = PackSnorm8(static_cast<float>(v5) / 15.0f);
                *dest++ = PackSnorm8(static_cast<float>(l6) / 63.0f);
                *dest++ = 127;
                break;
            }
            case CpuExpansion::None:
                // Plain copy that only removes the row padding; the step is one pixel of an
                // uncompressed format.
                std::memcpy(dest, row + static_cast<std::size_t>(x) * info.bytesPerBlock, info.bytesPerBlock);
                dest += info.bytesPerBlock;
                break;
            }
        }
    }
}

// Encodes one colour in the device's own layout, before any expansion: L6V5U5 and A4L4 are written
// in 2 and 1 bytes. Writes bytesPerBlock bytes on success, so out must have that much room.
// Integer fields clamp out-of-range input, while the float formats store it.
bool PackTexel(const FormatInfo& info, const float rgba[4], std::uint8_t* out) {
    const float r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    switch (info.format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        // Colour (1, 0.5, 0, 1) becomes 0xFFFF8000. The X variant gets the alpha bits too, which
        // its swizzle keeps out of sight.
        Put<std::uint32_t>(out, (PackUnorm(a, 8) << 24) | (PackUnorm(r, 8) << 16) | (PackUnorm(g, 8) << 8) |
                                    PackUnorm(b, 8));
        return true;
    case Format::A8B8G8R8:
    case Format::X8B8G8R8:
        // The same as above with red and blue swapped, which puts red in the low byte.
        Put<std::uint32_t>(out, (PackUnorm(a, 8) << 24) | (PackUnorm(b, 8) << 16) | (PackUnorm(g, 8) << 8) |
                                    PackUnorm(r, 8));
        return true;
    case Format::R8G8B8:
        // Blue comes first in memory, matching the GL_BGR upload of this format.
        out[0] = static_cast<std::uint8_t>(PackUnorm(b, 8));
        out[1] = static_cast<std::uint8_t>(PackUnorm(g, 8));
        out[2] = static_cast<std::uint8_t>(PackUnorm(r, 8));
        return true;
    case Format::R5G6B5:
        // Green has one bit more than the others: (1, 0.5, 0) gives 31 << 11 | 32 << 5 = 0xFC00.
        Put<std::uint16_t>(out, static_cast<std::uint16_t>((PackUnorm(r, 5) << 11) | (PackUnorm(g, 6) << 5) |
                                                           PackUnorm(b, 5)));
        return true;
    case Format::A1R5G5B5:
    case Format::X1R5G5B5:
        // With a single bit, alpha becomes 1 from 0.5 upwards.
        Put<std::uint16_t>(out, static_cast<std::uint16_t>((PackUnorm(a, 1) << 15) | (PackUnorm(r, 5) << 10) |
                                                           (PackUnorm(g, 5) << 5) | PackUnorm(b, 5)));
        return true;
    case Format::A4R4G4B4:
    case Format::X4R4G4B4:
        Put<std::uint16_t>(out, static_cast<std::uint16_t>((PackUnorm(a, 4) << 12) | (PackUnorm(r, 4) << 8) |
                                                           (PackUnorm(g, 4) << 4) | PackUnorm(b, 4)));
        return true;
    case Format::A2B10G10R10:
        // Opaque red is 0xC00003FF here and 0xFFF00000 in the next case, where red and blue change
        // places.
        Put<std::uint32_t>(out, (PackUnorm(a, 2) << 30) | (PackUnorm(b, 10) << 20) |
                                    (PackUnorm(g, 10) << 10) | PackUnorm(r, 10));
        return true;
    case Format::A2R10G10B10:
        Put<std::uint32_t>(out, (PackUnorm(a, 2) << 30) | (PackUnorm(r, 10) << 20) |
                                    (PackUnorm(g, 10) << 10) | PackUnorm(b, 10));
        return true;
    case Format::L8:
    case Format::P8:
        // Luminance is taken from red alone; green and blue are ignored, not averaged in.
        out[0] = static_cast<std::uint8_t>(PackUnorm(r, 8));
        return true;
    case Format::A8:
        out[0] = static_cast<std::uint8_t>(PackUnorm(a, 8));
        return true;
    case Format::A8L8:
        out[0] = static_cast<std::uint8_t>(PackUnorm(r, 8));
        out[1] = static_cast<std::uint8_t>(PackUnorm(a, 8));
        return true;
    case Format::A4L4:
        // Alpha goes into the high half, the reverse of what ExpandTexels takes apart.
        out[0] = static_cast<std::uint8_t>((PackUnorm(a, 4) << 4) | PackUnorm(r, 4));
        return true;
    case Format::L16:
        Put<std::uint16_t>(out, static_cast<std::uint16_t>(PackUnorm(r, 16)));
        return true;
    case Format::G16R16:
        Put<std::uint32_t>(out, (PackUnorm(g, 16) << 16) | PackUnorm(r, 16));
        return true;
    case Format::A16B16G16R16: {
        const std::uint16_t v[4] = {
            static_cast<std::uint16_t>(PackUnorm(r, 16)), static_cast<std::uint16_t>(PackUnorm(g, 16)),
            static_cast<std::uint16_t>(PackUnorm(b, 16)), static_cast<std::uint16_t>(PackUnorm(a, 16))};
        std::memcpy(out, v, 8);
        return true;
    }
    case Format::R16F:
        Put<std::uint16_t>(out, FloatToHalf(r));
        return true;
    case Format::G16R16F: {
        const std::uint16_t v[2] = {FloatToHalf(r), FloatToHalf(g)};
        std::memcpy(out, v, 4);
        return true;
    }
    case Format::A16B16G16R16F: {
        const std::uint16_t v[4] = {FloatToHalf(r), FloatToHalf(g), FloatToHalf(b), FloatToHalf(a)};
        std::memcpy(out, v, 8);
        return true;
    }
    case Format::R32F:
        // Stored without clamping or rounding, so negative values, values above one and NaN are
        // kept.
        Put<float>(out, r);
        return true;
    case Format::G32R32F: {
        const float v[2] = {r, g};
        std::memcpy(out, v, 8);
        return true;
    }
    case Format::A32B32G32R32F:
        std::memcpy(out, rgba, 16);
        return true;
    case Format::V8U8:
        out[0] = PackSnorm8(r);
        out[1] = PackSnorm8(g);
        return true;
    case Format::X8L8V8U8:
        out[0] = PackSnorm8(r);
        out[1] = PackSnorm8(g);
        out[2] = static_cast<std::uint8_t>(PackUnorm(b, 8));
        out[3] = 0xFF;
        return true;
    case Format::L6V5U5: {
        // Signed 5-bit field in two's complement; the mask cuts off the sign bits above it. -1
        // gives -15, stored as 0x11, which ExpandTexels reads back as 17 - 32 = -15.
        auto s5 = [](float v) {
            const float c = std::clamp(std::isnan(v) ? 0.0f : v, -1.0f, 1.0f);
            return static_cast<std::uint32_t>(std::lround(c * 15.0f)) & 0x1Fu;
        };
        // For r = -1, g = 0.5, b = 1 the fields are 0x11, 8 and 63, which makes 0xFD11.
        Put<std::uint16_t>(out, static_cast<std::uint16_t>((PackUnorm(b, 6) << 10) | (s5(g) << 5) | s5(r)));
        return true;
    }
    // Compressed and depth formats end up here. Nothing has been written to out, so the caller
    // must check the result before using it.
    default:
        return false;
    }
}

}  // namespace gpu
