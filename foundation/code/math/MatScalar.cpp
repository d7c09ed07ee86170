/*
 * Provides a float remainder that takes the sign of a, and a truncation to int with a fixed result
 * for unrepresentable input.
 */
#include "MatScalar.h"

#include <cmath>
#include <cstdint>

float MatFMod(float a, float b) { return std::fmod(a, b); }

int MatTruncToInt(float value) {
    // A cast outside the int range is undefined in C++; NaN fails both comparisons and so also
    // yields INT32_MIN.
    if (value > -2147483648.0f && value < 2147483648.0f) return static_cast<int>(value);
    return INT32_MIN;
}
