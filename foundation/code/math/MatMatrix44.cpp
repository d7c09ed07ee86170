/*
 * Carries out 4x4 matrix algebra for row vectors: widening a 3x4 transform, products, determinant
 * and inverse. Determinant and inverse both rest on the same 3x3 minors, computed in double and
 * rounded to float at the end.
 */
#include "MatMatrix44.h"

#include "MatMatrix43.h"

namespace {
// The 3x3 minor of m without row r and column c, expanded into 2x2 products.
double Minor(const float (&m)[4][4], int r, int c) {
    int rows[3], cols[3];
    // Lists the three indices that remain; leaving out row 1 gives rows 0, 2 and 3.
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r) rows[k++] = i;
    for (int j = 0, k = 0; j < 4; ++j)
        if (j != c) cols[k++] = j;
    auto a = [&](int i, int j) { return double(m[rows[i]][cols[j]]); };
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

double Determinant(const float (&m)[4][4]) {
    return m[0][0] * Minor(m, 0, 0) - m[0][1] * Minor(m, 0, 1) + m[0][2] * Minor(m, 0, 2) -
           m[0][3] * Minor(m, 0, 3);
}
}  // namespace

CMatMatrix44 CMatMatrix44::FromTransform(const CMatMatrix43& t) {
    CMatMatrix44 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = t.m[i][j];
        // With column 3 at (0, 0, 0, 1), w passes through unchanged: w = 1 picks up the
        // translation, w = 0 does not.
        r.m[i][3] = 0.0f;
    }
    r.m[3][0] = t.t.x, r.m[3][1] = t.t.y, r.m[3][2] = t.t.z, r.m[3][3] = 1.0f;
    return r;
}

float CMatMatrix44::GetDeterminant() const { return static_cast<float>(Determinant(m)); }

CMatMatrix44 CMatMatrix44::GetInverse() const {
    CMatMatrix44 out;
    GetInverse(out);
    return out;
}

CMatMatrix44& CMatMatrix44::GetInverse(CMatMatrix44& out) const {
    // Uses the double determinant, not GetDeterminant: a diagonal of four 1e-12 gives 1e-48, which
    // would be 0 as a float.
    const double inv = 1.0 / Determinant(m);
    // The minors read m until the last element, so the result is gathered apart in case out is
    // this matrix.
    CMatMatrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Adjugate: the cofactor of (j, i).
            const double cof = ((i + j) % 2 ? -1.0 : 1.0) * Minor(m, j, i);
            // The swapped indices in the minor do the transposing: element (0, 1) is −Minor(m, 1,
            // 0) / determinant.
            r.m[i][j] = static_cast<float>(cof * inv);
        }
    out = r;
    return out;
}

CMatMatrix44 CMatMatrix44::operator*(const CMatMatrix44& b) const {
    CMatMatrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(b.m[i][k]) * m[k][j];
            r.m[i][j] = static_cast<float>(sum);
        }
    return r;
}

CMatVector4 CMatMatrix44::Transform(const CMatVector4& v) const {
    auto col = [&](int j) {
        return static_cast<float>(double(v.x) * m[0][j] + double(v.y) * m[1][j] + double(v.z) * m[2][j] +
                                  double(v.w) * m[3][j]);
    };
    return {col(0), col(1), col(2), col(3)};
}
