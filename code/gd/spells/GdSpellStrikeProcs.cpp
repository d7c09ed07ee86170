/*
 * Procs and effects that react to melee strikes. A proc sits on a figure, and OnStrike decides
 * from the victim and the strike kind whether to stun, bleed, poison or call a bolt, or to bring
 * its caster out of the shadow. Lasting harm is placed as a separate spell, which runs on its own
 * by scheduling a key and doing its work again in Trigger. Constructors do the start themselves
 * and end the spell at once when there is no usable target. Only the counters and the growing
 * percentage go into the records, and the load constructors read them back.
 */
#include "GdSpellStrikeProcs.h"

#include <algorithm>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilityShadowCreature.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdFigureAttackManager.h"
#include "GdIdAdministration.h"
#include "GdSpellControl.h"
#include "GdSpellFactory.h"
#include "GtAttack.h"

namespace {
// Indexes of spell parameters, the P numbers of the header. The last constant, kProcDamageType, is
// the damage type passed to TakeSpellHit and not an index.
constexpr uint32_t kProcStunDuration = 16;
constexpr uint32_t kProcMaxLevel = 22;
constexpr uint32_t kProcSpellId = 19;
constexpr uint32_t kProcDuration = 21;
constexpr uint32_t kProcUnitCount = 46;
constexpr uint32_t kProcTickCount = 11;
constexpr uint32_t kProcTickPeriod = 12;
constexpr uint32_t kProcTickDamage = 13;
constexpr uint32_t kProcGrowthPeriod = 7;
constexpr uint32_t kProcAttackMinimum = 9;
constexpr uint32_t kProcAttackMaximum = 23;
constexpr uint32_t kProcAttackPercent = 31;
constexpr uint32_t kProcDamageType = 3;

// A living figure struck in melee.
CGdFigure* QualifyingVictim(CGdEntity& victim, uint32_t kind) {
    // Kind 1 is the melee strike. Null covers every other case, so callers need one test for kind,
    // category and life together.
    if (kind != 1 || victim.GetCategory() != CGdEntity::CATEGORY_FIGURE || !victim.IsAlive()) return nullptr;
    return dynamic_cast<CGdFigure*>(&victim);
}

CGdTarget ProcTargetOf(const CGdEntity& entity) {
    CGdTarget target;
    entity.FillTarget(target);
    return target;
}

// The target by reference gets the proc's lasting effect; without one the proc ends.
void AttachProc(CGdSpellBase& spell, CGdEntity* entity) {
    // Called from the constructors once the base is built, so a proc without a target is already
    // ended when its constructor returns.
    if (entity) {
        spell.ShowBuffEffect(entity);
    } else {
        spell.End();
    }
}

// Stuns the victim for `steps` with a stun effect of `stunId` from the spell's caster.
void StunVictim(const CGdSpellBase& spell, CGdFigure& victim, uint32_t stunId, uint32_t steps) {
    // The same number of steps goes to the visible stun effect and to the freeze, so both run
    // equally long. The effect always gets power 1.0, whatever the power of the proc.
    spell.ShowHitEffect(&victim);
    CGdSpellStunEffect::Create(spell.GetSourceID(), spell.GetSourceTeam(), 1.0f, ProcTargetOf(victim), stunId,
                               steps);
    spell.FreezeFigure(victim, steps);
}
}  // namespace

// --- Stun ---

CGdSpellStun::CGdSpellStun(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                           uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    AttachProc(*this, GetTarget());
}

int CGdSpellStun::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellStun::OnStrike(CGdEntity& victim, uint32_t kind) {
    // A negative duration is raised to 0 before the cast; as an unsigned number, -1 would become a
    // stun of 4294967295 steps.
    const auto steps = uint32_t(std::max(GetDurationSteps(kProcStunDuration), 0));
    // The limit loses its fraction and both sides are compared as signed 64-bit numbers. With P22
    // = 12.7 the limit is 12: a figure of level 12 is stunned, one of level 13 is not. A negative
    // limit stays below every level instead of wrapping to a huge one.
    const auto levelLimit = int64_t(GetParameter(kProcMaxLevel));
    CGdFigure* figure = QualifyingVictim(victim, kind);
    if (figure && int64_t(figure->GetLevel()) <= levelLimit) StunVictim(*this, *figure, kStunSpellId, steps);
    // Reached on every path: a strike on a victim that does not qualify, or is above the limit,
    // uses the proc up as well.
    End();
}

// --- Bleed ---

