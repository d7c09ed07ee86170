/*
 * Resolves a script tag to a list of tags once, then looks up one entity per request.
 */
#include "GdTagIterator.h"

#include "GdIdAdministration.h"
#include "GdScriptGroup.h"

CGdTagIterator::CGdTagIterator(const std::string& tag) : m_Administration(CGdIdAdministration::GetInstance()) {
    const CGdEntity* entity = m_Administration.GetEntityByTag(tag);
    // An unknown tag leaves the list empty, so the first Next already gives null.
    if (!entity) return;
    const auto* group = entity->GetCategory() == CGdEntity::CATEGORY_SCRIPT_GROUP
                            ? dynamic_cast<const CGdScriptGroup*>(entity)
                            : nullptr;
    if (group) {
        m_Tags = group->GetMembers();
    } else {
        m_Tags.push_back(tag);
    }
}

CGdEntity* CGdTagIterator::Next() {
    while (m_Cursor < m_Tags.size()) {
        // The cursor moves on before the result is tested, so a tag without an entity is passed
        // over.
        if (CGdEntity* entity = m_Administration.GetEntityByTag(m_Tags[m_Cursor++])) return entity;
    }
    return nullptr;
}
