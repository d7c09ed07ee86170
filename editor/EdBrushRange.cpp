#include "EdBrushRange.h"

#include <cmath>
#include <unordered_map>

#include "ResRand.h"

namespace {
uint32_t Key(int32_t x, int32_t y) {
    return (uint32_t(uint16_t(x)) << 16) | uint16_t(y);
}
}  // namespace

void CEdBrushRange::Clear() {
    m_Range = 0;
    m_Tiles.clear();
    m_Function = eSqrt;
}

float CEdBrushRange::Strength(uint16_t steps) const {
    if (steps == 0 || m_Range == 0) return 0.0f;
    const float t = float(steps) / float(m_Range);
    switch (m_Function) {
        case eSqrt: return std::sqrt(t);
        case eLinear: return t;
        case eSin: return std::sin(t);
        case eRandom: return float(ResRand()) * 3.0518509e-5f;
        default: return 0.0f;
    }
}

void CEdBrushRange::Compute(uint16_t range, const std::vector<CMatVector2>& offsets) {
    m_Range = range;
    m_Tiles.clear();

    // The spread from a tile with step count n takes the strength for n and goes on with n − 1 to the four
    // neighbours, depth first. Once a walk from a tile with n steps has finished, a later visit of that tile
    // with n or fewer steps only repeats part of it: it can reach no new tile and, as the strength grows with
    // the step count, raise none. Such visits end at once; a visit of a tile whose longer walk is still under
    // way must go on, as it may reach tiles first. The result (tiles, order, strengths) is the plain
    // recursion's, with each (tile, step count) walked at most once instead of exponentially often. The walk
    // keeps its own stack, so a large range cannot exhaust the call stack.
    struct SNode {
        float strength;
        uint16_t done;  // the most steps of a finished walk from this tile
    };
    std::vector<SNode> nodes;
    std::unordered_map<uint32_t, size_t> index;
    const auto findOrAdd = [&](int16_t x, int16_t y) -> size_t {
        const auto [it, added] = index.try_emplace(Key(x, y), m_Tiles.size());
        if (added) {
            m_Tiles.push_back({x, y, float(x) * kTileSize, float(y) * kTileSize, 0.0f});
            nodes.push_back({0.0f, 0});
        }
        return it->second;
    };

    for (const CMatVector2& offset : offsets) nodes[findOrAdd(ToTile(offset.x), ToTile(offset.y))].strength = 20.0f;

    struct SVisit {
        int16_t x, y;
        uint16_t steps;
        bool finish;  // the walk from (x, y) with `steps` is complete
    };
    std::vector<SVisit> stack;
    // Step counts are 16-bit: range 65535 wraps to 0 and spreads nowhere.
    const uint16_t start = uint16_t(range + 1);
    for (const CMatVector2& offset : offsets) {
        if (start == 0) break;
        stack.push_back({ToTile(offset.x), ToTile(offset.y), start, false});
        while (!stack.empty()) {
            const SVisit visit = stack.back();
            stack.pop_back();
            SNode& node = nodes[findOrAdd(visit.x, visit.y)];
            if (visit.finish) {
                if (visit.steps > node.done) node.done = visit.steps;
                continue;
            }
            if (visit.steps <= node.done) continue;
            const float strength = Strength(visit.steps);
            if (strength > node.strength) node.strength = strength;
            if (visit.steps == 1) {
                node.done = 1;
                continue;
            }
            // Pushed in reverse: up, down, left, right are walked in this order, then the walk is finished.
            const uint16_t next = uint16_t(visit.steps - 1);
            stack.push_back({visit.x, visit.y, visit.steps, true});
            stack.push_back({int16_t(visit.x + 1), visit.y, next, false});
            stack.push_back({int16_t(visit.x - 1), visit.y, next, false});
            stack.push_back({visit.x, int16_t(visit.y + 1), next, false});
            stack.push_back({visit.x, int16_t(visit.y - 1), next, false});
        }
    }

    size_t kept = 0;
    for (size_t i = 0; i < m_Tiles.size(); ++i) {
        const float strength = nodes[i].strength;
        if (strength > 0.0f && strength < 2.0f) {
            m_Tiles[i].strength = strength;
            m_Tiles[kept++] = m_Tiles[i];
        }
    }
    m_Tiles.resize(kept);
}
