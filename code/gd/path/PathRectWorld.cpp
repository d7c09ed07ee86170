/*
 * Cuts the clearance grid into rectangles of one class, links those that touch, and rebuilds parts
 * of the map after a change. BuildRectsOver scans a mask of cells still to be covered; BuildRect
 * grows a rectangle from a free one, clears its cells in the mask, and enters it in the owner
 * table, the index and the sector manager's pending list. To destroy a rectangle, the caller takes
 * it out of the index first and DestroyRect undoes the rest. New rectangles stay without a sector
 * until a sector pass runs. Point lookups go through the index.
 */
#include "PathRectWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "GdPathLLPGrid.h"
#include "GeoRasterizer.h"
#include "MatVector2.h"
#include "PathRect.h"
#include "PathSectorManager.h"

namespace {
// Caps the square in BuildRect at 32 cells. The stretching loops count a strip before testing the
// limit, so a stretched side can reach 33.
constexpr int32_t kMaxSide = 32;

// The cell under a grid-space point, truncated toward zero; false for NaN and far-off points.
bool TruncatedCell(float x, float y, int32_t& cx, int32_t& cy) {
    // Written so that NaN fails. A coordinate of -0.5 truncates to cell 0, while -1.5 gives -1,
    // where no rectangle lies.
    if (!(x > -2.0f) || !(y > -2.0f)) return false;
    // The cap keeps the conversion within int32_t and lies beyond 16-bit coordinates, so a capped
    // point finds nothing.
    cx = int32_t(std::min(x, 1.0e6f));
    cy = int32_t(std::min(y, 1.0e6f));
    return true;
}

CPathRect* OneRectAt(const CPathRectIndex& index, float x, float y) {
    int32_t cx = 0, cy = 0;
    if (!TruncatedCell(x, y, cx, cy)) return nullptr;
    std::vector<CPathRect*> hits;
    index.QueryPoint(cx, cy, hits);
    return hits.size() == 1 ? hits.front() : nullptr;
}
}  // namespace

CPathRectWorld::CPathRectWorld(uint16_t width, uint16_t height, const CGdBitGrid* blockGrid, CGdPathLLPGrid& grid)
    : m_BlockGrid(blockGrid),
      m_Width(width),
      m_Height(height),
      m_Grid(&grid),
      m_Index(width, height),
      m_Blockers(std::make_unique<CPathBlockerIndex>(width, height)),
      m_Rasterizer(std::make_unique<CGeoRasterizer>()),
      m_Sectors(std::make_unique<CPathSectorManager>(m_Index)),
      m_Owner(size_t(width) * height) {
    // World x and z in [0, width × 0.7] × [0, height × 0.7] onto the viewport, one pixel per cell.
    CMatMatrix44 projection;
    for (auto& row : projection.m)
        for (float& value : row) value = 0.0f;
    projection.m[0][0] = float(2.0 / (double(width) * 0.7));
    projection.m[2][1] = float(2.0 / (double(height) * 0.7));
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = -1.0f;
    projection.m[3][3] = 1.0f;
    m_Rasterizer->SetMatrix(1, projection);
    m_Rasterizer->SetViewport(0, 0, width, height);

    CGeoAABox all;
    all.min = CMatVector3(0.0f, 0.0f, 0.0f);
    all.max = CMatVector3(float(width) - 1.0f, 0.0f, float(height) - 1.0f);
    FillFromBlockGrid(all);
    all.max = CMatVector3(float(width), 0.0f, float(height));
    ResetAndLabel(all);
}

CPathRectWorld::~CPathRectWorld() {
    std::vector<CPathRect*> rects;
    m_Index.CollectAll(rects);
    // The sector manager goes while the rectangles still exist. They are then destroyed by hand,
    // because placement new built them inside the blocks; otherwise link arrays on the heap would
    // leak.
    m_Sectors.reset();
    for (CPathRect* rect : rects) rect->~CPathRect();
}

namespace {
constexpr size_t kRectsPerBlock = 4096;
}  // namespace

