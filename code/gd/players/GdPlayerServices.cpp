#include "GdPlayerServices.h"

#include <stdexcept>

#include "GdAspectBuildingUpgrade.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdBuilding.h"
#include "ResItemSlot.h"

namespace {
class CRPGDataReaderNull : public IGdRPGDataReader {
public:
    std::unique_ptr<CRPGData> CreateFromStream(CBaseStreamInput&) override {
        throw std::runtime_error("CRPGData::CRPGData: savegame: RPG data cannot be read by this build\n");
    }
};

class CAiRulesNull : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t) const override { return 0; }
    uint32_t AiResourceKindOfBuilding(uint16_t, uint32_t) const override { return 0; }
};

// The buildings answer from themselves and their upgrade and production aspects.
class CPlayerBuildingsOfWorld : public IGdPlayerBuildings {
public:
    uint32_t GetBuildingFlags(const CGdEntity& entity) const override {
        const auto* building = dynamic_cast<const CGdBuilding*>(&entity);
        if (!building) return 0;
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
    static CGdAspectUnitProductionRTS* Production(CGdEntity& building) {
        return static_cast<CGdAspectUnitProductionRTS*>(building.GetAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS));
    }
};

CRPGDataReaderNull g_RPGNull;
CAiRulesNull g_AiNull;
CPlayerBuildingsOfWorld g_BuildingsNull;
IGdRPGDataReader* g_RPG = &g_RPGNull;
IGdAiRules* g_Ai = &g_AiNull;
IGdPlayerBuildings* g_Buildings = &g_BuildingsNull;
}  // namespace

IGdRPGDataReader& IGdRPGDataReader::Get() {
    return *g_RPG;
}
void IGdRPGDataReader::Set(IGdRPGDataReader* service) {
    g_RPG = service ? service : &g_RPGNull;
}
IGdAiRules& IGdAiRules::Get() {
    return *g_Ai;
}
void IGdAiRules::Set(IGdAiRules* service) {
    g_Ai = service ? service : &g_AiNull;
}
IGdPlayerBuildings& IGdPlayerBuildings::Get() {
    return *g_Buildings;
}
void IGdPlayerBuildings::Set(IGdPlayerBuildings* service) {
    g_Buildings = service ? service : &g_BuildingsNull;
}

CResItemSlot CRPGData::GetInventoryItem(uint32_t, uint16_t) const {
    return CResItemSlot();
}
