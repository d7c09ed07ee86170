/*
 * Draws a sphere as three closed rings of line segments. The constructor writes the indices, which
 * stay fixed, and zeroes the positions; SetSize then writes the ring points around the origin. The
 * centre is not part of the vertices: SetSize uses it for the box and Draw moves the translation
 * by it, so SetCentre has to come before SetSize for the box to include it.
 */
#include "SphereMesh.h"

#include <algorithm>
#include <cmath>

#include "BaseAssert.h"
#include "DspFormats.h"
#include "MatMatrix43.h"

namespace {

constexpr float kMagenta[3] = {1.0f, 0.0f, 1.0f};
constexpr std::uint32_t kPoints = CSphereMesh::kPointsPerCircle;

}  // namespace

CSphereMesh::CSphereMesh() : CHelperMesh(3 * kPoints, 6 * kPoints, DSP_PRIM_LINELIST, kMagenta) {
    std::uint16_t indices[6 * kPoints];
    std::uint32_t n = 0;
    for (std::uint32_t circle = 0; circle < 3; ++circle) {
        const std::uint32_t base = circle * kPoints;
        for (std::uint32_t k = 0; k < kPoints; ++k) {
            indices[n++] = static_cast<std::uint16_t>(base + k);
            // The modulo closes each ring: in the second one, point 71 links back to 36 + (35 + 1)
            // % 36 = 36.
            indices[n++] = static_cast<std::uint16_t>(base + (k + 1) % kPoints);
        }
    }
    WriteIndices(indices);
    if (float* out = LockPositions()) {
        std::fill(out, out + 3 * 3 * kPoints, 0.0f);
        UnlockPositions();
    }
}

void CSphereMesh::SetSize(float radius) {
    float* out = LockPositions();
    if (!out) {
        AssertFailed(".\\SphereMesh.cpp", 58, "void CSphereMesh::SetSize(float)");
        return;
    }
    float* circle1 = out;
    float* circle2 = out + 3 * kPoints;
    float* circle3 = out + 6 * kPoints;
    float angle = 0.0f;
    for (std::uint32_t k = 0; k < kPoints; ++k) {
        const float s = std::sin(angle);
        const float c = std::cos(angle);
        // One point for each ring, lying in the planes y = 0, z = 0 and x = 0.
        const float points[3][3] = {{-s, 0.0f, c}, {s, c, 0.0f}, {0.0f, c, -s}};
        float* targets[3] = {circle1 + 3 * k, circle2 + 3 * k, circle3 + 3 * k};
        for (int i = 0; i < 3; ++i)
            for (int axis = 0; axis < 3; ++axis) targets[i][axis] = radius * points[i][axis];
        angle += 0.17453294f;  // ten degrees, summed step by step
    }
    UnlockPositions();
    SetBox(CGeoAABox(m_Centre.x - radius, m_Centre.y - radius, m_Centre.z - radius, m_Centre.x + radius,
                     m_Centre.y + radius, m_Centre.z + radius));
}

bool CSphereMesh::Draw(CDspView& view, const CMatMatrix43& transform) {
    CMatMatrix43 moved = transform;
    moved.t = transform.TransformPoint(m_Centre);
    return CHelperMesh::Draw(view, moved);
}
