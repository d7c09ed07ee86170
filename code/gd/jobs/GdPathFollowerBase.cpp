// The common state of the path followers: records, checksum and dump, waypoints, turning and swapping.
#include "GdPathFollowerBase.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdAspectDialog.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdPathFollowerMath.h"
#include "GdPathLLPGrid.h"
#include "GdPathManager.h"
#include "GdQueries.h"
#include "GdWorld.h"

namespace fmath = GdFollowerMath;

namespace {
// World length of one grid cell side: AppendCells puts cell (10, 20) at about (7.0, 14.0).
constexpr float kGridToWorld = 0.7f;

// The slot lives inside the function so that it is constructed on first use. A registration made
// during static initialisation therefore finds it ready, whatever the order of the source files.
// Until then the maker is empty, which SwapPlacesWith tests for.
CGdPathFollowerBase::SwapChainMaker& SwapChainMakerSlot() {
    static CGdPathFollowerBase::SwapChainMaker maker;
    return maker;
}

bool IsZero(const CMatVector2& v) {
    return IsZeroVector2(v);
}

void WritePoint(CBaseStreamTextOutput& out, const char* label, const CMatVector2& p) {
    out << label << " X: " << p.x << " Y: " << p.y << "\n";
}

void WriteCell(CBaseStreamTextOutput& out, const char* label, uint32_t x, uint32_t y) {
    out << label << " X: " << unsigned(x) << " Y: " << unsigned(y) << "\n";
}
}  // namespace

CGdPathFollowerBase::CGdPathFollowerBase(CGdFigure& figure, const CGdTarget& target)
    : m_Figure(&figure), m_Target(target) {
    // Radius type and radius are cached copies of the figure's values. RefreshRadius must run
    // after the figure's radius changes, or IsCellFree goes on testing with the old type.
    m_RadiusType = figure.GetCurrentRadiusType();
    m_Goal = m_Target.GetPosition(true);
    m_Radius = figure.GetCollisionRadius();
}

CGdPathFollowerBase::CGdPathFollowerBase(CGdFigure& figure, CBaseStreamInput& in) : m_Figure(&figure) {
    ReadRecord(in);
    // Pending searches are not saved and a glide is not resumed: plan again from where the figure stands.
    if (m_State == STATE_WAIT_HLP || m_State == STATE_WAIT_LLP || m_State == STATE_SWAPPING) m_State = STATE_REPLAN;
}

CGdPathFollowerBase::~CGdPathFollowerBase() = default;

// Reads the fields in the order WriteFields puts them out. A field the record's version does not
// carry is skipped and keeps the value the member was constructed with.
void CGdPathFollowerBase::ReadRecord(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    // Version 0 and versions newer than this code writes are rejected before a field is read, as
    // their layout is unknown.
    if (version < 1 || version > kSaveVersion) {
        throw std::runtime_error("CGdPathFollowerBase::CGdPathFollowerBase - wrong Version");
    }
    uint8_t state = 0;
    in >> state;
    m_State = state;
    if (version >= 7) {
        uint8_t before = 0;
        in >> before;
        m_StateBeforeSwapping = before;
    }
    in >> m_Mode >> m_Turn >> m_Finished >> m_Squirm;
    if (version >= 6) in >> m_SquirmCount;
    if (version >= 3) in >> m_Swap;
    if (version >= 5) in >> m_MovetoBestNode;
    in >> m_ProblemCounter >> m_FigureBlocking >> m_BlockingFigureID >> m_Radius >> m_RadiusType;
    in >> m_StartPosition.x >> m_StartPosition.y >> m_StartPosition.z >> m_Goal.x >> m_Goal.y;
    // Version 5 records hold no target, so nothing may be read for it there. Versions 2 and 3 have
    // two extra 32-bit values in front of the target, read just to move the stream past them.
    if (version != 5) {
        if (version == 2 || version == 3) {
            uint32_t dropped = 0;
            in >> dropped >> dropped;
        }
        m_Target.Load(in);
    }
    // The waypoints being walked to are in the record from version 8 on. For older ones they stay
    // at their defaults until a selection sets them.
    if (version >= 8) {
        in >> m_WayPointHLP.x >> m_WayPointHLP.y;
        in >> m_WayPointLLP.WorldPos.x >> m_WayPointLLP.WorldPos.y >> m_WayPointLLP.GridX >> m_WayPointLLP.GridY;
    }
    uint32_t count = 0;
    in >> count;
    // Each point needs 8 bytes: a count the stream cannot hold fails on reading, not on allocating.
    for (uint32_t i = 0; i < count; ++i) {
        CMatVector2 point;
        in >> point.x >> point.y;
        m_WayPointsHLP.push_back(point);
    }
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        SLLPWayPoint point;
        in >> point.WorldPos.x >> point.WorldPos.y >> point.GridX >> point.GridY;
        m_WayPointsLLP.push_back(point);
    }
}

