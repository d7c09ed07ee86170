#pragma once

#include <cstdint>

#include "GdPathManagerService.h"
#include "MatVector2.h"

class CGdByteGrid;
class CGdGrass;
class CGeoHeightField;

// A grid access: the record through which a terrain tool changes heights, terrain types and grass of the
// world between CGdWorld::GetGridAccess and CGdWorld::Commit. It points into the world and owns nothing;
// valid while the world lives. Points are grid coordinates (column, row), truncated toward zero; the
// height accesses wrap like the height field, the other setters ignore points outside their grid.
class CGdWorldGrid {
public:
    // The ground sample at the point (wrapped) becomes `value`.
    void SetHeight(const CMatVector2& point, float value);
    // The terrain type (texture slot) of the cell.
    void SetType(const CMatVector2& point, uint8_t type);
    // The density byte of grass layer `layer` at the quarter-resolution cell of the point.
    void SetGrassValue(const CMatVector2& point, uint32_t layer, uint8_t value);
    // The grass stencil bit of the cell: set when `on` is not 0, else cleared.
    void SetGrassBit(const CMatVector2& point, uint32_t on);
    // Every ground sample + offset, clamped to [minimum, maximum], into the ground and flying heights
    // (samples exactly 0 stay with `keepZero`); the rectangle becomes the whole field.
    void OffsetHeights(float offset, float minimum, float maximum, bool keepZero);
    // Grows the rectangle to hold the point's cell.
    void ExtendRect(const CMatVector2& point);

    // Columns x0 ≤ c < x1, rows z0 ≤ r < z1; all 0 while nothing is touched.
    const SGdCellRect& GetRect() const { return m_Rect; }
    uint32_t GetTypesChanged() const { return m_TypesChanged; }
    uint32_t GetHeightsChanged() const { return m_HeightsChanged; }

private:
    friend class CGdWorld;

    SGdCellRect m_Rect;
    CGeoHeightField* m_Heights = nullptr;
    CGeoHeightField* m_FlyingHeights = nullptr;
    CGdByteGrid* m_Types = nullptr;
    CGdGrass* m_Grass = nullptr;
    uint32_t m_TypesChanged = 0;
    uint32_t m_HeightsChanged = 0;
};
