// The walkable straight line of the path manager.

#include <algorithm>
#include <cmath>

#include "GdPathManager.h"
#include "PathRect.h"
#include "PathRectIndex.h"
#include "PathRectWorld.h"

namespace {
// Entry distance of a ray into the half-open rectangle: 0 from inside, else the nearest edge it faces
// and reaches within the edge's span; false when it misses.
bool RayEntry(const CMatVector2& origin, const CMatVector2& d, const CPathRect& r, float& t) {
    const float x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    // Lower edges belong to the rectangle and upper edges do not, so a point on a shared edge lies
    // in just one of two neighbours.
    if (origin.x >= x0 && origin.x < x1 && origin.y >= y0 && origin.y < y1) {
        t = 0.0f;
        return true;
    }
    bool hit = false;
    // Edges behind the origin or at distance 0 are dropped. The hit flag is needed because t holds
    // no valid distance before the first accepted edge.
    auto consider = [&](float candidate, float other, float lo, float hi) {
        if (candidate > 0.0f && other >= lo && other < hi && (!hit || candidate < t)) {
            t = candidate;
            hit = true;
        }
    };
    if (d.x != 0.0f) {
        // Moving towards larger x, the ray can only enter through x0. From x = -2 with d.x = 0.5
        // and x0 = 0 the distance is 4.
        const float edge = d.x > 0.0f ? x0 : x1;
        const float s = (edge - origin.x) / d.x;
        consider(s, origin.y + s * d.y, y0, y1);
    }
    if (d.y != 0.0f) {
        const float edge = d.y > 0.0f ? y0 : y1;
        const float s = (edge - origin.y) / d.y;
        consider(s, origin.x + s * d.x, x0, x1);
    }
    return hit;
}

// The tolerance is a thousandth of the mean, so it grows with the values: 100 and 100.05 are
// close, 100 and 100.2 are not. Next to 0 hardly anything but 0 itself passes.
bool Close(float a, float b) {
    return std::fabs(a - b) * 2.0f <= std::fabs(a + b) * 0.001f;
}
}  // namespace

bool CGdPathManager::IsLineFree(const CMatVector2& from, const CMatVector2& to, uint8_t minClass,
                                const CPathSector* sector) const {
    const CMatVector2 a = ToGrid(from), b = ToGrid(to);
    const CMatVector2 delta(b.x - a.x, b.y - a.y);
    const CMatVector2 d = delta.GetNormalized();
    const float half = float(std::sqrt(double(delta.x) * delta.x + double(delta.y) * delta.y) * 0.5);
    SPathSegment segment;
    segment.cx = (a.x + b.x) * 0.5f;
    segment.cy = (a.y + b.y) * 0.5f;
    segment.dx = d.x;
    segment.dy = d.y;
    segment.halfLength = half;
    const float length = 2.0f * half;

    std::vector<CPathRect*> rects;
    m_RectWorld->GetIndex().CollectAlongSegment(segment, rects);
    // A line that meets no rectangle has no walkable ground under it.
    if (rects.empty()) return false;
    std::vector<float> cuts;
    const CMatVector2 back(-d.x, -d.y);
    for (const CPathRect* rect : rects) {
        if (rect->GetSector() != sector || rect->GetClass() < minClass) return false;
        float t1 = 0.0f, t2 = 0.0f;
        // The ray from b backwards finds where the line leaves the rectangle. On a line of length
        // 10, a rectangle covering 3 to 7 gives t1 = 3 and t2 = 3, hence the cuts 3 and 7.
        if (!RayEntry(a, d, *rect, t1) || !RayEntry(b, back, *rect, t2)) return false;
        cuts.push_back(t1);
        cuts.push_back(length - t2);
    }
    std::sort(cuts.begin(), cuts.end());
    // RayEntry gives exactly 0 for a start inside a rectangle, so the front needs no tolerance.
    if (cuts.front() != 0.0f || !Close(cuts.back(), length)) return false;
    // Sorted cuts such as 0, 3, 3, 7, 7, 10 pair each exit with the next entry; a pair that
    // differs is a gap in the ground. A single rectangle has no inner pair.
    for (size_t i = 1; i + 2 < cuts.size(); i += 2) {
        if (!Close(cuts[i], cuts[i + 1])) return false;
    }
    return true;
}
