#pragma once

#include <cstdint>

#include "GdListenerSink.h"

class CGdAbilityShadowCreature;

// Told when a shadow creature hides, shows itself or changes the teams that see it, and when its ability
// goes (the visualisation follows it). Every slot does nothing unless overridden.
class CGdAbilityShadowCreatureListener : public CGdListenerSink {
public:
    virtual ~CGdAbilityShadowCreatureListener() = default;
    // revealMask bit n: team n sees the hidden creature.
    virtual void OnShadowVisibilityChanged(bool /*hidden*/, uint32_t /*revealMask*/) {}
    virtual void OnShadowCreatureDestroyed(CGdAbilityShadowCreature* /*ability*/) {}
};
