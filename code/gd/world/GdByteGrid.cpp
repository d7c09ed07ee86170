#include "GdByteGrid.h"

#include "BaseStream.h"
#include "GdStreamArrays.h"

CGdByteGrid::CGdByteGrid(CBaseStreamInput& in) {
    in >> m_Width >> m_Height;
    GdReadArray(in, uint64_t(m_Width) * m_Height, m_Cells);
}

void CGdByteGrid::Save(CBaseStreamOutput& out) const {
    out << m_Width << m_Height;
    GdWriteArray(out, m_Cells);
}
