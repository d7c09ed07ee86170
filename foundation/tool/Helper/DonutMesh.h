#pragma once

#include <cstdint>

#include "DspMesh.h"

// A flat ring around the y axis (selection rings, zone markers): rings × sides vertices of the standard layout
// (position, normal, texture coordinates), rings × sides × 6 16-bit indices, a triangle list. The tube is
// flattened vertically by 0.1 × tube radius. Written once at construction. GUI thread only.
class CDonutMesh : public CDspStdMesh {
public:
    // Only 16-bit indices are built: with bigIndices a failed assertion is reported and the (32-bit) index
    // list stays unfilled.
    CDonutMesh(float outerRadius, float tubeRadius, std::uint32_t rings, std::uint32_t sides, bool bigIndices);

    struct SVertex {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };
    static_assert(sizeof(SVertex) == 32);
};
