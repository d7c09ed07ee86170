// The grid goals: walking and flying searches over the fine grid.
#include <cmath>

#include "GdAspect.h"
#include "GdAspectDialog.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdPathGoals.h"
#include "GdPathManager.h"

namespace {
constexpr uint64_t kFigureMask = uint64_t(1) << CGdEntity::CATEGORY_FIGURE;
constexpr float kObstacleQueryRadius = 20.0f;
// World units per cell, the inverse of the world-to-grid factor: cell 10 stands for world
// coordinate 7.0.
constexpr float kCellSize = 0.7f;
// Figure flags: swappable (either of two bits) unless marked unswappable.
constexpr uint32_t kSwappableFlags = 0x1000 | 0x2000;
constexpr uint32_t kUnswappableFlag = 0x8000;

bool IsFlying(const CGdFigure& figure) {
    return (figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
}

// A figure that will step aside for the mover: swappable, not hostile towards it, no merchant and no
// enabled dialog.
bool IgnoreAsObstacle(const CGdFigure& other, const CGdFigure* mover) {
    const uint32_t flags = other.GetFigureFlags();
    if ((flags & kSwappableFlags) == 0 || (flags & kUnswappableFlag) != 0) return false;
    // Without a mover there is no team to compare, so the hostility test is skipped and the
    // remaining tests decide.
    if (mover && other.IsHostileToTeam(mover->GetTeam())) return false;
    if (other.HasAspect(CGdAspect::TYPE_MERCHANT)) return false;
    if (const auto* dialog = static_cast<const CGdAspectDialog*>(other.GetAspect(CGdAspect::TYPE_DIALOG))) {
        if (dialog->GetEnabled() != 0) return false;
    }
    return true;
}

float Square(float v) {
    return v * v;
}

// Standing figures of the layer within 20 units of p, without the mover, the range goal's entity, those
// that will step aside and those that cover the goal point.
std::vector<SGdPathObstacle> StandingFigures(const CMatVector2& p, bool flying, const CGdFigure* mover,
                                             const CGdEntityPositioned* excluded, const CMatVector2& goalPoint,
                                             float ownRadius) {
    std::vector<SGdPathObstacle> out;
    CGdEntityQuery query(p, kObstacleQueryRadius, kFigureMask);
    while (CGdEntityPositioned* entity = query.Next()) {
        const auto* other = dynamic_cast<const CGdFigure*>(entity);
        // Walkers and flyers never block each other: only figures on the same layer as the search
        // are kept.
        if (!other || !other->IsAlive() || IsFlying(*other) != flying) continue;
        // Any speed other than exactly 0 counts as moving, and moving figures are left out because
        // their position would be outdated by the time the path is walked.
        if (other == mover || entity == excluded || other->GetWalkSpeedCurrent() != 0.0f) continue;
        if (IgnoreAsObstacle(*other, mover)) continue;
        const CMatVector3& at = other->GetWorldPosition();
        const SGdPathObstacle obstacle{at.x, at.z, other->GetCollisionRadius()};
        // An obstacle over the goal point would make the goal unreachable, so it is dropped. The
        // reach is the root of the summed squares, not the sum of the radii: 0.5 and 0.5 reach
        // about 0.71 units, not 1.0. The obstacle mask and the flying check use the same measure.
        if (Square(goalPoint.x - obstacle.x) + Square(goalPoint.y - obstacle.z) <
            Square(ownRadius) + Square(obstacle.radius))
            continue;
        out.push_back(obstacle);
    }
    return out;
}

float CellDistance(const CGdGridVector2& a, const CGdGridVector2& b) {
    // Coordinates read unsigned, as the searches only ever hold in-grid cells here.
    const float dx = float(uint32_t(a.x)) - float(uint32_t(b.x));
    const float dy = float(uint32_t(a.y)) - float(uint32_t(b.y));
    return std::sqrt(dx * dx + dy * dy);
}

// The admitted one of the four cells around the world point that is nearest to it in grid space (the
// earlier one on a tie); false when none is admitted.
template <class Admit>
bool NearestAdmitted(const CMatVector2& world, const Admit& admit, CGdGridVector2& out) {
    // For a grid point (10.3, 5.8) the candidates are (10, 5), (11, 5), (10, 6) and (11, 6). The
    // nearest is (10, 6) at about 0.36; if it is refused, (11, 6) at about 0.73 wins.
    const CMatVector2 t = CGdPathManager::ToGrid(world);
    const CGdGridVector2 candidates[4] = {
        {int32_t(std::floor(t.x)), int32_t(std::floor(t.y))},
        {int32_t(std::floor(t.x + 1.0f)), int32_t(std::floor(t.y))},
        {int32_t(std::floor(t.x)), int32_t(std::floor(t.y + 1.0f))},
        {int32_t(std::floor(t.x + 1.0f)), int32_t(std::floor(t.y + 1.0f))},
    };
    // Larger than any distance possible here, since each candidate lies within one cell of the
    // point on both axes. The strict comparison below is what keeps the earlier candidate on a
    // tie.
    float best = 65535.0f;
    bool found = false;
    for (const CGdGridVector2& c : candidates) {
        if (!admit(c)) continue;
        const float d = std::sqrt(Square(float(c.x) - t.x) + Square(float(c.y) - t.y));
        if (d < best) {
            best = d;
            out = c;
            found = true;
        }
    }
    return found;
}

// Each start record names the start cell as its parent, so a path traced back from a neighbouring
// start cell still ends at the start, whose parent is itself.
SPathNodeRecord<CGdGridVector2> StartRecord(const CGdGridVector2& cell, const CGdGridVector2& start,
                                            float estimate) {
    SPathNodeRecord<CGdGridVector2> record;
    record.key = cell;
    record.parent = start;
    record.estimate = estimate;
    return record;
}
}  // namespace

CGdGridVector2 GdPathWorldToCell(const CMatVector2& world) {
    const CMatVector2 g = CGdPathManager::ToGrid(world);
    // The cast truncates, but the half cell already added by ToGrid makes this rounding to the
    // nearest cell for coordinates from 0 up: x = 7.3 gives 10.93 and cell 10, x = 7.4 gives 11.07
    // and cell 11.
    return CGdGridVector2{int32_t(g.x), int32_t(g.y)};
}

template <class Admit>
void CGdPathGoalLLP::ChooseGoalCell(CGdGridVector2& out, const CMatVector2& world, const Admit& admit) {
    // GoalPoint moves onto the chosen cell, so (10, 6) becomes world (7.0, 4.2), and later
    // distances are measured from there rather than from TargetPos. When no cell is admitted,
    // GoalPoint keeps its previous value.
    if (NearestAdmitted(world, admit, out)) GoalPoint = CMatVector2(float(out.x) * kCellSize, float(out.y) * kCellSize);
    else out = CGdGridVector2{0, 0};
}

// --- walking ---

CGdPathGoalLLP::CGdPathGoalLLP(const CGdPathLLPMap& map, const CGdFigure* figure, const CMatVector2& start,
                               const CMatVector2& target, uint8_t minClass, float ownRadius, uint32_t totalLimit)
    : Figure(figure), MinClass(minClass), OwnRadius(ownRadius), StartPos(start), TargetPos(target), Map(&map) {
    // Setup is not called here: during this constructor a virtual call would reach this class's
    // ResolveGoalCell instead of the derived one, and the derived fields would not be set yet.
    TotalLimit = totalLimit;
}

void CGdPathGoalLLP::Setup() {
    StartNode = GdPathWorldToCell(StartPos);
    // Has to precede CollectObstacles, which uses the GoalPoint found here to leave out figures
    // standing on the goal. TargetNode is reset as well, because a range goal moves it to the cell
    // where a search ended.
    ResolveGoalCell(GoalCell, TargetPos);
    TargetNode = GoalCell;
    CollectObstacles(StartPos);
}

void CGdPathGoalLLP::Restart() {
    Obstacles.clear();
    Setup();
}

void CGdPathGoalLLP::ResolveGoalCell(CGdGridVector2& out, const CMatVector2& world) {
    ChooseGoalCell(out, world, [this](const CGdGridVector2& c) { return Map->IsPassable(c, c, 1, 0); });
}

void CGdPathGoalLLP::CollectObstacles(const CMatVector2& world) {
    Obstacles = StandingFigures(world, false, Figure, m_Excluded, GoalPoint, OwnRadius);
    // Dropped before the early returns below, so a restart without obstacles cannot keep excluding
    // cells from the previous mask.
    ObstacleMask.reset();
    MaskOrigin = CGdGridVector2{};
    if (Obstacles.empty()) return;
    struct SBox {
        int32_t x0, y0, x1, y1;
    };
    std::vector<SBox> boxes;
    int32_t minX = 65535, minY = 65535, maxX = 0, maxY = 0;
    for (const SGdPathObstacle& o : Obstacles) {
        // The reach is a world distance: in cells it is 1 / 0.7 times wider.
        const float half = (o.radius + OwnRadius) * CGdPathManager::kWorldToGrid;
        const float cx = o.x * CGdPathManager::kWorldToGrid + 0.5f;
        const float cy = o.z * CGdPathManager::kWorldToGrid + 0.5f;
        // Bounds the cells worth testing for this obstacle. At x = 7.0 with both radii 0.5, half
        // is 1.43 and the centre 10.5, so columns 9 to 12 are tested.
        const SBox b{int32_t(std::floor(cx - half)), int32_t(std::floor(cy - half)), int32_t(std::ceil(cx + half)),
                     int32_t(std::ceil(cy + half))};
        boxes.push_back(b);
        minX = std::min(minX, b.x0);
        minY = std::min(minY, b.y0);
        maxX = std::max(maxX, b.x1);
        maxY = std::max(maxY, b.y1);
    }
    if (maxX < minX || maxY < minY) return;
    SGdPathObstacleMask mask;
    mask.width = uint32_t(maxX - minX + 1);
    mask.height = uint32_t(maxY - minY + 1);
    // Rows are padded to whole 32-bit words, so a width of 33 takes two. SGdPathObstacleMask::Get
    // computes the same stride; the two must stay equal.
    const uint32_t stride = (mask.width + 31) / 32;
    mask.bits.assign(size_t(stride) * mask.height, 0u);
    for (size_t k = 0; k < Obstacles.size(); ++k) {
        const SGdPathObstacle& o = Obstacles[k];
        const float reach = Square(o.radius) + Square(OwnRadius);
        for (int32_t j = boxes[k].y0; j <= boxes[k].y1; ++j)
            for (int32_t i = boxes[k].x0; i <= boxes[k].x1; ++i) {
                // Cells are judged by their world point. Continuing the example along the
                // obstacle's own row, reach is 0.5: column 9 lies 0.7 away, 0.49 squared, and is
                // masked, while column 12 at 1.4 stays open.
                if (Square(float(i) * kCellSize - o.x) + Square(float(j) * kCellSize - o.z) >= reach) continue;
                const uint32_t mx = uint32_t(i - minX), my = uint32_t(j - minY);
                // Mask coordinates count from the common corner of all boxes. Column 40 lands in
                // word 1, bit 8; overlapping obstacles just set the same bit again.
                mask.bits[size_t(my) * stride + mx / 32] |= 1u << (mx & 31);
            }
    }
    MaskOrigin = CGdGridVector2{minX, minY};
    ObstacleMask = std::move(mask);
}

bool CGdPathGoalLLP::IsCellExcluded(const CGdGridVector2& cell) const {
    // The target cell stays enterable whatever stands near it; otherwise a search could reach its
    // neighbours but never finish.
    if (cell == TargetNode || !ObstacleMask) return false;
    // Widened to 64 bits so that cells left of or above the mask come out negative and are caught
    // below. Get does no bounds check, so only tested offsets may reach it; cells outside the mask
    // are free.
    const int64_t x = int64_t(cell.x) - MaskOrigin.x, y = int64_t(cell.y) - MaskOrigin.y;
    if (x < 0 || y < 0 || x >= int64_t(ObstacleMask->width) || y >= int64_t(ObstacleMask->height)) return false;
    return ObstacleMask->Get(uint32_t(x), uint32_t(y));
}

float CGdPathGoalLLP::Estimate(const CGdGridVector2& cell) const {
    // The straight distance in cells times the weight: 3 across and 4 down gives 5 × 1.3 = 6.5. A
    // weight above 1 can overestimate, which pulls the search towards the goal at the price of a
    // path that need not be the shortest.
    return HeuristicWeight * CellDistance(cell, GoalCell);
}

void CGdPathGoalLLP::GetStartNodes(std::vector<SPathNodeRecord<CGdGridVector2>>& out) const {
    const CGdGridVector2 s = StartNode;
    const CGdGridVector2 candidates[4] = {s, {s.x + 1, s.y}, {s.x, s.y - 1}, {s.x + 1, s.y - 1}};
    const CGdGridVector2* firstPassable = nullptr;
    for (const CGdGridVector2& c : candidates) {
        // Tested as a step from the start cell, for the figure's own size class. The first cell
        // that passes is remembered even if an obstacle excludes it, for use as the fallback
        // below.
        if (!Map->IsPassable(s, c, MinClass, 0)) continue;
        if (!firstPassable) firstPassable = &c;
        if (!IsCellExcluded(c)) out.push_back(StartRecord(c, s, Estimate(c)));
    }
    // A figure hemmed in by others, or standing where its class does not fit, still gets one start
    // record, so the search never begins with an empty list.
    if (!out.empty()) return;
    const CGdGridVector2& only = firstPassable ? *firstPassable : s;
    out.push_back(StartRecord(only, s, Estimate(only)));
}

CGdPathGoalWalkToLLP::CGdPathGoalWalkToLLP(const CGdPathLLPMap& map, const CGdFigure* figure,
                                           const CMatVector2& start, const CMatVector2& target, uint8_t minClass,
                                           float ownRadius, uint32_t totalLimit)
    : CGdPathGoalLLP(map, figure, start, target, minClass, ownRadius, totalLimit) {
    // Run from this body, the virtual call in Setup reaches this class's ResolveGoalCell. A class
    // derived from this one would have to run Setup again for an override of its own to count.
    Setup();
}

void CGdPathGoalWalkToLLP::ResolveGoalCell(CGdGridVector2& out, const CMatVector2& world) {
    // Uses the figure's own class where the base uses class 1, because the walk must end in this
    // very cell and the figure has to fit there.
    ChooseGoalCell(out, world, [this](const CGdGridVector2& c) { return Map->IsPassable(c, c, MinClass, 0); });
}

CGdPathGoalRangeLLP::CGdPathGoalRangeLLP(const CGdPathLLPMap& map, const CGdFigure* figure,
                                         const CMatVector2& start, const CMatVector2& target, float rangeMin,
                                         float rangeMax, const CGdEntityPositioned* targetEntity, uint8_t minClass,
                                         float ownRadius, float targetRadius, uint32_t totalLimit)
    : CGdPathGoalLLP(map, figure, start, target, minClass, ownRadius, totalLimit),
      RangeMin(rangeMin),
      RangeMax(rangeMax),
      TargetRadius(targetRadius),
      TargetEntity(rangeMin == 0.0f ? targetEntity : nullptr) {
    // Set before Setup, since CollectObstacles reads it. With a minimum range above 0 TargetEntity
    // is null, so the target itself may then count as an obstacle.
    m_Excluded = TargetEntity;
    Setup();
}

void CGdPathGoalRangeLLP::ResolveGoalCell(CGdGridVector2& out, const CMatVector2& world) {
    if (RangeMin != 0.0f || RangeMax != 0.0f) {
        // With a range the goal cell is only the centre to measure from, so it may be impassable,
        // for instance inside a building.
        ChooseGoalCell(out, world, [](const CGdGridVector2&) { return true; });
    } else {
        CGdPathGoalLLP::ResolveGoalCell(out, world);
    }
}

bool CGdPathGoalRangeLLP::IsGoal(const CGdGridVector2& node) {
    // World units from the node to the centre of the range, GoalPoint, which is the resolved
    // cell's point.
    const float d = std::sqrt(Square(float(uint32_t(node.x)) * kCellSize - GoalPoint.x) +
                              Square(float(uint32_t(node.y)) * kCellSize - GoalPoint.y));
    const float width = RangeMax - RangeMin;
    bool goal = false;
    // Bands narrower than 3 are trimmed little or not at all, as a full unit off both ends would
    // leave almost nothing of them. Width 2 loses 0.5 at each end, so 3 to 5 accepts 3.5 to 4.5.
    if (RangeMin != RangeMax && width < 3.0f) {
        if (RangeMin <= d && d <= RangeMax) {
            // Other narrow widths take the whole band: an approach must be able to end in it.
            if (width == 2.0f) goal = RangeMin + 0.5f <= d && d <= RangeMax - 0.5f;
            else goal = true;
        }
    } else if (RangeMin != RangeMax) {
        // Wide bands are trimmed by one unit at each end, which keeps the figure clear of the
        // limits: 2 to 8 accepts 3 to 7.
        goal = RangeMin + 1.0f <= d && d <= RangeMax - 1.0f;
    } else if (!(RangeMin > kCellSize)) {
        // Equal bounds of at most one cell size ask for contact. With a target radius of 1.0 and
        // an own radius of 0.5, anything up to 2.3 units qualifies; a target radius of 0 leaves
        // only the 0.7 of one cell.
        goal = d <= kCellSize || (TargetRadius != 0.0f && d <= TargetRadius + OwnRadius + 0.8f);
    }
    // The accepted node becomes the target, so code that reads TargetNode afterwards sees where
    // the search really ended.
    if (goal) TargetNode = node;
    return goal;
}

// --- flying ---

CGdPathGoalAviaticLLP::CGdPathGoalAviaticLLP(const CGdPathAviaticLLPMap& map, const CGdFigure* figure,
                                             const CMatVector2& start, const CMatVector2& target, float ownRadius,
                                             uint32_t totalLimit, const CGdEntityPositioned* excluded)
    : Figure(figure), OwnRadius(ownRadius), GoalPoint(start), Map(&map), m_Excluded(excluded) {
    TotalLimit = totalLimit;
    StartNode = GdPathWorldToCell(start);
    const CGdPathLLPGrid& grid = map.GetGrid();
    // The casts turn negative coordinates into very large ones, so one upper-bound test covers
    // both sides of the grid.
    const auto inside = [&grid](const CGdGridVector2& c) { return grid.IsInside(uint32_t(c.x), uint32_t(c.y)); };
    if (NearestAdmitted(target, inside, GoalCell))
        GoalPoint = CMatVector2(float(GoalCell.x) * kCellSize, float(GoalCell.y) * kCellSize);
    else
        GoalCell = CGdGridVector2{0, 0};
    TargetNode = GoalCell;
    // Needs GoalPoint and m_Excluded, both settled by now. If no candidate was inside the grid,
    // GoalPoint is still the start position it was initialised with.
    CollectObstacles(start);
}

void CGdPathGoalAviaticLLP::CollectObstacles(const CMatVector2& world) {
    Obstacles = StandingFigures(world, true, Figure, m_Excluded, GoalPoint, OwnRadius);
}

bool CGdPathGoalAviaticLLP::IsCellBlocked(const CGdGridVector2& cell) const {
    if (cell == TargetNode) return false;
    const float x = float(uint32_t(cell.x)) * kCellSize, z = float(uint32_t(cell.y)) * kCellSize;
    for (const SGdPathObstacle& o : Obstacles) {
        // No mask is built for flyers; each query walks the obstacle list, which only holds
        // figures near the start. A cell exactly at the reach is open.
        if (Square(o.radius) + Square(OwnRadius) - (Square(x - o.x) + Square(z - o.z)) > 0.0f) return true;
    }
    return false;
}

float CGdPathGoalAviaticLLP::Estimate(const CGdGridVector2& cell) const {
    return HeuristicWeight * CellDistance(cell, GoalCell);
}

void CGdPathGoalAviaticLLP::GetStartNodes(std::vector<SPathNodeRecord<CGdGridVector2>>& out) const {
    const CGdGridVector2 s = StartNode;
    const CGdPathLLPGrid& grid = Map->GetGrid();
    // Unlike the walking goal this takes the neighbours at y + 1, and it has no fallback: when all
    // four cells lie outside the grid, no start node is added.
    for (const CGdGridVector2& c : {s, CGdGridVector2{s.x + 1, s.y}, CGdGridVector2{s.x, s.y + 1},
                                    CGdGridVector2{s.x + 1, s.y + 1}}) {
        if (grid.IsInside(uint32_t(c.x), uint32_t(c.y))) out.push_back(StartRecord(c, s, Estimate(c)));
    }
}

CGdPathGoalAviaticGotoLLP::CGdPathGoalAviaticGotoLLP(const CGdPathAviaticLLPMap& map, const CGdFigure* figure,
                                                     const CMatVector2& start, const CMatVector2& target,
                                                     float ownRadius, uint32_t totalLimit)
    : CGdPathGoalAviaticLLP(map, figure, start, target, ownRadius, totalLimit, nullptr) {}

// The target entity is handed to the base because the obstacles are collected there, before this
// class's fields are initialised. It is excluded for every range, whereas the walking goal does so
// only for a minimum of 0.
CGdPathGoalAviaticRangeLLP::CGdPathGoalAviaticRangeLLP(const CGdPathAviaticLLPMap& map, const CGdFigure* figure,
                                                       const CMatVector2& start, const CMatVector2& target,
                                                       float rangeMin, float rangeMax,
                                                       const CGdEntityPositioned* targetEntity, float ownRadius,
                                                       float targetRadius, uint32_t totalLimit)
    : CGdPathGoalAviaticLLP(map, figure, start, target, ownRadius, totalLimit, targetEntity),
      RangeMin(rangeMin),
      RangeMax(rangeMax),
      TargetRadius(targetRadius),
      TargetEntity(targetEntity) {}

bool CGdPathGoalAviaticRangeLLP::IsGoal(const CGdGridVector2& node) {
    // Measured in cells, not world units as in the walking range goal, so the same bounds describe
    // a shorter distance here: 10 cells are 7 world units.
    const float a = CellDistance(node, GoalCell);
    bool goal = false;
    if (RangeMin != RangeMax) {
        // One cell is trimmed from each end whatever the width: 2 to 8 accepts 3 to 7 cells.
        goal = RangeMin + 1.0f <= a && a <= RangeMax - 1.0f;
    } else if (!(RangeMin > kCellSize)) {
        goal = a <= kCellSize || (TargetRadius != 0.0f && a <= TargetRadius + OwnRadius + 0.8f);
    }
    // IsCellBlocked exempts TargetNode, so moving it also moves that exemption to the accepted
    // cell.
    if (goal) TargetNode = node;
    return goal;
}
