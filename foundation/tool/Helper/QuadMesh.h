#pragma once

#include "HelperMesh.h"

struct CMatVector3;

// An eight-corner box overlay (the game view's cell and selection boxes): a line list of its 12 edges (wire)
// or a triangle list of its 12 faces' triangles (solid). Green until SetColor; all corners at the origin until
// SetSize. GUI thread only.
class CQuadMesh : public CHelperMesh {
public:
    explicit CQuadMesh(bool wire);

    // Corners 0 (A.x, B.y, A.z), 1 (B.x, B.y, A.z), 2 (B.x, A.y, A.z), 3 (A.x, A.y, A.z), 4 to 7 the same at
    // B.z; the box becomes (A, B). A vertex list that cannot be locked is reported as a failed assertion.
    void SetSize(const CMatVector3& a, const CMatVector3& b);

    bool IsWire() const { return m_Wire; }

private:
    bool m_Wire;
};
