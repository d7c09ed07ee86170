/*
 * Builds a box from eight shared corners. The index tables are fixed and go in once; SetSize
 * rewrites only the positions, so its corner order must match both tables.
 */
#include "QuadMesh.h"

#include "BaseAssert.h"
#include "DspFormats.h"
#include "MatVector3.h"

namespace {

constexpr float kQuadColor[3] = {0.0f, 1.0f, 0.0f};

// Each pair is an edge: eight entries run round the a.z face, eight round the b.z face, and the
// last eight join the two.
constexpr std::uint16_t kWireIndices[24] = {0, 1, 1, 2, 2, 3, 3, 0, 5, 4, 4, 7, 7, 6, 6, 5, 0, 4, 5, 1, 7, 3, 6, 2};
// Two triangles a face, in the order a.z, b.z, a.x, b.x, b.y, a.y.
constexpr std::uint16_t kSolidIndices[36] = {0, 1, 3, 3, 1, 2, 6, 5, 7, 7, 5, 4, 3, 7, 0, 7, 4, 0,
                                             2, 1, 5, 2, 5, 6, 0, 4, 1, 1, 4, 5, 2, 6, 7, 3, 2, 7};

}  // namespace

CQuadMesh::CQuadMesh(bool wire)
    : CHelperMesh(8, wire ? 24 : 36, wire ? DSP_PRIM_LINELIST : DSP_PRIM_TRIANGLELIST, kQuadColor),
      m_Wire(wire) {
    WriteIndices(wire ? kWireIndices : kSolidIndices);
    SetSize(CMatVector3(), CMatVector3());
}

void CQuadMesh::SetSize(const CMatVector3& a, const CMatVector3& b) {
    float* out = LockPositions();
    if (!out) {
        AssertFailed(".\\QuadMesh.cpp", 71, "void CQuadMesh::SetSize(const CMatVector3&, const CMatVector3&)");
        return;
    }
    const CMatVector3 corners[8] = {{a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z}, {a.x, a.y, a.z},
                                    {a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}};
    for (const CMatVector3& c : corners) {
        *out++ = c.x;
        *out++ = c.y;
        *out++ = c.z;
    }
    UnlockPositions();
    SetBox(CGeoAABox(a, b));
}
