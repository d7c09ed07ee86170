#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DspGpuTypes.h"

// The DDS container as the image operations read and write it: the 124-byte header after the "DDS " magic,
// the pixel format by masks or four-character code, and the images face by face, each face with its levels
// from the largest down. The extended DX10 header and palettised files are refused.
namespace gpu {

struct DdsLayout {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Texture;  // Texture, CubeTexture or VolumeTexture
    std::uint32_t width = 0, height = 0, depth = 1;
    std::uint32_t levels = 1;  // clamped to the full chain of the size
    std::uint32_t faces = 1;   // 6 for cubes
    // Byte offset from the start of the file and byte size of image (face, level): index face · levels + level.
    std::vector<std::uint64_t> offsets, sizes;
};

// Parses the header and checks that every image lies inside the `size` bytes. kErrFail for anything that is
// not a complete DDS file of a known format (truncated data, zero sizes, incomplete cube, unknown format).
Result ParseDdsFile(const std::uint8_t* data, std::size_t size, DdsLayout& out);

// The DDS file of one image (level 0 only) with tight rows taken from `bytes` (rows `pitch` apart).
// False for a format DDS cannot name.
bool WriteDdsImage(Format format, std::uint32_t width, std::uint32_t height, const std::uint8_t* bytes,
                   std::uint32_t pitch, std::vector<std::uint8_t>& out);

}  // namespace gpu
