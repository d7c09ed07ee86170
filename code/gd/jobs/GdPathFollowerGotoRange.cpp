/*
 * Plans and walks a figure to within a minimum and maximum distance of a target, then turns it
 * towards that target. StartMoving requests a coarse search, WaitHLPSearch polls it and turns its
 * rectangles into way points, Restart requests a fine search for the next leg, and WaitLLPSearch
 * hands the found cells to the walking state. The waiting handlers return their own state while a
 * search runs, so one plan can span several updates. The four kinds replace single stages through
 * virtual methods, and m_Goal holds the target position the current plan was made for.
 */
#include "GdPathFollowerGotoRange.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <vector>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathFollowerBestNode.h"
#include "GdPathFollowerMath.h"
#include "GdPathMachines.h"
#include "GdPathManager.h"
#include "GdQueries.h"

namespace fmath = GdFollowerMath;

namespace {
constexpr uint8_t kRangeVersion = 1;
// Written last in the record. The loader reads the byte to consume it but does not compare it.
constexpr uint8_t kGotoRangeKindVersion = 1;
constexpr float kResourceRadius = 0.5f;
constexpr float kShotMargin = 0.5f;

const char* KindName(uint8_t kind) {
    return CGdPathFollowerBase::GetClassName(kind);
}
}  // namespace

// --- construction, records ---

CGdPathFollowerGotoRange::CGdPathFollowerGotoRange(CGdFigure& figure, const CGdTarget& target, const float* range,
                                                   uint8_t kind)
    : CGdPathFollowerBase(figure, target), m_Kind(kind) {
    if (range) m_Range = CMatVector2(range[0], range[1]);
    // Without a registry, or with an entity that lacks the collision aspect, m_TargetEntity and
    // m_TargetRadius both stay 0, so TargetEntityPtr yields null later on.
    const CGdEntity* entity = CGdIdAdministration::HasInstance()
                                  ? CGdIdAdministration::GetInstance().GetEntityByRef(m_Target.Ref)
                                  : nullptr;
    if (entity && entity->HasAspect(CGdAspect::TYPE_COLLISION)) {
        // Both the dynamic type and the category must say figure before its own radius is taken. A
        // colliding entity of some other category keeps radius 0 but still has its id stored.
        if (const auto* other = dynamic_cast<const CGdFigure*>(entity);
            other && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
            m_TargetRadius = other->GetCollisionRadius();
        } else if (entity->GetCategory() == CGdEntity::CATEGORY_RESOURCE_OBJECT) {
            // Whatever the resource's own size.
            m_TargetRadius = kResourceRadius;
        }
        m_TargetEntity = entity->GetID();
    }
}

// Reads the range fields in the order Save writes them, after the base constructor has read the
// base record. Begin is not called here, so loading does not start a fresh plan.
CGdPathFollowerGotoRange::CGdPathFollowerGotoRange(CGdFigure& figure, CBaseStreamInput& in, uint8_t kind)
    : CGdPathFollowerBase(figure, in), m_Kind(kind) {
    uint8_t version = 0;
    in >> version;
    if (version != kRangeVersion) {
        throw std::runtime_error("CGdPathFollowerGotoRange::CGdPathFollowerGotoRange - wrong Version");
    }
    uint8_t mode = 0;
    in >> m_TargetEntity >> m_TargetRadius >> m_Range.x >> m_Range.y >> mode;
    // Modes 1 and 2 say that a search was held while saving. The search itself is not in the
    // record, so RestoreMode clears them at the next Update.
    m_Mode = mode;
    uint8_t kindVersion = 0;
    in >> kindVersion;  // any value
}

CGdPathFollowerGotoRange::~CGdPathFollowerGotoRange() = default;

