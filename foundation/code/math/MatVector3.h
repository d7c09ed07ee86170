#pragma once

#include <cstdint>

// Three-component float vector: points and directions. Plain value type, copied by value.
// Conventions of the math library: y up, angles in radians, points are row vectors (p' = p·R + t).
// Expressions of more than one operation are evaluated in double and rounded to float when stored, so
// game-data results do not depend on the optimiser (and match the 53-bit evaluation the game's data used).
struct CMatVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr CMatVector3() = default;
    constexpr CMatVector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    bool operator==(const CMatVector3&) const = default;

    float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

    CMatVector3 Add(const CMatVector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    CMatVector3 Scaled(float s) const { return {s * x, s * y, s * z}; }
    CMatVector3 operator+(const CMatVector3& b) const { return Add(b); }
    CMatVector3 Subtract(const CMatVector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    CMatVector3 operator-(const CMatVector3& b) const { return Subtract(b); }
    CMatVector3 operator-() const { return {-x, -y, -z}; }
    CMatVector3 operator*(float s) const { return Scaled(s); }
    CMatVector3& operator+=(const CMatVector3& b) { return *this = Add(b); }
    CMatVector3& operator-=(const CMatVector3& b) { return *this = *this - b; }
    CMatVector3& operator*=(float s) { return *this = Scaled(s); }

    // (z·z' + y·y') + x·x': callers depend on this order of the sum.
    float Dot(const CMatVector3& b) const {
        return static_cast<float>(double(z) * b.z + double(y) * b.y + double(x) * b.x);
    }
    float LengthSquared() const { return Dot(*this); }
    float Length() const;
    float Distance(const CMatVector3& other) const;

    // this × b = (y·b.z − z·b.y, z·b.x − x·b.z, x·b.y − y·b.x).
    CMatVector3 Cross(const CMatVector3& b) const {
        return {static_cast<float>(double(y) * b.z - double(z) * b.y),
                static_cast<float>(double(z) * b.x - double(x) * b.z),
                static_cast<float>(double(x) * b.y - double(y) * b.x)};
    }

    // this · (1 / length); infinities or NaNs for a zero vector (no test).
    CMatVector3 GetNormalized() const;
    // Scales to unit length in place when the length L is above 1.1920929e-7 (else unchanged); → L.
    float Normalize();
    // (cos pitch · cos yaw, sin pitch, cos pitch · sin yaw): the pitch goes on y.
    static CMatVector3 FromAngles(float yaw, float pitch);
    // Perpendicular, not normalised: the component with the smallest square is dropped (later axis wins a
    // tie): x → (0, z, −y), y → (−z, 0, x), z → (y, −x, 0).
    CMatVector3 GetPerpendicular() const;

    // out = component-wise square root of source; returns out.
    static CMatVector3& Sqrt(CMatVector3& out, const CMatVector3& source);
    // Adds 2π once to every negative component (a value below −2π stays negative).
    void WrapAngles();

    // Colours: x red, y green, z blue; a 32-bit colour is 0xAARRGGBB (bytes blue, green, red, alpha).
    // Each byte times the float nearest 1/255 (not a division), so 255 gives exactly 1; alpha is not read.
    void FromColor(const uint32_t& color);
    // Each channel × 255, truncated toward zero and wrapped to its low eight bits (no rounding, no clamping:
    // 1.5 gives 126, −0.5 gives 129). FromColor followed by ToColor gives every colour back.
    uint32_t ToColor(uint8_t alpha) const;
};

inline CMatVector3 operator*(float s, const CMatVector3& v) { return v.Scaled(s); }
