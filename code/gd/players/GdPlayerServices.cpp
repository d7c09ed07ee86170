#include "GdPlayerServices.h"

#include <stdexcept>

#include "ResItemSlot.h"

namespace {
class CAiRulesNull : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t) const override { return 0; }
    uint32_t AiResourceKindOfBuilding(uint16_t, uint32_t) const override { return 0; }
};

CAiRulesNull g_PlayerAiNull;
IGdRPGDataReader* g_RPG = nullptr;
IGdAiRules* g_PlayerAi = &g_PlayerAiNull;
}  // namespace

IGdRPGDataReader& IGdRPGDataReader::Get() {
    if (!g_RPG) throw std::logic_error("no RPG data service is installed");
    return *g_RPG;
}
void IGdRPGDataReader::Set(IGdRPGDataReader* service) {
    g_RPG = service;
}
IGdAiRules& IGdAiRules::Get() {
    return *g_PlayerAi;
}
void IGdAiRules::Set(IGdAiRules* service) {
    g_PlayerAi = service ? service : &g_PlayerAiNull;
}

CResItemSlot IGdRPGData::GetInventoryItem(uint32_t, uint16_t) const {
    return CResItemSlot();
}