// Has to be called from the constructor of the concrete kind. While this base is still under
// construction, a virtual call would run the base BeginOutOfRange and StartMoving instead of the
// kind's.
void CGdPathFollowerGotoRange::Begin() {
    const CMatVector2 position = WorldPos2();
    if (CGdPathManager::IsInRange(position, m_Goal, m_Range, m_Radius, m_TargetRadius, false)) {
        // A true result means no turning is left, so the follower is finished without having taken
        // a step.
        if (TurnTowards(fmath::UnitTowards(position, m_Target.GetPosition(true)))) {
            m_Finished = 1;
            m_State = STATE_ARRIVED;
        } else {
            m_State = STATE_TURN_TO_TARGET;
        }
        return;
    }
    m_State = BeginOutOfRange();
}

uint8_t CGdPathFollowerGotoRange::GetSearchMode() const {
    if (m_HLPSearch) return 1;
    return m_LLPSearch ? 2 : 0;
}

// Field order and types must match the loading constructor. A change to the range fields needs a
// new kRangeVersion, because the loader throws on a mismatch.
void CGdPathFollowerGotoRange::Save(CBaseStreamOutput& out) const {
    SaveWithKind(out, m_Kind);
    out << kRangeVersion << m_TargetEntity << m_TargetRadius << m_Range.x << m_Range.y << GetSearchMode();
    out << kGotoRangeKindVersion;
}

// Covers the same range values as Save, without the two version bytes.
void CGdPathFollowerGotoRange::Crc(CBaseStreamOutput& checksum) const {
    CrcWithKind(checksum, m_Kind);
    checksum << m_TargetEntity << m_TargetRadius << m_Range.x << m_Range.y << GetSearchMode();
}

void CGdPathFollowerGotoRange::DebugDump(CBaseStreamTextOutput& out) const {
    DumpLevel(out, KindName(m_Kind), [this](CBaseStreamTextOutput& kindLevel) {
        kindLevel << "Type: " << char(m_Kind) << "\n";
        DumpLevel(kindLevel, "CGdPathFollowerGotoRange", [this](CBaseStreamTextOutput& text) {
            CGdPathFollowerBase::DebugDump(text);
            text << "Mode: " << char(GetSearchMode()) << "\n";
            text << "TargetEntity: " << unsigned(m_TargetEntity) << "\n";
            text << "TargetRadius: " << m_TargetRadius << "\n";
            text << "Range: " << m_Range.x << " " << m_Range.y << "\n";
        });
    });
}

// --- the state loop ---

void CGdPathFollowerGotoRange::RestoreMode() {
    if (m_Mode == 1 || m_Mode == 2) m_Mode = 0;
}

int32_t CGdPathFollowerGotoRange::Update() {
    // Cleared before the loop because the waiting handlers set FIGURE_WAITING again, which keeps
    // the flag true to this update. RefreshRadius also comes first, since new searches take
    // m_Radius and m_RadiusType.
    m_Figure->ClearFlags(FIGURE_WAITING | FIGURE_TURNING);
    RestoreMode();
    RefreshRadius();
    return RunStateLoop();
}

// Each handler returns the state to go to next. The result reference is passed on to the base
// handler alone; the cases here leave it untouched.
uint32_t CGdPathFollowerGotoRange::OnState(uint32_t state, int32_t& result) {
    switch (state) {
        case STATE_WAIT_HLP: return WaitHLPSearch();
        case STATE_WAIT_LLP: return WaitLLPSearch();
        case STATE_NEXT_LEG:
            // Pruning comes before Restart, which picks its way point from what is left in
            // m_WayPointsHLP.
            PruneHLPWaypoints();
            return Restart();
        case STATE_MOVING: return UpdateRangeWalking();
        case STATE_REPLAN: return StartMoving();
        case STATE_NONE: return state;
        default: return CGdPathFollowerBase::OnState(state, result);
    }
}

void CGdPathFollowerGotoRange::DeleteHLPSearch() {
    m_HLPSearch.reset();
}

