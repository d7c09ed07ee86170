#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "BaseSingleton.h"
#include "GdIdAdministrationListener.h"
#include "GdIdAdministrationService.h"
#include "GdListenerList.h"
#include "GdTeamManager.h"

class CBaseStreamTextOutput;
class CCnkFileInput;
class CCnkFileOutput;
class CGdEntity;
class CGdEntityRef;
class CGdWorld;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CGdLoadProgress;
struct CMatVector3;

// A file whose world chunk holds another entity than the world: a file without a world.
class CGdNoWorldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The registry of every entity of the game world: hands out ids, finds entities by id, category and tag,
// tells its listeners of entities that come and go and of state changes, holds the world's team manager,
// saves all entities into a map or save game and loads them back, deletes flagged spells after each step
// and writes the desync dumps. One instance (created on first use with first id 1); it registers with the
// step clock as the one that deletes flagged entities.
//
// Entities register through AddEntity (their creators call it) and unregister in their destructors; Clear
// and the destructor delete whatever is still registered. Single-threaded (the game world's thread).
// The members that need a particular kind of entity or aspect are defined beside that kind, on a higher
// floor: GdIdAdministrationWorld.cpp, GdIdAdministrationAspects.cpp and GdIdAdministrationBuildings.cpp.
class CGdIdAdministration : public TBaseSingleton<CGdIdAdministration>, public IGdIdAdministration {
public:
    using EntityMap = std::map<uint32_t, CGdEntity*>;
    using TagMap = std::map<std::string, std::pair<std::string, uint32_t>>;

    enum EState : uint32_t {
        STATE_LOADING_MAP = 1,
        STATE_LOADING_SAVEGAME = 2,
        STATE_CREATING_MAP = 3,
        STATE_TEARDOWN = 6,
        STATE_READY = 7,
        STATE_EDITOR = 8,
    };
    static constexpr uint16_t kTeamChunk = 1014;
    static constexpr uint16_t kNextIdChunk = 1017;

    explicit CGdIdAdministration(uint32_t firstId = 1);
    // Announces state 6, tells the listeners of the teardown, then clears.
    ~CGdIdAdministration() override;

    // --- ids and entities ---
    // The next id; ids are not reused before Clear. Past 0xFFFFFFFD a critical error is reported and 0
    // comes back.
    uint32_t GetNewID();
    // Registers by id (not the world) and by category (the world too; an existing entry of the id is
    // replaced), then tells the listeners.
    void AddEntity(CGdEntity* entity);
    // Unregisters, when registered, and tells the listeners.
    void RemoveEntity(CGdEntity* entity);
    // By id; the world is not found so.
    CGdEntity* GetEntity(uint32_t id) const;
    CGdEntity* GetEntityByRef(const CGdEntityRef& ref) const;
    bool Exists(uint32_t id) const { return m_IdRegistry.count(id) != 0; }
    // The id is registered to an entity with the same category, sub-category and id.
    bool IsRefValid(const CGdEntityRef& ref) const;
    // Copies of a category's entities by id (empty for a category without any).
    EntityMap& GetCategoryMap(EntityMap& out, uint32_t category) const;
    EntityMap& GetFigureMap(EntityMap& out) const;
    uint32_t GetCategoryCount(uint32_t category) const;
    bool IsCategoryEmpty(uint32_t category) const;
    // The first living figure, by id, whose two link fields are (a, b); null when none.
    CGdEntity* FindFigureByLink(uint32_t a, uint32_t b) const;
    // The RPG-data flags byte of the first player, by id, whose player-kind test is false; 0 when none.
    uint8_t GetFirstHumanPlayerValue() const;
    CGdTeamManager& GetTeamManager() { return m_TeamManager; }
    const CGdTeamManager& GetTeamManager() const { return m_TeamManager; }
    // The registered world (category 8); null when none, or when the entity of category 8 is no CGdWorld.
    CGdWorld* GetWorld() const { return m_WorldTyped; }
    // The registered entity of category 8, whatever its class; null when none.
    CGdEntity* GetWorldEntity() const { return m_World; }

    // --- tags (matched without regard to case) ---
    // A tag already held keeps its entity; the listeners are told either way.
    void AddTag(const std::string& tag, uint32_t id);
    void RemoveTag(const std::string& tag);
    CGdEntity* GetEntityByTag(const std::string& tag) const;
    // Gives the entity of the old tag a new NPC-tag aspect with the new tag and renames the player kit
    // aspects' kit tags that equal the old one exactly (case-sensitive).
    void RenameTag(const std::string& oldTag, const std::string& newTag);
    TagMap& GetNameMap(TagMap& out) const;
    const TagMap& GetTags() const { return m_Tags; }

    // --- listeners and state ---
    void AddListener(CGdIdAdministrationListener* listener, const char* description);
    // Removes the first entry of the listener; nothing when it has none.
    void RemoveListener(CGdIdAdministrationListener* listener);
    bool HasListener(const CGdIdAdministrationListener* listener) const;
    const CGdListenerList<CGdIdAdministrationListener>& GetListeners() const { return m_Listeners; }
    // Stores the state and tells the listeners (new, previous).
    void SetState(uint32_t state);
    uint32_t GetState() const { return m_State; }

