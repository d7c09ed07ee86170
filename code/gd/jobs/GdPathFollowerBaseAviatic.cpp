// The flying path followers: the flying base, Flyto, FlytoSimple and the three range kinds.
#include "GdPathFollowerBaseAviatic.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "DbgLogger.h"
#include "GdAspect.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathFollowerMath.h"
#include "GdPathGoals.h"
#include "GdPathMachines.h"
#include "GdPathManager.h"
#include "GdQueries.h"
#include "GdTriggerManager.h"

namespace fmath = GdFollowerMath;

namespace {
// Written twice or more per save: once after m_LastStep's base record by SaveAviatic and again by
// each kind for its own part.
constexpr uint8_t kAviaticVersion = 1;
// A leg that does not reach the goal is replaced once this many fine waypoints or fewer remain. At
// 0.7 units a cell, 12 cells in a straight line are 8.4 units of route still in hand.
constexpr size_t kNextLegWaypoints = 12;

uint32_t CurrentAviaticStep() {
    const CGdTriggerManager* clock = CGdTriggerManager::GetInstancePointer();
    return clock ? clock->GetStep() : 0u;
}

// The state-1 body shared by the flying kinds over their own machine types: the path without its start cell,
// or state 5 after one log line.
template <class Machine>
uint32_t TakeFlyingLeg(CGdPathFollowerBaseAviatic& follower, std::unique_ptr<Machine>& search, bool append,
                       const std::function<void()>& logNoWay) {
    // The search is taken by reference to the follower's own pointer, so the reset calls below
    // free the follower's machine and a later call finds it null.
    CGdFigure& figure = follower.GetFigure();
    if (!search) {
        // Loaded while a search ran: plan the leg again.
        figure.AddFlags(CGdPathFollowerBase::FIGURE_WAITING);
        // State 10 is handled by the base, which calls the kind's Restart and so creates a new
        // search.
        return CGdPathFollowerBase::STATE_REPLAN;
    }
    // Returning the state it came from ends RunStateLoop with result 0, so the search is asked
    // again at the next Update instead of in a busy loop.
    if (!search->IsFinished()) {
        figure.AddFlags(CGdPathFollowerBase::FIGURE_WAITING);
        return CGdPathFollowerBase::STATE_WAIT_LLP;
    }
    if (!search->IsSucceeded()) {
        figure.AddFlags(CGdPathFollowerBase::FIGURE_WAITING);
        logNoWay();
        search.reset();
        return CGdPathFollowerBase::STATE_NO_WAY;
    }
    // The path is copied before the machine is freed. Its first cell is the one the search started
    // from, and keeping it would steer the figure back there. The test is needed because pop_front
    // on an empty deque is undefined; an empty path with append still yields the leg's end as the
    // single waypoint.
    std::deque<CGdGridVector2> path = search->GetPath();
    if (!path.empty()) path.pop_front();
    follower.SetLLPPath(path, append);
    search.reset();
    return CGdPathFollowerBase::STATE_MOVING;
}
}  // namespace

// --- the flying base ---

CGdPathFollowerBaseAviatic::CGdPathFollowerBaseAviatic(CGdFigure& figure, const CGdTarget& target)
    : CGdPathFollowerBase(figure, target) {
    // Set only after the base constructor has run, so code in that constructor still sees false.
    m_Flying = true;
}

CGdPathFollowerBaseAviatic::CGdPathFollowerBaseAviatic(CGdFigure& figure, CBaseStreamInput& in)
    : CGdPathFollowerBase(figure, in) {
    // The flag follows from the class and is set again on loading. The reads after it must keep
    // the order of SaveAviatic: the base record first, then the version byte, then m_LastStep.
    m_Flying = true;
    uint8_t version = 0;
    in >> version >> m_LastStep;
}

