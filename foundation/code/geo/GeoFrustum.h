#pragma once

#include <cstdint>

#include "GeoIntersection.h"
#include "MatMatrix44.h"
#include "MatVector3.h"
#include "MatVector4.h"

struct CGeoOBBox;

// The view frustum of a 4x4 view-projection matrix: the clip volume −w ≤ x ≤ w, −w ≤ y ≤ w, 0 ≤ z ≤ w of
// row-vector clip coordinates p·M. Everything after the matrix is derived from it. Plain value type.
class CGeoFrustum {
public:
    enum EPlane { Near = 0, Far, Right, Left, Top, Bottom };

    // The identity matrix: the box −1..1, −1..1, 0..1, orthographic.
    CGeoFrustum();
    // A perspective frustum looking from eye to target: `angle` is the full horizontal opening and `aspect`
    // width / height; near and far are distances along the view direction. Left-handed (x right, y up, z into
    // the screen), as the derived directions read it.
    CGeoFrustum(float nearDistance, float farDistance, const CMatVector3& eye, const CMatVector3& target,
                const CMatVector3& up, float angle, float aspect);

    // Clears the derived values, copies the matrix, recomputes corners and planes.
    void SetProjection(const CMatMatrix44& matrix);
    // Moves the far plane to distance a along the view direction by scaling the matrix's depth column (for a
    // perspective matrix the column becomes that of the same projection with far distance a).
    void AdjustProjection(float a);
    // Corners, apex or centre point, directions, distances, angle and aspect from the inverse matrix.
    void UpdateCorners();
    // The six planes (normals into the frustum, unit length) and their sign codes.
    void UpdatePlanes();

    // The plane/sign-code/box test for planes 0 to 5: 2 as soon as one gives 2, else 1 when any gave 1, else 0.
    CGeoIntersection ClassifyBox(const CGeoAABox& box) const;
    CGeoIntersection ClassifyOBBox(const CGeoOBBox& box) const;

    // Copies the eight corners (24 floats).
    void GetCorners(CMatVector3 (&out)[8]) const;

    const CMatMatrix44& GetMatrix() const { return m_Matrix; }
    // Near and far distances from the apex (perspective), or both half the depth (orthographic).
    float GetNear() const { return m_Near; }
    float GetFar() const { return m_Far; }
    // The apex (perspective) or the centre (orthographic).
    const CMatVector3& GetPoint() const { return m_Point; }
    const CMatVector3& GetViewDirection() const { return m_View; }
    const CMatVector3& GetUpDirection() const { return m_Up; }
    const CMatVector3& GetRightDirection() const { return m_Right; }
    // Full horizontal opening in radians; 0 for an orthographic matrix.
    float GetAngle() const { return m_Angle; }
    float GetAspect() const { return m_Aspect; }
    bool IsOrthographic() const { return m_Angle == 0.0f; }
    const CMatVector4& GetPlane(int i) const { return m_Planes[i]; }
    int32_t GetSignCode(int i) const { return m_SignCodes[i]; }
    const CMatVector3& GetCorner(int i) const { return m_Corners[i]; }

private:
    CMatMatrix44 m_Matrix;
    float m_Near = 0.0f;
    float m_Far = 0.0f;
    CMatVector3 m_Point;
    CMatVector3 m_View;
    CMatVector3 m_Up;
    CMatVector3 m_Right;
    float m_Angle = 0.0f;
    float m_Aspect = 0.0f;
    CMatVector4 m_Planes[6];
    CMatVector3 m_Corners[8];
    int32_t m_SignCodes[6] = {};
};
