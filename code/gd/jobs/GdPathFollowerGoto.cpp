/*
 * Walks a figure to its target by planning in two layers, coarse points first and then a fine path
 * to one of them at a time. StartMoving launches the coarse search, WaitHLPSearch turns its result
 * into m_WayPointsHLP, Restart launches the fine search for the next leg and WaitLLPSearch hands
 * the cells over for walking. Each step returns the next state, which OnState maps to its handler
 * while Update runs the base's loop. The search objects are not saved, only a byte telling which
 * one was held, so a loaded follower has to plan again. The simple kind skips all this and moves
 * straight to its goal.
 */
#include "GdPathFollowerGoto.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <vector>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdPathFollowerBestNode.h"
#include "GdPathFollowerMath.h"
#include "GdPathMachines.h"
#include "GdPathManager.h"
#include "GdQueries.h"

namespace fmath = GdFollowerMath;

namespace {
// Written by both kinds, but only the loading constructor of CGdPathFollowerGoto compares it.
constexpr uint8_t kKindVersion = 1;
}  // namespace

// --- Goto ---

CGdPathFollowerGoto::CGdPathFollowerGoto(CGdFigure& figure, const CGdTarget& target)
    : CGdPathFollowerBase(figure, target) {
    if (fmath::Distance(WorldPos2(), m_Target.GetPosition(true)) <= kArrivalDistance) {
        m_Finished = 1;
        m_State = STATE_ARRIVED;
        return;
    }
    // StartMoving is virtual, but called from a constructor it runs this class's version, even
    // while a derived object is being built.
    m_State = StartMoving();
}

CGdPathFollowerGoto::CGdPathFollowerGoto(CGdFigure& figure, CBaseStreamInput& in) : CGdPathFollowerBase(figure, in) {
    uint8_t version = 0;
    in >> version;
    if (version != kKindVersion) throw std::runtime_error("CGdPathFollowerGoto::CGdPathFollowerGoto - wrong Version");
    // Read through a local byte so that exactly one byte leaves the stream, whatever the type of
    // m_Mode.
    uint8_t mode = 0;
    in >> mode;
    m_Mode = mode;
}

// Defined here because the header only forward-declares the search classes, and unique_ptr needs
// the complete types to delete them.
CGdPathFollowerGoto::~CGdPathFollowerGoto() = default;

uint8_t CGdPathFollowerGoto::GetSearchMode() const {
    if (m_HLPSearch) return 1;
    return m_LLPSearch ? 2 : 0;
}

void CGdPathFollowerGoto::Save(CBaseStreamOutput& out) const {
    SaveWithKind(out, GOTO);
    // The loading constructor reads in this same order: base record, version, mode.
    out << kKindVersion << GetSearchMode();
}

void CGdPathFollowerGoto::Crc(CBaseStreamOutput& checksum) const {
    CrcWithKind(checksum, GOTO);
    checksum << GetSearchMode();
}

void CGdPathFollowerGoto::DebugDump(CBaseStreamTextOutput& out) const {
    DumpWithKind(out, "CGdPathFollowerGoto", GOTO,
                 [this](CBaseStreamTextOutput& text) { text << "Mode: " << char(GetSearchMode()) << "\n"; });
}

int32_t CGdPathFollowerGoto::Update() {
    RefreshRadius();
    // Mode 2 means the save was made while a fine search was held. Restarting that search here
    // keeps the coarse route; otherwise WaitLLPSearch would find none and replan from the
    // beginning. Mode 1 needs no branch, since WaitHLPSearch answers a missing search with
    // STATE_REPLAN.
    if (m_Mode == 2) Restart();
    m_Mode = 0;
    // Cleared before the loop so that the flags describe this update alone; the waiting handlers
    // set FIGURE_WAITING again.
    m_Figure->ClearFlags(FIGURE_WAITING | FIGURE_TURNING);
    return RunStateLoop();
}

