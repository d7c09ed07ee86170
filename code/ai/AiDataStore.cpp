/*
 * Keeps the one current store of AI data and answers its clan and building queries. The current
 * store and the clean-up hooks live in separate function-local statics, so registered hooks
 * outlast any single store. Setters reach a clan through Config, which creates its record on first
 * use, while the Get, Has and Remove methods go through FindConfig and leave an unknown clan
 * uncreated. Loading the older chunk layout uses these same setters, so their duplicate rules
 * apply to loaded data too.
 */
#include "AiDataStore.h"

#include <algorithm>

#include "AiRaceTables.h"
#include "GdRandomGenerator.h"
#include "ResBuildingRTS.h"
#include "ScriptLuaState.h"

namespace {
std::unique_ptr<CAiDataStore>& AiStoreInstanceSlot() {
    static std::unique_ptr<CAiDataStore> instance;
    return instance;
}
std::vector<void (*)()>& AiStoreCleanUps() {
    static std::vector<void (*)()> cleanUps;
    return cleanUps;
}
}  // namespace

CAiDataStore& CAiDataStore::Instance() {
    std::unique_ptr<CAiDataStore>& slot = AiStoreInstanceSlot();
    // The slot is filled only after the constructor has returned, so nothing the constructor calls
    // may ask for Instance: that would start building another store.
    if (!slot) slot = std::make_unique<CAiDataStore>();
    return *slot;
}

bool CAiDataStore::HasInstance() { return AiStoreInstanceSlot() != nullptr; }

// reset empties the slot before it deletes the store, so HasInstance already gives false while the
// hooks run, and a hook calling Instance would build a fresh store.
void CAiDataStore::DestroyInstance() { AiStoreInstanceSlot().reset(); }

std::unique_ptr<CAiDataStore> CAiDataStore::ExchangeInstance(std::unique_ptr<CAiDataStore> store) {
    // The parameter now owns the former store. Nothing is destroyed, so no hook runs.
    std::swap(store, AiStoreInstanceSlot());
    return store;
}

void CAiDataStore::AddCleanUp(void (*cleanUp)()) {
    std::vector<void (*)()>& cleanUps = AiStoreCleanUps();
    if (std::find(cleanUps.begin(), cleanUps.end(), cleanUp) == cleanUps.end()) cleanUps.push_back(cleanUp);
}

CAiDataStore::CAiDataStore() {
    m_TrackedResourceKinds = {1, 4, 5};
    LoadGroups();
    LoadBuildingBlackList();
    LoadRanking();
}

CAiDataStore::~CAiDataStore() {
    const std::vector<void (*)()>& cleanUps = AiStoreCleanUps();
    // The hooks run in the destructor's body, while the members still exist.
    for (auto it = cleanUps.rbegin(); it != cleanUps.rend(); ++it) (*it)();
    m_Ranking.reset();
}

const CAiClanConfig* CAiDataStore::FindConfig(const std::string& clan) const {
    auto it = m_ClanConfigs.find(clan);
    return it == m_ClanConfigs.end() ? nullptr : &it->second;
}

void CAiDataStore::SetClanParameter(const std::string& clan, int32_t id, int32_t value) {
    Config(clan).Parameters[id] = value;
}

int32_t CAiDataStore::GetClanParameter(const std::string& clan, int32_t id) const {
    const CAiClanConfig* config = FindConfig(clan);
    if (!config) return -1;
    auto it = config->Parameters.find(id);
    return it == config->Parameters.end() ? -1 : it->second;
}

CAiClanConfig* CAiDataStore::GetClanParameters(const std::string& clan) {
    // The cast only takes off the const that FindConfig added, as this method is itself non-const.
    // std::map keeps its elements in place, so the pointer survives adding other clans.
    return const_cast<CAiClanConfig*>(FindConfig(clan));
}

void CAiDataStore::SetClanConfig(const std::string& clan, const CAiClanConfig& config) { Config(clan) = config; }

// Duplicates are kept: a tag added twice takes two RemoveEnemy calls to disappear.
void CAiDataStore::AddEnemy(const std::string& clan, const std::string& tag) { Config(clan).Enemies.push_back(tag); }

