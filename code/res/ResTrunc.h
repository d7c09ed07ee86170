#pragma once

#include <cstdint>
#include <limits>

// Truncation toward zero of a game-data double, as the data's integer conversions do it; values beyond
// the 64-bit range (and NaN, as 0) are clamped instead of being undefined.
inline int64_t ResTrunc(double value) {
    if (!(value == value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

// 0.01 as the data's float, widened: percentages of the data scale by it.
inline constexpr double kResHundredth = double(0.01f);