uint32_t CGdPathFollowerGoto::OnState(uint32_t state, int32_t& result) {
    switch (state) {
        case STATE_WAIT_HLP: return WaitHLPSearch();
        case STATE_WAIT_LLP: return WaitLLPSearch();
        case STATE_NEXT_LEG:
            // Must precede Restart, which chooses the next leg's end from the coarse points that
            // remain.
            PruneHLPWaypoints();
            return Restart();
        case STATE_MOVING: return UpdateWalking();
        case STATE_REPLAN: return StartMoving();
        case STATE_NONE: return state;
        default: return CGdPathFollowerBase::OnState(state, result);
    }
}

// Only a fixed world position is tested: its cell must be free and in the same sector as the
// figure. Any other target category passes.
bool CGdPathFollowerGoto::IsTargetCellFree() {
    if (m_Target.Ref.Category != CGdEntity::CATEGORY_WORLD) return true;
    const CMatVector2 target = m_Target.GetPosition(true);
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    return IsCellFree(target) && paths.GetSectorAt(target) == paths.GetSectorAt(WorldPos2());
}

uint32_t CGdPathFollowerGoto::StartMoving() {
    if (!EnsureFigureOnFreeCell()) return STATE_NO_ROUTE;
    m_ProblemCounter = 0;
    // WaitHLPSearch appends to this list, so points of an earlier route would otherwise stay in
    // front of the new ones.
    m_WayPointsHLP.clear();
    m_Goal = m_Target.GetPosition(true);
    if (!IsTargetCellFree()) return STATE_NO_WAY;
    const CMatVector2 from = WorldPos2();
    m_HLPSearch = CGdPathManager::GetInstance().CreateRectMachine(from.x, from.y, m_Goal.x, m_Goal.y, m_RadiusType,
                                                                  m_Figure);
    return STATE_WAIT_HLP;
}

uint32_t CGdPathFollowerGoto::WaitHLPSearch() {
    if (!m_HLPSearch || !m_HLPSearch->IsFinished()) {
        m_Figure->AddFlags(FIGURE_WAITING);
        // A follower loaded in this state has no search: plan anew.
        return m_HLPSearch ? STATE_WAIT_HLP : STATE_REPLAN;
    }
    if (!m_HLPSearch->IsSucceeded()) {
        m_HLPSearch.reset();
        return STATE_NO_ROUTE;
    }
    // Copied out before the search is released further down, in the vector form BuildWaypoints
    // takes.
    const std::vector<CPathRect*> rects(m_HLPSearch->GetPath().begin(), m_HLPSearch->GetPath().end());
    std::vector<CMatVector2> points;
    CGdPathManager& paths = CGdPathManager::GetInstance();
    paths.BuildWaypoints(WorldPos2(), rects, points, m_Goal, false);
    m_WayPointsHLP.insert(m_WayPointsHLP.end(), points.begin(), points.end());
    // With a free goal cell, the last built point gives way to the exact goal: A, B, C becomes A,
    // B, goal, and an empty list becomes just the goal. Otherwise the built points stay, and an
    // empty list means no route.
    if (IsCellFree(m_Goal)) {
        if (!m_WayPointsHLP.empty()) m_WayPointsHLP.pop_back();
        m_WayPointsHLP.push_back(m_Goal);
    }
    m_HLPSearch.reset();
    return m_WayPointsHLP.empty() ? STATE_NO_ROUTE : STATE_NEXT_LEG;
}

uint32_t CGdPathFollowerGoto::Restart() {
    m_ProblemCounter = 0;
    // Taken anew for each leg, so a moving target is followed without repeating the coarse search.
    m_Goal = m_Target.GetPosition(true);
    SelectHLPWaypoint();
    m_WayPointsLLP.clear();
    m_StartPosition = m_Figure->GetWorldPosition();
    // A search still held (a follower loaded while one ran) is released before the next starts.
    DeleteLLPSearch();
    // The search works on the ground plane: the world z of the start pairs with the y of the
    // two-dimensional waypoint.
    m_LLPSearch = CGdPathManager::GetInstance().CreateWalkToLLPMachine(
        m_Figure, m_StartPosition.x, m_StartPosition.z, m_WayPointHLP.x, m_WayPointHLP.y,
        m_Figure->GetCurrentRadiusType(), m_Figure->GetCollisionRadius(), kFineSearchLimit);
    return STATE_WAIT_LLP;
}