void CAiDataStore::RemoveEnemy(const std::string& clan, const std::string& tag) {
    CAiClanConfig* config = GetClanParameters(clan);
    if (!config) return;
    auto it = std::find(config->Enemies.begin(), config->Enemies.end(), tag);
    if (it != config->Enemies.end()) config->Enemies.erase(it);
}

void CAiDataStore::AddTechTreeEntry(const std::string& clan, int32_t type, int32_t upgradeFlag) {
    TechTreeList& list = Config(clan).TechTree;
    const std::pair<int32_t, int32_t> entry(type, upgradeFlag);
    // Both numbers make up the entry: (12, 0) and (12, 1) stand side by side, while a second (12,
    // 0) is dropped. New entries go last, so the list keeps the order of adding.
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

void CAiDataStore::RemoveTechTreeEntry(const std::string& clan, int32_t type, int32_t upgradeFlag) {
    CAiClanConfig* config = GetClanParameters(clan);
    if (!config) return;
    auto it = std::find(config->TechTree.begin(), config->TechTree.end(), std::make_pair(type, upgradeFlag));
    if (it != config->TechTree.end()) config->TechTree.erase(it);
}

int32_t CAiDataStore::HasTechTreeEntry(const std::string& clan, int32_t type, int32_t upgradeFlag) const {
    const CAiClanConfig* config = FindConfig(clan);
    if (!config) return 0;
    const auto& list = config->TechTree;
    return std::find(list.begin(), list.end(), std::make_pair(type, upgradeFlag)) != list.end() ? 1 : 0;
}

// Points at the live list, which later adds and removals change. Null means the clan has no
// configuration, as opposed to an empty list.
const CAiDataStore::TechTreeList* CAiDataStore::GetTechTreeEntries(const std::string& clan) const {
    const CAiClanConfig* config = FindConfig(clan);
    return config ? &config->TechTree : nullptr;
}

void CAiDataStore::AddUnitUpgradeTechTreeEntry(const std::string& clan, int32_t id) {
    std::vector<int32_t>& list = Config(clan).UnitUpgradeTechTree;
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

void CAiDataStore::RemoveUnitUpgradeTechTreeEntry(const std::string& clan, int32_t id) {
    CAiClanConfig* config = GetClanParameters(clan);
    if (!config) return;
    auto it = std::find(config->UnitUpgradeTechTree.begin(), config->UnitUpgradeTechTree.end(), id);
    if (it != config->UnitUpgradeTechTree.end()) config->UnitUpgradeTechTree.erase(it);
}

int32_t CAiDataStore::HasUnitUpgradeTechTreeEntry(const std::string& clan, int32_t id) const {
    const CAiClanConfig* config = FindConfig(clan);
    if (!config) return 0;
    const auto& list = config->UnitUpgradeTechTree;
    return std::find(list.begin(), list.end(), id) != list.end() ? 1 : 0;
}

void CAiDataStore::AddMilitaryOnlyUnit(const std::string& clan, int32_t unitId) {
    Config(clan).MilitaryOnlyUnits.insert(unitId);
}

void CAiDataStore::RemoveMilitaryOnlyUnit(const std::string& clan, int32_t unitId) {
    if (CAiClanConfig* config = GetClanParameters(clan)) config->MilitaryOnlyUnits.erase(unitId);
}

int32_t CAiDataStore::IsBuildingAllowed(const CResBuildingRTS& building) const {
    return IsBuildingAllowed(building.GetID(), building.GetFaction());
}

// Each test can only refuse, so a special type let through in game mode 3 can still fall to the
// blacklist.
int32_t CAiDataStore::IsBuildingAllowed(uint16_t type, uint32_t race) const {
    if (type == 184) return 0;
    // The special buildings belong to the PvP game only.
    if (CGdRandomGenerator::GetInstance().GetGameMode() != 3 && AiIsSpecialBuildingType(type)) return 0;
    if (std::find(m_BuildingBlackList.begin(), m_BuildingBlackList.end(), int32_t(type)) != m_BuildingBlackList.end())
        return 0;
    const uint32_t kind = AiResourceKindOfBuilding(type, race);
    // Kind 0 passes, as the type is then no resource building of this race. Type 116 is kind 4 for
    // race 1, but kind 0 for race 2.
    if (kind != 0 && !IsTrackedResourceKind(int32_t(kind))) return 0;
    return 1;
}
