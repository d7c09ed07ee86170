#pragma once

#include "HelperMesh.h"
#include "MatVector3.h"

// A wire sphere of three circles of 36 points (around y, z and x; 108 lines), magenta until SetColor. Its
// centre is an offset applied when drawing and to the box. GUI thread only.
class CSphereMesh : public CHelperMesh {
public:
    static constexpr std::uint32_t kPointsPerCircle = 36;

    CSphereMesh();

    // Writes the circles of the radius; the box becomes centre ± radius. A vertex list that cannot be locked
    // is reported as a failed assertion.
    void SetSize(float radius);
    // The rotation of the transform applied to the centre is added to its translation.
    bool Draw(CDspView& view, const CMatMatrix43& transform);

    const CMatVector3& GetCentre() const { return m_Centre; }
    void SetCentre(const CMatVector3& centre) { m_Centre = centre; }

private:
    CMatVector3 m_Centre;
};
