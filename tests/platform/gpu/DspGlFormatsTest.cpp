/*
 * These tests pin down the numbers and byte layouts that the format functions promise to the
 * OpenGL device layer. A hand-written table is compared row by row with what FindFormatInfo
 * returns, and the later tests pass the looked-up records on to the pitch, packing and expansion
 * functions, whose results are checked against worked values. The last test covers mip counts and
 * the reordering of triangle indices. No GL context is needed, since the checks work on plain
 * memory and constants.
 */
#include <gtest/gtest.h>

#include <GL/glcorearb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "DspDevice.h"
#include "DspGlFormats.h"

using gpu::Format;

namespace {

// One expected row: the GL storage format, the bytes of one block (of one pixel for uncompressed
// formats), and the source that feeds red, green, blue and alpha in turn.
struct SGlRow {
    Format format;
    std::uint32_t internal;
    std::uint32_t bytes;
    std::int32_t swizzle[4];
};

// O makes a channel the format lacks read as one, and Z as zero. A8 is stored in a red-only
// texture, so {Z, Z, Z, R} yields black with the stored byte as alpha.
constexpr std::int32_t R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, Z = GL_ZERO, O = GL_ONE;

// The device layer's format table, as decided for OpenGL.
const SGlRow kRows[] = {
    {Format::A8R8G8B8, GL_SRGB8_ALPHA8, 4, {R, G, B, A}},
    {Format::X8R8G8B8, GL_SRGB8_ALPHA8, 4, {R, G, B, O}},
    {Format::R5G6B5, GL_RGB565, 2, {R, G, B, O}},
    {Format::A1R5G5B5, GL_RGB5_A1, 2, {R, G, B, A}},
    {Format::X1R5G5B5, GL_RGB5_A1, 2, {R, G, B, O}},
    {Format::A4R4G4B4, GL_RGBA4, 2, {R, G, B, A}},
    {Format::X4R4G4B4, GL_RGBA4, 2, {R, G, B, O}},
    {Format::R8G8B8, GL_SRGB8, 3, {R, G, B, O}},
    {Format::L8, GL_R8, 1, {R, R, R, O}},
    {Format::A8, GL_R8, 1, {Z, Z, Z, R}},
    {Format::A8L8, GL_RG8, 2, {R, R, R, G}},
    {Format::L16, GL_R16, 2, {R, R, R, O}},
    {Format::DXT1, 0x8C4D, 8, {R, G, B, A}},
    {Format::DXT2, 0x8C4E, 16, {R, G, B, A}},
    {Format::DXT3, 0x8C4E, 16, {R, G, B, A}},
    {Format::DXT4, 0x8C4F, 16, {R, G, B, A}},
    {Format::DXT5, 0x8C4F, 16, {R, G, B, A}},
    {Format::R32F, GL_R32F, 4, {R, O, O, O}},
    {Format::G16R16F, GL_RG16F, 4, {R, G, O, O}},
    {Format::A16B16G16R16F, GL_RGBA16F, 8, {R, G, B, A}},
    {Format::A32B32G32R32F, GL_RGBA32F, 16, {R, G, B, A}},
    {Format::A2B10G10R10, GL_RGB10_A2, 4, {R, G, B, A}},
    {Format::A8B8G8R8, GL_RGBA8, 4, {R, G, B, A}},
    {Format::G16R16, GL_RG16, 4, {R, G, O, O}},
    {Format::A16B16G16R16, GL_RGBA16, 8, {R, G, B, A}},
    {Format::D16, GL_DEPTH_COMPONENT16, 2, {R, R, R, O}},
    {Format::D24X8, GL_DEPTH24_STENCIL8, 4, {R, R, R, O}},
    {Format::D24S8, GL_DEPTH24_STENCIL8, 4, {R, R, R, O}},
    {Format::D32, GL_DEPTH_COMPONENT32, 4, {R, R, R, O}},
    {Format::V8U8, GL_RG8_SNORM, 2, {R, G, O, O}},
    {Format::X8L8V8U8, GL_RGBA8_SNORM, 4, {R, G, B, O}},
    {Format::L6V5U5, GL_RGBA8_SNORM, 2, {R, G, B, O}},
    {Format::P8, GL_R8, 1, {R, R, R, O}},
    {Format::A4L4, GL_RG8, 1, {R, R, R, G}},
};

}  // namespace

