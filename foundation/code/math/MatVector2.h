#pragma once

// Two-component float vector (ground-plane points and directions of the path finder's records).
struct CMatVector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr CMatVector2() = default;
    constexpr CMatVector2(float ax, float ay) : x(ax), y(ay) {}

    bool operator==(const CMatVector2&) const = default;

    // This divided by its length; the zero vector stays (0, 0) instead of becoming NaN.
    CMatVector2 GetNormalized() const;
};
