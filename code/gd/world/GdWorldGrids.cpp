// The world's grid operations: terrain updates through a grid access, flags and water cell by cell, the
// merged blocking, flying heights and the footprint tests.

#include <algorithm>
#include <cmath>

#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdGrass.h"
#include "GdIdAdministration.h"
#include "GdWaterRegistry.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "GeoMesh.h"
#include "MatMatrix44.h"

namespace {
// How far around a committed rectangle the flying heights follow, in cells.
constexpr int32_t kAviaticMargin = 10;
constexpr float kAviaticWindow = 10.0f;
// Sets how fast the influence of nearby terrain fades: the weight 1.25 − d × this × 0.5 is 1 up to
// d = 2.45 cells and still about 0.23 at 10, so the window, not the weight, ends the influence.
constexpr float kAviaticFalloff = 0.20408162f;

// Drops the fraction, so 3.9 gives 3 and −0.4 gives 0. The range test comes first because
// converting a NaN or an oversized float to an integer is undefined; such values become a far
// negative cell that the grids' Contains rejects.
int64_t Truncate(float value) {
    return std::isfinite(value) && std::fabs(value) < 2147483648.0f ? int64_t(value) : INT64_MIN / 2;
}

// Rounds up, so a span that shrinks to a fraction of a cell still counts as one. An unusable value
// turns into a large negative number, which as a count means no cells at all.
int64_t CeilToCell(double value) {
    return std::isfinite(value) && std::fabs(value) < 2147483648.0 ? int64_t(std::ceil(value))
                                                                   : INT64_MIN / 2;
}
}  // namespace

// The flag grid decides what lies inside the world. On false the cell is left as it was, so
// callers must return before using it.
bool CGdWorld::CellOf(const CMatVector2& point, SCell& cell) const {
    const int64_t column = Truncate(point.x), row = Truncate(point.y);
    if (!m_WorldFlags.Contains(column, row)) return false;
    cell = SCell{uint32_t(column), uint32_t(row)};
    return true;
}

// Compares before writing, so that callers learn whether anything changed and can leave the path
// manager alone when the cell stays blocked for another reason.
bool CGdWorld::UpdateBlockMerged(const SCell& cell) {
    const bool blocked = IsCellBlocked(cell.column, cell.row);
    if (m_BlockMerged.Get(cell.column, cell.row) == blocked) return false;
    m_BlockMerged.Set(cell.column, cell.row, blocked);
    return true;
}

void CGdWorld::SetBlocking(SGdCellRect rect, int32_t mode) const {
    // The path manager indexes its maps with these cells: keep them on the grid.
    const int32_t lastColumn = int32_t(m_WorldFlags.GetWidth()) - 1;
    const int32_t lastRow = int32_t(m_WorldFlags.GetHeight()) - 1;
    // Both ends are brought onto existing cells: on a grid 64 wide an end of 64 becomes 63. The
    // rectangle is a copy, so the one Commit hands to its listeners keeps its values.
    rect.x0 = std::clamp(rect.x0, 0, lastColumn);
    rect.x1 = std::clamp(rect.x1, 0, lastColumn);
    rect.z0 = std::clamp(rect.z0, 0, lastRow);
    rect.z1 = std::clamp(rect.z1, 0, lastRow);
    IGdPathManager::Get().SetBlocking(rect, mode);
}

// --- grid access ---

void CGdWorld::GetGridAccess(CGdWorldGrid& grid) {
    // The access points at the live data, so its setters take effect at once and there is nothing
    // to roll back. Clearing the rectangle and both flags lets one record serve several updates
    // without carrying over old changes.
    grid.m_Heights = m_HeightField.get();
    grid.m_FlyingHeights = m_AviaticHeightField.get();
    grid.m_Types = &m_Types;
    grid.m_Grass = m_Grass.get();
    grid.m_Rect = SGdCellRect{};
    grid.m_TypesChanged = 0;
    grid.m_HeightsChanged = 0;
}