TEST(DspGlFormats, TableOfDeviceFormats) {
    for (const SGlRow& row : kRows) {
        SCOPED_TRACE(static_cast<unsigned>(row.format));
        const gpu::FormatInfo* info = gpu::FindFormatInfo(row.format);
        // The lines below dereference the record, so a missing row has to end the test here.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->glInternalFormat, row.internal);
        EXPECT_EQ(info->bytesPerBlock, row.bytes);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(info->swizzle[i], row.swizzle[i]) << i;
    }
    // A format without a row gives null, also for a value outside the enumeration, so callers must
    // check before they dereference.
    EXPECT_EQ(gpu::FindFormatInfo(Format::Unknown), nullptr);
    EXPECT_EQ(gpu::FindFormatInfo(Format::Index16), nullptr);
    EXPECT_EQ(gpu::FindFormatInfo(static_cast<Format>(999)), nullptr);
}

TEST(DspGlFormats, PitchesOfBlockAndPixelFormats) {
    const gpu::FormatInfo& dxt1 = *gpu::FindFormatInfo(Format::DXT1);
    const gpu::FormatInfo& dxt5 = *gpu::FindFormatInfo(Format::DXT5);
    const gpu::FormatInfo& rgb = *gpu::FindFormatInfo(Format::R8G8B8);
    EXPECT_EQ(gpu::FormatRowPitch(dxt1, 1), 8u);  // a 1-texel level still takes a whole block
    // Widths round up to whole blocks of four: 10 texels need 3 blocks, and 3 × 8 bytes make 24.
    EXPECT_EQ(gpu::FormatRowPitch(dxt1, 10), 24u);
    // Both sides count in blocks: 8 texels across make 2, and 6 down round up to 2.
    EXPECT_EQ(gpu::FormatImageSize(dxt5, 8, 6), 2u * 2u * 16u);
    // Rows are tightly packed: 5 × 3 bytes stay 15, with no padding to a multiple of four.
    EXPECT_EQ(gpu::FormatRowPitch(rgb, 5), 15u);
    EXPECT_EQ(gpu::FormatImageSize(rgb, 5, 3), 45u);
}

TEST(DspGlFormats, PackedTexels) {
    struct SCase {
        Format format;
        float rgba[4];
        std::vector<std::uint8_t> bytes;
    };
    // Expected bytes stand in memory order, lowest first. For R5G6B5, full red and blue give
    // 0xF800 | 0x001F = 0xF81F, stored as 1F F8. Eight-bit channels round to nearest: 0.2 × 255 =
    // 51 = 0x33, and 0.5 × 255 = 127.5 goes up to 0x80. Signed V8U8 maps −1 to −127 (0x81), not to
    // −128.
    const SCase cases[] = {
        {Format::A8R8G8B8, {1.0f, 0.5f, 0.0f, 0.2f}, {0x00, 0x80, 0xFF, 0x33}},
        {Format::A8B8G8R8, {1.0f, 0.5f, 0.0f, 0.2f}, {0xFF, 0x80, 0x00, 0x33}},
        {Format::R8G8B8, {1.0f, 0.0f, 2.0f, 1.0f}, {0xFF, 0x00, 0xFF}},  // clamped
        {Format::R5G6B5, {1.0f, 0.0f, 1.0f, 1.0f}, {0x1F, 0xF8}},
        {Format::A1R5G5B5, {0.0f, 1.0f, 0.0f, 1.0f}, {0xE0, 0x83}},
        {Format::A4R4G4B4, {1.0f, 0.0f, 0.0f, 0.0f}, {0x00, 0x0F}},
        {Format::L8, {0.2f, 0.9f, 0.9f, 0.9f}, {0x33}},
        {Format::A8, {0.9f, 0.9f, 0.9f, 0.2f}, {0x33}},
        {Format::A8L8, {0.2f, 0.0f, 0.0f, 1.0f}, {0x33, 0xFF}},
        {Format::V8U8, {-1.0f, 1.0f, 0.0f, 0.0f}, {0x81, 0x7F}},
        {Format::R16F, {1.0f, 0, 0, 0}, {0x00, 0x3C}},
        {Format::G16R16F, {-2.0f, 0.5f, 0, 0}, {0x00, 0xC0, 0x00, 0x38}},
        {Format::R32F, {1.0f, 0, 0, 0}, {0x00, 0x00, 0x80, 0x3F}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.format));
        std::uint8_t out[16] = {};
        ASSERT_TRUE(gpu::PackTexel(*gpu::FindFormatInfo(c.format), c.rgba, out));
        // Just the bytes the format defines are compared; the length comes from the expected list.
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.bytes.size()), c.bytes);
    }
    std::uint8_t out[16];
    const float any[4] = {0, 0, 0, 0};
    // Block-compressed and depth formats cannot be packed one texel at a time, and the result says
    // so.
    EXPECT_FALSE(gpu::PackTexel(*gpu::FindFormatInfo(Format::DXT1), any, out));
    EXPECT_FALSE(gpu::PackTexel(*gpu::FindFormatInfo(Format::D24S8), any, out));
}

