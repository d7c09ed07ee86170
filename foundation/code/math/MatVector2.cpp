/*
 * Normalises in double, so even tiny nonzero lengths, whose squares underflow in float, scale
 * correctly.
 */
#include "MatVector2.h"

#include <cmath>

CMatVector2 CMatVector2::GetNormalized() const {
    const double length = std::sqrt(double(x) * double(x) + double(y) * double(y));
    if (length == 0.0) return CMatVector2();
    return CMatVector2(float(double(x) / length), float(double(y) / length));
}
