#pragma once

struct CMatVector3;

// Quaternion, scalar part first. Plain value type.
struct CMatQuaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr CMatQuaternion() = default;
    constexpr CMatQuaternion(float aw, float ax, float ay, float az) : w(aw), x(ax), y(ay), z(az) {}

    bool operator==(const CMatQuaternion&) const = default;

    // a · b with w = w_a·w_b − v_a·v_b and v = w_a·v_b + w_b·v_a + v_b × v_a (the cross product in the
    // order v_b × v_a).
    CMatQuaternion operator*(const CMatQuaternion& b) const;
    // q^t = exp(t · log q), with series forms near the identity.
    CMatQuaternion Pow(float t) const;
    CMatQuaternion Power(float t) const { return Pow(t); }
    // (a·b, a × b) / |b|²: the rotation from a to b, not normalised (its angle is twice the one between them
    // until the caller takes the half-angle form). No test for a zero b.
    static CMatQuaternion FromTo(const CMatVector3& a, const CMatVector3& b);
};
