/*
 * Sets up a bilinear sample: it scales the position to the level's grid, splits it into whole and
 * fractional parts, picks two rows and two columns, and lets Evaluate blend them. At level 1, x =
 * 3 gives X = 2.5, so columns 2 and 3 weigh half each.
 */
#include "GeoGridSampler.h"

#include <algorithm>
#include <cmath>

#include "GeoHeightField.h"
#include "MatScalar.h"

namespace {
const float kZeroRow[1] = {0.0f};
}

CGeoGridSampler::CGeoGridSampler(const CGeoHeightField& field, float x, float y, uint32_t level) {
    scale = static_cast<float>(std::ldexp(2.0, -static_cast<int>(std::min<uint32_t>(level, 64))));
    const float X = x * scale - 0.5f, Y = y * scale - 0.5f;
    fractionX = MatFMod(X, 1.0f);
    fractionY = MatFMod(Y, 1.0f);
    if (level >= field.GetLevelCount()) {
        // Both columns stay 0 here, so one zero element is enough.
        row0 = row1 = kZeroRow;
        Evaluate();
        return;
    }
    // A negative index wraps as unsigned and still masks correctly: −1 & 7 is 7.
    const uint32_t ix = static_cast<uint32_t>(MatTruncToInt(X - fractionX));
    const uint32_t iy = static_cast<uint32_t>(MatTruncToInt(Y - fractionY));
    const uint32_t w = field.GetLevelColumns(level), h = field.GetLevelRows(level);
    const float* base = field.GetSamples() + field.GetLevelOffset(level);
    row0 = base + (iy & (h - 1)) * w;
    row1 = base + ((iy + 1) & (h - 1)) * w;
    column0 = static_cast<int32_t>(ix & (w - 1));
    column1 = static_cast<int32_t>((ix + 1) & (w - 1));
    columnMask = static_cast<int32_t>(w - 1);
    Evaluate();
}