// Freed places are used first, then the newest block. Blocks do not move, so a rectangle keeps its
// address for life. A reused address gets a new sequence number, so creation order does not depend
// on addresses.
CPathRect* CPathRectWorld::NewRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t cls) {
    static_assert(sizeof(CPathRect) <= sizeof(SRectPlace) && alignof(CPathRect) <= alignof(SRectPlace));
    void* place = nullptr;
    if (!m_FreeRectPlaces.empty()) {
        place = m_FreeRectPlaces.back();
        m_FreeRectPlaces.pop_back();
    } else {
        if (m_RectBlocks.empty() || m_RectBlockUsed == kRectsPerBlock) {
            m_RectBlocks.push_back(
                std::make_unique_for_overwrite<SRectPlace[]>(kRectsPerBlock));  // never read before use
            m_RectBlockUsed = 0;
        }
        place = &m_RectBlocks.back()[m_RectBlockUsed++];
    }
    return new (place) CPathRect(uint16_t(x0), uint16_t(y0), uint16_t(x1), uint16_t(y1), cls, m_NextSequence++);
}

void CPathRectWorld::DeleteRect(CPathRect* rect) {
    rect->~CPathRect();
    m_FreeRectPlaces.push_back(rect);
}

// --- rectangles ---

CPathRectWorld::SMask CPathRectWorld::MakeMask(bool set) const {
    SMask mask;
    // A row of width 40 takes 2 words and leaves 24 spare bits, which are also set when set is
    // true, so readers must bound x themselves.
    mask.stride = (uint32_t(m_Width) + 31) / 32;
    mask.words.assign(size_t(mask.stride) * m_Height, set ? ~0u : 0u);
    return mask;
}

bool CPathRectWorld::Qualifies(int32_t x, int32_t y, uint8_t cls, const SMask& mask) const {
    // Unsigned, so negative coordinates fail too.
    return uint32_t(x) < m_Width && uint32_t(y) < m_Height && m_Grid->GetRow(uint32_t(y))[x] == cls &&
           mask.Get(x, y);
}

CPathRect* CPathRectWorld::BuildRect(int32_t x0, int32_t y0, SMask& mask) {
    const uint8_t cls = m_Grid->Get(uint32_t(x0), uint32_t(y0));
    // A run of blocked cells makes no rectangle, and no free cell ever qualifies for it: only the seed is
    // taken from the mask.
    if (cls == CGdPathLLPGrid::kBlocked) {
        mask.Set(x0, y0, false);
        return nullptr;
    }
    auto q = [&](int32_t x, int32_t y) { return Qualifies(x, y, cls, mask); };

    // Square phase.
    int32_t k = 1;
    bool done = false;
    for (;;) {
        // Growing to side k + 1 also needs the cell diagonally beyond the new corner, so a free
        // area of exactly 5 × 5 at the origin gives a 4 × 4 square.
        if (!q(x0 + k + 1, y0 + k + 1)) break;
        if (k == kMaxSide) {
            done = true;
            break;
        }
        bool ok = true;
        for (int32_t y = y0; y <= y0 + k && ok; ++y) ok = q(x0 + k, y);
        for (int32_t x = x0; x <= x0 + k && ok; ++x) ok = q(x, y0 + k);
        if (!ok) break;
        ++k;
    }
    int32_t x1 = x0 + k, y1 = y0 + k;
    if (!done) {
        // Widening and lengthening are both measured against the square; the longer one is applied.
        int32_t dx = 0, dy = 0;
        for (int32_t x = x0 + k; x < x0 + k + kMaxSide; ++x) {
            bool ok = true;
            for (int32_t y = y0; y < y0 + k && ok; ++y) ok = q(x, y);
            // A strip counts only while its coordinate shares a bit with 2k. With k = 2 and x0 =
            // 2, columns 4 to 7 can pass and 8 stops, so dx is at most 4; with x0 = 0, column 2
            // stops at once.
            if (!ok || (uint16_t(x) & uint16_t(2 * k)) == 0) break;
            if (++dx + k > kMaxSide) break;
        }
        for (int32_t y = y0 + k; y < y0 + k + kMaxSide; ++y) {
            bool ok = true;
            for (int32_t x = x0; x < x0 + k && ok; ++x) ok = q(x, y);
            if (!ok || (uint16_t(y) & uint16_t(2 * k)) == 0) break;
            if (++dy + k > kMaxSide) break;
        }
        // Only one direction is applied, since the corner where both strips would meet was not
        // tested. A tie follows the longer grid side, or x when the sides are equal.
        const bool tie = dx == dy && dx != 0;
        if (dx > dy || (tie && m_Width >= m_Height)) {
            x1 += dx;
        } else if (dy > dx || tie) {
            y1 += dy;
        }
    }
    CPathRect* rect = NewRect(x0, y0, x1, y1, cls);
    m_Sectors->AddPending(rect);
    m_Index.Insert(rect);
    for (int32_t y = y0; y < y1; ++y) {
        mask.ClearRun(y, x0, x1);
        CPathRect** owners = &m_Owner[size_t(y) * m_Width];
        std::fill(owners + x0, owners + x1, rect);
    }
    // The rectangles overlapping the rectangle grown by one cell own a cell of that ring; they are linked
    // in the order an index query over the grown rectangle would list them.
    std::vector<CPathRect*>& touching = m_Touching;
    touching.clear();
    auto take = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return;
        CPathRect* other = m_Owner[size_t(y) * m_Width + size_t(x)];
        // A null owner means a blocked or still uncovered cell; a rectangle that covers it later
        // finds this one in its own ring and makes the link then.
        if (other && std::find(touching.begin(), touching.end(), other) == touching.end()) touching.push_back(other);
    };
    for (int32_t x = x0 - 1; x <= x1; ++x) {
        take(x, y0 - 1);
        take(x, y1);
    }
    for (int32_t y = y0; y < y1; ++y) {
        take(x0 - 1, y);
        take(x1, y);
    }
    std::sort(touching.begin(), touching.end(), CPathRectIndex::QueryOrder);
    for (CPathRect* other : touching) {
        other->AddNeighbour(rect);
        rect->AddNeighbour(other);
    }
    return rect;
}

