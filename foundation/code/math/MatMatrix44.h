#pragma once

#include "MatVector4.h"

struct CMatMatrix43;

// 4x4 matrix stored row by row (m[r][c]); row vectors, so row 3 holds the translation. Default value: the
// identity. Plain value type.
struct CMatMatrix44 {
    float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}};

    bool operator==(const CMatMatrix44&) const = default;

    CMatVector4 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3]}; }
    CMatVector4 GetColumn(int c) const { return {m[0][c], m[1][c], m[2][c], m[3][c]}; }

    // Rows 0 to 2 the rows of the 3x3 part each followed by 0; row 3 (t.x, t.y, t.z, 1).
    static CMatMatrix44 FromTransform(const CMatMatrix43& t);

    // Cofactor expansion along the first row.
    float GetDeterminant() const;
    // The adjugate times 1 / determinant; no test for a singular matrix (infinities or NaNs then).
    CMatMatrix44 GetInverse() const;
    CMatMatrix44& GetInverse(CMatMatrix44& out) const;

    // a * b applies b first, then a: the plain product m_b·m_a.
    CMatMatrix44 operator*(const CMatMatrix44& b) const;
    // The row vector v·m.
    CMatVector4 Transform(const CMatVector4& v) const;
};

// The display's name for the same matrix.
using CMatMatrix4 = CMatMatrix44;
