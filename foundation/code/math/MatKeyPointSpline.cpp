/*
 * Runs a uniform cubic B-spline through a list of key points. A key change first solves for the
 * control points that make the curve pass through the keys, then samples the curve into a table
 * from arc length or x to the curve parameter; this order matters because sampling reads the
 * control points. Evaluation takes either the parameter itself, where whole numbers are keys, or a
 * table value that is translated into a segment and a local position.
 */
#include "MatKeyPointSpline.h"

#include <cmath>
#include <iterator>
#include <utility>

void CMatKeyPointSpline::Rebuild() {
    if (m_Keys.size() < 2) return;
    SolveControlPoints();
    BuildTable();
}

void CMatKeyPointSpline::AddKey(const CMatVector3& point) {
    m_Keys.push_back({point, 0.0f});
    Rebuild();
}

// Moving one key solves the whole system again, so control points set by hand are lost.
void CMatKeyPointSpline::SetKey(int index, const CMatVector3& point) {
    if (index < 0 || index >= GetKeyCount()) return;
    m_Keys[index].point = point;
    Rebuild();
}

// The curve itself does not depend on the resolution, so only the table is sampled again. With 0
// or less the sampling loop never runs, and the table holds just its start entry.
void CMatKeyPointSpline::SetResolution(int samples) {
    m_Resolution = samples;
    if (m_Keys.size() >= 2) BuildTable();
}

void CMatKeyPointSpline::SetControlPoint(int index, const CMatVector3& point) {
    if (index < 0 || index >= static_cast<int>(m_ControlPoints.size())) return;
    m_ControlPoints[index] = point;
    BuildTable();
}

// Leaves the table as it is; a later SetControlPoint or SetResolution call samples the longer
// list.
void CMatKeyPointSpline::AppendControlPoint(const CMatVector3& point) { m_ControlPoints.push_back(point); }

// Scans for the first key at or above the value, so table values must ascend. With 0, 5 and 12,
// the value 7 gives segment 1, 5 gives 1, a negative value gives −1 and 13 gives the key count.
int CMatKeyPointSpline::FindSegment(float value) const {
    for (int i = 0; i < GetKeyCount(); ++i) {
        if (m_Keys[i].tableValue > value) return i - 1;
        if (m_Keys[i].tableValue == value) return i;
    }
    return GetKeyCount();
}