void CGdPathFollowerBaseAviatic::SaveAviatic(CBaseStreamOutput& out, uint8_t kind) const {
    SaveWithKind(out, kind);
    out << kAviaticVersion << m_LastStep;
}

void CGdPathFollowerBaseAviatic::CrcAviatic(CBaseStreamOutput& checksum, uint8_t kind) const {
    CrcWithKind(checksum, kind);
    // The version byte stays out of the checksum, and the field is widened to 32 bits here, while
    // SaveAviatic writes it in its own type. Changing either width changes the checksum or the
    // save format.
    checksum << uint32_t(m_LastStep);
}

void CGdPathFollowerBaseAviatic::DumpAviatic(CBaseStreamTextOutput& out) const {
    DumpLevel(out, "CGdPathFollowerBaseAviatic", [this](CBaseStreamTextOutput& text) {
        // The qualified name is essential: an unqualified DebugDump would call the kind's
        // override, which calls DumpAviatic again without end.
        CGdPathFollowerBase::DebugDump(text);
        text << "LastStep: " << int(m_LastStep) << "\n";
    });
}

// The straight distance to the goal as last planned, not to the target's present position.
float CGdPathFollowerBaseAviatic::GetRemainingDistance() const {
    return fmath::Distance(WorldPos2(), m_Goal);
}

// Flyers use no coarse route: the leg's end is cut from the straight line to the goal. From (10,
// 10) to a goal at (10, 55) the distance is 45, so the leg ends at (10, 30) with m_LastStep 0. At
// exactly 20 units or less the goal itself is the end and m_LastStep is 1.
void CGdPathFollowerBaseAviatic::SelectHLPWaypoint() {
    const CMatVector2 position = WorldPos2();
    if (fmath::Distance(position, m_Goal) > kLegLength) {
        m_WayPointHLP = fmath::Add(position, fmath::Scale(fmath::UnitTowards(position, m_Goal), kLegLength));
        m_LastStep = 0;
    } else {
        m_WayPointHLP = m_Goal;
        m_LastStep = 1;
    }
}

// Adds to the end of the fine route without clearing it, so the planner must have emptied the
// route first, as Restart and PlanLeg do.
void CGdPathFollowerBaseAviatic::SetLLPPath(const std::deque<CGdGridVector2>& cells, bool appendWayPointHLP) {
    AppendCells(cells);
    if (!appendWayPointHLP) return;
    SLLPWayPoint end;
    end.WorldPos = m_WayPointHLP;
    // The world point stays exact, while the cell is truncated without the + 0.5 of the walking
    // conversion: a scaled 12.8 gives cell 12 here and 13 there. The cast goes through int32_t
    // because converting a negative float straight to an unsigned type is undefined.
    end.GridX = uint32_t(int32_t(m_WayPointHLP.x * CGdPathManager::kWorldToGrid));
    end.GridY = uint32_t(int32_t(m_WayPointHLP.y * CGdPathManager::kWorldToGrid));
    m_WayPointsLLP.push_back(end);
}

// For a figure that is already at its place when the follower is made. It turns by at most one
// step's rotation at once; if that is not enough, state 7 continues the turn in later updates.
// m_Finished makes IsArrived true whatever the distance.
void CGdPathFollowerBaseAviatic::TurnOrFinish() {
    if (TurnTowards(fmath::UnitTowards(WorldPos2(), m_Target.GetPosition(true)))) {
        m_Finished = 1;
        m_State = STATE_ARRIVED;
    } else {
        m_State = STATE_TURN_TO_TARGET;
    }
}

void CGdPathFollowerBaseAviatic::LogNoWay(const char* className) const {
    // The class name becomes part of the format string, so it must not contain a percent sign.
    const std::string format = std::string("[%i] ") + className + ": No LLP Way found! Figure: %u, GdStep: %u";
    CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_INFO, "GD", format.c_str(),
                                        int(CurrentAviaticStep()), unsigned(m_Figure->GetID()),
                                        unsigned(CurrentAviaticStep()));
}