void CGdWorld::Commit(const CGdWorldGrid& grid) {
    const SGdCellRect& rect = grid.m_Rect;
    // The rectangle can reach past the grid, since height edits accept wrapped points; the cell
    // loop needs it clipped.
    const int32_t columnBegin = std::max(rect.x0, 0), columnEnd = std::min<int32_t>(rect.x1, m_WorldSizeX);
    const int32_t rowBegin = std::max(rect.z0, 0), rowEnd = std::min<int32_t>(rect.z1, m_WorldSizeY);
    if (grid.m_TypesChanged) {
        bool changed = false;
        for (int32_t row = rowBegin; row < rowEnd; ++row) {
            for (int32_t column = columnBegin; column < columnEnd; ++column) {
                // The update stands left of the || so that it runs for every cell; the other way
                // round, the first change would short-circuit the rest.
                changed = UpdateBlockMerged(SCell{uint32_t(column), uint32_t(row)}) || changed;
            }
        }
        if (changed) SetBlocking(rect, IGdPathManager::BLOCKING_RECOMPUTE);
    }
    // Heights changed in the same update are brought up to date too, not skipped for the types.
    if (!grid.m_TypesChanged || grid.m_HeightsChanged) {
        // An update of grass alone comes through here as well, because the grass setters raise
        // neither flag.
        m_HeightField->UpdateLevels();
        // World units, with one more cell at the far edges: columns 3 to 4 and rows 5 to 6 give x
        // from 4.2 to 7.0 and z from 7.0 to 9.8.
        const SGdRect2D area = MakeRect(
            CMatVector2(float(double(rect.x0) * kCellSize), float(double(rect.z0) * kCellSize)),
            CMatVector2(float(double(rect.x1 + 1) * kCellSize), float(double(rect.z1 + 1) * kCellSize)));
        CGdEntityQuery query(area, CGdEntityQuery::kAllCategories);
        while (CGdEntityPositioned* entity = query.Next()) {
            CMatMatrix43 transform;
            // The entity is handed the position it already has; the call is made only to place it
            // again after the terrain update.
            entity->SetPosition(entity->GetTransform(transform).t);
        }
        if (grid.m_HeightsChanged &&
            CGdIdAdministration::GetInstance().GetState() != CGdIdAdministration::STATE_EDITOR) {
            // The margin equals the reach of ComputeAviaticHeight: a changed sample in column 30
            // can alter the flying height in columns 20 to 40. In the editor this step is left
            // out, and RecalcAviatic does it for the whole field.
            const int32_t r0 = std::max(0, rect.z0 - kAviaticMargin);
            const int32_t r1 = std::min<int32_t>(m_WorldSizeY, rect.z1 + kAviaticMargin);
            const int32_t c0 = std::max(0, rect.x0 - kAviaticMargin);
            const int32_t c1 = std::min<int32_t>(m_WorldSizeX, rect.x1 + kAviaticMargin);
            for (int32_t row = r0; row < r1; ++row) {
                for (int32_t column = c0; column < c1; ++column) {
                    m_AviaticHeightField->SetSample(
                        uint32_t(column), uint32_t(row),
                        ComputeAviaticHeight(CMatVector2(float(column), float(row))));
                }
            }
        }
    }
    const uint32_t typesChanged = grid.m_TypesChanged;
    // Comes last, so listeners find blocking, entities and flying heights already updated. They
    // are called for an untouched access too, with a rectangle of zeros.
    m_WorldListeners.Notify([this, &rect, typesChanged](CGdWorldListener& listener) {
        listener.OnGridChanged(this, rect, typesChanged);
    });
}

void CGdWorld::CountUnchangedGroundUpdate() {
    // Nothing but the counter moves: no entity is placed again and no world listener is called.
    m_HeightField->CountChange();
}

// --- cells ---

void CGdWorld::SetWorldFlags(const CMatVector2& point, uint8_t bits) {
    SCell cell{};
    if (!CellOf(point, cell)) return;
    m_WorldFlags.At(cell.column, cell.row) |= bits;
    // Adding bits can only block.
    bool changed = false;
    if (m_BlockMerged.Get(cell.column, cell.row) != IsCellBlocked(cell.column, cell.row)) {
        m_BlockMerged.Set(cell.column, cell.row, true);
        changed = true;
    }
    // Only the two painted bits are announced, even if they were already set; a change of the
    // water bits alone stays silent.
    if (bits & (FLAG_BLOCK | FLAG_WATER_BLOCK)) {
        m_WorldListeners.Notify([this, &cell, bits](CGdWorldListener& listener) {
            listener.OnWorldFlagsChanged(this, cell.column, cell.row, 1, bits);
        });
    }
    if (changed) {
        const int32_t c = int32_t(cell.column), r = int32_t(cell.row);
        // The cell is known to be blocked at this point, so the mode says so directly instead of
        // asking for a recomputation.
        SetBlocking(SGdCellRect{c, r, c, r}, IGdPathManager::BLOCKING_BLOCKED);
    }
}

