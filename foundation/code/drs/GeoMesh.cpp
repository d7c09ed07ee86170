#include "GeoMesh.h"

#include <algorithm>
#include <bit>

#include "BaseStream.h"
#include "BaseStreamException.h"

namespace {
static_assert(std::endian::native == std::endian::little, "raw reads of little-endian data");

// Reads `count` items in bounded pieces, so a corrupt count fails with the stream's own read error instead
// of allocating what the data cannot hold (where the stream does not know its length).
template <typename T>
void ReadItems(CBaseStreamInput& in, std::vector<T>& items, uint32_t count) {
    BaseRequireBytes(in, count, sizeof(T));
    constexpr uint32_t kPiece = 1u << 16;
    items.clear();
    for (uint32_t done = 0; done < count;) {
        const uint32_t piece = std::min(count - done, kPiece);
        items.resize(done + piece);
        in.Read(items.data() + done, uint32_t(piece * sizeof(T)));
        done += piece;
    }
}
}  // namespace

CGeoMesh::CGeoMesh(CBaseStreamInput& in) {
    uint32_t version = 0;
    in >> version;
    if (version != 1) throw CBaseStreamException(3, "CGeoMesh: Unkown file version");
    uint32_t count = 0;
    in >> count;
    ReadItems(in, m_Indices, count);
    in >> count;
    ReadItems(in, m_Vertices, count);
    // Every user indexes the vertices through these without a bound.
    for (uint16_t index : m_Indices)
        if (index >= m_Vertices.size()) throw CBaseStreamException(2, "CGeoMesh: index out of range");
}

CGeoAABox CGeoMesh::GetBoundingBox() const {
    if (m_Vertices.empty()) return CGeoAABox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    CGeoAABox box;
    box.min = box.max = CMatVector3(m_Vertices[0].x, m_Vertices[0].y, m_Vertices[0].z);
    for (const SVertex& v : m_Vertices) box.AddPoint(CMatVector3(v.x, v.y, v.z));
    return box;
}