// The version goes in front of the fields and is not part of the checksum. A change to the fields
// in WriteFields needs a higher kSaveVersion and a matching branch in ReadRecord.
void CGdPathFollowerBase::Save(CBaseStreamOutput& out) const {
    out << kSaveVersion;
    WriteFields(out, false);
}

void CGdPathFollowerBase::Crc(CBaseStreamOutput& checksum) const {
    WriteFields(checksum, true);
}

// One field list serves both the record and the checksum, so a new member added here reaches both.
// They differ in two places: the checksum adds the figure's ID, and the target is put in through
// its Crc instead of its Save.
void CGdPathFollowerBase::WriteFields(CBaseStreamOutput& out, bool checksum) const {
    out << uint8_t(m_State) << uint8_t(m_StateBeforeSwapping) << m_Mode << m_Turn << m_Finished << m_Squirm
        << m_SquirmCount << m_Swap << m_MovetoBestNode << m_ProblemCounter << m_FigureBlocking << m_BlockingFigureID;
    // The checksum also covers whose follower it is.
    if (checksum) out << m_Figure->GetID();
    out << m_Radius << m_RadiusType;
    out << m_StartPosition.x << m_StartPosition.y << m_StartPosition.z << m_Goal.x << m_Goal.y;
    if (checksum) {
        m_Target.Crc(out);
    } else {
        m_Target.Save(out);
    }
    out << m_WayPointHLP.x << m_WayPointHLP.y;
    out << m_WayPointLLP.WorldPos.x << m_WayPointLLP.WorldPos.y << m_WayPointLLP.GridX << m_WayPointLLP.GridY;
    // Counts are written as 32 bits whatever the size of size_t, since ReadRecord takes back a
    // uint32_t.
    out << uint32_t(m_WayPointsHLP.size());
    for (const CMatVector2& p : m_WayPointsHLP) out << p.x << p.y;
    out << uint32_t(m_WayPointsLLP.size());
    for (const SLLPWayPoint& p : m_WayPointsLLP) out << p.WorldPos.x << p.WorldPos.y << p.GridX << p.GridY;
}

// The kind byte stands before the version. ReadRecord starts at the version, so whoever loads the
// record has to take the kind off the stream first.
void CGdPathFollowerBase::SaveWithKind(CBaseStreamOutput& out, uint8_t kind) const {
    out << kind;
    // The qualified call writes this class's record even when a subclass has a Save of its own; a
    // subclass Save that calls this helper would otherwise call itself again.
    CGdPathFollowerBase::Save(out);
}

void CGdPathFollowerBase::CrcWithKind(CBaseStreamOutput& checksum, uint8_t kind) const {
    checksum << kind;
    CGdPathFollowerBase::Crc(checksum);
}

// Nests the base dump inside the level of the named class, with that class's own lines after it.
// An empty ownLines is allowed and adds nothing.
void CGdPathFollowerBase::DumpWithKind(CBaseStreamTextOutput& out, const char* name, uint8_t kind,
                                       const std::function<void(CBaseStreamTextOutput&)>& ownLines) const {
    DumpLevel(out, name, [&](CBaseStreamTextOutput& text) {
        text << "Type: " << char(kind) << "\n";
        CGdPathFollowerBase::DebugDump(text);
        if (ownLines) ownLines(text);
    });
}

void CGdPathFollowerBase::DumpLevel(CBaseStreamTextOutput& out, const char* name,
                                    const std::function<void(CBaseStreamTextOutput&)>& body) const {
    // The checksum is taken before the body is printed, so two dumps can be compared by this one
    // line before their fields are compared.
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# " << name << "#\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    body(out);
    out << "# \\" << name << "#\n" << std::string(89, '-') << "\n";
}

