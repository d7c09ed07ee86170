/*
 * Makes and registers waters, and decides whether a removed one may return: the off-map test comes
 * first, so IsPlacable is asked only about points on a map.
 */
#include "EdCreateWater.h"

#include "GdIdAdministration.h"

CGdWater* CreateWater(CMatVector3 position, CGdWater::SWaterData data, uint8_t formatVersion) {
    auto* water = new CGdWater(position, data, formatVersion);
    CGdIdAdministration::GetInstance().AddEntity(water);
    return water;
}

bool WaterFitsAgain(const CMatVector3& position, float level, uint32_t formatVersion) {
    const CMatVector2 point(position.x, position.z);
    return CGdWater::IsOffMap(point) || CGdWater::IsPlacable(point, level, formatVersion);
}
