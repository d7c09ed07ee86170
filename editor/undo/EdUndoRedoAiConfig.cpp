/*
 * Keeps one earlier configuration per clan and trades it with the store's on every Apply.
 */
#include "EdUndoRedoAiConfig.h"

void CEdUndoRedoAiConfig::AddClan(const std::string& clan) {
    if (clan.empty() || m_Clans.count(clan)) return;
    if (const CAiClanConfig* config = IGdAiDataStore::Get().GetClanParameters(clan)) m_Clans.emplace(clan, *config);
}

void CEdUndoRedoAiConfig::Apply() {
    IGdAiDataStore& store = IGdAiDataStore::Get();
    for (auto& [clan, stored] : m_Clans) {
        CAiClanConfig current;
        if (const CAiClanConfig* config = store.GetClanParameters(clan)) {
            current = *config;
        } else {
            for (int32_t id = 0; id <= 10; ++id) current.Parameters[id] = 0;
        }
        store.SetClanConfig(clan, stored);
        // The configuration just replaced becomes the record, so the next Apply puts it back. It
        // was copied before SetClanConfig overwrote it.
        stored = std::move(current);
    }
    SwapLabelWord();
}
