/*
 * Keeps a convex body as a list of polygons with inward planes and linked edges, and tests boxes
 * and spheres against it. The shape setters reduce their input to eight corners and meet in
 * SetHexahedron; IncludePoint then extends the body to a further point. Polygon slots have an
 * active flag, and neighbours are slot indices, so removed polygons stay in the list as inactive
 * slots until reused. A point is inside when normal · p >= distance for the active polygons.
 * Changes of shape end in UpdateBoundingSphere, because ClassifySphere relies on that sphere.
 */
#include "GeoConvexBody.h"

#include <cmath>

#include "GeoAABox.h"
#include "GeoFrustum.h"
#include "MatMatrix43.h"
#include "MatVector4.h"

namespace {
// Corners and neighbours of the six hexahedron faces; the corner order (near face (−,−), (−,+), (+,+), (+,−),
// then the far face) makes every normal point inwards.
constexpr uint8_t kFaceCorners[6][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {2, 3, 7, 6},
                                        {1, 2, 6, 5}, {3, 0, 4, 7}, {4, 5, 6, 7}};
// Entry k is the face across the edge from corner k to corner k + 1 of the same row above. Face 0
// starts with the edge 0 to 3, which face 4 holds as 3 to 0. Both tables must change together.
constexpr int32_t kFaceNeighbours[6][4] = {{4, 2, 3, 1}, {0, 3, 5, 4}, {0, 4, 5, 3},
                                           {0, 2, 5, 1}, {0, 1, 5, 2}, {1, 3, 2, 4}};

// The normal is not scaled to unit length, so distance is in units of that length too. Needs at
// least two edges, the second starting where the first ends.
void PlaneFromEdges(SGeoConvexPolygon& poly) {
    const SGeoConvexEdge& a = poly.edges[0];
    const SGeoConvexEdge& b = poly.edges[1];
    poly.normal = (a.end - a.start).Cross(b.end - b.start);
    poly.distance = poly.normal.Dot(a.start);
}

// radiusOf gives the reach of the tested shape along a normal, in the same unscaled units as the
// plane. For normal (0, 0, 2), distance 0 and a box at z -3..-1, m is -4 and r is 2: -2 < 0 gives
// Outside. A shape beyond an edge or corner may be behind no single plane and then counts as
// Intersecting.
CGeoIntersection ClassifyPlanes(const std::vector<SGeoConvexPolygon>& polygons, const CMatVector3& centre,
                                auto radiusOf) {
    CGeoIntersection result(CGeoIntersection::Inside);
    for (const SGeoConvexPolygon& poly : polygons) {
        if (!poly.active) continue;
        const float r = radiusOf(poly.normal);
        const float m = poly.normal.Dot(centre);
        if (m + r < poly.distance) return CGeoIntersection(CGeoIntersection::Outside);
        if (m - r < poly.distance) result = CGeoIntersection(CGeoIntersection::Intersecting);
    }
    return result;
}
}  // namespace

void CGeoConvexBody::SetPolygonCount(uint32_t n) { m_Polygons.resize(n); }

// May resize the list, so references to polygons held across a call become invalid. The edges of a
// reused slot are still the old ones, and the caller has to assign new ones.
uint32_t CGeoConvexBody::AllocatePolygon() {
    for (size_t i = m_Polygons.size(); i-- > 0;) {
        if (!m_Polygons[i].active) {
            m_Polygons[i].active = 1;
            m_Polygons[i].reserved[0] = 0;
            return uint32_t(i);
        }
    }
    const size_t index = m_Polygons.size();
    m_Polygons.resize(index + 8);
    m_Polygons[index].active = 1;
    return uint32_t(index);
}

