/*
 * Holds an active and a default pointer for both the script host and the AI data store. All start
 * null, so a service must be installed before the first Get().
 */
#include "GdGameDataServices.h"

#include <stdexcept>

namespace {
IGdScriptMain* g_ScriptDefault = nullptr;
IGdScriptMain* g_Script = nullptr;
IGdAiDataStore* g_AiDefault = nullptr;
IGdAiDataStore* g_Ai = nullptr;
}  // namespace

IGdScriptMain& IGdScriptMain::Get() {
    if (!g_Script) throw std::logic_error("no script host is installed");
    return *g_Script;
}
void IGdScriptMain::Set(IGdScriptMain* service) {
    g_Script = service ? service : g_ScriptDefault;
}
// Also displaces a service installed by Set(); null clears both pointers, so Get() throws again.
void IGdScriptMain::SetDefault(IGdScriptMain* service) {
    g_ScriptDefault = service;
    g_Script = service;
}
IGdAiDataStore& IGdAiDataStore::Get() {
    if (!g_Ai) throw std::logic_error("no AI data store is installed");
    return *g_Ai;
}
void IGdAiDataStore::Set(IGdAiDataStore* service) {
    g_Ai = service ? service : g_AiDefault;
}
void IGdAiDataStore::SetDefault(IGdAiDataStore* service) {
    g_AiDefault = service;
    g_Ai = service;
}

// Callers read and write the one static through the reference.
uint32_t& AvatarMountFlag() {
    static uint32_t flag = 0;
    return flag;
}