    void NotifyPlayerTravel(CGdEntity* player);
    void NotifyCommandEvent();
    void NotifyBuildingOwnerChange(CGdEntity* building);
    void NotifyTeamChange(CGdEntity* entity, uint32_t previousTeam);
    void NotifyLootChanged(CGdEntity* entity);
    void NotifyFigureOwnerChange(CGdEntity* figure);
    void NotifyPlayerEvent(CGdEntity* player);
    void NotifySpellEffect(CGdEntity* source, CGdEntity* target, uint32_t spellId);
    void NotifySpellEffectBuilding(CGdEntity* sourceBuilding, CGdEntity* target, uint32_t spellId);
    void NotifySpellEvent15(CGdEntity* source, CGdEntity* target, uint32_t spellId);
    void NotifySpellEffectAtPosition(uint32_t spellId, const CMatVector3& position);
    void NotifySpellEffectLink(CGdEntity* source, CGdEntity* target, uint32_t spellId);
    void NotifySpellEffectFigure(CGdEntity* figure, CGdEntity* spell);
    void NotifySpellEvent19(CGdEntity* entity, uint32_t spellId);
    // A shake of the ground at (x, height, z) of the given strength.
    void NotifySpellEvent20(float x, float height, float z, double strength);

    // --- persistence and maintenance ---
    // Chunk 1014 (teams), the entity chunks by category and, in mode 2, chunk 1017 (next id) and this
    // object's listener links. A map save (mode 1) first deletes empty loot aspects. Throws CFsException
    // (code 8) when the writer is in its error state at the end (a chunk it could not begin, end or
    // compress), and the file stream's write errors.
    void Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave* links);
    // Reads what Save wrote, and the older chunk versions; missing chunks are skipped. Entities register
    // themselves. Exceptions of the readers (wrong versions, short data) pass through. A file whose clan or
    // AI-group chunk (1015, 1016) holds records while the entity factory has no class for them is refused
    // with std::runtime_error before anything is read. A map has exactly one world, the record of the world
    // chunk (1000): a world chunk whose record is another entity throws CGdNoWorldError before the record is
    // read; a world record in another chunk, std::runtime_error.
    void Load(CCnkFileInput& reader, int mode, CGdListenerLoadSaveLoad* links, CGdLoadProgress* progress);
    // Deletes the spells flagged for deletion (after every step).
    void DeleteFlaggedEntities() override;
    // After a load: every building (in id order) repairs its locators onto the path map.
    void CheckBuildingsAfterLoad();
    // Deletes every registered entity (ascending ids, then the world), sets the next id to 1 and empties the
    // registries and tags; the name map stays.
    void Clear();

    // --- desync dumps: "Desync<kind>Dump<step>.txt" in the working folder ---
    void DesyncWorldDump(uint32_t step) const;
    void DesyncAIGroupDump(uint32_t step) const;
    void DesyncClanDump(uint32_t step) const;
    void DesyncBuildingDump(uint32_t step) const;
    void DesyncFigureDump(uint32_t step) const;
    void DesyncObjectDump(uint32_t step) const;
    void DesyncObjectResourceDump(uint32_t step) const;
    void DesyncPlayerDump(uint32_t step) const;
    void DesyncProjectileDump(uint32_t step) const;
    void DesyncSpellDump(uint32_t step) const;
    // The dump of every entity of the category; with `totalCrc`, each followed by "Total Crc: " and a
    // checksum over the checksum records of the entities so far.
    void DumpCategory(uint32_t category, CBaseStreamTextOutput& out, bool totalCrc) const;

private:
    void DesyncDump(const char* kind, uint32_t category, uint32_t step, bool totalCrc) const;
    // The world entity (category 8) and the buffer its chunk is written into (GdIdAdministrationWorld.cpp).
    void SetWorld(CGdEntity* entity);
    uint32_t WorldChunkCapacity() const;
    // A map save keeps no empty loot aspects (GdIdAdministrationAspects.cpp).
    void DropEmptyLoot();
    void SaveCategory(CCnkFileOutput& writer, uint16_t chunk, uint16_t version, uint32_t category, int mode,
                      CGdListenerLoadSaveSave* links) const;
    std::map<uint32_t, CGdEntity*>& CategoryEntries(uint32_t category) const;

    uint32_t m_NextId;
    std::unordered_map<uint32_t, CGdEntity*> m_IdRegistry;
    mutable std::map<uint32_t, EntityMap> m_CategoryRegistry;
    CGdEntity* m_World = nullptr;
    CGdWorld* m_WorldTyped = nullptr;
    CGdListenerList<CGdIdAdministrationListener> m_Listeners;
    TagMap m_Tags;
    TagMap m_NameMap;
    uint32_t m_State = STATE_READY;
    CGdTeamManager m_TeamManager;
};
