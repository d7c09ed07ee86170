/*
 * Colours a rectangle of a minimap from a height field, a flag grid and a terrain colour function.
 * Paint maps each texel's centre to grid coordinates and Shade picks the blocked, water or lit
 * terrain colour there; RepeatEdges can then stretch the last painted column and row over the rest
 * of the picture. The painter keeps pointers to its sources, so they must outlive it.
 */
#include "VisMinimapPainter.h"

#include <algorithm>
#include <cmath>

#include "GdByteGrid.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "LogMinimap.h"
#include "TrnMain.h"
#include "VisMain.h"
#include "VisTerrain.h"

namespace {

uint32_t Channel(float value, float shade) {
    const float scaled = value * shade * 255.0f;
    // The negated test also sends NaN to 0. The result is cut, not rounded: 0.5 * 1.0 * 255 =
    // 127.5 gives 127.
    if (!(scaled > 0.0f)) return 0;
    return std::min(255u, static_cast<uint32_t>(scaled));
}

}  // namespace

CVisMinimapPainter::CVisMinimapPainter(const CVisMain& visualisation) : m_WaterLevel(visualisation.GetOceanLevel()) {
    const CVisTerrain* terrain = visualisation.GetTerrain();
    if (!terrain) return;
    const CGdWorld& world = terrain->GetWorld();
    const CTrnMain* main = &terrain->GetMain();
    m_Heights = &world.GetHeightField();
    m_Flags = &world.GetWorldFlags();
    m_Colour = [main](float gx, float gz) { return main->GetTerrainColor(gx, gz); };
    // A height field without levels counts as size 0, which Paint refuses.
    m_Columns = m_Heights->GetLevelCount() ? m_Heights->GetColumns() : 0;
    m_Rows = m_Heights->GetLevelCount() ? m_Heights->GetRows() : 0;
}

CVisMinimapPainter::CVisMinimapPainter(const CGeoHeightField& heights, const CGdByteGrid& flags,
                                       FTerrainColour colour, float waterLevel)
    : m_Heights(&heights), m_Flags(&flags), m_Colour(std::move(colour)), m_WaterLevel(waterLevel) {
    m_Columns = heights.GetLevelCount() ? heights.GetColumns() : 0;
    m_Rows = heights.GetLevelCount() ? heights.GetRows() : 0;
}

uint32_t CVisMinimapPainter::Shade(float gx, float gz) const {
    const auto column = static_cast<uint32_t>(gx);
    const auto row = static_cast<uint32_t>(gz);
    // Blocked wins over water, and water over terrain. Cells outside the flag grid count as not
    // blocked.
    if (m_Flags && column < m_Flags->GetWidth() && row < m_Flags->GetHeight() && (m_Flags->Get(column, row) & 0x3))
        return kBlockedColour;
    if (m_WaterLevel - m_Heights->GetHeight(gx, gz) > 0.0f) return kWaterColour;
    CMatVector3 light = m_Light;
    light.Normalize();
    // Light from below shades as light from above.
    const float s = std::fabs(m_Heights->GetNormal(column, row).Dot(light));
    const CMatVector3 c = m_Colour ? m_Colour(gx, gz) : CMatVector3{};
    return 0xFF000000u | Channel(c.x, s) << 16 | Channel(c.y, s) << 8 | Channel(c.z, s);
}

void CVisMinimapPainter::Paint(CLogMinimap& picture, const SRect& rect) const {
    if (!m_Heights || m_Columns == 0 || m_Rows == 0) return;
    const int64_t width = int64_t(rect.x1) - rect.x0;
    const int64_t height = int64_t(rect.y1) - rect.y0;
    if (width <= 0 || height <= 0) return;
    const float stepX = float(m_Columns - 1) / float(width);
    const float stepZ = float(m_Rows - 1) / float(height);
    for (int64_t j = 0; j < height; ++j) {
        const int64_t y = rect.y0 + j;
        // Texels outside the picture are skipped while the scale still comes from the full
        // rectangle, so an overhanging rectangle is cropped, not squeezed.
        if (y < 0 || y >= int64_t(picture.GetHeight())) continue;
        // The picture's top shows the highest z. With 101 grid rows over 50 texels stepZ is 2, so
        // j = 0 samples 99 and j = 49 samples 1.
        const float gz = stepZ * (float(height) - (float(j) + 0.5f));
        for (int64_t i = 0; i < width; ++i) {
            const int64_t x = rect.x0 + i;
            if (x < 0 || x >= int64_t(picture.GetWidth())) continue;
            const float gx = (float(i) + 0.5f) * stepX;
            picture.SetTexel(uint32_t(x), uint32_t(y), Shade(gx, gz));
        }
    }
}

void CVisMinimapPainter::RepeatEdges(CLogMinimap& picture, const SRect& painted) {
    const int64_t w = picture.GetWidth(), h = picture.GetHeight();
    const int64_t x1 = std::clamp<int64_t>(painted.x1, 0, w), y1 = std::clamp<int64_t>(painted.y1, 0, h);
    if (x1 == 0 || y1 == 0) return;
    // Right first, then down: the second pass copies whole rows, so the lower right corner takes
    // the colour of the last painted texel.
    for (int64_t y = 0; y < y1; ++y)
        for (int64_t x = x1; x < w; ++x) picture.SetTexel(uint32_t(x), uint32_t(y), picture.GetTexel(uint32_t(x1 - 1), uint32_t(y)));
    for (int64_t y = y1; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) picture.SetTexel(uint32_t(x), uint32_t(y), picture.GetTexel(uint32_t(x), uint32_t(y1 - 1)));
}
