/*
 * Translates engine codes into device values and, for pixel formats, back again. Formats are found
 * by searching a table that ends in a sentinel row; image file formats and primitive kinds index
 * small arrays directly. Usage flags are split over three functions, as one flag word holds device
 * usage, memory pool and lock behaviour together. Unlisted codes get a fallback value, not an
 * error.
 */
#include "DspFormats.h"

#include <iterator>

namespace {

// One format: engine code, device format and bits per pixel, which is 0 for the block-compressed
// DXT formats.
struct SFormatRow {
    std::uint32_t code;
    gpu::Format format;
    std::uint16_t bits;
};

using gpu::Format;

// Terminated by the all-ones code, as look-ups stop there.
const SFormatRow kFormats[] = {
    {1, Format::A8R8G8B8, 32},      {2, Format::X8R8G8B8, 32},       {3, Format::R5G6B5, 16},
    {4, Format::V8U8, 16},          {5, Format::L6V5U5, 16},         {6, Format::X8L8V8U8, 32},
    {7, Format::DXT1, 0},           {8, Format::DXT2, 0},            {9, Format::DXT3, 0},
    {10, Format::DXT4, 0},          {11, Format::DXT5, 0},           {12, Format::L8, 8},
    {13, Format::P8, 8},            {14, Format::A8, 8},             {15, Format::A4L4, 8},
    {16, Format::L16, 16},          {17, Format::A8L8, 16},          {18, Format::X1R5G5B5, 16},
    {19, Format::A1R5G5B5, 16},     {20, Format::A4R4G4B4, 16},      {21, Format::X4R4G4B4, 16},
    {22, Format::R8G8B8, 24},       {23, Format::A2B10G10R10, 32},   {24, Format::A8B8G8R8, 32},
    {25, Format::X8B8G8R8, 32},     {26, Format::G16R16, 32},        {27, Format::A2R10G10B10, 32},
    {28, Format::A16B16G16R16, 64}, {29, Format::R32F, 32},          {30, Format::G16R16F, 32},
    {31, Format::A16B16G16R16F, 64}, {32, Format::A32B32G32R32F, 128}, {33, Format::D16, 16},
    {34, Format::D24X8, 32},        {35, Format::D24S8, 32},         {36, Format::D24X4S4, 32},
    {37, Format::D32, 32},          {0xFFFFFFFFu, Format::Unknown, 0},
};

// The search stops before the sentinel, so even its own all-ones code gives null.
const SFormatRow* FindRow(std::uint32_t code) {
    for (const SFormatRow* row = kFormats; row->code != 0xFFFFFFFFu; ++row)
        if (row->code == code) return row;
    return nullptr;
}

}  // namespace

gpu::Format DspFormatToD3D(std::uint32_t code) {
    const SFormatRow* row = FindRow(code);
    return row ? row->format : Format::Unknown;
}

// The sentinel row is not compared, so Unknown gives 0 and not the all-ones code.
std::uint32_t DspFormatFromD3D(gpu::Format format) {
    for (const SFormatRow* row = kFormats; row->code != 0xFFFFFFFFu; ++row)
        if (row->format == format) return row->code;
    return 0;
}

std::uint16_t DspGetBitsPerPixel(std::uint32_t code) {
    const SFormatRow* row = FindRow(code);
    return row ? row->bits : 0;
}

// Only these four flags have a device usage bit. For 0x29 the result holds render target and
// dynamic, while the pool bit 0x8 is left to DspUsageToPool.
std::uint32_t DspUsageToD3D(std::uint32_t flags) {
    std::uint32_t usage = 0;
    if (flags & DSP_USAGE_AUTOGENMIPMAP) usage |= gpu::kUsageAutoGenMipMap;
    if (flags & DSP_USAGE_RENDERTARGET) usage |= gpu::kUsageRenderTarget;
    if (flags & DSP_USAGE_DYNAMIC) usage |= gpu::kUsageDynamic;
    if (flags & DSP_USAGE_WRITEONLY) usage |= gpu::kUsageWriteOnly;
    return usage;
}

// The order decides when both pool flags are set: 0xC gives system memory.
gpu::Pool DspUsageToPool(std::uint32_t flags) {
    if (flags & DSP_USAGE_SYSTEMMEM) return gpu::Pool::SystemMem;
    if (flags & DSP_USAGE_DEFAULTPOOL) return gpu::Pool::Default;
    return gpu::Pool::Managed;
}

// No-overwrite counts only together with dynamic: 0x11 gives no-overwrite, 0x1 gives discard and
// 0x10 alone gives 0.
std::uint32_t DspUsageToLockFlags(std::uint32_t flags) {
    if (!(flags & DSP_USAGE_DYNAMIC)) return 0;
    return (flags & DSP_USAGE_NOOVERWRITE) ? gpu::kLockNoOverwrite : gpu::kLockDiscard;
}

// The array is indexed by the code, so its order must match EDspImageFileFormat.
gpu::ImageFileFormat DspImageFileFormatToD3DX(std::uint32_t code) {
    static const gpu::ImageFileFormat kFiles[] = {
        gpu::ImageFileFormat::Bmp, gpu::ImageFileFormat::Jpg, gpu::ImageFileFormat::Tga,
        gpu::ImageFileFormat::Png, gpu::ImageFileFormat::Ppm, gpu::ImageFileFormat::Dds,
        gpu::ImageFileFormat::Dib, gpu::ImageFileFormat::Hdr, gpu::ImageFileFormat::Pfm,
    };
    return code < std::size(kFiles) ? kFiles[code] : gpu::ImageFileFormat::Bmp;
}

// The order must match EDspPrimitive; kind 3 gives TriangleList.
gpu::PrimitiveType DspPrimitiveToD3D(std::uint32_t kind) {
    static const gpu::PrimitiveType kTypes[] = {
        gpu::PrimitiveType::PointList, gpu::PrimitiveType::LineList, gpu::PrimitiveType::LineStrip,
        gpu::PrimitiveType::TriangleList, gpu::PrimitiveType::TriangleStrip,
    };
    return kind < std::size(kTypes) ? kTypes[kind] : static_cast<gpu::PrimitiveType>(0);
}