void CGdWorld::ClearWorldFlags(const CMatVector2& point, uint8_t bits) {
    SCell cell{};
    if (!CellOf(point, cell)) return;
    m_WorldFlags.At(cell.column, cell.row) &= uint8_t(~bits);
    // Removing a bit need not free the cell: flags 0x6 without 0x4 still hold 0x2, and a blocking
    // texture slot counts too. The merged bit then stays and the path manager is not called.
    const bool changed = UpdateBlockMerged(cell);
    if (bits & (FLAG_BLOCK | FLAG_WATER_BLOCK)) {
        m_WorldListeners.Notify([this, &cell, bits](CGdWorldListener& listener) {
            listener.OnWorldFlagsChanged(this, cell.column, cell.row, 0, bits);
        });
    }
    if (changed) {
        const int32_t c = int32_t(cell.column), r = int32_t(cell.row);
        SetBlocking(SGdCellRect{c, r, c, r}, IGdPathManager::BLOCKING_RECOMPUTE);
    }
    // The cell loses its water id together with the flag. Deep water is a bit of its own: clearing
    // FLAG_WATER alone leaves the cell blocked, so callers must pass both bits to open it.
    if (bits & FLAG_WATER) m_WaterRegistry->SetCell(cell.column, cell.row, 0);
}

void CGdWorld::SetWaterCell(const CMatVector2& point, float level, uint32_t shallow, uint16_t waterId) {
    SCell cell{};
    if (!CellOf(point, cell)) return;
    uint8_t& flags = m_WorldFlags.At(cell.column, cell.row);
    // Bits are only added, so a shallow call on a cell that is already deep leaves it deep. The
    // method calls no world listener and does not touch the flying heights.
    flags |= shallow ? uint8_t(FLAG_WATER) : uint8_t(FLAG_WATER | FLAG_DEEP_WATER);
    // The height field wraps the corners past the last row and column.
    m_WaterLevel->SetSample(cell.column, cell.row, level);
    // Neighbouring cells share these corner samples, so where two levels meet, the cell set last
    // decides the height.
    m_WaterLevel->SetSample(cell.column + 1, cell.row, level);
    m_WaterLevel->SetSample(cell.column, cell.row + 1, level);
    m_WaterLevel->SetSample(cell.column + 1, cell.row + 1, level);
    m_WaterRegistry->SetCell(cell.column, cell.row, waterId);
    const bool deep = (flags & FLAG_DEEP_WATER) != 0;
    if (m_BlockMerged.Get(cell.column, cell.row) != deep) {
        m_BlockMerged.Set(cell.column, cell.row, true);
        const int32_t c = int32_t(cell.column), r = int32_t(cell.row);
        SetBlocking(SGdCellRect{c, r, c + 1, r + 1}, IGdPathManager::BLOCKING_BLOCKED);
    }
}

void CGdWorld::RecomputeBlockMerged() {
    for (uint32_t row = 0; row < m_WorldFlags.GetHeight(); ++row) {
        for (uint32_t column = 0; column < m_WorldFlags.GetWidth(); ++column) {
            m_BlockMerged.Set(column, row, IsCellBlocked(column, row));
        }
    }
    // Sent once after all bits are set, and regardless of whether any changed. The ends are the
    // last column and row themselves, hence the − 1.
    SetBlocking(
        SGdCellRect{0, 0, int32_t(m_WorldFlags.GetWidth()) - 1, int32_t(m_WorldFlags.GetHeight()) - 1},
        IGdPathManager::BLOCKING_RECOMPUTE);
}

// --- flying heights ---

float CGdWorld::ComputeAviaticHeight(const CMatVector2& point) const {
    const float x = point.x, z = point.y;
    const float base = m_HeightField->GetHeight(x, z);
    // Starting from the ground under the point and taking only maxima means lower terrain or water
    // nearby never pulls the result down.
    float result = base;
    // An empty field gives −1 here, so the loops do not run and the base height is returned.
    const float lastColumn = float(m_HeightField->IsEmpty() ? 0u : m_HeightField->GetColumns()) - 1.0f;
    const float lastRow = float(m_HeightField->IsEmpty() ? 0u : m_HeightField->GetRows()) - 1.0f;
    const float columnEnd = std::min(lastColumn, float(double(x) + kAviaticWindow));
    const float rowEnd = std::min(lastRow, float(double(z) + kAviaticWindow));
    // Samples lie whole cells apart from the window's start, up to 21 by 21 of them for one point,
    // which makes this costly over large areas.
    for (float qz = std::max(0.0f, float(double(z) - kAviaticWindow)); qz <= rowEnd; qz += 1.0f) {
        for (float qx = std::max(0.0f, float(double(x) - kAviaticWindow)); qx <= columnEnd; qx += 1.0f) {
            const int64_t column = Truncate(qx), row = Truncate(qz);
            const bool water = m_WorldFlags.Contains(column, row) &&
                               (m_WorldFlags.Get(uint32_t(column), uint32_t(row)) & FLAG_WATER) != 0;
            const double h = water ? m_WaterLevel->GetHeight(qx, qz) : m_HeightField->GetHeight(qx, qz);
            // The larger of the two axis distances counts, so equal weights form squares around
            // the point, not circles.
            const double d = std::max(std::fabs(double(qz) - z), std::fabs(double(qx) - x));
            const double w = std::clamp(1.25 - d * kAviaticFalloff * 0.5, 0.0, 1.0);
            // With base 2, a height of 10 at distance 5 has weight 0.74 and lifts the result to
            // about 7.9.
            result = std::max(result, float(base + w * (h - base)));
        }
    }
    return result;
}

