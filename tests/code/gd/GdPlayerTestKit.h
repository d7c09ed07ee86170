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
#include "TestResDatabaseFixture.h"

// A small fixed RPG record: version 6, the player value byte, the avatar level (u16).
class TestRPGData : public CRPGData {
public:
    static constexpr uint8_t kVersion = 6;
    explicit TestRPGData(CBaseStreamInput& in) {
        uint8_t version = 0;
        in >> version;
        if (version != kVersion) throw std::runtime_error("TestRPGData: wrong version");
        in >> value >> level;
    }
    void Save(CBaseStreamOutput& out) const override { out << kVersion << value << level; }
    void Crc(CBaseStreamOutput& checksum) const override { checksum << value << level; }
    void DebugDump(CBaseStreamTextOutput& out) const override {
        out << "RPG: " << unsigned(value) << ", " << unsigned(level) << "\n";
    }
    void AddListener(CRPGDataListener* listener, const char*) override { listeners.insert(listener); }
    void RemoveListener(CRPGDataListener* listener) override { listeners.erase(listener); }
    uint16_t GetAvatarLevel() const override { return level; }
    uint8_t GetPlayerValue() const override { return value; }
    bool GetCharacterStats(uint8_t position, SGdCharacterStats& out) const override {
        auto it = stats.find(position);
        if (it == stats.end()) return false;
        out = it->second;
        return true;
    }
    bool IsPositionFlagged(uint8_t position) const override { return flagged.count(position) != 0; }
    std::vector<uint32_t> GetSpellBook(uint8_t position) const override {
        auto it = spellBooks.find(position);
        return it == spellBooks.end() ? std::vector<uint32_t>{} : it->second;
    }
    uint32_t GetAvatarUnit() const override { return avatarUnit; }
    bool IsAvatarFemale() const override { return female; }
    bool EndsGameOnAvatarDeath() const override { return endsGame; }
    uint32_t GetHeroUnit(uint16_t) const override { return heroUnit; }
    std::string GetHeroName(uint16_t position) const override { return "Hero" + std::to_string(position); }
    void SetAvatarSpell(uint32_t spellId, uint32_t recastEnd) override { bookLog.push_back({0, spellId, recastEnd}); }
    void SetHeroSpell(uint16_t heroPosition, uint32_t spellId, uint32_t recastEnd) override {
        bookLog.push_back({uint32_t(heroPosition + 1), spellId, recastEnd});
    }

    uint8_t value = 0;
    uint16_t level = 0;
    std::set<CRPGDataListener*> listeners;
    std::map<uint8_t, SGdCharacterStats> stats;
    std::set<uint8_t> flagged;
    std::map<uint8_t, std::vector<uint32_t>> spellBooks;
    uint32_t avatarUnit = 0;
    bool female = false;
    uint32_t heroUnit = 0;
    bool endsGame = false;
    // (position, spell, end step) of each spell-book entry written.
    std::vector<std::array<uint32_t, 3>> bookLog;
};

class TestRPGReader : public IGdRPGDataReader {
public:
    std::unique_ptr<CRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<TestRPGData>(in);
    }
};

class TestAiRules : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t race) const override {
        auto it = mainBuilding.find(race);
        return it == mainBuilding.end() ? 0 : it->second;
    }
    uint32_t AiResourceKindOfBuilding(uint16_t buildingType, uint32_t race) const override {
        auto it = resourceGood.find({buildingType, race});
        return it == resourceGood.end() ? 0 : it->second;
    }
    std::map<uint32_t, uint16_t> mainBuilding;                       // race → type
    std::map<std::pair<uint16_t, uint32_t>, uint32_t> resourceGood;  // (type, race) → good
};

