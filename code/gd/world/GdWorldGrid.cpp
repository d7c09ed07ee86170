/*
 * Writes terrain edits straight into the world's height fields, type grid and grass, through
 * pointers that stay null until CGdWorld::GetGridAccess fills them in. The setters also grow one
 * shared rectangle, and height and type edits raise a flag each. CGdWorld::Commit reads the
 * rectangle and the flags afterwards to bring the merged blocking, entities and flying heights in
 * step, so edits without a commit leave those behind.
 */
#include "GdWorldGrid.h"

#include <algorithm>
#include <cmath>

#include "GdByteGrid.h"
#include "GdGrass.h"
#include "GeoHeightField.h"

namespace {
// Truncation toward zero; NaN and values beyond the 32-bit range give a point no grid holds.
int64_t Cell(float value) {
    return std::isfinite(value) && std::fabs(value) < 2147483648.0f ? int64_t(value) : INT64_MIN / 2;
}
}  // namespace

void CGdWorldGrid::SetHeight(const CMatVector2& point, float value) {
    if (m_Heights->IsEmpty()) return;
    const int64_t column = Cell(point.x), row = Cell(point.y);
    // The height field wraps its indices itself.
    m_Heights->SetSample(uint32_t(column), uint32_t(row), value);
    m_HeightsChanged = 1;
    ExtendRect(point);
}

void CGdWorldGrid::SetType(const CMatVector2& point, uint8_t type) {
    const int64_t column = Cell(point.x), row = Cell(point.y);
    if (!m_Types->Contains(column, row)) return;
    m_Types->At(uint32_t(column), uint32_t(row)) = type;
    m_TypesChanged = 1;
    ExtendRect(point);
}

void CGdWorldGrid::SetGrassValue(const CMatVector2& point, uint32_t layer, uint8_t value) {
    // Columns −1 to −3 would truncate onto density cell 0: a point left of the grid is off it.
    if (Cell(point.x) < 0 || Cell(point.y) < 0) return;
    // A density cell spans 4 by 4 grid cells: point (7, 10) addresses density cell (1, 2), while
    // the rectangle grows by the full-resolution cell.
    const int64_t u = Cell(float(double(point.x) * 0.25)), v = Cell(float(double(point.y) * 0.25));
    if (layer >= CGdGrass::kLayerCount || !m_Grass->GetDensityMap(layer).Contains(u, v)) return;
    m_Grass->SetDensity(layer, u, v, value);
    ExtendRect(point);
}

void CGdWorldGrid::SetGrassBit(const CMatVector2& point, uint32_t on) {
    const int64_t column = Cell(point.x), row = Cell(point.y);
    if (!m_Grass->GetStencil().Contains(column, row)) return;
    m_Grass->SetStencilBit(column, row, on != 0);
    ExtendRect(point);
}

void CGdWorldGrid::OffsetHeights(float offset, float minimum, float maximum, bool keepZero) {
    const uint32_t columns = m_Heights->GetColumns(), rows = m_Heights->GetRows();
    const bool flying = m_FlyingHeights->GetColumns() == columns && m_FlyingHeights->GetRows() == rows;
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t column = 0; column < columns; ++column) {
            const float sample = m_Heights->GetSample(column, row);
            // The skip covers both fields, so a kept zero leaves the flying height at that point
            // alone too.
            if (keepZero && sample == 0.0f) continue;
            float t = float(double(sample) + offset);
            if (t < minimum) t = minimum;
            if (t > maximum) t = maximum;
            m_Heights->SetSample(column, row, t);
            if (flying) m_FlyingHeights->SetSample(column, row, t);
        }
    }
    m_Rect = SGdCellRect{0, 0, int32_t(columns), int32_t(rows)};
    m_HeightsChanged = 1;
}

void CGdWorldGrid::ExtendRect(const CMatVector2& point) {
    // Half the 32-bit range leaves room for the + 1 below and for the margin Commit adds, so
    // neither overflows.
    const int32_t c = int32_t(std::clamp<int64_t>(Cell(point.x), INT32_MIN / 2, INT32_MAX / 2));
    const int32_t r = int32_t(std::clamp<int64_t>(Cell(point.y), INT32_MIN / 2, INT32_MAX / 2));
    if (m_Rect == SGdCellRect{}) {
        // Points (3, 5) and then (1, 9) give columns 3 to 4 and rows 5 to 6, then columns 1 to 4
        // and rows 5 to 10, ends excluded.
        m_Rect = SGdCellRect{c, r, c + 1, r + 1};
        return;
    }
    m_Rect.x0 = std::min(m_Rect.x0, c);
    m_Rect.x1 = std::max(m_Rect.x1, c + 1);
    m_Rect.z0 = std::min(m_Rect.z0, r);
    m_Rect.z1 = std::max(m_Rect.z1, r + 1);
}