// The neighbours come out as face numbers, so they are right as slot indices only when index
// equals face, as in SetHexahedron.
void CGeoConvexBody::BuildBoxFace(const CMatVector3 (&corners)[8], uint32_t index, uint32_t face) {
    SGeoConvexPolygon& poly = m_Polygons[index];
    poly.active = 1;
    poly.removed = 0;
    poly.reserved[0] = poly.reserved[1] = 0;
    poly.edges.assign(4, SGeoConvexEdge{});
    for (uint32_t k = 0; k < 4; ++k) {
        poly.edges[k].start = corners[kFaceCorners[face][k]];
        poly.edges[k].end = corners[kFaceCorners[face][(k + 1) % 4]];
        poly.edges[k].neighbour = kFaceNeighbours[face][k];
    }
    PlaneFromEdges(poly);
}

// The corners must follow the order described at kFaceCorners; a mirrored order would turn the
// normals outwards. Shrinking to six slots also drops polygons that IncludePoint had added.
void CGeoConvexBody::SetHexahedron(const CMatVector3 (&corners)[8]) {
    SetPolygonCount(6);
    for (uint32_t i = 0; i < 6; ++i) BuildBoxFace(corners, i, i);
    UpdateBoundingSphere();
}

void CGeoConvexBody::SetFrustum(const CGeoFrustum& frustum) {
    CMatVector3 corners[8];
    frustum.GetCorners(corners);
    SetHexahedron(corners);
}

void CGeoConvexBody::SetBox(const CGeoAABox& box) {
    const CMatVector3 &a = box.min, &b = box.max;
    const CMatVector3 corners[8] = {{a.x, a.y, a.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z},
                                    {a.x, a.y, b.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}};
    SetHexahedron(corners);
}

// The rows of t are the half axes and its translation is the centre. The rows must be right-handed
// for the normals to point inwards.
void CGeoConvexBody::SetOrientedBox(const CMatMatrix43& t) {
    const CMatVector3 a0 = t.GetRow(0), a1 = t.GetRow(1), a2 = t.GetRow(2), c = t.t;
    const CMatVector3 corners[8] = {c - a0 - a1 - a2, c - a0 + a1 - a2, c + a0 + a1 - a2, c + a0 - a1 - a2,
                                    c - a0 - a1 + a2, c - a0 + a1 + a2, c + a0 + a1 + a2, c + a0 - a1 + a2};
    SetHexahedron(corners);
}

