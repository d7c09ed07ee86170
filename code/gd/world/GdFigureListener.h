#pragma once

#include <cstdint>

#include "GdDamageList.h"
#include "GdEntityPositionedListener.h"

class CGdFigure;

// What a figure tells its listeners (the figure is always the first argument). Derives from
// CGdEntityPositionedListener by single, non-virtual inheritance (the listener lists rely on it); every
// event does nothing by default.
class CGdFigureListener : public CGdEntityPositionedListener {
public:
    using ListenerInterface = CGdFigureListener;
    using ListenerExtends = CGdEntityPositionedListener;

    // A job reports a value.
    virtual void OnJobValue(CGdFigure* /*figure*/, uint32_t /*value*/) {}
    // SetOwner; `previousOwner` is the owner before.
    virtual void OnOwnerChanged(CGdFigure* /*figure*/, uint32_t /*previousOwner*/) {}
    // First thing in the figure's destructor.
    virtual void OnFigureDestroyed(CGdFigure* /*figure*/) {}
    // Raised by others, never by the figure.
    virtual void OnFigureValue(CGdFigure* /*figure*/, uint32_t /*value*/) {}
    // The death job chain ended.
    virtual void OnDeathChainEnded(CGdFigure* /*figure*/) {}
    // The figure died (after its abilities heard of it).
    virtual void OnDied(CGdFigure* /*figure*/, uint32_t /*value*/) {}
    // The carried good changed.
    virtual void OnGoodChanged(CGdFigure* /*figure*/) {}
    // The figure was hit; the damage list as it reaches the health, with the striking attack's kind bytes
    // (its sub-type names the weapon sound set of the hit).
    virtual void OnHit(CGdFigure* /*figure*/, uint32_t /*attackerId*/, uint32_t /*flag*/,
                       CGdDamageList& /*damage*/, uint32_t /*extra*/) {}
    // A spell on the figure was destroyed.
    virtual void OnSpellDestroyed(CGdFigure* /*figure*/, uint32_t /*value*/) {}
    // Raised by the job-chain code and by the job code.
    virtual void OnJobChainEvent(CGdFigure* /*figure*/) {}
    virtual void OnJobEvent(CGdFigure* /*figure*/) {}
    // A resource-collecting chain started (with a value) and was destroyed.
    virtual void OnCollectStarted(CGdFigure* /*figure*/, uint32_t /*value*/) {}
    virtual void OnCollectEnded(CGdFigure* /*figure*/) {}
    // Raised by the creators of figures for play, mostly with (1, 1); the figure answers the last
    // listener's result.
    virtual uint32_t OnFigureCreated(CGdFigure* /*figure*/, uint32_t /*a*/, uint32_t /*b*/) { return 0; }
    // The war-cry job.
    virtual void OnWarCry(CGdFigure* /*figure*/, uint32_t /*value*/) {}
    // Keyboard steering of the figure was switched on (1) or off (0).
    virtual void OnSteering(CGdFigure* /*figure*/, uint32_t /*on*/) {}
};
