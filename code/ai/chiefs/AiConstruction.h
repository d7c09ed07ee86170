#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "AiBuildPlan.h"
#include "AiBuildingProduction.h"
#include "AiChiefBase.h"
#include "AiUnitProduction.h"

class CAiActivity;
class CAiBlackboard;
class CResCostList;

// The construction chief, a clan's economic decision maker. Each clan tick it keeps the gathering groups at
// the right number per good, lets its building and unit productions decide, chooses which pending order to
// carry out and carries it out: units queued in production buildings, building upgrades, unit-upgrade
// research and constructions handed to groups as construct activities. The goods of a started construction
// stay reserved until the clan spends them or the construction is given up; damaged buildings get repair
// groups (at most three). Main thread only.
class CAiConstruction : public CAiChiefBase {
public:
    static constexpr uint8_t kConstructionVersion = 1;
    static constexpr const char* kGroupLabel = "AiConstruction";
    static constexpr uint32_t kGoodCount = 6;
    using GoodsArray = std::array<uint32_t, kGoodCount>;
    using Costs = std::vector<std::pair<uint32_t, uint32_t>>;
    // Constructions under way at once (counted by the blackboard's TryToBuild); every chief sets it.
    static uint8_t BuildingsSimultanous;

    // Both productions made new (the trees filled, the unit list read); goods the map holds no deposit of
    // are noted short.
    explicit CAiConstruction(const CGdEntityRef& clan);
    // The chief base, both productions, then in save games version 1: the planned and reserved goods, the
    // gathering-group total and the groups per good; another version reads nothing more. Throws
    // std::runtime_error "CAiConstruction::CAiConstruction: savegame: goods count %u, expected 6" for a
    // goods array of another size (the record carries no length) and the stream's errors.
    CAiConstruction(const CGdEntityRef& clan, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CAiConstruction() override;

    // --- the chief's slots ---
    void OnGroupRemoved(CAiGroup* group) override;
    void OnGroupActivityChanged(CAiGroup* group, int32_t oldType, int32_t oldKey, int32_t newType,
                                int32_t newKey) override;
    int32_t Decide() override;
    void OnFigureAdded(CGdFigure* figure) override;
    void OnFigureRemoved(CGdFigure* figure) override;
    void OnBuildingAdded(CGdBuilding* building) override;
    void OnBuildingRemoved(CGdBuilding* building) override;
    void OnUpgradeDone(uint32_t upgrade) override;
    void OnBuildingDamaged(CGdBuilding* building) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Dump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // A placed building's payment (flag 1) frees its reservation, never below 0.
    int32_t OnGoodSpent(uint32_t good, uint32_t amount, uint32_t flag, uint32_t extra) override;
    void FullTechTree() override;
    void AddToTechTree(uint32_t id, uint32_t upgrade) override;
    // The contractors rebuild what an older save game lacks.
    void OnLoaded() override;
    void OnConstructionFinished(CGdBuilding* building) override;
    int32_t GetAvailableGood(uint32_t good) const override;

    // --- the decision's parts ---
    void ManageResourceGroups();
    std::map<int32_t, int32_t> ComputeGoodsDemand();
    int32_t ExecuteOrders();
    // The orders to carry out, in order; an order not chosen stays pending (step 9 clears the building's).
    std::vector<CAiProductionBase*> SelectOrders();
    int32_t ExecuteOrder(CAiProductionBase& order);
    int32_t TryConstruct(CAiProductionBase& order);
    int32_t AssignConstruction(const CAiBuildPlan& plan);
    std::unique_ptr<CAiActivity> StartConstruction(const CAiBuildPlan& plan);
    std::unique_ptr<CAiActivity> MakeConstructActivity(uint16_t buildingType);
    bool PlanCosts(uint32_t buildingType);
    // Stock less reservation (signed: a reservation above the stock leaves nothing) covers every amount.
    bool CanAfford(const Costs& costs) const;

    // The (good, amount) lists of the database records; empty for a record that is not there.
    static Costs BuildingCosts(uint32_t buildingType);
    static Costs UnitCosts(uint32_t unitType);
    static Costs UpgradeCosts(uint32_t upgrade);
    static Costs UnitUpgradeCosts(uint32_t upgrade);

    CAiBuildingProduction& GetBuildingProduction() { return m_BuildingProduction; }
    CAiUnitProduction& GetUnitProduction() { return m_UnitProduction; }
    const GoodsArray& GetReserved() const { return m_Reserved; }
    GoodsArray& Reserved() { return m_Reserved; }
    const GoodsArray& GetPlanned() const { return m_Planned; }
    const std::map<int32_t, uint32_t>& GetResGroups() const { return m_ResGroups; }
    uint32_t GetTotalResourceGroups() const { return m_TotalResourceGroups; }

private:
    // A building upgrade or research under way: the order is done and its costs are booked. Returns 1.
    int32_t UpgradeStarted(CAiBlackboard& board, uint32_t id, uint32_t kind);
    CAiGroup& MakeGroup(std::unique_ptr<CAiActivity> activity, int32_t groupType, uint32_t sizeGroup);
    // The clan's stock of the good; 0 without the clan or the good.
    uint32_t Stock(uint32_t good) const;
    // Counters never go below 0.
    void LowerResGroups(int32_t good);
    void RaiseResGroups(int32_t good);
    void Unreserve(uint32_t good, uint32_t amount);
    uint32_t ResGroupsOf(int32_t good) const;

    GoodsArray m_Reserved{};
    CAiBuildingProduction m_BuildingProduction;
    CAiUnitProduction m_UnitProduction;
    GoodsArray m_Planned{};
    std::map<int32_t, uint32_t> m_ResGroups;
    uint32_t m_TotalResourceGroups = 0;
};