void CGdPathFollowerBase::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdPathFollowerBase#\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "State: " << unsigned(m_State) << "\n";
    out << "State before Swapping: " << unsigned(m_StateBeforeSwapping) << "\n";
    out << "Mode: " << unsigned(m_Mode) << "\n";
    out << "Turn: " << int(m_Turn) << "\n";
    out << "Finished : " << int(m_Finished) << "\n";
    out << "Squirm : " << int(m_Squirm) << "\n";
    out << "SquirmCount : " << char(m_SquirmCount) << "\n";
    out << "Swap : " << int(m_Swap) << "\n";
    out << "MovetoBestNode : " << int(m_MovetoBestNode) << "\n";
    out << "ProblemCounter: " << int(m_ProblemCounter) << "\n";
    out << "FigureBlocking: " << int(m_FigureBlocking) << "\n";
    out << "BlockingFigureID: " << unsigned(m_BlockingFigureID) << "\n";
    out << "FigureID: " << unsigned(m_Figure->GetID()) << "\n";
    out << "Radius: " << m_Radius << "\n";
    out << "RadiusType: " << unsigned(m_RadiusType) << "\n";
    WritePoint(out, "StartPosition", CMatVector2(m_StartPosition.x, m_StartPosition.y));
    WritePoint(out, "Goal", m_Goal);
    WritePoint(out, "WayPointHLP", m_WayPointHLP);
    WritePoint(out, "WayPointLLP WorldPos", m_WayPointLLP.WorldPos);
    WriteCell(out, "WayPointLLP GripdPos", m_WayPointLLP.GridX, m_WayPointLLP.GridY);
    m_Target.DebugDump(out);
    out << "Size WayPointsHLP: " << unsigned(m_WayPointsHLP.size()) << "\n";
    for (const CMatVector2& p : m_WayPointsHLP) WritePoint(out, "WayPointHLP", p);
    out << "Size WayPointsLLP: " << unsigned(m_WayPointsLLP.size()) << "\n";
    for (const SLLPWayPoint& p : m_WayPointsLLP) {
        WritePoint(out, "WorldWayPointLLP", p.WorldPos);
        WriteCell(out, "GridWayPointLLP", p.GridX, p.GridY);
    }
    out << "# \\CGdPathFollowerBase#\n" << std::string(89, '-') << "\n";
}

// --- helpers ---

CMatVector2 CGdPathFollowerBase::WorldPos2() const {
    // Planning works in the ground plane: world x and z become x and y of the 2D vector, and the
    // height is dropped. Code that goes back to 3D, such as StartSwap, puts y into z and keeps the
    // figure's own height.
    return fmath::Ground(m_Figure->GetWorldPosition());
}

void CGdPathFollowerBase::SetHeading(float heading) {
    m_Figure->SetAngle(heading);
}

bool CGdPathFollowerBase::IsInsideWorldMargin(const CMatVector2& point) {
    // Without an administration or a world, no point counts as inside.
    if (!CGdIdAdministration::HasInstance()) return false;
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    return world && world->IsInsideWorldMargin(point.x, point.y);
}

bool CGdPathFollowerBase::IsCellFree(const CMatVector2& point) const {
    // A cell's value is the largest radius type that fits on it: value 2 admits types 1 and 2 but
    // refuses type 3.
    return CGdPathManager::GetInstance().GetLLPCellValue(point) >= m_RadiusType;
}

CGdPathFollowerBase::SLLPWayPoint CGdPathFollowerBase::LLPWayPointAt(const CMatVector2& world) {
    const CMatVector2 grid = CGdPathManager::ToGrid(world);
    SLLPWayPoint point;
    point.WorldPos = world;
    // The cast goes through int32_t because turning a negative float straight into an unsigned
    // type is undefined. A grid coordinate of -3 becomes 4294967293 this way. Fractions are cut
    // towards zero.
    point.GridX = uint32_t(int32_t(grid.x));
    point.GridY = uint32_t(int32_t(grid.y));
    return point;
}

// Headings run from 0 to two pi. Direction (0, 1) gives pi, (1, 0) gives pi/2, (0, -1) gives 0 and
// (-1, 0) gives 3 pi/2. DirectionOfHeading is the inverse, and the two must be changed together.
float CGdPathFollowerBase::HeadingOfDirection(const CMatVector2& direction) {
    return float(double(fmath::kPi) - std::atan2(double(direction.x), double(direction.y)));
}

CMatVector2 CGdPathFollowerBase::DirectionOfHeading(float heading) {
    const double angle = double(fmath::kPi) - double(heading);
    return CMatVector2(float(std::sin(angle)), float(std::cos(angle)));
}

void CGdPathFollowerBase::RefreshRadius() {
    m_RadiusType = m_Figure->GetCurrentRadiusType();
    m_Radius = m_Figure->GetCollisionRadius();
}

// --- the state loop ---

int32_t CGdPathFollowerBase::RunStateLoop() {
    // Runs states until one answers with itself or a result is set, so a change of state takes
    // effect within the same call. When UpdateMoving returns STATE_ARRIVED, the next pass turns
    // that into result 1. Two states that kept answering with each other would hold the loop
    // forever.
    for (;;) {
        int32_t result = 0;
        const uint32_t current = m_State;
        const uint32_t next = OnState(current, result);
        // Stored after OnState returns, so a handler still sees its own state in m_State while it
        // runs; SwapPlacesWith relies on that when it notes the state to go back to.
        m_State = next;
        if (next == current || result != 0) return result;
    }
}

