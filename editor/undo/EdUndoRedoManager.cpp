/*
 * m_Entries and m_Numbers run in parallel and m_Cursor splits both: Push cuts off the undone tail
 * and appends, while Undo and Redo step the cursor across entries that stay in place. Announce
 * comes last in each operation, so listeners read the final state.
 */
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
    m_Numbers.resize(m_Cursor);
    m_Entries.push_back(std::move(owned));
    // Numbers are not reused: push, push, Undo, push leaves 1 and 3, so GetState tells the new
    // branch from the dropped one.
    m_Numbers.push_back(++m_LastNumber);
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
    m_Numbers.clear();
    m_Cursor = 0;
    m_StartNumber = ++m_LastNumber;
    Announce();
}

CEdUndoRedoManager::SState CEdUndoRedoManager::GetState() const {
    return {m_Cursor > 0 ? m_Numbers[m_Cursor - 1] : m_StartNumber, m_Unrecorded};
}
