#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CCnkFileInput;
class CCnkFileOutput;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CScriptMainListener;

// What the game-data root (CGdMain) needs of the script system and the computer-player AI, which later
// subsystems build. Each is reached through Get(); Set(service) installs the built one (not owned).

// What a service keeps of one world while that world is held aside (CGdWorldAside).
class IGdWorldData {
public:
    virtual ~IGdWorldData() = default;
};

// The script host (`CScriptMain`): created anew for every world (from chunk 4000 in save games), saves
// chunk 4000, starts a map's script after a load, and is destroyed first at teardown. The script library
// installs it as the default (ScriptInstallServices), which Set(nullptr) returns to; Get() with none
// installed throws std::logic_error "no script host is installed".
class IGdScriptMain {
public:
    static constexpr uint16_t kChunk = 4000;

    virtual ~IGdScriptMain() = default;
    // A new script host (no script running).
    virtual void CreateNew() = 0;
    // The host of a save game, loaded from chunk 4000 (which the file has).
    virtual void CreateFromFile(CCnkFileInput& file, CGdListenerLoadSaveLoad* links) = 0;
    // Chunk 4000; only save games (mode 2) hold it.
    virtual void Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave* links) = 0;
    // `CScriptMain::PostScriptLoad`: starts the script at `path` (the map's path without its extension).
    virtual void PostScriptLoad(const std::string& path) = 0;
    virtual void Destroy() = 0;
    // Exchanges what the host keeps of the current world with `aside` (null: no world), so that another
    // world can be read while this one waits. A host that keeps nothing of its own leaves both alone.
    virtual void SwapWorldData(std::unique_ptr<IGdWorldData>& /*aside*/) {}
    // Whether a script host exists.
    virtual bool Exists() const { return true; }
    // Presenters of script events (not owned), told in the order added.
    virtual void AddListener(CScriptMainListener* /*listener*/, const char* /*description*/) {}
    // Removes the first entry of the listener; nothing when it has none.
    virtual void RemoveListener(CScriptMainListener* /*listener*/) {}
    // The host's event senders in one: calls `event` on every registered listener, in registration order,
    // over a copy of the list (a listener added or removed meanwhile changes only later events). The stand-in
    // has nobody to tell.
    virtual void Broadcast(const std::function<void(CScriptMainListener&)>& /*event*/) {}
    // A `CScriptActionValueModify` (first text, variable, value, operation code) made and run at once.
    virtual void ModifyValue(const std::string& /*firstText*/, const std::string& /*variable*/, uint32_t /*value*/,
                             uint32_t /*operation*/) {}
    // The script cheats: run a function (the global Lua function text1, given text2 and the tag), set a
    // value, reload the scripts.
    virtual void RunFunction(const std::string& /*text1*/, const std::string& /*text2*/, const std::string& /*tag*/) {}
    virtual void SetValue(const std::string& /*tag*/, const std::string& /*text1*/, uint32_t /*value*/) {}
    virtual void ReloadScripts() {}

    static IGdScriptMain& Get();
    static void Set(IGdScriptMain* service);
    // Installs `service` and makes it the one Set(nullptr) returns to.
    static void SetDefault(IGdScriptMain* service);
};

// One clan's AI configuration in the AI data store, copied by value.
struct CAiClanConfig {
    // `CAiDataStore::EClanParameter` id → value; an absent id has no value.
    std::map<int32_t, int32_t> Parameters;
    // Enemy script tags in order of insertion; duplicates allowed.
    std::vector<std::string> Enemies;
    // Buildings (flag 0) and building upgrades (flag 1) the clan must not build: (type id, flag), no
    // duplicate pair.
    std::vector<std::pair<int32_t, int32_t>> TechTree;
    // Unit upgrades the clan must not research; no duplicates.
    std::vector<int32_t> UnitUpgradeTechTree;
    // The units a clan of AI type "Military Only" spawns.
    std::set<int32_t> MilitaryOnlyUnits;

    bool operator==(const CAiClanConfig&) const = default;
};

// The AI data store (`CAiDataStore`): the clan AI configuration of chunk 3000 (key 0; version 1, older
// maps version 3000), read and written with every map and save game; created on first use and destroyed
// with the world. The computer-player library installs it as the default (AiInstallServices), which
// Set(nullptr) returns to; Get() with none installed throws std::logic_error "no AI data store is installed".
class IGdAiDataStore {
public:
    static constexpr uint16_t kChunk = 3000;

    virtual ~IGdAiDataStore() = default;
    // Modes 1 and 2; any other mode reads nothing.
    virtual void Load(CCnkFileInput& file, int mode, CGdListenerLoadSaveLoad* links) = 0;
    // Modes 1 and 2; any other mode writes nothing.
    virtual void Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave* links) = 0;
    // `CAiDataStore::SetActiveFlag`: 0 switches the computer players off.
    virtual void SetActiveFlag(int32_t active) = 0;
    virtual int32_t GetActiveFlag() const = 0;
    // The store is dropped with the world; the next use starts a fresh one.
    virtual void Destroy() = 0;
    // Exchanges what the store keeps of the current world with `aside` (null: no world), so that another
    // world can be read while this one waits. A store that keeps nothing of its own leaves both alone.
    virtual void SwapWorldData(std::unique_ptr<IGdWorldData>& /*aside*/) {}
    // `CAiDataStore::GetClanParameters`: the clan's configuration (changeable), or null when the store has
    // none for that name (compared exactly).
    virtual CAiClanConfig* GetClanParameters(const std::string& clan) = 0;
    // `CAiDataStore::GetClanParameter`: the value of one parameter of the clan; -1 when the clan or the
    // parameter is missing.
    virtual int32_t GetClanParameter(const std::string& clan, int32_t parameter) {
        const CAiClanConfig* config = GetClanParameters(clan);
        if (!config) return -1;
        auto it = config->Parameters.find(parameter);
        return it == config->Parameters.end() ? -1 : it->second;
    }
    // `CAiDataStore::SetClanConfig`: the clan's configuration becomes a copy of `config`, created when absent.
    virtual void SetClanConfig(const std::string& clan, const CAiClanConfig& config) = 0;

    static IGdAiDataStore& Get();
    static void Set(IGdAiDataStore* service);
    // Installs `service` and makes it the one Set(nullptr) returns to.
    static void SetDefault(IGdAiDataStore* service);
};

// `AvatarMountFlag`: process-wide, non-zero while the avatar visualisation shows the avatar on a mount; the
// visualisation sets and clears it (nothing does before it exists), the party-follow command reads it.
uint32_t& AvatarMountFlag();
