#pragma once

#include <cstdint>
#include <vector>

#include "GeoIntersection.h"
#include "GeoSphere.h"
#include "MatVector3.h"

class CGeoFrustum;
struct CGeoAABox;
struct CMatMatrix43;
struct CMatVector4;

// One edge of a body polygon; `neighbour` is the index of the polygon on the other side.
struct SGeoConvexEdge {
    CMatVector3 start;
    CMatVector3 end;
    uint32_t unused = 0;
    int32_t neighbour = 0;
};

// A planar polygon of a body. Inactive slots stay in the list for reuse.
struct SGeoConvexPolygon {
    uint8_t active = 0;
    // Set by IncludePoint when the added point lay outside the plane (the polygon was then deactivated).
    uint8_t removed = 0;
    uint8_t reserved[2] = {};
    // Not normalised, pointing into the body: p is inside when normal·p ≥ distance.
    CMatVector3 normal;
    float distance = 0.0f;
    // The boundary in order, each edge ending where the next begins.
    std::vector<SGeoConvexEdge> edges;
};

// A convex polyhedron as a list of polygons that know their neighbours across every edge. Built as a
// hexahedron (frustum, box, oriented box) and grown towards points. A new body has no polygons, so it
// classifies everything as inside. Degenerate input is not rejected: a polygon with parallel or zero-length
// first edges gets the plane (0, 0, 0), 0, which never makes anything crossing or outside. Plain value type.
class CGeoConvexBody {
public:
    // The hexahedron of the frustum's eight corners (near face first).
    void SetFrustum(const CGeoFrustum& frustum);
    // The hexahedron of the box's corners.
    void SetBox(const CGeoAABox& box);
    // The image of the cube [−1, 1]³ under t (rows: half axes, then the centre).
    void SetOrientedBox(const CMatMatrix43& t);
    // The convex hull of the body and p. A point inside or on the body changes nothing; so does a point
    // whose silhouette does not close into one loop (a degenerate body).
    void IncludePoint(const CMatVector3& p);
    // Moves every point by p·t and recomputes the planes.
    void Transform(const CMatMatrix43& t);

    // 2 outside some plane, else 1 when crossing some plane, else 0. Strict: touching from inside is inside.
    CGeoIntersection ClassifyBox(const CGeoAABox& box) const;
    // 2 when the bounding spheres are apart, else per plane as ClassifyBox.
    CGeoIntersection ClassifySphere(const CGeoSphere& sphere) const;
    // The box image of the cube [−1, 1]³ under t, per plane as ClassifyBox.
    CGeoIntersection ClassifyOrientedBox(const CMatMatrix43& t) const;

    // (normal, −distance) of every active polygon in index order (replaces out's contents).
    void GetPlanes(std::vector<CMatVector4>& out) const;
    // Start then end of every edge of every active polygon, in polygon and edge order (replaces out's contents).
    void GetEdges(std::vector<CMatVector3>& out) const;
    // The active polygons.
    uint32_t GetPolygonCount() const;
    // Twice the number of edges of the active polygons.
    uint32_t GetEdgePointCount() const;
    // Centre: mean of the edge start points of the active polygons; radius: largest distance to them.
    void UpdateBoundingSphere();
    const CGeoSphere& GetBoundingSphere() const { return m_Sphere; }

    // Resizes the polygon list; new slots are inactive and empty.
    void SetPolygonCount(uint32_t n);
    // The last inactive slot, activated; when none is free the list grows by eight slots and the first new one
    // is taken.
    uint32_t AllocatePolygon();
    // Makes polygon `index` face `face` (0 near, 5 far) of the hexahedron of the eight corners.
    void BuildBoxFace(const CMatVector3 (&corners)[8], uint32_t index, uint32_t face);
    const std::vector<SGeoConvexPolygon>& GetPolygons() const { return m_Polygons; }

private:
    void SetHexahedron(const CMatVector3 (&corners)[8]);

    std::vector<SGeoConvexPolygon> m_Polygons;
    CGeoSphere m_Sphere{0.0f, CMatVector3()};
};
