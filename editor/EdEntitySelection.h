#pragma once

#include <vector>

#include "BaseSingleton.h"
#include "EdTypes.h"

class CGdEntityPositioned;

// The entity selection of the editor. Until the selection itself is built this holds nothing: there is never
// anything selected, Add refuses every entity, and a modification opens no undo entry, so deleting or
// rotating the selection changes nothing and records nothing.
class CEdEntitySelection : public TBaseSingleton<CEdEntitySelection> {
public:
    void DeleteSelected() {}
    void Clear() {}
    // Selects nothing.
    void Add(CGdEntityPositioned&) {}
    // The selected entities in selection order (none).
    void GetEntities(std::vector<CGdID>& out) const { out.clear(); }
    // Open and push the undo entry of a change to the selected entities.
    void BeginModify() {}
    void EndModify() {}
    // Axis 0 pitch, 1 heading, 2 roll, in radians.
    void SetRotation(int axis, float value) { (void)axis, (void)value; }
};
