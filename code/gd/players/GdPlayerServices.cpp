/*
 * Keeps the installed services in plain pointers that are not owned, so a service must outlive its
 * use here; Get throws until one is installed.
 */
#include "GdPlayerServices.h"

#include <stdexcept>

#include "ResItemSlot.h"

namespace {
IGdRPGDataReader* g_RPG = nullptr;
IGdAiRules* g_PlayerAiDefault = nullptr;
IGdAiRules* g_PlayerAi = nullptr;
}  // namespace

IGdRPGDataReader& IGdRPGDataReader::Get() {
    if (!g_RPG) throw std::logic_error("no RPG data service is installed");
    return *g_RPG;
}
void IGdRPGDataReader::Set(IGdRPGDataReader* service) {
    g_RPG = service;
}
IGdAiRules& IGdAiRules::Get() {
    if (!g_PlayerAi) throw std::logic_error("no AI rules are installed");
    return *g_PlayerAi;
}
void IGdAiRules::Set(IGdAiRules* service) {
    // Without an earlier SetDefault the fallback is null too, and Get throws again.
    g_PlayerAi = service ? service : g_PlayerAiDefault;
}
void IGdAiRules::SetDefault(IGdAiRules* service) {
    g_PlayerAiDefault = service;
    // Also replaces whatever Set had installed before.
    g_PlayerAi = service;
}

CResItemSlot IGdRPGData::GetInventoryItem(uint32_t, uint16_t) const {
    return CResItemSlot();
}