// Result 0 means go on next time. The end states return themselves with a nonzero result, so a
// later call reports the same result again. States not listed, such as the two waits for a search,
// leave the loop with 0.
uint32_t CGdPathFollowerBase::OnState(uint32_t state, int32_t& result) {
    switch (state) {
        case STATE_MOVING: return UpdateMoving();
        case STATE_ARRIVED: result = 1; return state;
        case STATE_NO_WAY: result = 3; return state;
        case STATE_NO_LLP_ROUTE: result = 4; return state;
        case STATE_TURN_TO_TARGET: return UpdateTurnToTarget();
        case STATE_SWAPPING: return UpdateSwapping();
        case STATE_NO_ROUTE: result = 5; return state;
        case STATE_REPLAN: return Restart();
        default: return state;
    }
}

uint32_t CGdPathFollowerBase::UpdateMoving() {
    // The order matters: a blocked goal ends the walk before effort goes into the route, and
    // pruning comes before selecting because the selection indexes the points from the front of
    // the list.
    if (!IsGoalCellFree()) return STATE_NO_WAY;
    PruneLLPWaypoints();
    SelectLLPWaypoint();
    if (!IsHLPWaypointReached()) return Restart();
    if (m_ProblemCounter >= kProblemLimit) return Restart();
    // With fewer than 13 fine points left the next leg is planned early, while there is still
    // route to walk on.
    if (IsNextLegDue() && m_WayPointsLLP.size() < 13) return Restart();
    if (MoveStep() == 0) {
        m_Figure->AddFlags(FIGURE_WAITING);
        return STATE_MOVING;
    }
    // A swap made during the step comes before the arrival test; UpdateSwapping makes that test
    // itself once the glide is over.
    if (m_Swap != 0) return STATE_SWAPPING;
    return IsArrived() ? STATE_ARRIVED : STATE_MOVING;
}

// Like UpdateMoving, but it also knows substitute routes from SettleForBestNode. With rangeForm,
// IsReplanNeeded can start the movement anew as well, and a step of 0 does not mark the figure as
// waiting.
uint32_t CGdPathFollowerBase::UpdateWalkingLeg(bool rangeForm) {
    if (!IsGoalCellFree()) return STATE_NO_WAY;
    PruneLLPWaypoints();
    SelectLLPWaypoint();
    if (!IsHLPWaypointReached() || (rangeForm && IsReplanNeeded())) return StartMoving();
    if (m_ProblemCounter == kProblemLimit) return Restart();
    // A substitute route is exempt from this early replanning. It is walked down to its last
    // point, where the next test drops the flag and plans for the real goal again.
    if (m_MovetoBestNode == 0 && !m_WayPointsHLP.empty() && m_WayPointsLLP.size() < 13) return Restart();
    if (m_MovetoBestNode != 0 && m_WayPointsLLP.size() == 1) {
        m_MovetoBestNode = 0;
        return Restart();
    }
    if (MoveStep() == 0) {
        // In range standing still is waiting for the target, not being stuck.
        if (!rangeForm) m_Figure->AddFlags(FIGURE_WAITING);
        return STATE_MOVING;
    }
    if (m_Swap != 0) return STATE_SWAPPING;
    return IsArrived() ? STATE_ARRIVED : STATE_MOVING;
}

// Accepts a path that ends short of the coarse waypoint. That waypoint is therefore not appended,
// and m_MovetoBestNode tells UpdateWalkingLeg to plan again at the path's end. Without a path the
// walk ends with result 4.
uint32_t CGdPathFollowerBase::SettleForBestNode(bool found, const std::deque<CGdGridVector2>& path) {
    if (found) {
        SetLLPPath(path, false);
        m_MovetoBestNode = 1;
        return STATE_MOVING;
    }
    m_Figure->AddFlags(FIGURE_WAITING);
    return STATE_NO_LLP_ROUTE;
}

// --- waypoints ---

void CGdPathFollowerBase::SelectLLPWaypoint() {
    // Picks the fine point to head for, as far along the route as the look-ahead allows, so that
    // the figure cuts across cell steps. With no points it heads for the goal, with one or two for
    // the last.
    const size_t count = m_WayPointsLLP.size();
    if (count == 0) {
        m_WayPointLLP = LLPWayPointAt(m_Goal);
        return;
    }
    if (count <= 2) {
        m_WayPointLLP = m_WayPointsLLP.back();
        return;
    }
    const CMatVector2 position = WorldPos2();
    const CMatVector2 u = fmath::UnitTowards(position, m_WayPointsLLP[2].WorldPos);
    // The sum starts with the straight distance to point 2, and the loop then adds the leg from 1
    // to 2 as well. For points 0.7 apart on a line and a figure on point 0, it is 1.4 at first,
    // 2.1 when point 2 is tested and 2.8 for point 3.
    float length = fmath::Distance(position, m_WayPointsLLP[2].WorldPos);
    m_WayPointLLP = m_WayPointsLLP[1];
    for (size_t i = 1; i + 1 < count; ++i) {
        const CMatVector2 s = fmath::Sub(m_WayPointsLLP[i + 1].WorldPos, m_WayPointsLLP[i].WorldPos);
        // The look-ahead never skips the point where the route turns back.
        if (fmath::Dot(u, s.GetNormalized()) < 0.0f) break;
        length += fmath::Length(s);
        if (length > kLookAhead) break;
        m_WayPointLLP = m_WayPointsLLP[i + 1];
    }
}

