/*
 * Turns one-based positions into vector indices, with position 0 standing before the first item so
 * that Next can start there.
 */
#include "BaseStringList.h"

#include <stdexcept>

const std::string& CBaseStringList::Get(size_t position) const {
    if (position < 1 || position > m_Items.size()) throw std::out_of_range("CBaseStringList::Get");
    return m_Items[position - 1];
}

bool CBaseStringList::Next(size_t& position) const {
    if (m_Items.empty() || position >= m_Items.size()) return false;
    ++position;
    return true;
}
