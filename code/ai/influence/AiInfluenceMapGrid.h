#pragma once

#include <cstdint>
#include <memory>

#include "AiPathInfluence.h"

// The one coarse grid under every influence map: about one cell per 11.2 world units over the world box
// (the world lies from 0 to its extent on x and z). Instance builds it from the current world on first use;
// it is dropped with the AI data store, so the next map gets its own. Main thread only.
class CAiInfluenceMapGrid : public IAiInfluenceGrid {
public:
    static CAiInfluenceMapGrid& Instance();
    static bool HasInstance();
    static void DestroyInstance();
    // Makes `grid` (may be null) current and hands the previous one over; tests lay grids of any size so.
    static std::unique_ptr<CAiInfluenceMapGrid> ExchangeInstance(std::unique_ptr<CAiInfluenceMapGrid> grid);

    // Per axis: count = trunc(trunc(extent) × 0.08928572), scale = count / extent (cells per unit).
    CAiInfluenceMapGrid(float extentX, float extentZ);
    // A grid of the given counts with 11.2 world units per cell.
    static std::unique_ptr<CAiInfluenceMapGrid> WithCells(uint32_t countX, uint32_t countZ);

    uint32_t GetCountX() const { return m_CountX; }
    uint32_t GetCountZ() const { return m_CountZ; }
    uint32_t GetCellCount() const { return m_CountX * m_CountZ; }
    float GetScaleX() const { return m_ScaleX; }
    float GetScaleZ() const { return m_ScaleZ; }

    // The cell under the world point, trunc(|coordinate × scale|) clamped to the last cell on each axis (a
    // point on the world's far edge lies in the last cell). An empty grid answers (0, 0).
    void WorldToCell(float x, float z, uint32_t& cellX, uint32_t& cellZ) const;
    // The same with the coordinates given as their float bit patterns.
    void WorldToCellBits(uint32_t xBits, uint32_t zBits, uint32_t& cellX, uint32_t& cellZ) const;
    // The world point of a cell corner (whole cells) or of any point in cell coordinates.
    void CellToWorld(uint32_t cellX, uint32_t cellZ, float& x, float& z) const;
    void CellToWorld(float cellX, float cellZ, float& x, float& z) const;
    // Layers store their cells column by column: x × count z + z.
    uint32_t CellIndex(uint32_t x, uint32_t z) const { return x * m_CountZ + z; }
    uint32_t CellIndexAtWorld(float x, float z) const;

    // IAiInfluenceGrid: the same cell as signed numbers, and the counts.
    void WorldToCell(const CMatVector2& world, int32_t& x, int32_t& y) const override;
    uint32_t GetWidth() const override { return m_CountX; }
    uint32_t GetHeight() const override { return m_CountZ; }

private:
    CAiInfluenceMapGrid() = default;

    float m_ScaleX = 0.0f;
    float m_ScaleZ = 0.0f;
    uint32_t m_CountX = 0;
    uint32_t m_CountZ = 0;
};