CGdSpellBleed::CGdSpellBleed(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    AttachProc(*this, GetTarget());
}

int CGdSpellBleed::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellBleed::OnStrike(CGdEntity& victim, uint32_t kind) {
    if (CGdFigure* figure = QualifyingVictim(victim, kind)) {
        ShowHitEffect(figure);
        // The effect is a spell of its own with the caster's source and team and the power of this
        // proc, so it goes on after the proc has ended below.
        CGdIdAdministration::GetInstance().AddEntity(
            new CGdSpellBleedEffect(GetSourceID(), GetSourceTeam(), GetPower(), ProcTargetOf(*figure),
                                    GetCountParameter(kProcSpellId)));
    }
    End();
}

// --- Thunderstrike ---

CGdSpellThunderstrike::CGdSpellThunderstrike(uint32_t source, uint8_t sourceTeam, float power,
                                             const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, false) {
    // The living entity comes straight from the target passed in; a dead or missing one ends the
    // proc without an effect.
    AttachProc(*this, target.Ref.GetLivingEntity());
}

void CGdSpellThunderstrike::OnStrike(CGdEntity& victim, uint32_t kind) {
    CGdEntityPositioned* caster = GetSource();
    // QualifyingVictim is not used here: any living victim of a melee strike will do, not just a
    // figure. The caster must still exist, because the bolt takes its id, team and power from it.
    if (caster && victim.IsAlive() && kind == 1) {
        const uint32_t boltId = GetCountParameter(kProcSpellId);
        // The power is looked up for the bolt's own id, so the power this proc was cast with has
        // no influence on the bolt.
        CGdSpellFactory::GetInstance().CreateOfClass("CGdSpellDivineBolt", caster->GetID(), caster->GetTeam(),
                                                     caster->GetSpellPower(boltId), ProcTargetOf(victim),
                                                     boltId);
    }
    End();
}

// --- PoisonSting ---

