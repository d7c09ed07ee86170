// The blocking shapes of the rectangle world and the refresh of the fine grid.

#include <algorithm>
#include <cmath>
#include <map>

#include "GdBitGrid.h"
#include "GdPathLLPGrid.h"
#include "GeoMesh.h"
#include "GeoRasterizer.h"
#include "MatMatrix44.h"
#include "MatVector2.h"
#include "PathRectWorld.h"

namespace {
// A cell's class depends on the cells next to it, so a change reaches one cell past its box. Two
// cells of margin also make up for ResetAndLabel not resetting the row and column at the box's
// maximum.
constexpr float kMargin = 2.0f;
constexpr int32_t kShapeMargin = 3;

// Limits before converting, because casting a float that does not fit the integer type is
// undefined. Values in between are truncated towards zero.
int32_t ClampedInt(double value, int32_t low, int32_t high) {
    if (!(value > double(low))) return low;  // NaN too
    if (value > double(high)) return high;
    return int32_t(value);
}
}  // namespace

// Dividing by 0.7 turns world units into fine cells, and rounding outwards keeps the whole shape
// inside the box: world x from 1.0 to 2.0 gives 1.43 to 2.86, stored as 1 to 3.
CGeoAABox CPathRectWorld::ShapeBox(const CMatMatrix43& transform, const CGeoMesh& shape) {
    const CGeoAABox world = shape.GetBoundingBox().Transform(transform);
    CGeoAABox box;
    box.min = CMatVector3(float(std::floor(double(world.min.x) / 0.7)), 0.0f,
                          float(std::floor(double(world.min.z) / 0.7)));
    box.max = CMatVector3(float(std::ceil(double(world.max.x) / 0.7)), 1.0f,
                          float(std::ceil(double(world.max.z) / 0.7)));
    return box;
}

// Overwrites whole tiles with blocked or open, wiping clearance labels and cells that shapes had
// blocked. Callers therefore draw the shapes concerned again where they are wanted and then run
// ResetAndLabel.
void CPathRectWorld::FillFromBlockGrid(const CGeoAABox& box) {
    // Tile columns trunc(min x) / 2 .. trunc(max x) / 2, both inclusive, as far as the grid reaches.
    const int32_t lastTileX = (int32_t(m_Width) - 1) / 2, lastTileY = (int32_t(m_Height) - 1) / 2;
    const int32_t j0 = std::max(ClampedInt(std::trunc(box.min.x), -4, m_Width + 4) / 2, 0);
    // The tile under the maximum is filled too: x from 3 to 8 gives tiles 1 to 4, that is cells 2
    // to 9, one more than the box on either side.
    const int32_t j1 = std::min(ClampedInt(std::trunc(box.max.x), -4, m_Width + 4) / 2, lastTileX);
    const int32_t i0 = std::max(ClampedInt(std::trunc(box.min.z), -4, m_Height + 4) / 2, 0);
    const int32_t i1 = std::min(ClampedInt(std::trunc(box.max.z), -4, m_Height + 4) / 2, lastTileY);
    for (int32_t i = i0; i <= i1; ++i) {
        // A tile's cells are (2j, 2i) to (2j + 1, 2i + 1); an odd grid's last row and column have one.
        uint8_t* top = m_Grid->GetRow(uint32_t(2 * i));
        uint8_t* bottom = 2 * i + 1 < m_Height ? m_Grid->GetRow(uint32_t(2 * i + 1)) : nullptr;
        for (int32_t j = j0; j <= j1; ++j) {
            // Without a block grid, or for a tile it does not contain, the cells count as open.
            const bool blocked = m_BlockGrid && m_BlockGrid->Contains(j, i) && m_BlockGrid->Get(uint32_t(j), uint32_t(i));
            const uint8_t value = blocked ? CGdPathLLPGrid::kBlocked : CGdPathLLPGrid::kOpen;
            const int32_t x = 2 * j;
            const bool second = x + 1 < m_Width;
            top[x] = value;
            if (second) top[x + 1] = value;
            if (bottom) {
                bottom[x] = value;
                if (second) bottom[x + 1] = value;
            }
        }
    }
}

// Changes the caller's box in place and leaves y alone. A box wholly beyond the border shrinks to
// zero width on it, which ResetAndLabel has to cope with.
void CPathRectWorld::GrowByMargin(CGeoAABox& box) const {
    // Limited to the grid, so that cells at the border get their labels like all others.
    box.min.x = std::clamp(box.min.x - kMargin, 0.0f, float(m_Width));
    box.min.z = std::clamp(box.min.z - kMargin, 0.0f, float(m_Height));
    box.max.x = std::clamp(box.max.x + kMargin, 0.0f, float(m_Width));
    box.max.z = std::clamp(box.max.z + kMargin, 0.0f, float(m_Height));
}

