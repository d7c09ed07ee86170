#pragma once

#include <cstdint>

#include "GdEntityPositionedListener.h"

class CGdObject;
class CGdObjectResource;

// What a map object tells its listeners (the object is always the argument). Derives from
// CGdEntityPositionedListener by single, non-virtual inheritance (the listener lists rely on it); every
// event does nothing by default.
class CGdObjectListener : public CGdEntityPositionedListener {
public:
    using ListenerInterface = CGdObjectListener;
    using ListenerExtends = CGdEntityPositionedListener;

    // First thing in the object's destructor.
    virtual void OnObjectDestroyed(CGdObject* /*object*/) {}
    // The object's lever aspect was enabled, disabled, or switched.
    virtual void OnLeverEnabled(CGdObject* /*object*/) {}
    virtual void OnLeverDisabled(CGdObject* /*object*/) {}
    virtual void OnLeverSwitched(CGdObject* /*object*/) {}
    // The portal's disable counter returned to 0 or left it.
    virtual void OnPortalEnabled(CGdObject* /*object*/) {}
    virtual void OnPortalDisabled(CGdObject* /*object*/) {}
    // CGdObject::SetScale.
    virtual void OnScaleChanged(CGdObject* /*object*/) {}
};

// What a resource object tells its listeners besides the object events.
class CGdObjectResourceListener : public CGdObjectListener {
public:
    using ListenerInterface = CGdObjectResourceListener;
    using ListenerExtends = CGdObjectListener;

    // TakeAmount, and a map load that takes the record's amount.
    virtual void OnAmountChanged(CGdObjectResource* /*resource*/, uint16_t /*oldAmount*/, uint16_t /*newAmount*/) {}
    // First thing in the resource object's destructor.
    virtual void OnResourceDestroyed(CGdObjectResource* /*resource*/) {}
};
