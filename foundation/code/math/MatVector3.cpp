/*
 * Implements the vector operations that need square roots, trigonometry or colour packing. Length,
 * distance and both normalisations rest on one sum of squares taken in double, where squares too
 * large for a float still fit. No function keeps state between calls.
 */
#include "MatVector3.h"

#include <cmath>
#include <initializer_list>

#include "MatScalar.h"

namespace {
double SquaredLength(const CMatVector3& v) { return double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z; }
}  // namespace

float CMatVector3::Length() const { return static_cast<float>(std::sqrt(SquaredLength(*this))); }

float CMatVector3::Distance(const CMatVector3& other) const { return (*this - other).Length(); }

CMatVector3 CMatVector3::GetNormalized() const {
    const double inv = 1.0 / std::sqrt(SquaredLength(*this));
    return {static_cast<float>(x * inv), static_cast<float>(y * inv), static_cast<float>(z * inv)};
}

float CMatVector3::Normalize() {
    const float length = Length();
    // Unlike GetNormalized, short vectors skip the division, so callers can test the returned
    // length.
    if (length > kMatEpsilon) *this = Scaled(1.0f / length);
    return length;
}

void CMatVector3::FromColor(const uint32_t& color) {
    // Slightly above 1/255, which matters because ToColor truncates: a product just under a whole
    // number would lose one.
    const float k = 0.003921568859368563f;  // bit pattern 0x3B808081
    x = float((color >> 16) & 0xFFu) * k;
    y = float((color >> 8) & 0xFFu) * k;
    z = float(color & 0xFFu) * k;
}

uint32_t CMatVector3::ToColor(uint8_t alpha) const {
    // The product is exact in double; fmod keeps the low eight bits of the truncated value for any
    // magnitude (a NaN gives 0).
    const auto channel = [](float v) {
        double low = std::fmod(std::trunc(double(v) * 255.0), 256.0);
        // fmod keeps the sign: −0.5 gives −127.5, truncated to −127, and adding 256 makes 129.
        if (low < 0.0) low += 256.0;
        return low >= 0.0 && low < 256.0 ? uint32_t(low) : 0u;
    };
    return uint32_t(alpha) << 24 | channel(x) << 16 | channel(y) << 8 | channel(z);
}

CMatVector3 CMatVector3::FromAngles(float yaw, float pitch) {
    const double cp = std::cos(double(pitch));
    return {static_cast<float>(cp * std::cos(double(yaw))), static_cast<float>(std::sin(double(pitch))),
            static_cast<float>(cp * std::sin(double(yaw)))};
}

CMatVector3 CMatVector3::GetPerpendicular() const {
    const float sx = x * x, sy = y * y, sz = z * z;
    if (sx < sy && sx < sz) return {0.0f, z, -y};
    // For (0, 0, 5) the first test fails on the tie and this one gives (−5, 0, 0).
    if (sy < sz) return {-z, 0.0f, x};
    return {y, -x, 0.0f};
}

CMatVector3& CMatVector3::Sqrt(CMatVector3& out, const CMatVector3& source) {
    out = {std::sqrt(source.x), std::sqrt(source.y), std::sqrt(source.z)};
    return out;
}

void CMatVector3::WrapAngles() {
    for (float* c : {&x, &y, &z})
        if (*c < 0.0f) *c += kMatTwoPi;
}
