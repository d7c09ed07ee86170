#include "GdPlayerServices.h"

#include <stdexcept>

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

CRPGDataReaderNull g_RPGNull;
CAiRulesNull g_PlayerAiNull;
IGdRPGDataReader* g_RPG = &g_RPGNull;
IGdAiRules* g_PlayerAi = &g_PlayerAiNull;
}  // namespace

IGdRPGDataReader& IGdRPGDataReader::Get() {
    return *g_RPG;
}
void IGdRPGDataReader::Set(IGdRPGDataReader* service) {
    g_RPG = service ? service : &g_RPGNull;
}
IGdAiRules& IGdAiRules::Get() {
    return *g_PlayerAi;
}
void IGdAiRules::Set(IGdAiRules* service) {
    g_PlayerAi = service ? service : &g_PlayerAiNull;
}

CResItemSlot CRPGData::GetInventoryItem(uint32_t, uint16_t) const {
    return CResItemSlot();
}
