#pragma once

#include <cstdint>

#include "GeoRay.h"

struct CGeoAABox;
struct CGeoCylinder;
struct CGeoSphere;
struct CMatVector4;
class CGeoFrustum;

// Ray, box and frustum tests shared by picking and culling. Results are flags or CGeoRayHit; all are pure.
// A ray is the segment origin → origin + direction; hits lie at numerator / denominator.

// The ray against a box: 1 with the parameter of the nearest entry point (numerator, denominator 1), or 0.
// An origin inside the box (min ≤ o on every axis and o < max on every axis, or exactly two coordinates on
// their minimum and the third below its maximum) hits at 0. Otherwise the faces that look toward the
// origin are tried; a face counts at t > 0 when the crossing lies in [min, max) of the two other axes.
CGeoRayHit IntersectRayBox(const CGeoRay& ray, const CGeoAABox& box);
// The nearer root of the ray's line with the sphere (it may lie behind the origin): numerator −b − √D,
// denominator 2|d|². An origin inside or on the sphere hits at parameter 0 (numerator 0, denominator 1),
// so callers never divide 0 by 0. A miss is {0, 0, 0}.
CGeoRayHit IntersectRaySphere(const CGeoRay& ray, const CGeoSphere& sphere);
// Plane (n, d0) holding the points p with n·p + d0 = 0: numerator −d0 − o·n, denominator d·n, a hit when
// their quotient is positive. A ray parallel to the plane (|d·n| below FLT_EPSILON) gets denominator 1 and
// numerator 0; it counts as a hit when −d0 − o·n < FLT_EPSILON.
CGeoRayHit IntersectRayPlane(const CGeoRay& ray, const CMatVector4& plane);

// Touching faces count as overlap.
bool IntersectBoxBox(const CGeoAABox& a, const CGeoAABox& b);
// The box corner picked by the selector (bit 2 max x, bit 1 max y, bit 0 max z) against the plane
// (n·p + d, normal into the kept side): 2 behind, 1 in front, 0 on it; a selector above 7 gives 2.
int ClassifyBoxCorner(const CGeoAABox& box, uint32_t selector, const CMatVector4& plane);
// 0 when the corner the frustum's sign code picks lies behind one of its six planes, else 1.
bool IntersectFrustumBox(const CGeoFrustum& frustum, const CGeoAABox& box);
// Per axis: false when the centre lies outside a face by more than the radius (spheres near edges and
// corners that miss the box are accepted).
bool IntersectSphereBox(const CGeoSphere& sphere, const CGeoAABox& box);
// Vertical cylinder (centre x, base y, centre z, radius, height) against the box, by its bounding box.
bool IntersectCylinderBox(const CGeoCylinder& cylinder, const CGeoAABox& box);
