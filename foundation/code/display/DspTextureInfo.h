#pragma once

#include <cstdint>

// The records a texture's users read: its description, its kind and what a lock hands out.

enum EDspTextureKind : std::uint32_t {
    DSP_TEXKIND_2D = 2,
    DSP_TEXKIND_VOLUME = 3,
    DSP_TEXKIND_CUBE = 4,
    DSP_TEXKIND_PIXELBUFFER = 1024,  // a system-memory surface
};

// A texture's description as the texture service keeps it. Formats are EDspFormat codes.
struct SDspTextureInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint16_t mipLevels = 0;
    std::uint32_t format = 0;
    std::uint32_t kind = 0;
    std::uint32_t deviceFormat = 0;  // the format the device actually created
    bool operator==(const SDspTextureInfo&) const = default;
};

// Filled by a lock: level 0 (face +X of a cube, the surface of a pixel buffer).
struct SDspTextureLock {
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pitch = 0;  // bytes per row (per row of 4 × 4 blocks when compressed)
    void* bits = nullptr;
};

// Lock modes: only the three lowest bits count (read, write, do not wait). Read without write locks read-only.
inline constexpr std::uint32_t DSP_LOCK_READ = 0x1;
inline constexpr std::uint32_t DSP_LOCK_WRITE = 0x2;
inline constexpr std::uint32_t DSP_LOCK_DONOTWAIT = 0x4;
inline constexpr std::uint32_t DSP_LOCK_DEFAULT = 0xC00;  // a plain lock
