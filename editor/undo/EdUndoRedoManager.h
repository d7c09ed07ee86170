#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "BaseSingleton.h"

class CEdUndoRedoBase;

// The one undo and redo list of the editor: entries oldest first and a cursor between them. Entries before
// the cursor are in effect (undoable), the ones from the cursor on were undone (redoable). No merging, no
// depth limit. The list owns its entries and deletes every entry that leaves it. Each change of the list
// emits CSignalHandler::SigUndoRedoChanged; calls that change nothing emit nothing (Clear always emits). The list
// also names the state of the map it keeps (GetState), so that the main window learns whether the map changed
// since it was made, opened or saved; the few edits that record no entry say so with NoteUnrecordedChange.
// Created on first GetInstance, destroyed with the other singletons. GUI thread only.
class CEdUndoRedoManager : public TBaseSingleton<CEdUndoRedoManager> {
public:
    CEdUndoRedoManager();
    ~CEdUndoRedoManager() override;

    // Takes ownership. Null is ignored; an entry without changes is deleted and nothing else happens.
    // Otherwise the undone entries are deleted, the entry is appended and the cursor moves to the end.
    void Push(CEdUndoRedoBase* entry);
    void Push(std::unique_ptr<CEdUndoRedoBase> entry) { Push(entry.release()); }
    // Applies the entry before the cursor and moves the cursor back; nothing at the start.
    void Undo();
    // Redoes the entry at the cursor and moves the cursor forward; nothing at the end.
    void Redo();
    // Deletes every entry.
    void Clear();

    bool CanUndo() const { return m_Cursor > 0; }
    bool CanRedo() const { return m_Cursor < m_Entries.size(); }
    // The entry just before the cursor, or null.
    CEdUndoRedoBase* GetUndoEntry() const { return CanUndo() ? m_Entries[m_Cursor - 1].get() : nullptr; }
    // The entry at the cursor, or null.
    CEdUndoRedoBase* GetRedoEntry() const { return CanRedo() ? m_Entries[m_Cursor].get() : nullptr; }

    size_t GetCount() const { return m_Entries.size(); }
    size_t GetCursor() const { return m_Cursor; }

    // The map's state as the list knows it: the entry in effect last (each pushed entry, and each Clear for the
    // start of the list, gets a number of its own) and the count of edits made beside the list. Undoing back to
    // an entry gives the state it had; after Clear no earlier state comes back.
    struct SState {
        uint64_t entry = 0;
        uint64_t unrecorded = 0;
        bool operator==(const SState&) const = default;
    };
    SState GetState() const;
    // An edit of the map that cannot be undone and so records no entry: no earlier state comes back.
    void NoteUnrecordedChange() { ++m_Unrecorded; }

private:
    std::vector<std::unique_ptr<CEdUndoRedoBase>> m_Entries;
    // The number of each entry, in the same order.
    std::vector<uint64_t> m_Numbers;
    uint64_t m_LastNumber = 0;
    // The number of the list's start, made anew by Clear.
    uint64_t m_StartNumber = 0;
    uint64_t m_Unrecorded = 0;
    size_t m_Cursor = 0;
};
