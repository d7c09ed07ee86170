#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "AiProductionBase.h"

// Decides which unit a clan orders next: workers while it has too few, else the unit whose share among the
// clan's units lags most behind the share its race's unit list asks for, weighed by the blackboard's flags;
// a titan whose goods are at hand outranks all. In game mode 3 it also spawns the heroes or the avatar.
// Keeps the clan's unit counts per type from the figure events and the units ordered and not yet born.
// Main thread only.
class CAiUnitProduction : public CAiProductionBase {
public:
    static constexpr uint8_t kVersion = 2;
    struct Entry {
        uint32_t Weight = 0;
        uint32_t Count = 0;
        bool operator==(const Entry&) const = default;
    };
    // A producing building with this many queued units ends the choice.
    static constexpr size_t kQueueLimit = 11;
    static constexpr float kNoScore = -65535.0f;
    static constexpr float kTitanScore = 1000000.0f;
    enum EFlag : int32_t { FLAG_ORDER_UNITS = 3, FLAG_FEW_WORKERS = 2, FLAG_ANTI = 8, FLAG_AIRBORN = 7 };

    // Reads the race's unit list and has the blackboard work out the possible units.
    explicit CAiUnitProduction(const CGdEntityRef& clan);
    // The base record, then in save games version 2 (the unit list, the pending units, the titan flag) or 1
    // (a list read and dropped, then as 2); any other version nothing more. The unit list file is not read.
    // Throws the stream's error on short data.
    CAiUnitProduction(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                      CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void OnFigureAdded(CGdFigure& figure) override;
    bool OnFigureRemoved(CGdFigure& figure) override;
    void OnBuildingAdded(CGdBuilding& building) override;
    void OnBuildingRemoved(CGdBuilding& building) override;
    void OnUpgradeDone(uint32_t upgradeId) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Decide() override;

    // The unit list file of the race ("addon2\data\AI\DemonicUnits.xml", "addon1\data\AI\ZirazodUnits.xml",
    // else "base\data\AI\<Race>Units.xml"); empty for a race without a name.
    static std::string UnitListPath(uint32_t race);
    // True when a list was read (it replaces the old one); a missing or broken file leaves the list.
    bool LoadUnitList();
    // The list of the file: every child element of the first "List" element (depth first) with its "Weight"
    // and "Id"; id 0, the races' workers and weight 0 left out, a later id replacing an earlier one. False,
    // and the list untouched, when the file is missing or does not parse.
    static bool ReadUnitList(const std::string& path, std::map<uint32_t, Entry>& list);
    bool HasEnoughWorkers() const;
    // 2 many workers wanted, 1 some, 0 none.
    uint32_t GetWorkerNeed() const;
    void OrderWorker(uint32_t rank, uint32_t unitType);
    void OnUnitOrdered(uint32_t unitType) { ++m_Pending[unitType]; }
    // Per good the summed costs of every unit the clan can produce now.
    std::map<uint32_t, uint32_t> GetUnitGoodsDemand() const;

    // The score of a unit's share: 100 × weight / total weight less 100 × (count + pending) / total units; 0
    // without units. Float arithmetic, as the checksums expect.
    static float ShareScore(uint32_t weight, uint32_t totalWeight, uint32_t units, uint32_t totalUnits);
    // The score after the unit's roles and the blackboard's anti (8) and airborne (7) flags.
    static float RoleScore(float score, int32_t roles, bool anti, bool airborn);
    // A titan lacks a good it needs `amount` of when less is free and the base's resources of the good are
    // unknown or their half with what is free falls short.
    static bool IsGoodLacking(uint32_t amount, uint32_t free, const int32_t* baseAmount);

    uint32_t GetTitanFlag() const { return m_TitanFlag; }
    void SetTitanFlag(uint32_t flag) { m_TitanFlag = flag; }
    const std::map<uint32_t, Entry>& GetUnitList() const { return m_UnitList; }
    std::map<uint32_t, Entry>& UnitList() { return m_UnitList; }
    const std::map<uint32_t, uint32_t>& GetPending() const { return m_Pending; }

private:
    uint32_t Workers() const;
    void UpdatePossibleUnits() const;
    void SpawnHeroes();
    // Some good of the titan's costs is lacking.
    bool TitanLacksGoods(uint32_t unitType) const;
    void ChooseUnit();

    uint32_t m_TitanFlag = 0;
    std::map<uint32_t, Entry> m_UnitList;
    std::map<uint32_t, uint32_t> m_Pending;
};
