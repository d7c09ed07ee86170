#pragma once

#include <memory>
#include <vector>

#include "EdUndoRedoBase.h"

// An entry made of other entries (the waterfall tool's entity, terrain and block-bit entries). Applying it
// applies the children last to first and then reverses their order, so an undo runs them in the reverse of
// the order they were last applied in and the redo in the order they were added.
class CEdUndoRedoCombo : public CEdUndoRedoBase {
public:
    explicit CEdUndoRedoCombo(std::string label) : CEdUndoRedoBase(std::move(label)) {}

    // Appends the child and takes ownership of it; null and a pointer that is a child already are ignored.
    void Add(CEdUndoRedoBase* entry);

    void Apply() override;
    void Redo() override { Apply(); }
    // True as soon as one child has changes.
    bool HasChanges() const override;

    size_t GetCount() const { return m_Children.size(); }
    CEdUndoRedoBase* GetChild(size_t index) const { return m_Children[index].get(); }

private:
    std::vector<std::unique_ptr<CEdUndoRedoBase>> m_Children;
};