CGdSpellPoisonSting::CGdSpellPoisonSting(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellRecorded("CGdSpellPoisonSting", source, sourceTeam, spellId, power, target) {
    CGdEntity* entity = GetTarget();
    if (!entity) {
        End();
        return;
    }
    m_UnitCount = GetCountParameter(kProcUnitCount);
    // Scheduled once and not moved by strikes. When all units are spent the spell stays on the
    // figure, without effect, until this key arrives.
    TriggerAddDelayed(GetDurationSteps(kProcDuration), kEndKey);
    ShowBuffEffect(entity);
}

CGdSpellPoisonSting::CGdSpellPoisonSting(uint32_t spellId, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded("CGdSpellPoisonSting", spellId, in, mode, links) {
    // In mode 1 the record is not read and the count stays 0. The fields must be read in the order
    // in which WriteFields puts them out.
    if (mode != 1) in >> m_UnitCount;
}

int CGdSpellPoisonSting::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellPoisonSting::OnStrike(CGdEntity& victim, uint32_t kind) {
    // The poison is the caster's: without the caster or its spell memory the strike does nothing.
    CGdEntityPositioned* caster = GetSource();
    if (!caster || !caster->HasAspect(CGdAspect::TYPE_SPELL_MEMORY)) return;
    const uint32_t poisonId = GetCountParameter(kProcSpellId);
    CGdFigure* figure = QualifyingVictim(victim, kind);
    // The test for 0 keeps the count below from wrapping, and the link test comes before it so
    // that a poisoned victim costs nothing. With P46 = 2, two fresh victims bring the count to 1
    // and then 0, a second hit on the first one changes nothing, and a third victim is not
    // poisoned.
    if (!figure || m_UnitCount == 0 || figure->HasSpellLink(poisonId)) return;
    --m_UnitCount;
    ShowHitEffect(figure);
    // The factory picks the spell class from the id in P19, while the power handed on is that of
    // the sting and not the caster's power for the poison.
    CGdSpellFactory::GetInstance().Create(caster->GetID(), caster->GetTeam(), GetPower(), poisonId,
                                          ProcTargetOf(*figure));
}

void CGdSpellPoisonSting::WriteFields(CBaseStreamOutput& out) const {
    out << m_UnitCount;
}

void CGdSpellPoisonSting::DumpFields(CBaseStreamTextOutput& out) const {
    out << "UnitCount: " << unsigned(m_UnitCount) << "\n";
}

// --- Scythe ---

CGdSpellScythe::CGdSpellScythe(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    AttachProc(*this, GetTarget());
}

int CGdSpellScythe::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellScythe::OnStrike(CGdEntity& victim, uint32_t kind) {
    CGdFigure* figure = QualifyingVictim(victim, kind);
    // There is no End on either path, so one scythe can stun many victims in turn.
    if (!figure) return;
    // The length depends on this spell's power, the victim's level and the raw P16 value; the
    // conversion to steps is left to SpellStrikeStunSteps.
    const uint32_t steps =
        SpellStrikeStunSteps(GetPower(), figure->GetLevel(), GetParameter(kProcStunDuration));
    StunVictim(*this, *figure, kStunSpellId, steps);
}

// --- ShadowAttack ---

CGdSpellShadowAttack::CGdSpellShadowAttack(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    // Only the living target is tested; unlike the other procs, this one shows no lasting effect
    // on it.
    if (!target.Ref.GetLivingEntity()) End();
}

int CGdSpellShadowAttack::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellShadowAttack::OnStrike(CGdEntity& victim, uint32_t kind) {
    // The victim may be dead or no figure at all and the caster still leaves the shadow; only the
    // hit effect is limited to figures.
    if (!GetSource() || kind != 1) return;
    if (victim.GetCategory() == CGdEntity::CATEGORY_FIGURE) ShowHitEffect(&victim);
    LeaveShadow();
}

void CGdSpellShadowAttack::OnShadowEvent(uint32_t) {
    LeaveShadow();
}

void CGdSpellShadowAttack::LeaveShadow() const {
    CGdEntityPositioned* caster = GetSource();
    if (!caster) return;
    // A caster without the ability gives a null pointer, which the cast passes on, so nothing
    // happens. The spell itself stays in place and can do this again at the next strike or event.
    if (auto* shadow =
            dynamic_cast<CGdAbilityShadowCreature*>(caster->GetAbility(CGdAbilityShadowCreature::kType)))
        shadow->Unhide();
}

// --- damage over time ---

CGdSpellStrikeDOT::CGdSpellStrikeDOT(const char* className, uint32_t key, uint32_t spellId,
                                     CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded(className, spellId, in, mode, links), m_Key(key) {
    // Only the count is stored. The key is a constant of the derived class and is handed in again
    // on loading.
    if (mode != 1) in >> m_TriggerCount;
}

void CGdSpellStrikeDOT::Start(bool tickNow) {
    // The count must be set before the first tick, which already lowers it. With P11 = 3 there are
    // three hits either way: starting now they span two periods, starting later the third comes
    // after three periods.
    m_TriggerCount = GetCountParameter(kProcTickCount);
    ShowBuffEffect(GetTarget());
    if (tickNow) {
        Trigger(m_Key);
    } else {
        TriggerAddDelayed(GetDurationSteps(kProcTickPeriod), m_Key);
    }
}

int CGdSpellStrikeDOT::Trigger(uint32_t) {
    // The target is looked up afresh on each tick, since it may have died or gone between two of
    // them. If this very hit kills it, the next tick finds nobody and ends the spell.
    if (CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity()) {
        NotifySpellTargetEvent(entity);
        TakeSpellHit(entity, kProcDamageType, GetParameter(kProcTickDamage));
        // A count of 0 would wrap and tick without end.
        if (m_TriggerCount > 0) --m_TriggerCount;
    } else {
        m_TriggerCount = 0;
    }
    // Either the spell ends or exactly one further tick is scheduled, so there is never more than
    // one chain of ticks.
    if (m_TriggerCount == 0) {
        End();
    } else {
        TriggerAddDelayed(GetDurationSteps(kProcTickPeriod), m_Key);
    }
    return 1;
}

void CGdSpellStrikeDOT::WriteFields(CBaseStreamOutput& out) const {
    out << m_TriggerCount;
}

void CGdSpellStrikeDOT::DumpFields(CBaseStreamTextOutput& out) const {
    out << "TriggerCount: " << unsigned(m_TriggerCount) << "\n";
}

CGdSpellPoisonStingDOT::CGdSpellPoisonStingDOT(uint32_t source, uint8_t sourceTeam, float power,
                                               const CGdTarget& target, uint32_t spellId)
    : CGdSpellStrikeDOT("CGdSpellPoisonStingDOT", kKey, source, sourceTeam, power, target, spellId) {
    CGdEntity* entity = target.Ref.GetLivingEntity();
    bool poisoned = false;
    std::vector<uint32_t> links;
    if (entity && entity->CollectSpellLinks(spellId, links)) {
        const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
        for (uint32_t id : links) {
            auto* other = dynamic_cast<const CGdSpellBase*>(admin.GetEntity(id));
            // The target may already carry the link of this new spell, so its own id is left out.
            // Ids that no longer lead to a spell, and spells that have ended but are still linked,
            // do not count as poison either.
            if (id != GetID() && other && !other->IsEnded()) poisoned = true;
        }
    }
    // The earlier poison wins: the new one ends without a hit and does not lengthen or restart the
    // old one.
    if (!entity || !entity->IsAttackableBy(nullptr) || poisoned) {
        End();
        return;
    }
    Start(true);
}

CGdSpellBleedEffect::CGdSpellBleedEffect(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellStrikeDOT("CGdSpellBleedEffect", kKey, source, sourceTeam, power, target, spellId) {
    CGdEntity* entity = target.Ref.GetLivingEntity();
    // An earlier bleed of the same id is not looked for here, unlike with the poison.
    if (!entity || !entity->IsAttackableBy(nullptr)) {
        End();
        return;
    }
    Start(false);
}

// --- RavageEffect ---

CGdSpellRavageEffect::CGdSpellRavageEffect(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId)
    : CGdSpellRecorded("CGdSpellRavageEffect", source, sourceTeam, spellId, power, target) {
    CGdEntity* entity = target.Ref.GetLivingEntity();
    if (!entity) {
        End();
        return;
    }
    // The figure's attacks are marked as out of date because this spell changes them through
    // ModifyAttacks.
    if (auto* figure = dynamic_cast<CGdFigure*>(entity)) figure->GetAttackManager().SetDirty();
    ShowBuffEffect(entity);
    // Two separate chains start here: DamageTick schedules its own next tick every P12, and the
    // growth key renews itself every P7. Neither resets the other.
    DamageTick();
    TriggerAddDelayed(GetDurationSteps(kProcGrowthPeriod), kGrowthKey);
}

CGdSpellRavageEffect::CGdSpellRavageEffect(uint32_t spellId, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded("CGdSpellRavageEffect", spellId, in, mode, links) {
    if (mode != 1) in >> m_DamagePercent;
}

int CGdSpellRavageEffect::Trigger(uint32_t key) {
    if (key == kDamageKey) {
        DamageTick();
    } else if (key == kGrowthKey) {
        // Adds one percentage point and does not multiply: 1, 2, 3 per cent and so on. The new
        // share counts from the next damage tick.
        m_DamagePercent += 1.0f;
        TriggerAddDelayed(GetDurationSteps(kProcGrowthPeriod), kGrowthKey);
    }
    return 1;
}

void CGdSpellRavageEffect::DamageTick() {
    CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity();
    CGdAspectHealth* health = entity ? entity->GetAspectHealth() : nullptr;
    if (!entity) {
        End();
        return;
    }
    const float maximum = health ? health->GetMaximum() : 0.0f;
    // With a maximum health of 400 the first tick asks for 4 damage, and after two growth steps it
    // is 12. A target without a health aspect is hit for 0.
    TakeSpellHit(entity, kProcDamageType, float(double(maximum) * double(m_DamagePercent) * 0.01));
    if (entity->IsAlive()) TriggerAddDelayed(GetDurationSteps(kProcTickPeriod), kDamageKey);
}

void CGdSpellRavageEffect::ModifyAttacks(std::vector<CGtAttack>& attacks) {
    const double percent = double(GetParameter(kProcAttackPercent)) * 0.01;
    const float minimumCap = GetParameter(kProcAttackMinimum);
    const float maximumCap = GetParameter(kProcAttackMaximum);
    for (CGtAttack& attack : attacks) {
        for (CGtAttack::SDamage& entry : attack.GetDamage()) {
            // Each damage entry is raised by its share or by the cap, whichever is less. With P31
            // = 20, P9 = 5 and P23 = 12, a minimum of 10 becomes 12, but 40 becomes 45 and not 48;
            // a maximum of 80 becomes 92. The list is changed in place, so a second pass over the
            // same list would raise it again.
            entry.amount1 += std::min(minimumCap, float(double(entry.amount1) * percent));
            entry.amount2 += std::min(maximumCap, float(double(entry.amount2) * percent));
        }
    }
}

void CGdSpellRavageEffect::WriteFields(CBaseStreamOutput& out) const {
    out << m_DamagePercent;
}

void CGdSpellRavageEffect::DumpFields(CBaseStreamTextOutput& out) const {
    out << "DamagePercent: " << m_DamagePercent << "\n";
}