void CPathRectWorld::BuildRectsOver(int32_t x0, int32_t y0, int32_t x1, int32_t y1, SMask& mask) {
    for (int32_t y = y0; y < y1; ++y) {
        const uint32_t* row = mask.words.data() + size_t(y) * mask.stride;
        int32_t x = x0;
        while (x < x1) {
            // The word is read again after each cut: a rectangle clears the cells it takes.
            const uint32_t bits = row[uint32_t(x) / 32] >> (x & 31);
            if (bits == 0) {
                // Skips to the next word: x = 35 becomes (35 | 31) + 1 = 64.
                x = (x | 31) + 1;
                continue;
            }
            x += std::countr_zero(bits);
            if (x >= x1) break;
            BuildRect(x, y, mask);
            ++x;
        }
    }
}

void CPathRectWorld::BuildAllRects() {
    SMask mask = MakeMask(true);
    BuildRectsOver(0, 0, m_Width, m_Height, mask);
}

// Expects the rectangle to be out of the index already. RebuildRegion sets keepEmptySector when it
// will still use the sectors it collected.
void CPathRectWorld::DestroyRect(CPathRect* rect, bool keepEmptySector) {
    for (int32_t y = rect->y0; y < rect->y1; ++y) {
        for (int32_t x = rect->x0; x < rect->x1; ++x) m_Owner[size_t(y) * m_Width + size_t(x)] = nullptr;
    }
    // Walks the rectangle's own links while changing only the neighbours' lists, so the range
    // stays valid.
    for (CPathRect* neighbour : rect->GetNeighbours()) neighbour->RemoveNeighbour(rect);
    m_Sectors->Leave(rect, keepEmptySector);
    m_Sectors->ForgetPending(rect);
    DeleteRect(rect);
}

