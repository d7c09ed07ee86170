#pragma once

#include <cstdint>

#include "GdBuildingListener.h"
#include "GdFigureListener.h"
#include "GdJobChain.h"
#include "GdTarget.h"

class CGtAttack;

// One figure casts one spell at a figure, a building or a point of the world: it walks into the spell's
// range when it must, holds its combat trigger off for the cast, runs the cast job (or the special job
// sequence of the spell id) and casts the spell into the world. The chain listens to its target entity
// while it has one; the target figure carries the incoming spell from Start until the cast ends. Owns its
// current job and follower. Save-game record: version 2 (reads 1 without UseForceGoto); another version
// throws std::runtime_error.
class CGdJobChainCastSpell : public CGdJobChain, public CGdBuildingListener, public CGdFigureListener {
public:
    static constexpr uint8_t kVersion = 2;
    // Flags-2 bit of the spell record: cast from where the caster stands.
    static constexpr uint8_t kCastInPlace = 0x80;

    CGdJobChainCastSpell(CGdFigure& owner, const CGdTarget& target, uint32_t spell, uint32_t useForceGoto);
    CGdJobChainCastSpell(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    // Leaves the target's listeners when the chain goes without Finish.
    ~CGdJobChainCastSpell() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Both ask the current job; true without one.
    bool IsInterruptible() const override;
    bool IsCancelable() const override;
    uint32_t GetSpell() const override { return m_Spell; }
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    // An invalid target (or a building without a place for the caster) finishes with reason 3 at once.
    void Start(CGdJobManager& manager) override;
    // Marks the chain cancelled and asks the job to stop softly; nothing more without a job.
    int RequestStop() override;
    void Interrupt() override;
    void OnJobEnd(int reason) override;
    // An interrupted cast is not taken up again: the chain finishes with reason 1.
    void Resume() override;
    // Drops the target (and its incoming spell) and gives the combat trigger back when this chain held it.
    void Finish(int reason) override;

    // The figure target died: a walk (or no job) stops softly; the cast itself goes on.
    void OnDied(CGdFigure* figure, uint32_t value) override;
    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDestruction(CGdBuilding* building, uint32_t delay) override;
    void OnBuildingDestroyed(CGdBuilding* building) override;

    const CGdTarget& GetTarget() const { return m_Target; }
    uint32_t GetCombatTriggerSwitchedOff() const { return m_CombatTriggerSwitchedOff; }
    uint32_t GetUseForceGoto() const { return m_UseForceGoto; }

    // The attack changes of the melee specials, on damage entries of kind 1.
    // Grows each value by min(share × value, its cap); `share` is a fraction.
    static void AddBonusDamage(CGtAttack& attack, float share, float capFirst, float capSecond);
    static void SetMaximumDamage(CGtAttack& attack);

private:
    enum class EBlow { Unchanged, Bonus, Maximum, Made };
    enum class ECastAt { Charge, Caster, Target };

    bool IsTargetValid() const;
    // Leaves the target entity's listeners, takes the incoming spell off a figure target, forgets the target.
    void ClearTarget();
    void RemoveIncomingSpell();
    // Leaves the listeners of a figure or building; nothing for another entity or null.
    void StopListening(CGdEntity* entity);
    // Makes the range follower; false when the caster is in range already.
    bool CreateSpellFollower(const CGdTarget& target);
    void BeginCast();
    void StartSpecialCast();
    void StartMeleeBlow(EBlow blow, ECastAt castAt);
    void StartSalvo();
    void CastAtTarget();
    void EndCast();
    // The target entity goes away: stop when the world is torn down, the walk runs (`stopDuringWalk`) or the
    // entity's owner player has left; else only stop listening to it.
    void OnTargetGone(CGdEntity& entity, bool stopDuringWalk);
    float Power() const;
    float Parameter(uint8_t key, float level, uint16_t argument = 0) const;

    CGdTarget m_Target;
    uint32_t m_Spell = 0;
    uint32_t m_CombatTriggerSwitchedOff = 0;
    uint32_t m_UseForceGoto = 0;
};
