#pragma once

#include "GdSpellRecorded.h"

// Spells that take a figure out of its owner's hands or stop it. Amok and hypnosis give the figure ability 91
// while they last; a figure that has ability 91 or 94 already resists both. The stun and evade effects are
// timed tags other spells place; blood freeze stuns whom its bearer strikes in melee.

// The steps a strike stuns for: (power / level + milliseconds × 0.001) × 10, truncated, at most 150. A level
// of 0 stuns for the most.
uint32_t SpellStrikeStunSteps(float power, uint16_t level, float milliseconds);

// Makes an enemy figure run wild for P21 milliseconds: it refuses its owner's commands. When it ends the
// caster forgets its hate, the figure's friends forget theirs of it and the figure calms down hating the
// caster. Record: version 1, nothing more.
class CGdSpellAmok : public CGdSpellRecorded {
public:
    static constexpr uint32_t kEndKey = 32;

    CGdSpellAmok(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
    // Throws std::runtime_error "CGdSpellAmok::CGdSpellAmok: savefile: wrong version!".
    CGdSpellAmok(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellRecorded("CGdSpellAmok", spellId, in, mode, links) {}

    int Trigger(uint32_t key) override;
    void End() override;
    bool BlocksCommands() const override { return true; }
};

// Freezes a figure for P16 milliseconds, or until it takes a hit of any damage. Keeps no record of its own;
// the area hypnosis places it too.
class CGdSpellHypnotize : public CGdSpellBase {
public:
    static constexpr uint32_t kEndKey = 45;

    CGdSpellHypnotize(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    CGdSpellHypnotize(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}

    int Trigger(uint32_t key) override;
    void End() override;
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
};

// Tags a stunned figure for the steps its creator gives (ids 160, 166, 348). Keeps no record of its own.
class CGdSpellStunEffect : public CGdSpellBase {
public:
    static constexpr uint32_t kEndKey = 64;

    CGdSpellStunEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                       uint32_t spellId, uint32_t duration);
    CGdSpellStunEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}
    // Made and registered with the id administration.
    static CGdSpellStunEffect* Create(uint32_t source, uint8_t sourceTeam, float power,
                                      const CGdTarget& target, uint32_t spellId, uint32_t duration);

    int Trigger(uint32_t key) override;
};

// Tags a calmed figure (spell 161) for the steps its creator gives. Keeps no record of its own.
class CGdSpellEvadeEffect : public CGdSpellBase {
public:
    static constexpr uint32_t kSpellId = 161;
    static constexpr uint32_t kEndKey = 42;

    CGdSpellEvadeEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t duration);
    // Always spell 161, whatever the stream held.
    CGdSpellEvadeEffect(uint32_t, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(kSpellId, in, mode, links) {}
    // Made and registered with the id administration.
    static CGdSpellEvadeEffect* Create(uint32_t source, uint8_t sourceTeam, float power,
                                       const CGdTarget& target, uint32_t duration);

    int Trigger(uint32_t key) override;
};

// Stuns every figure its bearer strikes in melee, for longer the weaker the victim. Stays until something
// else ends it.
class CGdSpellBloodFreeze : public CGdSpellBase {
public:
    static constexpr uint32_t kStunSpellId = 348;

    CGdSpellBloodFreeze(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    CGdSpellBloodFreeze(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}

    int Trigger(uint32_t key) override;
    void OnStrike(CGdEntity& victim, uint32_t kind) override;
};
