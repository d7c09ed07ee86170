#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GdGameDataServices.h"

class CBaseMemoryStreamInput;
class CBaseStreamInput;
class CCnkFileInput;
class CCnkFileOutput;
class CResBuildingRTS;
class CResUnitID;
class CScriptLuaState;

// The computer player's data of one map: the clans' AI configuration (chunk 3000 of maps and save games),
// the AI data files read at creation ("base\data\AI\AiGroups.xml", "AiBuildingBlackList.xml", the compiled
// "Ranking.lua"), the units' role bits and the global active flag. Lives as long as the map: Instance
// creates it on first use, DestroyInstance (the game-data root's teardown) drops it. Main thread only.
class CAiDataStore {
public:
    enum EClanParameter : int32_t {
        AttackFrequency = 0,
        Troupsize = 1,
        MilitaryOffensive = 2,
        ConstructionOffensive = 3,
        Level = 4,
        AiType = 5,
        MilitaryOnlyUnitTimer = 6,
        StartTroupsize = 7,
        EndTimeTroupsize = 8,
        MilitaryPassive = 9,
        ResourceMod = 10,
    };
    enum EUnitRole : int32_t {
        ROLE_AVATAR = 0x2,
        ROLE_HERO = 0x4,
        ROLE_SPECIAL = 0x8,
        ROLE_FLAG8 = 0x10,
        ROLE_ABILITY102 = 0x20,
        ROLE_ABILITY101 = 0x40,
        ROLE_CATAPULT = 0x80,
        ROLE_RIDER = 0x100,
        ROLE_RANGED_SPELL = 0x200,
        ROLE_RANGED_ATTACK = 0x400,
        ROLE_AIRBORN = 0x800,
        ROLE_HEALER = 0x1000,
        ROLE_MAGE = 0x2000,
    };
    using CategoryMap = std::map<std::string, int32_t>;
    using GroupMap = std::map<std::string, CategoryMap>;
    using TechTreeList = std::vector<std::pair<int32_t, int32_t>>;

    static constexpr uint16_t kChunk = 3000;
    static constexpr const char* kGroupsFile = "base\\data\\AI\\AiGroups.xml";
    static constexpr const char* kBlackListFile = "base\\data\\AI\\AiBuildingBlackList.xml";
    static constexpr const char* kRankingFile = "base\\data\\AI\\Ranking.lua";

    // The store, created on first use (reading the data files).
    static CAiDataStore& Instance();
    static bool HasInstance();
    // Drops the store (running the clean-up hooks first); the next Instance creates a fresh one.
    static void DestroyInstance();
    // Hands the current store over (null when none exists) and makes `store` current.
    static std::unique_ptr<CAiDataStore> ExchangeInstance(std::unique_ptr<CAiDataStore> store);
    // Per-map AI singletons of other parts register their clean-up once; each runs whenever a store is
    // destroyed, newest first, before the store's own data goes.
    static void AddCleanUp(void (*cleanUp)());

    // Active flag 1, tracked resource kinds 1, 4 and 5; reads the groups, the blacklist and the ranking script.
    // A missing or uncompilable ranking script is logged (WARN) and left out.
    CAiDataStore();
    ~CAiDataStore();
    CAiDataStore(const CAiDataStore&) = delete;
    CAiDataStore& operator=(const CAiDataStore&) = delete;

    // Chunk 3000: modes 1 (map) and 2 (save game); other modes read and write nothing. Loading throws the
    // stream's error on a truncated chunk. A chunk of an unknown layout, or with a clan record of an unknown
    // version, is logged once (WARN) and kept whole as read (the clans read before such a record are
    // configured as well); a save in the mode it was read in writes it back unchanged.
    void Save(CCnkFileOutput& writer, int mode) const;
    void Load(CCnkFileInput& file, int mode);
    // The clan settings were kept as read because they could not be understood: they cannot be edited.
    bool HasUnreadClanSettings() const { return m_UnreadChunkMode != 0; }