// --- Flyto ---

CGdPathFollowerFlyto::CGdPathFollowerFlyto(CGdFigure& figure, const CGdTarget& target)
    : CGdPathFollowerBaseAviatic(figure, target) {
    if (fmath::Distance(m_Target.GetPosition(true), WorldPos2()) > kArrivalDistance) {
        // Inside the constructor the virtual call resolves to this class's Restart, so the first
        // search is already created here. m_Goal was set by the base constructor.
        m_State = Restart();
    } else {
        TurnOrFinish();
    }
}

CGdPathFollowerFlyto::CGdPathFollowerFlyto(CGdFigure& figure, CBaseStreamInput& in)
    : CGdPathFollowerBaseAviatic(figure, in) {
    uint8_t version = 0;
    in >> version;
    if (version != kAviaticVersion)
        throw std::runtime_error("CGdPathFollowerFlyto::CGdPathFollowerFlyto - wrong Version");
    uint8_t search = 0;
    in >> search;
    // Only the fact that a search was running is saved, not the machine. m_Search stays null, and
    // the base record brings state 1 back as 10, so the leg is planned afresh.
    m_Mode = search;
}

CGdPathFollowerFlyto::~CGdPathFollowerFlyto() = default;

uint8_t CGdPathFollowerFlyto::GetSearchByte() const {
    return m_Search ? 2 : 0;
}

void CGdPathFollowerFlyto::Save(CBaseStreamOutput& out) const {
    SaveAviatic(out, FLYTO);
    out << kAviaticVersion << GetSearchByte();
}

void CGdPathFollowerFlyto::Crc(CBaseStreamOutput& checksum) const {
    CrcAviatic(checksum, FLYTO);
    checksum << GetSearchByte();
}

void CGdPathFollowerFlyto::DebugDump(CBaseStreamTextOutput& out) const {
    DumpLevel(out, "CGdPathFollowerFlyto", [this](CBaseStreamTextOutput& text) {
        text << "Type: " << char(FLYTO) << "\n";
        DumpAviatic(text);
        text << "Mode: " << char(GetSearchByte()) << "\n";
    });
}

int32_t CGdPathFollowerFlyto::Update() {
    // A 2 here comes from a loaded save and is dropped at the first update; saving asks
    // GetSearchByte instead.
    if (m_Mode == 2) m_Mode = 0;
    // Both flags describe the current step only. They are cleared before the handlers run, and a
    // handler that still waits or turns sets them again.
    m_Figure->ClearFlags(FIGURE_WAITING | FIGURE_TURNING);
    RefreshRadius();
    return RunStateLoop();
}

uint32_t CGdPathFollowerFlyto::OnState(uint32_t state, int32_t& result) {
    switch (state) {
        case STATE_WAIT_LLP: return UpdateWaitLLP();
        case STATE_MOVING:
        case STATE_ARRIVED:
        case STATE_NO_WAY:
        case STATE_TURN_TO_TARGET:
        case STATE_SWAPPING:
        case STATE_REPLAN: return CGdPathFollowerBase::OnState(state, result);
        // A follower without a state counts as arrived; the loop goes on to the handler of state 4
        // in the same update.
        case STATE_NONE: return STATE_ARRIVED;
        default: return state;
    }
}

// The order matters: the goal is refreshed before SelectHLPWaypoint cuts the leg from it, and that
// point is then the end of the search. Assigning m_Search frees a search still running. The new
// state is returned, not stored, so the caller must take it over.
uint32_t CGdPathFollowerFlyto::Restart() {
    m_WayPointsLLP.clear();
    m_ProblemCounter = 0;
    m_Goal = m_Target.GetPosition(true);
    SelectHLPWaypoint();
    m_StartPosition = m_Figure->GetWorldPosition();
    m_Search = CGdPathManager::GetInstance().CreateAviaticGotoLLPMachine(
        m_Figure, m_StartPosition.x, m_StartPosition.z, m_WayPointHLP.x, m_WayPointHLP.y, m_Radius, kFineSearchLimit);
    return STATE_WAIT_LLP;
}