void CGdPathFollowerGotoRange::DeleteLLPSearch() {
    m_LLPSearch.reset();
}

CGdEntityPositioned* CGdPathFollowerGotoRange::TargetEntityPtr() const {
    return m_TargetEntity != 0 ? GetEntityPositioned(m_TargetEntity) : nullptr;
}

// --- coarse planning ---

uint32_t CGdPathFollowerGotoRange::StartMoving() {
    if (!EnsureFigureOnFreeCell()) return STATE_NO_ROUTE;
    m_ProblemCounter = 0;
    // BuildRoute appends to this list, so points of an earlier plan would otherwise stay in front
    // of the new route.
    m_WayPointsHLP.clear();
    m_Goal = m_Target.GetPosition(true);
    if (!IsTargetCellFree()) return STATE_NO_ROUTE;
    return StartRectRangeSearch(m_Range);
}

// Searches towards m_Goal, so the caller has to refresh m_Goal first. A search still held from an
// earlier plan is dropped before the new one is requested.
uint32_t CGdPathFollowerGotoRange::StartRectRangeSearch(const CMatVector2& range) {
    const CMatVector2 from = WorldPos2();
    DeleteHLPSearch();
    m_HLPSearch = CGdPathManager::GetInstance().CreateRectRangeMachine(from.x, from.y, m_Goal.x, m_Goal.y, range.x,
                                                                       range.y, m_RadiusType, m_Figure);
    return STATE_WAIT_HLP;
}

uint32_t CGdPathFollowerGotoRange::WaitHLPSearch() {
    if (!m_HLPSearch || !m_HLPSearch->IsFinished()) {
        m_Figure->AddFlags(FIGURE_WAITING);
        // A missing search, as after loading, leads to STATE_REPLAN, where StartMoving requests a
        // new one.
        return m_HLPSearch ? STATE_WAIT_HLP : STATE_REPLAN;
    }
    if (!m_HLPSearch->IsSucceeded()) {
        m_Figure->AddFlags(FIGURE_WAITING);
        DeleteHLPSearch();
        return STATE_NO_ROUTE;
    }
    const uint32_t next = OnCoarseRoute();
    // OnCoarseRoute reads the path out of the search, so it can be released no earlier than here.
    // With another next state it stays held, and GetRemainingDistance keeps returning -1.
    if (next == STATE_NEXT_LEG) DeleteHLPSearch();
    return next;
}

void CGdPathFollowerGotoRange::BuildRoute(bool appendGoal) {
    const std::vector<CPathRect*> rects(m_HLPSearch->GetPath().begin(), m_HLPSearch->GetPath().end());
    std::vector<CMatVector2> points;
    CGdPathManager::GetInstance().BuildWaypoints(WorldPos2(), rects, points, m_Goal, appendGoal);
    m_WayPointsHLP.insert(m_WayPointsHLP.end(), points.begin(), points.end());
}

uint32_t CGdPathFollowerGotoRange::OnCoarseRoute() {
    BuildRoute(true);
    return STATE_NEXT_LEG;
}

// --- fine legs ---

uint32_t CGdPathFollowerGotoRange::Restart() {
    m_ProblemCounter = 0;
    // Must run before the size test below, because selecting can clear the coarse list. With three
    // points left the leg gets the range (0, 0); with one or none left it is the last leg and gets
    // m_Range.
    SelectHLPWaypoint();
    m_WayPointsLLP.clear();
    m_StartPosition = m_Figure->GetWorldPosition();
    // An inner leg ends at its way point.
    return StartRangeLLPSearch(m_WayPointsHLP.size() < 2 ? m_Range : CMatVector2(), true);
}