// Works in two passes: every cell that is not blocked goes back to open, which drops stale labels,
// then open cells beside a blocked one are labelled. It has to run after all drawing and filling,
// since it derives the labels from the blocked cells it finds.
void CPathRectWorld::ResetAndLabel(const CGeoAABox& box) {
    const int32_t x0 = ClampedInt(std::ceil(box.min.x), 0, m_Width);
    const int32_t y0 = ClampedInt(std::ceil(box.min.z), 0, m_Height);
    // With a maximum of 10 the reset ends at column 9 while the labelling below goes on to column
    // 10. Column 10 can thus gain a label but not lose one, so the box must already include the
    // margin.
    const int32_t x1 = ClampedInt(std::ceil(box.max.x), 0, m_Width);  // exclusive
    const int32_t y1 = ClampedInt(std::ceil(box.max.z), 0, m_Height);
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* row = m_Grid->GetRow(uint32_t(y));
        for (int32_t x = x0; x < x1; ++x)
            row[x] = row[x] == CGdPathLLPGrid::kBlocked ? CGdPathLLPGrid::kBlocked : CGdPathLLPGrid::kOpen;
    }
    // Labels reach the maximum row and column too.
    const int32_t lx1 = std::min<int32_t>(ClampedInt(std::floor(box.max.x), -1, m_Width) + 1, m_Width);
    const int32_t ly1 = std::min<int32_t>(ClampedInt(std::floor(box.max.z), -1, m_Height) + 1, m_Height);
    // A box pushed against the right border has x0 and lx1 both equal to the width. Leaving here
    // also keeps the size computed below from going negative and wrapping.
    if (x0 >= lx1) return;
    // An open cell is beside a blocked one when its 3 × 3 block, cut to the grid, holds one. Per row, first
    // which columns hold a blocked cell in the three rows (a missing row stands in by the row itself), then
    // each cell looks at its own column and the two beside it; columns off the grid hold none.
    std::vector<uint8_t>& columns = m_LabelColumns;
    // Two extra entries hold the columns left and right of the labelled range. The zeros matter at
    // the border, where the loop over c0 to c1 does not write them.
    columns.assign(size_t(lx1 - x0) + 2, 0);
    const int32_t c0 = std::max(x0 - 1, 0), c1 = std::min(lx1 + 1, int32_t(m_Width));
    for (int32_t y = y0; y < ly1; ++y) {
        uint8_t* row = m_Grid->GetRow(uint32_t(y));
        const uint8_t* up = y > 0 ? m_Grid->GetRow(uint32_t(y - 1)) : row;
        const uint8_t* down = y + 1 < m_Height ? m_Grid->GetRow(uint32_t(y + 1)) : row;
        // Shifts the base so that grid columns can be used as indices: with x0 = 5, column[4] is
        // the first element of the buffer.
        uint8_t* column = columns.data() + 1 - x0;  // column[x] for x0 - 1 <= x <= lx1
        for (int32_t x = c0; x < c1; ++x) {
            column[x] = uint8_t((row[x] == CGdPathLLPGrid::kBlocked) | (up[x] == CGdPathLLPGrid::kBlocked) |
                                (down[x] == CGdPathLLPGrid::kBlocked));
        }
        for (int32_t x = x0; x < lx1; ++x) {
            // Labelling in place is fine because the neighbour tests look only for blocked cells,
            // and this pass neither creates nor removes any.
            if (row[x] == CGdPathLLPGrid::kOpen && (column[x - 1] | column[x] | column[x + 1]) != 0)
                row[x] = CGdPathLLPGrid::kBesideBlocked;
        }
    }
}

// Leaves the covered cells as spans in the shared rasteriser. The next call replaces them, so
// callers must finish reading the spans of one shape before rasterising another.
void CPathRectWorld::Rasterise(const CMatMatrix43& transform, const CGeoMesh& shape) {
    m_Rasterizer->ClearOutput();
    m_Rasterizer->SetMatrix(0, CMatMatrix44::FromTransform(transform));
    m_Rasterizer->DrawIndexedTriangles(shape);
}

// Writes only blocked or open and leaves the labels to ResetAndLabel. Drawing with blocked off
// also opens cells that the block grid or another shape blocks, so the caller has to restore those
// afterwards.
void CPathRectWorld::DrawShape(const CMatMatrix43& transform, const CGeoMesh& shape, bool blocked) {
    Rasterise(transform, shape);
    const uint8_t value = blocked ? CGdPathLLPGrid::kBlocked : CGdPathLLPGrid::kOpen;
    const CBaseArray<SGeoSpan>& spans = m_Rasterizer->GetSpans();
    for (uint32_t i = 0; i < spans.GetCount(); ++i) {
        const SGeoSpan& span = spans[i];
        for (int32_t k = 0; k < span.count; ++k) {
            // A cell left of or above the grid becomes a huge unsigned number, -1 turning into
            // 4294967295, and then fails the inside test.
            const uint32_t x = uint32_t(span.first + k), y = uint32_t(span.row);
            if (m_Grid->IsInside(x, y)) m_Grid->Set(x, y, value);
        }
    }
}

