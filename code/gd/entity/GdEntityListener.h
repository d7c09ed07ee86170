#pragma once

#include "GdListenerSink.h"

class CGdEntity;

// What an entity tells its own listeners. Derived listener interfaces (positioned entities, figures,
// buildings, ...) extend this one by single, non-virtual inheritance (see CGdListenerList).
class CGdEntityListener : public CGdListenerSink {
public:
    // The save-game link resolver's chain (GdListenerInterface.h).
    using ListenerInterface = CGdEntityListener;
    using ListenerExtends = void;

    virtual ~CGdEntityListener() = default;
    // A combat aspect (type 5) is being attached; called before the entity can hand it out.
    virtual void OnCombatAspectAdded(CGdEntity* /*entity*/) {}
    // First thing in the entity's destructor, while it is still whole at this level.
    virtual void OnEntityDestroyed(CGdEntity* /*entity*/) {}
};
