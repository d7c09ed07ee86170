#pragma once

#include "GdSpellBase.h"

// Spells that help the caster's side around it: the war cry hands its effect to friends, the area heal and
// benefaction heal them, and evade makes the enemies around the caster lose interest in it. All but the war
// cry effect are instant: they act in their constructor and end there, so they never reach a save.

// Gives the effect spell P19 to at most P17 friends around the caster, those in combat first (nearest
// first), then the caster itself, then the idle friends. Of the effects 47, 403 and 408 a figure keeps one.
class CGdSpellWarCry : public CGdSpellBase {
public:
    CGdSpellWarCry(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                   uint32_t spellId);
    int Trigger(uint32_t) override { return 1; }

private:
    void Cry();
};

// For P20 milliseconds every melee hit its figure deals does P9 more physical damage. Keeps no record of
// its own.
class CGdSpellWarCryEffect : public CGdSpellBase {
public:
    static constexpr uint32_t kEndKey = 29;

    CGdSpellWarCryEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId);
    CGdSpellWarCryEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}

    int Trigger(uint32_t key) override;
    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
};

// Shares P8 healing (at most P2 each) among at most P17 friendly figures around the target point.
class CGdSpellAreaHeal : public CGdSpellBase {
public:
    CGdSpellAreaHeal(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                     uint32_t spellId);
    int Trigger(uint32_t) override { return 1; }

private:
    void HealArea();
};

// Heals the caster by P9 and the P17 wounded friends around the target point nearest to the caster by P9
// each.
class CGdSpellBenefaction : public CGdSpellBase {
public:
    CGdSpellBenefaction(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    int Trigger(uint32_t) override { return 1; }

    // Below full health: a percentage that rounds to 100 counts as full; a maximum of 0 counts as wounded.
    static bool IsWounded(const CGdEntity& figure);

private:
    void Bless();
};

// The enemies within P10 of the caster up to level P22 forget it and stop attacking; the caster stops
// fighting and casting. All of them carry the evade effect for 20 steps.
class CGdSpellEvade : public CGdSpellBase {
public:
    static constexpr uint32_t kEffectSteps = 20;

    CGdSpellEvade(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                  uint32_t spellId);
    int Trigger(uint32_t) override { return 1; }

private:
    void Escape();
    // Stops the figure's attack (and with `stopCast` its casting) and tags it with the evade effect.
    void Calm(CGdEntityPositioned& figure, bool stopCast);
};
