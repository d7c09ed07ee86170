/*
 * Converts texel data between device formats and float RGBA, and resizes or crops the float images
 * in between. DecodeImage fills a FloatImage texel by texel through UnpackTexel, or slice by slice
 * through the squish block decoder when the format is compressed; EncodeImage walks the same
 * layout back into device bytes. ResampleImage and CropImage work on FloatImage alone, so a change
 * of size or format can decode, reshape and then encode. The functions share no state. Pitches are
 * byte distances given by the caller, while FloatImage data is tightly packed.
 */
#include "DspTexelConvert.h"

#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu {

namespace {

// Reads a value from any byte address: the copy avoids the alignment and aliasing rules that a
// pointer cast would break. Multi-byte values arrive in host byte order, so the shifts in
// UnpackTexel count on a little-endian machine.
template <typename T>
T Get(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Divides by the largest value the bits can hold, so full scale is exactly 1: five bits with value
// 31 give 31 / 31. `bits` must stay below 32 for the shift.
float Unorm(std::uint32_t v, std::uint32_t bits) { return static_cast<float>(v) / static_cast<float>((1u << bits) - 1); }
// Two's complement has one more negative step than positive: 0x80 is -128 and would give -1.008,
// so it is clamped to -1, the same result as -127.
float Snorm8(std::uint8_t v) { return std::max(-1.0f, static_cast<float>(static_cast<std::int8_t>(v)) / 127.0f); }
// Sign-extends a five-bit field by hand: 0x1F becomes 31 - 32 = -1 and gives -1/15, while 0x10
// becomes -16 and is clamped to -1.
float Snorm5(std::uint32_t v) {
    const int s = (v & 0x10) ? static_cast<int>(v & 0x1F) - 32 : static_cast<int>(v & 0x1F);
    return std::max(-1.0f, static_cast<float>(s) / 15.0f);
}

// DXT2 and DXT4 share the block layout of DXT3 and DXT5; they differ only in premultiplied alpha,
// which passes through unchanged here. The 0 for other formats names no codec, so callers test
// info.compressed first.
int SquishFlags(Format format) {
    switch (format) {
    case Format::DXT1: return squish::kDxt1;
    case Format::DXT2:
    case Format::DXT3: return squish::kDxt3;
    case Format::DXT4:
    case Format::DXT5: return squish::kDxt5;
    default: return 0;
    }
}

// Rounds to nearest by adding a half before truncation: 0.5 becomes 127.5 + 0.5 = 128.
std::uint8_t ToByte(float v) {
    // NaN is replaced before the clamp, because std::clamp would let it through and converting it
    // to an integer is undefined.
    const float c = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(c * 255.0f + 0.5f);
}

}  // namespace

// Expands sign, five exponent bits and ten mantissa bits. Exponent 0 holds zero and the
// subnormals, in steps of 2^-24; exponent 31 holds infinity or NaN. Other values regain their
// implicit leading bit: 0x3C00 has exponent 15 and mantissa 0, so it gives 1024 * 2^(15 - 25) = 1.
float HalfToFloat(std::uint16_t half) {
    const std::uint32_t sign = (half & 0x8000u) ? 1u : 0u;
    const std::int32_t exponent = (half >> 10) & 0x1F;
    const std::uint32_t mantissa = half & 0x3FFu;
    float value;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? std::nanf("") : INFINITY;
    else
        value = std::ldexp(static_cast<float>(mantissa | 0x400u), exponent - 25);
    // Negating at the end, instead of multiplying the mantissa, also keeps negative zero and
    // negative infinity.
    return sign ? -value : value;
}

// Writes all four channels or, for a format without a case, none of them. `info` selects the
// layout and `p` must point at a whole texel.
bool UnpackTexel(const FormatInfo& info, const std::uint8_t* p, float c[4]) {
    // Returns true so that each case can store its channels and report success in a single
    // statement.
    auto set = [c](float r, float g, float b, float a) {
        c[0] = r;
        c[1] = g;
        c[2] = b;
        c[3] = a;
        return true;
    };
    switch (info.format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8: {
        // Alpha sits in the top byte and blue in the lowest: 0x80FF0000 reads as red 1, green 0,
        // blue 0, alpha 128/255. In the X variant the top byte is undefined padding and must not
        // leak into alpha.
        const std::uint32_t v = Get<std::uint32_t>(p);
        return set(Unorm((v >> 16) & 0xFF, 8), Unorm((v >> 8) & 0xFF, 8), Unorm(v & 0xFF, 8),
                   info.format == Format::X8R8G8B8 ? 1.0f : Unorm(v >> 24, 8));
    }
    case Format::A8B8G8R8:
    case Format::X8B8G8R8: {
        const std::uint32_t v = Get<std::uint32_t>(p);
        return set(Unorm(v & 0xFF, 8), Unorm((v >> 8) & 0xFF, 8), Unorm((v >> 16) & 0xFF, 8),
                   info.format == Format::X8B8G8R8 ? 1.0f : Unorm(v >> 24, 8));
    }
    // Three bytes cannot be loaded as one integer without reading past the texel, so they are
    // taken singly; blue comes first in memory.
    case Format::R8G8B8: return set(Unorm(p[2], 8), Unorm(p[1], 8), Unorm(p[0], 8), 1.0f);
    case Format::R5G6B5: {
        const std::uint32_t v = Get<std::uint16_t>(p);
        return set(Unorm(v >> 11, 5), Unorm((v >> 5) & 0x3F, 6), Unorm(v & 0x1F, 5), 1.0f);
    }
    case Format::A1R5G5B5:
    case Format::X1R5G5B5: {
        const std::uint32_t v = Get<std::uint16_t>(p);
        // The single alpha bit is already 0 or 1 after the shift and needs no scaling.
        return set(Unorm((v >> 10) & 0x1F, 5), Unorm((v >> 5) & 0x1F, 5), Unorm(v & 0x1F, 5),
                   info.format == Format::X1R5G5B5 ? 1.0f : static_cast<float>(v >> 15));
    }
    case Format::A4R4G4B4:
    case Format::X4R4G4B4: {
        const std::uint32_t v = Get<std::uint16_t>(p);
        return set(Unorm((v >> 8) & 0xF, 4), Unorm((v >> 4) & 0xF, 4), Unorm(v & 0xF, 4),
                   info.format == Format::X4R4G4B4 ? 1.0f : Unorm(v >> 12, 4));
    }
    case Format::A2B10G10R10: {
        const std::uint32_t v = Get<std::uint32_t>(p);
        return set(Unorm(v & 0x3FF, 10), Unorm((v >> 10) & 0x3FF, 10), Unorm((v >> 20) & 0x3FF, 10), Unorm(v >> 30, 2));
    }
    case Format::A2R10G10B10: {
        const std::uint32_t v = Get<std::uint32_t>(p);
        return set(Unorm((v >> 20) & 0x3FF, 10), Unorm((v >> 10) & 0x3FF, 10), Unorm(v & 0x3FF, 10), Unorm(v >> 30, 2));
    }
    // A palette index is read as if it were luminance; no palette is consulted here.
    case Format::L8:
    case Format::P8: {
        const float l = Unorm(p[0], 8);
        return set(l, l, l, 1.0f);
    }
    case Format::A8: return set(0.0f, 0.0f, 0.0f, Unorm(p[0], 8));
    case Format::A8L8: {
        const float l = Unorm(p[0], 8);
        return set(l, l, l, Unorm(p[1], 8));
    }
    // One byte holds both channels, luminance in the low four bits and alpha in the high four:
    // 0xF0 is opaque black.
    case Format::A4L4: {
        const float l = Unorm(p[0] & 0xF, 4);
        return set(l, l, l, Unorm(p[0] >> 4, 4));
    }
    case Format::L16: {
        const float l = Unorm(Get<std::uint16_t>(p), 16);
        return set(l, l, l, 1.0f);
    }
    case Format::G16R16: {
        const std::uint32_t v = Get<std::uint32_t>(p);
        return set(Unorm(v & 0xFFFF, 16), Unorm(v >> 16, 16), 1.0f, 1.0f);
    }
    case Format::A16B16G16R16:
        return set(Unorm(Get<std::uint16_t>(p), 16), Unorm(Get<std::uint16_t>(p + 2), 16),
                   Unorm(Get<std::uint16_t>(p + 4), 16), Unorm(Get<std::uint16_t>(p + 6), 16));
    case Format::R16F: return set(HalfToFloat(Get<std::uint16_t>(p)), 1.0f, 1.0f, 1.0f);
    case Format::G16R16F:
        return set(HalfToFloat(Get<std::uint16_t>(p)), HalfToFloat(Get<std::uint16_t>(p + 2)), 1.0f, 1.0f);
    case Format::A16B16G16R16F:
        return set(HalfToFloat(Get<std::uint16_t>(p)), HalfToFloat(Get<std::uint16_t>(p + 2)),
                   HalfToFloat(Get<std::uint16_t>(p + 4)), HalfToFloat(Get<std::uint16_t>(p + 6)));
    case Format::R32F: return set(Get<float>(p), 1.0f, 1.0f, 1.0f);
    case Format::G32R32F: return set(Get<float>(p), Get<float>(p + 4), 1.0f, 1.0f);
    case Format::A32B32G32R32F: return set(Get<float>(p), Get<float>(p + 4), Get<float>(p + 8), Get<float>(p + 12));
    case Format::V8U8: return set(Snorm8(p[0]), Snorm8(p[1]), 1.0f, 1.0f);
    case Format::X8L8V8U8: return set(Snorm8(p[0]), Snorm8(p[1]), Unorm(p[2], 8), 1.0f);
    // Mixed signedness in 16 bits: two signed five-bit fields from the bottom, then six unsigned
    // luminance bits on top.
    case Format::L6V5U5: {
        const std::uint32_t v = Get<std::uint16_t>(p);
        return set(Snorm5(v & 0x1F), Snorm5((v >> 5) & 0x1F), Unorm(v >> 10, 6), 1.0f);
    }
    // Compressed, depth and other unlisted formats end here with `c` untouched.
    default: return false;
    }
}

bool DecodeCompressedRgba8(const FormatInfo& info, const std::uint8_t* bytes, std::uint32_t pitch, std::uint32_t width,
                           std::uint32_t height, std::vector<std::uint8_t>& rgba) {
    // A full slice is simply a corner as large as the slice.
    return DecodeCompressedCornerRgba8(info, bytes, pitch, width, height, width, height, rgba);
}

bool DecodeCompressedCornerRgba8(const FormatInfo& info, const std::uint8_t* bytes, std::uint32_t pitch,
                                 std::uint32_t width, std::uint32_t height, std::uint32_t cornerWidth,
                                 std::uint32_t cornerHeight, std::vector<std::uint8_t>& rgba) {
    if (!info.compressed) return false;
    // Block by block on this thread: the library's whole-image call runs an OpenMP team whose idle threads
    // spin, which costs many times the decoding on a busy machine.
    const int flags = SquishFlags(info.format);
    // The corner is clipped to the slice, so the output rows are `w` texels wide, not `width`;
    // callers index the result with the clipped size.
    const std::uint32_t w = std::min(cornerWidth, width), h = std::min(cornerHeight, height);
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    // squish writes a whole 4 × 4 block of RGBA bytes, even where the image ends inside it, so it
    // decodes into this scratch block first.
    std::uint8_t block[16 * 4];
    for (std::uint32_t y0 = 0; y0 < h; y0 += 4) {
        // `pitch` spans a row of blocks, which is four texel rows, hence the division by 4.
        const std::uint8_t* source = bytes + static_cast<std::size_t>(y0 / 4) * pitch;
        for (std::uint32_t x0 = 0; x0 < w; x0 += 4, source += info.bytesPerBlock) {
            squish::Decompress(block, source, flags);
            // Cuts the last blocks to the image: with w = 6 the block at x0 = 4 contributes only 2
            // columns.
            const std::uint32_t bw = std::min(4u, w - x0), bh = std::min(4u, h - y0);
            for (std::uint32_t y = 0; y < bh; ++y)
                std::memcpy(rgba.data() + (static_cast<std::size_t>(y0 + y) * w + x0) * 4, block + y * 16,
                            static_cast<std::size_t>(bw) * 4);
        }
    }
    return true;
}

bool DecodeImage(const FormatInfo& info, const std::uint8_t* bytes, std::uint32_t pitch, std::uint32_t slicePitch,
                 std::uint32_t width, std::uint32_t height, std::uint32_t depth, FloatImage& out) {
    if (info.depth) return false;
    out.width = width;
    out.height = height;
    out.depth = depth;
    // Sized and cleared up front; if an uncompressed format turns out to be unsupported, `out`
    // keeps these dimensions although the result is false.
    out.rgba.assign(static_cast<std::size_t>(width) * height * depth * 4, 0.0f);
    if (info.compressed) {
        // Declared outside the loop so that its storage is reused from slice to slice.
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t z = 0; z < depth; ++z) {
            DecodeCompressedRgba8(info, bytes + static_cast<std::size_t>(z) * slicePitch, pitch, width, height, rgba);
            float* dest = out.rgba.data() + static_cast<std::size_t>(z) * width * height * 4;
            for (std::size_t i = 0; i < rgba.size(); ++i) dest[i] = static_cast<float>(rgba[i]) / 255.0f;
        }
        return true;
    }
    float* dest = out.rgba.data();
    for (std::uint32_t z = 0; z < depth; ++z)
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = bytes + static_cast<std::size_t>(z) * slicePitch + static_cast<std::size_t>(y) * pitch;
            // `dest` runs on across rows and slices because the output has no padding, while the
            // source address is recomputed from the pitches.
            for (std::uint32_t x = 0; x < width; ++x, dest += 4)
                if (!UnpackTexel(info, row + static_cast<std::size_t>(x) * info.bytesPerBlock, dest)) return false;
        }
    return true;
}