// Searches from m_StartPosition to m_WayPointHLP, so both must be set before the call. The ground
// plane is x and z in world space, hence z as the second coordinate.
uint32_t CGdPathFollowerGotoRange::StartRangeLLPSearch(const CMatVector2& range, bool withTargetEntity) {
    DeleteLLPSearch();
    m_LLPSearch = CGdPathManager::GetInstance().CreateRangeLLPMachine(
        m_Figure, m_StartPosition.x, m_StartPosition.z, m_WayPointHLP.x, m_WayPointHLP.y, range.x, range.y,
        withTargetEntity ? TargetEntityPtr() : nullptr, m_RadiusType, m_Radius, m_TargetRadius, kFineSearchLimit);
    return STATE_WAIT_LLP;
}

uint32_t CGdPathFollowerGotoRange::WaitLLPSearch() {
    if (!m_LLPSearch || !m_LLPSearch->IsFinished()) {
        m_Figure->AddFlags(FIGURE_WAITING);
        return m_LLPSearch ? STATE_WAIT_LLP : STATE_REPLAN;
    }
    return TakeLLPPath(m_Kind == GOTO_RANGE_RESOURCE || m_Kind == GOTO_RANGE_MELEE);
}

uint32_t CGdPathFollowerGotoRange::TakeLLPPath(bool dropFirst) {
    if (m_LLPSearch->IsSucceeded()) {
        // A copy, because the first cell may be removed and the search is deleted before the
        // method returns.
        std::deque<CGdGridVector2> path = m_LLPSearch->GetPath();
        if (dropFirst) {
            // Calling pop_front on an empty deque is undefined, and a search may succeed without
            // any cells.
            if (!path.empty()) path.pop_front();
            // The last leg ends exactly at its way point.
            SetLLPPath(path, m_WayPointsHLP.empty());
        } else {
            SetLLPPath(path, false);
        }
        DeleteLLPSearch();
        return STATE_MOVING;
    }
    std::deque<CGdGridVector2> path;
    // The best node is read from the failed search, so this has to happen before DeleteLLPSearch.
    const bool found = GdTakeBestNodePath(*m_LLPSearch, path);
    DeleteLLPSearch();
    return SettleForBestNode(found, path);
}

// --- walking ---

uint32_t CGdPathFollowerGotoRange::UpdateRangeWalking() {
    return UpdateWalkingLeg(true);
}

// The tolerance g is a quarter of the way still to go to the range end, which counts as at least
// 1. At distance 13 with an end of 3, g is 2.5, and a target that moved 2.5 or more makes the
// route stale. At distance 4.5, g is 0.375, below the 0.5 floor, so the result is false however
// far the target moved.
bool CGdPathFollowerGotoRange::HasDriftedFrom(const CMatVector2& target, float rangeEnd) const {
    const float g = std::fabs(fmath::Distance(WorldPos2(), target) - std::max(rangeEnd, 1.0f)) * 0.25f;
    return g > 0.5f && fmath::Distance(m_Goal, target) >= g;
}

bool CGdPathFollowerGotoRange::IsReplanNeeded() {
    const CMatVector2 target = m_Target.GetPosition(true);
    if (!Vector2NotEqual(target, m_Goal)) return false;
    if (HasDriftedFrom(target, m_Range.y)) return true;
    // On the last fine point a moved target forces a new plan, which catches the small moves that
    // HasDriftedFrom ignores close to the range end.
    return m_WayPointsHLP.empty() && m_WayPointsLLP.size() == 1;
}

bool CGdPathFollowerGotoRange::IsArrived() const {
    if (m_Finished != 0) return true;
    // Working on a copy leaves m_Target untouched in this const method.
    CGdTarget target = m_Target;
    if (CGdPathManager::IsInRange(WorldPos2(), target.GetPosition(true), m_Range, m_Radius, m_TargetRadius, true)) {
        return true;
    }
    // Running out of way points also counts as arrival, even when the range test failed.
    return m_WayPointsHLP.empty() && m_WayPointsLLP.empty();
}

