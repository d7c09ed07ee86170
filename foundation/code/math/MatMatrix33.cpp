/*
 * Builds, combines and takes apart 3x3 rotations that act on row vectors. Single-axis rotations
 * are the base: the Euler conversion multiplies three of them, and the way back reads the angles
 * from the elements where that product leaves a lone sine or a pair sharing one cosine, so both
 * directions depend on the same order rule and the same signs in SetRotation. Matrix products and
 * point transforms sum in double and round to float once per element.
 */
#include "MatMatrix33.h"

#include <cmath>

#include "MatScalar.h"

namespace {
// Limit of the middle Euler angle: a float just below π/2.
constexpr float kGimbalLimit = 1.5706393f;

CMatMatrix33 AxisRotation(int axis, float angle) {
    CMatMatrix33 r;
    r.SetRotation(axis, angle);
    return r;
}

// A vector too short to give a usable direction comes back unchanged, which avoids dividing by a
// near-zero length.
CMatVector3 NormalizedAboveEpsilon(const CMatVector3& v) {
    return v.Length() > kMatEpsilon ? v.GetNormalized() : v;
}
}  // namespace

CMatMatrix33 MatMultiply(const CMatMatrix33& l, const CMatMatrix33& r) {
    CMatMatrix33 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = static_cast<float>(double(l.m[i][0]) * r.m[0][j] + double(l.m[i][1]) * r.m[1][j] +
                                             double(l.m[i][2]) * r.m[2][j]);
    return out;
}

void CMatMatrix33::SetRotation(int axis, float angle) {
    const float c = static_cast<float>(std::cos(double(angle)));
    const float s = static_cast<float>(std::sin(double(angle)));
    *this = CMatMatrix33();
    // Each case writes just the four elements of its plane and relies on the identity assigned
    // above for the rest.
    switch (axis) {
        case 0:
            m[1][1] = c, m[1][2] = -s;
            m[2][1] = s, m[2][2] = c;
            break;
        case 1:
            m[0][0] = c, m[0][2] = s;
            m[2][0] = -s, m[2][2] = c;
            break;
        case 2:
            m[0][0] = c, m[0][1] = -s;
            m[1][0] = s, m[1][1] = c;
            break;
        default:
            break;
    }
}

CMatMatrix33 CMatMatrix33::FromAxisAngle(const CMatVector3& k, float angle) {
    const double c = std::cos(double(angle));
    const double s = std::sin(double(angle));
    // Dividing by |k|² frees the (1 − cos) terms from the length of k, so k must not be zero. For
    // k = (0, 0, 1) and a quarter turn, e is 1, m[0][1] is −1 and m[2][2] is 1, as with
    // SetRotation(2, π/2).
    const double e = (1.0 - c) / k.LengthSquared();
    const double kx = k.x, ky = k.y, kz = k.z;
    CMatMatrix33 r;
    r.m[0][0] = static_cast<float>(c + kx * kx * e);
    r.m[1][1] = static_cast<float>(c + ky * ky * e);
    r.m[2][2] = static_cast<float>(c + kz * kz * e);
    r.m[0][1] = static_cast<float>(kx * ky * e - kz * s);
    r.m[1][0] = static_cast<float>(kx * ky * e + kz * s);
    r.m[0][2] = static_cast<float>(kx * kz * e + ky * s);
    r.m[2][0] = static_cast<float>(kx * kz * e - ky * s);
    r.m[1][2] = static_cast<float>(ky * kz * e - kx * s);
    r.m[2][1] = static_cast<float>(ky * kz * e + kx * s);
    return r;
}

CMatMatrix33 CMatMatrix33::FromEulerAngles(const CMatEulerAngles& a) {
    const CMatMatrix33 rx = AxisRotation(0, a.x), ry = AxisRotation(1, a.y), rz = AxisRotation(2, a.z);
    if (a.order == 1) return MatMultiply(MatMultiply(rz, rx), ry);
    return MatMultiply(MatMultiply(rx, ry), rz);
}

