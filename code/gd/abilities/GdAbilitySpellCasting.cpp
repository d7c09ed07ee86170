/*
 * Casts spells on behalf of abilities, driven by timer events in the perma and aura classes and by
 * callbacks for hits, figure deaths and building crushes in the others. Both paths end in
 * CastAbilitySpell, which hands the spell factory a caster, a power and a target. The timed
 * classes keep going by scheduling their next event inside Trigger, so a Trigger that returns
 * before that point ends the chain. Spell power comes from the owner's GetSpellPower in the timed
 * classes and from its level in the others.
 */
#include "GdAbilitySpellCasting.h"

#include <cmath>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAbilitySpells.h"
#include "GdAspectSpellMemory.h"
#include "GdEntityPositioned.h"
#include "GdPathFollowerMath.h"
#include "GdSpellFactory.h"
#include "GdSpellTargetCollector.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"
#include "ResMain.h"
#include "ResSpell.h"

namespace {
constexpr uint8_t kDurationParameter = 21;
constexpr uint8_t kCastOnEndByte = 1;

// An event for the running step would be lost: re-arming always reaches at least the next step.
void ScheduleAbility(CGdAbilityBase& ability, int64_t delay, uint32_t key) {
    CGdTriggerManager::GetInstance().TriggerAddDelayed(&ability, uint32_t(delay < 1 ? 1 : delay), key);
}

// Null for an owner that is missing, has no position or is dead. The timed triggers take null as
// their signal to stop.
CGdEntityPositioned* LivingOwner(const CGdAbilityBase& ability) {
    auto* owner = dynamic_cast<CGdEntityPositioned*>(ability.GetOwnerRef().GetEntity());
    return owner && owner->IsAlive() ? owner : nullptr;
}

// The caster supplies id and team, while `at` only fills the target; passing the same entity for
// both casts the spell on the caster's own place.
void CastAbilitySpell(const CGdEntity& caster, float power, uint32_t spellId, const CGdEntity& at) {
    CGdTarget target;
    at.FillTarget(target);
    CGdSpellFactory::GetInstance().Create(caster.GetID(), caster.GetTeam(), power, spellId, target);
}

// The spell of a figure-death or building-crush parameter, cast at the owner's own place with its level.
void CastOnEnd(const CGdAbilityBase& ability, bool figureDie) {
    CResAbilityParameter parameter;
    const CResMain& db = CResMain::GetInstance();
    if (!(figureDie ? db.GetOnFigureDie(ability.GetType(), parameter)
                    : db.GetOnBuildingCrush(ability.GetType(), parameter))) {
        return;
    }
    // No check for a living owner here, unlike in the timed classes, since this runs as the owner
    // dies or is destroyed.
    auto* owner = dynamic_cast<CGdEntityPositioned*>(ability.GetOwnerRef().GetEntity());
    if (!owner) return;
    CastAbilitySpell(*owner, float(owner->GetLevel()), parameter.value2, *owner);
}

// Consumes the extra byte that Save writes after the base record and discards its value. Skipping
// the read would shift whatever follows in the stream; mode 1 records hold no such byte.
void ReadCastOnEndByte(CBaseStreamInput& in, int mode) {
    if (mode == 1) return;
    uint8_t value = 0;
    in >> value;
}

void DumpCastOnEnd(const CGdAbilityBase& ability, CBaseStreamTextOutput& out, const char* className) {
    CBaseChecksum32 crc;
    ability.Crc(crc);
    out << "# " << className << " #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# \\" << className << " #\n";
}
}  // namespace

// --- perma spells ---

CGdAbilityPermaSpells::CGdAbilityPermaSpells(CGdEntity& owner, int32_t type) : CGdAbilityBase(owner, type) {
    CResMain::GetInstance().GetPermaSpell(type, m_Parameter);
    ScheduleAbility(*this, 1, kFirstKey);
}

CGdAbilityPermaSpells::CGdAbilityPermaSpells(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode)
    : CGdAbilityBase(owner, type, in, mode) {
    // The parameter is not part of the stream, so it is fetched again by type. Nothing is
    // scheduled here, as that would add a second chain beside the saved event.
    CResMain::GetInstance().GetPermaSpell(type, m_Parameter);
}

// The key is ignored: the first cast and the renewals do the same work.
int CGdAbilityPermaSpells::Trigger(uint32_t) {
    CGdEntityPositioned* owner = LivingOwner(*this);
    if (!owner) return 1;
    const uint32_t spellId = GetSpellID();
    const CResSpell* spell = GdAbilitySpellRecord(spellId);
    const double duration = spell ? spell->GetParameterValue(kDurationParameter, 1.0f, 1) : 0.0;
    // One step stands for 100 units of duration, with the fraction cut off: 2550 gives 25 steps.
    // Anything under 100 comes to 0, which ScheduleAbility raises to 1.
    ScheduleAbility(*this, int64_t(std::trunc(duration * 0.01)), kRenewKey);
    CastAbilitySpell(*owner, owner->GetSpellPower(spellId), spellId, *owner);
    return 1;
}

// --- aura spells ---

CGdAbilityAuraSpells::CGdAbilityAuraSpells(CGdEntity& owner, int32_t type) : CGdAbilityBase(owner, type) {
    // The first cast comes one full recast time after creation, not at once.
    Rearm();
}