uint32_t CGdPathFollowerFlyto::UpdateWaitLLP() {
    return TakeFlyingLeg(*this, m_Search, true, [this] { LogNoWay("CGdPathFollowerFlyto"); });
}

bool CGdPathFollowerFlyto::IsArrived() const {
    if (m_Finished != 0) return true;
    if (fmath::Distance(WorldPos2(), m_Goal) < kArrivalDistance) return true;
    // A figure standing on the goal could keep this one out of the 0.25 units for good, so being
    // blocked with one waypoint or none left counts as arrival.
    return m_FigureBlocking != 0 && m_WayPointsLLP.size() <= 1;
}

// --- FlytoSimple ---

CGdPathFollowerFlytoSimple::CGdPathFollowerFlytoSimple(CGdFigure& figure, CBaseStreamInput& in)
    : CGdPathFollowerBaseAviatic(figure, in) {
    // Save ends with a version byte that has no fields after it. It is consumed so that the stream
    // stands at the start of the next record.
    uint8_t version = 0;
    in >> version;
}

// Moves straight towards the goal without a search or the state loop. It returns only 0 or 1: at a
// refused cell the figure stays put and tries again at the next update.
int32_t CGdPathFollowerFlytoSimple::Update() {
    RefreshRadius();
    const CMatVector3& world = m_Figure->GetWorldPosition();
    const CMatVector2 offset = fmath::Sub(m_Goal, fmath::Ground(world));
    const float d = fmath::Length(offset);
    if (d < kArrivalDistance || IsZeroVector2(offset)) return 1;
    // The step is cut to the remaining distance, so the goal is not overshot. With 0.4 left and a
    // maximum of 0.3 the figure moves 0.3, and the next update finds 0.1 and reports arrival.
    // Dividing by d is possible because d is at least 0.25 here.
    const float step = std::min(d, MaxStepLength());
    m_Figure->SetWalkSpeed(float(double(step) * 10.0), false);
    const CMatVector2 next =
        fmath::Add(fmath::Ground(world), fmath::Scale(CMatVector2(offset.x / d, offset.y / d), step));
    // The walking class is what is tested here, also for a flyer.
    if (CGdPathManager::GetInstance().GetLLPCellValue(next) >= m_RadiusType) {
        // The height is kept. The heading uses the offset measured before the move.
        m_Figure->SetPosition(CMatVector3(next.x, world.y, next.y));
        SetHeading(HeadingOfDirection(offset));
    }
    return 0;
}

void CGdPathFollowerFlytoSimple::Save(CBaseStreamOutput& out) const {
    SaveAviatic(out, FLYTO_SIMPLE);
    out << kAviaticVersion;
}

void CGdPathFollowerFlytoSimple::Crc(CBaseStreamOutput& checksum) const {
    CrcAviatic(checksum, FLYTO_SIMPLE);
}

void CGdPathFollowerFlytoSimple::DebugDump(CBaseStreamTextOutput& out) const {
    DumpLevel(out, "CGdPathFollowerFlytoSimple", [this](CBaseStreamTextOutput& text) {
        text << "Type: " << char(FLYTO_SIMPLE) << "\n";
        DumpAviatic(text);
    });
}

// --- the range kinds ---