bool EncodeImage(const FormatInfo& info, const FloatImage& image, std::uint8_t* bytes, std::uint32_t pitch,
                 std::uint32_t slicePitch) {
    if (info.depth) return false;
    const std::uint32_t w = image.width, h = image.height;
    if (info.compressed) {
        // Range fit is squish's quick colour search, trading some quality for speed.
        const int flags = SquishFlags(info.format) | squish::kColourRangeFit;
        const std::uint32_t rowBytes = FormatRowPitch(info, w), rows = FormatRowCount(info, h);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
        // squish emits its blocks without gaps, so they are collected here and then copied row by
        // row to the caller's pitch. Bytes between rowBytes and `pitch` stay as they were.
        std::vector<std::uint8_t> blocks(static_cast<std::size_t>(rowBytes) * rows);
        for (std::uint32_t z = 0; z < image.depth; ++z) {
            const float* src = image.rgba.data() + static_cast<std::size_t>(z) * w * h * 4;
            for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = ToByte(src[i]);
            squish::CompressImage(rgba.data(), static_cast<int>(w), static_cast<int>(h), blocks.data(), flags);
            for (std::uint32_t y = 0; y < rows; ++y)
                std::memcpy(bytes + static_cast<std::size_t>(z) * slicePitch + static_cast<std::size_t>(y) * pitch,
                            blocks.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        }
        return true;
    }
    const float* src = image.rgba.data();
    for (std::uint32_t z = 0; z < image.depth; ++z)
        for (std::uint32_t y = 0; y < h; ++y) {
            std::uint8_t* row = bytes + static_cast<std::size_t>(z) * slicePitch + static_cast<std::size_t>(y) * pitch;
            // A format that PackTexel refuses ends the encoding with false.
            for (std::uint32_t x = 0; x < w; ++x, src += 4)
                if (!PackTexel(info, src, row + static_cast<std::size_t>(x) * info.bytesPerBlock)) return false;
        }
    return true;
}

FloatImage ResampleImage(const FloatImage& image, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                         bool linear) {
    FloatImage out;
    // Each dimension is at least one texel, so halving a 1-texel mip level stays at 1 and the
    // divisions by the target size are never by zero.
    out.width = std::max(1u, width);
    out.height = std::max(1u, height);
    out.depth = std::max(1u, depth);
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * out.depth * 4, 0.0f);
    // An empty source has nothing to sample and yields the zero-filled image.
    if (image.rgba.empty()) return out;
    // Source texel range [first, last) covered by target texel i along one axis.
    auto range = [linear](std::uint32_t i, std::uint32_t from, std::uint32_t to, std::uint32_t& first,
                          std::uint32_t& last) {
        // Maps the target texel's centre (i + 0.5) * from / to, doubled to stay in integers. From
        // 4 texels to 2, i = 0 gives 1 * 4 / 4 = 1 and i = 1 gives 3 * 4 / 4 = 3.
        if (!linear) {
            first = static_cast<std::uint32_t>((static_cast<std::uint64_t>(2 * i + 1) * from) / (2ull * to));
            last = first + 1;
            return;
        }
        // Rounds the start down and the end up, so partly covered texels count in full. From 5
        // texels to 2 the ranges are [0, 3) and [2, 5), both using texel 2. When enlarging, the
        // range shrinks to one texel, which repeats texels without blending them.
        first = static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) * from / to);
        last = std::max(first + 1, static_cast<std::uint32_t>((static_cast<std::uint64_t>(i + 1) * from + to - 1) / to));
        last = std::min(last, from);
    };
    float* dest = out.rgba.data();
    for (std::uint32_t z = 0; z < out.depth; ++z) {
        std::uint32_t z0, z1;
        range(z, image.depth, out.depth, z0, z1);
        for (std::uint32_t y = 0; y < out.height; ++y) {
            std::uint32_t y0, y1;
            range(y, image.height, out.height, y0, y1);
            for (std::uint32_t x = 0; x < out.width; ++x, dest += 4) {
                std::uint32_t x0, x1;
                range(x, image.width, out.width, x0, x1);
                // Sums in double so that a large box loses little precision before the division.
                double sum[4] = {0, 0, 0, 0};
                for (std::uint32_t sz = z0; sz < z1; ++sz)
                    for (std::uint32_t sy = y0; sy < y1; ++sy)
                        for (std::uint32_t sx = x0; sx < x1; ++sx) {
                            const float* s = image.rgba.data() +
                                             ((static_cast<std::size_t>(sz) * image.height + sy) * image.width + sx) * 4;
                            for (int c = 0; c < 4; ++c) sum[c] += s[c];
                        }
                // Each range holds at least one texel, so the divisor is not zero.
                const double n = static_cast<double>(z1 - z0) * (y1 - y0) * (x1 - x0);
                for (int c = 0; c < 4; ++c) dest[c] = static_cast<float>(sum[c] / n);
            }
        }
    }
    return out;
}

// The rectangle must lie within the image with left <= right and top <= bottom, as nothing is
// clipped here. Only the first slice is read: [2, 6) × [1, 3) gives a 4 × 2 image starting at
// source texel (2, 1).
FloatImage CropImage(const FloatImage& image, std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom) {
    FloatImage out;
    out.width = static_cast<std::uint32_t>(right - left);
    out.height = static_cast<std::uint32_t>(bottom - top);
    out.depth = 1;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (std::uint32_t y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4,
                    image.rgba.data() + ((static_cast<std::size_t>(top) + y) * image.width + static_cast<std::size_t>(left)) * 4,
                    static_cast<std::size_t>(out.width) * 4 * sizeof(float));
    return out;
}

}  // namespace gpu
