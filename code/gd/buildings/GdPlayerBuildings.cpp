// The buildings answer what a player asks of them, from themselves and their upgrade and production aspects.
#include "GdPlayerServices.h"

#include "GdAspectBuildingUpgrade.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdBuilding.h"

namespace {
// Default service behind IGdPlayerBuildings::Get. It holds no data: answers are read from the
// entity passed in, and one without the needed type or aspect gives 0, false or no action.
class CGdPlayerBuildings : public IGdPlayerBuildings {
public:
    uint32_t GetBuildingFlags(const CGdEntity& entity) const override {
        const auto* building = dynamic_cast<const CGdBuilding*>(&entity);
        if (!building) return 0;
        // Other flags are masked out, so callers can test the result against zero.
        return building->GetFlags() & (BUILDING_FINISHED | BUILDING_RTS);
    }
    bool ProvidesBuildingUpgrade(const CGdEntity& building, uint32_t upgradeId) const override {
        const auto* upgrades =
            static_cast<const CGdAspectBuildingUpgrade*>(building.GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
        return upgrades && upgrades->HasUpgrade(upgradeId);
    }
    void CancelOrdersNeedingBuilding(CGdEntity& building, uint16_t buildingType) override {
        if (auto* production = Production(building)) production->CancelOrdersNeedingBuilding(buildingType);
    }
    void CancelOrdersNeedingUpgrade(CGdEntity& building, uint32_t upgradeId) override {
        if (auto* production = Production(building)) production->CancelOrdersNeedingUpgrade(upgradeId);
    }

private:
    // The static_cast relies on the aspect stored under this type being of this class. A null
    // aspect stays null, and both callers test for it.
    static CGdAspectUnitProductionRTS* Production(CGdEntity& building) {
        return static_cast<CGdAspectUnitProductionRTS*>(building.GetAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS));
    }
};

CGdPlayerBuildings g_PlayerBuildings;
IGdPlayerBuildings* g_Buildings = &g_PlayerBuildings;
}  // namespace

IGdPlayerBuildings& IGdPlayerBuildings::Get() {
    return *g_Buildings;
}
// Null brings the default back, so Get has an object to return. The service is not owned and must
// outlive its use here.
void IGdPlayerBuildings::Set(IGdPlayerBuildings* service) {
    g_Buildings = service ? service : &g_PlayerBuildings;
}
