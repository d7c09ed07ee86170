/*
 * Pins the conversions between engine codes and device values: pixel formats in both directions,
 * bits per pixel, OpenGL internal formats, usage flags, image file formats and primitive kinds.
 * Expected values are written as literal numbers where the number itself matters, so renumbering
 * an enum on either side fails here. Codes outside a table must give zero or Unknown.
 */
#include <gtest/gtest.h>

#include "DspFormats.h"
#include "DspGlFormats.h"

using gpu::Format;

TEST(DspFormats, TableOfCodesDeviceFormatsAndBits) {
    struct SRow {
        std::uint32_t code;
        Format format;
        std::uint16_t bits;
    };
    // The engine codes run from 1 to 37 without gaps and are not Direct3D numbers: A8R8G8B8 is
    // code 1 here but 21 in Direct3D, while engine code 21 is X4R4G4B4. The DXT formats report 0
    // bits, so a size computed from this value alone would be 0 for them.
    const SRow rows[] = {
        {1, Format::A8R8G8B8, 32},       {2, Format::X8R8G8B8, 32},        {3, Format::R5G6B5, 16},
        {4, Format::V8U8, 16},           {5, Format::L6V5U5, 16},          {6, Format::X8L8V8U8, 32},
        {7, Format::DXT1, 0},            {8, Format::DXT2, 0},             {9, Format::DXT3, 0},
        {10, Format::DXT4, 0},           {11, Format::DXT5, 0},            {12, Format::L8, 8},
        {13, Format::P8, 8},             {14, Format::A8, 8},              {15, Format::A4L4, 8},
        {16, Format::L16, 16},           {17, Format::A8L8, 16},           {18, Format::X1R5G5B5, 16},
        {19, Format::A1R5G5B5, 16},      {20, Format::A4R4G4B4, 16},       {21, Format::X4R4G4B4, 16},
        {22, Format::R8G8B8, 24},        {23, Format::A2B10G10R10, 32},    {24, Format::A8B8G8R8, 32},
        {25, Format::X8B8G8R8, 32},      {26, Format::G16R16, 32},         {27, Format::A2R10G10B10, 32},
        {28, Format::A16B16G16R16, 64},  {29, Format::R32F, 32},           {30, Format::G16R16F, 32},
        {31, Format::A16B16G16R16F, 64}, {32, Format::A32B32G32R32F, 128}, {33, Format::D16, 16},
        {34, Format::D24X8, 32},         {35, Format::D24S8, 32},          {36, Format::D24X4S4, 32},
        {37, Format::D32, 32},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(DspFormatToD3D(row.code), row.format);
        EXPECT_EQ(DspFormatFromD3D(row.format), row.code);
        EXPECT_EQ(DspGetBitsPerPixel(row.code), row.bits);
        // Every engine format has a home in the device layer.
        EXPECT_NE(gpu::FindFormatInfo(row.format), nullptr);
    }
    // The Direct3D numbers themselves, where files and tables store them.
    EXPECT_EQ(static_cast<std::uint32_t>(DspFormatToD3D(DSP_FMT_A8R8G8B8)), 21u);
    EXPECT_EQ(static_cast<std::uint32_t>(DspFormatToD3D(DSP_FMT_D24X8)), 77u);
    // The compressed formats are numbered by their four characters, low byte first: 0x44 0x58 0x54
    // 0x31 spells DXT1.
    EXPECT_EQ(static_cast<std::uint32_t>(DspFormatToD3D(DSP_FMT_DXT1)), 0x31545844u);
}

TEST(DspFormats, CodesOutsideTheTable) {
    // 0 and 38 lie just outside either end of the table, and the last value would catch a signed
    // or wrapping range check.
    for (std::uint32_t code : {0u, 38u, 0xFFFFFFFFu}) {
        EXPECT_EQ(DspFormatToD3D(code), Format::Unknown) << code;
        EXPECT_EQ(DspGetBitsPerPixel(code), 0u) << code;
    }
    EXPECT_EQ(DspFormatFromD3D(Format::Unknown), 0u);
    // R16F is a device format that has no engine code, so the way back gives 0 instead of a near
    // match.
    EXPECT_EQ(DspFormatFromD3D(Format::R16F), 0u);
    // The back buffer of display format 2 is created as code 1.
    EXPECT_EQ(DspFormatFromD3D(DspFormatToD3D(DSP_FMT_A8R8G8B8)), 1u);
}

