#include "GeoOBBox.h"

#include <cmath>

#include "GeoAABox.h"
#include "GeoRay.h"

namespace {
float AbsDot(const CMatVector3& a, const CMatVector3& b) { return std::fabs(a.Dot(b)); }

// One of the 15 separating axes with the projected radii of both boxes on it.
struct Axis {
    CMatVector3 axis;
    float ra;
    float rb;
};

// The axes in test order: rows of a, rows of b, then (row i of a) × (row j of b), i outer, j inner.
template <typename Fn>
bool ForEachAxis(const CGeoOBBox& a, const CGeoOBBox& b, Fn&& fn) {
    CMatVector3 ar[3], br[3];
    for (int i = 0; i < 3; ++i) ar[i] = a.axes.GetRow(i), br[i] = b.axes.GetRow(i);
    auto sumOf = [](const CMatVector3& axis, const CMatVector3 (&rows)[3]) {
        return static_cast<float>(double(AbsDot(axis, rows[0])) + AbsDot(axis, rows[1]) + AbsDot(axis, rows[2]));
    };
    for (int i = 0; i < 3; ++i)
        if (!fn(Axis{ar[i], AbsDot(ar[i], ar[i]), sumOf(ar[i], br)})) return false;
    for (int j = 0; j < 3; ++j)
        if (!fn(Axis{br[j], sumOf(br[j], ar), AbsDot(br[j], br[j])})) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const CMatVector3 axis = ar[i].Cross(br[j]);
            const float ra = AbsDot(axis, ar[(i + 1) % 3]) + AbsDot(axis, ar[(i + 2) % 3]);
            const float rb = AbsDot(axis, br[(j + 1) % 3]) + AbsDot(axis, br[(j + 2) % 3]);
            if (!fn(Axis{axis, ra, rb})) return false;
        }
    return true;
}

// a < b for the fractions an / ad and bn / bd with non-negative denominators (a zero denominator is ±∞).
bool Less(float an, float ad, float bn, float bd) { return double(an) * bd < double(bn) * ad; }
}  // namespace

CGeoOBBox CGeoOBBox::FromAABox(const CGeoAABox& b) {
    const CMatVector3 h = b.GetHalfSize();
    CGeoOBBox o;
    o.axes.SetRows({h.x, 0.0f, 0.0f}, {0.0f, h.y, 0.0f}, {0.0f, 0.0f, h.z});
    o.axes.t = b.GetCenter();
    return o;
}

std::array<CMatVector3, 8> CGeoOBBox::GetCorners() const {
    std::array<CMatVector3, 8> out;
    for (int k = 0; k < 8; ++k) {
        CMatVector3 p = axes.t;
        for (int i = 0; i < 3; ++i) p = (k >> i) & 1 ? p + axes.GetRow(i) : p - axes.GetRow(i);
        out[size_t(k)] = p;
    }
    return out;
}

bool CGeoOBBox::Overlaps(const CGeoOBBox& b) const {
    const CMatVector3 d = b.axes.t - axes.t;
    return ForEachAxis(*this, b, [&](const Axis& ax) { return !(AbsDot(d, ax.axis) > ax.ra + ax.rb); });
}

CGeoIntersection CGeoOBBox::Classify(const CGeoOBBox& b) const {
    const CMatVector3 d = b.axes.t - axes.t;
    bool contained = true;
    const bool apart = !ForEachAxis(*this, b, [&](const Axis& ax) {
        const float u = AbsDot(d, ax.axis);
        if (u > ax.ra + ax.rb) return false;
        if (ax.ra < u + ax.rb) contained = false;
        return true;
    });
    if (apart) return CGeoIntersection(CGeoIntersection::Outside);
    return CGeoIntersection(contained ? CGeoIntersection::Inside : CGeoIntersection::Intersecting);
}

CGeoIntersection CGeoOBBox::Classify(const CGeoAABox& b) const { return Classify(FromAABox(b)); }

CGeoOBBoxSegmentHit CGeoOBBox::IntersectSegment(const CGeoRay& segment) const {
    CGeoOBBoxSegmentHit r;
    const CMatVector3 h = segment.direction * 0.5f;
    const CMatVector3 s = segment.origin + h;
    const CMatVector3 e = axes.t - s;
    const float D = h.LengthSquared();
    CMatVector3 rows[3];
    for (int i = 0; i < 3; ++i) rows[i] = axes.GetRow(i);

    const float C = h.Dot(e);
    const float E = AbsDot(h, rows[0]) + AbsDot(h, rows[1]) + AbsDot(h, rows[2]);
    if (std::fabs(C) > D + E) return r;
    r.entry = (C + D - E) * 0.5f;
    r.exit = (C + D + E) * 0.5f;
    r.denominator = D;

    for (int i = 0; i < 3; ++i)
        if (AbsDot(e, rows[i]) > AbsDot(h, rows[i]) + rows[i].LengthSquared()) return r;
    for (int i = 0; i < 3; ++i) {
        const CMatVector3 axis = h.Cross(rows[i]);
        if (AbsDot(e, axis) > AbsDot(axis, rows[(i + 1) % 3]) + AbsDot(axis, rows[(i + 2) % 3])) return r;
    }
    r.hit = 1;
    return r;
}

bool CGeoOBBox::Sweep(const CGeoOBBox& b, const CMatVector3& d, CGeoOBBoxSweep& out) const {
    // The separation along an axis is taken from b to this: with c = centre of this − centre of b, b moved by
    // t·d touches this while |A − t·w| ≤ R, that is for t between (A − R)/w and (A + R)/w.
    const CMatVector3 c = axes.t - b.axes.t;
    float entryN = -1.0f, entryD = 0.0f, exitN = 1.0f, exitD = 0.0f;
    const bool met = ForEachAxis(*this, b, [&](const Axis& ax) {
        const float w = ax.axis.Dot(d);
        if (std::fabs(w) <= 0.001f) return true;
        const float A = ax.axis.Dot(c);
        const float R = ax.ra + ax.rb;
        const float E = w * (A + R), F = w * (A - R), G = w * w;
        const float newEntry = std::fmin(E, F), newExit = std::fmax(E, F);
        if (!Less(entryN, entryD, newExit, G)) return false;
        if (Less(newExit, G, exitN, exitD)) exitN = newExit, exitD = G;
        if (!Less(newEntry, G, exitN, exitD)) return false;
        if (Less(entryN, entryD, newEntry, G)) entryN = newEntry, entryD = G;
        return true;
    });
    if (!met) return false;
    out = {entryN, exitN, entryD, exitD};
    return true;
}
