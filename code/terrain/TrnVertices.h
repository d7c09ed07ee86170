#pragma once

#include <cstdint>

#include "DspVertices.h"

// One near-terrain vertex as the leaves write it and the display uploads it (16 bytes): grid column and row,
// the packed layer-weight coordinate, the grid point's height, then 4 bytes the vertex format does not cover.
struct STrnNearVertex {
    std::uint16_t column = 0;
    std::uint16_t row = 0;
    float weight = 0.0f;
    float height = 0.0f;
    std::uint32_t unused = 0;
};
static_assert(sizeof(STrnNearVertex) == 16);

// A dynamic buffer of near-terrain vertices, format 0x2020000 (two shorts and one texture pair; the stride of 16
// leaves the last 4 bytes outside the format). Usage 11 (every default lock discards) without the append flag,
// 27 (appending locks do not overwrite) with it. Needs the buffer manager.
class CTrnVertices : public CDspVertices {
public:
    static constexpr std::uint32_t kFormat = 0x2020000;
    static constexpr std::uint32_t kStride = 16;

    CTrnVertices(std::uint32_t count, bool append);
    std::uint32_t GetFormat() const override { return kFormat; }
};
