#pragma once

#include "GdEntityListener.h"

class CGdEntityPositioned;
struct CMatEulerAngles;
struct CMatVector3;

// What a positioned entity tells its listeners. Derives from CGdEntityListener by single, non-virtual
// inheritance (the listener lists rely on it); every event does nothing by default.
class CGdEntityPositionedListener : public CGdEntityListener {
public:
    using ListenerInterface = CGdEntityPositionedListener;
    using ListenerExtends = CGdEntityListener;

    // First thing in the positioned entity's destructor.
    virtual void OnPositionedDestroyed(CGdEntityPositioned* /*entity*/) {}
    // The dialog aspect was created, or its enabled state or value changed.
    virtual void OnDialogChanged(CGdEntityPositioned* /*entity*/) {}
    // The loot aspect is being destroyed.
    virtual void OnLootRemoved(CGdEntityPositioned* /*entity*/) {}
    // After the logical position changed; `previous` is the position before.
    virtual void OnWorldPositionChanged(CGdEntityPositioned* /*entity*/, const CMatVector3& /*previous*/) {}
    // After the visual position changed; `previous` is the visual position before.
    virtual void OnVisPositionChanged(CGdEntityPositioned* /*entity*/, const CMatVector3& /*previous*/) {}
    // After an angle setter or a LookAt; `angle` is the entity's angle now.
    virtual void OnRotationChanged(CGdEntityPositioned* /*entity*/, const CMatEulerAngles& /*angle*/) {}
};