CGdPathFollowerFlytoRange::CGdPathFollowerFlytoRange(CGdFigure& figure, const CGdTarget& target, const float* range,
                                                     uint8_t kind)
    : CGdPathFollowerBaseAviatic(figure, target), m_Kind(kind) {
    if (range) m_Range = CMatVector2(range[0], range[1]);
    const CGdEntity* entity = CGdIdAdministration::HasInstance()
                                  ? CGdIdAdministration::GetInstance().GetEntityByRef(m_Target.Ref)
                                  : nullptr;
    // Only a target with collision is remembered, by id and not by pointer, so PlanLeg looks it up
    // anew for each search. The radius is filled for figures alone and otherwise keeps its
    // default.
    if (entity && entity->HasAspect(CGdAspect::TYPE_COLLISION)) {
        m_TargetEntity = entity->GetID();
        const auto* other = dynamic_cast<const CGdFigure*>(entity);
        if (other && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE) m_TargetRadius = other->GetCollisionRadius();
    }
}

CGdPathFollowerFlytoRange::CGdPathFollowerFlytoRange(CGdFigure& figure, CBaseStreamInput& in, uint8_t kind)
    : CGdPathFollowerBaseAviatic(figure, in), m_Kind(kind) {
    uint8_t version = 0;
    in >> version;
    if (version != kAviaticVersion) {
        throw std::runtime_error("CGdPathFollowerFlytoRange::CGdPathFollowerFlytoRange - wrong Version");
    }
    // Same order as in Save. The search byte only fills m_Mode, which Update clears; the search
    // itself is not restored.
    uint8_t search = 0;
    in >> m_TargetEntity >> m_TargetRadius >> m_Range.x >> m_Range.y >> search;
    m_Mode = search;
    uint8_t kindVersion = 0;
    in >> kindVersion;  // any value
}

CGdPathFollowerFlytoRange::~CGdPathFollowerFlytoRange() = default;

// Must be called from the constructor of the concrete kind. Called from this class's constructor,
// the virtual BeginOutOfRange would not reach the kind's version.
void CGdPathFollowerFlytoRange::Begin() {
    if (CGdPathManager::IsInRange(WorldPos2(), m_Goal, m_Range, m_Radius, m_TargetRadius, false)) {
        TurnOrFinish();
    } else {
        m_State = BeginOutOfRange();
    }
}

uint8_t CGdPathFollowerFlytoRange::GetSearchByte() const {
    return m_Search ? 2 : 0;
}

void CGdPathFollowerFlytoRange::Save(CBaseStreamOutput& out) const {
    SaveAviatic(out, m_Kind);
    // Two version bytes enclose the fields: the first belongs to this shared record and is checked
    // on loading, the last stands for the kind's own record.
    out << kAviaticVersion << m_TargetEntity << m_TargetRadius << m_Range.x << m_Range.y << GetSearchByte()
        << kAviaticVersion;
}

void CGdPathFollowerFlytoRange::Crc(CBaseStreamOutput& checksum) const {
    CrcAviatic(checksum, m_Kind);
    checksum << m_TargetEntity << m_TargetRadius << m_Range.x << m_Range.y << GetSearchByte();
}

void CGdPathFollowerFlytoRange::DebugDump(CBaseStreamTextOutput& out) const {
    DumpLevel(out, GetClassName(m_Kind), [this](CBaseStreamTextOutput& kindLevel) {
        kindLevel << "Type: " << char(m_Kind) << "\n";
        DumpLevel(kindLevel, "CGdPathFollowerFlytoRange", [this](CBaseStreamTextOutput& text) {
            DumpAviatic(text);
            text << "Mode: " << char(GetSearchByte()) << "\n";
            text << "TargetEntity: " << unsigned(m_TargetEntity) << "\n";
            text << "TargetRadius: " << m_TargetRadius << "\n";
            text << "Range: " << m_Range.x << " " << m_Range.y << "\n";
        });
    });
}

int32_t CGdPathFollowerFlytoRange::Update() {
    if (m_Mode == 2) m_Mode = 0;
    m_Figure->ClearFlags(FIGURE_WAITING | FIGURE_TURNING);
    RefreshRadius();
    return RunStateLoop();
}

