#pragma once

#include <memory>

#include "GdPathFollowerBase.h"
#include "GdPathMachinesFwd.h"

class CGdEntityPositioned;

// The walking kinds that only have to come within a distance range of their target (kinds 2 to 5): they plan
// with range goals (a coarse rectangle search and fine legs with a cost limit of 750), stop as soon as the
// figure is in range, turn it towards the target and plan again when the target drifts away. The walking
// state loop: 0 go on, 1 arrived, 3 no way (Melee: the target is surrounded), 4 the fine search found no
// route, 5 no route or no free cell. Owns its pending searches.
//
// Range (minimum, maximum) is measured between the two positions; equal ends mean contact: within the two
// radii plus 0.8 (arrival) or 1.0 (the first test).
class CGdPathFollowerGotoRange : public CGdPathFollowerBase {
public:
    static constexpr uint32_t kFineSearchLimit = 750;

    ~CGdPathFollowerGotoRange() override;

    int32_t Update() override;
    // −1 while the coarse search runs; else the length along the coarse points, or straight to Goal.
    float GetRemainingDistance() const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out) const override;
    bool IsArrived() const override;
    bool IsGoalCellFree() const override { return true; }
    // The fine cell of WayPointLLP admits the figure, unless it is the goal itself.
    bool IsHLPWaypointReached() const override;
    void SelectHLPWaypoint() override;
    // Resource and Melee: a free cell for the figure and a passing target cell first.
    uint32_t StartMoving() override;
    // The next leg: Range within the last two coarse points, else (0, 0); the target entity.
    uint32_t Restart() override;

    uint32_t WaitHLPSearch();
    uint32_t WaitLLPSearch();
    virtual uint32_t UpdateRangeWalking();
    // The target drifted far enough from Goal that the route is stale.
    bool IsReplanNeeded() override;
    // A loaded search request is dropped; the base already put the follower into state 10.
    void RestoreMode();
    void DeleteHLPSearch();
    void DeleteLLPSearch();

    uint8_t GetKind() const { return m_Kind; }
    // 1 while the coarse search is held, 2 while the fine one is, else 0.
    uint8_t GetSearchMode() const;
    uint32_t GetTargetEntity() const { return m_TargetEntity; }
    float GetTargetRadius() const { return m_TargetRadius; }
    const CMatVector2& GetRange() const { return m_Range; }

protected:
    // Base set-up and the target's entity and radius; the kind's constructor then calls Begin.
    CGdPathFollowerGotoRange(CGdFigure& figure, const CGdTarget& target, const float* range, uint8_t kind);
    // The base record and the range record. Throws std::runtime_error
    // "CGdPathFollowerGotoRange::CGdPathFollowerGotoRange - wrong Version" on a range version other than 1.
    CGdPathFollowerGotoRange(CGdFigure& figure, CBaseStreamInput& in, uint8_t kind);

    // The first state: in range → turn (or Finished when already facing), else the kind's start.
    void Begin();
    // The first state when the figure is out of range; Melee first tests for a free place at the target.
    virtual uint32_t BeginOutOfRange() { return StartMoving(); }
    uint32_t OnState(uint32_t state, int32_t& result) override;

    // The common bodies the kinds choose from.
    uint32_t StartRectRangeSearch(const CMatVector2& range);
    // The coarse route from the finished search, `Goal` appended when asked.
    void BuildRoute(bool appendGoal);
    // The kind's coarse route from the finished search: the next state (2, or 5 for Melee's surrounded
    // target).
    virtual uint32_t OnCoarseRoute();
    uint32_t StartRangeLLPSearch(const CMatVector2& range, bool withTargetEntity);
    // Takes the finished fine search's path; dropFirst drops the start cell and appends WayPointHLP on the
    // last leg. On failure the best-node fallback.
    uint32_t TakeLLPPath(bool dropFirst);
    // The drift test against one end of the range.
    bool HasDriftedFrom(const CMatVector2& target, float rangeEnd) const;
    // The entity with id TargetEntity, when it is registered.
    CGdEntityPositioned* TargetEntityPtr() const;

    uint8_t m_Kind;
    uint32_t m_TargetEntity = 0;
    float m_TargetRadius = 0.0f;
    CMatVector2 m_Range;
    std::unique_ptr<CGdPathMachineRectRange> m_HLPSearch;
    std::unique_ptr<CGdPathMachineRangeLLP> m_LLPSearch;
};

// Kind 2: to a resource, stopping at contact distance; the fine search has no target entity.
class CGdPathFollowerGotoRangeResource : public CGdPathFollowerGotoRange {
public:
    CGdPathFollowerGotoRangeResource(CGdFigure& figure, const CGdTarget& target, const float* range);
    CGdPathFollowerGotoRangeResource(CGdFigure& figure, CBaseStreamInput& in);

    float GetDistanceToLLPWaypoint() const override;
    uint32_t Restart() override;
    uint32_t UpdateRangeWalking() override { return UpdateWalkingLeg(false); }
};

// Kind 3: to a melee place at the target; needs a free place on the circle around it.
class CGdPathFollowerGotoRangeMelee : public CGdPathFollowerGotoRange {
public:
    CGdPathFollowerGotoRangeMelee(CGdFigure& figure, const CGdTarget& target, const float* range);
    CGdPathFollowerGotoRangeMelee(CGdFigure& figure, CBaseStreamInput& in);

    bool IsGoalCellFree() const override;
    bool IsHLPWaypointReached() const override;
    bool IsTargetCellFree() override;
    void CollectNeighbours() override;
    float ComputeStepLength(bool leadsOn) override { return ComputeRangeStepLength(leadsOn, true); }
    uint32_t Restart() override;

protected:
    uint32_t BeginOutOfRange() override;
    uint32_t OnCoarseRoute() override;
};

// Kind 4: into shooting range; the maximum is never below contact distance plus 0.5.
class CGdPathFollowerGotoRangeRange : public CGdPathFollowerGotoRange {
public:
    CGdPathFollowerGotoRangeRange(CGdFigure& figure, const CGdTarget& target, const float* range);
    CGdPathFollowerGotoRangeRange(CGdFigure& figure, CBaseStreamInput& in);

    bool IsArrived() const override;
    void SelectHLPWaypoint() override;
    float ComputeStepLength(bool leadsOn) override { return ComputeRangeStepLength(leadsOn, true); }
    uint32_t StartMoving() override;
    bool IsReplanNeeded() override;

private:
    bool IsTargetFlying() const;
};

// Kind 5: any other walk to within a range (talk, loot, build, deliver, portals, the walk chain's range).
class CGdPathFollowerGotoRangeOther : public CGdPathFollowerGotoRange {
public:
    CGdPathFollowerGotoRangeOther(CGdFigure& figure, const CGdTarget& target, const float* range);
    CGdPathFollowerGotoRangeOther(CGdFigure& figure, CBaseStreamInput& in);

    float GetDistanceToLLPWaypoint() const override;
    float ComputeStepLength(bool leadsOn) override { return ComputeRangeStepLength(leadsOn, false); }
    uint32_t StartMoving() override;

protected:
    uint32_t OnCoarseRoute() override;
};