bool CGdPathFollowerGotoRange::IsHLPWaypointReached() const {
    if (!Vector2NotEqual(m_WayPointLLP.WorldPos, m_Goal)) return true;
    return CGdPathManager::GetInstance().GetLLPCellValueAt(m_WayPointLLP.GridX, m_WayPointLLP.GridY) >= m_RadiusType;
}

// With a minimum of 0 and a maximum of 5, a way point 3 away from the goal is replaced by the goal
// itself. Clearing the list makes Restart treat this as the last leg and use m_Range.
void CGdPathFollowerGotoRange::SelectHLPWaypoint() {
    CGdPathFollowerBase::SelectHLPWaypoint();
    // The last leg goes straight to the target.
    if (m_Range.x == 0.0f && fmath::Distance(m_Goal, m_WayPointHLP) < m_Range.y) {
        m_WayPointHLP = m_Goal;
        m_WayPointsHLP.clear();
    }
}

float CGdPathFollowerGotoRange::GetRemainingDistance() const {
    return m_HLPSearch ? -1.0f : GetRouteLength();
}

// --- Resource ---

CGdPathFollowerGotoRangeResource::CGdPathFollowerGotoRangeResource(CGdFigure& figure, const CGdTarget& target,
                                                                   const float* range)
    : CGdPathFollowerGotoRange(figure, target, range, GOTO_RANGE_RESOURCE) {
    Begin();
}

CGdPathFollowerGotoRangeResource::CGdPathFollowerGotoRangeResource(CGdFigure& figure, CBaseStreamInput& in)
    : CGdPathFollowerGotoRange(figure, in, GOTO_RANGE_RESOURCE) {}

// On the last leg the distance runs to the contact point, not to the goal. From (0, 0) to a goal
// at (10, 0) with radii 0.5 and 0.5, contact lies at (9, 0) and the result is 9. ComputeStepLength
// brakes by this value.
float CGdPathFollowerGotoRangeResource::GetDistanceToLLPWaypoint() const {
    const CMatVector2 position = WorldPos2();
    if (!m_WayPointsHLP.empty()) return fmath::Distance(position, m_WayPointLLP.WorldPos);
    // Brake to stop at contact distance.
    const CMatVector2 contact =
        fmath::Sub(m_Goal, fmath::Scale(fmath::UnitTowards(position, m_Goal), m_Radius + m_TargetRadius));
    return fmath::Distance(position, contact);
}

// Unlike the common Restart, inner legs get m_Range too.
uint32_t CGdPathFollowerGotoRangeResource::Restart() {
    m_ProblemCounter = 0;
    SelectHLPWaypoint();
    m_WayPointsLLP.clear();
    m_StartPosition = m_Figure->GetWorldPosition();
    return StartRangeLLPSearch(m_Range, false);
}

// --- Melee ---

CGdPathFollowerGotoRangeMelee::CGdPathFollowerGotoRangeMelee(CGdFigure& figure, const CGdTarget& target,
                                                             const float* range)
    : CGdPathFollowerGotoRange(figure, target, range, GOTO_RANGE_MELEE) {
    Begin();
}

CGdPathFollowerGotoRangeMelee::CGdPathFollowerGotoRangeMelee(CGdFigure& figure, CBaseStreamInput& in)
    : CGdPathFollowerGotoRange(figure, in, GOTO_RANGE_MELEE) {}

uint32_t CGdPathFollowerGotoRangeMelee::BeginOutOfRange() {
    if (IsGoalCellFree()) return StartMoving();
    m_Figure->AddFlags(FIGURE_WAITING);
    return STATE_NO_WAY;
}

// The position found is discarded; what matters is whether there is one.
bool CGdPathFollowerGotoRangeMelee::IsGoalCellFree() const {
    CMatVector2 place;
    return CGdPathManager::GetInstance().FindRangePosition(*m_Figure, m_Goal, m_TargetRadius, place);
}

