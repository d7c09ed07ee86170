#pragma once

#include <cstdint>

#include "MatVector3.h"

// Euler angles in radians with their composition order: order 1 is Rz(z)·Rx(x)·Ry(y), any other value
// Rx(x)·Ry(y)·Rz(z) (plain matrix products of the axis rotations of CMatMatrix33::SetRotation).
struct CMatEulerAngles {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t order = 0;

    bool operator==(const CMatEulerAngles&) const = default;
};

// 3x3 matrix stored row by row: a rotation or any linear map. Points are row vectors: p' = p·m, so row i
// is the image of axis i. Default value: the identity.
struct CMatMatrix33 {
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    bool operator==(const CMatMatrix33&) const = default;

    CMatVector3 GetRow(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    void SetRow(int i, const CMatVector3& r) {
        m[i][0] = r.x;
        m[i][1] = r.y;
        m[i][2] = r.z;
    }

    // Rotation about axis 0, 1 or 2 (x: rows (1,0,0), (0,c,−s), (0,s,c); y: (c,0,s), (0,1,0), (−s,0,c);
    // z: (c,−s,0), (s,c,0), (0,0,1)); any other axis number gives the identity.
    void SetRotation(int axis, float angle);
    // Rotation about axis k; k is expected to be of unit length (the sine terms use it unscaled).
    static CMatMatrix33 FromAxisAngle(const CMatVector3& k, float angle);
    static CMatMatrix33 FromEulerAngles(const CMatEulerAngles& angles);
    // Angles back from a rotation, for the given order; at the gimbal limit the third angle is 0 and the
    // first absorbs it.
    CMatEulerAngles ToEulerAngles(int32_t order) const;
    // Row 2 = forward normalised; row 0 = (up × row 2) normalised; row 1 = row 2 × row 0.
    void LookAt(const CMatVector3& forward, const CMatVector3& up);
    // First-order update by the angular step w (each row r += r × w), then re-orthonormalised; row 1 keeps
    // its direction.
    void Integrate(const CMatVector3& w);

    CMatMatrix33 operator*(float s) const;
    CMatMatrix33 operator+(const CMatMatrix33& b) const;
    // a * b applies b first, then a: the plain product m_b·m_a.
    CMatMatrix33 operator*(const CMatMatrix33& b) const;
    // p·m.
    CMatVector3 Transform(const CMatVector3& p) const;
    CMatMatrix33 GetTransposed() const;
};

// The plain matrix product l·r (row-vector order: l applies first).
CMatMatrix33 MatMultiply(const CMatMatrix33& l, const CMatMatrix33& r);
