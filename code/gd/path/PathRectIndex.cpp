/*
 * Finds rectangles by point, box or segment without scanning the whole map. Insert picks a cell by
 * size and centre and copies the bounds there; Walk descends from the root, skips a subtree whose
 * loose bounds fail the query's test, and hands the other cells to the query, which tests the
 * copied bounds. Remove computes the cell afresh, so a rectangle's corners must not change while
 * it is indexed. Ranks given in the constructor follow the same descent, which lets QueryOrder
 * sort rectangles as a query would list them.
 */
#include "PathRectIndex.h"

#include <algorithm>
#include <cmath>

#include "PathRect.h"

namespace {
// False for zero, NaN and infinity, so Crosses does not divide by them.
bool NonZero(float d) {
    return std::fabs(d) * 1.1920929e-7f < std::fabs(d) * 2.0f;
}
}  // namespace

// With the centre outside, only the edges facing it need testing, as the segment must enter
// through one of them. For the box [10, 20) × [0, 10), centre (5, 5), direction (1, 0) and half
// length 6, the line x = 10 is met at t = 5 with y = 5: a hit. With half length 5 it is a miss,
// since t must stay strictly below it.
bool SPathSegment::Crosses(float x0, float y0, float x1, float y1) const {
    if (cx >= x0 && cx < x1 && cy >= y0 && cy < y1) return true;
    // An edge line x = e with the centre on its outer side.
    auto acrossX = [&](float e) {
        if (!NonZero(dx)) return false;
        const float t = (e - cx) / dx;
        if (!(-halfLength < t && t < halfLength)) return false;
        const float y = cy + t * dy;
        return y >= y0 && y < y1;
    };
    auto acrossY = [&](float e) {
        if (!NonZero(dy)) return false;
        const float t = (e - cy) / dy;
        if (!(-halfLength < t && t < halfLength)) return false;
        const float x = cx + t * dx;
        return x >= x0 && x < x1;
    };
    if (cx < x0 && acrossX(x0)) return true;
    if (cx >= x1 && acrossX(x1)) return true;
    if (cy < y0 && acrossY(y0)) return true;
    if (cy >= y1 && acrossY(y1)) return true;
    return false;
}

CPathRectIndex::CPathRectIndex(uint16_t width, uint16_t height)
    : m_EndX(width),
      m_EndY(height),
      m_CellWidth(float(width) / float(1 << (kLevels - 1))),
      m_CellHeight(float(height) / float(1 << (kLevels - 1))) {
    size_t start = 0;
    for (int32_t level = 1; level <= kLevels; ++level) {
        // Level n has 4^(n-1) cells, so the levels start at 0, 1, 5, 21, 85 and 341, with 1365
        // cells in all.
        m_LevelStart[size_t(level)] = start;
        start += size_t(1) << (2 * (level - 1));
    }
    m_LevelStart[kLevels + 1] = start;
    m_Cells.resize(start);
    m_Rank.resize(start);
    uint32_t rank = 0;
    auto rankCells = [&](auto& self, int32_t level, int32_t cx, int32_t cy) -> void {
        // A cell is ranked before its children, in the child order Walk uses; if the two orders
        // differed, QueryOrder would no longer match the queries.
        m_Rank[CellIndex(level, cx, cy)] = rank++;
        if (level == kLevels) return;
        self(self, level + 1, 2 * cx, 2 * cy);
        self(self, level + 1, 2 * cx + 1, 2 * cy);
        self(self, level + 1, 2 * cx, 2 * cy + 1);
        self(self, level + 1, 2 * cx + 1, 2 * cy + 1);
    };
    rankCells(rankCells, 1, 0, 0);
}

bool CPathRectIndex::QueryOrder(const CPathRect* a, const CPathRect* b) {
    if (a->indexRank != b->indexRank) return a->indexRank < b->indexRank;
    return a->GetSequence() < b->GetSequence();
}

CPathRectIndex::~CPathRectIndex() = default;

