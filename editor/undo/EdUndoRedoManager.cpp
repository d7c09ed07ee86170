#include "EdUndoRedoManager.h"

#include "EdUndoRedoBase.h"
#include "SignalHandler.h"

namespace {
void Announce() { CSignalHandler::GetInstance().EmitUndoRedoChanged(); }
}  // namespace

CEdUndoRedoManager::CEdUndoRedoManager() = default;
CEdUndoRedoManager::~CEdUndoRedoManager() = default;

void CEdUndoRedoManager::Push(CEdUndoRedoBase* entry) {
    std::unique_ptr<CEdUndoRedoBase> owned(entry);
    if (!owned || !owned->HasChanges()) return;
    m_Entries.resize(m_Cursor);
    m_Entries.push_back(std::move(owned));
    m_Cursor = m_Entries.size();
    Announce();
}

void CEdUndoRedoManager::Undo() {
    if (!CanUndo()) return;
    --m_Cursor;
    m_Entries[m_Cursor]->Apply();
    Announce();
}

void CEdUndoRedoManager::Redo() {
    if (!CanRedo()) return;
    m_Entries[m_Cursor]->Redo();
    ++m_Cursor;
    Announce();
}

void CEdUndoRedoManager::Clear() {
    m_Entries.clear();
    m_Cursor = 0;
    Announce();
}
