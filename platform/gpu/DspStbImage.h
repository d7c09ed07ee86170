#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Bounded decoding of the image files stb_image reads for the engine: PNG, JPG, BMP, TGA, HDR and binary
// PNM. stb trusts a header's width and height and decodes missing pixels as zeros, so a few bytes could
// make it allocate gigabytes; every caller therefore goes through these functions, which read the header
// first and refuse an image larger than the caller's limits or than the file's bytes can code. PSD, GIF and
// PIC, which the engine never reads, are refused. Stateless; any thread.
namespace gpu {

// Textures: the largest side a texture file may declare, and the most texels one image may have.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t(1) << 26;

struct ImageLimits {
    std::uint32_t maxWidth = kMaxImageSide;
    std::uint32_t maxHeight = kMaxImageSide;
    std::uint64_t maxPixels = kMaxImagePixels;
};

struct StbImageHeader {
    std::uint32_t width = 0, height = 0;
    int components = 0;  // as stored: 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha
    bool hdr = false;    // decoded as floats
};

// The header of a file these functions decode; false when no accepted reader knows it, a side is 0 or
// above the limits, the pixel count is above the limit, or the file is too short for the pixels it declares.
bool ProbeStbImage(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& out);

// The image as RGBA bytes (4 per texel, rows top first). False (outputs unchanged) when the probe refuses
// it or it cannot be decoded.
bool DecodeStbImageRgba8(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& header,
                         std::vector<std::uint8_t>& rgba);
// The same, the decoded bytes handed to `use` in place (valid during the call) instead of copied out; `header`
// is set before `use` runs. `use` is not called when the image is refused.
bool DecodeStbImageRgba8(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& header,
                         const std::function<void(const std::uint8_t* rgba)>& use);
// The image as RGBA floats: HDR files keep their range (others take stb's gamma conversion).
bool DecodeStbImageRgbaF(const void* data, std::size_t size, const ImageLimits& limits, StbImageHeader& header,
                         std::vector<float>& rgba);

}  // namespace gpu
