/*
 * Saves and reloads the byte grid, sizes first because their product gives the cell count.
 */
#include "GdByteGrid.h"

#include "BaseStream.h"

CGdByteGrid::CGdByteGrid(CBaseStreamInput& in) {
    in >> m_Width >> m_Height;
    BaseReadArray(in, uint64_t(m_Width) * m_Height, m_Cells);
}

void CGdByteGrid::Save(CBaseStreamOutput& out) const {
    out << m_Width << m_Height;
    BaseWriteArray(out, m_Cells);
}
