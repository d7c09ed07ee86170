#include "VisTerrain.h"

#include "GdWorld.h"
#include "GeoHeightField.h"
#include "GeoRay.h"

CVisTerrain::CVisTerrain(CGdWorld& world, bool grass) : m_World(world), m_Grass(grass) {}

CVisTerrain::~CVisTerrain() = default;

CGeoHeightFieldHit CVisTerrain::IntersectRay(const CGeoRay& ray) const {
    return m_World.GetHeightField().IntersectRay(ray, 0);
}
