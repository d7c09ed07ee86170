#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AiEntityRefLess.h"
#include "GdEntityRef.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdObjectResource;
class CGdPlayerBase;

// The race's name as the AI's data files spell it ("Realm", "Clan", ...); empty for an unknown race.
std::string AiRaceName(uint32_t race);

// Adds the costs of a database record to the map, amount by good: kind 1 an RTS unit, 2 an RTS building, 3 a
// building upgrade, 4 a unit upgrade; other kinds and records the database lacks add nothing.
void AiAddCosts(uint32_t id, uint32_t kind, std::map<int32_t, int32_t>& goods);

// A clan's shared scratch memory: the junction flags its event handlers raise and the chiefs read, the goods
// books, the places to attack, the units it can produce now, its friends and what lies near its base. Owned
// by the clan; main thread only. Saved in save games only.
class CAiBlackboard {
public:
    using IntMap = std::map<int32_t, int32_t>;
    struct ShortageState {
        int32_t State = 0;
        uint32_t Step = 0;
    };
    struct ResourceBuildingRecord {
        std::vector<uint32_t> Groups;
        std::vector<uint32_t> Resources;
    };
    struct PossibleUnit {
        uint32_t Building = 0;
        uint16_t BuildingType = 0;
    };

    static constexpr uint8_t kVersion = 5;
    // A shortage in state 2 is over this many steps after it began.
    static constexpr uint32_t kShortageSteps = 600;
    static constexpr uint32_t kAvailableAgainSteps = 1200;

    // Defaults of the race (InitDefaults), no record read.
    CAiBlackboard(const CGdEntityRef& clan, uint32_t race);
    // As above, then the record is read. Versions 2 to 5 are read; any other reads nothing after its version
    // byte. Throws the stream's error on short data.
    CAiBlackboard(CBaseStreamInput& in, const CGdEntityRef& clan, uint32_t race);

    void Save(CBaseStreamOutput& out) const;
    void Crc(CBaseStreamOutput& checksum) const;
    void Dump(CBaseStreamTextOutput& out) const;

    // The junction's value; a flag never set is created with 0.
    int32_t TestFlag(int32_t flag);
    void SetFlag(int32_t flag, int32_t value) { m_Junctions[flag] = value; }

    void AddGoodsUsedUnits(const IntMap& goods);
    void AddGoodsUsedBuilding(const IntMap& goods);
    // 1 when the good is not short (a state 2 older than kShortageSteps is dropped on the way), else 0.
    int32_t CheckGoodShortage(int32_t good);
    int32_t CheckGoodShortage(int32_t good, uint32_t now);
    // 1 without a shortage state, 0 in state 1; in state 2 0 for kAvailableAgainSteps after its step, then 1
    // (the entry erased when `erase`); 1 for any other state.
    int32_t IsGoodAvailable(int32_t good, bool erase, uint32_t now);

    // Recounts the resource objects near the clan's main buildings (50.0) and its resource buildings (20.0),
    // each object once, by kind; only kinds among the good ranks count.
    void Update();
    // The units the clan can produce now, each with the first finished building that offers it.
    void UpdatePossibleUnits();
    // Records the usable resources near a live building (50.0 and any kind for a main building, else 20.0
    // and the building's resource kind); 0 when the id names no live building.
    int32_t ScanResourcesNearBuilding(uint32_t buildingId);
    // Not inside a no-build area in game mode 1, and more than 9 left.
    static bool IsResourceUsable(const CGdObjectResource& resource);

    bool IsResourceBuilding(uint16_t buildingType) const;
    bool IsDefenseBuilding(uint16_t buildingType) const;

    // Members the clan, the chiefs and the activities keep up to date.
    int32_t TryToBuild = 0;
    uint32_t Starttime = 0;
    std::vector<std::pair<float, float>> AttackThere;
    IntMap GoodsDemand;
    IntMap ConstructionRecords;
    std::map<int32_t, ShortageState> GoodsShortage;
    std::map<uint32_t, ResourceBuildingRecord> ResourceBuildings;
    std::set<CGdEntityRef, AiEntityRefLess> Friends;
    std::map<int32_t, PossibleUnit> PossibleUnits;
    IntMap BaseResourceCounts;
    IntMap BaseResourceAmounts;

    const IntMap& GetJunctions() const { return m_Junctions; }
    const IntMap& GetRelativeNumberGroups() const { return m_RelativeNumberGroups; }
    const IntMap& GetRanksGood() const { return m_RanksGood; }
    const IntMap& GetGoodsUsedUnits() const { return m_GoodsUsedUnits; }
    const IntMap& GetGoodsUsedBuilding() const { return m_GoodsUsedBuilding; }
    const CGdEntityRef& GetClan() const { return m_Clan; }
    uint32_t GetRace() const { return m_Race; }

private:
    void InitDefaults(uint32_t race);
    CGdPlayerBase* GetClanPlayer() const;
    bool IsRankedGood(int32_t good) const;
    void Load(CBaseStreamInput& in);

    IntMap m_RelativeNumberGroups;
    IntMap m_RanksGood;
    IntMap m_GoodsUsedUnits;
    IntMap m_GoodsUsedBuilding;
    IntMap m_Junctions;
    CGdEntityRef m_Clan;
    uint32_t m_Race = 0;
};
