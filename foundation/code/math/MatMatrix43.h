#pragma once

#include "MatMatrix33.h"
#include "MatVector3.h"

struct CGeoAABox;

// 3x4 transform: a 3x3 part m (row by row) and a translation t; maps p to p·m + t. Default value: the
// identity with zero translation. Plain value type.
struct CMatMatrix43 {
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    CMatVector3 t;

    bool operator==(const CMatMatrix43&) const = default;
    // True when any float of the 3x3 part differs from other's (the translation is not compared).
    bool RotationDiffers(const CMatMatrix43& other) const;

    CMatVector3 GetRow(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    void SetRow(int i, const CMatVector3& r) {
        m[i][0] = r.x;
        m[i][1] = r.y;
        m[i][2] = r.z;
    }
    CMatMatrix33 GetRotation() const;
    void SetRotation(const CMatMatrix33& r);

    // The nine values of the 3x3 part row by row, then the translation; → this.
    CMatMatrix43& Set(const float (&rotation)[9], const CMatVector3& translation);
    // The three rows of the 3x3 part; the translation is left as it was.
    void SetRows(const CMatVector3& r0, const CMatVector3& r1, const CMatVector3& r2);
    // Turns every row r into r + (1 − cos a)·(k·(k·r)/(k·k) − r) + sin a·(r × k): for a unit axis, a turn by
    // −a about k. The translation is left as it was.
    void RotateAxis(const CMatVector3& k, float angle);
    // Moves the translation by v in the transform's own axes: t += v.x·row 0 + v.y·row 1 + v.z·row 2.
    void TranslateLocal(const CMatVector3& v);

    // a * b applies b first, then a: rotation m_b·m_a, translation t_b·m_a + t_a.
    CMatMatrix43 operator*(const CMatMatrix43& b) const;
    // b expressed in the frame of this, for a transform with uniform scale (only row 0 sets the scale).
    CMatMatrix43 GetRelative(const CMatMatrix43& b) const;
    // Inverse of a rotation with uniform scale (only row 0 sets the scale; divides without a test).
    CMatMatrix43 GetInverse() const;

    // The transform mapping the cube [−1, 1]³ onto the box and then applying base. Defined by the geometry
    // library (kv2_geo), where the box type lives.
    static CMatMatrix43 FromBox(const CGeoAABox& box, const CMatMatrix43& base);
    // The same from the box's centre and half size.
    static CMatMatrix43 FromBox(const CMatVector3& centre, const CMatVector3& halfSize, const CMatMatrix43& base);

    // p·m + t, and a direction v·m without the translation.
    CMatVector3 TransformPoint(const CMatVector3& p) const;
    CMatVector3 TransformVector(const CMatVector3& v) const;
};

// The engine's other name for the 3x4 transform.
using CMatTransform = CMatMatrix43;
