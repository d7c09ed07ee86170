#pragma once

#include "GdSpellBase.h"

class CGdSpellTargetCollector;
class CResUnitBase;
struct CMatVector3;

// Instant spells that bring figures into the world for the caster. They act inside their constructor and
// end there, so they never reach a save.
class CGdSpellSummonBase : public CGdSpellBase {
public:
    int Trigger(uint32_t) override { return 1; }

    // Summoned figures are created with creation kind 4.
    static constexpr uint32_t kSummonTask = 4;
    // The RTS record of int(parameter 29); null when the database has none.
    const CResUnitBase* GetSummonUnit() const;
    // A new registered figure of the record at the position, for the owner and team.
    static CGdFigure* CreateSummonedFigure(const CMatVector3& position, uint32_t owner, const CResUnitBase& unit,
                                           uint8_t team);

protected:
    CGdSpellSummonBase(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
};

// Summons a demon of unit int(parameter 29) beside the target for the caster: it fights the target for up to
// 2000 steps, lives 600 steps and counts against the caster's limit of this spell. Nothing on a flyer.
class CGdSpellDemonicAssistance : public CGdSpellSummonBase {
public:
    static constexpr uint32_t kAttackSteps = 2000;
    static constexpr uint32_t kLifetimeSteps = 600;
    static constexpr uint32_t kAttackType = 3;

    CGdSpellDemonicAssistance(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                              uint32_t spellId);

private:
    void Summon();
};

// Raises the corpses around the target point as figures of unit int(parameter 29) for the caster, at their
// own level up to int(parameter 22), for int(parameter 30) seconds; the corpses go.
class CGdSpellRaiseCorpses : public CGdSpellSummonBase {
protected:
    CGdSpellRaiseCorpses(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId);
    void Raise(CGdSpellTargetCollector& corpses);
};

// Any corpse.
class CGdSpellRaiseDead : public CGdSpellRaiseCorpses {
public:
    CGdSpellRaiseDead(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
};

// The corpses of the caster's friends.
class CGdSpellResurrect : public CGdSpellRaiseCorpses {
public:
    CGdSpellResurrect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
};