void CGdPathFollowerGoto::DeleteLLPSearch() {
    m_LLPSearch.reset();
}

uint32_t CGdPathFollowerGoto::WaitLLPSearch() {
    if (!m_LLPSearch || !m_LLPSearch->IsFinished()) {
        m_Figure->AddFlags(FIGURE_WAITING);
        return m_LLPSearch ? STATE_WAIT_LLP : STATE_REPLAN;
    }
    if (m_LLPSearch->IsSucceeded()) {
        std::deque<CGdGridVector2> path = m_LLPSearch->GetPath();
        // Drops the start cell and the last cell, because SetLLPPath is asked to append the leg's
        // end itself. Cells S, a, b, E leave a, b; a lone S leaves nothing but that end point.
        if (!path.empty()) {
            path.pop_front();
            if (!path.empty()) path.pop_back();
        }
        SetLLPPath(path, true);
        DeleteLLPSearch();
        return STATE_MOVING;
    }
    // The best part of the leg: the closed node nearest the goal by score, when it beats the start.
    std::deque<CGdGridVector2> path;
    // Has to run before the search is deleted, as it reads the search's node storage.
    const bool found = GdTakeBestNodePath(*m_LLPSearch, path);
    DeleteLLPSearch();
    return SettleForBestNode(found, path);
}

uint32_t CGdPathFollowerGoto::UpdateWalking() {
    return UpdateWalkingLeg(false);
}

// Besides being finished or close to m_Goal, a blocked figure counts as arrived once no coarse
// points and at most one fine waypoint remain, so it does not push on against whatever occupies
// the goal.
bool CGdPathFollowerGoto::IsArrived() const {
    if (m_Finished != 0) return true;
    if (fmath::Distance(WorldPos2(), m_Goal) < kArrivalDistance) return true;
    return m_FigureBlocking != 0 && m_WayPointsHLP.empty() && m_WayPointsLLP.size() <= 1;
}

bool CGdPathFollowerGoto::TrySwapWithBlocker() {
    return TrySwapOrArrive();
}

float CGdPathFollowerGoto::GetRemainingDistance() const {
    return m_HLPSearch ? -1.0f : GetRouteLength();
}

// --- GotoSimple ---

CGdPathFollowerGotoSimple::CGdPathFollowerGotoSimple(CGdFigure& figure, CBaseStreamInput& in)
    : CGdPathFollowerBase(figure, in) {
    // Read only to move the stream past the byte.
    uint8_t version = 0;
    in >> version;
}

int32_t CGdPathFollowerGotoSimple::Update() {
    RefreshRadius();
    const CMatVector3& world = m_Figure->GetWorldPosition();
    const CMatVector2 offset = fmath::Sub(m_Goal, fmath::Ground(world));
    const float d = fmath::Length(offset);
    // Returning here also keeps the division by d below away from zero.
    if (d <= 0.01f || IsZeroVector2(offset)) return 1;
    // Capped at the distance left, so the figure lands on the goal instead of overshooting. With a
    // top step of 0.3 and 0.5 to go, it moves 0.3, then 0.2, and the third update returns 1.
    const float step = std::min(MaxStepLength(), d);
    m_Figure->SetWalkSpeed(float(double(step) * 10.0), false);
    const CMatVector2 direction(offset.x / d, offset.y / d);
    // The height is kept; only x and z change, with direction.y acting along world z.
    m_Figure->SetPosition(CMatVector3(world.x + direction.x * step, world.y, world.z + direction.y * step));
    SetHeading(HeadingOfDirection(direction));
    return 0;
}

void CGdPathFollowerGotoSimple::Save(CBaseStreamOutput& out) const {
    SaveWithKind(out, GOTO_SIMPLE);
    out << kKindVersion;
}

void CGdPathFollowerGotoSimple::Crc(CBaseStreamOutput& checksum) const {
    CrcWithKind(checksum, GOTO_SIMPLE);
}

void CGdPathFollowerGotoSimple::DebugDump(CBaseStreamTextOutput& out) const {
    DumpWithKind(out, "CGdPathFollowerGotoSimple", GOTO_SIMPLE, {});
}
