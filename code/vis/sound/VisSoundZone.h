#pragma once

#include "MatVector3.h"

class CGdEntityZone;

// Whether a point lies in an atmosphere or music zone grown by the margin. A circle zone: the planar
// distance from the zone's position is below radius + margin. A box zone: the point minus the position,
// projected on the first and third rows of the zone's transform (each divided by the first row's squared
// length), lies within the box's x and z extent ± margin. The point's height enters the projection.
bool VisSoundIsInZone(const CGdEntityZone& zone, const CMatVector3& point, float margin);
// The same with the point at height 0.
bool VisSoundIsInZone(const CGdEntityZone& zone, float x, float z, float margin);