// Buildings are test entities of category 2 whose flags and upgrades the test sets by id.
class TestPlayerBuildings : public IGdPlayerBuildings {
public:
    uint32_t GetBuildingFlags(const CGdEntity& building) const override {
        auto it = flags.find(building.GetID());
        return it == flags.end() ? 0 : it->second;
    }
    bool ProvidesBuildingUpgrade(const CGdEntity& building, uint32_t upgradeId) const override {
        return provides.count({building.GetID(), upgradeId}) != 0;
    }
    void CancelOrdersNeedingBuilding(CGdEntity& building, uint16_t buildingType) override {
        log.push_back("building " + std::to_string(building.GetID()) + " " + std::to_string(buildingType));
    }
    void CancelOrdersNeedingUpgrade(CGdEntity& building, uint32_t upgradeId) override {
        log.push_back("upgrade " + std::to_string(building.GetID()) + " " + std::to_string(upgradeId));
    }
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
    std::string Write(uint8_t version = 9) const {
        FmtBlobWriter w;
        // Entity part: version 2, id, no abilities, no spell links, no events, no aspects.
        w.U32(CGdEntity::CATEGORY_PLAYER).U32(0).U8(2).U32(id).U16(0).U16(0).U8(1).U16(0).U16(0);
        w.U8(version);
        if (version < 7 || version > 9) return w.Data();
        w.U32(started).U32(globalPlayer).U8(type).U8(state);
        w.U16(uint16_t(goods.size()));
        for (const Good& g : goods) w.U8(g.good).U32(g.amount).U8(g.status);
        auto slot = [&w](const Slot& s) {
            for (uint32_t v : s) w.U32(v);
        };
        slot(avatar);
        for (const Slot& hero : heroes) slot(hero);
        w.U16(warriorCount).U16(workerCount);
        if (version == 9) w.U16(specialUnitCount);
        w.U16(warriorQueue).U16(workerQueue).U16(warriorLimit).U16(workerLimit);
        w.U8(flags).U8(team).U8(teamPosition).U8(color).U8(fraction);
        w.U32(titanActive).U32(gameOver).U32(gameWon).U32(partyFollow);
        w.U16(uint16_t(buildings.size()));
        for (const auto& [type16, ids] : buildings) {
            w.U16(type16).U16(uint16_t(ids.size()));
            for (uint32_t b : ids) w.U32(b);
        }
        w.U16(uint16_t(upgrades.size()));
        for (uint32_t u : upgrades) w.U32(u);
        w.U16(uint16_t(unitUpgrades.size()));
        for (const auto& [u, done] : unitUpgrades) w.U32(u).U32(done);
        w.U8(TestRPGData::kVersion).U8(rpgValue).U16(rpgLevel);
        w.U8(playerVersion);
        if (playerVersion == 1) w.I32(wasd);
        return w.Data();
    }
};

// The save-game player of the record, read through the entity factory (which registers it).
inline CGdPlayerBase* ReadSavedPlayer(const TestPlayerRecord& record) {
    const std::string bytes = record.Write();
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return dynamic_cast<CGdPlayerBase*>(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false));
}

// Unit upgrades 30 and 31 of unit type 8 (to 18 and 28): the database pairs them.
inline std::vector<FmtResChunk> PlayerUpgradeTables() {
    FmtUnitUpgrade a;
    a.id = 30;
    a.unit = 8;
    a.targetUnit = 18;
    FmtUnitUpgrade b = a;
    b.id = 31;
    b.targetUnit = 28;
    return {ResChunk(9054, 1, {FmtBlob(a), FmtBlob(b)})};
}

// A player's map record: category 7 and the entity part without aspects.
inline std::string MapPlayerRecord() {
    FmtBlobWriter w;
    w.U32(CGdEntity::CATEGORY_PLAYER).U32(0).U8(2).U16(0);
    return w.Data();
}

// The system's factories with the RPG double (unless told otherwise), the rules and the buildings double.
class PlayerWorld : public TagWorld {
public:
    explicit PlayerWorld(bool readRPG = true) {
        if (readRPG) IGdRPGDataReader::Set(&rpg);
        IGdAiRules::Set(&ai);
        IGdPlayerBuildings::Set(&buildings);
    }
    ~PlayerWorld() {
        Admin().Clear();
        IGdRPGDataReader::Set(nullptr);
        IGdAiRules::Set(nullptr);
        IGdPlayerBuildings::Set(nullptr);
    }
    PlayerWorld(const PlayerWorld&) = delete;
    PlayerWorld& operator=(const PlayerWorld&) = delete;

    CGdPlayer* ReadPlayer(const TestPlayerRecord& record, uint8_t version = 9) {
        return Read<CGdPlayer>(record.Write(version), 2);
    }
    CGdPlayer* ReadMapPlayer() { return Read<CGdPlayer>(MapPlayerRecord(), 1); }

    TestRPGReader rpg;
    TestAiRules ai;
    TestPlayerBuildings buildings;
};