void CGdPathFollowerBase::PruneLLPWaypoints() {
    // Of two points the first is dropped at once, which leaves the end of the route. A single
    // point is kept.
    if (m_WayPointsLLP.size() == 2) {
        m_WayPointsLLP.pop_front();
        return;
    }
    const CMatVector2 position = WorldPos2();
    // Drops the front point once point 2 is less than 0.35, half a cell, farther away than it. On
    // a straight line with points 0.7 apart this happens about 0.53 past the front point: 0.87 to
    // point 2 is then less than 0.53 + 0.35.
    while (m_WayPointsLLP.size() > 2 && fmath::Distance(position, m_WayPointsLLP[2].WorldPos) <
                                            fmath::Distance(position, m_WayPointsLLP[0].WorldPos) + 0.35f) {
        m_WayPointsLLP.pop_front();
    }
}

// Drops at most one coarse point per call: the first of two at once, or the first of a longer list
// when the third is within 3.0 of the figure.
void CGdPathFollowerBase::PruneHLPWaypoints() {
    if (m_WayPointsHLP.size() == 2) {
        m_WayPointsHLP.pop_front();
    } else if (m_WayPointsHLP.size() >= 3 && fmath::Distance(WorldPos2(), m_WayPointsHLP[2]) <= 3.0f) {
        m_WayPointsHLP.pop_front();
    }
}

void CGdPathFollowerBase::AppendCells(const std::deque<CGdGridVector2>& cells) {
    for (const CGdGridVector2& cell : cells) {
        SLLPWayPoint point;
        point.GridX = uint32_t(cell.x);
        point.GridY = uint32_t(cell.y);
        point.WorldPos = CMatVector2(float(point.GridX) * kGridToWorld, float(point.GridY) * kGridToWorld);
        m_WayPointsLLP.push_back(point);
    }
}

// The cells go behind points already held, and the figure's position goes in front of everything.
// The list holds just this path only if it was empty before. The position is point 0, the one
// PruneLLPWaypoints measures from.
void CGdPathFollowerBase::SetLLPPath(const std::deque<CGdGridVector2>& cells, bool appendWayPointHLP) {
    AppendCells(cells);
    m_WayPointsLLP.push_front(LLPWayPointAt(WorldPos2()));
    if (appendWayPointHLP) m_WayPointsLLP.push_back(LLPWayPointAt(m_WayPointHLP));
}

// A point cut out of the middle of a leg can lie on a cell too narrow for the figure, so a free
// place is looked for near it. A zero waypoint counts as no place found and gives way to the
// fallback, a real point of the route.
void CGdPathFollowerBase::CorrectInterpolatedHLPWaypoint(const CMatVector2& fallback) {
    if (CGdPathManager::GetInstance().GetLLPCellValue(m_WayPointHLP) < m_Figure->GetCurrentRadiusType()) {
        // The search gets a copy as its starting point because its result is written into the
        // member itself.
        const CMatVector2 point = m_WayPointHLP;
        CGdCommands::FindFreePositionForFigure(*m_Figure, 0.1f, point, CMatVector2(0.0f, 5.0f), m_WayPointHLP, true);
    }
    if (IsZero(m_WayPointHLP)) m_WayPointHLP = fallback;
}

void CGdPathFollowerBase::SelectHLPWaypoint() {
    SelectHLPWaypointWith(false, false, false);
}