uint32_t CGdPathFollowerFlytoRange::OnState(uint32_t state, int32_t& result) {
    switch (state) {
        case STATE_WAIT_LLP: return UpdateWaitLLPRange();
        case STATE_MOVING: return UpdateMovingRange();
        case STATE_ARRIVED:
        case STATE_NO_WAY:
        case STATE_TURN_TO_TARGET:
        case STATE_SWAPPING:
        case STATE_NO_ROUTE:
        case STATE_REPLAN: return CGdPathFollowerBase::OnState(state, result);
        case STATE_NONE: return STATE_ARRIVED;
        default: return state;
    }
}

void CGdPathFollowerFlytoRange::SelectHLPWaypoint() {
    CGdPathFollowerBaseAviatic::SelectHLPWaypoint();
    // Once the 20-unit point would lie within the maximum range of the goal, the goal becomes the
    // leg's end, so the range search works around it directly. With the goal 45 away the point is
    // 25 from it: a maximum of 30 selects the goal, a maximum of 10 keeps the point.
    if (fmath::Distance(m_Goal, m_WayPointHLP) < m_Range.y) {
        m_WayPointHLP = m_Goal;
        m_LastStep = 1;
    }
}

uint32_t CGdPathFollowerFlytoRange::PlanLeg(bool refreshGoal, bool innerLegsAtPoint) {
    m_ProblemCounter = 0;
    m_WayPointsLLP.clear();
    // Without refreshGoal the leg is planned to m_Goal as it stands, so a caller that noticed a
    // moved target must have updated it.
    if (refreshGoal) m_Goal = m_Target.GetPosition(true);
    SelectHLPWaypoint();
    m_StartPosition = m_Figure->GetWorldPosition();
    // Read after SelectHLPWaypoint, which sets m_LastStep. The range is meant around the goal, so
    // with innerLegsAtPoint a leg ending short of it is searched with a default vector instead.
    const CMatVector2 range = innerLegsAtPoint && m_LastStep != 1 ? CMatVector2() : m_Range;
    m_Search = CGdPathManager::GetInstance().CreateAviaticRangeLLPMachine(
        m_Figure, m_StartPosition.x, m_StartPosition.z, m_WayPointHLP.x, m_WayPointHLP.y, range.x, range.y,
        m_TargetEntity != 0 ? GetEntityPositioned(m_TargetEntity) : nullptr, m_Radius, m_TargetRadius,
        kFineSearchLimit);
    return STATE_WAIT_LLP;
}

uint32_t CGdPathFollowerFlytoRange::TakeLeg(bool appendWayPointHLP, const char* className) {
    return TakeFlyingLeg(*this, m_Search, appendWayPointHLP, [this, className] { LogNoWay(className); });
}

uint32_t CGdPathFollowerFlytoRange::UpdateMovingRange() {
    // Pruning and selecting come first because the tests below count the remaining waypoints.
    PruneLLPWaypoints();
    SelectLLPWaypoint();
    if (HasTargetMoved()) {
        // Stored before Restart, since a plan without refreshGoal reads m_Goal as it is.
        m_Goal = m_Target.GetPosition(true);
        return Restart();
    }
    // PlanLeg sets the counter back to 0; otherwise this test would start a new search again at
    // each step.
    if (m_ProblemCounter == kProblemLimit) return Restart();
    // The next leg starts from the present position, and PlanLeg drops what is left of the old
    // one.
    if (m_LastStep == 0 && m_WayPointsLLP.size() <= kNextLegWaypoints) return Restart();
    if (MoveStep() == 0) {
        m_Figure->AddFlags(FIGURE_WAITING);
        return STATE_MOVING;
    }
    // Tested before arrival, so that a swap begun in this step gets its glide in state 8 first.
    if (m_Swap != 0) return STATE_SWAPPING;
    return IsArrived() ? STATE_ARRIVED : STATE_MOVING;
}

