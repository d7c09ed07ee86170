// Path lengths, the AI's route and the search machines of the path followers.
#include <cmath>

#include "GdEntityPositioned.h"
#include "GdPathMachines.h"
#include "GdPathManager.h"
#include "GdPathWaypointBuilder.h"
#include "PathScheduler.h"

namespace {
// Measures path lengths, finds the AI's route and creates the search machines for path followers.
// A length query runs a rectangle search to its result within the call and then adds up the
// distances between the waypoints built from the rectangles found. Rectangle searches work in grid
// coordinates, so their end points go through ToGrid, while waypoints are built from the
// unconverted points. Of the machines handed out, the rectangle ones are registered with the
// scheduler, and the LLP ones are stepped once here and returned.
float SearchDistance(const CMatVector2& a, const CMatVector2& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

CMatVector2 Ground(const CGdEntityPositioned& entity) {
    const CMatVector3& p = entity.GetWorldPosition();
    return CMatVector2(p.x, p.z);
}
}  // namespace

// Sums the straight pieces from the start over the waypoints to the target. From (0, 0) with
// waypoints (3, 4) and (3, 9) and target (3, 10), the last waypoint gives way to the target and
// the length is 5 + 6 = 11. Without waypoints it is the straight distance.
float CGdPathManager::RectPathLength(const CMatVector2& from, const std::deque<CPathRect*>& rects,
                                     const CMatVector2& to) const {
    std::vector<CMatVector2> waypoints;
    m_WaypointBuilder->Build(from, std::vector<CPathRect*>(rects.begin(), rects.end()), waypoints, to, false);
    // The last crossing is replaced by the target itself.
    if (!waypoints.empty()) waypoints.pop_back();
    waypoints.push_back(to);
    float length = 0.0f;
    CMatVector2 at = from;
    for (const CMatVector2& w : waypoints) {
        length += SearchDistance(at, w);
        at = w;
    }
    return length;
}

// Answers from the cache where it can, then rules out different sectors, and searches only after
// that. kNoPathLength means that no path was found.
float CGdPathManager::GetPathLength(const CMatVector2& from, const CMatVector2& to, uint32_t limit) {
    const CMatVector2 start = ToGrid(from), target = ToGrid(to);
    // The key is the ordered pair of rectangles, not the points: later queries between the same
    // two rectangles get the stored length even if their points differ a little, and the way back
    // has an entry of its own.
    const std::pair<const CPathRect*, const CPathRect*> key(m_RectWorld->GetRectAt(start),
                                                            m_RectWorld->GetRectAt(target));
    if (const auto cached = m_PathLengthCache.find(key); cached != m_PathLengthCache.end()) return cached->second;
    const CPathSector* startSector = m_RectWorld->GetSectorAt(start);
    const CPathSector* targetSector = m_RectWorld->GetSectorAt(target);
    // Different sectors are never joined: no search needed (and nothing cached).
    if (!startSector || !targetSector || startSector != targetSector) return kNoPathLength;
    CGdPathMachineRect machine(CGdPathGoalRect(*m_RectMap, start, target, 1, limit, nullptr), *m_RectMap);
    // The result is read after this one step; a search that has not succeeded by then counts as
    // having no path.
    machine.Step();
    const float length = machine.IsSucceeded() ? RectPathLength(from, machine.GetPath(), to) : kNoPathLength;
    // Only costly searches are worth an entry, and failures are stored too, since finding no path
    // can be just as expensive.
    if (machine.GetTotalCost() >= kCachedSearchCost) m_PathLengthCache[key] = length;
    return length;
}

// Heights are ignored; both entities are reduced to their x and z.
float CGdPathManager::GetPathLengthBetween(const CGdEntityPositioned& a, const CGdEntityPositioned& b,
                                           uint32_t limit) {
    return GetPathLength(Ground(a), Ground(b), limit);
}

// Reports failure as 0, not as kNoPathLength, so the two length queries need different checks.
// Nothing is cached here.
float CGdPathManager::GetPathLengthRange(const CMatVector2& from, const CMatVector2& to, const CMatVector2& range) {
    CGdPathMachineRectRange machine(
        CGdPathGoalRectRange(*m_RectMap, ToGrid(from), ToGrid(to), range.x, range.y, 1, 0, nullptr), *m_RectMap);
    machine.Step();
    return machine.IsSucceeded() ? RectPathLength(from, machine.GetPath(), to) : 0.0f;
}

// Empty waypoints mean that no route was found: the list is cleared first and filled only after a
// successful search.
void CGdPathManager::FindAiPath(const CMatVector2& from, const CMatVector2& to, std::vector<CMatVector2>& waypoints,
                                const IAiPathData& aiData) {
    waypoints.clear();
    CGdPathMachineRectAi machine(CGdPathGoalRectAi(*m_RectMap, ToGrid(from), ToGrid(to), aiData, 1), *m_RectMap);
    machine.Step();
    if (!machine.IsSucceeded()) return;
    // The waypoint builder takes a vector, so the machine's path is copied over.
    const std::vector<CPathRect*> path(machine.GetPath().begin(), machine.GetPath().end());
    m_WaypointBuilder->Build(from, path, waypoints, to, true);
}

// --- machines of the path followers ---

std::unique_ptr<CGdPathMachineRect> CGdPathManager::CreateRectMachine(float fromX, float fromZ, float toX, float toZ,
                                                                      uint8_t minClass, const CGdFigure* figure) {
    // The caller owns the machine while the scheduler gets its plain address. Being on the heap,
    // it keeps that address when the unique_ptr is moved.
    auto machine = std::make_unique<CGdPathMachineRect>(
        CGdPathGoalRect(*m_RectMap, ToGrid(CMatVector2(fromX, fromZ)), ToGrid(CMatVector2(toX, toZ)), minClass, 0,
                        figure),
        *m_RectMap);
    // No step is taken in this method, so the caller must not expect a finished path on return.
    m_Scheduler->AddMachine(machine.get());
    return machine;
}

std::unique_ptr<CGdPathMachineRectRange> CGdPathManager::CreateRectRangeMachine(float fromX, float fromZ, float toX,
                                                                                float toZ, float rangeMin,
                                                                                float rangeMax, uint8_t minClass,
                                                                                const CGdFigure* figure) {
    // Registered and owned like the plain rectangle machine. Only the two points are converted to
    // grid coordinates; the range limits are passed on as given.
    auto machine = std::make_unique<CGdPathMachineRectRange>(
        CGdPathGoalRectRange(*m_RectMap, ToGrid(CMatVector2(fromX, fromZ)), ToGrid(CMatVector2(toX, toZ)), rangeMin,
                             rangeMax, minClass, 0, figure),
        *m_RectMap);
    m_Scheduler->AddMachine(machine.get());
    return machine;
}

std::unique_ptr<CGdPathMachineWalkToLLP> CGdPathManager::CreateWalkToLLPMachine(const CGdFigure* figure, float startX,
                                                                                float startZ, float targetX,
                                                                                float targetZ, uint8_t minClass,
                                                                                float ownRadius, uint32_t totalLimit) {
    // LLP goals take the positions unconverted, unlike the rectangle goals above.
    auto machine = std::make_unique<CGdPathMachineWalkToLLP>(
        CGdPathGoalWalkToLLP(*m_LLPMap, figure, CMatVector2(startX, startZ), CMatVector2(targetX, targetZ), minClass,
                             ownRadius, totalLimit),
        *m_LLPMap);
    // Stepped here and not given to the scheduler, so the caller can look at the machine's state
    // at once.
    machine->Step();
    return machine;
}

std::unique_ptr<CGdPathMachineRangeLLP> CGdPathManager::CreateRangeLLPMachine(
    const CGdFigure* figure, float startX, float startZ, float targetX, float targetZ, float rangeMin, float rangeMax,
    const CGdEntityPositioned* targetEntity, uint8_t minClass, float ownRadius, float targetRadius,
    uint32_t totalLimit) {
    // Takes the target entity along with the target position, and both radii, so the goal has the
    // sizes of both sides as well as the range limits.
    auto machine = std::make_unique<CGdPathMachineRangeLLP>(
        CGdPathGoalRangeLLP(*m_LLPMap, figure, CMatVector2(startX, startZ), CMatVector2(targetX, targetZ), rangeMin,
                            rangeMax, targetEntity, minClass, ownRadius, targetRadius, totalLimit),
        *m_LLPMap);
    machine->Step();
    return machine;
}

std::unique_ptr<CGdPathMachineAviaticGotoLLP> CGdPathManager::CreateAviaticGotoLLPMachine(
    const CGdFigure* figure, float startX, float startZ, float targetX, float targetZ, float ownRadius,
    uint32_t totalLimit) {
    // Uses the aviatic map for goal and machine alike; the two must refer to the same map. There
    // is no minimum class to pass here, in contrast to the ground machines.
    auto machine = std::make_unique<CGdPathMachineAviaticGotoLLP>(
        CGdPathGoalAviaticGotoLLP(*m_AviaticLLPMap, figure, CMatVector2(startX, startZ), CMatVector2(targetX, targetZ),
                                  ownRadius, totalLimit),
        *m_AviaticLLPMap);
    machine->Step();
    return machine;
}

std::unique_ptr<CGdPathMachineAviaticRangeLLP> CGdPathManager::CreateAviaticRangeLLPMachine(
    const CGdFigure* figure, float startX, float startZ, float targetX, float targetZ, float rangeMin, float rangeMax,
    const CGdEntityPositioned* targetEntity, float ownRadius, float targetRadius, uint32_t totalLimit) {
    // The counterpart of the ground range machine on the aviatic map: same range, target entity
    // and radii, but no minimum class.
    auto machine = std::make_unique<CGdPathMachineAviaticRangeLLP>(
        CGdPathGoalAviaticRangeLLP(*m_AviaticLLPMap, figure, CMatVector2(startX, startZ),
                                   CMatVector2(targetX, targetZ), rangeMin, rangeMax, targetEntity, ownRadius,
                                   targetRadius, totalLimit),
        *m_AviaticLLPMap);
    // As with the other LLP machines, the first step is done before the caller receives it.
    machine->Step();
    return machine;
}
