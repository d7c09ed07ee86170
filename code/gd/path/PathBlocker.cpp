/*
 * Stores blocking shapes in a fixed pyramid of grids so that a box query visits only the cells
 * near it. Add chooses a cell from the box's size and centre and records it in m_Where, which
 * Remove and the destructor rely on; Query descends from the root through Walk. Counts kept per
 * subtree let Walk skip empty branches. A blocker's box must be set before Add and stay unchanged
 * while registered, because both its cell and the pruning depend on it.
 */
#include "PathBlocker.h"

#include <algorithm>
#include <cmath>

CPathBlockerIndex::CPathBlockerIndex(uint32_t width, uint32_t height)
    : m_OriginX(-1.0f), m_OriginZ(-1.0f), m_SizeX(float(width) + 2.0f), m_SizeZ(float(height) + 2.0f) {
    size_t start = 0;
    m_LevelStart.resize(kLevels + 2);
    // All levels share one array, each with four times the cells of the one before: levels 1 to 6
    // start at 0, 1, 5, 21, 85 and 341, 1365 cells in total.
    for (int32_t level = 1; level <= kLevels; ++level) {
        m_LevelStart[size_t(level)] = start;
        start += size_t(1) << (2 * (level - 1));
    }
    m_Cells.resize(start);
    m_Parent.resize(start, 0);
    for (int32_t level = 2; level <= kLevels; ++level) {
        const int32_t n = 1 << (level - 1);
        for (int32_t cy = 0; cy < n; ++cy) {
            for (int32_t cx = 0; cx < n; ++cx) m_Parent[CellIndex(level, cx, cy)] = CellIndex(level - 1, cx >> 1, cy >> 1);
        }
    }
}

CPathBlockerIndex::~CPathBlockerIndex() {
    for (auto& [blocker, cell] : m_Where) delete blocker;
}

void CPathBlockerIndex::AdjustCounts(size_t cell, int delta) {
    for (;;) {
        m_Cells[cell].subtreeCount = size_t(int64_t(m_Cells[cell].subtreeCount) + delta);
        // The root is its own parent, so without this stop the climb would never end.
        if (cell == 0) break;
        cell = m_Parent[cell];
    }
}

CPathBlocker* CPathBlockerIndex::Add(std::unique_ptr<CPathBlocker> owned) {
    CPathBlocker* blocker = owned.release();
    const CGeoAABox& box = blocker->box;
    const float centreX = (box.min.x + box.max.x) * 0.5f - m_OriginX;
    const float centreZ = (box.min.z + box.max.z) * 0.5f - m_OriginZ;
    const float sizeX = box.max.x - box.min.x, sizeZ = box.max.z - box.min.z;
    size_t cell = 0;
    if (centreX >= 0.0f && centreZ >= 0.0f && centreX < m_SizeX && centreZ < m_SizeZ) {
        // Searches from the finest level up for a cell at least as large as the box; the root
        // takes whatever fits nowhere else. With width and height 62 the area is 64 wide, so a box
        // 3 wide and 2 deep is too big for level 6 (cells of 2) and goes to level 5 (cells of 4).
        // Centred at x 11.5, z 21, it lands in cell (12.5 / 4, 22 / 4) = (3, 5).
        for (int32_t level = kLevels; level >= 1; --level) {
            const float n = float(1 << (level - 1));
            const float cellX = m_SizeX / n, cellZ = m_SizeZ / n;
            if (level > 1 && (sizeX > cellX || sizeZ > cellZ)) continue;
            const int32_t last = (1 << (level - 1)) - 1;
            const int32_t cx = std::clamp(int32_t(centreX / cellX), 0, last);
            const int32_t cz = std::clamp(int32_t(centreZ / cellZ), 0, last);
            cell = CellIndex(level, cx, cz);
            break;
        }
    }
    m_Cells[cell].entries.push_back(blocker);
    AdjustCounts(cell, 1);
    m_Where[blocker] = cell;
    return blocker;
}

std::unique_ptr<CPathBlocker> CPathBlockerIndex::Remove(CPathBlocker* blocker) {
    auto it = m_Where.find(blocker);
    if (it == m_Where.end()) return nullptr;
    std::vector<CPathBlocker*>& entries = m_Cells[it->second].entries;
    entries.erase(std::find(entries.begin(), entries.end(), blocker));
    AdjustCounts(it->second, -1);
    m_Where.erase(it);
    return std::unique_ptr<CPathBlocker>(blocker);
}

void CPathBlockerIndex::Walk(int32_t level, int32_t cx, int32_t cy, const CGeoAABox& box,
                             std::vector<CPathBlocker*>& out) const {
    const SCell& cell = m_Cells[CellIndex(level, cx, cy)];
    if (cell.subtreeCount == 0) return;
    // The root is exempt from the bounds test because it also holds boxes centred outside the area
    // or larger than it.
    if (level > 1) {
        // Loose bounds: the cell grown by half a cell on every side.
        const float n = float(1 << (level - 1));
        const float cellX = m_SizeX / n, cellZ = m_SizeZ / n;
        // A box is no larger than its cell and centred in it, so it reaches at most half a cell
        // beyond; tighter bounds would miss such overhangs.
        const float x0 = m_OriginX + (float(cx) - 0.5f) * cellX, x1 = m_OriginX + (float(cx) + 1.5f) * cellX;
        const float z0 = m_OriginZ + (float(cy) - 0.5f) * cellZ, z1 = m_OriginZ + (float(cy) + 1.5f) * cellZ;
        if (box.max.x < x0 || box.min.x > x1 || box.max.z < z0 || box.min.z > z1) return;
    }
    for (CPathBlocker* blocker : cell.entries) {
        const CGeoAABox& b = blocker->box;
        if (b.min.x <= box.max.x && box.min.x <= b.max.x && b.min.y <= box.max.y && box.min.y <= b.max.y &&
            b.min.z <= box.max.z && box.min.z <= b.max.z) {
            out.push_back(blocker);
        }
    }
    if (level == kLevels) return;
    Walk(level + 1, 2 * cx, 2 * cy, box, out);
    Walk(level + 1, 2 * cx + 1, 2 * cy, box, out);
    Walk(level + 1, 2 * cx, 2 * cy + 1, box, out);
    Walk(level + 1, 2 * cx + 1, 2 * cy + 1, box, out);
}

void CPathBlockerIndex::Query(const CGeoAABox& box, std::vector<CPathBlocker*>& out) const {
    Walk(1, 0, 0, box, out);
}
