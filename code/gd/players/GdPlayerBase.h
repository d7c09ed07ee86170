#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "GdEntity.h"
#include "GdListenerList.h"
#include "GdPlayerBaseListener.h"

class CGdFigure;
class CGdRPGData;
class CResRequirements;
class IGdRPGData;
struct CMatVector2;

// The common base of the player entities (the human player, category 7, and the computer clans, category
// 11): one side of a game with its goods, unit counts and limits, team, colour and fraction, avatar and
// seven heroes, buildings and finished upgrades, victory state and RPG data. No position.
//
// Players exist only as read from streams (chunk 1013): a map holds the entity part alone, a save game
// the record below after it, followed by the RPG data. The entity factory registers what it reads.
// The operations a computer clan may replace are virtual. Single-threaded.
class CGdPlayerBase : public CGdEntity {
public:
    static constexpr uint8_t kSaveGameVersion = 9;
    static constexpr uint16_t kHeroPositions = 7;
    static constexpr uint32_t kComputerPlayerType = 2;
    static constexpr uint32_t kPeriodicCheckKey = 25;
    static constexpr uint32_t kPeriodicCheckDelay = 20;

    struct SGood {
        uint32_t Amount = 0;
        // Bit value 2: a building's production bonus for the good is active.
        uint8_t Status = 0;
    };
    // The avatar and each hero position.
    struct SFigureSlot {
        uint32_t Figure = 0;
        uint32_t DeathStep = 0;
        uint32_t DeathStepPrevious = 0;
        uint32_t ResurrectStep = 0;
    };
    static constexpr uint8_t kGoodBonusStatus = 2;
    static constexpr uint32_t kMaxGood = 255;

