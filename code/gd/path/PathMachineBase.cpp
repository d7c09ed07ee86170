/*
 * Keeps a search machine's listeners and calls them in the order they were added; one added twice
 * is called twice and needs two removals.
 */
#include "PathMachineBase.h"

#include <algorithm>

void CPathMachineBase::AddListener(CPathMachineBaseListener* listener, const char* label) {
    m_Listeners.push_back({listener, label});
}

void CPathMachineBase::RemoveListener(CPathMachineBaseListener* listener) {
    const auto it = std::find_if(m_Listeners.begin(), m_Listeners.end(),
                                 [listener](const SListener& e) { return e.listener == listener; });
    if (it != m_Listeners.end()) m_Listeners.erase(it);
}

void CPathMachineBase::NotifyFinished() {
    // A listener that another one removes during this round is still called, so it must stay alive
    // until the round ends.
    const std::vector<SListener> copy = m_Listeners;
    for (const SListener& e : copy) e.listener->OnMachineFinished(this);
}

void CPathMachineBase::NotifyDestroyed() {
    const std::vector<SListener> copy = m_Listeners;
    for (const SListener& e : copy) e.listener->OnMachineDestroyed(this);
}
