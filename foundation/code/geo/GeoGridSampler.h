#pragma once

#include <cstdint>

class CGeoHeightField;

// Bilinear sample of one level of a height field's pyramid, with the slope along the first coordinate.
// Level entries sit at half-integer positions of the level's own grid; coordinates are scaled by
// 2 · 2^−level (so at level 0 a unit step moves two samples, at level 1 one). Indices wrap.
// Keeps pointers into the field's samples: valid while the field lives and is not set up again.
struct CGeoGridSampler {
    float scale = 0.0f;
    float fractionX = 0.0f;
    float fractionY = 0.0f;
    const float* row0 = nullptr;
    const float* row1 = nullptr;
    int32_t column0 = 0;
    int32_t column1 = 0;
    float value = 0.0f;
    float slope = 0.0f;  // difference along the first coordinate, per unit
    int32_t columnMask = 0;

    // Fills the sampler and evaluates it. A level the field lacks samples a zero grid.
    CGeoGridSampler(const CGeoHeightField& field, float x, float y, uint32_t level);
    // Value and slope from the stored rows, columns and fractions. Inline: the terrain's normal map moves
    // dozens of samplers a texel.
    void Evaluate() {
        const double fx = fractionX, fy = fractionY;
        const double a = (1.0 - fy) * row0[column0] + fy * row1[column0];
        const double b = (1.0 - fy) * row0[column1] + fy * row1[column1];
        value = static_cast<float>((1.0 - fx) * a + fx * b);
        slope = static_cast<float>((b - a) * scale);
    }
};
