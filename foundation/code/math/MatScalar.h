#pragma once

// Scalar constants and helpers shared by the math and geometry types.

// The float epsilon; normalisations that test for a small length compare against it.
inline constexpr float kMatEpsilon = 1.1920929e-7f;
// 2π as the nearest float.
inline constexpr float kMatTwoPi = 6.2831855f;

// fmod(a, b) of two floats: the remainder keeps the sign of a.
float MatFMod(float a, float b);

// Truncation toward zero as the processor's conversion does it: values outside the 32-bit range, and NaN,
// give INT32_MIN instead of undefined behaviour.
int MatTruncToInt(float value);
