#pragma once

#include <cstdint>
#include <functional>

#include "MatVector3.h"

class CGdByteGrid;
class CGeoHeightField;
class CLogMinimap;
class CVisMain;

// Paints the overview picture of a map: the terrain colour lit by one directional light, cells with bit 0 or
// 1 of the world flags (water, deep water) in a fixed dark colour and ground below the ocean level in a fixed
// blue. Image rows run against z: the top row shows the largest z. Holds pointers into the world and the
// terrain, which must outlive it. Single-threaded.
class CVisMinimapPainter {
public:
    // Texels are 0xAARRGGBB.
    static constexpr uint32_t kBlockedColour = 0xFF122531;  // 255, 18, 37, 49
    static constexpr uint32_t kWaterColour = 0xFF1D316E;    // 255, 29, 49, 110

    // x0 <= x < x1, y0 <= y < y1, in texels.
    struct SRect {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
    };
    // The terrain's colour (0 … 1 per channel) at a grid position.
    using FTerrainColour = std::function<CMatVector3(float gx, float gz)>;

    // Binds the root's world and terrain and its ocean level; a root without terrain paints nothing.
    explicit CVisMinimapPainter(const CVisMain& visualisation);
    CVisMinimapPainter(const CGeoHeightField& heights, const CGdByteGrid& flags, FTerrainColour colour,
                       float waterLevel);

    // Not necessarily normalised; (0, 0, 0) after construction, which lights nothing.
    void SetLight(const CMatVector3& light) { m_Light = light; }
    const CMatVector3& GetLight() const { return m_Light; }
    uint32_t GetColumns() const { return m_Columns; }
    uint32_t GetRows() const { return m_Rows; }
    float GetWaterLevel() const { return m_WaterLevel; }

    // Paints the rectangle's texels (clipped to the picture): the grid spans the rectangle, so one texel per
    // cell when the rectangle is one texel smaller than the grid on each side.
    void Paint(CLogMinimap& picture, const SRect& rect) const;
    // One texel as Paint computes it at grid position (gx, gz).
    uint32_t Shade(float gx, float gz) const;
    // The columns right of and the rows below a painted rectangle repeat its last painted column and row, so
    // a picture painted with a rectangle one texel short holds no unpainted texels.
    static void RepeatEdges(CLogMinimap& picture, const SRect& painted);

private:
    const CGeoHeightField* m_Heights = nullptr;
    const CGdByteGrid* m_Flags = nullptr;
    FTerrainColour m_Colour;
    CMatVector3 m_Light;
    uint32_t m_Columns = 0;
    uint32_t m_Rows = 0;
    float m_WaterLevel = 0.0f;
};
