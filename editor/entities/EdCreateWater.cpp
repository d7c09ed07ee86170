#include "EdCreateWater.h"

#include "GdIdAdministration.h"

CGdWater* CreateWater(CMatVector3 position, CGdWater::SWaterData data, uint8_t formatVersion) {
    auto* water = new CGdWater(position, data, formatVersion);
    CGdIdAdministration::GetInstance().AddEntity(water);
    return water;
}
