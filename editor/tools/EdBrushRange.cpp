#include "EdBrushRange.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "ResRand.h"

namespace {
// Where a tile's record is: a flat grid over the brush's box widened by the range, or, when that box would be
// huge or leave the 16-bit tile coordinates, a hash. Slots hold record index + 1; 0 is no record.
class CTileIndex {
public:
    CTileIndex(const std::vector<CMatVector2>& offsets, uint16_t range) {
        if (offsets.empty()) return;
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (const CMatVector2& offset : offsets) {
            const int32_t x = CEdBrushRange::ToTile(offset.x), y = CEdBrushRange::ToTile(offset.y);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        x0 -= range, y0 -= range, x1 += range, y1 += range;
        const int64_t width = int64_t(x1) - x0 + 1, height = int64_t(y1) - y0 + 1;
        if (x0 < INT16_MIN || y0 < INT16_MIN || x1 > INT16_MAX || y1 > INT16_MAX || width * height > kMaxGridCells)
            return;
        m_X0 = x0, m_Y0 = y0, m_Width = int32_t(width);
        m_Grid.assign(size_t(width * height), 0);
    }

    uint32_t& Slot(int16_t x, int16_t y) {
        if (m_Grid.empty()) return m_Hash[(uint32_t(uint16_t(x)) << 16) | uint16_t(y)];
        return m_Grid[size_t((int32_t(y) - m_Y0) * m_Width + (int32_t(x) - m_X0))];
    }

private:
    static constexpr int64_t kMaxGridCells = int64_t(1) << 22;
    std::vector<uint32_t> m_Grid;
    std::unordered_map<uint32_t, uint32_t> m_Hash;
    int32_t m_X0 = 0, m_Y0 = 0, m_Width = 0;
};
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
    // keeps its own stack, so a large range cannot exhaust the call stack. The random falloff draws once per
    // walk rather than per visit, so its values differ from the recursion's; nothing stored depends on them.
    struct SNode {
        float strength;
        uint16_t done;  // the most steps of a finished walk from this tile
    };
    struct SVisit {
        int16_t x, y;
        uint16_t steps;
        bool finish;  // the walk from (x, y) with `steps` is complete
    };
    std::vector<SNode> nodes;
    CTileIndex index(offsets, range);
    const auto findOrAdd = [&](int16_t x, int16_t y) -> size_t {
        uint32_t& slot = index.Slot(x, y);
        if (slot == 0) {
            m_Tiles.push_back({x, y, float(x) * kTileSize, float(y) * kTileSize, 0.0f});
            nodes.push_back({0.0f, 0});
            slot = uint32_t(nodes.size());
        }
        return slot - 1;
    };
    // A visit that would end at once is not pushed (a finished walk's step count only grows).
    const auto push = [&](std::vector<SVisit>& stack, int16_t x, int16_t y, uint16_t steps) {
        const uint32_t slot = index.Slot(x, y);
        if (slot == 0 || nodes[slot - 1].done < steps) stack.push_back({x, y, steps, false});
    };
    // Strengths by step count; only the random falloff draws at every visit.
    std::vector<float> strengths;
    if (m_Function != eRandom)
        for (uint32_t n = 0; n <= uint32_t(range) + 1; ++n) strengths.push_back(Strength(uint16_t(n)));

    for (const CMatVector2& offset : offsets) nodes[findOrAdd(ToTile(offset.x), ToTile(offset.y))].strength = 20.0f;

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
            const float strength = strengths.empty() ? Strength(visit.steps) : strengths[visit.steps];
            if (strength > node.strength) node.strength = strength;
            if (visit.steps == 1) {
                node.done = 1;
                continue;
            }
            // Pushed in reverse: up, down, left, right are walked in this order, then the walk is finished.
            const uint16_t next = uint16_t(visit.steps - 1);
            stack.push_back({visit.x, visit.y, visit.steps, true});
            push(stack, int16_t(visit.x + 1), visit.y, next);
            push(stack, int16_t(visit.x - 1), visit.y, next);
            push(stack, visit.x, int16_t(visit.y + 1), next);
            push(stack, visit.x, int16_t(visit.y - 1), next);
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
