#pragma once

#include <string>

// One entry of the undo and redo list. An entry holds two states of what it covers, the one in effect and
// the other one; Apply exchanges them, so the same call serves undo and redo. Every concrete Apply ends by
// swapping the first "Undo" of the label for "Redo" (or back), so the label always names the next step.
// Entries are owned by whoever holds them: their creator until CEdUndoRedoManager::Push, then the list.
// GUI thread only.
class CEdUndoRedoBase {
public:
    explicit CEdUndoRedoBase(std::string label) : m_Label(std::move(label)) {}
    virtual ~CEdUndoRedoBase() = default;
    CEdUndoRedoBase(const CEdUndoRedoBase&) = delete;
    CEdUndoRedoBase& operator=(const CEdUndoRedoBase&) = delete;

    // Exchanges the recorded state with the one in effect, then swaps the label word.
    virtual void Apply() = 0;
    // Every entry redoes by applying.
    virtual void Redo() = 0;
    // Whether the entry recorded anything; an entry without changes is dropped by the list.
    virtual bool HasChanges() const = 0;

    const std::string& GetLabel() const { return m_Label; }

protected:
    // The first "Undo" becomes "Redo"; without one the first "Redo" becomes "Undo". Case-sensitive.
    void SwapLabelWord();

private:
    std::string m_Label;
};
