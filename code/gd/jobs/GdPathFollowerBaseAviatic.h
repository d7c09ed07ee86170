#pragma once

#include <deque>
#include <memory>

#include "GdPathFollowerBase.h"
#include "GdPathMachinesFwd.h"

// The common part of the flying kinds (6 to 10): no coarse route; legs of at most 20 units straight towards
// the goal, each planned by a flying fine search (cost limit 750) over the flying grid, which ends inside the
// call that starts it. Steers without fine-cell, world-margin or line tests. LastStep tells whether the
// current leg ends at the goal.
class CGdPathFollowerBaseAviatic : public CGdPathFollowerBase {
public:
    static constexpr uint32_t kFineSearchLimit = 750;

    // Straight from the figure's world position to Goal.
    float GetRemainingDistance() const override;
    // Cells become waypoints as they are (no waypoint of the figure's own position in front); the leg's end
    // is appended with the cell truncated from x × 1.4285715 when asked.
    void SetLLPPath(const std::deque<CGdGridVector2>& cells, bool appendWayPointHLP) override;
    bool IsGoalCellFree() const override { return true; }
    bool IsHLPWaypointReached() const override { return true; }
    // The point 20 units towards Goal (LastStep 0), or Goal itself (LastStep 1).
    void SelectHLPWaypoint() override;

    bool IsLastStep() const { return m_LastStep != 0; }

protected:
    CGdPathFollowerBaseAviatic(CGdFigure& figure, const CGdTarget& target);
    // The base record, a version byte (not tested) and LastStep.
    CGdPathFollowerBaseAviatic(CGdFigure& figure, CBaseStreamInput& in);

    // The record after the base's: version 1 and LastStep; the checksum feeds LastStep.
    void SaveAviatic(CBaseStreamOutput& out, uint8_t kind) const;
    void CrcAviatic(CBaseStreamOutput& checksum, uint8_t kind) const;
    // The flying level of the dump: header, checksum, the base dump, "LastStep: ", footer.
    void DumpAviatic(CBaseStreamTextOutput& out) const;
    // The figure is within 0.25 of the target: Finished and state 4 when it already faces it, else 7.
    void TurnOrFinish();
    // Logs a failed flying search once at INFO.
    void LogNoWay(const char* className) const;
    bool IsNextLegDue() const override { return m_LastStep == 0; }

    int32_t m_LastStep = 0;
};

// Kind 6: flies to the target's position leg by leg. Update: 0 go on, 1 arrived, 3 no way. Owns its pending
// search.
class CGdPathFollowerFlyto : public CGdPathFollowerBaseAviatic {
public:
    CGdPathFollowerFlyto(CGdFigure& figure, const CGdTarget& target);
    // Throws std::runtime_error "CGdPathFollowerFlyto::CGdPathFollowerFlyto - wrong Version" on a version other
    // than 1.
    CGdPathFollowerFlyto(CGdFigure& figure, CBaseStreamInput& in);
    ~CGdPathFollowerFlyto() override;

    int32_t Update() override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out) const override;
    bool IsArrived() const override;
    bool TrySwapWithBlocker() override { return TrySwapOrArrive(); }
    uint32_t Restart() override;
    uint32_t UpdateWaitLLP();
    // 2 while a search is pending, else 0.
    uint8_t GetSearchByte() const;

protected:
    uint32_t OnState(uint32_t state, int32_t& result) override;

private:
    std::unique_ptr<CGdPathMachineAviaticGotoLLP> m_Search;
};

// Kind 7: flies straight at its top speed without searches or steering; stops over a fine cell that does not
// admit it (the walking class is tested). 1 within 0.25 of Goal, else 0.
class CGdPathFollowerFlytoSimple : public CGdPathFollowerBaseAviatic {
public:
    CGdPathFollowerFlytoSimple(CGdFigure& figure, const CGdTarget& target)
        : CGdPathFollowerBaseAviatic(figure, target) {}
    // The flying record and a version byte, which is not tested.
    CGdPathFollowerFlytoSimple(CGdFigure& figure, CBaseStreamInput& in);

    int32_t Update() override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out) const override;
};

// Kinds 8 to 10: fly until within a range (minimum, maximum) of the target, planning again when the target
// moves away. Owns its pending search.
class CGdPathFollowerFlytoRange : public CGdPathFollowerBaseAviatic {
public:
    ~CGdPathFollowerFlytoRange() override;