TEST(DspGlFormats, ExpandedFormatsOnUpload) {
    // A4L4: low nibble luminance, high nibble alpha, each widened to a byte.
    const std::uint8_t a4l4[2] = {0xF3, 0x0A};
    std::uint8_t out[8] = {};
    // The source row holds two one-byte texels. 0xF3 splits into 3 and F, and repeating each
    // nibble gives 0x33 and 0xFF; 0x0A gives 0xAA and 0x00.
    gpu::ExpandTexels(*gpu::FindFormatInfo(Format::A4L4), a4l4, 2, 2, 1, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{0x33, 0xFF, 0xAA, 0x00}));
    // L6V5U5: U −16 (bits 0..4), V +15, L 63.
    const std::uint16_t bump = static_cast<std::uint16_t>(0x10 | (0x0F << 5) | (0x3F << 10));
    std::uint8_t bytes[2];
    std::memcpy(bytes, &bump, 2);
    gpu::ExpandTexels(*gpu::FindFormatInfo(Format::L6V5U5), bytes, 2, 1, 1, out);
    EXPECT_EQ(static_cast<std::int8_t>(out[0]), -127);
    EXPECT_EQ(static_cast<std::int8_t>(out[1]), 127);
    EXPECT_EQ(static_cast<std::int8_t>(out[2]), 127);
}

TEST(DspGlFormats, MipChainsAndVertexCacheOrder) {
    EXPECT_EQ(gpu::FullMipChain(1, 1), 1u);
    // The longest side sets the count: 256 halves down to 1 in 9 levels. Odd sides round down, so
    // 5 × 3 goes to 2 × 1 and then 1 × 1, which makes 3.
    EXPECT_EQ(gpu::FullMipChain(256, 64), 9u);
    EXPECT_EQ(gpu::FullMipChain(5, 3), 3u);
    // Depth counts as a side too: 32 needs 6 levels, although 4 × 4 alone would need 3.
    EXPECT_EQ(gpu::FullMipChain(4, 4, 32), 6u);

    // The order may change; the set of triangles (each up to rotation) may not.
    std::vector<std::uint16_t> indices;
    // A grid of 6 × 6 quads over 7 × 7 = 49 vertices, two triangles to a quad, so v + 7 is the
    // vertex one row down.
    for (std::uint16_t y = 0; y < 6; ++y)
        for (std::uint16_t x = 0; x < 6; ++x) {
            const std::uint16_t v = static_cast<std::uint16_t>(y * 7 + x);
            indices.insert(indices.end(), {v, static_cast<std::uint16_t>(v + 7), static_cast<std::uint16_t>(v + 1),
                                           static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 7),
                                           static_cast<std::uint16_t>(v + 8)});
        }
    auto triangles = [](const std::vector<std::uint16_t>& list) {
        std::multiset<std::array<std::uint16_t, 3>> set;
        for (std::size_t i = 0; i < list.size(); i += 3) {
            std::array<std::uint16_t, 3> t{list[i], list[i + 1], list[i + 2]};
            // Turning the smallest index to the front makes rotations equal but keeps the winding:
            // {8, 1, 7} becomes {1, 7, 8}, while the mirrored {8, 7, 1} becomes {1, 8, 7}. Sorting
            // would hide a flipped triangle. The multiset also notices a triangle that was lost or
            // doubled.
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
            set.insert(t);
        }
        return set;
    };
    std::vector<std::uint16_t> optimised = indices;
    gpu::OptimizeVertexCache(optimised.data(), optimised.size(), 49);
    EXPECT_EQ(triangles(optimised), triangles(indices));
    // Indices beyond the vertex count: left as they are.
    std::vector<std::uint16_t> broken = {0, 1, 60};
    gpu::OptimizeVertexCache(broken.data(), broken.size(), 3);
    EXPECT_EQ(broken, (std::vector<std::uint16_t>{0, 1, 60}));
}
