#pragma once

#include <cstdint>
#include <string>

// What the map scripts ask of a computer player (`CAiClan` and its `CAiPersonality`, code/ai/clan).
// Reached through IGdScriptAiClans::Get().FindClan (the clan's player tag); the clans' library installs
// the service (AiClanInstallServices). Set(service) installs another (not owned), Set(nullptr) returns to
// the default; Get() with none installed throws std::logic_error "no AI clans are installed".
class IGdAiClan {
public:
    virtual ~IGdAiClan() = default;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void FullTechTree() = 0;
    virtual void AddToTechTree(uint32_t buildingId, uint32_t count) = 0;
    virtual std::string GetName() const = 0;
    // The personality's operations.
    virtual void SetParameter(uint32_t parameter, uint32_t value, uint32_t flag) = 0;
    virtual uint32_t AddEnemy(uint32_t category, uint32_t subCategory, uint32_t id) = 0;
    virtual uint32_t RemoveEnemy(uint32_t category, uint32_t subCategory, uint32_t id) = 0;
    // Empties the personality's run-time enemy list.
    virtual void ClearEnemies() = 0;
};

class IGdScriptAiClans {
public:
    virtual ~IGdScriptAiClans() = default;
    // The clan of the computer player tagged so; null when there is none.
    virtual IGdAiClan* FindClan(const std::string& tag) = 0;
    static IGdScriptAiClans& Get();
    static void Set(IGdScriptAiClans* service);
    // Installs `service` and makes it the one Set(nullptr) returns to.
    static void SetDefault(IGdScriptAiClans* service);
};
