/*
 * Flips one word of the label in place: "Undo: Undo x" becomes "Redo: Undo x".
 */
#include "EdUndoRedoBase.h"

void CEdUndoRedoBase::SwapLabelWord() {
    size_t at = m_Label.find("Undo");
    if (at != std::string::npos) {
        m_Label.replace(at, 4, "Redo");
        return;
    }
    at = m_Label.find("Redo");
    if (at != std::string::npos) m_Label.replace(at, 4, "Undo");
}