    // --- configuration (a clan name compared byte-wise) ---
    void SetClanParameter(const std::string& clan, int32_t id, int32_t value);
    // -1 when the clan has no configuration or the id no value.
    int32_t GetClanParameter(const std::string& clan, int32_t id) const;
    CAiClanConfig* GetClanParameters(const std::string& clan);
    void SetClanConfig(const std::string& clan, const CAiClanConfig& config);
    const std::map<std::string, CAiClanConfig>& GetClanConfigs() const { return m_ClanConfigs; }
    void AddEnemy(const std::string& clan, const std::string& tag);
    void RemoveEnemy(const std::string& clan, const std::string& tag);
    void AddTechTreeEntry(const std::string& clan, int32_t type, int32_t upgradeFlag);
    void RemoveTechTreeEntry(const std::string& clan, int32_t type, int32_t upgradeFlag);
    int32_t HasTechTreeEntry(const std::string& clan, int32_t type, int32_t upgradeFlag) const;
    const TechTreeList* GetTechTreeEntries(const std::string& clan) const;
    void AddUnitUpgradeTechTreeEntry(const std::string& clan, int32_t id);
    void RemoveUnitUpgradeTechTreeEntry(const std::string& clan, int32_t id);
    int32_t HasUnitUpgradeTechTreeEntry(const std::string& clan, int32_t id) const;
    void AddMilitaryOnlyUnit(const std::string& clan, int32_t unitId);
    void RemoveMilitaryOnlyUnit(const std::string& clan, int32_t unitId);

    // --- queries of the AI ---
    // A clan keeps this reference for its life.
    int32_t& ActiveFlag() { return m_ActiveFlag; }
    void SetActiveFlag(int32_t value) { m_ActiveFlag = value; }
    bool IsTrackedResourceKind(int32_t kind) const { return m_TrackedResourceKinds.count(kind) != 0; }
    // 1 when the AI may build the record's building type (race: the record's faction).
    int32_t IsBuildingAllowed(const CResBuildingRTS& building) const;
    int32_t IsBuildingAllowed(uint16_t type, uint32_t race) const;
    // Role bits (EUnitRole) of the unit, computed once and then cached; -1 for kinds 0 and 1 and for id 0.
    // Other kinds but 3 and 4 need the unit's RTS record in the game database.
    int32_t GetUnitRoles(const CResUnitID& unit);
    int32_t ComputeUnitRoles(const CResUnitID& unit);
    void AddUnitToRoles(uint32_t unitId, int32_t roles);
    // Appends the id to the role's list unless it is there; 0 when the role name is unknown.
    int32_t AddUnitToRole(const std::string& role, uint32_t unitId);
    // Null when the role name is unknown.
    const std::vector<uint32_t>* GetRoleUnits(const std::string& role) const;
    const GroupMap& GetGroups() const { return m_Groups; }
    const std::vector<int32_t>& GetBuildingBlackList() const { return m_BuildingBlackList; }
    // The compiled ranking script's state; null when it could not be loaded.
    const CScriptLuaState* GetRankingState() const { return m_Ranking.get(); }

private:
    int32_t LoadGroups();
    int32_t LoadBuildingBlackList();
    void LoadRanking();
    void LoadChunk(CCnkFileInput& file, int mode, uint16_t version);
    void LoadOlderChunk(CCnkFileInput& file);
    void ReadOlderClans(CBaseStreamInput& in);
    void KeepUnreadChunk(CBaseMemoryStreamInput& in, int mode, const std::string& reason);
    CAiClanConfig& Config(const std::string& clan) { return m_ClanConfigs[clan]; }
    const CAiClanConfig* FindConfig(const std::string& clan) const;

    std::set<int32_t> m_TrackedResourceKinds;
    GroupMap m_Groups;
    std::map<std::string, std::vector<uint32_t>> m_Roles;
    std::map<std::pair<uint32_t, uint32_t>, int32_t> m_RoleCache;
    int32_t m_ActiveFlag = 1;
    std::map<std::string, CAiClanConfig> m_ClanConfigs;
    std::vector<int32_t> m_BuildingBlackList;
    std::unique_ptr<CScriptLuaState> m_Ranking;
    // Chunk 3000 as read when it could not be understood, and the mode it was read in (0: none kept).
    std::string m_UnreadChunk;
    int m_UnreadChunkMode = 0;
};