    // The entity part (mode 1: map record, anything else: save-game record), then in a save game the
    // player record (version 9, 8 or 7), the RPG data (IGdRPGDataReader) and the listener list's link
    // source. Throws std::runtime_error "CGdPlayerBase::CGdPlayerBase: savegame: wrong version!" on another
    // version, and the errors of the entity part, the stream and the RPG data reader.
    CGdPlayerBase(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Tells the listeners OnPlayerBaseDestroy first, then releases the RPG data holder and the RPG data.
    ~CGdPlayerBase() override;

    // Key 25 runs PeriodicCheck, then registers again 20 steps ahead while the player is neither over nor
    // has won. Every key answers 1.
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    // The entity part; in save games then the record (version 9) and the RPG data. Throws
    // std::runtime_error "CGdPlayerBase::Save: savegame: the player has no RPG data" for a player read
    // from a map, whose save-game record would lack it.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    uint8_t GetTeam() const override { return m_Team; }
    // Stores the team and tells the id administration's listeners (player, previous team).
    void SetTeam(uint8_t team) override;
    // Category 7 or 11, sub-category 0, the id, position (0, 0).
    CGdTarget& FillTarget(CGdTarget& target) const override;

    // The player entity of that id; null for 0, another kind of entity, or without an id administration.
    static CGdPlayerBase* FindPlayer(uint32_t id);

    // --- plain fields ---
    uint32_t GetStarted() const { return m_Started; }
    virtual uint32_t GetGlobalPlayer() const { return m_GlobalPlayer; }
    virtual uint32_t GetType() const { return m_Type; }
    virtual void SetType(uint32_t type) { m_Type = type; }
    virtual bool IsComputerPlayer() const { return GetType() == kComputerPlayerType; }
    uint32_t GetState() const { return m_State; }
    // Tells the player's listeners when the value changes.
    void SetState(uint32_t state);
    virtual uint8_t GetTeamPosition() const { return m_TeamPosition; }
    uint8_t GetColor() const { return m_Color; }
    virtual uint32_t GetFraction() const { return m_Fraction; }
    void SetFraction(uint32_t fraction) { m_Fraction = fraction; }
    uint32_t GetTitanActive() const { return m_TitanActive; }
    void SetTitanActive(uint32_t value) { m_TitanActive = value; }
    uint32_t GetCurrentLootTarget() const { return m_CurrentLootTarget; }
    void SetCurrentLootTarget(uint32_t id) { m_CurrentLootTarget = id; }
    uint32_t IsGameOver() const { return m_GameOver; }
    void SetGameOverFlag(uint32_t value) { m_GameOver = value; }
    uint32_t IsGameWon() const { return m_GameWon; }
    uint32_t GetPartyFollow() const { return m_PartyFollow; }
    uint32_t GetManaCheat() const { return m_ManaCheat; }
    void SetManaCheat(uint32_t value) { m_ManaCheat = value; }

    // Tells every listener OnGameOver (this, text1, text2), then sets GameOver.
    void SetGameOver(const std::string& text1, const std::string& text2);
    // Tells every listener OnMapChange (this, map, entry): the player asks to go to another map.
    void RequestMapChange(const std::string& map, const std::string& entry) {
        m_PlayerListeners.Notify([&](CGdPlayerBaseListener& listener) { listener.OnMapChange(this, map, entry); });
    }

    // --- the step of a running game (GdPlayerStep.cpp, on the top floor: it reaches every entity kind) ---
    // Whether the player has lost (game mode 1: the avatar or a hero dead for more than 1800 steps, human
    // players only; otherwise no finished building, avatar, hero or living titan, except humans in mode 2)
    // or, in game mode 3, won (its team is the only one left in play).
    void PeriodicCheck();
    // Started = 1; the race's main buildings spawn their initial workers.
    virtual void Start();
    // The avatar from the RPG data near the position ((0, 0): around (60, 60) within 200, else within 10),
    // replacing an old avatar figure; a resurrected one starts with 10 % health and no mana. Null without
    // RPG data, without a free place or when the figure cannot be made (an old avatar is gone by then).
    CGdFigure* SpawnAvatar(const CMatVector2& position, uint32_t flagA, uint32_t flagB);
    // The hero at the position (0 to 6) near `position` within 10, unless it is alive. Null as SpawnAvatar,
    // and for a position above 6.
    CGdFigure* SpawnHero(const CMatVector2& position, uint16_t heroPosition, uint32_t flagA, uint32_t flagB);
    // PartyFollow = value; every living hero figure then follows the avatar or stops.
    void SetPartyFollow(uint32_t value);
    // The figure follows the avatar (a follower aspect, class 0, AutoFollower 1) while PartyFollow is set;
    // otherwise an automatic follower of the avatar is removed.
    void UpdatePartyFollow(uint32_t figureId);
    void SetAvatarDeathStep(uint32_t step);
    // A position above 6 changes nothing.
    void SetHeroDeathStep(uint16_t heroPosition, uint32_t step);
    // Takes over the buildings, figures and goods of the kit entity tagged `kitName` (goods only where the
    // player holds the good) and deletes the kit; with `apply` buildings and figures take the player's
    // upgrades and levels. A name without an entity changes nothing.
    void TakeOverPlayerKit(const std::string& kitName, uint32_t apply);
    // The first player entity (category 7, by id) with that global player number; null for none.
    static CGdPlayerBase* FindPlayerByGlobalPlayer(uint32_t number);
    // Null for a player without RPG data.
    CGdRPGData* GetRPGDataHolder() const { return m_RPGHolder.get(); }

    // --- flags ---
    virtual void ClearFlags(uint8_t mask) { m_Flags = uint8_t(m_Flags & ~mask); }
    virtual void SetFlags(uint8_t mask) { m_Flags = uint8_t(m_Flags | mask); }
    virtual bool HasFlags(uint8_t mask) const { return (m_Flags & mask) == mask; }
    uint8_t GetFlags() const { return m_Flags; }

    // --- avatar and heroes ---
    const SFigureSlot& GetAvatar() const { return m_Avatar; }
    virtual void SetAvatarFigure(uint32_t id) { m_Avatar.Figure = id; }
    // Positions 0 to 6; any other position answers 0 and changes nothing.
    virtual uint32_t GetHeroFigure(uint16_t position) const;
    virtual void SetHeroFigure(uint16_t position, uint32_t id);
    const std::array<SFigureSlot, kHeroPositions>& GetHeroes() const { return m_Heroes; }

    // --- RPG data ---
    // Null for a player read from a map.
    IGdRPGData* GetRPGData() const { return m_RPGData.get(); }
    // The loot-roll value of a human player: the RPG data's first byte, 0 without RPG data.
    uint8_t GetPlayerValue() const;

    // --- listeners (not owned) ---
    // Adds to the entity's listener list and to the player's; removing takes it out of both.
    void AddListener(CGdPlayerBaseListener* listener, const char* description);
    void RemoveListener(CGdPlayerBaseListener* listener);
    const CGdListenerList<CGdPlayerBaseListener>& GetPlayerBaseListeners() const { return m_PlayerListeners; }

    // --- counts and limits: Add wraps at 65536, Dec clamps at 0 (n = 0 changes nothing) ---
    uint16_t GetWarriorCount() const { return m_WarriorCount; }
    uint16_t GetWorkerCount() const { return m_WorkerCount; }
    uint16_t GetWarriorCountQueue() const { return m_WarriorCountQueue; }
    uint16_t GetWorkerCountQueue() const { return m_WorkerCountQueue; }
    uint16_t GetWarriorLimit() const { return m_WarriorLimit; }
    uint16_t GetWorkerLimit() const { return m_WorkerLimit; }
    uint16_t GetSpecialUnitCount() const { return m_SpecialUnitCount; }
    void AddWarriorCount(uint16_t n) { m_WarriorCount = uint16_t(m_WarriorCount + n); }
    void AddWorkerCount(uint16_t n) { m_WorkerCount = uint16_t(m_WorkerCount + n); }
    void AddWarriorCountQueue(uint16_t n) { m_WarriorCountQueue = uint16_t(m_WarriorCountQueue + n); }
    void AddWorkerCountQueue(uint16_t n) { m_WorkerCountQueue = uint16_t(m_WorkerCountQueue + n); }
    void AddWarriorLimit(uint16_t n) { m_WarriorLimit = uint16_t(m_WarriorLimit + n); }
    void SetWorkerLimit(uint16_t n) { m_WorkerLimit = n; }
    void AddSpecialUnitCount(uint16_t n) { m_SpecialUnitCount = uint16_t(m_SpecialUnitCount + n); }
    void DecWarriorCount(uint16_t n) { Dec(m_WarriorCount, n); }
    void DecWorkerCount(uint16_t n) { Dec(m_WorkerCount, n); }
    void DecWarriorCountQueue(uint16_t n) { Dec(m_WarriorCountQueue, n); }
    void DecWorkerCountQueue(uint16_t n) { Dec(m_WorkerCountQueue, n); }
    void DecWarriorLimit(uint16_t n) { Dec(m_WarriorLimit, n); }
    void DecSpecialUnitCount(uint16_t n) { Dec(m_SpecialUnitCount, n); }
    // Production refuses a fourth unit of the special type.
    bool IsSpecialUnitCapReached() const { return m_SpecialUnitCount >= 3; }
    // Human players: 30 without a building of the fraction's main type, else 30, 50, 70 or 80 by how many
    // of the fraction's three population-cap upgrades are done.
    uint16_t GetPopulationCap() const;
    // The smaller of WarriorLimit and 100 for a computer player, and of WarriorLimit and the population
    // cap for any other.
    virtual uint16_t GetEffectiveWarriorLimit() const;
    // Room for n more population: WarriorCount + WarriorCountQueue + n within the effective limit.
    bool HasFreeUnitSlots(uint8_t n) const;
    // The cost factor of a new worker by workers alive and queued: 1.0 below 20, 1.5 below 40, 2.0 below
    // 50, else 2.5.
    float GetUnitCountMultiplier() const;

    // --- goods: only SetGood (and a save game) brings a good into the map ---
    // The amount held; 0 for a good not held.
    uint32_t GetGoodAmount(uint32_t good) const;
    // Takes up to `amount`; answers what is left (0 for a good not held).
    // The last two arguments serve the computer players' spending plans; a player ignores them.
    virtual uint32_t TakeGood(uint32_t good, uint32_t amount, uint32_t flag, uint32_t buildingId);
    // Adds (modulo 2^32) to a good held and answers the new amount; 0 for a good not held.
    virtual uint32_t AddGood(uint32_t good, uint32_t amount);
    // A good above 255, which the saved record cannot hold, is refused (nothing changes).
    virtual void SetGood(uint32_t good, uint32_t amount);
    // What collecting `amount` yields: 20 % more while the good's production bonus is active.
    uint32_t ApplyGoodBonus(uint32_t good, uint32_t amount) const;
    // Sets the bonus bit of the type's resource good while a finished living building of the type is
    // held, clears it otherwise; a good not held is left alone.
    void RefreshGoodBonus(uint16_t buildingType);

    // --- buildings (type → ids) ---
    void AddBuilding(uint32_t buildingId, uint16_t buildingType);
    // The type's entry stays, possibly empty. When the id was held and no other finished living building
    // of its type remains, the production of every finished living building cancels the orders that
    // need the type.
    void RemoveBuilding(uint32_t buildingId, uint16_t buildingType);
    // Creates the type's (empty) entry when it has none.
    bool HasBuilding(uint32_t buildingId, uint16_t buildingType);
    bool HasBuildingType(uint16_t buildingType) const { return m_BuildingList.count(buildingType) != 0; }
    // Null when the type has no entry.
    const std::set<uint32_t>* GetBuildingSet(uint16_t buildingType) const;
    virtual void GetAllBuildings(std::set<uint32_t>& out) const;
    virtual void GetBuildingsOfType(std::set<uint32_t>& out, uint16_t buildingType) const;
    virtual uint32_t GetBuildingTypeCount() const { return uint32_t(m_BuildingList.size()); }
    // A finished living building of one of the record's types (when it lists any) and every listed
    // building upgrade done (when it lists any).
    bool HasRequiredBuildings(const CResRequirements& requirements) const;

    // --- building upgrades ---
    virtual void AddBuildingUpgrade(uint32_t id) { m_BuildingUpgradeList.insert(id); }
    bool IsBuildingUpgradeDone(uint16_t id) const { return m_BuildingUpgradeList.count(id) != 0; }
    // When no other building of the player still provides it: the production of every finished living
    // building cancels the orders that need it, and the upgrade is gone.
    void RemoveBuildingUpgrade(uint32_t id, uint32_t buildingId);

    // --- unit upgrades ---
    // An upgrade started (UpgradeDone 0), when not known yet.
    void AddUnitUpgrade(uint32_t id) { m_UnitUpgradeList.emplace(id, 0); }
    // Removes the paired upgrade of the same unit, then (when the id is known) marks it done and maps its
    // base unit type to the upgraded one and back.
    void FinishUnitUpgrade(uint32_t id);
    // Removes the upgrade and, when it was done, its unit-type mappings.
    void RemoveUnitUpgrade(uint32_t id);
    bool IsUnitUpgradeKnown(uint32_t id) const { return m_UnitUpgradeList.count(id) != 0; }
    uint32_t GetUnitUpgradeDone(uint32_t id) const;
    // The type a unit of this type is made as; the type itself when not upgraded.
    uint32_t GetUpgradedUnitType(uint32_t unitType) const;

    // --- levels, from L = the avatar's level in the RPG data (0 without RPG data) ---
    // (L × 4.5 + 1) × 0.2 in single precision, truncated: heroes.
    virtual uint16_t GetScaledLevel() const;
    // 3 × (L + 1) / 5: units and buildings.
    virtual uint16_t GetUnitLevel() const;
    // L: titans.
    virtual uint16_t GetTitanLevel() const;

    // --- property lists (ascending key order) ---
    const std::map<uint32_t, SGood>& GetGoods() const { return m_GoodAmount; }
    const std::map<uint16_t, std::set<uint32_t>>& GetBuildingList() const { return m_BuildingList; }
    const std::set<uint32_t>& GetBuildingUpgradeList() const { return m_BuildingUpgradeList; }
    // Upgrade id → UpgradeDone (1 finished, 0 started).
    const std::map<uint32_t, uint32_t>& GetUnitUpgradeList() const { return m_UnitUpgradeList; }

    // --- unit upgrades ---
    // For every finished unit upgrade in id order: base unit type → upgraded type and back, each only
    // when its key is new (the records come from CResMain::UnitUpgradeGet).
    void RebuildUnitTypeMaps();
    const std::map<uint32_t, uint32_t>& GetUnitTypeReplacement() const { return m_UnitTypeReplacement; }
    const std::map<uint32_t, uint32_t>& GetUnitTypeOrigin() const { return m_UnitTypeOrigin; }

protected:
    CGdListenerList<CGdPlayerBaseListener>& PlayerBaseListeners() { return m_PlayerListeners; }
    // Save games: announces the list as a link source under `label`, then one link per entry with the
    // entry's own description.
    template <class T>
    static void SaveListenerLinks(const CGdListenerList<T>& list, CGdListenerLoadSaveSave& links,
                                  const char* label) {
        links.SaveSourceInfo(&list, label);
        for (const auto& entry : list.GetEntries())
            links.SaveLinkInfo(&list, entry.listener, entry.description ? entry.description : "");
    }

private:
    void ReadSaveGameRecord(CBaseStreamInput& in);
    bool HasLost() const;
    void CheckVictory();
    // The spawn steps shared by avatar and heroes after the figure was made.
    void FinishSpawn(CGdFigure& figure, uint8_t position, bool wasDead, const std::string& tagSuffix);
    static void Dec(uint16_t& field, uint16_t n) { field = field >= n ? uint16_t(field - n) : 0; }
    uint16_t GetAvatarLevel() const;
    // The building exists, its finished flag is set and it is alive.
    static bool IsFinishedLivingBuilding(uint32_t buildingId);
    // After the id left the type's set: when it was an RTS building and no other finished living building
    // of the type remains, orders needing the type are cancelled.
    void HandleBuildingLost(uint32_t buildingId, uint16_t buildingType);
    // The production of every finished living building of the player, in id order.
    template <class F>
    void ForEachProducingBuilding(F&& call) const;

    std::map<uint32_t, SGood> m_GoodAmount;
    std::map<uint16_t, std::set<uint32_t>> m_BuildingList;
    std::set<uint32_t> m_BuildingUpgradeList;
    std::map<uint32_t, uint32_t> m_UnitUpgradeList;
    std::map<uint32_t, uint32_t> m_UnitTypeReplacement;
    std::map<uint32_t, uint32_t> m_UnitTypeOrigin;

    uint32_t m_Started = 0;
    uint32_t m_GlobalPlayer = 0;
    uint32_t m_Type = 0;
    uint32_t m_State = 0;
    SFigureSlot m_Avatar;
    std::array<SFigureSlot, kHeroPositions> m_Heroes{};
    uint16_t m_WarriorCount = 0;
    uint16_t m_WorkerCount = 0;
    uint16_t m_WarriorCountQueue = 0;
    uint16_t m_WorkerCountQueue = 0;
    uint16_t m_WarriorLimit = 0;
    uint16_t m_WorkerLimit = 0;
    uint16_t m_SpecialUnitCount = 0;
    uint8_t m_Flags = 0;
    uint8_t m_Team = 0;
    uint8_t m_TeamPosition = 0;
    uint8_t m_Color = 0;
    uint32_t m_Fraction = 0;
    uint32_t m_TitanActive = 0;
    uint32_t m_CurrentLootTarget = 0;
    uint32_t m_GameOver = 0;
    uint32_t m_GameWon = 0;
    uint32_t m_PartyFollow = 0;
    uint32_t m_ManaCheat = 0;
    std::unique_ptr<IGdRPGData> m_RPGData;
    // Listens to m_RPGData, so it goes first.
    std::unique_ptr<CGdRPGData> m_RPGHolder;
    CGdListenerList<CGdPlayerBaseListener> m_PlayerListeners;
};