CMatEulerAngles CMatMatrix33::ToEulerAngles(int32_t order) const {
    // Rounding can push a sine a hair past ±1; asin would give NaN there.
    auto asinf = [](float v) { return static_cast<float>(std::asin(std::fmax(-1.0, std::fmin(1.0, double(v))))); };
    auto atan2f = [](float a, float b) { return static_cast<float>(std::atan2(double(a), double(b))); };
    CMatEulerAngles e;
    e.order = order;
    if (order == 1) {
        e.x = asinf(m[2][1]);
        // The largest float below 1 has an arcsine of about 1.57045, still under the limit, so the
        // special branches are entered when the element reaches ±1.
        if (e.x < kGimbalLimit) {
            if (e.x > -kGimbalLimit) {
                // Row 2 of Rz·Rx·Ry is (−cos x·sin y, sin x, cos x·cos y); cos x is positive here
                // and cancels inside atan2.
                e.y = atan2f(-m[2][0], m[2][2]);
                e.z = atan2f(-m[0][1], m[1][1]);
            } else {
                e.y = 0.0f;
                // At x = −π/2 row 0 shrinks to (cos(z − y), 0, −sin(z − y)): the matrix holds just
                // the difference of the two angles, so y is set to 0. At +π/2 it holds their sum.
                e.z = -atan2f(m[0][2], m[0][0]);
            }
        } else {
            e.y = 0.0f;
            e.z = atan2f(m[0][2], m[0][0]);
        }
    } else {
        // Row 0 of Rx·Ry·Rz is (cos y·cos z, −cos y·sin z, sin y); the branches mirror those
        // above, with x absorbing z.
        e.y = asinf(m[0][2]);
        if (e.y < kGimbalLimit) {
            if (e.y > -kGimbalLimit) {
                e.x = atan2f(-m[1][2], m[2][2]);
                e.z = atan2f(-m[0][1], m[0][0]);
            } else {
                e.x = -atan2f(m[1][0], m[1][1]);
                e.z = 0.0f;
            }
        } else {
            e.x = atan2f(m[1][0], m[1][1]);
            e.z = 0.0f;
        }
    }
    return e;
}

void CMatMatrix33::LookAt(const CMatVector3& forward, const CMatVector3& up) {
    const CMatVector3 r2 = forward.GetNormalized();
    // up must not be parallel to forward, or this cross product has no direction. Rows 0 and 2 are
    // then perpendicular unit vectors, so row 1 needs no normalising. Forward (0, 0, 1) with up
    // (0, 1, 0) gives the identity.
    const CMatVector3 r0 = up.Cross(r2).GetNormalized();
    SetRow(2, r2);
    SetRow(0, r0);
    SetRow(1, r2.Cross(r0));
}

void CMatMatrix33::Integrate(const CMatVector3& w) {
    for (int i = 0; i < 3; ++i) {
        const CMatVector3 r = GetRow(i);
        // The step turns the same way as SetRotation: from the identity, w = (0, 0, 0.1) takes row
        // 0 to (1, −0.1, 0) before normalising.
        SetRow(i, NormalizedAboveEpsilon(r + r.Cross(w)));
    }
    // Row 2 must be rebuilt before row 0, which is derived from it. Rows 0 and 1 may be slightly
    // off perpendicular after the step, leaving the new rows a little shorter than 1 until the
    // next call normalises them.
    SetRow(2, GetRow(0).Cross(GetRow(1)));
    SetRow(0, GetRow(1).Cross(GetRow(2)));
}

CMatMatrix33 CMatMatrix33::operator*(float s) const {
    CMatMatrix33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j] * s;
    return r;
}

CMatMatrix33 CMatMatrix33::operator+(const CMatMatrix33& b) const {
    CMatMatrix33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j] + b.m[i][j];
    return r;
}

CMatMatrix33 CMatMatrix33::operator*(const CMatMatrix33& b) const { return MatMultiply(b, *this); }

CMatVector3 CMatMatrix33::Transform(const CMatVector3& p) const {
    auto col = [&](int j) {
        return static_cast<float>(double(p.x) * m[0][j] + double(p.y) * m[1][j] + double(p.z) * m[2][j]);
    };
    return {col(0), col(1), col(2)};
}

CMatMatrix33 CMatMatrix33::GetTransposed() const {
    CMatMatrix33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
    return r;
}