TEST(DspFormats, EngineFormatsReachTheirOpenGLFormats) {
    struct SRow {
        std::uint32_t code;
        std::uint32_t glInternal;
    };
    // 8-bit colour and DXT formats map to sRGB internal formats, while R5G6B5, float, depth and
    // signed formats map to plain ones. The X8 and A8 layouts share one internal format, so OpenGL
    // keeps an alpha channel for both.
    const SRow rows[] = {
        {DSP_FMT_A8R8G8B8, 0x8C43 /* SRGB8_ALPHA8 */}, {DSP_FMT_X8R8G8B8, 0x8C43}, {DSP_FMT_R5G6B5, 0x8D62},
        {DSP_FMT_R8G8B8, 0x8C41 /* SRGB8 */},          {DSP_FMT_DXT1, 0x8C4D},     {DSP_FMT_DXT3, 0x8C4E},
        {DSP_FMT_DXT5, 0x8C4F},                        {DSP_FMT_R32F, 0x822E},     {DSP_FMT_D24S8, 0x88F0},
        {DSP_FMT_V8U8, 0x8F95 /* RG8_SNORM */},
    };
    for (const SRow& row : rows)
        EXPECT_EQ(gpu::FindFormatInfo(DspFormatToD3D(row.code))->glInternalFormat, row.glInternal) << row.code;
}

TEST(DspFormats, UsagePoolAndLockFlags) {
    struct SCase {
        std::uint32_t flags;
        std::uint32_t usage;
        gpu::Pool pool;
        std::uint32_t lock;
    };
    // Usage, pool and lock flags are three separate readings of the same word. 27 is 0x10 + 0x08 +
    // 0x02 + 0x01: the low two bits give dynamic and write-only, 0x08 the default pool, and 0x10
    // turns the lock into no-overwrite. A dynamic resource without 0x10, such as 0x43, locks with
    // discard, and with neither pool bit set the pool is managed.
    const SCase cases[] = {
        {0x00, 0, gpu::Pool::Managed, 0},
        {0x0C, 0, gpu::Pool::SystemMem, 0},  // system memory wins over default
        {0x08, 0, gpu::Pool::Default, 0},
        {0x43, gpu::kUsageAutoGenMipMap | gpu::kUsageDynamic | gpu::kUsageWriteOnly, gpu::Pool::Managed,
         gpu::kLockDiscard},
        {0x20 | 0x08, gpu::kUsageRenderTarget, gpu::Pool::Default, 0},
        {27, gpu::kUsageDynamic | gpu::kUsageWriteOnly, gpu::Pool::Default, gpu::kLockNoOverwrite},
        {0x10, 0, gpu::Pool::Managed, 0},  // no-overwrite means nothing without dynamic
        {0x780, 0, gpu::Pool::Managed, 0},  // texture-service flags have no device meaning
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(DspUsageToD3D(c.flags), c.usage);
        EXPECT_EQ(DspUsageToPool(c.flags), c.pool);
        EXPECT_EQ(DspUsageToLockFlags(c.flags), c.lock);
    }
}

TEST(DspFormats, ImageFileFormatsAndPrimitives) {
    using gpu::ImageFileFormat;
    const ImageFileFormat files[] = {ImageFileFormat::Bmp, ImageFileFormat::Jpg, ImageFileFormat::Tga,
                                     ImageFileFormat::Png, ImageFileFormat::Ppm, ImageFileFormat::Dds,
                                     ImageFileFormat::Dib, ImageFileFormat::Hdr, ImageFileFormat::Pfm};
    for (std::uint32_t code = 0; code < 9; ++code) EXPECT_EQ(DspImageFileFormatToD3DX(code), files[code]) << code;
    // The engine puts PPM before DDS and D3DX the other way round, so codes 4 and 5 swap and a
    // plain cast would mix them up.
    EXPECT_EQ(static_cast<std::uint32_t>(DspImageFileFormatToD3DX(DSP_IFF_PPM)), 5u);
    EXPECT_EQ(static_cast<std::uint32_t>(DspImageFileFormatToD3DX(DSP_IFF_DDS)), 4u);
    // An unknown code gives 0, which D3DX also uses for BMP, so the result alone does not show the
    // failure.
    EXPECT_EQ(static_cast<std::uint32_t>(DspImageFileFormatToD3DX(9)), 0u);

    // Direct3D counts primitives from 1, so each value is the engine kind plus one; kind 5 gives 0
    // and not 6, the triangle fan.
    const std::uint32_t primitives[] = {1, 2, 3, 4, 5};
    for (std::uint32_t kind = 0; kind < 5; ++kind)
        EXPECT_EQ(static_cast<std::uint32_t>(DspPrimitiveToD3D(kind)), primitives[kind]) << kind;
    EXPECT_EQ(static_cast<std::uint32_t>(DspPrimitiveToD3D(5)), 0u);
}
