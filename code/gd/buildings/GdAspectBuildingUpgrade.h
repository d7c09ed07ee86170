#pragma once

#include <cstdint>
#include <map>

#include "GdAspect.h"
#include "GdBuildingListener.h"
#include "GdListenerList.h"

class CGdAspectBuildingUpgrade;
class CGdBuilding;
class CGdPlayerBase;
class CResCostList;

// Told of a building's research (the building's visual node, computer clans, the editor).
class CGdAspectBuildingUpgradeListener : public CGdListenerSink {
public:
    virtual ~CGdAspectBuildingUpgradeListener() = default;
    virtual void OnUpgradeStarted(CGdAspectBuildingUpgrade* /*aspect*/, uint32_t /*upgradeId*/) {}
    virtual void OnUpgradeFinished(CGdAspectBuildingUpgrade* /*aspect*/) {}
    virtual void OnUpgradeCancelled(CGdAspectBuildingUpgrade* /*aspect*/) {}
    virtual void OnUpgradeRemoved(CGdAspectBuildingUpgrade* /*aspect*/, uint32_t /*upgradeId*/) {}
};

// The building upgrades of an RTS building (aspect type 18): each running (2) or finished (1), and the one
// being researched. A finished upgrade belongs to the player, raises its warrior limit and strengthens the
// building. While a research runs the building's production is paused and the aspect listens to the
// building, which cancels the research when it stops its work or is destroyed. Save games only; owned by
// its building, listeners not owned. Single-threaded.
class CGdAspectBuildingUpgrade : public CGdAspect, public CGdBuildingListener {
public:
    static constexpr uint8_t kSaveVersion = 1;
    static constexpr uint32_t kResearchKey = 18;
    enum EStatus : int32_t {
        STATUS_FINISHED = 1,
        STATUS_RUNNING = 2,
    };

    CGdAspectBuildingUpgrade(CGdEntity& building, uint32_t playerId);
    // Outside mode 1: version 1, the fields, the upgrades, the listener links and the building link. Throws
    // std::runtime_error "CGdAspectBuildingUpgrade::CGdAspectBuildingUpgrade: save, unhandled version!
    // (Version: v / Current: 1\n" on another version, the stream's errors on short data.
    CGdAspectBuildingUpgrade(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Takes the finished upgrades off the player.
    ~CGdAspectBuildingUpgrade() override;

    // The research ends: the upgrade is finished and applied, production resumes. Returns 1.
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // The building stops its work or is destroyed: the research is cancelled.
    void OnDestruction(CGdBuilding* building, uint32_t delay) override;
    void OnBuildingDestroyed(CGdBuilding* building) override;

    bool CanUpgrade(uint32_t id);
    // In the editor adds the upgrade finished for free; in a game checks, pays and researches it (at once when
    // its research time is under one step). False when refused.
    bool DoCmdBuildingUpgrade(uint32_t id);
    bool HasUpgrade(uint32_t id) const { return m_Upgrades.count(id) != 0; }
    int32_t GetUpgradeState(uint32_t id) const;
    void RemoveUpgrade(uint32_t id);
    // The building's upgrades given when it is built (or read from a map): finished and applied.
    void AddFinishedUpgrade(uint32_t id, CGdBuilding& building);
    void SetPlayer(uint32_t playerId);
    void CancelRunningUpgrade();

    uint32_t GetPlayer() const { return m_Player; }
    uint32_t GetRunningUpgrader() const { return m_RunningUpgrader; }
    uint32_t GetStartStep() const { return m_StartStep; }
    uint32_t GetEndStep() const { return m_EndStep; }
    const std::map<uint32_t, int32_t>& GetUpgrades() const { return m_Upgrades; }

    void AddListener(CGdAspectBuildingUpgradeListener* listener, const char* description) {
        m_Listeners.Add(listener, description);
    }
    void RemoveListener(CGdAspectBuildingUpgradeListener* listener) { m_Listeners.Remove(listener); }
    const CGdListenerList<CGdAspectBuildingUpgradeListener>& GetListeners() const { return m_Listeners; }

    // Research time in steps: milliseconds × 10 / 1000.
    static uint32_t StepsOf(uint32_t milliseconds) { return milliseconds * 10 / 1000; }
    // Refunds what is left of a cancelled research: per cost trunc(amount × keep × 0.1) × 10 with keep the
    // share of the research still to do. A research whose span is 0, or a step outside it, refunds nothing.
    static void RefundRest(CGdPlayerBase& player, const CResCostList& costs, uint32_t startStep, uint32_t endStep,
                           uint32_t step);
    // The process-wide counter of upgrade 65 (starts at -1, never reset with a map); figure deaths of unit
    // type 196 lower it by 2.
    static int32_t& SpecialUpgradeCounter();
    // Sets Paused of the building's production aspect, when it has one.
    static void PauseProduction(CGdEntity* building, int32_t paused);

private:
    CGdBuilding* GetBuilding() const;
    CGdPlayerBase* GetOwnerPlayer() const;
    void ApplyUpgrade(CGdBuilding& building, uint32_t id);
    void ApplyToPlayer(uint32_t playerId);
    void RemoveFromPlayer(uint32_t playerId);
    void StopListeningToBuilding();

    uint32_t m_Player = 0;
    uint32_t m_RunningUpgrader = 0;
    uint32_t m_StartStep = 0;
    uint32_t m_EndStep = 0;
    std::map<uint32_t, int32_t> m_Upgrades;
    CGdListenerList<CGdAspectBuildingUpgradeListener> m_Listeners;
};
