/*
 * Exercises a spline through key points from three sides: the solved curve, the table that maps
 * arc length or first coordinate back to the curve parameter, and the linear solver underneath. A
 * helper builds a spline by adding keys one at a time; the tests then evaluate it either by
 * parameter, where key k sits at t = k, or by table value. Expected points come from hand-computed
 * straight lines or from an independent dense solve in double. The later tests change resolution,
 * keys and control points on a live spline and look at what was rebuilt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "MatKeyPointSpline.h"

namespace {
void ExpectNear(const CMatVector3& a, const CMatVector3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The keys go in through AddKey one by one, so the curve and table are whatever the last AddKey
// leaves; no separate build call is made before the tests evaluate.
CMatKeyPointSpline Make(int kind, const std::vector<CMatVector3>& keys) {
    CMatKeyPointSpline spline(kind);
    for (const CMatVector3& k : keys) spline.AddKey(k);
    return spline;
}

// Reference curve: the n + 2 control points of a natural interpolating cubic B-spline from one dense system
// (n "passes through key k" rows and two "second derivative zero" rows), solved in double, and evaluated
// with the B-spline basis.
struct SReference {
    std::vector<std::array<double, 3>> control;

    // Needs at least two keys. With one key m is 3 and both second-derivative rows become the same
    // row (1, -2, 1), which leaves the system singular.
    explicit SReference(const std::vector<CMatVector3>& keys) {
        const int n = static_cast<int>(keys.size()), m = n + 2;
        std::vector<std::vector<double>> a(m, std::vector<double>(m + 3, 0.0));
        for (int k = 0; k < n; ++k) {
            a[k][k] = 1.0 / 6, a[k][k + 1] = 4.0 / 6, a[k][k + 2] = 1.0 / 6;
            // Columns m to m + 2 carry the right-hand sides for x, y and z, so one elimination
            // solves the three coordinates together.
            for (int d = 0; d < 3; ++d) a[k][m + d] = keys[k][d];
        }
        // Row n forces c0 - 2·c1 + c2 = 0 at the first key and row n + 1 the same for the last
        // three control points: the natural end condition.
        a[n][0] = 1, a[n][1] = -2, a[n][2] = 1;
        a[n + 1][m - 3] = 1, a[n + 1][m - 2] = -2, a[n + 1][m - 1] = 1;
        // Gauss-Jordan elimination with partial pivoting. Column c is cleared above and below the
        // pivot, so no back substitution follows, but the pivots are not scaled to 1.
        for (int c = 0; c < m; ++c) {
            int p = c;
            for (int r = c + 1; r < m; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
            std::swap(a[c], a[p]);
            for (int r = 0; r < m; ++r) {
                if (r == c) continue;
                const double w = a[r][c] / a[c][c];
                for (int j = c; j < m + 3; ++j) a[r][j] -= w * a[c][j];
            }
        }
        // The matrix is diagonal by now, so dividing each right-hand side by its row's pivot
        // finishes the solve.
        for (int r = 0; r < m; ++r) control.push_back({a[r][m] / a[r][r], a[r][m + 1] / a[r][r], a[r][m + 2] / a[r][r]});
    }
    CMatVector3 At(double t) const {
        // The clamp lets the end parameter use the last segment at u = 1. With 3 keys there are 5
        // control points; t = 2 gives g = min(2, 1) = 1 and u = 1, where the weights 0, 1/6, 4/6,
        // 1/6 give key 2. Without it, control[g + 3] would be read past the end.
        int g = std::min(static_cast<int>(t), static_cast<int>(control.size()) - 4);
        const double u = t - g;
        const double w[4] = {(1 - u) * (1 - u) * (1 - u) / 6, (3 * u * u * u - 6 * u * u + 4) / 6,
                             (-3 * u * u * u + 3 * u * u + 3 * u + 1) / 6, u * u * u / 6};
        double p[3] = {};
        for (int j = 0; j < 4; ++j)
            for (int d = 0; d < 3; ++d) p[d] += w[j] * control[g + j][d];
        return {float(p[0]), float(p[1]), float(p[2])};
    }
};
}  // namespace

// The flag of Evaluate selects the unit of its first argument: false means the curve parameter, so
// 0.5 is halfway between keys 0 and 1; true means a table value, so 2.5 is 2.5 units along the
// 10-unit segment.
TEST(MatKeyPointSpline, TwoKeysGiveTheStraightSegmentAndItsArcLength) {
    CMatKeyPointSpline spline = Make(CMatKeyPointSpline::KIND_ARC_LENGTH, {{0, 0, 0}, {10, 0, 0}});
    ExpectNear(spline.Evaluate(0.5f, false), {5, 0, 0}, 1e-5f);
    EXPECT_NEAR(spline.GetTotal(), 10.0f, 1e-4f);
    EXPECT_NEAR(spline.GetKeys()[1].tableValue, 10.0f, 1e-4f);
    EXPECT_EQ(spline.GetKeys()[0].tableValue, 0.0f);
    ExpectNear(spline.Evaluate(2.5f, true), {2.5f, 0, 0}, 1e-4f);
    EXPECT_EQ(spline.GetTable().size(), 11u);  // 0 and ten samples
    // The table's ends: 0 is the first key, anything from the total on the last.
    EXPECT_EQ(spline.Evaluate(0.0f, true), CMatVector3(0, 0, 0));
    EXPECT_EQ(spline.Evaluate(10.0f, true), CMatVector3(10, 0, 0));
    EXPECT_EQ(spline.Evaluate(1e6f, true), CMatVector3(10, 0, 0));
}

TEST(MatKeyPointSpline, ThreeCollinearKeysStayOnTheLine) {
    CMatKeyPointSpline spline = Make(CMatKeyPointSpline::KIND_ARC_LENGTH, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    ExpectNear(spline.Evaluate(1.0f, false), {5, 0, 0}, 1e-5f);
    // Starting below the first x of 0 lets the strict comparison pass at t = 0. From there x must
    // keep growing, so the curve neither stalls nor doubles back.
    float last = -1.0f;
    // 0.125 is exact in binary, so the loop reaches t = 2 without drift and the last key is
    // included.
    for (float t = 0.0f; t <= 2.0f; t += 0.125f) {
        const CMatVector3 p = spline.Evaluate(t, false);
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
        EXPECT_NEAR(p.z, 0.0f, 1e-6f);
        EXPECT_GT(p.x, last);
        last = p.x;
    }
    EXPECT_NEAR(spline.GetKeys()[1].tableValue, 5.0f, 1e-3f);
    EXPECT_NEAR(spline.GetTotal(), 10.0f, 1e-3f);
}

TEST(MatKeyPointSpline, RandomKeysAreMetAndTheCurveMatchesAReferenceSolve) {
    // A fixed seed gives repeatable keys, and the trace adds the key count n to a failure message.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (int n = 2; n <= 20; ++n) {
        SCOPED_TRACE(n);
        std::vector<CMatVector3> keys;
        for (int i = 0; i < n; ++i) keys.push_back({coordinate(random), coordinate(random), coordinate(random)});
        CMatKeyPointSpline spline = Make(CMatKeyPointSpline::KIND_ARC_LENGTH, keys);
        // A spline of n keys has n + 2 control points, the extra two being fixed by the end
        // conditions. This is an ASSERT because the comparisons below mean nothing with a wrong
        // count.
        ASSERT_EQ(spline.GetControlPoints().size(), size_t(n) + 2);
        for (int k = 0; k < n; ++k) ExpectNear(spline.Evaluate(float(k), false), keys[k], 1e-4f * 50);
        const SReference reference(keys);
        // A step of 0.37 lands mostly between keys, where a wrong end condition would show even
        // though the keys are still met.
        for (float t = 0.0f; t <= float(n - 1); t += 0.37f) ExpectNear(spline.Evaluate(t, false), reference.At(t), 5e-3f);
        // The arc-length table maps each key's table value back to the key.
        for (int k = 1; k < n; ++k)
            ExpectNear(spline.Evaluate(spline.GetKeys()[k].tableValue, true), keys[k], 1e-2f);
    }
}

TEST(MatKeyPointSpline, FirstCoordinateTableMapsTimeBackToTheCurve) {
    // The x values 0, 2, 5 act as times and must increase along the keys; the total is then the
    // last key's x, not a length.
    CMatKeyPointSpline spline = Make(CMatKeyPointSpline::KIND_FIRST_COORDINATE, {{0, 0, 1}, {2, 10, 2}, {5, 30, 3}});
    EXPECT_FLOAT_EQ(spline.GetKeys()[1].tableValue, 2.0f);
    EXPECT_FLOAT_EQ(spline.GetKeys()[2].tableValue, 5.0f);
    EXPECT_FLOAT_EQ(spline.GetTotal(), 5.0f);
    ExpectNear(spline.Evaluate(2.0f, true), {2, 10, 2}, 1e-4f);
    // Between samples the parameter is interpolated: the first coordinate comes back close to the time.
    for (float t : {0.3f, 1.1f, 3.7f, 4.9f}) EXPECT_NEAR(spline.Evaluate(t, true).x, t, 2e-2f);
    // FindSegment: exceeding key gives the segment before it, an equal one its own index, none the count.
    EXPECT_EQ(spline.FindSegment(1.0f), 0);
    EXPECT_EQ(spline.FindSegment(2.0f), 1);
    // Key 2 with value 5 is the first above 3, so the answer is the segment before it, 1.
    EXPECT_EQ(spline.FindSegment(3.0f), 1);
    EXPECT_EQ(spline.FindSegment(9.0f), 3);
}

TEST(MatKeyPointSpline, ResolutionZeroLeavesTheTableEmpty) {
    CMatKeyPointSpline spline = Make(CMatKeyPointSpline::KIND_ARC_LENGTH, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    EXPECT_GT(spline.GetTotal(), 0.0f);
    // Changing the resolution rebuilds the table at once: the total and the keys' table values
    // fall to 0 with no other call.
    spline.SetResolution(0);
    EXPECT_EQ(spline.GetTotal(), 0.0f);
    for (const auto& key : spline.GetKeys()) EXPECT_EQ(key.tableValue, 0.0f);
    EXPECT_EQ(spline.GetTable().size(), 1u);
    // With a total of 0, a table value of 3 lies past the end, so the last key comes back.
    EXPECT_EQ(spline.Evaluate(3.0f, true), CMatVector3(10, 10, 0));
    // Kind 0 keeps no table at any resolution.
    CMatKeyPointSpline plain = Make(CMatKeyPointSpline::KIND_NONE, {{0, 0, 0}, {10, 0, 0}});
    EXPECT_EQ(plain.GetTable().size(), 1u);
    EXPECT_EQ(plain.GetTotal(), 0.0f);
}

TEST(MatKeyPointSpline, EditsRebuildWhatTheyAffect) {
    CMatKeyPointSpline spline = Make(CMatKeyPointSpline::KIND_ARC_LENGTH, {{0, 0, 0}, {10, 0, 0}});
    spline.SetKey(1, {20, 0, 0});
    EXPECT_NEAR(spline.GetTotal(), 20.0f, 1e-3f);
    spline.SetKey(5, {99, 0, 0});  // outside: nothing
    EXPECT_EQ(spline.GetKeyCount(), 2);
    // A moved control point bends the curve and the table follows, the keys stay.
    spline.SetControlPoint(2, {20, 10, 0});
    EXPECT_GT(spline.Evaluate(0.5f, false).y, 0.0f);
    EXPECT_GT(spline.GetTotal(), 20.5f);
    EXPECT_EQ(spline.GetKeys()[1].point, CMatVector3(20, 0, 0));
    spline.AppendControlPoint({1, 2, 3});
    // Two keys gave four control points, and the appended one makes five without a new solve.
    EXPECT_EQ(spline.GetControlPoints().size(), 5u);
    // Fewer than two keys: no curve to solve.
    CMatKeyPointSpline one = Make(CMatKeyPointSpline::KIND_ARC_LENGTH, {{1, 2, 3}});
    EXPECT_TRUE(one.GetControlPoints().empty());
    // A single key is returned whatever the parameter, and a spline without keys yields the zero
    // vector.
    EXPECT_EQ(one.Evaluate(0.5f, false), CMatVector3(1, 2, 3));
    EXPECT_EQ(CMatKeyPointSpline(1).Evaluate(0.5f, true), CMatVector3());
}

TEST(MatKeyPointSpline, SolvePivotsPastAZeroDiagonal) {
    // [0 2 1; 1 1 0; 2 0 1] x = b, stored by columns; the first pivot needs a row swap.
    std::vector<float> matrix = {0, 1, 2, 2, 1, 0, 1, 0, 1};
    const CMatVector3 x0(1, 2, 3), x1(-1, 0, 4), x2(0.5f, -2, 1);
    // Multiplies one matrix row by the known solution, so the right-hand sides are consistent with
    // x0, x1, x2 by construction.
    auto row = [&](float a, float b, float c) { return x0 * a + x1 * b + x2 * c; };
    std::vector<CMatVector3> rhs = {row(0, 2, 1), row(1, 1, 0), row(2, 0, 1)}, solution;
    CMatKeyPointSpline::Solve(matrix, rhs, solution);
    ASSERT_EQ(solution.size(), 3u);
    ExpectNear(solution[0], x0, 1e-5f);
    ExpectNear(solution[1], x1, 1e-5f);
    ExpectNear(solution[2], x2, 1e-5f);
}