    int32_t Update() override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out) const override;
    // Finished, or within range of the target (the melee margin).
    bool IsArrived() const override;
    // The flying choice; a leg whose end lies within the maximum of the goal ends at the goal.
    void SelectHLPWaypoint() override;
    uint32_t UpdateMovingRange();
    // State 1 of the kinds.
    virtual uint32_t UpdateWaitLLPRange() { return STATE_NO_WAY; }
    // The target moved away from Goal by more than a quarter of the way still to go (and more than 0.5).
    virtual bool HasTargetMoved();

    uint8_t GetKind() const { return m_Kind; }
    uint8_t GetSearchByte() const;
    uint32_t GetTargetEntity() const { return m_TargetEntity; }
    float GetTargetRadius() const { return m_TargetRadius; }
    const CMatVector2& GetRange() const { return m_Range; }

protected:
    CGdPathFollowerFlytoRange(CGdFigure& figure, const CGdTarget& target, const float* range, uint8_t kind);
    // Throws std::runtime_error "CGdPathFollowerFlytoRange::CGdPathFollowerFlytoRange - wrong Version" on a
    // range version other than 1; the kind's version byte after it is read and not tested.
    CGdPathFollowerFlytoRange(CGdFigure& figure, CBaseStreamInput& in, uint8_t kind);

    uint32_t OnState(uint32_t state, int32_t& result) override;
    // In range (the margin of the first test): turn or finish; else the kind's start.
    void Begin();
    virtual uint32_t BeginOutOfRange() { return Restart(); }
    // Plans the next leg; refreshGoal takes the target's current position first, innerLegsAtPoint searches
    // with the range (0, 0) unless the leg ends at the goal.
    uint32_t PlanLeg(bool refreshGoal, bool innerLegsAtPoint);
    // The body of the kinds' state 1; the path's first cell is dropped.
    uint32_t TakeLeg(bool appendWayPointHLP, const char* className);
    bool HasMovedFrom(const CMatVector2& target, float rangeEnd, bool bothWays) const;
    bool InRange(bool meleeMargin) const;

    uint8_t m_Kind;
    uint32_t m_TargetEntity = 0;
    float m_TargetRadius = 0.0f;
    CMatVector2 m_Range;
    std::unique_ptr<CGdPathMachineAviaticRangeLLP> m_Search;
};

// Kind 8: to melee distance; needs a free place next to the target (tested, not used).
class CGdPathFollowerFlytoRangeMelee : public CGdPathFollowerFlytoRange {
public:
    CGdPathFollowerFlytoRangeMelee(CGdFigure& figure, const CGdTarget& target, const float* range);
    CGdPathFollowerFlytoRangeMelee(CGdFigure& figure, CBaseStreamInput& in)
        : CGdPathFollowerFlytoRange(figure, in, FLYTO_RANGE_MELEE) {}

    bool IsArrived() const override { return InRange(true); }
    bool IsGoalCellFree() const override;
    float ComputeStepLength(bool leadsOn) override { return ComputeRangeStepLength(leadsOn, true); }
    uint32_t Restart() override { return PlanLeg(true, false); }
    uint32_t UpdateWaitLLPRange() override { return TakeLeg(true, "CGdPathFollowerFlytoRangeMelee"); }

protected:
    uint32_t BeginOutOfRange() override;
};

// Kind 9: into shooting range; re-plans as soon as the target moved at all with one fine waypoint left.
class CGdPathFollowerFlytoRangeRange : public CGdPathFollowerFlytoRange {
public:
    CGdPathFollowerFlytoRangeRange(CGdFigure& figure, const CGdTarget& target, const float* range);
    CGdPathFollowerFlytoRangeRange(CGdFigure& figure, CBaseStreamInput& in)
        : CGdPathFollowerFlytoRange(figure, in, FLYTO_RANGE_RANGE) {}

    bool IsArrived() const override { return InRange(false); }
    float ComputeStepLength(bool leadsOn) override { return ComputeRangeStepLength(leadsOn, true); }
    uint32_t Restart() override { return PlanLeg(false, true); }
    uint32_t UpdateWaitLLPRange() override { return TakeLeg(false, "CGdPathFollowerFlytoRangeRange"); }
    bool HasTargetMoved() override;
};

// Kind 10: any other flight to within a range.
class CGdPathFollowerFlytoRangeOther : public CGdPathFollowerFlytoRange {
public:
    CGdPathFollowerFlytoRangeOther(CGdFigure& figure, const CGdTarget& target, const float* range);
    CGdPathFollowerFlytoRangeOther(CGdFigure& figure, CBaseStreamInput& in)
        : CGdPathFollowerFlytoRange(figure, in, FLYTO_RANGE_OTHER) {}

    float ComputeStepLength(bool leadsOn) override { return ComputeRangeStepLength(leadsOn, false); }
    uint32_t Restart() override { return PlanLeg(false, true); }
    uint32_t UpdateWaitLLPRange() override { return TakeLeg(true, "CGdPathFollowerFlytoRangeOther"); }
};