// Keeps the address of the shape, which must stay valid until the queue is applied and, from then
// on, while the blocker is registered. The grid does not change yet.
void CPathRectWorld::QueueBlocker(const CGdEntityPositioned* entity, const CMatMatrix43& transform,
                                  const CGeoMesh& shape) {
    m_Queue.push_back(CPathBlockerRequest{entity, transform, &shape});
}

// An entity queued twice keeps its later request, and one that is not queued changes nothing. The
// order of the remaining requests is kept.
void CPathRectWorld::UnqueueBlocker(const CGdEntityPositioned* entity) {
    auto it = std::find_if(m_Queue.begin(), m_Queue.end(),
                           [entity](const CPathBlockerRequest& r) { return r.entity == entity; });
    if (it != m_Queue.end()) m_Queue.erase(it);
}

// Even with an empty queue this cuts the whole grid when no rectangle exists yet, so it also
// serves as the first build.
void CPathRectWorld::ApplyQueuedBlockers(bool rebuildLocally) {
    // Local rebuilds only cut the shapes' surroundings: without any rectangle yet, cut the whole grid.
    if (m_Index.GetCount() == 0) rebuildLocally = false;
    std::vector<CPathBlockerRequest> queue;
    // Takes the requests out first, so the member queue is already empty while they are being
    // added.
    queue.swap(m_Queue);
    for (const CPathBlockerRequest& request : queue) {
        AddBlocker(request.entity, request.transform, *request.shape, false, rebuildLocally);
    }
    if (!rebuildLocally) {
        // Cutting over existing rectangles would overlap them: replace them.
        if (m_Index.GetCount() != 0) DestroyAllRects();
        BuildAllRects();
    }
    RebuildAllSectors();
}

// The order matters: the shape is drawn, then the labels are renewed, and only then are rectangles
// cut, because each rectangle holds cells of a single class. Without rebuildLocally the rectangles
// no longer match the grid until the caller rebuilds them.
void CPathRectWorld::AddBlocker(const CGdEntityPositioned* entity, const CMatMatrix43& transform,
                                const CGeoMesh& shape, bool noSplit, bool rebuildLocally) {
    DrawShape(transform, shape, true);
    CGeoAABox box = ShapeBox(transform, shape);
    auto blocker = std::make_unique<CPathBlocker>();
    blocker->shape = &shape;
    blocker->entity = entity;
    // Stored before GrowByMargin widens the local box, so that later queries meet the shape's own
    // extent and not its margin.
    blocker->box = box;
    blocker->transform = transform;
    m_Blockers->Add(std::move(blocker));
    GrowByMargin(box);
    ResetAndLabel(box);
    if (rebuildLocally) {
        // New blocked cells can cut a sector in two, so its members are flooded again unless the
        // caller vouches with noSplit that this cannot happen.
        RebuildRegion(box, !noSplit);
        ProcessPending();
    }
}

// The transform and shape passed in only locate the search box; each blocker is erased with the
// transform and shape stored when it was added. If the entity has none there, the other blockers
// are merely drawn again over their cells.
void CPathRectWorld::RemoveBlocker(const CGdEntityPositioned* entity, const CMatMatrix43& transform,
                                   const CGeoMesh& shape, bool rebuildLocally) {
    CGeoAABox box = ShapeBox(transform, shape);
    std::vector<CPathBlocker*> found;
    m_Blockers->Query(box, found);
    std::vector<CPathBlocker*> others;
    for (CPathBlocker* blocker : found) {
        if (blocker->entity == entity) {
            DrawShape(blocker->transform, *blocker->shape, false);
            std::unique_ptr<CPathBlocker> removed = m_Blockers->Remove(blocker);
            // Erasing opened every cell of the shape, including those the block grid blocks, so
            // these are put back. The removed blocker is kept alive until here because its box is
            // still needed.
            FillFromBlockGrid(removed->box);
        } else {
            // Widens the area to be labelled to the full extent of each blocker that will be drawn
            // again.
            box.Add(blocker->box);
            others.push_back(blocker);
        }
    }
    // The others may share cells with the removed ones.
    for (CPathBlocker* blocker : others) DrawShape(blocker->transform, *blocker->shape, true);
    GrowByMargin(box);
    ResetAndLabel(box);
    if (rebuildLocally) {
        // Freeing cells can join sectors but not split them, so the existing ones need not be
        // dissolved.
        RebuildRegion(box, false);
        ProcessPending();
    }
}