// Chooses the next coarse waypoint about kLegLength along the route. wholeFirst takes a far first
// point uncut, wholeLater does so for later points, and wholeWhenFew for later points while fewer
// than three are left. Without these flags a leg that is too long is cut at the limit.
void CGdPathFollowerBase::SelectHLPWaypointWith(bool wholeFirst, bool wholeLater, bool wholeWhenFew) {
    if (m_WayPointsHLP.empty()) {
        m_WayPointHLP = m_Goal;
        return;
    }
    // The last point is taken whole at whatever distance and the list is emptied. An empty list
    // thus means that no further leg is left to plan, which UpdateWalkingLeg tests.
    if (m_WayPointsHLP.size() == 1) {
        m_WayPointHLP = m_WayPointsHLP.front();
        m_WayPointsHLP.clear();
        return;
    }
    const CMatVector2 position = WorldPos2();
    const CMatVector2 first = m_WayPointsHLP.front();
    float d = fmath::Distance(position, first);
    m_WayPointHLP = first;
    if (wholeFirst && d >= kLegLength) return;
    if (d > kLegLength) {
        // The first point stays in the list, since the cut waypoint only leads towards it.
        m_WayPointHLP = fmath::Add(position, fmath::Scale(fmath::UnitTowards(position, first), kLegLength));
        CorrectInterpolatedHLPWaypoint(first);
        return;
    }
    // The loop pops points from the member while it runs, so it indexes a copy that keeps its
    // positions.
    const std::deque<CMatVector2> route = m_WayPointsHLP;
    for (size_t i = 0; i + 1 < route.size(); ++i) {
        const CMatVector2 leg = fmath::Sub(route[i + 1], route[i]);
        const float e = d + fmath::Length(leg);
        const bool whole = e <= kLegLength || wholeLater || (wholeWhenFew && m_WayPointsHLP.size() < 3);
        if (whole) {
            m_WayPointHLP = route[i + 1];
            m_WayPointsHLP.pop_front();
            // The point left over is the one just chosen. With A and B both in reach, B becomes
            // the waypoint, A is popped, and B is cleared so that it is not planned twice.
            if (m_WayPointsHLP.size() == 1) {
                m_WayPointsHLP.clear();
                return;
            }
            // Past the limit, which happens only through the flags: no further point may be added.
            if (e > kLegLength) return;
            d = e;
            continue;
        }
        // Cuts the leg where the limit is used up. With L for kLegLength, a point at 0.6 L and a
        // leg of 0.8 L put the waypoint 0.4 L into that leg. The leg's end stays in the list as
        // the next point.
        m_WayPointHLP = fmath::Add(route[i], fmath::Scale(leg.GetNormalized(), kLegLength - d));
        m_WayPointsHLP.pop_front();
        CorrectInterpolatedHLPWaypoint(route[i + 1]);
        return;
    }
}

// True while the figure is in the same sector as the coarse waypoint; the walking states plan
// again when it is false. If the waypoint's cell is too narrow or the fine waypoint's cell has
// value 0, it holds only for a waypoint within 0.01 of the goal.
bool CGdPathFollowerBase::IsHLPWaypointReached() const {
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    if (IsCellFree(m_WayPointHLP) && paths.GetLLPCellValueAt(m_WayPointLLP.GridX, m_WayPointLLP.GridY) != 0) {
        return paths.GetSectorAt(WorldPos2()) == paths.GetSectorAt(m_WayPointHLP);
    }
    return fmath::LengthSq(fmath::Sub(m_WayPointHLP, m_Goal)) <= 0.0001f;
}

bool CGdPathFollowerBase::IsGoalCellFree() const {
    // Asks the figure for its radius type instead of using the cached one, so a change counts
    // before RefreshRadius has run.
    return CGdPathManager::GetInstance().GetLLPCellValue(m_Goal) >= m_Figure->GetCurrentRadiusType();
}

bool CGdPathFollowerBase::IsTargetCellFree() {
    // Only a target of the world category has its cell tested; others pass unchecked.
    if (m_Target.Ref.Category != CGdEntity::CATEGORY_WORLD) return true;
    return IsCellFree(m_Target.GetPosition(true));
}

// Length of the coarse route still listed, or the straight line to the goal when the list is
// empty. From (0, 0) over (3, 4) to (3, 10) it is 5 + 6 = 11.
float CGdPathFollowerBase::GetRouteLength() const {
    const CMatVector2 position = WorldPos2();
    if (m_WayPointsHLP.empty()) return fmath::Distance(position, m_Goal);
    float length = fmath::Distance(position, m_WayPointsHLP.front());
    for (size_t i = 1; i < m_WayPointsHLP.size(); ++i)
        length += fmath::Distance(m_WayPointsHLP[i - 1], m_WayPointsHLP[i]);
    return length;
}

float CGdPathFollowerBase::GetDistanceToLLPWaypoint() const {
    // Measured from where the figure is seen, which differs from its world position during a
    // glide.
    return fmath::Distance(fmath::Ground(m_Figure->GetVisPosition()), m_WayPointLLP.WorldPos);
}

// Moves a figure that stands on a cell too narrow for it to a free place and keeps its height. On
// false no place was found and the figure has not been moved.
bool CGdPathFollowerBase::EnsureFigureOnFreeCell() {
    const CMatVector2 position = WorldPos2();
    if (IsCellFree(position)) return true;
    CMatVector2 free;
    if (!CGdCommands::FindFreePosition(position, nullptr, CMatVector2(0.0f, 10.0f), m_RadiusType, 0.1f, 0, free,
                                       true)) {
        return false;
    }
    m_Figure->SetPosition(CMatVector3(free.x, m_Figure->GetWorldPosition().y, free.y));
    return true;
}

