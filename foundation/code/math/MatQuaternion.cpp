/*
 * Multiplies quaternions, raises them to real powers and builds one from two vectors. Lengths are
 * carried along, not normalised: a power also raises the length to t, and FromTo yields length |a|
 * / |b|. FromTo followed by Pow(0.5) gives the half-angle form: from the x to the y axis, (0, 0,
 * 0, 1) becomes about (0.707, 0, 0, 0.707).
 */
#include "MatQuaternion.h"

#include "MatVector3.h"

#include <cmath>

// The reversed cross product makes this the Hamilton product b·a: the x unit times the y unit
// gives −z, not +z.
CMatQuaternion CMatQuaternion::operator*(const CMatQuaternion& b) const {
    const CMatQuaternion& a = *this;
    // v_b × v_a
    const double cx = double(b.y) * a.z - double(b.z) * a.y;
    const double cy = double(b.z) * a.x - double(b.x) * a.z;
    const double cz = double(b.x) * a.y - double(b.y) * a.x;
    return {static_cast<float>(double(a.w) * b.w - (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z)),
            static_cast<float>(double(a.w) * b.x + double(b.w) * a.x + cx),
            static_cast<float>(double(a.w) * b.y + double(b.w) * a.y + cy),
            static_cast<float>(double(a.w) * b.z + double(b.w) * a.z + cz)};
}

CMatQuaternion CMatQuaternion::Pow(float t) const {
    // log q = (0.5·ln(g + w²), r·v), g = v·v.
    const double g = double(x) * x + double(y) * y + double(z) * z;
    const double ww = double(w) * w;
    double r;
    // Near v = 0 the ratio atan(|v| / w) / |v| tends to 0/0, so two series terms replace it; at
    // the threshold the first dropped term is about 6e-8 relative. A zero quaternion has no
    // logarithm.
    if (g > ww * 0.0005460215f) {
        const double sg = std::sqrt(g);
        r = std::atan2(sg, double(w)) / sg;
    } else {
        r = (1.0 / w) * (1.0 - g / (3.0 * ww));
    }
    // This is ln |q|, so e below becomes |q|^t and a unit quaternion keeps its length.
    const float logW = static_cast<float>(0.5 * std::log(g + ww));
    const float logX = static_cast<float>(r * x), logY = static_cast<float>(r * y), logZ = static_cast<float>(r * z);
    // Scaling the logarithm by t is its product with (t, 0, 0, 0).
    const double a = static_cast<float>(double(logW) * t);
    const double ux = static_cast<float>(double(logX) * t), uy = static_cast<float>(double(logY) * t),
                 uz = static_cast<float>(double(logZ) * t);
    const double e = std::exp(a);
    const double h = ux * ux + uy * uy + uz * uz;
    // The same precaution for sin(√h) / √h at h = 0, as when t is 0; the cosine's first dropped
    // term, h² / 24, is at most about 6e-8.
    if (h <= 0.0011960638f) {
        const double s = e * (1.0 - h / 6.0);
        return {static_cast<float>(e * (1.0 - h / 2.0)), static_cast<float>(s * ux), static_cast<float>(s * uy),
                static_cast<float>(s * uz)};
    }
    const double sh = std::sqrt(h);
    const double s = e * (std::sin(sh) / sh);
    return {static_cast<float>(e * std::cos(sh)), static_cast<float>(s * ux), static_cast<float>(s * uy),
            static_cast<float>(s * uz)};
}

CMatQuaternion CMatQuaternion::FromTo(const CMatVector3& a, const CMatVector3& b) {
    const float inverse = 1.0f / (b.x * b.x + b.y * b.y + b.z * b.z);
    return {(a.x * b.x + a.y * b.y + a.z * b.z) * inverse, (a.y * b.z - a.z * b.y) * inverse,
            (a.z * b.x - a.x * b.z) * inverse, (a.x * b.y - a.y * b.x) * inverse};
}
