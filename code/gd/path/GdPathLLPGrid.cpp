/*
 * Starts each cell at kOpen; the cell count is multiplied in size_t.
 */
#include "GdPathLLPGrid.h"

CGdPathLLPGrid::CGdPathLLPGrid(uint32_t width, uint32_t height)
    : m_Cells(size_t(width) * height, kOpen),
      m_Stride(int32_t(width)),
      m_Rows(int32_t(height)),
      m_Width(width),
      m_Height(height) {}

