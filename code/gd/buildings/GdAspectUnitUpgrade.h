#pragma once

#include <cstdint>

#include "GdAspect.h"
#include "GdBuildingListener.h"

class CGdBuilding;
class CGdPlayerBase;
class CResCostList;
class CResUnitUpgrade;

// The one unit upgrade being researched in an RTS building (aspect type 27). While it runs the building's
// production is paused and the aspect listens to the building, which cancels it when it stops its work or is
// destroyed; a finished unit upgrade is recorded with the player. Save games only; owned by its building.
class CGdAspectUnitUpgrade : public CGdAspect, public CGdBuildingListener {
public:
    static constexpr uint8_t kSaveVersion = 1;
    static constexpr uint32_t kResearchKey = 84;

    CGdAspectUnitUpgrade(CGdEntity& building, uint32_t playerId);
    // Outside mode 1: version 1, the four fields and the building link. Throws std::runtime_error
    // "CGdAspectUnitUpgrade::CGdAspectUnitUpgrade: save, unhandled version! (Version: v / Current: 1\n" on
    // another version, the stream's errors on short data.
    CGdAspectUnitUpgrade(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // A research still running is taken off the player.
    ~CGdAspectUnitUpgrade() override;

    // The research ends: the player finishes the upgrade, production resumes. Returns 1.
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    void OnDestruction(CGdBuilding* building, uint32_t delay) override;
    void OnBuildingDestroyed(CGdBuilding* building) override;

    // Starts the research (the command checked it before): the player knows the upgrade as started and pays
    // the price, which is lower once the partner upgrade is known. Under one step it finishes at once. False
    // without a player.
    bool DoCmdBuildingUpgrade(uint32_t id);
    // Cancels the research with a partial refund.
    void CancelUpgrade();
    void SetPlayer(uint32_t playerId) { m_Player = playerId; }

    uint32_t GetPlayer() const { return m_Player; }
    uint32_t GetRunningUpgrader() const { return m_RunningUpgrader; }
    uint32_t GetStartStep() const { return m_StartStep; }
    uint32_t GetEndStep() const { return m_EndStep; }

private:
    CGdBuilding* GetBuilding() const;
    CGdPlayerBase* GetOwnerPlayer() const;
    const CResCostList& PriceFor(const CGdPlayerBase& player, const CResUnitUpgrade& record) const;
    void Finish();

    uint32_t m_Player = 0;
    uint32_t m_RunningUpgrader = 0;
    uint32_t m_StartStep = 0;
    uint32_t m_EndStep = 0;
};
