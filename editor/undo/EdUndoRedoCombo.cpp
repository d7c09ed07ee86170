/*
 * Groups entries so that they are undone and redone as one step.
 */
#include "EdUndoRedoCombo.h"

#include <algorithm>

void CEdUndoRedoCombo::Add(CEdUndoRedoBase* entry) {
    if (!entry) return;
    // A pointer held by two unique_ptrs would be deleted twice.
    const bool known = std::any_of(m_Children.begin(), m_Children.end(),
                                   [entry](const std::unique_ptr<CEdUndoRedoBase>& child) { return child.get() == entry; });
    if (!known) m_Children.emplace_back(entry);
}

void CEdUndoRedoCombo::Apply() {
    // Children A, B, C run as C, B, A and are then stored in that order, so the next Apply runs A,
    // B, C.
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) (*child)->Apply();
    std::reverse(m_Children.begin(), m_Children.end());
    SwapLabelWord();
}

bool CEdUndoRedoCombo::HasChanges() const {
    return std::any_of(m_Children.begin(), m_Children.end(),
                       [](const std::unique_ptr<CEdUndoRedoBase>& child) { return child->HasChanges(); });
}