// The tolerance grows with the distance still to cover: a quarter of the gap between figure and
// range end. At 21 units from the target with a range end of 1, q is 5, so a target 4 units from
// the planned goal is ignored and one 5 units away causes a new plan. Gaps of 2 units or less do
// not count. With bothWays a figure nearer than the range end is measured too.
bool CGdPathFollowerFlytoRange::HasMovedFrom(const CMatVector2& target, float rangeEnd, bool bothWays) const {
    float q = (fmath::Distance(WorldPos2(), target) - std::max(rangeEnd, 1.0f)) * 0.25f;
    if (bothWays) q = std::fabs(q);
    return q > 0.5f && q <= fmath::Distance(m_Goal, target);
}

bool CGdPathFollowerFlytoRange::HasTargetMoved() {
    const CMatVector2 target = m_Target.GetPosition(true);
    if (!Vector2NotEqual(target, m_Goal)) return false;
    return HasMovedFrom(target, m_Range.y, false);
}

bool CGdPathFollowerFlytoRange::InRange(bool meleeMargin) const {
    // Works on a copy, so this const method leaves m_Target untouched. It asks for the target's
    // present position, while Begin tests against m_Goal.
    CGdTarget target = m_Target;
    return CGdPathManager::IsInRange(WorldPos2(), target.GetPosition(true), m_Range, m_Radius, m_TargetRadius,
                                     meleeMargin);
}

bool CGdPathFollowerFlytoRange::IsArrived() const {
    return m_Finished != 0 || InRange(true);
}

CGdPathFollowerFlytoRangeMelee::CGdPathFollowerFlytoRangeMelee(CGdFigure& figure, const CGdTarget& target,
                                                               const float* range)
    : CGdPathFollowerFlytoRange(figure, target, range, FLYTO_RANGE_MELEE) {
    Begin();
}

// A melee flyer starts no search when there is no place for it at the target; it goes straight to
// state 5, and the next Update reports that through the base handler.
uint32_t CGdPathFollowerFlytoRangeMelee::BeginOutOfRange() {
    if (IsGoalCellFree()) return Restart();
    m_Figure->AddFlags(FIGURE_WAITING);
    return STATE_NO_WAY;
}

bool CGdPathFollowerFlytoRangeMelee::IsGoalCellFree() const {
    // Only whether a place exists; the place itself is not used.
    CMatVector2 place;
    return CGdPathManager::GetInstance().FindRangePosition(*m_Figure, m_Goal, m_TargetRadius, place);
}

CGdPathFollowerFlytoRangeRange::CGdPathFollowerFlytoRangeRange(CGdFigure& figure, const CGdTarget& target,
                                                               const float* range)
    : CGdPathFollowerFlytoRange(figure, target, range, FLYTO_RANGE_RANGE) {
    Begin();
}

bool CGdPathFollowerFlytoRangeRange::HasTargetMoved() {
    const CMatVector2 target = m_Target.GetPosition(true);
    // Needed before the waypoint test below, which would otherwise replan at the last waypoint
    // even for a target that stands still.
    if (!Vector2NotEqual(target, m_Goal)) return false;
    // Both ends count in both directions, so a target coming closer is noticed too. With a range
    // of 5 to 12 and a target that moved 4 units to a distance of 2, the far end gives 10 / 4 =
    // 2.5, which lies above 0.5 and within 4, so the leg is planned again.
    if (HasMovedFrom(target, m_Range.y, true) || HasMovedFrom(target, m_Range.x, true)) return true;
    // At the last waypoint any change of the target's position is enough.
    return m_WayPointsLLP.size() == 1;
}

CGdPathFollowerFlytoRangeOther::CGdPathFollowerFlytoRangeOther(CGdFigure& figure, const CGdTarget& target,
                                                               const float* range)
    : CGdPathFollowerFlytoRange(figure, target, range, FLYTO_RANGE_OTHER) {
    // Runs after the shared constructor has filled the range, the target's id and its radius,
    // which the range test and the first leg read.
    Begin();
}
