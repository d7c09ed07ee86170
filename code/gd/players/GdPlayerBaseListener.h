#pragma once

#include <cstdint>
#include <string>

#include "GdEntityListener.h"

class CGdEntity;
class CGdPlayerBase;

// What every player (human or computer) tells its listeners. Every event does nothing by default. The
// player calls its listeners in list order over a copy of the list, so a listener may remove itself
// while it is told.
class CGdPlayerBaseListener : public CGdEntityListener {
public:
    using ListenerInterface = CGdPlayerBaseListener;
    using ListenerExtends = CGdEntityListener;

    virtual void OnAvatarSpawned(CGdPlayerBase* /*player*/, CGdEntity* /*figure*/, uint32_t /*flag*/) {}
    virtual void OnAvatarDied(CGdPlayerBase* /*player*/, CGdEntity* /*figure*/) {}
    virtual void OnFigureTeleported(CGdPlayerBase* /*player*/, CGdEntity* /*figure*/) {}
    // First thing in the player's destructor.
    virtual void OnPlayerBaseDestroy(CGdPlayerBase* /*player*/) {}
    virtual void OnWorkerIdle(CGdPlayerBase* /*player*/, CGdEntity* /*figure*/) {}
    virtual void OnGameOver(CGdPlayerBase* /*player*/, const std::string& /*text1*/,
                            const std::string& /*text2*/) {}
    virtual void OnGameWon(CGdPlayerBase* /*player*/) {}
    virtual void OnHeroSpawned(CGdPlayerBase* /*player*/, CGdEntity* /*figure*/, uint32_t /*flag*/) {}
    virtual void OnHeroDied(CGdPlayerBase* /*player*/, CGdEntity* /*figure*/) {}
    virtual void OnLevelChanged(CGdPlayerBase* /*player*/) {}
    virtual void OnMerchantReached(CGdPlayerBase* /*player*/, CGdEntity* /*figure*/) {}
    virtual void OnMerchantTrade(CGdPlayerBase* /*player*/, uint32_t /*merchantOwnerId*/) {}
    virtual void OnPortalReached(CGdPlayerBase* /*player*/, CGdEntity* /*figure*/) {}
    virtual void OnPlayerLeft(CGdPlayerBase* /*player*/) {}
    // The player's State took another value.
    virtual void OnStateChanged(CGdPlayerBase* /*player*/) {}
    // The player is sent to another map: the map's name and the entry's name.
    virtual void OnMapChange(CGdPlayerBase* /*player*/, const std::string& /*map*/,
                             const std::string& /*entry*/) {}
};