void CPathRectIndex::Place(const CPathRect& rect, int32_t& level, int32_t& cx, int32_t& cy) const {
    const float fx0 = (float(rect.x0) - float(m_OriginX)) / m_CellWidth;
    const float fy0 = (float(rect.y0) - float(m_OriginY)) / m_CellHeight;
    const float fx1 = (float(rect.x1) - float(m_OriginX)) / m_CellWidth;
    const float fy1 = (float(rect.y1) - float(m_OriginY)) / m_CellHeight;
    // The size is counted in finest cells touched. On a grid 320 wide these are 10 wide: x from 12
    // to 28 touches cells 1 and 2, so dx = 2, and one halving leads to level 5.
    int32_t dx = int32_t(std::ceil(fx1)) - int32_t(std::floor(fx0));
    int32_t dy = int32_t(std::ceil(fy1)) - int32_t(std::floor(fy0));
    const int32_t centreX =
        int32_t(std::floor(((float(rect.x0) + float(rect.x1)) * 0.5f - float(m_OriginX)) / m_CellWidth));
    const int32_t centreY =
        int32_t(std::floor(((float(rect.y0) + float(rect.y1)) * 0.5f - float(m_OriginY)) / m_CellHeight));
    level = kLevels;
    int32_t shift = 0;
    while ((dx > 1 || dy > 1) && level > 1) {
        dx >>= 1;
        dy >>= 1;
        --level;
        ++shift;
    }
    auto clampTo = [](int32_t value, int32_t lvl) { return std::clamp(value, 0, (1 << (lvl - 1)) - 1); };
    if (level < kLevels) {
        // One level finer is tried first, against that cell's loose bounds. On the 320 grid, 16 to
        // 24 fits cell 2 of level 6, which reaches from 15 to 35; 12 to 28 does not, and goes to
        // cell 1 of level 5.
        const int32_t fineX = centreX >> (shift - 1), fineY = centreY >> (shift - 1);
        const float size = float(1 << (shift - 1));
        if (fx0 >= float(2 * fineX - 1) * size / 2.0f && fy0 >= float(2 * fineY - 1) * size / 2.0f &&
            fx1 <= float(2 * fineX + 3) * size / 2.0f && fy1 <= float(2 * fineY + 3) * size / 2.0f) {
            level += 1;
            cx = clampTo(fineX, level);
            cy = clampTo(fineY, level);
        } else {
            cx = clampTo(centreX >> shift, level);
            cy = clampTo(centreY >> shift, level);
        }
    } else {
        cx = clampTo(centreX >> shift, level);
        cy = clampTo(centreY >> shift, level);
    }
    // On grids whose size is not a multiple of 32 the size test can pick a cell whose loose bounds do not
    // hold the rectangle; queries would then pass it by. Such rectangles go up to the first cell that
    // holds them.
    for (;;) {
        if (level == 1) return;
        const SBounds b = LooseBounds(level, cx, cy);
        if (rect.x0 >= b.x0 && rect.x1 <= b.x1 && rect.y0 >= b.y0 && rect.y1 <= b.y1) return;
        --level;
        cx >>= 1;
        cy >>= 1;
    }
}

CPathRectIndex::SBounds CPathRectIndex::LooseBounds(int32_t level, int32_t cx, int32_t cy) const {
    // Works in integers, in units of 1/64 of the grid side: a cell spans 2^s units and its margin
    // is half that. Cell 2 of level 6 on a grid 320 wide runs from 320 × 3 / 64 = 15 to 320 × 7 /
    // 64 = 35.
    const int64_t s = kLevels - level + 1;
    const int64_t half = (int64_t(1) << s) / 2;
    const int64_t w = m_EndX - m_OriginX, h = m_EndY - m_OriginY;
    SBounds b{};
    b.x0 = std::max<int64_t>(((w * ((int64_t(cx) << s) - half)) >> kLevels) + m_OriginX, 0);
    b.x1 = ((w * (((int64_t(cx) + 1) << s) + half)) >> kLevels) + m_OriginX;
    b.y0 = std::max<int64_t>(((h * ((int64_t(cy) << s) - half)) >> kLevels) + m_OriginY, 0);
    b.y1 = ((h * (((int64_t(cy) + 1) << s) + half)) >> kLevels) + m_OriginY;
    return b;
}