// Segment g blends control points g to g + 3, so 6 points make 3 segments. The position u is not
// clamped, and values outside 0 to 1 extrapolate. Each call overwrites m_Segment, so concurrent
// evaluation of one object is a data race.
CMatVector3 CMatKeyPointSpline::EvaluateSegment(int g, double u) {
    // Points edited by hand may not fit the keys: stay inside the control points.
    const int segments = static_cast<int>(m_ControlPoints.size()) - 3;
    if (segments < 1) return {};
    if (g > segments - 1) g = segments - 1;
    if (g < 0) g = 0;
    // Uniform cubic B-spline basis: weight of Cj = (u³·row1 + u²·row2 + u·row3 + row4)[j] ÷ 6.
    static const double kBasis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};
    const double powers[4] = {u * u * u, u * u, u, 1.0};
    double x = 0.0, y = 0.0, z = 0.0;
    for (int j = 0; j < 4; ++j) {
        const CMatVector3& c = m_ControlPoints[g + j];
        m_Segment[j][0] = c.x;
        m_Segment[j][1] = c.y;
        m_Segment[j][2] = c.z;
        m_Segment[j][3] = 1.0f;
        double weight = 0.0;
        for (int row = 0; row < 4; ++row) weight += powers[row] * kBasis[row][j];
        // At u = 0 the weights are 1/6, 4/6, 1/6, 0 and at u = 1 they are 0, 1/6, 4/6, 1/6, so
        // neighbouring segments meet.
        weight /= 6.0;
        x += weight * c.x;
        y += weight * c.y;
        z += weight * c.z;
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

CMatVector3 CMatKeyPointSpline::Evaluate(float t, bool useTable) {
    const int n = GetKeyCount();
    if (n == 0) return {};
    if (n == 1) return m_Keys[0].point;
    if (useTable) {
        if (t == 0.0f) return m_Keys[0].point;
        if (t >= m_Keys.back().tableValue) return m_Keys.back().point;
        const int g = FindSegment(t);
        if (g == n) return {};
        if (g < 0) return m_Keys[0].point;  // below key 0 (a negative length or time)
        // The first entry strictly above t and the one before it enclose t, so k1 − k0 cannot be
        // zero.
        const auto upper = m_Table.upper_bound(t);
        if (upper == m_Table.begin() || upper == m_Table.end()) return {};
        const auto lower = std::prev(upper);
        const double k0 = lower->first, p0 = lower->second, k1 = upper->first, p1 = upper->second;
        // Interpolates the stored parameter relative to g: with g = 1, entries 6 → 1.2 and 8 → 1.4
        // and t = 7, u is (1·0.4 + 1·0.2) / 2 = 0.3.
        const double u = ((t - k0) * (p1 - g) + (k1 - t) * (p0 - g)) / (k1 - k0);
        return EvaluateSegment(g, u);
    }
    // A whole t above 0 evaluates the end of the segment before it.
    const int lastSegment = static_cast<int>(m_ControlPoints.size()) - 4;
    int g = 0;
    if (t > 0.0f) {
        const double whole = std::floor(double(t));
        // Limiting before the cast keeps a huge t from overflowing int. For t = 2.5, g is 2 and u
        // 0.5; for t = 2, g drops to 1 and u is 1.
        g = whole > lastSegment ? lastSegment : static_cast<int>(whole);
        if (double(g) == double(t)) --g;
    }
    if (g > lastSegment) g = lastSegment;
    if (g < 0) g = 0;
    return EvaluateSegment(g, double(t) - g);
}

// At a key the curve equals (C0 + 4·C1 + C2) / 6, which gives one equation per key. The second and
// second-to-last control points are fixed to the end keys, so the unknowns are the two outer
// points and one point per inner key.
void CMatKeyPointSpline::SolveControlPoints() {
    m_ControlPoints.clear();
    const int n = GetKeyCount();
    auto P = [this](int i) { return m_Keys[i].point; };
    if (n <= 1) return;
    if (n == 2) {
        // Evenly spaced points on a line give a straight segment: keys at 0 and 6 yield −6, 0, 6,
        // 12.
        m_ControlPoints = {P(0) * 2.0f - P(1), P(0), P(1), P(1) * 2.0f - P(0)};
        return;
    }
    const int size = n;
    std::vector<float> matrix(size_t(size) * size, 0.0f);
    auto A = [&](int row, int column) -> float& { return matrix[size_t(column) * size + row]; };
    std::vector<CMatVector3> rhs(size), s;
    if (n == 3) {
        A(0, 0) = 1.0f, A(0, 1) = 1.0f, rhs[0] = P(0) * 2.0f;
        // The only inner key has both end keys as neighbours, so both move to the right-hand side.
        // Keys 0, 3, 0 give 4·s1 = 18, and (0 + 4·4.5 + 0) / 6 is 3 again.
        A(1, 1) = 4.0f, rhs[1] = P(1) * 6.0f - P(0) - P(2);
        A(2, 1) = 1.0f, A(2, 2) = 1.0f, rhs[2] = P(2) * 2.0f;
        Solve(matrix, rhs, s);
        m_ControlPoints = {s[0], P(0), s[1], P(2), s[2]};
        return;
    }
    A(0, 0) = 1.0f, A(0, 1) = 1.0f, rhs[0] = P(0) * 2.0f;
    A(1, 1) = 4.0f, A(1, 2) = 1.0f, rhs[1] = P(1) * 6.0f - P(0);
    for (int i = 2; i <= n - 3; ++i) {
        A(i, i - 1) = 1.0f, A(i, i) = 4.0f, A(i, i + 1) = 1.0f;
        rhs[i] = P(i) * 6.0f;
    }
    A(n - 2, n - 3) = 1.0f, A(n - 2, n - 2) = 4.0f, rhs[n - 2] = P(n - 2) * 6.0f - P(n - 1);
    A(n - 1, n - 2) = 1.0f, A(n - 1, n - 1) = 1.0f, rhs[n - 1] = P(n - 1) * 2.0f;
    Solve(matrix, rhs, s);
    // The outer control points mirror their neighbours about the end keys.
    m_ControlPoints.reserve(size_t(n) + 2);
    m_ControlPoints.push_back(s[0]);
    m_ControlPoints.push_back(P(0));
    for (int i = 1; i <= n - 2; ++i) m_ControlPoints.push_back(s[i]);
    m_ControlPoints.push_back(P(n - 1));
    m_ControlPoints.push_back(s[n - 1]);
}

// Gaussian elimination with row pivoting on a column-major matrix, the layout SolveControlPoints
// fills. Both inputs are overwritten, and the matrix must not be singular because back
// substitution divides by each diagonal element.
void CMatKeyPointSpline::Solve(std::vector<float>& matrix, std::vector<CMatVector3>& rightHandSides,
                               std::vector<CMatVector3>& solution) {
    const int n = static_cast<int>(rightHandSides.size());
    auto A = [&](int row, int column) -> float& { return matrix[size_t(column) * n + row]; };
    std::vector<CMatVector3>& b = rightHandSides;
    for (int k = 0; k + 1 < n; ++k) {
        int pivot = k;
        float best = std::fabs(A(k, k));
        for (int r = k + 1; r < n; ++r) {
            if (std::fabs(A(r, k)) > best) {
                best = std::fabs(A(r, k));
                pivot = r;
            }
        }
        if (best > 0.0f && pivot != k) {
            std::swap(b[k], b[pivot]);
            for (int c = k; c < n; ++c) std::swap(A(k, c), A(pivot, c));
        }
        // A column that is zero from the diagonal down has nothing to eliminate.
        if (A(k, k) == 0.0f) continue;
        for (int r = k + 1; r < n; ++r) {
            const float w = A(r, k) / A(k, k);
            // Column k below the diagonal is not cleared, since nothing reads it again.
            for (int c = k + 1; c < n; ++c) A(r, c) -= w * A(k, c);
            b[r] -= b[k] * w;
        }
    }
    solution.assign(size_t(n), CMatVector3());
    // Runs from the last row up because each unknown needs the ones after it.
    for (int k = n - 1; k >= 0; --k) {
        CMatVector3 sum = b[k];
        for (int c = k + 1; c < n; ++c) sum -= solution[c] * A(k, c);
        const float d = A(k, k);
        solution[k] = {sum.x / d, sum.y / d, sum.z / d};
    }
}

void CMatKeyPointSpline::BuildTable() {
    m_Table.clear();
    m_Total = 0.0f;
    // Gives values below the first sample a lower neighbour to interpolate from.
    m_Table[0.0f] = 0.0f;
    CMatVector3 previous = Evaluate(0.0f, false);
    const int n = GetKeyCount();
    const int R = m_Resolution;
    for (int i = 0; i + 1 < n; ++i) {
        for (int c = 1; c <= R; ++c) {
            // Computed from whole counts rather than by adding steps, so c = R lands exactly on
            // key i + 1; R = 4, i = 1, c = 2 gives 1.5.
            const float u = static_cast<float>((double(i) * R + c) / R);
            const CMatVector3 s = Evaluate(u, false);
            // Length accumulates chords between samples, while the x kind stores the coordinate
            // itself and relies on it growing along the curve. Samples with an equal value keep
            // the last parameter. For another kind the total stays 0.
            if (m_Kind == KIND_ARC_LENGTH || m_Kind == KIND_FIRST_COORDINATE) {
                if (m_Kind == KIND_ARC_LENGTH) m_Total += s.Distance(previous);
                else m_Total = s.x;
                // A non-finite key would break the table's ordering.
                if (std::isfinite(m_Total)) m_Table[m_Total] = u;
            }
            previous = s;
        }
        // Key 0 is not written here and keeps the 0 it got in AddKey.
        m_Keys[i + 1].tableValue = m_Total;
    }
}
