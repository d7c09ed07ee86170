#pragma once

#include "GdListenerSink.h"

class CGdAspectCombat;

// Told when a combat aspect's state changes, when its search sees hostiles of a player and when it goes.
// Every slot does nothing unless overridden. Used by the computer players' clans and the shadow creatures.
class CGdAspectCombatStateChangeListener : public CGdListenerSink {
public:
    virtual ~CGdAspectCombatStateChangeListener() = default;
    // The state became Idle (1) or Leave (16).
    virtual void OnCombatStateIdle(CGdAspectCombat* /*combat*/) {}
    // The state became Alert (2).
    virtual void OnCombatStateAlert(CGdAspectCombat* /*combat*/) {}
    // The state became Fight (4) or Hold (8).
    virtual void OnCombatStateFight(CGdAspectCombat* /*combat*/) {}
    virtual void OnHostilesSighted(CGdAspectCombat* /*combat*/) {}
    // From the aspect's destructor.
    virtual void OnCombatAspectDestroyed(CGdAspectCombat* /*combat*/) {}
};
