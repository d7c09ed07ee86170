#pragma once

#include <cstdint>

#include "GdListenerSink.h"

class CGdEntity;
struct CMatVector3;

// What the entity id administration tells its listeners (the visualisation root, the script system, the
// computer players' clans, influence maps and script conditions). Every operation has an empty default.
// Entities are passed as their base; players, buildings and figures are entities of categories 7, 2 and 1.
class CGdIdAdministrationListener : public CGdListenerSink {
public:
    virtual ~CGdIdAdministrationListener() = default;

    virtual void OnPlayerTravel(CGdEntity* /*player*/) {}
    virtual void OnMapTeardown() {}
    virtual void OnCommandEvent() {}
    virtual void OnStateChange(uint32_t /*state*/, uint32_t /*previousState*/) {}
    virtual void OnBuildingOwnerChange(CGdEntity* /*building*/) {}
    virtual void OnTeamChange(CGdEntity* /*entity*/, uint32_t /*previousTeam*/) {}
    virtual void OnLootChanged(CGdEntity* /*entity*/) {}
    virtual void OnEntityCreate(CGdEntity* /*entity*/) {}
    virtual void OnEntityDestroy(CGdEntity* /*entity*/) {}
    virtual void OnFigureOwnerChange(CGdEntity* /*figure*/) {}
    virtual void OnTagAdded(const char* /*tag*/, uint32_t /*entityId*/) {}
    virtual void OnPlayerEvent(CGdEntity* /*player*/) {}
    virtual void OnSpellEffect(CGdEntity* /*source*/, CGdEntity* /*target*/, uint32_t /*spellId*/) {}
    virtual void OnSpellEffectBuilding(CGdEntity* /*sourceBuilding*/, CGdEntity* /*target*/,
                                       uint32_t /*spellId*/) {}
    virtual void OnSpellEvent15(CGdEntity* /*source*/, CGdEntity* /*target*/, uint32_t /*spellId*/) {}
    virtual void OnSpellEffectAtPosition(uint32_t /*spellId*/, const CMatVector3& /*position*/) {}
    virtual void OnSpellEffectLink(CGdEntity* /*source*/, CGdEntity* /*target*/, uint32_t /*spellId*/) {}
    virtual void OnSpellEffectFigure(CGdEntity* /*figure*/, CGdEntity* /*spell*/) {}
    virtual void OnSpellEvent19(CGdEntity* /*entity*/, uint32_t /*spellId*/) {}
    virtual void OnSpellEvent20(float /*x*/, float /*height*/, float /*z*/, double /*strength*/) {}
};
