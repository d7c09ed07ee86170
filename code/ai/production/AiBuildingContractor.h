#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "AiBuildPlan.h"
#include "GdEntityRef.h"

class CAiBlackboard;
class CAiClan;
class CAiTechTreeBase;
class CAiTechTreeData;
class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdBuilding;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CResCostList;

// One clan's builder of one kind of building: its tech tree, counters of what was built and planned, the
// planning checks and a decision that proposes the next construction or upgrade. Owned by the clan's
// building production, which routes each building type to one contractor and calls the bookkeeping.
// The counters never go below 0. Records are written and read in save games (mode 2) only; the clan
// reference is not part of the record and is given to the load constructors. Main thread only.
class CAiBuildingContractor {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr int kSaveGameMode = 2;
    // A type whose construction was attempted fewer steps ago is not planned again.
    static constexpr uint32_t kRetrySteps = 3000;
    // Answers of CanPlan.
    enum ECanPlan : uint32_t {
        CAN_PLAN = 1,
        CAN_PLAN_REQUIREMENTS = 2,
        CAN_PLAN_GOODS = 3,
        CAN_PLAN_TOO_RECENT = 4,
    };

    // An empty name, zero counters and no tree.
    explicit CAiBuildingContractor(const CGdEntityRef& clan);
    // The base record in save-game mode: version 2 (the counters), version 1 (the counters and a flat
    // tree), any other version nothing more; other modes read nothing. The name stays empty. Throws the
    // stream's error on short data.
    CAiBuildingContractor(const CGdEntityRef& clan, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    virtual ~CAiBuildingContractor();
    CAiBuildingContractor(const CAiBuildingContractor&) = delete;
    CAiBuildingContractor& operator=(const CAiBuildingContractor&) = delete;

    virtual void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const;
    virtual void Dump(CBaseStreamTextOutput& out) const;
    // A building of the tree, or an upgrade of a lost building, is gone (built: it was finished).
    virtual void OnBuildingLost(uint32_t id, uint32_t upgrade, bool built);
    virtual CAiBuildPlan Decide();
    virtual void EnableAll();
    // Opens a held-back entry (the script's AiAddToTechtree); null when the tree lacks the key.
    virtual CAiTechTreeData* OpenEntry(uint32_t id, uint32_t upgrade);
    virtual void Rebuild() {}

    void Crc(CBaseStreamOutput& checksum) const;

    // --- bookkeeping; each returns the tree entry, or null (and changes nothing) without one ---
    CAiTechTreeData* OnConstructionStarted(uint32_t id, uint32_t upgrade);
    CAiTechTreeData* OnConstructionDropped(uint32_t id, uint32_t upgrade);
    CAiTechTreeData* OnConstructionFinished(const CGdBuilding& building);
    // A building or upgrade of the tree became the clan's: one that was not planned counts as built at
    // once; a planned building ends a construction attempt and books its costs.
    CAiTechTreeData* OnJoined(uint32_t id, uint32_t upgrade);
    bool HasEntry(uint32_t id, uint32_t upgrade) const;
    uint32_t GetNumber(uint32_t id, uint32_t upgrade) const;
    uint32_t GetInBuild(uint32_t id, uint32_t upgrade) const;

    // --- planning ---
    // ECanPlan. Erases a construction record that is old enough.
    uint32_t CanPlan(uint32_t buildingType);
    // {2, type, 0, 1} when the tree holds the type active and CanPlan allows it; else the zero plan.
    CAiBuildPlan PlanConstruction(uint32_t buildingType);
    // {3, upgrade, building, 1} for the first standing building (ascending id) of the upgrade's type that is
    // idle, lacks the upgrade and can take it, when the upgrade's goods are available; else the zero plan.
    CAiBuildPlan PlanUpgrade(uint32_t upgradeId);

    // A good may be spent on a plan: no shortage is noted for it, or the clan's free amount (its stock less
    // what is reserved, which may be negative) is at least 1.
    static bool IsGoodAvailable(int32_t shortageCheck, int32_t freeAmount);

    const std::string& GetName() const { return m_Name; }
    uint32_t GetNumberOfBuildings() const { return m_NumberOfBuildings; }
    uint32_t GetPlanned() const { return m_Planned; }
    uint32_t GetConstructsBuilt() const { return m_ConstructsBuilt; }
    const CGdEntityRef& GetClanRef() const { return m_Clan; }
    CAiTechTreeBase* GetTree() const { return m_Tree.get(); }

protected:
    // The clan entity; null when the reference names none.
    CAiClan* GetClan() const;
    // The clan's blackboard; null without a clan or blackboard.
    CAiBlackboard* GetBlackboard() const;
    // Costs summed per good.
    static std::map<uint32_t, uint32_t> SumCosts(const CResCostList& costs);
    // Every good of the sum is available to the clan.
    bool AreGoodsAvailable(const std::map<uint32_t, uint32_t>& costs) const;
    // The record of a contractor with a flat tree, behind the base record: version 2 and the tree.
    void SaveFlatTree(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const;
    // Reads the version byte; with version 2 and no tree yet, a flat tree is made and read.
    void LoadFlatTree(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    static void Lower(uint32_t& counter) {
        if (counter > 0) --counter;
    }

    std::string m_Name;
    uint32_t m_NumberOfBuildings = 0;
    uint32_t m_Planned = 0;
    uint32_t m_ConstructsBuilt = 0;
    CGdEntityRef m_Clan;
    std::unique_ptr<CAiTechTreeBase> m_Tree;
};
