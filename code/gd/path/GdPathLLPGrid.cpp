#include "GdPathLLPGrid.h"

CGdPathLLPGrid::CGdPathLLPGrid(uint32_t width, uint32_t height)
    : m_Cells(size_t(width) * height, kOpen),
      m_Stride(int32_t(width)),
      m_Rows(int32_t(height)),
      m_Width(width),
      m_Height(height) {}

bool CGdPathGridView::IsPassable(const CGdGridVector2&, const CGdGridVector2& to, uint8_t sizeClass,
                                 int32_t) const {
    const uint32_t x = uint32_t(to.x), y = uint32_t(to.y);
    return m_Grid->IsInside(x, y) && sizeClass != 0 && m_Grid->Get(x, y) >= sizeClass;
}
