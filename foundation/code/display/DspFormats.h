#pragma once

#include <cstdint>

#include "DspGpuTypes.h"

// The engine's own codes for pixel formats, usage and pool choices, image file formats and primitive kinds,
// and their translation into device values, done only at the device boundary.

enum EDspFormat : std::uint32_t {
    DSP_FMT_UNKNOWN = 0,
    DSP_FMT_A8R8G8B8 = 1, DSP_FMT_X8R8G8B8 = 2, DSP_FMT_R5G6B5 = 3, DSP_FMT_V8U8 = 4, DSP_FMT_L6V5U5 = 5,
    DSP_FMT_X8L8V8U8 = 6, DSP_FMT_DXT1 = 7, DSP_FMT_DXT2 = 8, DSP_FMT_DXT3 = 9, DSP_FMT_DXT4 = 10, DSP_FMT_DXT5 = 11,
    DSP_FMT_L8 = 12, DSP_FMT_P8 = 13, DSP_FMT_A8 = 14, DSP_FMT_A4L4 = 15, DSP_FMT_L16 = 16, DSP_FMT_A8L8 = 17,
    DSP_FMT_X1R5G5B5 = 18, DSP_FMT_A1R5G5B5 = 19, DSP_FMT_A4R4G4B4 = 20, DSP_FMT_X4R4G4B4 = 21, DSP_FMT_R8G8B8 = 22,
    DSP_FMT_A2B10G10R10 = 23, DSP_FMT_A8B8G8R8 = 24, DSP_FMT_X8B8G8R8 = 25, DSP_FMT_G16R16 = 26,
    DSP_FMT_A2R10G10B10 = 27, DSP_FMT_A16B16G16R16 = 28, DSP_FMT_R32F = 29, DSP_FMT_G16R16F = 30,
    DSP_FMT_A16B16G16R16F = 31, DSP_FMT_A32B32G32R32F = 32,
    DSP_FMT_D16 = 33, DSP_FMT_D24X8 = 34, DSP_FMT_D24S8 = 35, DSP_FMT_D24X4S4 = 36, DSP_FMT_D32 = 37,
};

// Usage flags of buffers and textures.
enum EDspUsage : std::uint32_t {
    DSP_USAGE_DYNAMIC = 0x1,          // default lock discards
    DSP_USAGE_WRITEONLY = 0x2,
    DSP_USAGE_SYSTEMMEM = 0x4,        // system-memory pool
    DSP_USAGE_DEFAULTPOOL = 0x8,      // default pool (otherwise managed)
    DSP_USAGE_NOOVERWRITE = 0x10,     // with dynamic: default lock does not overwrite
    DSP_USAGE_RENDERTARGET = 0x20,
    DSP_USAGE_AUTOGENMIPMAP = 0x40,
    DSP_USAGE_SINGLELEVEL = 0x80,     // textures: one mip level even with automatic generation
    DSP_USAGE_POINTMIPFILTER = 0x100, // textures: point filter for mip levels generated on load
    DSP_USAGE_SRGB = 0x200,           // textures: read as sRGB
    DSP_USAGE_NORESTORE = 0x400,      // textures: not restored after a device reset
};

enum EDspImageFileFormat : std::uint32_t {
    DSP_IFF_BMP = 0, DSP_IFF_JPG = 1, DSP_IFF_TGA = 2, DSP_IFF_PNG = 3, DSP_IFF_PPM = 4, DSP_IFF_DDS = 5,
    DSP_IFF_DIB = 6, DSP_IFF_HDR = 7, DSP_IFF_PFM = 8,
};

enum EDspPrimitive : std::uint32_t {
    DSP_PRIM_POINTLIST = 0, DSP_PRIM_LINELIST = 1, DSP_PRIM_LINESTRIP = 2, DSP_PRIM_TRIANGLELIST = 3,
    DSP_PRIM_TRIANGLESTRIP = 4,
};

// Device format of a code; Unknown for a code not in the table (0, 38 …).
gpu::Format DspFormatToD3D(std::uint32_t code);
// The first code whose device format is the given one; 0 when none.
std::uint32_t DspFormatFromD3D(gpu::Format format);
// Bits per pixel of a code (0 for compressed formats and codes not in the table).
std::uint16_t DspGetBitsPerPixel(std::uint32_t code);

// Usage flags → device usage bits (automatic mip maps, render target, dynamic, write-only).
std::uint32_t DspUsageToD3D(std::uint32_t flags);
// System memory when 4 is set; else the default pool when 8 is set; else managed.
gpu::Pool DspUsageToPool(std::uint32_t flags);
// Default lock flags of buffers: discard for dynamic, no-overwrite for dynamic with 0x10, else none.
std::uint32_t DspUsageToLockFlags(std::uint32_t flags);

// Image file format code → the device library's file format; Bmp (0) for a code not in the list.
gpu::ImageFileFormat DspImageFileFormatToD3DX(std::uint32_t code);
// Primitive kind → device primitive type; 0 (no valid type, refused by the device) for a kind not listed.
gpu::PrimitiveType DspPrimitiveToD3D(std::uint32_t kind);
