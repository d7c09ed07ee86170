#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <type_traits>
#include <vector>

#include "GdPathGoals.h"
#include "GdPathLLPGrid.h"
#include "PathMachineBase.h"
#include "PathRect.h"
#include "PathRectWorld.h"
#include "PathStorage.h"

// A weighted A* search over one map view, resumable across calls. Holds its own copy of the goal, which
// decides start nodes, the end and the estimate; the view is not owned and must outlive the machine. A
// rectangle search hands its storage back when it finishes, keeping only its path.
//
// Successors: rectangle searches enter neighbour rectangles of at least the goal's MinClass (step cost the
// distance between centres, into the target rectangle the distance to the target point; the AI goal prices
// steps itself); walking searches the eight neighbour cells the view admits for MinClass and the goal does
// not exclude; flying searches the eight in-grid neighbour cells no flying obstacle covers. Grid steps cost
// their length in cells.
template <class Goal, class Map, class Storage>
class CPathMachine final : public CPathMachineBase {
public:
    using Node = typename Storage::Node;
    using Record = SPathNodeRecord<Node>;
    using Path = std::deque<Node>;

    CPathMachine(const Goal& goal, const Map& map) : m_Map(&map), m_Goal(goal) {}
    ~CPathMachine() override { NotifyDestroyed(); }

    void Step() override;
    void StepWithBudget(uint32_t budget) override {
        m_Goal.BudgetPerCall = budget;
        Step();
    }
    void Restart() override { m_RestartRequested = true; }
    bool IsFinished() const override { return m_Finished; }
    bool IsSuspended() const override { return m_Suspended; }
    bool IsSucceeded() const override { return m_Succeeded; }

    // From the start node to the node that satisfied the goal; filled only on success.
    const Path& GetPath() const { return m_Path; }
    Goal& GetGoal() { return m_Goal; }
    const Goal& GetGoal() const { return m_Goal; }
    const Storage& GetStorage() const { return m_Storage; }
    const Map& GetMap() const { return *m_Map; }

private:
    void Finish(bool succeeded);
    void Expand(const Record& record);

    const Map* m_Map;
    Goal m_Goal;
    Path m_Path;
    bool m_Finished = false;
    bool m_Succeeded = false;
    bool m_Suspended = false;
    bool m_RestartRequested = false;
    Storage m_Storage;
};

template <class Goal, class Map, class Storage>
void CPathMachine<Goal, Map, Storage>::Finish(bool succeeded) {
    m_Finished = true;
    m_Succeeded = succeeded;
    if (succeeded) m_Storage.ExtractPath(m_Goal.StartNode, m_Goal.TargetNode, m_Path);
    // Nobody reads a coarse search's records once its path is out (the fine ones' are read for the best node
    // of a failed leg), while its owner may keep it for a step or more: the next searches take its memory
    // while it is still in the cache.
    if constexpr (std::is_same_v<Node, CPathRect*>) m_Storage.Release();
    NotifyFinished();
}

template <class Goal, class Map, class Storage>
void CPathMachine<Goal, Map, Storage>::Step() {
    if (m_RestartRequested) {
        m_RestartRequested = false;
        m_Finished = m_Succeeded = m_Suspended = false;
        m_Path.clear();
        m_Storage.Clear();
        m_Goal.Restart();
    }
    m_LastCallCost = 0;
    if (!m_Suspended) {
        std::vector<Record> starts;
        m_Goal.GetStartNodes(starts);
        if (starts.empty()) {
            Finish(false);
            return;
        }
        for (const Record& r : starts) m_Storage.Seed(r);
    }
    m_Suspended = false;
    while (!m_Storage.IsHeapEmpty()) {
        // The call's budget is tested first: a search at both limits suspends and fails on its next call.
        if (m_LastCallCost >= m_Goal.BudgetPerCall) {
            m_Suspended = true;
            return;
        }
        if (m_Goal.TotalLimit != 0 && m_TotalCost >= m_Goal.TotalLimit) {
            Finish(false);
            return;
        }
        Record* record = m_Storage.Pop();
        if constexpr (std::is_same_v<Node, CPathRect*>) {
            // The next pop is likely among the heap's first three: their inline links start loading while
            // this one expands (their first lines were prefetched when reached).
            for (size_t i = 0; i < 3; ++i) {
                if (const Record* next = m_Storage.PeekHeap(i)) {
                    const char* links = static_cast<const char*>(CPathRect::InlineLinksOf(next->key));
                    __builtin_prefetch(links);
                    __builtin_prefetch(links + 64);
                }
            }
        }
        Expand(*record);
        if (m_Goal.IsGoal(record->key)) {
            Finish(true);
            return;
        }
        record->state = Record::STATE_CLOSED;
        m_TotalCost += m_Goal.NodeCost;
        m_LastCallCost += m_Goal.NodeCost;
    }
    Finish(false);
}

