/*
 * Builds, saves and reloads the packed bit grid; the saved width and height come first because the
 * number of words to read follows from them.
 */
#include "GdBitGrid.h"

#include "BaseStream.h"

// GetWordsPerRow reads m_Width, so m_Width must stay declared before m_Words.
CGdBitGrid::CGdBitGrid(uint32_t width, uint32_t height, bool set)
    : m_Width(width), m_Height(height), m_Words(size_t(GetWordsPerRow()) * height, set ? ~0u : 0u) {}

CGdBitGrid::CGdBitGrid(CBaseStreamInput& in) {
    uint32_t width = 0, height = 0;
    in >> width >> height;
    m_Width = width;
    m_Height = height;
    BaseReadArray(in, uint64_t(GetWordsPerRow()) * height, m_Words);
}

void CGdBitGrid::Save(CBaseStreamOutput& out) const {
    out << m_Width << m_Height;
    BaseWriteArray(out, m_Words);
}

void CGdBitGrid::Fill(bool set) {
    m_Words.assign(m_Words.size(), set ? ~0u : 0u);
}
