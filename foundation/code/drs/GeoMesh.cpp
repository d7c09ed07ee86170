/*
 * Loads an indexed triangle mesh from a stream, refusing indices that address no vertex, and
 * computes the bounds of its vertices.
 */
#include "GeoMesh.h"

#include "BaseStream.h"
#include "BaseStreamException.h"

CGeoMesh::CGeoMesh(CBaseStreamInput& in) {
    uint32_t version = 0;
    in >> version;
    if (version != 1) throw CBaseStreamException(3, "CGeoMesh: Unkown file version");
    uint32_t count = 0;
    in >> count;
    BaseReadArray(in, count, m_Indices);
    in >> count;
    BaseReadArray(in, count, m_Vertices);
    // Every user indexes the vertices through these without a bound.
    for (uint16_t index : m_Indices)
        if (index >= m_Vertices.size()) throw CBaseStreamException(2, "CGeoMesh: index out of range");
}

CGeoAABox CGeoMesh::GetBoundingBox() const {
    if (m_Vertices.empty()) return CGeoAABox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    CGeoAABox box;
    // Starting from the first vertex keeps the origin out of the box: a single vertex (5, 5, 5)
    // gives 5..5 on each axis, not 0..5.
    box.min = box.max = CMatVector3(m_Vertices[0].x, m_Vertices[0].y, m_Vertices[0].z);
    for (const SVertex& v : m_Vertices) box.AddPoint(CMatVector3(v.x, v.y, v.z));
    return box;
}
