/*
 * Keeps sectors in a vector whose filled part ends at m_Count, with a separate cursor for reading.
 */
#include "TrnSectorList.h"

CTrnSectorList::CTrnSectorList(std::uint32_t capacity) : m_Items(capacity, nullptr) {}

void CTrnSectorList::Append(CTrnSector* sector) {
    if (m_Count == m_Items.size()) m_Items.resize(m_Items.empty() ? 1 : m_Items.size() * 2, nullptr);
    m_Items[m_Count++] = sector;
}

void CTrnSectorList::Clear() {
    m_Count = 0;
    m_Cursor = 0;
}

// Sectors appended after a null return are still delivered by later calls.
CTrnSector* CTrnSectorList::Next() {
    return m_Cursor < m_Count ? m_Items[m_Cursor++] : nullptr;
}