// --- turning ---

bool CGdPathFollowerBase::TurnTowards(const CMatVector2& direction) {
    // The largest turn of one step, a tenth of the rotation speed. The result is true once the
    // heading is reached, so callers repeat the call until then.
    const float turn = float(double(m_Figure->GetRotationSpeed()) * 0.1);
    if (IsZero(direction)) return true;
    const float target = HeadingOfDirection(direction);
    const float current = m_Figure->GetAngle().y;
    const float direct = std::fabs(target - current);
    const float wrapped = fmath::kTwoPi - direct;
    if (std::min(direct, wrapped) <= turn) {
        SetHeading(target);
        return true;
    }
    // Towards the target along the shorter arc; the wrapped arc when both are equal.
    const float towards = target > current ? 1.0f : -1.0f;
    // From 0.2 to 6.1 with a turn of 0.3, the direct way is 5.9 and the wrapped one about 0.38.
    // The figure turns down to -0.1, which the next line lifts to about 6.18; the following call
    // is close enough to take 6.1 exactly.
    float heading = direct < wrapped ? current + towards * turn : current - towards * turn;
    if (heading < 0.0f) heading += fmath::kTwoPi;
    if (heading >= fmath::kTwoPi) heading -= fmath::kTwoPi;
    SetHeading(heading);
    return false;
}

uint32_t CGdPathFollowerBase::UpdateTurnToTarget() {
    // A figure standing on the target position has no direction to it: it counts as facing it.
    const CMatVector2 direction = fmath::UnitTowards(WorldPos2(), m_Target.GetPosition(true));
    if (TurnTowards(direction)) return STATE_ARRIVED;
    m_Figure->AddFlags(FIGURE_TURNING);
    return STATE_TURN_TO_TARGET;
}

// --- swapping ---

bool CGdPathFollowerBase::IsSwappable(const CGdFigure& figure) {
    // Needs an idle or goto job and no flag that forbids swapping; a figure with neither job keeps
    // its place.
    const uint32_t flags = figure.GetFigureFlags();
    return (flags & (FIGURE_IDLE_JOB | FIGURE_GOTO_JOB)) != 0 && (flags & FIGURE_UNSWAPPABLE) == 0;
}

void CGdPathFollowerBase::RegisterSwapChainMaker(SwapChainMaker maker) {
    SwapChainMakerSlot() = std::move(maker);
}

// m_Swap stays 1 only when the places were really exchanged, because the walking states go into
// STATE_SWAPPING on it.
bool CGdPathFollowerBase::TrySwapWithBlocker() {
    CGdFigure* blocker = FindSwappableBlocker();
    if (!blocker) return false;
    m_Swap = 1;
    if (IsSwapRefused(*blocker, true)) {
        m_Swap = 0;
        return false;
    }
    return SwapPlacesWith(*blocker);
}

CGdFigure* CGdPathFollowerBase::FindSwappableBlocker() const {
    // The blocker must be a figure that still exists, is swappable, not hostile and standing
    // still. The cast gives null for an ID that belongs to something other than a figure.
    if (m_Turn != 0 || m_FigureBlocking == 0) return nullptr;
    auto* blocker = dynamic_cast<CGdFigure*>(GetEntityPositioned(m_BlockingFigureID));
    if (!blocker || !IsSwappable(*blocker) || blocker->IsHostileToTeam(m_Figure->GetTeam()) ||
        blocker->GetWalkSpeedCurrent() != 0.0f) {
        return nullptr;
    }
    return blocker;
}

// True means the step is settled, either because the walk counts as finished (m_Finished) or
// because the places were exchanged (m_Swap). With the goal 1.0 away and the blocker at 1.5 it
// finishes without a swap.
bool CGdPathFollowerBase::TrySwapOrArrive() {
    CGdFigure* blocker = FindSwappableBlocker();
    if (!blocker || IsSwapRefused(*blocker, false)) return false;
    // The goal lies no farther than the blocker: as far as it can be reached.
    const CMatVector2 position = WorldPos2();
    if (fmath::Distance(position, m_Goal) <=
        fmath::Distance(position, fmath::Ground(blocker->GetWorldPosition()))) {
        m_Finished = 1;
        return true;
    }
    return SwapPlacesWith(*blocker);
}

// The follower belongs to the figure's current job chain, so the pointer is good only as long as
// that chain exists. Null means no chain, or a chain that does not walk.
CGdPathFollowerBase* CGdPathFollowerBase::FollowerOf(const CGdFigure& figure) {
    const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
    return chain ? chain->GetPathFollower() : nullptr;
}

