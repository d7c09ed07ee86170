#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "MatVector3.h"
#include "MatVector4.h"
#include "TplArray2D.h"

// The pixel arithmetic of the backdrop capture (CEdGameWidget::CreateImpostor), free of any rendering so it
// can be checked on synthetic pictures. Every picture is 4 bytes per pixel in the order blue, green, red,
// alpha, rows width × 4 bytes apart; the caller guarantees the buffers match the arrays' sizes.
namespace EdImpostor {

// Constants of the spherical-harmonic sums, computed once in double and kept as floats.
extern const float kC0;          // √(1 / 4π)
extern const float kC1;          // √(3 / 4π)
extern const float kSolidAngle;  // 4π / 42, the share of the sphere one light direction stands for
inline constexpr std::uint32_t kDitherMultiplier = 0xea8965f5u;
inline constexpr std::uint8_t kBackground = 255;

// The 42 light directions: the 12 icosahedron vertices from (0, −1, 0) to (0, 1, 0), then the normalised
// midpoints of its 30 edges (vertex pairs i < j in increasing order).
const std::array<CMatVector3, 42>& Directions();

// The shared name of a texture pair: drops the extension, then a "_sh4" ending, then a "_color_depth" one
// ("D/n", "D/n.tga", "D/n_sh4.tga" and "D/n_color_depth.tga" all give "D/n").
std::string BaseName(const std::string& path);

// The colour pass: each channel as (byte / 255)², in the order red, green, blue.
void ReadAlbedo(const std::uint8_t* pixels, TplArray2D<CMatVector3>& albedo);

// One lighting pass lit from `direction`: adds the pixel's light L (relative to its albedo) to the four
// coefficient sums and keeps the largest L in `peak`. Pixels of black albedo are left out.
void AddLightingPass(const std::uint8_t* pixels, const CMatVector3& direction,
                     const TplArray2D<CMatVector3>& albedo, TplArray2D<CMatVector4>& coefficients,
                     TplArray2D<float>& peak);
// Several lighting passes, picture k lit from direction k: the same sums as one AddLightingPass per picture in
// that order, at far less memory traffic when the caller holds kLightingBatch pictures at a time.
inline constexpr std::size_t kLightingBatch = 7;
void AddLightingPasses(std::span<const std::uint8_t* const> pictures, std::span<const CMatVector3> directions,
                       const TplArray2D<CMatVector3>& albedo, TplArray2D<CMatVector4>& coefficients,
                       TplArray2D<float>& peak);

// The lighting texture from the sums: red x, green y, blue z, alpha w, each dithered into a byte around 127.5
// (31.875 per unit). The dither sequence starts afresh on every call.
void WriteLighting(const TplArray2D<CMatVector4>& coefficients, const TplArray2D<float>& peak,
                   std::uint8_t* pixels);

// The depth pass's red bytes, stretched to use the byte (the nearest drawn depth 0, the farthest 254, 255
// kept for the background), with the outermost rows and columns set to background.
void ReadDepth(const std::uint8_t* pixels, TplArray2D<std::uint8_t>& depth);
// The stretch alone: nothing when fewer than two drawn values differ.
void StretchDepth(TplArray2D<std::uint8_t>& depth);

// The background fill. `out` := `colour` with alpha = depth; a background pixel with drawn pixels in its
// window (radii max(4, ⌊log2 size⌋)) takes the mean colour of those into `out` (alpha 255) and the mean of
// their lighting bytes into `lighting` (in place: only background pixels change, and they are never sources).
void FillBackground(const TplArray2D<std::uint8_t>& depth, const std::uint8_t* colour, std::uint8_t* lighting,
                    std::uint8_t* out);
std::uint32_t FillRadius(std::uint32_t size);

}  // namespace EdImpostor
