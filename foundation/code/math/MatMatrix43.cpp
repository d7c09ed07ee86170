/*
 * Composes, inverts and applies transforms made of a 3x3 part and a translation, for row vectors.
 * Composition sends the rows and translation of the right operand through the left one; the
 * inverse and the relative transform undo that with a scaled transpose instead of a general
 * inversion. That shortcut holds only while the rows are perpendicular and equally long, a
 * condition the code does not test.
 */
#include "MatMatrix43.h"

#include <cmath>

namespace {
// r·m of a row vector and a 3x3 array, rounded per component.
CMatVector3 RowTimes(const CMatVector3& r, const float (&m)[3][3]) {
    auto col = [&](int j) {
        return static_cast<float>(double(r.x) * m[0][j] + double(r.y) * m[1][j] + double(r.z) * m[2][j]);
    };
    return {col(0), col(1), col(2)};
}
}  // namespace

CMatMatrix33 CMatMatrix43::GetRotation() const {
    CMatMatrix33 r;
    for (int i = 0; i < 3; ++i) r.SetRow(i, GetRow(i));
    return r;
}

CMatMatrix43& CMatMatrix43::Set(const float (&rotation)[9], const CMatVector3& translation) {
    for (int i = 0; i < 9; ++i) m[i / 3][i % 3] = rotation[i];
    t = translation;
    return *this;
}

void CMatMatrix43::SetRotation(const CMatMatrix33& r) {
    for (int i = 0; i < 3; ++i) SetRow(i, r.GetRow(i));
}

void CMatMatrix43::SetRows(const CMatVector3& r0, const CMatVector3& r1, const CMatVector3& r2) {
    SetRow(0, r0);
    SetRow(1, r1);
    SetRow(2, r2);
}

// Multiplies the 3x3 part on the right, so the turn follows the existing rotation and k is given
// in the outer space, not in the transform's own axes. With k = (0, 0, 1) and a quarter turn, row
// (1, 0, 0) becomes (0, −1, 0). k must not be zero.
void CMatMatrix43::RotateAxis(const CMatVector3& k, float angle) {
    const double oneMinusCos = 1.0 - std::cos(double(angle));
    const double s = std::sin(double(angle));
    const double kk = double(k.x) * k.x + double(k.y) * k.y + double(k.z) * k.z;
    for (int i = 0; i < 3; ++i) {
        const CMatVector3 r = GetRow(i);
        const double kr = (double(k.x) * r.x + double(k.y) * r.y + double(k.z) * r.z) / kk;
        const CMatVector3 rk = r.Cross(k);
        auto comp = [&](float ki, float ri, float rki) {
            return static_cast<float>(ri + oneMinusCos * (ki * kr - ri) + s * rki);
        };
        SetRow(i, {comp(k.x, r.x, rk.x), comp(k.y, r.y, rk.y), comp(k.z, r.z, rk.z)});
    }
}

void CMatMatrix43::TranslateLocal(const CMatVector3& v) {
    t += GetRow(0) * v.x + GetRow(1) * v.y + GetRow(2) * v.z;
}

CMatMatrix43 CMatMatrix43::operator*(const CMatMatrix43& b) const {
    CMatMatrix43 r;
    for (int i = 0; i < 3; ++i) r.SetRow(i, RowTimes(b.GetRow(i), m));
    const CMatVector3 bt = RowTimes(b.t, m);
    // The rotated translation was already rounded to float, so the sum can differ in the last bit
    // from TransformPoint(b.t), which rounds once.
    r.t = {static_cast<float>(double(bt.x) + t.x), static_cast<float>(double(bt.y) + t.y),
           static_cast<float>(double(bt.z) + t.z)};
    return r;
}

CMatMatrix43 CMatMatrix43::GetRelative(const CMatMatrix43& b) const {
    // With s = 1 / |row 0|²: rotation s·m_b·m_aᵀ, translation s·(t_b − t_a)·m_aᵀ.
    const double s = 1.0 / (double(m[0][0]) * m[0][0] + double(m[0][1]) * m[0][1] + double(m[0][2]) * m[0][2]);
    // Gives v·mᵀ·s. With uniform scale 2, s is 0.25 and the transpose carries a factor 2, leaving
    // the wanted 0.5.
    auto timesTransposed = [&](const CMatVector3& v) {
        auto comp = [&](int j) {
            return static_cast<float>(s * (double(v.x) * m[j][0] + double(v.y) * m[j][1] + double(v.z) * m[j][2]));
        };
        return CMatVector3{comp(0), comp(1), comp(2)};
    };
    CMatMatrix43 r;
    for (int i = 0; i < 3; ++i) r.SetRow(i, timesTransposed(b.GetRow(i)));
    // Subtracting before rotating keeps the small offset between two transforms that both lie far
    // from the origin. The result r satisfies (*this) * r = b up to rounding.
    r.t = timesTransposed(b.t - t);
    return r;
}

CMatMatrix43 CMatMatrix43::GetInverse() const {
    const double s = 1.0 / (double(m[0][0]) * m[0][0] + double(m[0][1]) * m[0][1] + double(m[0][2]) * m[0][2]);
    CMatMatrix43 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = static_cast<float>(s * m[j][i]);
    // Undoes the translation in the inverted frame: with scale 2 and t = (4, 0, 0), x = 1 maps to
    // 6, and the inverse takes 6·0.5 − 2 back to 1.
    for (int i = 0; i < 3; ++i)
        r.t[i] = static_cast<float>(-s * (double(m[i][0]) * t.x + double(m[i][1]) * t.y + double(m[i][2]) * t.z));
    return r;
}

CMatMatrix43 CMatMatrix43::FromBox(const CMatVector3& centre, const CMatVector3& halfSize,
                                   const CMatMatrix43& base) {
    CMatMatrix43 r;
    // Scaling the rows applies the half size before base. With an identity base, centre x 5 and
    // half size 2, the cube's x = ±1 lands on 7 and 3. Unequal half sizes break the uniform scale
    // that GetInverse and GetRelative need.
    for (int i = 0; i < 3; ++i) r.SetRow(i, base.GetRow(i).Scaled(halfSize[i]));
    r.t = base.TransformPoint(centre);
    return r;
}

CMatVector3 CMatMatrix43::TransformPoint(const CMatVector3& p) const {
    auto col = [&](int j) {
        return static_cast<float>(double(p.x) * m[0][j] + double(p.y) * m[1][j] + double(p.z) * m[2][j] + t[j]);
    };
    return {col(0), col(1), col(2)};
}

CMatVector3 CMatMatrix43::TransformVector(const CMatVector3& v) const { return RowTimes(v, m); }

bool CMatMatrix43::RotationDiffers(const CMatMatrix43& other) const {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The comparison is exact, without tolerance: 0 and −0 count as equal, while a NaN
            // differs even from itself.
            if (m[i][j] != other.m[i][j]) return true;
        }
    }
    return false;
}
