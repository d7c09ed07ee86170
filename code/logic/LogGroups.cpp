/*
 * Keeps a list of figure ids, registering for each figure's events as its id is added; owner
 * change, death and destruction all lead to Drop, which unregisters the figure and removes its id.
 */
#include "LogGroups.h"

#include <algorithm>

#include "GdFigure.h"

CLogGroups::CLogGroups(CLogCmdSender* sender) : m_Sender(sender), m_Registrations(this) {}

CLogGroups::~CLogGroups() {
    m_Registrations.UnregisterAll();
}

void CLogGroups::AddFigure(uint32_t id) {
    m_Figures.push_back(id);
    m_Registrations.Register(id, "CLogGroups");
}

void CLogGroups::Drop(uint32_t figureId) {
    m_Registrations.Unregister(figureId);
    // AddFigure accepts duplicates, so every copy goes.
    m_Figures.erase(std::remove(m_Figures.begin(), m_Figures.end(), figureId), m_Figures.end());
}

void CLogGroups::OnOwnerChanged(CGdFigure* figure, uint32_t) {
    Drop(figure->GetID());
}

void CLogGroups::OnFigureDestroyed(CGdFigure* figure) {
    Drop(figure->GetID());
    m_Registrations.Forget(figure->GetID());
}

void CLogGroups::OnDied(CGdFigure* figure, uint32_t) {
    Drop(figure->GetID());
}