// Both way point cells must have a non-zero value, and the figure must already stand in the sector
// of the coarse way point.
bool CGdPathFollowerGotoRangeMelee::IsHLPWaypointReached() const {
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    if (paths.GetLLPCellValue(m_WayPointHLP) == 0 ||
        paths.GetLLPCellValueAt(m_WayPointLLP.GridX, m_WayPointLLP.GridY) == 0) {
        return false;
    }
    return paths.GetSectorAt(WorldPos2()) == paths.GetSectorAt(m_WayPointHLP);
}

bool CGdPathFollowerGotoRangeMelee::IsTargetCellFree() {
    const CMatVector2 target = m_Target.GetPosition(true);
    switch (m_Target.Ref.Category) {
        case CGdEntity::CATEGORY_WORLD: return IsCellFree(target);
        case CGdEntity::CATEGORY_FIGURE: {
            const CGdPathManager& paths = CGdPathManager::GetInstance();
            // Sectors are compared by pointer, so the target has to stand in the very sector the
            // figure is in.
            return paths.GetSectorAt(target) == paths.GetSectorAt(WorldPos2());
        }
        default: return true;
    }
}

void CGdPathFollowerGotoRangeMelee::CollectNeighbours() {
    // The base fills the list, so the victim can be removed only afterwards. Left in, it would
    // make IsBlockedByNeighbour reject the last steps towards it.
    CGdPathFollowerBase::CollectNeighbours();
    // The attacker does not steer around its own victim.
    if (m_Target.Ref.Category != CGdEntity::CATEGORY_FIGURE) return;
    const uint32_t victim = m_Target.Ref.ID;
    std::erase_if(m_Neighbours, [victim](const SNeighbour& n) { return n.Figure->GetID() == victim; });
}

uint32_t CGdPathFollowerGotoRangeMelee::Restart() {
    m_ProblemCounter = 0;
    SelectHLPWaypoint();
    m_WayPointsLLP.clear();
    m_StartPosition = m_Figure->GetWorldPosition();
    return StartRangeLLPSearch(m_Range, true);
}

uint32_t CGdPathFollowerGotoRangeMelee::OnCoarseRoute() {
    // A surrounded target: the search is left to the destructor.
    if (m_Target.Ref.Category != CGdEntity::CATEGORY_RESOURCE_OBJECT && !IsGoalCellFree()) return STATE_NO_WAY;
    BuildRoute(false);
    // The last point is exchanged for the exact goal: A, B, C becomes A, B, goal, and an empty
    // route becomes just the goal.
    if (!m_WayPointsHLP.empty()) m_WayPointsHLP.pop_back();
    m_WayPointsHLP.push_back(m_Goal);
    return STATE_NEXT_LEG;
}

// --- Range ---

CGdPathFollowerGotoRangeRange::CGdPathFollowerGotoRangeRange(CGdFigure& figure, const CGdTarget& target,
                                                             const float* range)
    : CGdPathFollowerGotoRange(figure, target, range, GOTO_RANGE_RANGE) {
    // Begin tests the range and requests the first coarse search with the maximum as passed in.
    // Raising it afterwards affects the later tests and legs: a maximum of 1 with radii 0.5 and
    // 0.5 becomes 1.5.
    Begin();
    // A shooter never aims from closer than contact distance plus a margin.
    m_Range.y = std::max(m_Range.y, m_Radius + m_TargetRadius + kShotMargin);
}

CGdPathFollowerGotoRangeRange::CGdPathFollowerGotoRangeRange(CGdFigure& figure, CBaseStreamInput& in)
    : CGdPathFollowerGotoRange(figure, in, GOTO_RANGE_RANGE) {}

// False as well when the target is no longer registered, because casting a null pointer gives
// null.
bool CGdPathFollowerGotoRangeRange::IsTargetFlying() const {
    if (m_Target.Ref.Category != CGdEntity::CATEGORY_FIGURE) return false;
    const auto* target = dynamic_cast<const CGdFigure*>(TargetEntityPtr());
    return target && (target->GetFigureFlags() & FIGURE_FLYING) != 0;
}

