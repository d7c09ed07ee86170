#pragma once

#include <cstdint>
#include <string>

#include "EdUndoRedoBase.h"

class CGdEntity;

// The undo entry of placed, removed and changed entities. Until the entity snapshots are built this records
// nothing: AddEntity keeps no record, so the entry has no changes and the undo list drops it on Push. The
// entity still changes; only its undo step is missing.
class CEdUndoRedoEntity : public CEdUndoRedoBase {
public:
    enum EKind : uint32_t { ePlaced = 1, eRemoved = 2, eModified = 3 };

    explicit CEdUndoRedoEntity(std::string label) : CEdUndoRedoBase(std::move(label)) {}

    // Records the entity's state before a change of `kind` (nothing yet).
    void AddEntity(CGdEntity* entity, uint32_t kind) { (void)entity, (void)kind; }

    void Apply() override { SwapLabelWord(); }
    void Redo() override { Apply(); }
    bool HasChanges() const override { return false; }
};
