#pragma once

#include <cstdint>
#include <vector>

#include "DspGlFormats.h"

// Texel conversions of the image operations: any device format (block-compressed ones through libsquish) to
// float RGBA and back, and resampling. Missing channels read as the original API reads them (colour 1 for
// absent green and blue in float and 16-bit formats, alpha 1 without alpha, luminance into r, g and b).
namespace gpu {

struct FloatImage {
    std::uint32_t width = 0, height = 0, depth = 1;
    std::vector<float> rgba;  // rows top first, slices in order, 4 floats per texel
};

// One texel of an uncompressed format to RGBA; false for compressed and depth formats.
bool UnpackTexel(const FormatInfo& info, const std::uint8_t* texel, float rgba[4]);

// One slice of block-compressed texels (rows of blocks `pitch` bytes apart) as 8-bit RGBA, rows top first.
// False for a format that is not block-compressed.
bool DecodeCompressedRgba8(const FormatInfo& info, const std::uint8_t* bytes, std::uint32_t pitch, std::uint32_t width,
                           std::uint32_t height, std::vector<std::uint8_t>& rgba);
// Only the top-left min(cornerWidth, width) × min(cornerHeight, height) texels of such a slice, decoding only
// the blocks under them.
bool DecodeCompressedCornerRgba8(const FormatInfo& info, const std::uint8_t* bytes, std::uint32_t pitch,
                                 std::uint32_t width, std::uint32_t height, std::uint32_t cornerWidth,
                                 std::uint32_t cornerHeight, std::vector<std::uint8_t>& rgba);

// Decodes width × height × depth texels whose rows are `pitch` bytes apart and slices `slicePitch` apart.
// False for depth formats.
bool DecodeImage(const FormatInfo& info, const std::uint8_t* bytes, std::uint32_t pitch, std::uint32_t slicePitch,
                 std::uint32_t width, std::uint32_t height, std::uint32_t depth, FloatImage& out);
// Encodes the image into the format (compressed formats by libsquish); rows `pitch` bytes apart.
bool EncodeImage(const FormatInfo& info, const FloatImage& image, std::uint8_t* bytes, std::uint32_t pitch,
                 std::uint32_t slicePitch);

// Resamples to a new size: `linear` averages the source texels each target texel covers (a box filter),
// otherwise the texel at the centre is taken.
FloatImage ResampleImage(const FloatImage& image, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                         bool linear);
// The rectangle [left, right) × [top, bottom) of a two-dimensional image.
FloatImage CropImage(const FloatImage& image, std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom);

float HalfToFloat(std::uint16_t half);

}  // namespace gpu
