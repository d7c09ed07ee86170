#pragma once

// Scalar constants and helpers shared by the math and geometry types.

#include <limits>

// The float epsilon; normalisations that test for a small length compare against it.
inline constexpr float kMatEpsilon = 1.1920929e-7f;
// 2π as the nearest float.
inline constexpr float kMatTwoPi = 6.2831855f;

// fmod(a, b) of two floats: the remainder keeps the sign of a.
float MatFMod(float a, float b);

// Truncation toward zero as the processor's conversion does it: values outside the 32-bit range, and NaN,
// give INT32_MIN instead of undefined behaviour.
int MatTruncToInt(float value);

// Truncation toward zero into the range of TInt: NaN gives 0, a value beyond either end that end. For numbers
// that come from files or are derived from them, where a plain conversion would be undefined.
template <typename TInt>
TInt MatTruncClamped(double value) {
    if (!(value == value)) return 0;
    if (value <= double(std::numeric_limits<TInt>::min())) return std::numeric_limits<TInt>::min();
    if (value >= double(std::numeric_limits<TInt>::max())) return std::numeric_limits<TInt>::max();
    return static_cast<TInt>(value);
}
