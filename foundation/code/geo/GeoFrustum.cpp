/*
 * Derives a view volume from a 4x4 matrix and classifies boxes against it. The look-at constructor
 * composes the matrix, SetProjection stores it and AdjustProjection rescales its depth column;
 * each path ends in UpdateCorners, which works from the inverse, and UpdatePlanes, which works
 * from the columns. The classifiers read planes and sign codes, not the matrix, so a change to
 * m_Matrix without both updates would leave them answering for the old volume.
 */
#include "GeoFrustum.h"

#include <cmath>

#include "GeoAABox.h"
#include "GeoOBBox.h"

namespace {
// (x, y, z, 1)·I divided by its fourth component.
CMatVector3 Unproject(const CMatMatrix44& inv, float x, float y, float z) {
    const CMatVector4 h = inv.Transform({x, y, z, 1.0f});
    const double r = 1.0 / h.w;
    return {static_cast<float>(h.x * r), static_cast<float>(h.y * r), static_cast<float>(h.z * r)};
}

// The clip-space points of corners 0 to 7.
constexpr float kCornerClip[8][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0},
                                     {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}};
}  // namespace

CGeoFrustum::CGeoFrustum() {
    UpdateCorners();
    UpdatePlanes();
}

CGeoFrustum::CGeoFrustum(float nearDistance, float farDistance, const CMatVector3& eye, const CMatVector3& target,
                         const CMatVector3& up, float angle, float aspect) {
    // up must not be parallel to the view direction: their cross product would be zero and give no
    // right axis.
    const CMatVector3 zAxis = (target - eye).GetNormalized();
    const CMatVector3 xAxis = up.Cross(zAxis).GetNormalized();
    const CMatVector3 yAxis = zAxis.Cross(xAxis);
    CMatMatrix44 view;
    for (int i = 0; i < 3; ++i) {
        view.m[i][0] = xAxis[i];
        view.m[i][1] = yAxis[i];
        view.m[i][2] = zAxis[i];
        view.m[i][3] = 0.0f;
    }
    view.m[3][0] = -xAxis.Dot(eye);
    view.m[3][1] = -yAxis.Dot(eye);
    view.m[3][2] = -zAxis.Dot(eye);
    view.m[3][3] = 1.0f;

    const float xScale = static_cast<float>(1.0 / std::tan(0.5 * angle));
    // Depth comes out as q·(z − near) / z. With near 1 and far 2, q is 2: z = 1 gives 0, and z = 2
    // gives 2 / 2 = 1.
    const float q = static_cast<float>(double(farDistance) / (double(farDistance) - nearDistance));
    CMatMatrix44 proj;
    proj.m[0][0] = xScale;
    proj.m[1][1] = xScale * aspect;
    proj.m[2][2] = q;
    proj.m[2][3] = 1.0f;
    proj.m[3][2] = -q * nearDistance;
    proj.m[3][3] = 0.0f;
    // The view applies first.
    SetProjection(proj * view);
}

void CGeoFrustum::SetProjection(const CMatMatrix44& matrix) {
    *this = CGeoFrustum();
    m_Matrix = matrix;
    UpdateCorners();
    UpdatePlanes();
}

void CGeoFrustum::AdjustProjection(float a) {
    auto& M = m_Matrix.m;
    const double c2x = M[0][2], c2y = M[1][2], c2z = M[2][2];
    const double t = c2x * M[0][3] + c2y * M[1][3] + c2z * M[2][3];
    const double q = c2x * c2x + c2y * c2y + c2z * c2z;
    const double u = t * a;
    const double sq = std::sqrt(q);
    // The eye's offset in M[3][2] and M[3][3] cancels in the denominator, so this works for any
    // eye position. With near 1, far 2, the eye at the origin and a = 3: t = 2, q = 4, u = 6, sq =
    // 2, so k = 12 / (−8 + 24) = 0.75 and the depth factor 2 becomes 1.5 = 3 / (3 − 1).
    const double k = t * u / (t * sq * M[3][2] - q * sq * M[3][3] + u * q);
    for (int r = 0; r < 4; ++r) M[r][2] = static_cast<float>(M[r][2] * k);
    UpdateCorners();
    UpdatePlanes();
}

