#pragma once

#include <cstdint>
#include <vector>

#include "GeoAABox.h"

class CBaseStreamInput;

// Triangle geometry of a mesh resource for picking, collision, occlusion and placement: 16-bit indices
// (consecutive triples are triangles) into 16-byte vertices. Stream form: u32 version (1), u32 index count,
// the u16 indices, u32 vertex count, the vertices (four f32 each).
class CGeoMesh {
public:
    struct SVertex {
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
        bool operator==(const SVertex&) const = default;
    };
    static_assert(sizeof(SVertex) == 16);

    CGeoMesh() = default;
    // Throws CBaseStreamException code 3 "CGeoMesh: Unkown file version" for another version (the display
    // loader reports it and goes on with an empty mesh), code 2 "CGeoMesh: index out of range" when an
    // index addresses no vertex, and the stream's error on truncated data.
    explicit CGeoMesh(CBaseStreamInput& in);

    // Bounds of the vertices' x, y, z; −0.5..0.5 on every axis when there are none.
    CGeoAABox GetBoundingBox() const;

    const std::vector<uint16_t>& GetIndices() const { return m_Indices; }
    const std::vector<SVertex>& GetVertices() const { return m_Vertices; }
    // For meshes built in code; callers keep every index below the vertex count.
    std::vector<uint16_t>& GetIndices() { return m_Indices; }
    std::vector<SVertex>& GetVertices() { return m_Vertices; }
    uint32_t GetTriangleCount() const { return uint32_t(m_Indices.size() / 3); }

private:
    std::vector<uint16_t> m_Indices;
    std::vector<SVertex> m_Vertices;
};
