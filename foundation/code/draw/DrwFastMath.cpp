/*
 * Replaces exp2 and log2 by lookups in 4096-entry tables built on first use. Each function splits
 * its argument into a whole exponent and a fraction and looks up only the fraction.
 */
#include "DrwFastMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {
const std::array<float, 4096>& Exp2Table() {
    static const std::array<float, 4096> table = [] {
        std::array<float, 4096> t{};
        for (int i = 0; i < 4096; ++i) t[i] = float(std::exp2(i / 4096.0));
        return t;
    }();
    return table;
}
}  // namespace

float Exp2Fast(float x) {
    if (std::isnan(x)) return x;
    if (std::isinf(x)) return x > 0 ? x : 0.0f;
    // n is floor(x) for non-integers; the offset keeps the table index within 0..4095.
    const float n = std::nearbyint(x - 0.4998779f);
    // Just below an integer n rounds up: 2.99995 gives n = 3 and index 0, hence 8.
    const int index = int(std::nearbyint((x - n) * 4096.0f)) & 4095;
    // Keeps the conversion to int defined; at ±300 ldexp already overflows or reaches zero.
    const int exponent = int(std::clamp(n, -300.0f, 300.0f));
    return std::ldexp(Exp2Table()[index], exponent);
}

float Log2Fast(float x) {
    static const std::array<float, 4096> table = [] {
        std::array<float, 4096> t{};
        for (int i = 0; i < 4096; ++i) t[i] = float(std::log2(1.0 + i / 4096.0));
        return t;
    }();
    if (!(x > 0.0f)) return x == 0.0f ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    if (std::isinf(x)) return x;
    int exponent = 0;
    const float mantissa = std::frexp(x, &exponent);  // [0.5, 1)
    const int index = int(std::nearbyint((2.0f * mantissa - 1.0f) * 4096.0f));
    // Rounded up to the next power of two.
    if (index >= 4096) return float(exponent);
    // For x = 10 the mantissa is 0.625 and the exponent 4, so index 1024 gives 3 + 0.3219.
    return float(exponent - 1) + table[index];
}