void CGeoFrustum::UpdateCorners() {
    const CMatMatrix44 inv = m_Matrix.GetInverse();
    for (int i = 0; i < 8; ++i)
        m_Corners[i] = Unproject(inv, kCornerClip[i][0], kCornerClip[i][1], kCornerClip[i][2]);
    const CMatVector3 n = Unproject(inv, 0.0f, 0.0f, 0.0f);
    const CMatVector3 f = Unproject(inv, 0.0f, 0.0f, 1.0f);
    // Row 2 of the inverse is the homogeneous point that projects to (0, 0, 1, 0): the apex. A
    // fourth component near 0 puts it at infinity, which means parallel sides. For near 1 and far
    // 2 it is 1/2 − 1 = −0.5.
    if (std::fabs(inv.m[2][3]) < 0.000001f) {
        m_Point = (n + f) * 0.5f;
        m_Near = (n - m_Point).Length();
        m_Far = (f - m_Point).Length();
        m_Angle = 0.0f;
    } else {
        const double r = 1.0 / inv.m[2][3];
        m_Point = {static_cast<float>(inv.m[2][0] * r), static_cast<float>(inv.m[2][1] * r),
                   static_cast<float>(inv.m[2][2] * r)};
        m_Near = (n - m_Point).Length();
        m_Far = (f - m_Point).Length();
        const CMatVector3 toRight = (Unproject(inv, 1.0f, 0.0f, 0.0f) - m_Point).GetNormalized();
        const CMatVector3 toLeft = (Unproject(inv, -1.0f, 0.0f, 0.0f) - m_Point).GetNormalized();
        // Rounding can push the dot product of two unit vectors just past ±1, where acos returns
        // NaN, hence the clamp.
        m_Angle = static_cast<float>(std::acos(std::fmax(-1.0, std::fmin(1.0, double(toRight.Dot(toLeft))))));
    }
    const CMatVector3 t = Unproject(inv, 0.0f, 1.0f, 0.0f);
    const CMatVector3 r = Unproject(inv, 1.0f, 0.0f, 0.0f);
    m_View = (f - n).GetNormalized();
    m_Up = (t - n).GetNormalized();
    m_Right = (r - n).GetNormalized();
    m_Aspect = (r - n).Length() / (t - n).Length();
}

void CGeoFrustum::UpdatePlanes() {
    const CMatVector4 c0 = m_Matrix.GetColumn(0), c1 = m_Matrix.GetColumn(1), c2 = m_Matrix.GetColumn(2),
                      c3 = m_Matrix.GetColumn(3);
    // A point's clip coordinates are its dot products with the columns, so each clip inequality is
    // a plane: x ≤ w becomes (c3 − c0)·p ≥ 0.
    m_Planes[Near] = c2;
    m_Planes[Far] = c3 - c2;
    m_Planes[Right] = c3 - c0;
    m_Planes[Left] = c3 + c0;
    m_Planes[Top] = c3 - c1;
    m_Planes[Bottom] = c3 + c1;
    for (int i = 0; i < 6; ++i) {
        m_Planes[i] = m_Planes[i].GetNormalizedPlane();
        m_SignCodes[i] = m_Planes[i].GetSignCode();
    }
}

CGeoIntersection CGeoFrustum::ClassifyBox(const CGeoAABox& box) const {
    int32_t result = CGeoIntersection::Inside;
    for (int i = 0; i < 6; ++i) {
        const CGeoIntersection r(m_Planes[i], m_SignCodes[i], box);
        if (r == CGeoIntersection::Outside) return r;
        if (r == CGeoIntersection::Intersecting) result = CGeoIntersection::Intersecting;
    }
    return CGeoIntersection(result);
}

CGeoIntersection CGeoFrustum::ClassifyOBBox(const CGeoOBBox& box) const {
    const CMatVector3 c = box.GetCenter();
    const CMatVector3 r0 = box.axes.GetRow(0), r1 = box.axes.GetRow(1), r2 = box.axes.GetRow(2);
    int32_t result = CGeoIntersection::Inside;
    for (const CMatVector4& p : m_Planes) {
        const CMatVector3 n = p.GetVector3();
        const float e = n.Dot(c);
        const float f = std::fabs(n.Dot(r0)) + std::fabs(n.Dot(r1)) + std::fabs(n.Dot(r2));
        // Along n the box spans e − f to e + f. For the plane z ≥ 0, centre z = 1 and half depth
        // 1, the span starts at 0 and the box is still inside. A box beyond no single plane is
        // never reported outside, even if it misses the frustum near an edge.
        if (result == CGeoIntersection::Inside && -p.w > e - f) result = CGeoIntersection::Intersecting;
        if (-p.w > f + e) return CGeoIntersection(CGeoIntersection::Outside);
    }
    return CGeoIntersection(result);
}

void CGeoFrustum::GetCorners(CMatVector3 (&out)[8]) const {
    for (int i = 0; i < 8; ++i) out[i] = m_Corners[i];
}
