/*
 * Builds the sphere around a box, its surface passing through the corners.
 */
#include "GeoSphere.h"

#include "GeoAABox.h"

CGeoSphere::CGeoSphere(const CGeoAABox& box)
    : radius((box.max - box.min).Length() * 0.5f), centre(box.GetCenter()) {}
