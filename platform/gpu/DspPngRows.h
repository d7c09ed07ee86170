#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gpu {

// The first `rows` rows of a plain PNG (8 bits a channel, RGB or RGBA, not interlaced, no palette or
// transparency chunk) as 8-bit RGBA, inflating no more of the stream than those rows need. RGB gets alpha
// 255, as the full decoder gives it. False (and `rgba` unspecified) for any other file, for sizes beyond the
// decoders' bounds and for a stream that breaks before the rows: the caller then takes the full decoder,
// which judges the file. `width` and `height` receive the picture's size.
bool DecodePngTopRows(const std::uint8_t* data, std::size_t size, std::uint32_t rows, std::uint32_t& width,
                      std::uint32_t& height, std::vector<std::uint8_t>& rgba);

}  // namespace gpu