void CPathRectIndex::Insert(CPathRect* rect) {
    int32_t level = 0, cx = 0, cy = 0;
    Place(*rect, level, cx, cy);
    std::unique_ptr<Cell>& cell = m_Cells[CellIndex(level, cx, cy)];
    if (!cell) cell = std::make_unique<Cell>();
    rect->indexRank = m_Rank[CellIndex(level, cx, cy)];
    cell->push_back(SEntry{rect, rect->x0, rect->y0, rect->x1, rect->y1});
    ++m_Count;
    // Walk stops at a null cell, so the ancestors must exist even when they hold nothing. The
    // first one found ends the climb, because its own ancestors were made with it.
    while (level > 1) {
        --level;
        cx >>= 1;
        cy >>= 1;
        std::unique_ptr<Cell>& parent = m_Cells[CellIndex(level, cx, cy)];
        if (parent) break;
        parent = std::make_unique<Cell>();
    }
}

void CPathRectIndex::Remove(CPathRect* rect) {
    int32_t level = 0, cx = 0, cy = 0;
    Place(*rect, level, cx, cy);
    Cell* cell = m_Cells[CellIndex(level, cx, cy)].get();
    if (!cell) return;
    auto it = std::find_if(cell->begin(), cell->end(), [rect](const SEntry& e) { return e.rect == rect; });
    if (it == cell->end()) return;
    // An emptied cell stays allocated, which keeps the cells below it reachable.
    cell->erase(it);
    --m_Count;
}

template <class Test, class Visit>
void CPathRectIndex::Walk(int32_t level, int32_t cx, int32_t cy, const Test& test, const Visit& visit) const {
    const Cell* cell = m_Cells[CellIndex(level, cx, cy)].get();
    if (!cell) return;
    // Cutting the whole subtree loses nothing: a child's margin is a quarter of the parent's
    // width, within the parent's own margin of a half.
    if (!test(LooseBounds(level, cx, cy))) return;
    visit(*cell);
    if (level == kLevels) return;
    Walk(level + 1, 2 * cx, 2 * cy, test, visit);
    Walk(level + 1, 2 * cx + 1, 2 * cy, test, visit);
    Walk(level + 1, 2 * cx, 2 * cy + 1, test, visit);
    Walk(level + 1, 2 * cx + 1, 2 * cy + 1, test, visit);
}

void CPathRectIndex::QueryPoint(int32_t x, int32_t y, std::vector<CPathRect*>& out) const {
    Walk(
        1, 0, 0, [x, y](const SBounds& b) { return b.x0 <= x && x < b.x1 && b.y0 <= y && y < b.y1; },
        [&](const Cell& cell) {
            for (const SEntry& e : cell) {
                if (e.x0 <= x && x < e.x1 && e.y0 <= y && y < e.y1) out.push_back(e.rect);
            }
        });
}

void CPathRectIndex::QueryRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                               std::vector<CPathRect*>& out) const {
    Walk(
        1, 0, 0, [&](const SBounds& b) { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; },
        [&](const Cell& cell) {
            for (const SEntry& e : cell) {
                if (x0 < e.x1 && e.x0 < x1 && y0 < e.y1 && e.y0 < y1) out.push_back(e.rect);
            }
        });
}

void CPathRectIndex::CollectAll(std::vector<CPathRect*>& out) const {
    for (const std::unique_ptr<Cell>& cell : m_Cells) {
        if (!cell) continue;
        for (const SEntry& e : *cell) out.push_back(e.rect);
    }
}

void CPathRectIndex::CollectAlongSegment(const SPathSegment& segment, std::vector<CPathRect*>& out) const {
    // Cells and entries take the same test, and a rectangle is listed once because it sits in one
    // cell.
    Walk(
        1, 0, 0,
        [&](const SBounds& b) { return segment.Crosses(float(b.x0), float(b.y0), float(b.x1), float(b.y1)); },
        [&](const Cell& cell) {
            for (const SEntry& e : cell) {
                if (segment.Crosses(float(e.x0), float(e.y0), float(e.x1), float(e.y1))) out.push_back(e.rect);
            }
        });
}
