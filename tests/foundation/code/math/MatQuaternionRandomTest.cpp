/*
 * Covers quaternion arithmetic and the pseudo-random generator. The quaternion tests fix the
 * product's reversed cross-product order, powers as multiples of the rotation angle, and the
 * dot-and-cross construction from two vectors. The generator tests follow one rule: a draw first
 * multiplies the state by the constant modulo 2³², then reads a float or an integer from the new
 * state. For that reason they compare the state as well as the returned value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>

#include "MatQuaternion.h"
#include "MatRandom.h"
#include "MatVector3.h"

namespace {
void ExpectQuaternionNear(const CMatQuaternion& a, const CMatQuaternion& b, float tol = 1e-6f) {
    EXPECT_NEAR(a.w, b.w, tol);
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Builds the half-angle form and divides by the axis length, so the axis may have any non-zero
// length; a zero axis would divide by 0.
CMatQuaternion AxisAngle(float x, float y, float z, float angle) {
    const float n = std::sqrt(x * x + y * y + z * z), s = std::sin(angle / 2) / n;
    return {std::cos(angle / 2), x * s, y * s, z * s};
}
}  // namespace

// Because of the v_b × v_a order, i * j is -k where the usual Hamilton product gives +k. Code that
// chains rotations has to count on this operand order.
TEST(MatQuaternion, ProductTakesTheCrossProductAsVbTimesVa) {
    const CMatQuaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1), one(1, 0, 0, 0);
    struct Case {
        CMatQuaternion a, b, product;
    } cases[] = {
        {i, j, {0, 0, 0, -1}}, {j, i, {0, 0, 0, 1}},  {j, k, {0, -1, 0, 0}},
        {k, i, {0, 0, -1, 0}}, {i, i, {-1, 0, 0, 0}}, {one, k, k},
    };
    for (const auto& c : cases) EXPECT_EQ(c.a * c.b, c.product);
    const CMatQuaternion a(1, 2, 3, 4), b(-2, 0.5f, 1, -1);
    // w_a·w_b − v_a·v_b; v = w_a·v_b + w_b·v_a + v_b × v_a
    EXPECT_EQ(a * b, CMatQuaternion(-2 - (1 + 3 - 4), 0.5f - 4 + (1 * 4 - (-1) * 3), 1 - 6 + (-1 * 2 - 0.5f * 4),
                                    -1 - 8 + (0.5f * 3 - 1 * 2)));
}

TEST(MatQuaternion, PowerScalesTheRotationAngle) {
    const CMatQuaternion q = AxisAngle(1, 2, -1, 0.8f);
    ExpectQuaternionNear(q.Pow(1), q);
    ExpectQuaternionNear(q.Pow(0), {1, 0, 0, 0});
    // Two halves of 0.8 rad, 0.4 each, multiply back to the full turn.
    ExpectQuaternionNear(q.Pow(0.5f) * q.Pow(0.5f), q);
    ExpectQuaternionNear(q.Pow(2), q * q);
    ExpectQuaternionNear(q.Pow(-1) * q, {1, 0, 0, 0});
    ExpectQuaternionNear(q.Power(0.25f), AxisAngle(1, 2, -1, 0.2f));
    // Near the identity both series branches run.
    const CMatQuaternion small = AxisAngle(0, 0, 1, 0.01f);
    ExpectQuaternionNear(small.Pow(3), AxisAngle(0, 0, 1, 0.03f));
    // Length is raised too.
    ExpectQuaternionNear(CMatQuaternion(2, 0, 0, 0).Pow(2), {4, 0, 0, 0}, 1e-5f);
    // Scaling a unit quaternion by 3 separates the two effects of the square: the angle doubles
    // and the length becomes 3² = 9.
    const CMatQuaternion unit = AxisAngle(0, 1, 0, 1.0f), twice = AxisAngle(0, 1, 0, 2.0f);
    ExpectQuaternionNear(CMatQuaternion(3 * unit.w, 3 * unit.x, 3 * unit.y, 3 * unit.z).Pow(2),
                         {9 * twice.w, 9 * twice.x, 9 * twice.y, 9 * twice.z}, 1e-5f);
}

TEST(MatRandom, MultiplicativeSequenceAndBothReadings) {
    CMatRandom r(1, 0xEA8965F5u);
    // From seed 1 the first new state is the multiplier itself, so the expected reading is that
    // constant over 2³².
    EXPECT_EQ(r.GetFloat(), static_cast<float>(0xEA8965F5u / 4294967296.0));
    EXPECT_EQ(r.state, 0xEA8965F5u);
    // Unsigned multiplication wraps modulo 2³² as the generator does. The signed reading takes the
    // same bits as int32_t, giving negative values when the top bit is set.
    EXPECT_EQ(r.GetSignedFloat(), static_cast<float>(static_cast<int32_t>(0xEA8965F5u * 0xEA8965F5u) / 4294967296.0));
    EXPECT_EQ(r.state, 0xEA8965F5u * 0xEA8965F5u);

    // Twin generators: the readings differ by 1 when the new state has its top bit set, else they agree.
    int topBitSet = 0;
    for (uint32_t seed : {1u, 7u, 12345u, 0xDEADBEEFu}) {
        CMatRandom a(seed, 0xEA8965F5u), b(seed, 0xEA8965F5u);
        for (int n = 0; n < 200; ++n) {
            const float u = a.GetFloat(), s = b.GetSignedFloat();
            EXPECT_GE(u, 0.0f);
            // 1 itself is allowed: a state just under 2³² rounds up to 1.0f when converted to
            // float.
            EXPECT_LE(u, 1.0f);
            EXPECT_GE(s, -0.5f);
            EXPECT_LT(s, 0.5f);
            // The state is read after the draw, so it is the one that produced u, and b has
            // reached the same one.
            if (a.state & 0x80000000u) {
                ++topBitSet;
                // Both readings are rounded to float separately, so the difference of 1 is exact
                // only within about 4.5e-8.
                EXPECT_NEAR(double(u) - double(s), 1.0, 6e-8);
            } else {
                EXPECT_EQ(u, s);
            }
        }
    }
    // Makes sure the branch for the set top bit really ran.
    EXPECT_GT(topBitSet, 0);
}

// The result is the raw quotient and not a unit rotation: perpendicular inputs give w = 0, while a
// half-angle quaternion for 90° would have w ≈ 0.707.
TEST(MatQuaternion, FromToIsDotAndCrossOverTheSquaredTargetLength) {
    // (1,0,0) to (0,2,0): dot 0, cross (0,0,2), |b|² = 4.
    EXPECT_EQ(CMatQuaternion::FromTo({1, 0, 0}, {0, 2, 0}), CMatQuaternion(0, 0, 0, 0.5f));
    // Parallel vectors: pure scalar a·b / |b|².
    EXPECT_EQ(CMatQuaternion::FromTo({2, 0, 0}, {1, 0, 0}), CMatQuaternion(2, 0, 0, 0));
    // The cross product runs a × b, not b × a.
    EXPECT_EQ(CMatQuaternion::FromTo({0, 1, 0}, {1, 0, 0}), CMatQuaternion(0, 0, 0, -1));
}

TEST(MatRandom, NextIntScalesTheNewStateIntoTheRange) {
    CMatRandom r(1, 0xEA8965F5u);
    // Both bounds are inclusive, so there are 20001 values: 0.916159 · 20001 ≈ 18324.1, truncated
    // and added to -10000 gives 8324.
    EXPECT_EQ(r.NextInt(-10000, 10000), 8324);
    EXPECT_EQ(r.state, 0xEA8965F5u);
    CMatRandom bytes(12345, 0xEA8965F5u);
    int low = 255, high = 0;
    for (int n = 0; n < 100000; ++n) {
        const int32_t v = bytes.NextInt(0, 255);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 255);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Both ends must turn up, which catches a range that is one short.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);
    // The full 32-bit range neither wraps nor overflows.
    CMatRandom wide(1, 0xEA8965F5u);
    // With 2³² possible values the scaled state is the state itself, and adding INT32_MIN to it
    // amounts to flipping the top bit.
    EXPECT_EQ(wide.NextInt(INT32_MIN, INT32_MAX), static_cast<int32_t>(0xEA8965F5u ^ 0x80000000u));
}