// With blockGridOnly, cells of the region that only a shape blocked come out open although the
// shape stays registered.
void CPathRectWorld::RefreshRegion(const SPathTileRegion& region, bool blockGridOnly) {
    CGeoAABox box;
    // Tiles 1 to 3 give x from 2 to 6. As cell 6 lies in tile 3 and the fill takes whole tiles,
    // cells 2 to 7 are written.
    box.min = CMatVector3(2.0f * float(region.x0), 0.0f, 2.0f * float(region.y0));
    box.max = CMatVector3(2.0f * float(region.x1), 1.0f, 2.0f * float(region.y1));
    FillFromBlockGrid(box);
    // The fill covers both cells of the last tiles: shapes and labels are refreshed up to their far side,
    // or the cells beside a freed last tile would keep class 1.
    box.max.x += 2.0f;
    box.max.z += 2.0f;
    if (!blockGridOnly) {
        std::vector<CPathBlocker*> found;
        m_Blockers->Query(box, found);
        for (CPathBlocker* blocker : found) DrawShape(blocker->transform, *blocker->shape, true);
    }
    GrowByMargin(box);
    ResetAndLabel(box);
}

// Leaves the grid alone but overwrites the rasteriser's output. A shape that covers no cell counts
// as free.
bool CPathRectWorld::IsShapeFree(const CMatMatrix43& transform, const CGeoMesh& shape, bool withMargin) {
    Rasterise(transform, shape);
    const CBaseArray<SGeoSpan>& raw = m_Rasterizer->GetSpans();
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> rows;  // row → [first, end)
    for (uint32_t i = 0; i < raw.GetCount(); ++i) {
        const SGeoSpan& span = raw[i];
        if (!withMargin) {
            rows[span.row].push_back({span.first, span.first + span.count});
            continue;
        }
        // A span of 2 cells from column 4 in row 10 grows to columns 1 to 8 of rows 7 to 13.
        for (int32_t row = span.row - kShapeMargin; row <= span.row + kShapeMargin; ++row) {
            const int32_t first = span.first - kShapeMargin, end = span.first + span.count + kShapeMargin;
            std::vector<std::pair<int32_t, int32_t>>& list = rows[row];
            // Neighbouring spans overlap heavily once grown, so they are merged to avoid reading
            // the same cells repeatedly. Touching ranges join as well: [1, 9) and [9, 12) become
            // [1, 12). Only the first match is widened, so ranges may still overlap, which costs
            // repeated reads but does not change the answer.
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const auto& s) { return first <= s.second && s.first <= end; });
            if (it != list.end()) {
                it->first = std::min(it->first, first);
                it->second = std::max(it->second, end);
            } else {
                list.push_back({first, end});
            }
        }
    }
    for (const auto& [row, list] : rows) {
        for (const auto& [first, end] : list) {
            for (int32_t x = first; x < end; ++x) {
                // Cells outside the grid read as blocked, so a shape reaching over the border is
                // not free.
                if (m_Grid->Get(uint32_t(x), uint32_t(row)) == CGdPathLLPGrid::kBlocked) return false;
            }
        }
    }
    return true;
}

// Tests spans rasterised earlier at any offset without drawing the shape again. An empty list
// counts as free.
bool CPathRectWorld::IsFootprintFree(const std::vector<SGeoSpan>& spans, int32_t dx, int32_t dy) const {
    for (const SGeoSpan& span : spans) {
        for (int32_t k = 0; k < span.count; ++k) {
            // Added in 64 bits so that a large offset cannot overflow before the bounds are
            // tested.
            const int64_t x = int64_t(span.first) + dx + k, y = int64_t(span.row) + dy;
            if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return false;
            if (m_Grid->Get(uint32_t(x), uint32_t(y)) == CGdPathLLPGrid::kBlocked) return false;
        }
    }
    return true;
}

uint8_t CPathRectWorld::GetClassAt(const CMatVector2& point) const {
    // Must come before the casts, as converting a negative or oversized float to unsigned is
    // undefined.
    if (!IsInside(point)) return CGdPathLLPGrid::kBlocked;
    return m_Grid->Get(uint32_t(point.x), uint32_t(point.y));
}

uint8_t CPathRectWorld::GetClassAtCell(uint32_t x, uint32_t y) const {
    return m_Grid->Get(x, y);
}

bool CPathRectWorld::IsInside(const CMatVector2& point) const {
    return m_Grid->IsInside(point.x, point.y);
}
