#pragma once

#include "GdSpellBase.h"

// The instant half of a regeneration curse: looks for up to P17 enemy figures within P10 of the target point
// and puts the effect spell P19 on each one of at most level P22 that is neither immune nor resists; the
// others hate the caster. Ends inside its constructor, so it never reaches a save.
class CGdSpellCurseArea : public CGdSpellBase {
public:
    int Trigger(uint32_t) override { return 1; }

protected:
    CGdSpellCurseArea(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    // With `shareDamage` each created degeneration effect gets the total damage P8 divided by the number of
    // figures found.
    void Curse(bool shareDamage);
};

// Puts degeneration effects on the figures around the target point.
class CGdSpellDegenerationArea : public CGdSpellCurseArea {
public:
    CGdSpellDegenerationArea(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId);
    // Reports that it was asked and writes nothing.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
};

// Puts mana freeze effects on the figures around the target point.
class CGdSpellManaFreezeArea : public CGdSpellCurseArea {
public:
    CGdSpellManaFreezeArea(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                           uint32_t spellId);
};