// Removes the rectangles overlapping the box and covers the freed cells anew. A rectangle goes
// whole: if the box spans x 10 to 12 and a hit spans 0 to 32, all of 0 to 32 is rebuilt. The
// enlarged bounds may take in cells of untouched rectangles; their mask bits stay clear, so they
// are not covered twice. Sectors are not assigned here: ProcessPending must follow.
void CPathRectWorld::RebuildRegion(const CGeoAABox& box, bool collectSectors) {
    // R in cells, limited to the grid.
    const auto clampX = [this](double v) { return int32_t(std::clamp(v, 0.0, double(m_Width))); };
    const auto clampY = [this](double v) { return int32_t(std::clamp(v, 0.0, double(m_Height))); };
    int32_t bx0 = clampX(std::floor(box.min.x)), by0 = clampY(std::floor(box.min.z));
    int32_t bx1 = clampX(std::ceil(box.max.x)), by1 = clampY(std::ceil(box.max.z));
    SMask mask = MakeMask(false);
    for (int32_t y = by0; y < by1; ++y) {
        for (int32_t x = bx0; x < bx1; ++x) mask.Set(x, y, true);
    }
    std::vector<CPathRect*> hits;
    m_Index.QueryRect(bx0, by0, bx1, by1, hits);
    std::vector<CPathSector*> sectors;
    for (CPathRect* rect : hits) {
        CPathSector* sector = rect->GetSector();
        if (collectSectors && sector && std::find(sectors.begin(), sectors.end(), sector) == sectors.end()) {
            sectors.push_back(sector);
        }
    }
    for (CPathRect* rect : hits) {
        bx0 = std::min<int32_t>(bx0, rect->x0);
        by0 = std::min<int32_t>(by0, rect->y0);
        bx1 = std::max<int32_t>(bx1, rect->x1);
        by1 = std::max<int32_t>(by1, rect->y1);
        for (int32_t y = rect->y0; y < rect->y1; ++y) {
            for (int32_t x = rect->x0; x < rect->x1; ++x) mask.Set(x, y, true);
        }
        m_Index.Remove(rect);
        DestroyRect(rect, collectSectors);
    }
    // Taken after the old rectangles are forgotten and before new ones are added, so it marks
    // where the new ones begin.
    const size_t pendingBefore = m_Sectors->GetPendingCount();
    BuildRectsOver(bx0, by0, bx1, by1, mask);
    if (sectors.empty()) return;
    // The collected sectors are dissolved and their members flooded again before the new rectangles, also
    // when the change left a sector whole: the flood numbers it as any new sector.
    m_Sectors->RequeueSectors(sectors, pendingBefore);
    m_Sectors->DestroySectors(sectors);
}

void CPathRectWorld::DestroyAllRects() {
    std::vector<CPathRect*> rects;
    m_Index.CollectAll(rects);
    for (CPathRect* rect : rects) {
        m_Index.Remove(rect);
        DestroyRect(rect, false);
    }
}

void CPathRectWorld::RebuildAll() {
    // BuildAllRects covers the whole grid without checking for existing rectangles, so the old
    // ones must go first.
    DestroyAllRects();
    BuildAllRects();
    RebuildAllSectors();
}

void CPathRectWorld::ProcessPending() {
    m_Sectors->ProcessPending();
}

void CPathRectWorld::RebuildAllSectors() {
    m_Sectors->RebuildAllSectors();
}

CPathRect* CPathRectWorld::GetRectAt(const CMatVector2& point) const {
    // A point on the far edge counts as in the last cell: with width 100, x = 100 becomes 99.9 and
    // cell 99. Points farther out are pulled in the same way.
    const float x = std::min(point.x, float(m_Width) - 0.1f);
    const float y = std::min(point.y, float(m_Height) - 0.1f);
    return OneRectAt(m_Index, x, y);
}

CPathSector* CPathRectWorld::GetSectorAt(const CMatVector2& point) const {
    const CPathRect* rect = GetRectAt(point);
    return rect ? rect->GetSector() : nullptr;
}

bool CPathRectWorld::IsSameSector(const CMatVector2& p, const CMatVector2& q) const {
    // Also true when neither point has a sector, as both lookups then give null.
    return GetSectorAt(p) == GetSectorAt(q);
}

CPathRect* CPathRectWorldMap::GetRectAt(const CMatVector2& point) const {
    // Does not pull points in as CPathRectWorld does: with width 100, x = 100 finds nothing.
    return OneRectAt(*m_Index, point.x, point.y);
}