void CGdPathFollowerGotoRangeRange::SelectHLPWaypoint() {
    const bool flying = IsTargetFlying();
    SelectHLPWaypointWith(flying, flying, true);
}

// Takes no account of m_Finished, and passes the same final flag as the first test in Begin.
bool CGdPathFollowerGotoRangeRange::IsArrived() const {
    CGdTarget target = m_Target;
    if (CGdPathManager::IsInRange(WorldPos2(), target.GetPosition(true), m_Range, m_Radius, m_TargetRadius, false)) {
        return true;
    }
    return m_WayPointsHLP.empty() && m_WayPointsLLP.empty();
}

// Leaves out both cell tests of the common StartMoving, so a blocked cell under the target does
// not end the plan here.
uint32_t CGdPathFollowerGotoRangeRange::StartMoving() {
    m_ProblemCounter = 0;
    m_WayPointsHLP.clear();
    m_Goal = m_Target.GetPosition(true);
    return StartRectRangeSearch(m_Range);
}

// At distance 4 with a range of 10 to 20, the maximum tolerates a move below 4 and the minimum one
// below 1.5. A target that moved 2 therefore triggers a new plan through the minimum.
bool CGdPathFollowerGotoRangeRange::IsReplanNeeded() {
    const CMatVector2 target = m_Target.GetPosition(true);
    if (!Vector2NotEqual(target, m_Goal)) return false;
    // Either end of the range may be the one the figure approaches.
    if (HasDriftedFrom(target, m_Range.y) || HasDriftedFrom(target, m_Range.x)) return true;
    return m_WayPointsHLP.empty() && m_WayPointsLLP.size() == 1;
}

// --- Other ---

CGdPathFollowerGotoRangeOther::CGdPathFollowerGotoRangeOther(CGdFigure& figure, const CGdTarget& target,
                                                             const float* range)
    : CGdPathFollowerGotoRange(figure, target, range, GOTO_RANGE_OTHER) {
    Begin();
}

CGdPathFollowerGotoRangeOther::CGdPathFollowerGotoRangeOther(CGdFigure& figure, CBaseStreamInput& in)
    : CGdPathFollowerGotoRange(figure, in, GOTO_RANGE_OTHER) {}

// On the last fine point the distance runs to m_Goal itself, which CountFreeSteps uses as its
// limit.
float CGdPathFollowerGotoRangeOther::GetDistanceToLLPWaypoint() const {
    const CMatVector2 position = WorldPos2();
    if (m_WayPointsHLP.empty() && m_WayPointsLLP.size() == 1) return fmath::Distance(position, m_Goal);
    return fmath::Distance(position, m_WayPointLLP.WorldPos);
}

uint32_t CGdPathFollowerGotoRangeOther::StartMoving() {
    m_ProblemCounter = 0;
    m_WayPointsHLP.clear();
    m_Goal = m_Target.GetPosition(true);
    // Within one sector the coarse search gets the range (0, 0) instead of m_Range.
    const bool sameSector = CGdPathManager::GetInstance().IsSameSector(WorldPos2(), m_Goal);
    return StartRectRangeSearch(sameSector ? CMatVector2() : m_Range);
}

uint32_t CGdPathFollowerGotoRangeOther::OnCoarseRoute() {
    if (!m_HLPSearch->GetPath().empty()) return CGdPathFollowerGotoRange::OnCoarseRoute();
    // The target may have moved while the search ran, so an empty path is judged against its
    // present position. If that is already in range, no coarse point is added.
    m_Goal = m_Target.GetPosition(true);
    if (!CGdPathManager::IsInRange(WorldPos2(), m_Goal, m_Range, m_Radius, m_TargetRadius, false)) {
        m_WayPointsHLP.push_back(m_Goal);
    }
    return STATE_NEXT_LEG;
}
