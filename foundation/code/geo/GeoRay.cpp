/*
 * Finds the nearest triangle a ray meets, and builds 2D segments from two points. The triangle
 * loop fetches three corners, tries the cone test when the tolerance asks for it, falls back to
 * the exact test and keeps the candidate with the smallest parameter. Parameters travel as
 * numerator and denominator and are compared by cross-multiplication, so the search needs no
 * division.
 */
#include "GeoRay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Copying the bytes lets the vertex data have any alignment; index 3 at stride 16 reads 12 bytes
// from offset 48.
CMatVector3 VertexAt(const void* vertices, uint32_t stride, uint16_t index) {
    float xyz[3];
    std::memcpy(xyz, static_cast<const unsigned char*>(vertices) + size_t(index) * stride, sizeof(xyz));
    return {xyz[0], xyz[1], xyz[2]};
}

struct Candidate {
    bool found = false;
    float numerator = 0.0f;
    float denominator = 0.0f;
};

// Cone mode: the triangle, or one of its edges, reaches into the cone around d (cos² of the half-angle F).
// Returns found = false with `exact` set when the exact test must decide, and `skip` when the triangle lies
// wholly behind the origin.
Candidate ConeTest(const CMatVector3& o, const CMatVector3& d, float F, const CMatVector3 (&c)[3], bool& skip) {
    const float dd = d.LengthSquared();
    CMatVector3 w[3];
    float l[3], q[3];
    for (int i = 0; i < 3; ++i) {
        w[i] = c[i] - o;
        l[i] = w[i].Dot(d);
        // Positive when the corner lies strictly inside the double cone; the sign of l tells the
        // forward half from the mirrored one. The products run in double because the two terms
        // nearly cancel close to the cone's surface.
        q[i] = static_cast<float>(double(l[i]) * l[i] - double(F) * w[i].LengthSquared() * dd);
    }
    skip = l[0] < 0.0f && l[1] < 0.0f && l[2] < 0.0f;
    if (skip) return {};
    if (l[0] > 0.0f && l[1] > 0.0f && l[2] > 0.0f && q[0] > 0.0f && q[1] > 0.0f && q[2] > 0.0f)
        return {true, std::max({l[0], l[1], l[2]}), dd};
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        const CMatVector3 e = c[b] - c[a];
        const float E = e.Dot(d);
        const float g = static_cast<float>(double(l[a]) * E - double(F) * dd * e.Dot(w[a]));
        const float h = static_cast<float>(double(E) * E - double(F) * dd * e.LengthSquared());
        // At c[a] + t·e the value q is q[a] + 2gt + ht². With h < 0 it peaks at t = −g/h, which
        // the bounds on g keep within the edge; the last condition says the peak is not negative.
        if (h < 0.0f && g >= 0.0f && g <= -h && double(g) * g >= double(h) * q[a])
            return {true, std::max(l[a], l[b]), dd};
    }
    return {};
}

// Möller–Trumbore without division.
Candidate ExactTest(const CMatVector3& o, const CMatVector3& d, const CMatVector3 (&c)[3], bool twoSided) {
    const CMatVector3 e1 = c[1] - c[0];
    const CMatVector3 e2 = c[0] - c[2];
    const CMatVector3 n = e2.Cross(d);
    const float det = e1.Dot(n);
    if (det <= 0.0f && !twoSided) return {};
    const CMatVector3 s = o - c[0];
    const CMatVector3 se1 = s.Cross(e1);
    float u = n.Dot(s);
    float v = se1.Dot(d);
    if (det < 0.0f) u = -u, v = -v;
    if (!(u >= 0.0f && v >= 0.0f && u + v <= std::fabs(det))) return {};
    // For o (0.25, 0.25, −1), d (0, 0, 2) and corners (0, 0, 0), (0, 1, 0), (1, 0, 0), det is 2, u
    // and v are 0.5 and the numerator is 1: a hit at 1/2.
    return {true, -e2.Dot(se1), det};
}
}  // namespace

CGeoRayHit CGeoRay::IntersectTriangles(float tolerance, const void* vertices, uint32_t stride,
                                       const uint16_t* indices, uint32_t triangleCount, bool twoSided) const {
    if (stride == 0) stride = 12;
    float bestNum = 1.0f, bestDen = 0.0f;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const CMatVector3 c[3] = {VertexAt(vertices, stride, indices[3 * t]),
                                  VertexAt(vertices, stride, indices[3 * t + 1]),
                                  VertexAt(vertices, stride, indices[3 * t + 2])};
        Candidate cand;
        if (tolerance < 1.0f) {
            bool skip = false;
            cand = ConeTest(origin, direction, tolerance, c, skip);
            if (skip) continue;
        }
        if (!cand.found) cand = ExactTest(origin, direction, c, twoSided);
        if (!cand.found) continue;
        float num = cand.numerator;
        const float den = std::fabs(cand.denominator);
        if (cand.denominator < 0.0f) num = -num;
        // The start value 1/0 loses to the first candidate in range; later 1/2 beats 3/4 because
        // 1·4 < 2·3. Ties keep the earlier triangle, and a zero den never passes.
        if (num >= 0.0f && num <= den && double(num) * bestDen < double(den) * bestNum) {
            bestNum = num;
            bestDen = den;
        }
    }
    return {bestDen > 0.0f ? 1 : 0, bestNum, bestDen};
}

CGeoSegment2 CGeoSegment2::FromPoints(const CMatVector2& p, const CMatVector2& q) {
    CGeoSegment2 s;
    s.centre = {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f};
    const float dx = q.x - p.x, dy = q.y - p.y;
    const double len = std::sqrt(double(dx) * dx + double(dy) * dy);
    // Equal points have no direction; the default one stays.
    if (len > 0.0) {
        const double inv = 1.0 / len;
        s.direction = {static_cast<float>(dx * inv), static_cast<float>(dy * inv)};
    }
    // Measured from the rounded centre to q: (0, 0) and (3, 4) give the offset (1.5, 2) and half
    // length 2.5.
    const float hx = q.x - s.centre.x, hy = q.y - s.centre.y;
    s.halfLength = static_cast<float>(std::sqrt(double(hx) * hx + double(hy) * hy));
    return s;
}
