#pragma once

// Players read from records written field by field, with doubles for their RPG data, the computer
// players' rules and the buildings' side.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdEntity.h"
#include "GdPlayer.h"
#include "GdPlayerServices.h"
#include "GdTagTestKit.h"
#include "ResItemSlot.h"
#include "TestResDatabaseFixture.h"

// A small fixed RPG record: version 6, the player value byte, the avatar level (u16).
class TestRPGData : public IGdRPGData {
public:
    static constexpr uint8_t kVersion = 6;
    explicit TestRPGData(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void AddListener(CRPGDataListener* listener, const char*) override;
    void RemoveListener(CRPGDataListener* listener) override;
    uint16_t GetAvatarLevel() const override;
    uint8_t GetPlayerValue() const override;
    bool GetCharacterStats(uint8_t position, SGdCharacterStats& out) const override;
    bool IsPositionFlagged(uint8_t position) const override;
    std::vector<uint32_t> GetSpellBook(uint8_t position) const override;
    uint32_t GetAvatarUnit() const override;
    bool IsAvatarFemale() const override;
    bool FindQuestState(uint32_t quest, uint32_t& state) const override;
    uint32_t GetSurianWord() const override { return surian; }
    bool EndsGameOnAvatarDeath() const override;
    uint32_t GetHeroUnit(uint16_t) const override;
    std::string GetHeroName(uint16_t position) const override;
    std::vector<uint32_t> GetHeroSkills(uint16_t heroPosition) const override;
    std::vector<uint32_t> GetAvatarSkills() const override { return avatarSkills; }
    void SetAvatarSpell(uint32_t spellId, uint32_t recastEnd) override;
    void SetHeroSpell(uint16_t heroPosition, uint32_t spellId, uint32_t recastEnd) override;
    CResItemSlot GetInventoryItem(uint32_t kind, uint16_t position) const override;
    uint16_t GetCharacterHead(uint8_t position) const override;
    bool IsCharacterFemale(uint8_t position) const override;
    uint32_t GetFollowTarget() const override { return followTarget; }
    void SetAvatarMount(uint32_t itemId) override { avatarMount = itemId; }
    uint64_t GetMountChangeFrame() const override { return mountChangeFrame; }
    void SetMountChangeFrame(uint64_t frame) override { mountChangeFrame = frame; }

    uint8_t value = 0;
    uint16_t level = 0;
    std::set<CRPGDataListener*> listeners;
    std::map<uint8_t, SGdCharacterStats> stats;
    std::set<uint8_t> flagged;
    std::map<uint8_t, std::vector<uint32_t>> spellBooks;
    uint32_t avatarUnit = 0;
    bool female = false;
    // Quest id → state of the quests met.
    std::map<uint32_t, uint32_t> quests;
    uint32_t surian = 0;
    uint32_t heroUnit = 0;
    std::vector<uint32_t> avatarSkills;
    // By hero position.
    std::map<uint16_t, std::vector<uint32_t>> heroSkills;
    bool endsGame = false;
    // (position, spell, end step) of each spell-book entry written.
    std::vector<std::array<uint32_t, 3>> bookLog;
    // Items by (container kind, slot); heads and female characters by position.
    std::map<std::pair<uint32_t, uint16_t>, CResItemSlot> items;
    std::map<uint8_t, uint16_t> heads;
    std::set<uint8_t> femaleCharacters;
    uint32_t followTarget = 0;
    uint32_t avatarMount = 0;
    uint64_t mountChangeFrame = 0;
};

class TestRPGReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override;
};

class TestAiRules : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t race) const override;
    uint32_t AiResourceKindOfBuilding(uint16_t buildingType, uint32_t race) const override;
    std::map<uint32_t, uint16_t> mainBuilding;                       // race → type
    std::map<std::pair<uint16_t, uint32_t>, uint32_t> resourceGood;  // (type, race) → good
};

// Buildings are test entities of category 2 whose flags and upgrades the test sets by id.
class TestPlayerBuildings : public IGdPlayerBuildings {
public:
    uint32_t GetBuildingFlags(const CGdEntity& building) const override;
    bool ProvidesBuildingUpgrade(const CGdEntity& building, uint32_t upgradeId) const override;
    void CancelOrdersNeedingBuilding(CGdEntity& building, uint16_t buildingType) override;
    void CancelOrdersNeedingUpgrade(CGdEntity& building, uint32_t upgradeId) override;
    std::map<uint32_t, uint32_t> flags;
    std::set<std::pair<uint32_t, uint32_t>> provides;
    std::vector<std::string> log;
};

// The fields of a save-game player record (category 7), written in any of the versions the reader knows.
struct TestPlayerRecord {
    struct Good {
        uint8_t good = 0;
        uint32_t amount = 0;
        uint8_t status = 0;
    };
    using Slot = std::array<uint32_t, 4>;  // figure, death step, previous death step, resurrect step

    uint32_t id = 100;
    uint32_t started = 0, globalPlayer = 0;
    uint8_t type = 0, state = 0;
    std::vector<Good> goods;
    Slot avatar{};
    std::array<Slot, 7> heroes{};
    uint16_t warriorCount = 0, workerCount = 0, specialUnitCount = 0;
    uint16_t warriorQueue = 0, workerQueue = 0, warriorLimit = 0, workerLimit = 0;
    uint8_t flags = 0, team = 0, teamPosition = 0, color = 0, fraction = 0;
    uint32_t titanActive = 0, gameOver = 0, gameWon = 0, partyFollow = 0;
    std::vector<std::pair<uint16_t, std::vector<uint32_t>>> buildings;
    std::vector<uint32_t> upgrades;
    std::vector<std::pair<uint32_t, uint32_t>> unitUpgrades;
    uint8_t rpgValue = 0;
    uint16_t rpgLevel = 0;
    uint8_t playerVersion = 1;
    int32_t wasd = 0;

    // The whole record, category first; version 7 and 8 leave out the special unit count.
    std::string Write(uint8_t version = 9) const;
};

// The save-game player of the record, read through the entity factory (which registers it).
CGdPlayerBase* ReadSavedPlayer(const TestPlayerRecord& record);

// Unit upgrades 30 and 31 of unit type 8 (to 18 and 28): the database pairs them.
std::vector<FmtResChunk> PlayerUpgradeTables();

// A player's map record: category 7 and the entity part without aspects.
std::string MapPlayerRecord();

// The system's factories with the RPG double (unless told otherwise), the rules and the buildings double.
class PlayerWorld : public TagWorld {
public:
    explicit PlayerWorld(bool readRPG = true);
    ~PlayerWorld();
    PlayerWorld(const PlayerWorld&) = delete;
    PlayerWorld& operator=(const PlayerWorld&) = delete;

    CGdPlayer* ReadPlayer(const TestPlayerRecord& record, uint8_t version = 9);
    CGdPlayer* ReadMapPlayer();

    TestRPGReader rpg;
    TestAiRules ai;
    TestPlayerBuildings buildings;
};