// Removes the polygons that see p and closes the hole with a fan of triangles to p. For the box
// 0..1 and p (0.5, 0.5, 2), only face 5 at z = 1 sees p (-2 + 1 < 0). Its four side faces supply
// the silhouette, so 6 polygons become 5 + 4 = 9.
void CGeoConvexBody::IncludePoint(const CMatVector3& p) {
    // Which polygons see p; applied only once the silhouette is known to close, so that a degenerate body
    // whose silhouette is open stays as it was.
    std::vector<uint8_t> outside(m_Polygons.size(), 0);
    for (size_t i = 0; i < m_Polygons.size(); ++i) {
        const SGeoConvexPolygon& poly = m_Polygons[i];
        if (poly.active && poly.normal.Dot(p) - poly.distance < 0.0f) outside[i] = 1;
    }

    struct SSilhouette {
        uint32_t polygon;
        uint32_t edge;
    };
    // The edges are taken from the polygons that stay, so they remain valid after the removal and
    // all run the same way round the hole.
    std::vector<SSilhouette> silhouette;
    for (size_t i = 0; i < m_Polygons.size(); ++i) {
        const SGeoConvexPolygon& poly = m_Polygons[i];
        if (!poly.active || outside[i]) continue;
        for (size_t k = 0; k < poly.edges.size(); ++k) {
            const int32_t n = poly.edges[k].neighbour;
            if (n >= 0 && size_t(n) < outside.size() && outside[size_t(n)])
                silhouette.push_back({uint32_t(i), uint32_t(k)});
        }
    }
    // A point inside the body or on its surface is seen by no polygon and changes nothing.
    if (silhouette.empty()) return;

    auto edgeOf = [&](const SSilhouette& s) -> const SGeoConvexEdge& {
        return m_Polygons[s.polygon].edges[s.edge];
    };
    // Chain the edges into their loop: each is followed by the one starting where it ends. Every edge must be
    // used exactly once and the last must lead back to the first.
    const size_t count = silhouette.size();
    std::vector<SSilhouette> loop;
    loop.reserve(count);
    std::vector<uint8_t> used(count, 0);
    loop.push_back(silhouette[0]);
    used[0] = 1;
    while (loop.size() < count) {
        const CMatVector3 end = edgeOf(loop.back()).end;
        size_t next = count;
        for (size_t j = 0; j < count; ++j) {
            // Exact comparison works because adjoining edges hold copies of the same corner, and
            // Transform maps equal points to equal results.
            if (!used[j] && edgeOf(silhouette[j]).start == end) {
                next = j;
                break;
            }
        }
        if (next == count) return;
        used[next] = 1;
        loop.push_back(silhouette[next]);
    }
    if (!(edgeOf(loop.back()).end == edgeOf(loop.front()).start)) return;

    // Nothing has been changed before this point. Deactivating first lets AllocatePolygon reuse
    // these slots for the new triangles.
    for (size_t i = 0; i < m_Polygons.size(); ++i) {
        SGeoConvexPolygon& poly = m_Polygons[i];
        if (!poly.active) continue;
        poly.removed = outside[i];
        if (outside[i]) poly.active = 0;
    }

    // All slots are allocated before any linking: allocation can move the list, and the linking
    // loop holds references into it. That loop also writes to the triangles before and after the
    // current one, so their three edges must exist by then.
    std::vector<uint32_t> triangles(count);
    for (size_t j = 0; j < count; ++j) {
        triangles[j] = AllocatePolygon();
        m_Polygons[triangles[j]].edges.assign(3, SGeoConvexEdge{});
    }
    for (size_t j = 0; j < count; ++j) {
        SGeoConvexEdge& q = m_Polygons[loop[j].polygon].edges[loop[j].edge];
        const CMatVector3 s = q.start, e = q.end;
        const uint32_t t = triangles[j];
        // The fan is circular: with four triangles, the first has number 3 before it and number 1
        // after it.
        const uint32_t before = triangles[(j + count - 1) % count];
        const uint32_t after = triangles[(j + 1) % count];
        q.neighbour = int32_t(t);
        SGeoConvexPolygon& tri = m_Polygons[t];
        // Edge 0 is the silhouette edge reversed, shared with the polygon that stays. Edge 1 is
        // shared with the triangle before, edge 2 with the one after.
        tri.edges[0] = {e, s, 0, int32_t(loop[j].polygon)};
        tri.edges[1] = {s, p, 0, int32_t(before)};
        tri.edges[2] = {p, e, 0, int32_t(after)};
        m_Polygons[before].edges[2].neighbour = int32_t(t);
        m_Polygons[after].edges[1].neighbour = int32_t(t);
        // Equals the cross product of edges 0 and 1, so a later Transform recomputes the plane
        // with the same orientation.
        tri.normal = (s - p).Cross(s - e);
        tri.distance = tri.normal.Dot(p);
    }
    UpdateBoundingSphere();
}

void CGeoConvexBody::Transform(const CMatMatrix43& t) {
    for (SGeoConvexPolygon& poly : m_Polygons) {
        if (!poly.active) continue;
        for (SGeoConvexEdge& e : poly.edges) {
            e.start = t.TransformPoint(e.start);
            e.end = t.TransformPoint(e.end);
        }
        // Planes are rebuilt from the moved edges, because normals do not follow points under
        // uneven scaling.
        if (poly.edges.size() >= 2) PlaneFromEdges(poly);
    }
    UpdateBoundingSphere();
}

