// The rectangle goals.
#include <algorithm>
#include <cmath>

#include "AiPathInfluence.h"
#include "GdFigure.h"
#include "GdPathGoals.h"
#include "GdPathManager.h"
#include "PathRect.h"
#include "PathRectWorld.h"

namespace {
// The sums are taken in int32_t and halved as integers, so an odd sum is truncated: edges 3 and 8
// give a centre of 5, not 5.5.
CMatVector2 Centre(const CPathRect& r) {
    return CMatVector2(float((int32_t(r.x0) + int32_t(r.x1)) / 2), float((int32_t(r.y0) + int32_t(r.y1)) / 2));
}

float Distance(const CMatVector2& a, const CMatVector2& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

// Keeps a pointer to the view, which must outlive the goal. Either node may be null when there is
// no rectangle under its point.
CPathGoalRect::CPathGoalRect(const CPathRectWorldMap& view, const CMatVector2& start, const CMatVector2& target,
                             uint8_t minClass, uint32_t totalLimit)
    : MinClass(minClass), TargetPos(target), StartPos(start), RectMap(&view) {
    TotalLimit = totalLimit;
    StartNode = view.GetRectAt(start);
    TargetNode = view.GetRectAt(target);
}

// Looks both rectangles up again from the stored positions, because the old pointers may no longer
// be valid once the map has changed.
void CPathGoalRect::Restart() {
    StartNode = RectMap->GetRectAt(StartPos);
    TargetNode = RectMap->GetRectAt(TargetPos);
}

// Appends nothing when the start has no rectangle, so the search gets no node to begin from. The
// start record names itself as its parent.
void CPathGoalRect::GetStartNodes(std::vector<SPathNodeRecord<CPathRect*>>& out) const {
    if (!StartNode) return;
    SPathNodeRecord<CPathRect*> record;
    record.key = StartNode;
    record.parent = StartNode;
    record.estimate = Estimate(StartNode);
    out.push_back(record);
}

float CPathGoalRect::Estimate(const CPathRect* rect) const { return EstimateFromCentre(Centre(*rect)); }

// Measures to the exact target point rather than to the centre of the target's rectangle.
float CPathGoalRect::EstimateFromCentre(const CMatVector2& centre) const {
    return HeuristicWeight * Distance(centre, TargetPos);
}

// --- AI ---

CGdPathGoalRectAi::CGdPathGoalRectAi(const CPathRectWorldMap& view, const CMatVector2& start,
                                     const CMatVector2& target, const IAiPathData& aiData, uint8_t minClass)
    : CPathGoalRect(view, start, target, minClass, 0), AiData(&aiData) {}

float CGdPathGoalRectAi::GetRectCost(const CPathRect* from, const CPathRect* to) const {
    // The last step ends at the target point itself and carries no influence cost, so the target
    // rectangle is never made dearer by its surroundings.
    if (to == TargetNode) return Distance(Centre(*from), TargetPos);
    return Distance(Centre(*from), Centre(*to)) + GetAiPathBlockCost(*AiData, *to);
}

// Averages the influence over the grid cells the rectangle covers, so large rectangles are not
// dearer merely for their size. The factor 0.7 turns rectangle edges into world units for
// WorldToCell.
float CGdPathGoalRectAi::GetAiPathBlockCost(const IAiPathData& aiData, const CPathRect& rect) {
    const IAiInfluenceGrid& grid = aiData.GetInfluenceGrid();
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    grid.WorldToCell(CMatVector2(float(rect.x0) * 0.7f, float(rect.y0) * 0.7f), ax, ay);
    grid.WorldToCell(CMatVector2(float(rect.x1) * 0.7f, float(rect.y1) * 0.7f), bx, by);
    const int64_t w = grid.GetWidth(), h = grid.GetHeight();
    // The upper bound is exclusive, hence the + 1, done in 64 bits so that it cannot overflow:
    // cells 2 and 5 give the range 2 to 6. Clamping cuts off what lies outside the grid.
    const int64_t x0 = std::clamp<int64_t>(std::min(ax, bx), 0, w), x1 = std::clamp<int64_t>(int64_t(std::max(ax, bx)) + 1, 0, w);
    const int64_t y0 = std::clamp<int64_t>(std::min(ay, by), 0, h), y1 = std::clamp<int64_t>(int64_t(std::max(ay, by)) + 1, 0, h);
    // A rectangle wholly outside the grid costs nothing extra; this also keeps n below from being
    // zero.
    if (x1 <= x0 || y1 <= y0) return 0.0f;
    const IAiInfluenceMap& marked = aiData.GetStrategicMap(1);
    const IAiInfluenceMap& summed = aiData.GetStrategicMap(0);
    uint32_t k = 0;
    uint64_t s = 0;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            if (marked.GetValue(int32_t(x), int32_t(y), 3) != 0) ++k;
            s += summed.GetValue(int32_t(x), int32_t(y), 1);
        }
    const double n = double((x1 - x0) * (y1 - y0));
    // With 4 cells, 1 of them marked and a sum of 20, the cost is (10 + 2) / 4 = 3.
    return float((double(k) * 10.0 + double(s) * 0.1) / n);
}

// --- a figure's goals ---

CGdPathGoalRect::CGdPathGoalRect(const CPathRectWorldMap& view, const CMatVector2& start, const CMatVector2& target,
                                 uint8_t minClass, uint32_t totalLimit, const CGdFigure* figure)
    : CPathGoalRect(view, start, target, minClass, totalLimit), Figure(figure) {}

// A figure may have moved since the search began, so StartPos is refreshed first; the base class
// then finds the start rectangle from it.
void CGdPathGoalRect::Restart() {
    if (Figure) {
        const CMatVector3& p = Figure->GetWorldPosition();
        StartPos = CGdPathManager::ToGrid(CMatVector2(p.x, p.z));
    }
    CPathGoalRect::Restart();
}

CGdPathGoalRectRange::CGdPathGoalRectRange(const CPathRectWorldMap& view, const CMatVector2& start,
                                           const CMatVector2& target, float rangeMin, float rangeMax,
                                           uint8_t minClass, uint32_t totalLimit, const CGdFigure* figure)
    : CGdPathGoalRect(view, start, target, minClass, totalLimit, figure), RangeMin(rangeMin), RangeMax(rangeMax) {
    // With both bounds at 0 the strict test against RangeMax in IsGoal could never pass.
    if (RangeMin == 0.0f && RangeMax == 0.0f) RangeMin = RangeMax = 1.0f;
}

// Compares the range with the nearest and farthest corner, scaled by 0.7 to world units, and falls
// back to the distance from the rectangle's sides.
bool CGdPathGoalRectRange::IsGoal(CPathRect* const& node) {
    const CPathRect& r = *node;
    const CMatVector2& t = TargetPos;
    const CMatVector2 corners[4] = {{float(r.x0), float(r.y0)}, {float(r.x0), float(r.y1)},
                                    {float(r.x1), float(r.y0)}, {float(r.x1), float(r.y1)}};
    float nearest = Distance(t, corners[0]), farthest = nearest;
    for (const CMatVector2& c : corners) {
        const float d = Distance(t, c);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    bool goal = false;
    if (node == TargetNode && farthest * 0.7f >= RangeMin) {
        goal = true;
    } else if (RangeMin < farthest * 0.7f && nearest * 0.7f < RangeMax) {
        goal = true;
    } else {
        // Corners alone miss a long side passing close to the target. A negative offset means the
        // target lies beyond that side: for x 0 to 100, y 0 to 10 and target (50, 20) the nearest
        // corner is about 35.7 away, but the one negative offset is -7, so a RangeMax of 7 is
        // enough. Two negative offsets give the distance to a corner.
        const float offsets[4] = {(t.x - float(r.x0)) * 0.7f, (float(r.x1) - t.x) * 0.7f,
                                  (t.y - float(r.y0)) * 0.7f, (float(r.y1) - t.y) * 0.7f};
        float outside[4];
        int count = 0;
        for (float o : offsets)
            if (o < 0.0f) outside[count++] = o;
        if (count == 0) goal = farthest * 0.7f >= RangeMin;
        else if (count == 1) goal = std::fabs(outside[0]) <= RangeMax;
        else if (count == 2) goal = std::sqrt(outside[0] * outside[0] + outside[1] * outside[1]) <= RangeMax;
    }
    // The accepted rectangle becomes the target node; Restart sets it back to the one under
    // TargetPos.
    if (goal) TargetNode = node;
    return goal;
}
