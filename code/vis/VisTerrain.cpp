#include "VisTerrain.h"

#include "GdWorld.h"
#include "GeoHeightField.h"
#include "GeoRay.h"
#include "GdPathManagerService.h"
#include "TrnMain.h"

CVisTerrain::CVisTerrain(CGdWorld& world, bool grass)
    : m_World(world), m_Main(std::make_unique<CTrnMain>()), m_Grass(grass) {
    const CGdByteGrid& types = world.GetTypes();
    STrnLayerGrid layers{types.GetWidth(), types.GetHeight(), types.GetCells().data()};
    if (types.GetCells().empty()) layers = {};
    m_Main->Create(&world.GetHeightField(), layers);
    world.AddListener(static_cast<CGdWorldListener*>(this), "CVisTerrain::CVisTerrain");
}

CVisTerrain::~CVisTerrain() { m_World.RemoveListener(static_cast<CGdWorldListener*>(this)); }

void CVisTerrain::OnGridChanged(CGdWorld*, const SGdCellRect& rect, uint32_t typesChanged) {
    const STrnRect r{rect.x0, rect.z0, rect.x1, rect.z1};
    if (typesChanged) m_Main->UpdateTextures(r);
    m_Main->UpdateHeights(r);
}

CGeoHeightFieldHit CVisTerrain::IntersectRay(const CGeoRay& ray) const {
    return m_World.GetHeightField().IntersectRay(ray, 0);
}
