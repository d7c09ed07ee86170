/*
 * Steps through a snapshot of one category's registered entities, copied from the id
 * administration.
 */
#include "GdEntityIterator.h"

#include "GdIdAdministration.h"

CGdEntityIterator::CGdEntityIterator(uint32_t category) {
    Reset(category);
}

CGdEntity* CGdEntityIterator::Next() {
    if (m_Position == m_Entities.end()) return nullptr;
    return (m_Position++)->second;
}

void CGdEntityIterator::Reset(uint32_t category) {
    m_Category = category;
    CGdIdAdministration::GetInstance().GetCategoryMap(m_Entities, category);
    // Set after the refill, which can invalidate iterators into the old contents.
    m_Position = m_Entities.begin();
}
