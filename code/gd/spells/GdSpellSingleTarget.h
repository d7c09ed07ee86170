#pragma once

#include "GdSpellBase.h"

// Instant spells that act once on one entity: drains, heals and plain damage. Each runs its effect in its
// constructor and ends there; none of them ever reaches a save, so record, dump and checksum are the base's.
class CGdSpellSingleTarget : public CGdSpellBase {
public:
    int Trigger(uint32_t) override { return 1; }

protected:
    CGdSpellSingleTarget(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId)
        : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {}
    // The target when it is registered, alive and attackable; else null.
    CGdEntityPositioned* AttackableTarget() const;
};

// Takes up to P9 of the target's health (black damage) and heals the caster by what the target really lost.
class CGdSpellLifeTap : public CGdSpellSingleTarget {
public:
    CGdSpellLifeTap(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                    uint32_t spellId);

private:
    void Drain();
};

// A pet's life tap: the pet's master gains what the target lost.
class CGdSpellLifeTapPetLeech : public CGdSpellSingleTarget {
public:
    CGdSpellLifeTapPetLeech(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                            uint32_t spellId);

private:
    void Drain();
};

// Moves up to P14 mana from a spell-casting target to the caster.
class CGdSpellManaTap : public CGdSpellSingleTarget {
public:
    CGdSpellManaTap(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                    uint32_t spellId);

private:
    void Drain();
};

// The caster regains P14 mana. Always spell 16.
class CGdSpellMeditate : public CGdSpellSingleTarget {
public:
    static constexpr uint32_t kSpellId = 16;
    CGdSpellMeditate(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target);
};

// Heals the living target by P9.
class CGdSpellHeal : public CGdSpellSingleTarget {
public:
    CGdSpellHeal(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
};

// Heals the caster by P9.
class CGdSpellSelfHeal : public CGdSpellSingleTarget {
public:
    CGdSpellSelfHeal(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                     uint32_t spellId);
};

// Mental damage of P18 times the target's maximum mana over its maximum health (0.4 to 3.0).
class CGdSpellShock : public CGdSpellSingleTarget {
public:
    CGdSpellShock(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                  uint32_t spellId);

    // The factor of the target's pools: a target without health (or mana) gets the smallest.
    static float ManaRatio(const CGdEntity& target);

private:
    void Strike();
};

// P9 damage of the record's one damage type; physical damage (type 1) rolls up to P23 and loses the
// target's armour. `HitKind` is the kind of hit it deals (1 for spell 234, else 3); not saved.
class CGdSpellSimpleDamage : public CGdSpellSingleTarget {
public:
    CGdSpellSimpleDamage(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId, uint32_t hitKind);
    uint32_t GetHitKind() const { return m_HitKind; }

private:
    void Strike();
    uint32_t m_HitKind;
};

// P9 black damage to the living target.
class CGdSpellDeath : public CGdSpellSingleTarget {
public:
    CGdSpellDeath(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                  uint32_t spellId);
};

// Only shown: the demon elf sucking at its target. Always spell 65.
class CGdSpellFakeDemonElfSuck : public CGdSpellSingleTarget {
public:
    static constexpr uint32_t kSpellId = 65;
    CGdSpellFakeDemonElfSuck(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target);
};