bool CGdPathFollowerBase::IsSwapRefused(const CGdFigure& blocker, bool whileTurning) const {
    if (blocker.GetFigureFlags() & FIGURE_GOTO_JOB) {
        const float facing =
            fmath::Dot(DirectionOfHeading(blocker.GetAngle().y), DirectionOfHeading(m_Figure->GetAngle().y));
        // A walking blocker that faces roughly the same way is not swapped with. Opposite headings
        // give -1 and pass, as does a right angle with 0.
        if (facing > 0.0f) return true;
        const CGdPathFollowerBase* other = FollowerOf(blocker);
        return whileTurning && other && other->GetState() == STATE_TURN_TO_TARGET;
    }
    // An idle blocker keeps its place if it is a merchant or has an enabled dialog.
    const auto* dialog = dynamic_cast<const CGdAspectDialog*>(blocker.GetAspect(CGdAspect::TYPE_DIALOG));
    return blocker.HasAspect(CGdAspect::TYPE_MERCHANT) || (dialog && dialog->GetEnabled() != 0);
}

bool CGdPathFollowerBase::SwapPlacesWith(CGdFigure& blocker) {
    CGdPathFollowerBase* other = FollowerOf(blocker);
    // A blocker without a follower needs the walk chain that glides it over; without one nothing is changed.
    if (!other && !SwapChainMakerSlot()) {
        m_Swap = 0;
        return false;
    }
    // Both figures take the smaller of the two radius types, since each has to stand on the cell
    // the other fitted on: types 1 and 3 both become 1.
    if (blocker.GetCurrentRadiusType() < m_Figure->GetCurrentRadiusType()) {
        m_Figure->SetCurrentRadiusType(blocker.GetCurrentRadiusType());
    } else if (m_Figure->GetCurrentRadiusType() < blocker.GetCurrentRadiusType()) {
        blocker.SetCurrentRadiusType(m_Figure->GetCurrentRadiusType());
    }
    // Copied before the next line overwrites it; the blocker is sent to this place afterwards.
    const CMatVector3 own = m_Figure->GetWorldPosition();
    m_Figure->SetWorldPosition(blocker.GetWorldPosition());
    m_Swap = 1;
    // UpdateSwapping goes back to this state after the glide. The world positions change at once
    // here, while the visible ones follow step by step.
    m_StateBeforeSwapping = m_State;
    if (other) {
        other->StartSwap(fmath::Ground(own));
    } else {
        blocker.SetWorldPosition(own);
        // A blocker without a follower has nothing to run its glide, so it gets a walk chain to
        // its new place, owned by its job manager from then on.
        std::unique_ptr<CGdJobChain> walk = SwapChainMakerSlot()(blocker, fmath::Ground(own));
        if (walk) blocker.GetJobManager().SetJobChain(std::move(walk));
    }
    ClearSquirm();
    return true;
}

void CGdPathFollowerBase::StartSwap(const CMatVector2& position) {
    m_Figure->SetWorldPosition(CMatVector3(position.x, m_Figure->GetWorldPosition().y, position.y));
    m_Swap = 1;
    // A second swap during a glide must not record STATE_SWAPPING as the state to go back to, or
    // UpdateSwapping would return to itself for good.
    if (m_State != STATE_SWAPPING) m_StateBeforeSwapping = m_State;
    m_State = STATE_SWAPPING;
}

bool CGdPathFollowerBase::GlideToWorldPosition() {
    float newSpeed = 0.0f;
    float step = AdjustSpeed(ComputeStepLength(true), newSpeed);
    const CMatVector3& vis = m_Figure->GetVisPosition();
    const CMatVector3& world = m_Figure->GetWorldPosition();
    const CMatVector2 offset(world.x - vis.x, world.z - vis.z);
    const float distance = fmath::Length(offset);
    CMatVector3 next(vis.x + offset.x * step, vis.y, vis.z + offset.y * step);
    const bool done = step >= distance || distance < kArrivalDistance;
    // The last step lands exactly on the world position, so no remainder is left between the two
    // positions.
    if (done) {
        next = world;
        step = distance;
    }
    // The speed is ten times the step, the counterpart of the tenth used in TurnTowards: a step of
    // 0.25 sets 2.5.
    m_Figure->SetWalkSpeed(float(double(step) * 10.0), false);
    // Already in place: no direction to face, the heading stays.
    if (!IsZero(offset)) SetHeading(HeadingOfDirection(offset));
    m_Figure->SetVisPosition(next);
    return done;
}

uint32_t CGdPathFollowerBase::UpdateSwapping() {
    // The swap may have lowered the figure's radius type, so the cached values are renewed before
    // the old state goes on with them.
    RefreshRadius();
    if (!GlideToWorldPosition()) return STATE_SWAPPING;
    // Going back to the earlier state is a change of state, so RunStateLoop runs that state in the
    // same call.
    return IsArrived() ? STATE_ARRIVED : m_StateBeforeSwapping;
}
