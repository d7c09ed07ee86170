#pragma once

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
    CMatVector3 operator-(const CMatVector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    CMatVector3 operator-() const { return {-x, -y, -z}; }
    CMatVector3 operator*(float s) const { return Scaled(s); }
    CMatVector3& operator+=(const CMatVector3& b) { return *this = Add(b); }
    CMatVector3& operator-=(const CMatVector3& b) { return *this = *this - b; }

    float Dot(const CMatVector3& b) const {
        return static_cast<float>(double(x) * b.x + double(y) * b.y + double(z) * b.z);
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
    // (cos pitch · cos yaw, sin pitch, cos pitch · sin yaw): the pitch goes on y.
    static CMatVector3 FromAngles(float yaw, float pitch);
    // Perpendicular, not normalised: the component with the smallest square is dropped (later axis wins a
    // tie): x → (0, z, −y), y → (−z, 0, x), z → (y, −x, 0).
    CMatVector3 GetPerpendicular() const;

    // out = component-wise square root of source; returns out.
    static CMatVector3& Sqrt(CMatVector3& out, const CMatVector3& source);
    // Adds 2π once to every negative component (a value below −2π stays negative).
    void WrapAngles();
};

inline CMatVector3 operator*(float s, const CMatVector3& v) { return v.Scaled(s); }