// Schedules the next cast at ten steps per unit of the parameter, so 3 waits 30 steps. A type
// without an aura record gets no event and stays idle.
void CGdAbilityAuraSpells::Rearm() {
    CResAbilityParameter parameter;
    if (!CResMain::GetInstance().GetAuraSpell(GetType(), parameter)) return;
    ScheduleAbility(*this, int64_t(parameter.GetLow1()) * 10, kKey);
}

int CGdAbilityAuraSpells::Trigger(uint32_t) {
    CGdEntityPositioned* owner = LivingOwner(*this);
    CResAbilityParameter parameter;
    if (!owner || !CResMain::GetInstance().GetAuraSpell(GetType(), parameter)) return 1;
    // Done before the memory and spell checks below, so a round that finds no usable spell is
    // skipped while the aura keeps running.
    Rearm();
    // The owner needs a spell memory even when the parameter names the spell itself.
    const auto* memory =
        dynamic_cast<const CGdAspectSpellMemory*>(owner->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    if (!memory) return 1;
    uint32_t spellId = parameter.value2;
    // Spell id 0 means the memorised spell, which is taken when the memory holds exactly one; with
    // none or several there is no clear choice and the round is dropped.
    if (spellId == 0) {
        if (memory->GetSpells().size() != 1) return 1;
        spellId = memory->GetSpells().begin()->first;
    }
    const CResSpell* spell = GdAbilitySpellRecord(spellId);
    if (!spell) return 1;
    const float radius = float(parameter.GetHigh1());
    const float power = owner->GetSpellPower(spellId);
    const uint64_t mask = GdAbilityTargetMask(*spell);
    const CMatVector2 centre = GdFollowerMath::Ground(owner->GetWorldPosition());
    CGdSpellTargetList found;
    // Side 1 collects enemies and side 2 friends. Any other value leaves `found` empty, so nothing
    // is cast.
    if (spell->GetTargetSide() == 1) {
        CCollectorEnemy(owner->GetTeam()).Collect(centre, radius, 0, found, mask);
    } else if (spell->GetTargetSide() == 2) {
        CCollectorFriend(*owner).Collect(centre, radius, 0, found, mask);
    }
    for (const CGdSpellTarget& entry : found) {
        // Tested right before each cast, because the list was gathered beforehand and an entity in
        // it may have died since.
        if (entry.Entity && entry.Entity->IsAlive()) CastAbilitySpell(*owner, power, spellId, *entry.Entity);
    }
    return 1;
}

// --- hit back ---

void CGdAbilityHitBack::OnHit(CGdEntity* attacker, uint32_t hitKind, CGdDamageList& damage) {
    // Reacts when the parts of a melee hit (kind 1) add up to more than zero, so a hit without
    // damage provokes no answer. The damage list is read and left unchanged.
    if (!attacker || !(SumFloatPairValues(damage) > 0.0) || hitKind != 1) return;
    if (attacker->GetCategory() != CGdEntity::CATEGORY_FIGURE) return;
    CResAbilityParameter parameter;
    if (!CResMain::GetInstance().GetHitback(GetType(), parameter)) return;
    auto* owner = dynamic_cast<CGdEntityPositioned*>(GetOwnerRef().GetEntity());
    // The attacker must itself be attackable, as it becomes the target of the spell.
    if (!owner || !attacker->IsAttackableBy(nullptr)) return;
    CastAbilitySpell(*owner, float(owner->GetLevel()), parameter.value2, *attacker);
}

// --- figure death and building crush ---

CGdAbilityOnFigureDie::CGdAbilityOnFigureDie(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode)
    : CGdAbilityBase(owner, type, in, mode) {
    // Must follow the base constructor's reading, because Save puts the byte behind the base
    // record.
    ReadCastOnEndByte(in, mode);
}

void CGdAbilityOnFigureDie::OnFigureDie(uint32_t reason) {
    // Deaths for other reasons release nothing.
    if (reason == 1) CastOnEnd(*this, true);
}

void CGdAbilityOnFigureDie::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAbilityBase::Save(out, mode, links);
    // Has to agree with ReadCastOnEndByte on both the position and the mode test, or saved records
    // no longer load in step.
    if (mode != 1) out << kCastOnEndByte;
}

void CGdAbilityOnFigureDie::DebugDump(CBaseStreamTextOutput& out) const {
    DumpCastOnEnd(*this, out, "CGdAbilityOnFigureDie");
}

CGdAbilityOnBuildingCrush::CGdAbilityOnBuildingCrush(CGdEntity& owner, int32_t type, CBaseStreamInput& in,
                                                     int mode)
    : CGdAbilityBase(owner, type, in, mode) {
    // Same record layout as for the figure-death class: base part, then one byte outside mode 1.
    ReadCastOnEndByte(in, mode);
}

void CGdAbilityOnBuildingCrush::OnBuildingCrush() {
    // False selects the building-crush table; there is no reason to test, so each call casts if
    // the type has a record.
    CastOnEnd(*this, false);
}

void CGdAbilityOnBuildingCrush::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAbilityBase::Save(out, mode, links);
    if (mode != 1) out << kCastOnEndByte;
}

void CGdAbilityOnBuildingCrush::DebugDump(CBaseStreamTextOutput& out) const {
    DumpCastOnEnd(*this, out, "CGdAbilityOnBuildingCrush");
}