void CGdWorld::RecalcAviatic() {
    if (m_HeightField->IsEmpty()) return;
    // Written as row + 1 < rows, so the unsigned bound cannot wrap. The last row and column keep
    // the samples they had.
    for (uint32_t row = 0; row + 1 < m_HeightField->GetRows(); ++row) {
        for (uint32_t column = 0; column + 1 < m_HeightField->GetColumns(); ++column) {
            m_AviaticHeightField->SetSample(column, row,
                                            ComputeAviaticHeight(CMatVector2(float(column), float(row))));
        }
    }
}

// --- footprints ---

template <class F>
bool CGdWorld::ForEachSpanCell(std::span<const SGeoSpan> spans, float columnOffset, float rowOffset,
                               float scale, const F& visit) const {
    // Converts span units to cells: 0.7 gives 0.5 and 1.4 gives 1. The rounding to float matters,
    // because the double product for 1.4 is slightly above 1 and the ceilings below would then
    // turn cell 5 into 6.
    const float f = float(double(scale) * kInverseCellSize);
    for (const SGeoSpan& span : spans) {
        // At scale 0.7 with offset 10, span row 3 lands on 6.5 and so on cell row 7; a count of 5
        // becomes 3 cells.
        const int64_t row = CeilToCell((double(rowOffset) + span.row) * f);
        const int64_t first = CeilToCell((double(columnOffset) + span.first) * f);
        const int64_t count = CeilToCell(double(span.count) * f);
        for (int64_t i = 0; i < count; ++i) {
            if (!visit(first + i, row)) return false;
        }
    }
    return true;
}

namespace {
// A view without a copy: use it before the rasterizer is cleared or draws again.
std::span<const SGeoSpan> SpansOf(const CGeoRasterizer& rasterizer) {
    return {rasterizer.GetSpans().begin(), rasterizer.GetSpans().end()};
}
}  // namespace

bool CGdWorld::IsAreaClear(std::span<const SGeoSpan> spans, float columnOffset, float rowOffset, float scale) const {
    // A cell off the grid cannot carry the shape either.
    return ForEachSpanCell(spans, columnOffset, rowOffset, scale, [this](int64_t column, int64_t row) {
        // The bounds test must come first, as a negative column would become a huge index in the
        // cast. Only water rejects a cell; one blocked by FLAG_BLOCK or its texture passes.
        return m_WorldFlags.Contains(column, row) &&
               (m_WorldFlags.Get(uint32_t(column), uint32_t(row)) & FLAG_WATER) == 0;
    });
}

bool CGdWorld::IsAreaClear(const CGeoRasterizer& rasterizer, float columnOffset, float rowOffset,
                           float scale) const {
    return IsAreaClear(SpansOf(rasterizer), columnOffset, rowOffset, scale);
}

bool CGdWorld::IsAreaFree(const CMatMatrix43& transform, const CGeoMesh& mesh) {
    // The world's one rasterizer is reused, so spans of an earlier shape must go first or they
    // would be tested as part of this mesh. Spans a caller still holds from it are lost.
    m_Rasterizer.ClearOutput();
    m_Rasterizer.SetMatrix(0, CMatMatrix44::FromTransform(transform));
    m_Rasterizer.DrawIndexedTriangles(mesh);
    // No offset and a scale of one cell make the factor 1, so the spans are read directly as grid
    // cells.
    return IsAreaClear(m_Rasterizer, 0.0f, 0.0f, kCellSize);
}

void CGdWorld::ClearGrassInShape(std::span<const SGeoSpan> spans, float columnOffset, float rowOffset, float scale) {
    CGdWorldGrid grid;
    GetGridAccess(grid);
    // The visitor always continues, so the whole shape is covered; SetGrassBit skips the cells
    // that lie off the grid.
    ForEachSpanCell(spans, columnOffset, rowOffset, scale, [&grid](int64_t column, int64_t row) {
        grid.SetGrassBit(CMatVector2(float(column), float(row)), 0);
        return true;
    });
    // Runs even if no cell was cleared. With neither change flag raised, blocking and flying
    // heights stay as they are, but entities in the rectangle are placed again and listeners are
    // told.
    Commit(grid);
}

void CGdWorld::ClearGrassInShape(const CGeoRasterizer& rasterizer, float columnOffset, float rowOffset,
                                 float scale) {
    ClearGrassInShape(SpansOf(rasterizer), columnOffset, rowOffset, scale);
}
