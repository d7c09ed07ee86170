/*
 * Pins down the conventions of the 3x3, 4x3 and 4x4 matrix types: points are row vectors,
 * translation sits apart from or below the rotation rows, and operator* applies its right operand
 * first. Most expectations come from a second route to the same result, such as Rodrigues'
 * formula, applying two transforms in turn, or multiplying by the inverse. Helpers compare element
 * by element within a tolerance and build rotation-scale-translation transforms. Edge cases cover
 * unknown axis numbers, gimbal lock, non-uniform scale and axes that are not unit length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "MatMatrix33.h"
#include "MatMatrix43.h"
#include "MatMatrix44.h"

namespace {
// As a float this lies slightly above π/2, so its cosine is a tiny negative number rather than 0.
constexpr float kHalfPi = 1.5707964f;

// Compares two vectors; the matrix tests use it for rows, translations and transformed points.
void ExpectMatrixNear(const CMatVector3& a, const CMatVector3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// R and C cannot be deduced from the arguments, so the wrappers below spell out the sizes of m.
template <typename M, int R, int C>
void ExpectNearMatrix(const M& a, const M& b, float tol = 1e-5f) {
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "element " << i << "," << j;
}
void ExpectNear33(const CMatMatrix33& a, const CMatMatrix33& b, float tol = 1e-5f) {
    ExpectNearMatrix<CMatMatrix33, 3, 3>(a, b, tol);
}
// In a 4x3 transform m holds just the 3x3 part and the translation lives in t, so it needs its own
// comparison.
void ExpectNear43(const CMatMatrix43& a, const CMatMatrix43& b, float tol = 1e-5f) {
    ExpectNearMatrix<CMatMatrix43, 3, 3>(a, b, tol);
    ExpectMatrixNear(a.t, b.t, tol);
}
void ExpectNear44(const CMatMatrix44& a, const CMatMatrix44& b, float tol = 1e-5f) {
    ExpectNearMatrix<CMatMatrix44, 4, 4>(a, b, tol);
}

// Rodrigues' turn of v by angle about the unit axis k (right-handed).
CMatVector3 Turn(const CMatVector3& v, const CMatVector3& k, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // The parts are v scaled by the cosine, the sideways part k × v by the sine, and the component
    // along k that the turn leaves alone. For x turned by π/2 about z the result is k × v = y.
    return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1 - c));
}

// The axis is normalised here, so callers may pass any non-zero one. The scale is uniform and
// multiplies the rotation rows but not t.
CMatMatrix43 MakeTransform(const CMatVector3& axis, float angle, float scale, const CMatVector3& t) {
    CMatMatrix43 r;
    r.SetRotation(CMatMatrix33::FromAxisAngle(axis.GetNormalized(), angle) * scale);
    r.t = t;
    return r;
}
}  // namespace

TEST(MatMatrix33, AxisRotationsAndOtherAxisNumbers) {
    const float a = 0.3f, c = std::cos(a), s = std::sin(a);
    CMatMatrix33 expected[3];
    // A default matrix is the identity, so only the two rows the rotation changes are filled in.
    expected[0].SetRow(1, {0, c, -s}), expected[0].SetRow(2, {0, s, c});
    expected[1].SetRow(0, {c, 0, s}), expected[1].SetRow(2, {-s, 0, c});
    expected[2].SetRow(0, {c, -s, 0}), expected[2].SetRow(1, {s, c, 0});
    const CMatVector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        CMatMatrix33 m;
        m.SetRotation(axis, a);
        ExpectNear33(m, expected[axis], 1e-7f);
        ExpectNear33(CMatMatrix33::FromAxisAngle(axes[axis], a), expected[axis], 1e-7f);
    }
    for (int axis : {3, -1, 100}) {
        // Starting from five times the identity shows that an unknown axis number resets the
        // matrix; leaving it untouched would fail.
        CMatMatrix33 m = CMatMatrix33() * 5.0f;
        m.SetRotation(axis, a);
        EXPECT_EQ(m, CMatMatrix33()) << axis;
    }
}

TEST(MatMatrix33, FromAxisAngleTurnsRowVectorsAboutTheAxis) {
    const CMatVector3 k = CMatVector3(1, 2, -2).GetNormalized();
    const CMatMatrix33 m = CMatMatrix33::FromAxisAngle(k, 0.9f);
    const CMatVector3 p(0.3f, -1, 2);
    // p·m turns p by −angle about k: the matrix acts on column vectors with +angle.
    ExpectMatrixNear(m.Transform(p), Turn(p, k, -0.9f));
}

TEST(MatMatrix33, EulerAnglesRoundTripInBothOrders) {
    struct Case {
        // Both x and y stay inside ±π/2 and z inside ±π. The middle angle is x for order 1 and y
        // otherwise, and beyond ±π/2 it would come back as a different, equivalent triple.
        float x, y, z;
    } cases[] = {{0.1f, 0.2f, 0.3f}, {-1.2f, 0.7f, 2.9f}, {1.5f, -1.4f, -3.0f}, {0, 0, 0}, {-0.4f, 1.5f, 0.2f}};
    // Order 7 stands for numbers other than 0 and 1; it must round-trip and be handed back
    // unchanged in the result.
    for (int order : {1, 0, 7}) {
        for (const auto& c : cases) {
            const CMatEulerAngles in{c.x, c.y, c.z, order};
            const CMatEulerAngles out = CMatMatrix33::FromEulerAngles(in).ToEulerAngles(order);
            EXPECT_EQ(out.order, order);
            EXPECT_NEAR(out.x, c.x, 2e-5f) << order;
            EXPECT_NEAR(out.y, c.y, 2e-5f) << order;
            EXPECT_NEAR(out.z, c.z, 2e-5f) << order;
        }
    }
}

TEST(MatMatrix33, EulerCompositionOrders) {
    CMatMatrix33 rx, ry, rz;
    rx.SetRotation(0, 0.4f), ry.SetRotation(1, -0.7f), rz.SetRotation(2, 1.1f);
    // Order 1 is the plain product Rz·Rx·Ry: with row vectors Rz applies first, i.e. Ry * Rx * Rz.
    ExpectNear33(CMatMatrix33::FromEulerAngles({0.4f, -0.7f, 1.1f, 1}), MatMultiply(MatMultiply(rz, rx), ry), 1e-6f);
    // operator* is MatMultiply with its operands exchanged, so the same matrix is written here in
    // reverse order.
    ExpectNear33(CMatMatrix33::FromEulerAngles({0.4f, -0.7f, 1.1f, 1}), ry * rx * rz, 1e-6f);
    ExpectNear33(CMatMatrix33::FromEulerAngles({0.4f, -0.7f, 1.1f, 0}), MatMultiply(MatMultiply(rx, ry), rz), 1e-6f);
}

// With the middle angle at ±π/2 the outer two turn about the same line, so only their sum or
// difference can be recovered. The conversion puts it all in one angle and sets the other to 0.
TEST(MatMatrix33, GimbalLimitPutsTheThirdAngleIntoTheFirst) {
    struct Case {
        int order;
        CMatEulerAngles in;
        CMatEulerAngles out;
    } cases[] = {
        // order 1: x at ±π/2, y comes back 0, z absorbs it (z + y at +π/2, z − y at −π/2)
        {1, {kHalfPi, 0.3f, 0.2f, 1}, {kHalfPi, 0, 0.5f, 1}},
        {1, {-kHalfPi, 0.3f, 0.2f, 1}, {-kHalfPi, 0, -0.1f, 1}},
        // other orders: y at ±π/2, z comes back 0, x absorbs it (x + z, x − z)
        {0, {0.3f, kHalfPi, 0.2f, 0}, {0.5f, kHalfPi, 0, 0}},
        {0, {0.3f, -kHalfPi, 0.2f, 0}, {0.1f, -kHalfPi, 0, 0}},
    };
    for (const auto& c : cases) {
        const CMatMatrix33 m = CMatMatrix33::FromEulerAngles(c.in);
        const CMatEulerAngles out = m.ToEulerAngles(c.order);
        // The sine is flat near π/2: a change of 6e-8 in it corresponds to about 3.5e-4 in the
        // angle, hence the loose tolerance.
        EXPECT_NEAR(out.x, c.out.x, 1e-3f) << c.order;
        EXPECT_NEAR(out.y, c.out.y, 1e-3f) << c.order;
        EXPECT_NEAR(out.z, c.out.z, 1e-3f) << c.order;
        // The angles differ from those put in, but they must rebuild the same rotation.
        ExpectNear33(CMatMatrix33::FromEulerAngles(out), m, 1e-3f);
    }
}

TEST(MatMatrix33, LookAtAndIntegrateKeepAnOrthonormalFrame) {
    CMatMatrix33 m;
    // The first argument is the direction that becomes row 2, the second an up hint. Their lengths
    // of 5 and 3 must not matter, since the result is the plain identity.
    m.LookAt({0, 0, 5}, {0, 3, 0});
    ExpectNear33(m, CMatMatrix33(), 1e-7f);
    m.LookAt({1, 0, 0}, {0, 1, 0});
    ExpectMatrixNear(m.GetRow(2), {1, 0, 0});
    // Row 0 is up × forward: (0, 1, 0) × (1, 0, 0) = (0, 0, -1). Swapping the factors would mirror
    // the frame.
    ExpectMatrixNear(m.GetRow(0), {0, 0, -1});
    ExpectMatrixNear(m.GetRow(1), {0, 1, 0});

    CMatMatrix33 r = CMatMatrix33::FromEulerAngles({0.2f, 0.4f, -0.3f, 0});
    const CMatMatrix33 before = r;
    r.Integrate({0, 0, 0});
    ExpectNear33(r, before, 1e-6f);
    // Row 1 has to be read before Integrate overwrites it, because the expected row is built from
    // the old one.
    const CMatVector3 row1 = r.GetRow(1);
    r.Integrate({0.05f, -0.02f, 0.03f});
    // One small step adds row × turn and normalises. A row alone would drift in length, and the
    // others must be brought back at right angles to it.
    const CMatVector3 expectedRow1 = (row1 + row1.Cross({0.05f, -0.02f, 0.03f})).GetNormalized();
    ExpectMatrixNear(r.GetRow(1), expectedRow1, 1e-6f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.GetRow(i).Length(), 1.0f, 1e-4f);
        // (i + 1) % 3 visits the pairs 0-1, 1-2 and 2-0.
        EXPECT_NEAR(r.GetRow(i).Dot(r.GetRow((i + 1) % 3)), 0.0f, 1e-6f);
    }
    // Row 0 × row 1 equal to row 2 rules out a mirrored frame, which the length and dot checks
    // would let through.
    ExpectMatrixNear(r.GetRow(0).Cross(r.GetRow(1)), r.GetRow(2), 1e-6f);
}

TEST(MatMatrix33, ElementwiseOperators) {
    const CMatMatrix33 a = CMatMatrix33::FromEulerAngles({0.1f, 0.2f, 0.3f, 0});
    const CMatMatrix33 sum = a + a * 2.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(sum.m[i][j], 3.0f * a.m[i][j]);
    // For a pure rotation the transpose is the inverse, so the product is the identity.
    ExpectNear33(a * a.GetTransposed(), CMatMatrix33(), 1e-6f);
}

TEST(MatMatrix43, SetCopiesRowsThenTranslation) {
    CMatMatrix43 m;
    const float rotation[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(&m.Set(rotation, {10, 11, 12}), &m);
    EXPECT_EQ(m.GetRow(0), CMatVector3(1, 2, 3));
    EXPECT_EQ(m.GetRow(2), CMatVector3(7, 8, 9));
    EXPECT_EQ(m.t, CMatVector3(10, 11, 12));
    EXPECT_EQ(CMatVector3(5, 5, 5).Subtract({1, 2, 3}), CMatVector3(4, 3, 2));
}

TEST(MatMatrix43, ProductAppliesTheRightOperandFirst) {
    // Different axes and scales keep the two products apart, so a swapped operand order cannot
    // pass unnoticed.
    const CMatMatrix43 a = MakeTransform({0, 1, 0}, 0.8f, 2.0f, {1, 2, 3});
    const CMatMatrix43 b = MakeTransform({1, 1, 0}, -0.3f, 0.5f, {-4, 0, 1});
    const CMatVector3 p(0.5f, -1, 2);
    ExpectMatrixNear((a * b).TransformPoint(p), a.TransformPoint(b.TransformPoint(p)));
    ExpectMatrixNear((b * a).TransformPoint(p), b.TransformPoint(a.TransformPoint(p)));
    // Vectors get the rotation and scale but no translation, so the two results differ by exactly
    // t.
    ExpectMatrixNear(a.TransformVector(p), a.TransformPoint(p) - a.t);
}

TEST(MatMatrix43, InverseIsExactOnlyForUniformScale) {
    struct Case {
        CMatVector3 axis;
        float angle, scale;
        CMatVector3 t;
    } cases[] = {{{0, 1, 0}, 0.8f, 1.0f, {1, 2, 3}}, {{1, -2, 0.5f}, 2.5f, 3.0f, {-7, 0, 2}},
                 {{0, 0, 1}, 0.0f, 0.25f, {0, 0, 0}}};
    for (const auto& c : cases) {
        const CMatMatrix43 a = MakeTransform(c.axis, c.angle, c.scale, c.t);
        ExpectNear43(a.GetInverse() * a, CMatMatrix43(), 1e-5f);
        ExpectNear43(a * a.GetInverse(), CMatMatrix43(), 1e-5f);
    }
    CMatMatrix43 stretched;
    // The results below match the transpose divided by row 0's squared length, 4: diag(0.5, 0.25,
    // 0.25). Times the stretched matrix that gives 1 on the first axis and 0.25 on the second.
    // Transforms with unequal scales must not rely on this inverse.
    stretched.SetRows({2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const CMatMatrix43 wrong = stretched.GetInverse() * stretched;
    EXPECT_FLOAT_EQ(wrong.m[0][0], 1.0f);  // row 0 sets the scale...
    EXPECT_FLOAT_EQ(wrong.m[1][1], 0.25f);  // ...so the other axes are off
}

TEST(MatMatrix43, RelativeFrameIsTheInverseTimesTheOther) {
    const CMatMatrix43 a = MakeTransform({1, 2, 3}, 1.2f, 1.5f, {3, -1, 2});
    const CMatMatrix43 b = MakeTransform({0, 1, 1}, -0.4f, 0.7f, {0, 5, -2});
    ExpectNear43(a.GetRelative(b), a.GetInverse() * b, 1e-5f);
    // The relative frame is b expressed in a's space, so applying it first and a second leads back
    // to b.
    ExpectNear43(a * a.GetRelative(b), b, 1e-5f);
}

TEST(MatMatrix43, RotateAxisTurnsTheRowsByMinusTheAngle) {
    CMatMatrix43 m = MakeTransform({1, 0, 2}, 0.6f, 2.0f, {9, 8, 7});
    const CMatMatrix43 before = m;
    const CMatVector3 k = CMatVector3(0.3f, 1, -0.5f).GetNormalized();
    m.RotateAxis(k, 0.75f);
    for (int i = 0; i < 3; ++i) ExpectMatrixNear(m.GetRow(i), Turn(before.GetRow(i), k, -0.75f));
    EXPECT_EQ(m.t, before.t);
    // The projection divides by k·k, the sine term does not: a longer axis changes only the sine part.
    CMatMatrix43 n;
    // Row 0 is (1, 0, 0), so both the cosine term and the projection on z vanish. What remains is
    // -(k × row) = -(0, 2, 0), still carrying the axis length 2.
    n.RotateAxis({0, 0, 2}, kHalfPi);
    ExpectMatrixNear(n.GetRow(0), {0, -2, 0});
}

TEST(MatMatrix43, TranslateLocalMovesAlongTheTransformsOwnAxes) {
    CMatMatrix43 m;
    m.SetRows({0, 0, 2}, {0, 1, 0}, {-1, 0, 0});
    m.t = {5, 6, 7};
    const CMatMatrix43 before = m;
    // The offset is weighted by the rows: 1·(0, 0, 2) + 2·(0, 1, 0) + 3·(-1, 0, 0) = (-3, 2, 2),
    // which moves t to (2, 8, 9). Row scale therefore stretches the step.
    m.TranslateLocal({1, 2, 3});
    EXPECT_EQ(m.t, CMatVector3(5 + 0 + 0 - 3, 6 + 0 + 2 + 0, 7 + 2 + 0 + 0));
    EXPECT_FALSE(m.RotationDiffers(before));
}

TEST(MatMatrix43, SetRowsAndFromBox) {
    CMatMatrix43 m;
    m.t = {1, 2, 3};
    // SetRows replaces the rotation part and must leave the translation set before it.
    m.SetRows({0, 1, 0}, {1, 0, 0}, {0, 0, -1});
    EXPECT_EQ(m.t, CMatVector3(1, 2, 3));
    EXPECT_EQ(m.GetRow(2), CMatVector3(0, 0, -1));

    CMatMatrix43 base;
    base.SetRotation(CMatMatrix33::FromAxisAngle({0, 1, 0}, kHalfPi));
    base.t = {10, 0, 0};
    // The arguments are centre, half extents and base: the box spans 1 ± 0.5, 2 ± 1 and 3 ± 2, and
    // the cube from -1 to 1 is mapped onto it.
    const CMatMatrix43 f = CMatMatrix43::FromBox(CMatVector3(1, 2, 3), CMatVector3(0.5f, 1, 2), base);
    // The cube's corner (1, 1, 1) is the box's maximum (1.5, 3, 5), then base applies.
    ExpectMatrixNear(f.TransformPoint({1, 1, 1}), base.TransformPoint({1.5f, 3, 5}));
    ExpectMatrixNear(f.TransformPoint({-1, -1, -1}), base.TransformPoint({0.5f, 1, 1}));
    EXPECT_EQ(CMatMatrix43(), MakeTransform({0, 1, 0}, 0, 1, {}));
}

TEST(MatMatrix44, FromTransformDeterminantAndInverse) {
    // These hold at compile time: the alias names must stay the very same types, not merely
    // similar ones.
    static_assert(std::is_same_v<CMatMatrix4, CMatMatrix44>);
    static_assert(std::is_same_v<CMatTransform, CMatMatrix43>);
    const CMatMatrix43 t = MakeTransform({1, 1, 1}, 0.5f, 2.0f, {4, 5, 6});
    const CMatMatrix44 m = CMatMatrix44::FromTransform(t);
    // The fourth column is 0, 0, 0, 1 and the translation fills row 3, so a row vector with w = 1
    // picks it up.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.m[i][3], 0.0f);
    EXPECT_EQ(m.GetRow(3), CMatVector4(4, 5, 6, 1));
    EXPECT_EQ(m.Transform({1, 2, 3, 1}).GetVector3(), t.TransformPoint({1, 2, 3}));
    // A uniform scale of 2 contributes 2³ = 8, while rotation and translation do not change the
    // determinant.
    EXPECT_NEAR(m.GetDeterminant(), 8.0f, 1e-5f);

    CMatMatrix44 out;
    EXPECT_EQ(&CMatMatrix44().GetInverse(out), &out);
    EXPECT_EQ(out, CMatMatrix44());
    CMatMatrix44 scale2;
    // Element (3, 3) stays 1, so this scales by 2 without touching w. Powers of two keep the
    // inverse exact and allow EXPECT_EQ.
    for (int i = 0; i < 3; ++i) scale2.m[i][i] = 2.0f;
    CMatMatrix44 half;
    for (int i = 0; i < 3; ++i) half.m[i][i] = 0.5f;
    EXPECT_EQ(scale2.GetInverse(), half);
    EXPECT_EQ(scale2.GetDeterminant(), 8.0f);

    CMatMatrix44 g;  // a general matrix, perspective-like last column
    const float values[16] = {1, 2, 0, 1, -1, 3, 2, 0, 0.5f, 0, 4, 1, 2, 1, -3, 0};
    // The values are listed row by row. Their determinant is -24.5, so the inverse exists, and the
    // last column 1, 0, 1, 0 rules out shortcuts that hold just for affine matrices.
    for (int i = 0; i < 16; ++i) g.m[i / 4][i % 4] = values[i];
    ExpectNear44(g * g.GetInverse(), CMatMatrix44(), 1e-5f);
    ExpectNear44(g.GetInverse() * g, CMatMatrix44(), 1e-5f);
    CMatMatrix44 swapped = g;  // swapping two rows flips the determinant's sign
    for (int j = 0; j < 4; ++j) std::swap(swapped.m[0][j], swapped.m[2][j]);
    EXPECT_FLOAT_EQ(swapped.GetDeterminant(), -g.GetDeterminant());
}

TEST(MatMatrix44, ProductAppliesTheRightOperandFirst) {
    const CMatMatrix44 a = CMatMatrix44::FromTransform(MakeTransform({0, 1, 0}, 0.8f, 2.0f, {1, 2, 3}));
    const CMatMatrix44 b = CMatMatrix44::FromTransform(MakeTransform({1, 0, 0}, 0.3f, 1.0f, {0, -1, 0}));
    const CMatVector4 p(1, 2, 3, 1);
    // The vector form keeps w, so the translation in row 3 takes part in both steps.
    const CMatVector4 viaProduct = (a * b).Transform(p), stepwise = a.Transform(b.Transform(p));
    EXPECT_NEAR(viaProduct.x, stepwise.x, 1e-5f);
    EXPECT_NEAR(viaProduct.y, stepwise.y, 1e-5f);
    EXPECT_NEAR(viaProduct.z, stepwise.z, 1e-5f);
    EXPECT_NEAR(viaProduct.w, stepwise.w, 1e-5f);
}

TEST(MatMatrix43, RotationDiffersComparesOnlyTheNineRotationFloats) {
    CMatMatrix43 a;
    CMatMatrix43 b = a;
    // A different translation alone must not count as a difference.
    b.t = CMatVector3(5.0f, 6.0f, 7.0f);
    EXPECT_FALSE(a.RotationDiffers(b));
    for (int i = 0; i < 9; ++i) {
        CMatMatrix43 c = a;
        // Changing one element at a time would reveal a comparison that skips any of the nine.
        c.m[i / 3][i % 3] += 0.5f;
        EXPECT_TRUE(a.RotationDiffers(c)) << i;
    }
}
