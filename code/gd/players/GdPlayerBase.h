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

class CRPGData;

// The common base of the player entities (the human player, category 7, and the computer clans, category
// 11): one side of a game with its goods, unit counts and limits, team, colour and fraction, avatar and
// seven heroes, buildings and finished upgrades, victory state and RPG data. No position.
//
// Players exist only as read from streams (chunk 1013): a map holds the entity part alone, a save game
// the record below after it, followed by the RPG data. The entity factory registers what it reads.
// Single-threaded.
class CGdPlayerBase : public CGdEntity {
public:
    static constexpr uint8_t kSaveGameVersion = 9;
    static constexpr uint16_t kHeroPositions = 7;
    static constexpr uint32_t kComputerPlayerType = 2;
    static constexpr uint32_t kPeriodicCheckKey = 25;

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

    // The entity part (mode 1: map record, anything else: save-game record), then in a save game the
    // player record (version 9, 8 or 7), the RPG data (IGdRPGDataReader) and the listener list's link
    // source. Throws std::runtime_error "CGdPlayerBase::CGdPlayerBase: savegame: wrong version!" on another
    // version, and the errors of the entity part, the stream and the RPG data reader.
    CGdPlayerBase(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Tells the listeners OnPlayerBaseDestroy first, then releases the RPG data.
    ~CGdPlayerBase() override;

    // Key 25 is the periodic end-of-game check of a running game; every key answers 1.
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

    // --- plain fields ---
    uint32_t GetStarted() const { return m_Started; }
    uint32_t GetGlobalPlayer() const { return m_GlobalPlayer; }
    uint32_t GetType() const { return m_Type; }
    void SetType(uint32_t type) { m_Type = type; }
    bool IsComputerPlayer() const { return GetType() == kComputerPlayerType; }
    uint32_t GetState() const { return m_State; }
    void SetState(uint32_t state) { m_State = state; }
    uint8_t GetTeamPosition() const { return m_TeamPosition; }
    uint8_t GetColor() const { return m_Color; }
    uint32_t GetFraction() const { return m_Fraction; }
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

    // --- flags ---
    void ClearFlags(uint8_t mask) { m_Flags = uint8_t(m_Flags & ~mask); }
    void SetFlags(uint8_t mask) { m_Flags = uint8_t(m_Flags | mask); }
    bool HasFlags(uint8_t mask) const { return (m_Flags & mask) == mask; }
    uint8_t GetFlags() const { return m_Flags; }

    // --- avatar and heroes ---
    const SFigureSlot& GetAvatar() const { return m_Avatar; }
    void SetAvatarFigure(uint32_t id) { m_Avatar.Figure = id; }
    // Positions 0 to 6; any other position answers 0 and changes nothing.
    uint32_t GetHeroFigure(uint16_t position) const;
    void SetHeroFigure(uint16_t position, uint32_t id);
    const std::array<SFigureSlot, kHeroPositions>& GetHeroes() const { return m_Heroes; }

    // --- RPG data ---
    // Null for a player read from a map.
    CRPGData* GetRPGData() const { return m_RPGData.get(); }
    // The loot-roll value of a human player: the RPG data's first byte, 0 without RPG data.
    uint8_t GetPlayerValue() const;

    // --- listeners (not owned) ---
    // Adds to the entity's listener list and to the player's; removing takes it out of both.
    void AddListener(CGdPlayerBaseListener* listener, const char* description);
    void RemoveListener(CGdPlayerBaseListener* listener);
    const CGdListenerList<CGdPlayerBaseListener>& GetPlayerBaseListeners() const { return m_PlayerListeners; }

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
    static void SaveListenerLinks(const CGdListenerList<T>& list, CGdListenerLoadSaveSave& links, const char* label) {
        links.SaveSourceInfo(&list, label);
        for (const auto& entry : list.GetEntries())
            links.SaveLinkInfo(&list, entry.listener, entry.description ? entry.description : "");
    }

private:
    void ReadSaveGameRecord(CBaseStreamInput& in);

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
    std::unique_ptr<CRPGData> m_RPGData;
    CGdListenerList<CGdPlayerBaseListener> m_PlayerListeners;
};
