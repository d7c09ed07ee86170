#pragma once

// Vertical cylinder from base y to base y + height around the axis through (x, z). Plain value type;
// tested against cylinders and boxes through CGeoIntersection.
struct CGeoCylinder {
    float x = 0.0f;
    float y = 0.0f;  // base
    float z = 0.0f;
    float radius = 0.0f;
    float height = 0.0f;

    bool operator==(const CGeoCylinder&) const = default;
};
