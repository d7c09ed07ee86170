/*
 * Pairs listener calls on figures with a count per id, so that no more registrations are taken
 * back than were made.
 */
#include "LogFigureRegistrations.h"

#include "GdEntity.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"

CGdFigure* CLogFigureRegistrations::FindFigure(uint32_t id) {
    CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    if (!administration) return nullptr;
    CGdEntity* entity = administration->GetEntity(id);
    if (!entity || entity->GetCategory() != CGdEntity::CATEGORY_FIGURE) return nullptr;
    return static_cast<CGdFigure*>(entity);
}

void CLogFigureRegistrations::Register(uint32_t id, const char* description) {
    CGdFigure* figure = FindFigure(id);
    // Nothing is counted for an id without a figure, so a later Unregister returns early.
    if (!figure) return;
    figure->AddListener(m_Listener, description);
    ++m_Counts[id];
}

void CLogFigureRegistrations::Unregister(uint32_t id) {
    auto it = m_Counts.find(id);
    if (it == m_Counts.end()) return;
    if (CGdFigure* figure = FindFigure(id)) figure->RemoveListener(m_Listener);
    // The count drops even if the figure is no longer found; at zero the entry goes, so no stored
    // count is 0.
    if (--it->second == 0) m_Counts.erase(it);
}

void CLogFigureRegistrations::UnregisterAll() {
    for (const auto& [id, count] : m_Counts) {
        if (CGdFigure* figure = FindFigure(id)) {
            // One call per registration: a count of 3 removes the listener three times.
            for (uint32_t i = 0; i < count; ++i) figure->RemoveListener(m_Listener);
        }
    }
    m_Counts.clear();
}

uint32_t CLogFigureRegistrations::GetCount(uint32_t id) const {
    auto it = m_Counts.find(id);
    return it == m_Counts.end() ? 0 : it->second;
}