// The centre is the mean of all edge starts, so a corner counts once per polygon that uses it, and
// the sphere is not necessarily the smallest. The box 0..2 gives centre (1, 1, 1) and radius
// sqrt(3). A body without edges gets radius 0.
void CGeoConvexBody::UpdateBoundingSphere() {
    CMatVector3 sum;
    uint32_t n = 0;
    for (const SGeoConvexPolygon& poly : m_Polygons) {
        if (!poly.active) continue;
        for (const SGeoConvexEdge& e : poly.edges) {
            sum += e.start;
            ++n;
        }
    }
    const CMatVector3 centre = n ? sum * (1.0f / float(n)) : CMatVector3();
    float radiusSquared = 0.0f;
    for (const SGeoConvexPolygon& poly : m_Polygons) {
        if (!poly.active) continue;
        for (const SGeoConvexEdge& e : poly.edges) {
            const float d = (e.start - centre).LengthSquared();
            if (d > radiusSquared) radiusSquared = d;
        }
    }
    m_Sphere = CGeoSphere(std::sqrt(radiusSquared), centre);
}

CGeoIntersection CGeoConvexBody::ClassifyBox(const CGeoAABox& box) const {
    const CMatVector3 c = (box.min + box.max) * 0.5f;
    const CMatVector3 h = (box.max - box.min) * 0.5f;
    return ClassifyPlanes(m_Polygons, c, [&](const CMatVector3& n) {
        // The half size projected on the normal: the distance, in plane units, from the centre to
        // the corner farthest along it.
        return std::fabs(n.x) * h.x + std::fabs(n.y) * h.y + std::fabs(n.z) * h.z;
    });
}

CGeoIntersection CGeoConvexBody::ClassifySphere(const CGeoSphere& sphere) const {
    // Comparing the two spheres first is cheap, needing no square root. It also finds spheres
    // apart from the body near its corners, which the planes alone would call Intersecting.
    const float reach = sphere.radius + m_Sphere.radius;
    if (reach * reach < (sphere.centre - m_Sphere.centre).LengthSquared())
        return CGeoIntersection(CGeoIntersection::Outside);
    return ClassifyPlanes(m_Polygons, sphere.centre,
                          [&](const CMatVector3& n) { return sphere.radius * n.Length(); });
}

// Takes the box in the form SetOrientedBox does, half axes in the rows; here their signs do not
// matter, because the projections are absolute.
CGeoIntersection CGeoConvexBody::ClassifyOrientedBox(const CMatMatrix43& t) const {
    const CMatVector3 a0 = t.GetRow(0), a1 = t.GetRow(1), a2 = t.GetRow(2);
    return ClassifyPlanes(m_Polygons, t.t, [&](const CMatVector3& n) {
        return std::fabs(n.Dot(a0)) + std::fabs(n.Dot(a1)) + std::fabs(n.Dot(a2));
    });
}

// The sign of distance is turned so that x * p.x + y * p.y + z * p.z + w >= 0 holds inside. The
// value is a true distance only after dividing by the normal's length.
void CGeoConvexBody::GetPlanes(std::vector<CMatVector4>& out) const {
    out.clear();
    for (const SGeoConvexPolygon& poly : m_Polygons)
        if (poly.active) out.emplace_back(poly.normal.x, poly.normal.y, poly.normal.z, -poly.distance);
}

// Writes pairs of points for separate lines. An edge shared by two polygons appears twice, once in
// each direction: a box gives 6 * 4 * 2 = 48 points.
void CGeoConvexBody::GetEdges(std::vector<CMatVector3>& out) const {
    out.clear();
    for (const SGeoConvexPolygon& poly : m_Polygons) {
        if (!poly.active) continue;
        for (const SGeoConvexEdge& e : poly.edges) {
            out.push_back(e.start);
            out.push_back(e.end);
        }
    }
}

// Counts active polygons, the number of planes GetPlanes writes. Slot indices and neighbours can
// be larger than this.
uint32_t CGeoConvexBody::GetPolygonCount() const {
    uint32_t n = 0;
    for (const SGeoConvexPolygon& poly : m_Polygons) n += poly.active ? 1u : 0u;
    return n;
}

// Matches the number of points GetEdges writes, so it can size a buffer beforehand.
uint32_t CGeoConvexBody::GetEdgePointCount() const {
    uint32_t n = 0;
    for (const SGeoConvexPolygon& poly : m_Polygons)
        if (poly.active) n += 2u * uint32_t(poly.edges.size());
    return n;
}
