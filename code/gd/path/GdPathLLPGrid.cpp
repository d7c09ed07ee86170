#include "GdPathLLPGrid.h"

namespace {
bool Admits(const CGdPathLLPGrid& grid, const CGdGridVector2& to, uint8_t sizeClass) {
    const uint32_t x = uint32_t(to.x), y = uint32_t(to.y);
    return grid.IsInside(x, y) && sizeClass != 0 && grid.Get(x, y) >= sizeClass;
}
}  // namespace

CGdPathLLPGrid::CGdPathLLPGrid(uint32_t width, uint32_t height)
    : m_Cells(size_t(width) * height, kOpen),
      m_Stride(int32_t(width)),
      m_Rows(int32_t(height)),
      m_Width(width),
      m_Height(height) {}

bool CGdPathLLPMap::IsPassable(const CGdGridVector2&, const CGdGridVector2& to, uint8_t sizeClass,
                               int32_t) const {
    return Admits(*m_Grid, to, sizeClass);
}

bool CGdPathAviaticLLPMap::IsPassable(const CGdGridVector2&, const CGdGridVector2& to, uint8_t sizeClass,
                                      int32_t) const {
    return Admits(*m_Grid, to, sizeClass);
}
