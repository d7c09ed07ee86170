/*
 * Checks the 2-, 3- and 4-component vectors, the plane operations built on the 4-component one,
 * and two scalar helpers. Many comparisons are exact on purpose, because evaluation order, double
 * intermediates and truncation are part of the expected behaviour. Other cases mark where
 * normalising is skipped, where angles are wrapped just once, and how colour bytes convert in both
 * directions. A plane is stored as its normal in x, y, z and the negated dot product of normal and
 * point in w.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "MatScalar.h"
#include "MatVector2.h"
#include "MatVector3.h"
#include "MatVector4.h"

namespace {
void ExpectVectorNear(const CMatVector3& a, const CMatVector3& b, float tol = 1e-6f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(MatVector3, CrossFollowsTheRightHandedAxes) {
    EXPECT_EQ(CMatVector3(1, 0, 0).Cross({0, 1, 0}), CMatVector3(0, 0, 1));
    EXPECT_EQ(CMatVector3(0, 1, 0).Cross({1, 0, 0}), CMatVector3(0, 0, -1));
    EXPECT_EQ(CMatVector3(1, 2, 3).Cross({4, 5, 6}), CMatVector3(-3, 6, -3));
    // Scaling from the left and the Scaled method must agree.
    EXPECT_EQ(2.0f * CMatVector3(1, 2, 3), CMatVector3(1, 2, 3).Scaled(2.0f));
}

TEST(MatVector3, ProductsAreEvaluatedInDouble) {
    // In float 1e8 + 1 rounds back to 1e8 and the sum cancels to 0.
    const CMatVector3 a(1e8f, 1.0f, -1e8f), ones(1, 1, 1);
    EXPECT_EQ(a.Dot(ones), 1.0f);
    // The volatile copies make the program read the values as floats at run time instead of
    // folding the sum beforehand.
    volatile float fx = a.x, fy = a.y, fz = a.z;
    EXPECT_EQ(fx + fy + fz, 0.0f);  // what float evaluation would give
}

TEST(MatVector3, DotSumsZThenYThenX) {
    // z·z' + y·y' cancels exactly and keeps x·x' = 2^-60; summed from x first, 2^-60 − 1 rounds to −1 and
    // the result is 0.
    const float tiny = std::ldexp(1.0f, -30);
    const CMatVector3 a(tiny, -1, 1), b(tiny, 1, 1);
    // The double result 2^-60 also fits a float exactly, so equality is a fair demand. Exchanging
    // the operands must not alter the summation order.
    EXPECT_EQ(a.Dot(b), std::ldexp(1.0f, -60));
    EXPECT_EQ(b.Dot(a), std::ldexp(1.0f, -60));
}

TEST(MatVector3, NormalizeInPlaceAboveEpsilonAndScale) {
    CMatVector3 v(3, 0, 4);
    // Normalize returns the length from before the change. At or below the epsilon it leaves the
    // vector alone but still reports the length, so callers can tell the cases apart.
    EXPECT_EQ(v.Normalize(), 5.0f);
    EXPECT_EQ(v, CMatVector3(0.6f, 0, 0.8f));
    CMatVector3 small(1e-8f, 0, 0);
    EXPECT_EQ(small.Normalize(), 1e-8f);
    EXPECT_EQ(small, CMatVector3(1e-8f, 0, 0));
    CMatVector3 zero;
    EXPECT_EQ(zero.Normalize(), 0.0f);
    EXPECT_EQ(zero, CMatVector3());
    CMatVector3 s(1, -2, 0.5f);
    EXPECT_EQ(&(s *= 4.0f), &s);
    EXPECT_EQ(s, CMatVector3(4, -8, 2));
}

TEST(MatVector3, ColourBytesMultiplyByTheFloatNearOneOver255AndTruncateBack) {
    float k;
    const uint32_t bits = 0x3B808081u;
    // Copying the bits gives exactly this float, with no rounding of a decimal literal involved.
    std::memcpy(&k, &bits, 4);
    CMatVector3 v(9, 9, 9);
    const uint32_t colour = 0x126FFF6Au;  // alpha 0x12, red 111, green 255, blue 106
    v.FromColor(colour);
    EXPECT_EQ(v, CMatVector3(111 * k, 1.0f, 106 * k));
    // Alpha has no place in the three components, so two colours differing only in alpha give
    // equal vectors.
    CMatVector3 otherAlpha;
    otherAlpha.FromColor(0xFF6FFF6Au);
    EXPECT_EQ(otherAlpha, v);
    // Multiplying differs from dividing by 255 in the last bit for some bytes.
    int differing = 0;
    for (int b = 0; b < 256; ++b) differing += float(b) * k != float(b) / 255.0f;
    // Guards the point of the test: if division matched for all bytes, the exact constant would
    // not matter.
    EXPECT_GT(differing, 0);

    // Components are scaled by 255, truncated and cut to a byte. 0.5 gives 127.5, so 0x7F; 0.999
    // gives 254.7, so 0xFE; 1.5 gives 382, less 256 is 126 or 0x7E; -0.5 gives -127, which wraps
    // to 129 or 0x81.
    struct Case {
        CMatVector3 colour;
        uint8_t alpha;
        uint32_t expected;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, 255, 0xFF7F7F7Fu}, {{1, 0, 0}, 128, 0x80FF0000u},
        {{0.999f, 1.5f, -0.5f}, 0, 0x00FE7E81u},  // truncated, and wrapped above 1 and below 0
        {{256.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}, 7, 0x07000000u},  // multiples of 256 and NaN give 0
    };
    for (const Case& c : cases) EXPECT_EQ(c.colour.ToColor(c.alpha), c.expected) << std::hex << c.expected;

    // Every colour survives the round trip (alpha handed back).
    uint32_t failures = 0;
    // Truncation could turn a byte b into b - 1 if b times the constant times 255 fell just short
    // of b, so the full 24-bit range is tried.
    for (uint32_t rgb = 0; rgb < 0x1000000u; rgb += 1) {
        // The top byte of the product supplies an alpha that varies with the colour.
        const uint32_t c = (rgb * 0x9E3779B1u & 0xFF000000u) | rgb;
        CMatVector3 w;
        w.FromColor(c);
        // Mismatches are counted and reported once, which avoids millions of separate assertions.
        failures += w.ToColor(uint8_t(c >> 24)) != c;
    }
    EXPECT_EQ(failures, 0u);
}

TEST(MatVector3, PerpendicularDropsTheSmallestComponentLaterAxisWinningTies) {
    struct Case {
        CMatVector3 in, out;
    } cases[] = {
        {{1, 2, 3}, {0, 3, -2}},   {{2, 1, 3}, {-3, 0, 2}},  {{3, 2, 1}, {2, -3, 0}},
        {{1, 1, 2}, {-2, 0, 1}},   {{2, 1, 1}, {1, -2, 0}},  {{1, 2, 1}, {2, -1, 0}},
        {{1, 1, 1}, {1, -1, 0}},   {{-1, 5, 7}, {0, 7, -5}},
    };
    // The two components kept are swapped and one is negated: (1, 2, 3) loses x and becomes (0, 3,
    // -2). Dropping the smallest keeps the result away from zero, and the dot product 2·3 - 3·2
    // cancels exactly.
    for (const auto& c : cases) {
        EXPECT_EQ(c.in.GetPerpendicular(), c.out) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_EQ(c.in.Dot(c.in.GetPerpendicular()), 0.0f);
    }
}

// The first angle turns from x towards z, the second lifts towards y. At a pitch of π/2 the first
// angle no longer matters.
TEST(MatVector3, FromAnglesPutsThePitchOnY) {
    ExpectVectorNear(CMatVector3::FromAngles(0, 0), {1, 0, 0});
    ExpectVectorNear(CMatVector3::FromAngles(1.5707964f, 0), {0, 0, 1});
    ExpectVectorNear(CMatVector3::FromAngles(0.7f, 1.5707964f), {0, 1, 0});
    ExpectVectorNear(CMatVector3::FromAngles(0.3f, 0.4f),
                     {std::cos(0.4f) * std::cos(0.3f), std::sin(0.4f), std::cos(0.4f) * std::sin(0.3f)});
}

TEST(MatVector3, NormalizedSqrtAndAngleWrap) {
    ExpectVectorNear(CMatVector3(3, 0, 4).GetNormalized(), {0.6f, 0, 0.8f});
    // Unlike Normalize, GetNormalized has no guard for the zero vector, so callers must exclude it
    // themselves.
    EXPECT_FALSE(std::isfinite(CMatVector3().GetNormalized().x));
    CMatVector3 out;
    EXPECT_EQ(&CMatVector3::Sqrt(out, {4, 9, 2.25f}), &out);
    EXPECT_EQ(out, CMatVector3(2, 3, 1.5f));

    CMatVector3 a(-1, 0, 7);
    // A negative angle gets 2π added once and others stay as they are, so 7 is kept although it
    // exceeds 2π.
    a.WrapAngles();
    EXPECT_EQ(a, CMatVector3(-1.0f + 6.2831855f, 0, 7));
    EXPECT_NEAR(a.x, 5.2831855f, 1e-6f);
    CMatVector3 b(-7, -0.0f, 6.5f);
    b.WrapAngles();
    // -7 + 6.283 is about -0.717, so the result is in range only for inputs from -2π up.
    EXPECT_LT(b.x, 0.0f);  // below −2π: still negative after one wrap
    EXPECT_EQ(b.y, 0.0f);
    EXPECT_EQ(b.z, 6.5f);
    EXPECT_FLOAT_EQ(CMatVector3(1, 2, 2).Distance({1, 0, 0}), std::sqrt(8.0f));
}

TEST(MatVector4, PlaneDistanceClassifyAndSignCode) {
    // w is -(0·5 + 2·3 + 0·-1) = -6.
    const CMatVector4 plane(CMatVector3(0, 2, 0), CMatVector3(5, 3, -1));  // y = 3, normal not normalised
    EXPECT_EQ(plane, CMatVector4(0, 2, 0, -6));
    struct Case {
        CMatVector3 p;
        float distance;
        int side;
    } cases[] = {{{0, 3, 0}, 0, 0}, {{9, 4, 9}, 2, 1}, {{0, 2, 0}, -2, 2}, {{1e9f, 3, -1e9f}, 0, 0}};
    for (const auto& c : cases) {
        // The distance is scaled by the normal's length: at y = 4 it is 2·4 - 6 = 2 although the
        // point is 1 away. Classify gives 0 on the plane, 1 on the normal's side and 2 behind it.
        EXPECT_EQ(plane.GetDistance(c.p), c.distance);
        EXPECT_EQ(plane.Classify(c.p), c.side);
    }
    // Dividing by the normal's length 2 has to include w, otherwise the plane would move.
    EXPECT_EQ(plane.GetNormalizedPlane(), CMatVector4(0, 1, 0, -3));

    struct Code {
        CMatVector4 plane;
        int code;
    } codes[] = {{{1, 1, 1, 0}, 7}, {{-1, -1, -1, 0}, 0}, {{0, 0, 0, 0}, 7}, {{1, -1, 0, 0}, 5}, {{-1, 2, -3, 0}, 2}};
    // x, y and z contribute 1, 2 and 4 when they are not negative, and zero counts as such: (1,
    // -1, 0) gives 1 + 4 = 5.
    for (const auto& c : codes) EXPECT_EQ(c.plane.GetSignCode(), c.code);
}

TEST(MatVector4, FromPointsNormalisesAboveEpsilonOnly) {
    const CMatVector4 p = CMatVector4::FromPoints({0, 5, 0}, {3, 5, 0}, {0, 5, 2});
    EXPECT_EQ(p, CMatVector4(0, -1, 0, 5));  // (x × z) = −y; through y = 5
    // A zero edge stays unnormalised, giving a zero normal.
    EXPECT_EQ(CMatVector4::FromPoints({1, 2, 3}, {1, 2, 3}, {4, 0, 1}), CMatVector4(0, 0, 0, 0));
    // Tiny edges (below the float epsilon) are not normalised: the normal keeps the tiny product.
    const CMatVector4 tiny = CMatVector4::FromPoints({0, 0, 0}, {1e-8f, 0, 0}, {0, 1e-8f, 0});
    EXPECT_EQ(tiny.x, 0.0f);
    EXPECT_GT(tiny.z, 0.0f);
    EXPECT_LT(tiny.z, 1e-15f);
}

TEST(MatVector4, IntersectPlanesByCramersRule) {
    EXPECT_EQ(CMatVector4::IntersectPlanes({1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3}), CMatVector3(1, 2, 3));
    const CMatVector3 point(0.5f, -2, 4);
    // The three normals are linearly independent (their determinant is -1), so the planes meet in
    // one point. Cramer's rule divides by that determinant, and the order of the planes must not
    // change the result.
    const CMatVector4 a({1, 1, 0}, point), b({0, 1, -1}, point), c({2, 0, 1}, point);
    ExpectVectorNear(CMatVector4::IntersectPlanes(a, b, c), point, 1e-5f);
    ExpectVectorNear(CMatVector4::IntersectPlanes(c, a, b), point, 1e-5f);
}

TEST(MatVector4, ArithmeticScaleAndDivide) {
    CMatVector4 v(1, -2, 3, -4);
    EXPECT_EQ(-v, CMatVector4(-1, 2, -3, 4));
    EXPECT_EQ(v - CMatVector4(1, 1, 1, 1), CMatVector4(0, -3, 2, -5));
    // Scale changes the vector itself, whereas Divide writes to its first argument and leaves the
    // source intact, as the check after it confirms.
    EXPECT_EQ(&v.Scale(2), &v);
    EXPECT_EQ(v, CMatVector4(2, -4, 6, -8));
    CMatVector4 out;
    EXPECT_EQ(&v.Divide(out, 4), &out);
    EXPECT_EQ(out, CMatVector4(0.5f, -1, 1.5f, -2));
    EXPECT_EQ(v, CMatVector4(2, -4, 6, -8));
    // Division by zero is not caught: the components become infinities with the sign of the
    // numerator.
    v.Divide(out, 0);
    EXPECT_EQ(out.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(out.y, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(&ScaleVector4(out, 0.5f, v), &out);
    EXPECT_EQ(out, CMatVector4(1, -2, 3, -4));
    CMatVector4 s;
    s.Set({1, 2, 3}, 4);
    EXPECT_EQ(s, CMatVector4(1, 2, 3, 4));
    EXPECT_EQ(CMatVector4(), CMatVector4(0, 0, 0, 0));
}

TEST(MatScalar, RemainderKeepsTheSignAndTruncationIsDefined) {
    // The result takes the sign of the dividend: -5.5 is -2 · 2 - 1.5.
    EXPECT_EQ(MatFMod(-5.5f, 2.0f), -1.5f);
    EXPECT_EQ(MatFMod(5.5f, 2.0f), 1.5f);
    EXPECT_EQ(MatTruncToInt(-1.7f), -1);
    // 3e9 exceeds INT32_MAX. A plain cast would be undefined for it and for NaN, so callers can
    // rely on INT32_MIN instead.
    EXPECT_EQ(MatTruncToInt(3e9f), INT32_MIN);
    EXPECT_EQ(MatTruncToInt(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
}

TEST(MatVector2, NormalizedHasUnitLengthAndTheZeroVectorStaysZero) {
    const CMatVector2 unit = CMatVector2(3.0f, -4.0f).GetNormalized();
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    EXPECT_FLOAT_EQ(unit.y, -0.8f);
    // The 2-component version returns zero for zero, in contrast to the 3-component GetNormalized.
    EXPECT_EQ(CMatVector2(0.0f, 0.0f).GetNormalized(), CMatVector2(0.0f, 0.0f));
    EXPECT_EQ(CMatVector2(0.0f, 2.5f).GetNormalized(), CMatVector2(0.0f, 1.0f));
}

TEST(MatVector4, ModulateAndNormalizeWithTheEpsilonGuard) {
    EXPECT_EQ(CMatVector4::Modulate({1, 2, 3, 4}, {2, -1, 0.5f, 0}), CMatVector4(2, -2, 1.5f, 0));

    CMatVector4 v(0, 3, 0, 4);
    // w counts towards the length: sqrt(3² + 4²) = 5.
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.w, 0.8f);

    // Below the epsilon the vector stays as it is and the length still comes back.
    CMatVector4 tiny(1e-8f, 0, 0, 0);
    EXPECT_FLOAT_EQ(tiny.Normalize(), 1e-8f);
    EXPECT_EQ(tiny, CMatVector4(1e-8f, 0, 0, 0));
}