template <class Goal, class Map, class Storage>
void CPathMachine<Goal, Map, Storage>::Expand(const Record& record) {
    Record candidate;
    candidate.parent = record.key;
    candidate.state = Record::STATE_OPEN;
    if constexpr (std::is_same_v<Node, CPathRect*>) {
        candidate.hasData = !std::is_base_of_v<CGdPathGoalRectAi, Goal>;
        const CPathRect* from = record.key;
        const auto centre = [](const CPathRect& r) {
            return CMatVector2(float((int32_t(r.x0) + int32_t(r.x1)) / 2), float((int32_t(r.y0) + int32_t(r.y1)) / 2));
        };
        const auto distance = [](const CMatVector2& a, const CMatVector2& b) {
            const float dx = a.x - b.x, dy = a.y - b.y;
            return std::sqrt(dx * dx + dy * dy);
        };
        const CMatVector2 c = centre(*from);
        for (const SPathRectLink& link : from->GetLinks()) {
            CPathRect* to = link.rect;
            float step;
            Record* known = nullptr;
            if constexpr (std::is_base_of_v<CGdPathGoalRectAi, Goal>) {
                if (link.cls < m_Goal.MinClass) continue;
                step = m_Goal.GetRectCost(from, to);
                candidate.estimate = m_Goal.Estimate(to);
            } else {
                // The link carries the class and centre, and a rectangle reached before left its estimate
                // in its record: the rectangles lie all over a large map, and reading one is a cache miss.
                if (link.cls < m_Goal.MinClass) continue;
                known = m_Storage.Find(to);
                const CMatVector2 toCentre(float(link.centreX), float(link.centreY));
                if (known && known->hasData) {
                    candidate.estimate = known->estimate;
                } else {
                    // It is read when it closes, often within the same call.
                    __builtin_prefetch(to);
                    __builtin_prefetch(CPathRect::InlineLinksOf(to));
                    candidate.estimate = m_Goal.EstimateFromCentre(toCentre);
                }
                candidate.data = uint32_t(link.centreX) | (uint32_t(link.centreY) << 16);
                step = to == m_Goal.TargetNode ? distance(c, m_Goal.TargetPos) : distance(c, toCentre);
            }
            candidate.key = to;
            candidate.cost = record.cost + step;
            if constexpr (std::is_base_of_v<CGdPathGoalRectAi, Goal>) m_Storage.Relax(candidate);
            else m_Storage.Relax(candidate, known);  // looked up above
        }
    } else {
        static constexpr int32_t kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
        static constexpr int32_t kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
        const int32_t s = m_Map->GetStep();
        const CGdPathLLPGrid& grid = m_Map->GetGrid();
        for (int32_t dir = 0; dir < 8; ++dir) {
            const CGdGridVector2 to{record.key.x + kDx[dir] * s, record.key.y + kDy[dir] * s};
            if constexpr (std::is_base_of_v<CGdPathGoalLLP, Goal>) {
                if (!m_Map->IsPassable(record.key, to, m_Goal.MinClass, dir) || m_Goal.IsCellExcluded(to)) continue;
            } else {
                // Flying obstacles are tested in every direction, not only straight ahead.
                if (!grid.IsInside(uint32_t(to.x), uint32_t(to.y)) || m_Goal.IsCellBlocked(to)) continue;
            }
            const float dx = float(kDx[dir] * s), dy = float(kDy[dir] * s);
            // The estimate depends on the cell alone: a record already there holds it.
            Record* known = m_Storage.Find(to);
            candidate.key = to;
            candidate.estimate = known ? known->estimate : m_Goal.Estimate(to);
            candidate.cost = record.cost + std::sqrt(dx * dx + dy * dy);
            m_Storage.Relax(candidate, known);
        }
    }
}
