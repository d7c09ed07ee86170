#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GdJob.h"
#include "GdJobChain.h"
#include "GdWayPointManager.h"
#include "MatVector2.h"

// Walks its figure somewhere: to one point, along a list of points (walk mode 5: back and forth for ever,
// always walking), or after an entity that may move. Each destination gets a follower (ChooseFollower) and a
// CGdJobGoto; when that job ends the chain goes on: result 3 (no way for now) tries the same destination
// again, every other result but a stop takes the next one; an entity is followed until a walk starts out
// arrived or the entity is gone. Record: version 4 (reads 3, whose 4 extra bytes are dropped); another
// version throws std::runtime_error.
class CGdJobChainGoto : public CGdJobChain {
public:
    static constexpr uint8_t kVersion = 4;
    static constexpr int32_t kWalkModeBackAndForth = 5;
    // The ring search for a free place around a destination reaches this far.
    static constexpr float kFreePlaceRange = 20.0f;

    // Follows the entity. `range` (min, max) may be null for (0, 0).
    CGdJobChainGoto(CGdFigure& owner, uint32_t entityId, const float* range, int32_t walkMode, int32_t runMode,
                    uint32_t simple);
    // Walks the points in order.
    CGdJobChainGoto(CGdFigure& owner, const std::vector<CMatVector2>& points, const float* range, int32_t walkMode,
                    int32_t runMode, uint32_t simple);
    // Walks to one point; `swap` makes the figure only glide over after a swap of places.
    CGdJobChainGoto(CGdFigure& owner, const CMatVector2& point, const float* range, int32_t walkMode,
                    int32_t runMode, uint32_t simple, uint32_t swap);
    CGdJobChainGoto(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    // The first point, or the entity.
    void Start(CGdJobManager& manager) override;
    // Stops the walk; the chain waits as interrupted and Resume walks to the same destination.
    void Interrupt() override;
    void OnJobEnd(int reason) override;
    // Forgets the owner's base point and walks to the interrupted destination again.
    void Resume() override;

    virtual int32_t GetWalkMode() const { return m_WalkMode; }
    // The current point of the route; (0, 0) when there is none.
    virtual CMatVector2 GetCurrentWayPoint() const { return m_WayPoints.GetCurrent(); }

    // Makes the follower for one destination; false when the figure already stands there.
    bool ChooseFollower(const CGdTarget& target);
    // Sets up the walk to the current (useCurrent) or next destination, or finishes the chain.
    void Proceed(bool useCurrent);

    const CGdWayPointManager& GetWayPoints() const { return m_WayPoints; }
    uint32_t GetTargetEntity() const { return m_TargetEntity; }
    const float* GetRange() const { return m_Range; }
    int32_t GetRunMode() const { return m_RunMode; }
    uint32_t GetUseSimpleFollower() const { return m_UseSimpleFollower; }
    uint32_t GetUseSwapFollower() const { return m_UseSwapFollower; }

private:
    void Setup(const float* range, int32_t walkMode, int32_t runMode, uint32_t simple);

    CGdWayPointManager m_WayPoints;
    uint32_t m_TargetEntity = 0;
    float m_Range[2] = {0.0f, 0.0f};
    int32_t m_WalkMode = 0;
    int32_t m_RunMode = 0;
    uint32_t m_UseSimpleFollower = 0;
    uint32_t m_UseSwapFollower = 0;
};

// The walking job of every chain that moves its figure: woken every step (key 2), it updates the chain's
// follower and ends with the follower's result (1, 3, 4 or 5; 2 when stopped). Walk modes 1, 2 and 4 switch
// the owner's combat off for the walk; mode 1 switches it on again once three quarters of the way are done
// and at most 15 units remain, the others when the job goes. The owner carries flag 0x2000 while a new job
// lives (a loaded one takes both from the owner's saved state). Record: version 2 (reads 1, whose 4 extra
// bytes are dropped); another version throws std::runtime_error.
class CGdJobGoto : public CGdJob {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr uint32_t kTriggerKey = 2;
    static constexpr uint32_t kFlagGoto = 0x2000;
    // Goto job, turning and waiting: what the job's end clears.
    static constexpr uint32_t kFlagsCleared = 0x2210;

    CGdJobGoto(CGdJobChain& chain, int32_t runMode, int32_t walkMode);
    CGdJobGoto(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    ~CGdJobGoto() override;

    int Trigger(uint32_t key) override;
    // Both end the job at once with reason 2.
    void RequestStop() override;
    void Stop() override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
    void Crc(CBaseStreamOutput& checksum) const override;
    uint32_t GetStartStep() const override { return 0; }
    uint32_t GetEndStep() const override { return 0; }
    int32_t GetRunMode() const override { return m_RunMode; }
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;

    int32_t GetCancelled() const { return m_Cancelled; }
    int32_t GetCombatSwitchedOff() const { return m_CombatSwitchedOff; }
    int32_t GetWalkMode() const { return m_WalkMode; }
    float GetWalkDistance() const { return m_WalkDistance; }

private:
    CGdFigure& Owner() const;

    int32_t m_Cancelled = 0;
    int32_t m_RunMode = 0;
    int32_t m_CombatSwitchedOff = 0;
    int32_t m_WalkMode = 0;
    float m_WalkDistance = -1.0f;
};
