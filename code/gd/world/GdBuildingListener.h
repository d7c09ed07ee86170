#pragma once

#include <cstdint>

#include "GdDamageList.h"
#include "GdEntityPositionedListener.h"

class CGdBuilding;

// What a building tells its own listeners; every call has an empty default.
class CGdBuildingListener : public CGdEntityPositionedListener {
public:
    using ListenerInterface = CGdBuildingListener;
    using ListenerExtends = CGdEntityPositionedListener;

    virtual void OnOwnerChanged(CGdBuilding* /*building*/, uint32_t /*previousOwner*/) {}
    // Raised by others, never by the building.
    virtual void OnBuildingValue(CGdBuilding* /*building*/, uint32_t /*value*/) {}
    // The building is being destroyed and goes after `delay` steps.
    virtual void OnDestruction(CGdBuilding* /*building*/, uint32_t /*delay*/) {}
    // First thing in the building's destructor.
    virtual void OnBuildingDestroyed(CGdBuilding* /*building*/) {}
    // The building was hit; the damage list as it reached the health, with the striking attack's kind bytes
    // (its sub-type names the weapon sound set of the hit).
    virtual void OnHit(CGdBuilding* /*building*/, uint32_t /*attackerId*/, uint32_t /*flag*/,
                       CGdDamageList& /*damage*/, uint32_t /*extra*/) {}
    // Raised by the house-building and resource-delivering job chains.
    virtual void OnBuildEvent(CGdBuilding* /*building*/) {}
    virtual void OnDelivery(CGdBuilding* /*building*/, uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) {}
    virtual void OnConstructionComplete(CGdBuilding* /*building*/) {}
    // The decal-disabled bit changed.
    virtual void OnDecalChanged(CGdBuilding* /*building*/) {}
};
