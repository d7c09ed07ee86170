#pragma once

#include <cstdint>
#include <vector>

#include "GdEntity.h"
#include "GdJobsCast.h"
#include "GtAttack.h"

class CGdEntityPositioned;

// The attack jobs: the melee blow, the two halves of a ranged attack and the rod strike. Each keeps its own
// copy of the attack. Their checksums do not begin with CGdJob::Crc, so a melee job of type 5 and one of
// type 28 feed the same.

// A melee blow: the float way over the attack's fight duration, the strike at 0.55 of it (key 3).
class CGdJobHitTargetMelee : public CGdJobTimed {
public:
    static constexpr uint32_t kStrikeKey = 3;
    using Links = std::vector<CGdEntity::SSpellLink>;

    // `type` is 5 (melee chain) or 28 (spell-cast chain, with `ignoreHitChance` 1).
    CGdJobHitTargetMelee(CGdJobChain& chain, const CGdTarget& target, const CGtAttack& attack, int32_t type,
                         uint32_t ignoreHitChance);
    // Versions 4, and 2 and 3 without CancelSpellToo.
    CGdJobHitTargetMelee(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                         CGdListenerLoadSaveLoad* links);
    int Trigger(uint32_t key) override;
    // Ends the attacker's spells of CancelSpellToo first; after the strike the job runs on to its end.
    void RequestStop() override;
    void Stop() override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return m_HitTriggerCalled == 0; }
    bool IsCancelable() const override { return m_HitTriggerCalled == 0; }
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;

    void SetCancelSpellToo(uint32_t key) { m_CancelSpellToo = key; }
    uint32_t GetCancelSpellToo() const { return m_CancelSpellToo; }
    bool IsHitTriggerCalled() const { return m_HitTriggerCalled != 0; }
    const CGdTarget& GetTarget() const { return m_Target; }
    const CGtAttack& GetAttack() const { return m_Attack; }

    // The strike. Works on copies and looks entities up by id after every blow, since a blow may end the
    // attacker's chain (and delete this job).
    void Hit();
    // Appends the hostile figures that a sweep around the attacker touches, in the query's order; with
    // `allAround` 0 only those not behind the attacker as it faces the main target.
    static void CollectSweepTargets(const CGdFigure& attacker, const CGdEntityPositioned& mainTarget,
                                    std::vector<uint32_t>& list, bool allAround);
    static void NotifyLinkedSpells(CGdEntity& struck, const Links& links);
    // Nothing for key 0; else ends every existing spell of the links of that key.
    static void EndLinkedSpells(const CGdEntity& attacker, uint32_t key, const Links& links);
    // 50 against a target with a spell link of key 215 or 292, else 100.
    static uint32_t GetHitChance(const CGdEntity& attacker, const CGdEntity& target);

private:
    void EndCancelSpell();

    int32_t m_HitTriggerCalled = 0;
    CGdTarget m_Target;
    CGtAttack m_Attack;
    int32_t m_IgnoreHitChance = 0;
    uint32_t m_CancelSpellToo = 0;
};

// First half of a ranged attack: its fight duration less the second half's; shoots at its end.
class CGdJobHitTargetRanged1 : public CGdJobTimed {
public:
    static constexpr uint32_t kSplitShotLink = 299;
    static constexpr uint32_t kSplitShotLinkOther = 139;
    CGdJobHitTargetRanged1(CGdJobChain& chain, const CGdTarget& target, const CGtAttack& attack);
    CGdJobHitTargetRanged1(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                           CGdListenerLoadSaveLoad* links);
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;

    const CGdTarget& GetTarget() const { return m_Target; }
    const CGtAttack& GetAttack() const { return m_Attack; }

    // Arrows at the target, at the salvo's entities or, with a split-shot spell, at the entities of its arc.
    void Shoot();
    // A new arrow, registered with the id administration; nothing when no arrow class exists.
    static void CreateArrowProjectile(uint32_t kind, uint32_t shooterId, uint8_t shooterTeam,
                                      const CGdTarget& target, float speed, const CGtAttack& attack);

private:
    CGdTarget m_Target;
    CGtAttack m_Attack;
};

// Second half of a ranged attack: the job type's duration; a soft stop lets it run on.
class CGdJobHitTargetRanged2 : public CGdJobTargeted {
public:
    CGdJobHitTargetRanged2(CGdJobChain& chain, const CGdTarget& target);
    CGdJobHitTargetRanged2(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                           CGdListenerLoadSaveLoad* links);
    void RequestStop() override {}
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return false; }
};

// A rod strike: the rod spell's cast time, the strike at 0.5 of it (key 71).
class CGdJobRod : public CGdJobTimed {
public:
    static constexpr uint32_t kStrikeKey = 71;
    CGdJobRod(CGdJobChain& chain, const CGdTarget& target, const CGtAttack& attack);
    CGdJobRod(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    int Trigger(uint32_t key) override;
    // After the strike the job runs on to its end.
    void RequestStop() override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return m_HitTriggerCalled == 0; }
    bool IsCancelable() const override { return m_HitTriggerCalled == 0; }
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;

    bool IsHitTriggerCalled() const { return m_HitTriggerCalled != 0; }
    // The rod spell at a figure target that still exists.
    void Strike();

private:
    int32_t m_HitTriggerCalled = 0;
    CGdTarget m_Target;
    CGtAttack m_Attack;
};
