#pragma once

#include <cstdint>

#include "AiBuildPlan.h"
#include "AiDefenseBuilding.h"
#include "AiMilitaryBuilding.h"
#include "AiProductionBase.h"
#include "AiResourceBuilding.h"

class CAiTechTreeData;

// Decides a clan's next construction, building upgrade or unit-upgrade research: owns the resource, military
// and defense contractors, fills their trees from the database when made new, routes every building event to
// the contractor of the building's type and arbitrates among the three proposals. Main thread only.
class CAiBuildingProduction : public CAiProductionBase {
public:
    // Blackboard flag raised once the military contractor has built more than kMilitaryBuiltForFlag.
    static constexpr int32_t kMilitaryBuiltFlag = 3;
    static constexpr uint32_t kMilitaryBuiltForFlag = 4;
    static constexpr uint32_t kMinDefenseThreshold = 40;
    // A clan parameter ConstructionOffensive of this value never takes a defense plan.
    static constexpr int32_t kNoDefenseOffensive = 100;
    static constexpr uint32_t kDefenseBuildingsBeyondZones = 10;

    // The contractors made new and their trees filled from the database (the race's allowed RTS buildings,
    // less the clan's configured exclusions).
    explicit CAiBuildingProduction(const CGdEntityRef& clan);
    // The base record, then the resource, military and defense contractors' records; no tree filling.
    CAiBuildingProduction(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                          CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void OnBuildingAdded(CGdBuilding& building) override;
    void OnBuildingRemoved(CGdBuilding& building) override;
    void OnUpgradeDone(uint32_t upgradeId) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // The arbitration; writes the order.
    void Decide() override;

    // What the arbitration weighs once the main building is not missing.
    struct SArbitration {
        CAiBuildPlan Military, Resource, Defense;
        // The resource kind of Resource.Id (0 for the population building or an upgrade).
        uint32_t ResourceKind = 0;
        // Of the resource tree's entry (Resource.Id, 0).
        uint32_t ResourceNumber = 0, ResourceInBuild = 0;
        uint32_t ResourceBuildings = 0;
        uint32_t PopulationBuildings = 0;
        uint16_t Workers = 0;
        size_t PossibleUnits = 0;
        bool Pending = false;
        // The clan's buildings of type Defense.Id, and its defense zones.
        size_t DefenseBuildings = 0, DefenseZones = 0;
        // The military contractor's buildings and planned ones.
        uint32_t MilitaryCount = 0;
        int32_t GameMode = 1;
        uint32_t Draw = 0;
        // Clan parameter ConstructionOffensive; negative when not configured.
        int32_t Offensive = -1;
    };
    struct SChoice {
        CAiBuildPlan Plan;
        uint32_t Rank = 0;  // 0: no order written
    };
    static SChoice Arbitrate(const SArbitration& a);

    // --- the construction chief's bookkeeping, routed by building type ---
    void OnConstructionStarted(const CAiBuildPlan& plan);
    void OnConstructionDropped(uint32_t buildingType);
    void OnConstructionFinished(const CGdBuilding& building);
    bool HasTreeEntry(uint32_t buildingType) const;
    uint32_t GetInBuild(const CAiBuildPlan& plan) const;
    // A building type, or (upgrade 1) a building upgrade, routed by its building's type.
    void OnJoined(uint32_t id, uint32_t upgrade);

    // --- the clan's script actions ---
    void FullTechTree();
    // Opens a held-back entry; an upgrade goes to the contractor of its building. Null without the entry.
    CAiTechTreeData* AddToTechTree(uint32_t id, uint32_t upgrade);

    // The contractor a building type belongs to.
    CAiBuildingContractor& ContractorOf(uint32_t buildingType);
    const CAiBuildingContractor& ContractorOf(uint32_t buildingType) const;
    CAiResourceBuilding& GetResource() { return m_Resource; }
    CAiMilitaryBuilding& GetMilitary() { return m_Military; }
    CAiDefenseBuilding& GetDefense() { return m_Defense; }
    const CAiResourceBuilding& GetResource() const { return m_Resource; }
    const CAiMilitaryBuilding& GetMilitary() const { return m_Military; }
    const CAiDefenseBuilding& GetDefense() const { return m_Defense; }

private:
    void FillTrees();
    // The building type of a plan: the plan's Id, or for an upgrade plan the type of its building (0 when
    // gone).
    static uint32_t TypeOfPlan(const CAiBuildPlan& plan);
    // The building type an id stands for: itself, or for an upgrade its building's type (0 when unknown).
    static uint32_t TypeOf(uint32_t id, uint32_t upgrade);
    void Write(const CAiBuildPlan& plan, uint32_t rank) { SetOrder(plan.Kind, plan.Id, plan.Entity, rank); }

    CAiResourceBuilding m_Resource;
    CAiMilitaryBuilding m_Military;
    CAiDefenseBuilding m_Defense;
};
