#pragma once

#include <cstdint>

#include "GdWater.h"

// A new water of the map at `position`, registered with the id administration so the visualisation and
// the other listeners learn of it; owned by the registry. It does not test whether the water fits: callers
// ask CGdWater::IsPlacable first. `formatVersion` is the water's version byte (5 for a new one).
CGdWater* CreateWater(CMatVector3 position, CGdWater::SWaterData data, uint8_t formatVersion);

// Whether a water may come back at `position` after its area was cleared: off every map it floods nothing and
// comes back as it was (it can only be moved onto the map or deleted); on a map its flood must pass
// CGdWater::IsPlacable.
bool WaterFitsAgain(const CMatVector3& position, float level, uint32_t formatVersion);
