#pragma once

// Ground-plane vector arithmetic of the path followers, single precision as the followers store it.

#include <cmath>

#include "MatVector2.h"
#include "MatVector3.h"

namespace GdFollowerMath {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

inline CMatVector2 Add(const CMatVector2& a, const CMatVector2& b) { return {a.x + b.x, a.y + b.y}; }
inline CMatVector2 Sub(const CMatVector2& a, const CMatVector2& b) { return {a.x - b.x, a.y - b.y}; }
inline CMatVector2 Scale(const CMatVector2& a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(const CMatVector2& a, const CMatVector2& b) { return a.x * b.x + a.y * b.y; }
inline float LengthSq(const CMatVector2& a) { return a.x * a.x + a.y * a.y; }
inline float Length(const CMatVector2& a) { return std::sqrt(LengthSq(a)); }
inline float Distance(const CMatVector2& a, const CMatVector2& b) { return Length(Sub(a, b)); }
// The unit vector from a to b; (0, 0) when they coincide.
inline CMatVector2 UnitTowards(const CMatVector2& from, const CMatVector2& to) { return Sub(to, from).GetNormalized(); }
inline CMatVector2 Ground(const CMatVector3& p) { return {p.x, p.z}; }
}  // namespace GdFollowerMath
