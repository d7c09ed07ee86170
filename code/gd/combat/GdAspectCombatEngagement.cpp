/*
 * Turns a chosen target and attack into action: a job chain for a figure, an immediate spell for a
 * building. Orders come in through CommandAttack, which tests them with CanAttack and runs
 * AttackTarget; this rates the one target into m_Current, copies the result to m_BestCombat and
 * calls Engage. LeaveCombat decides after a fight whether to return to a known target or search
 * with Fight. PrepareEvaluation has to run before a rating, because it clears the two flags
 * m_BestTargetSet and m_BestAttackSet that Engage relies on. CanAttackNow and GetAttackRange
 * answer questions without starting a fight.
 */
#include <algorithm>

#include "GdAspectAttackable.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdAspectSpellMemory.h"
#include "GdCombatChains.h"
#include "GdCombatRules.h"
#include "GdEntityPositionList.h"
#include "GdEntityPositionListRanged.h"
#include "GdFigureAttackManager.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "GdSpellCasting.h"
#include "GdTriggerManager.h"
#include "ResMain.h"

namespace rules = GdCombatRules;

namespace {
constexpr uint32_t kInvisible = 449;
constexpr uint32_t kEngagementSeesShadows = 102;
// Marks in GetAttackRange that nothing has set a reach yet. It must lie above real ranges, since
// the smallest value wins.
constexpr float kNoReach = 20000.0f;
constexpr float kDefaultReach = 20.0f;
// Spell record parameter of the maximum range.
constexpr uint8_t kRangeParameter = 5;

bool IsCombatChain(uint32_t type) {
    return type == CGdJobChain::CHAIN_ATTACK_MELEE || type == CGdJobChain::CHAIN_ATTACK_RANGED ||
           type == CGdJobChain::CHAIN_CAST_SPELL || type == CGdJobChain::CHAIN_ROD;
}

// The chain that carries out an option; 0 when none fits.
uint32_t ChainTypeFor(const CGdCombatOption& option) {
    // A spell takes precedence over the weapon in the same option. Weapon type 9 has its own chain
    // and is tested before the melee and ranged groups.
    if (option.Spell != 0) return CGdJobChain::CHAIN_CAST_SPELL;
    const uint8_t weapon = option.Attack.GetWeaponType();
    if (weapon == 9) return CGdJobChain::CHAIN_ROD;
    if (CGdFigureAttackManager::IsMelee(weapon)) return CGdJobChain::CHAIN_ATTACK_MELEE;
    if (CGdFigureAttackManager::IsRanged(weapon)) return CGdJobChain::CHAIN_ATTACK_RANGED;
    return 0;
}

// An empty ranged position list answers with the identity, so a zero translation stands for no aim
// point.
bool IsZeroEngagementVector(const CMatVector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A shadow creature is seen only by those that see shadows and by other shadow creatures.
bool HiddenFrom(const CGdEntity& target, const CGdEntity& owner) {
    const CGdFigure* figure = rules::AsFigure(&target);
    if (!figure || !(figure->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE)) return false;
    if (owner.HasAbility(kEngagementSeesShadows)) return false;
    const CGdFigure* self = rules::AsFigure(&owner);
    return !(self && (self->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE));
}

bool HostileTo(const CGdEntity& target, const CGdEntity& owner) {
    const auto* positioned = dynamic_cast<const CGdEntityPositioned*>(&target);
    return positioned && positioned->IsHostileTo(owner);
}
}  // namespace

// Adds the owner to the attacker count of a living figure that has no invisibility link.
// PrepareEvaluation takes one off under the same conditions, so the two tests must be changed
// together.
void CGdAspectCombat::RaiseAttackers() {
    CGdEntity* target = rules::AsFigure(m_BestCombat.Target.Ref.GetEntity());
    if (!target || !target->IsAlive() || target->HasSpellLink(kInvisible)) return;
    if (auto* attackable = dynamic_cast<CGdAspectAttackable*>(target->GetAspect(CGdAspect::TYPE_ATTACKABLE)))
        attackable->AddAttackers(1);
}

// Tells whether the figure's current chain already carries out this option. Without a combat chain
// the compared option stays in its reset state. The target must match, and then the same nonzero
// spell or the same attack is enough.
bool CGdAspectCombat::IsChainDoing(const CGdCombatOption& option) const {
    const CGdFigure* figure = rules::AsFigure(GetOwner());
    if (!figure) return false;
    const CGdJobChain* chain = figure->GetJobManager().GetCurrentJobChain();
    CGdCombatOption doing;
    doing.Reset();
    if (chain && IsCombatChain(chain->GetType())) IGdCombatChains::Get().GetChainOption(*chain, doing);
    if (!rules::SameTarget(doing.Target, option.Target)) return false;
    if (doing.Spell != 0 && doing.Spell == option.Spell) return true;
    return doing.Attack == option.Attack;
}

// Acts on m_BestCombat if both flags say that it is complete. Figures get a job chain whose place
// among their jobs depends on who asked; buildings take a short path of their own and return
// early.
void CGdAspectCombat::Engage() {
    // Taken before the reset, because the test further down needs the value the caller left in the
    // evaluation.
    const int32_t beyondBasePoint = m_Evaluation.BeyondBasePoint;
    ResetEvaluation();
    CGdEntity* owner = GetOwner();
    if (!owner) return;

    if (CGdBuilding* building = rules::AsBuilding(owner)) {
        if (!m_BestAttackSet || !m_BestTargetSet || !(m_BestCombat.HasAttack() || m_BestCombat.Spell != 0)) return;
        RaiseAttackers();
        // A building has no jobs: it casts at once.
        if (m_BestCombat.Spell != 0 && building->GetAspect(CGdAspect::TYPE_SPELL_MEMORY)) {
            CastSpellAtTarget(building->GetID(), m_BestCombat.Spell, building->GetSpellPower(m_BestCombat.Spell),
                              m_BestCombat.Target, 1);
        }
        return;
    }

    CGdFigure* figure = rules::AsFigure(owner);
    if (!figure) return;
    CGdJobManager& jobs = figure->GetJobManager();
    CGdJobChain* running = jobs.GetCurrentJobChain();
    if (beyondBasePoint && running && IsCombatChain(running->GetType())) {
        // The enemy left the area the figure keeps: its fight ends as if another chain were queued.
        running->RequestStop();
        return;
    }
    // Weapon type 9 is accepted by its type, so a rod passes even where HasAttack reports nothing.
    if (!m_BestAttackSet || !m_BestTargetSet ||
        !(m_BestCombat.HasAttack() || m_BestCombat.Spell != 0 || m_BestCombat.Attack.GetWeaponType() == 9))
        return;
    // During the periodic evaluation an unchanged choice leaves the running chain alone; a new one
    // would start the same action over.
    if (m_TriggerActive && IsChainDoing(m_BestCombat)) return;
    RaiseAttackers();

    const uint32_t type = ChainTypeFor(m_BestCombat);
    if (type == 0) return;
    std::unique_ptr<CGdJobChain> chain = IGdCombatChains::Get().CreateChain(
        type, *figure, m_BestCombat.Target, m_BestCombat.Attack, m_BestCombat.Spell, m_ChangeJobChain);
    if (!chain) return;
    // CommandAttack raises m_ChangeJobChain, so a player's order is tested first. The periodic
    // evaluation inserts its chain when a combat chain is running and sets it otherwise; calls
    // from elsewhere queue theirs.
    if (m_ChangeJobChain) {
        jobs.AddJobChain(std::move(chain), 0);
    } else if (m_TriggerActive) {
        if (running && IsCombatChain(running->GetType()))
            jobs.InsertJobChain(std::move(chain));
        else
            jobs.SetJobChain(std::move(chain));
    } else {
        jobs.QueueJobChain(std::move(chain));
    }
}

// Fights one given target without searching for others. The target counts as manual from here on,
// which makes later triggers come back to m_UserTarget instead of calling Fight.
void CGdAspectCombat::AttackTarget(const CGdTarget& given, int32_t force) {
    // Callers pass the aspect's own targets, which change below.
    const CGdTarget target = given;
    m_ManualAttack = 1;
    m_UserForceAttack = force;
    CGdEntity* owner = GetOwner();
    CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(target.Ref);
    if (!entity || !entity->IsAttackableBy(owner) || HiddenFrom(*entity, *owner)) {
        SetState(STATE_IDLE);
    } else {
        CGdCombatOption work;
        work.Reset(100.0f);
        m_BestCombat.Target.Ref = target.Ref;
        m_BestCombat.Target.X = target.X;
        m_BestCombat.Target.Y = target.Y;
        // Set before the rating, while m_BestAttackSet follows only once the rating has produced a
        // target. After a PrepareEvaluation, a failed rating therefore leaves Engage with nothing
        // to start.
        m_BestTargetSet = 1;
        EvaluateTarget(*entity, work, 1, 0, 0);
        if (m_Current.Target.Ref.IsValid()) {
            SetState(STATE_FIGHT);
            // Owners that fight by hate alone need the target in their hate data, or their next
            // search would not know of it.
            if (m_AttributeFlags & ATTRIBUTE_HATE_ONLY) {
                if (auto* hate = dynamic_cast<CGdAspectHate*>(owner->GetAspect(CGdAspect::TYPE_HATE)))
                    hate->SetLastAttacker(target.Ref);
            }
            m_BestCombat = m_Current;
            m_BestAttackSet = 1;
            SetState(STATE_FIGHT);
        }
    }
    // An ordered target may lie outside the area the figure keeps. With this at 0, Engage does not
    // stop the running chain for that reason.
    m_Evaluation.BeyondBasePoint = 0;
    Engage();
    m_Current.Reset();
    ResetEvaluation();
}

// Carries out an attack order if CanAttack allows it. The target is kept in m_UserTarget so that
// the periodic evaluation can take it up again, and m_ChangeJobChain is raised just for the one
// call.
void CGdAspectCombat::CommandAttack(const CGdTarget& target, int32_t force) {
    if (CanAttack(target)) {
        m_ChangeJobChain = 1;
        PrepareEvaluation(1);
        m_UserTarget = target;
        m_UserForceAttack = force;
        AttackTarget(target, force);
        m_ChangeJobChain = 0;
    }
    ResetEvaluation();
}

// Checks an order before it is given: the figure must be commandable and the target alive and
// hostile. A building must also offer something to at least one attack or spell, such as a place
// to stand or an aim point.
bool CGdAspectCombat::CanAttack(const CGdTarget& target) {
    CGdFigure* figure = rules::AsFigure(GetOwner());
    if (!figure || !IGdJobs::Get().IsCommandable(figure->GetID(), 1)) return false;
    CGdEntity* entity = target.Ref.GetEntity();
    const auto* memory = dynamic_cast<const CGdAspectSpellMemory*>(figure->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));

    if (figure->GetAttackManager().HasAttacks()) {
        if (target.Ref.Category == CGdEntity::CATEGORY_FIGURE) {
            return entity && entity->IsAttackableBy(figure) && entity->IsAlive() && HostileTo(*entity, *figure);
        }
        if (target.Ref.Category != CGdEntity::CATEGORY_BUILDING) return false;
        CGdBuilding* building =
            rules::AsBuilding(CGdIdAdministration::GetInstance().GetEntity(target.Ref.ID));
        if (!building || !building->IsAlive() || !HostileTo(*building, *figure)) return false;
        const uint8_t kind = figure->GetRadiusType();
        for (const CGtAttack& attack : figure->GetAttackManager().GetAttacks()) {
            const uint8_t weapon = attack.GetWeaponType();
            // Melee weapons and rods need a place at the building that has a locator for the
            // figure's radius type.
            if (CGdFigureAttackManager::IsMelee(weapon) || weapon == 9) {
                const auto chosen = building->GetPositionList().FindPositionFor(*figure, false, false);
                if (chosen.second != CGdEntityPositionList::kNone && chosen.first.HasLocatorOfKind(kind)) return true;
            } else if (CGdFigureAttackManager::IsRanged(weapon)) {
                if (!IsZeroEngagementVector(building->GetRangedPositionList().GetPosition(*figure).t))
                    return true;
            }
        }
        // Reached when none of the attacks fits. A spell with flag 0x2 can still serve, provided
        // the building has an aim point.
        if (memory && !IsZeroEngagementVector(building->GetRangedPositionList().GetPosition(*figure).t)) {
            const CResMain& db = CResMain::GetInstance();
            for (const auto& [spell, entry] : memory->GetSpells())
                if (db.SpellGet(spell).GetFlags2() & 0x2) return true;
        }
        return false;
    }
    // Without attacks, a figure with a spell memory needs just a living, hostile target.
    if (memory) return entity && HostileTo(*entity, *figure) && entity->IsAlive();

    // A figure left without attacks takes them from its unit record again; the order waits for the next ask.
    figure->ApplyUnitData();
    return false;
}

// Asks whether the owner could attack this entity at once. It runs a real rating and so overwrites
// m_Current and the evaluation; only the two manual fields are put back.
bool CGdAspectCombat::CanAttackNow(CGdEntity& entity, int32_t force) {
    PrepareEvaluation(0);
    // The 0 forbids redirection, so a spell effect on the owner cannot start an attack from within
    // this query.
    if (!CheckSpellEffects(0)) return false;
    CGdEntity& owner = *GetOwner();
    if (HiddenFrom(entity, owner)) return false;

    // The rating is to treat the entity as a manual target. The old values return right after it,
    // before the early exits below.
    const int32_t manual = m_ManualAttack;
    const int32_t userForce = m_UserForceAttack;
    m_ManualAttack = 1;
    m_UserForceAttack = force;
    const bool hostile = rules::RelationTowards(entity, owner) < 0;
    CGdCombatOption work;
    work.Reset(100.0f);
    RateSpells(entity, work, hostile ? INTENT_HARM : INTENT_HELP, 1, 0, 1);
    RateAttacks(entity, work, 1, 0, hostile ? 1 : 0, 1);
    m_ManualAttack = manual;
    m_UserForceAttack = userForce;

    // A melee attack must also be able to get there: a figure has to stand in the same path
    // rectangle, and a building needs a place for the attacker's radius type.
    if (CGdFigureAttackManager::IsMelee(m_Current.Attack.GetWeaponType())) {
        if (CGdFigure* self = rules::AsFigure(&owner)) {
            if (const auto* foe = dynamic_cast<const CGdEntityPositioned*>(&entity);
                foe && entity.GetCategory() == CGdEntity::CATEGORY_FIGURE) {
                const CMatVector3& a = self->GetWorldPosition();
                const CMatVector3& b = foe->GetWorldPosition();
                if (!IGdPathManager::Get().IsSameRect(a.x, a.z, b.x, b.z)) return false;
            } else if (const CGdBuilding* building = rules::AsBuilding(&entity)) {
                if (!building->GetPositionList().GetPositionFor(*self, false).HasLocatorOfKind(self->GetRadiusType()))
                    return false;
            }
            // Without force, these figures are kept out of melee.
            if (!force && ((self->GetFigureFlags() & CGdFigure::FLAG_UNIT_FLAG_8) ||
                           self->GetTask() == CGdFigure::TASK_WORKER))
                return false;
        }
    }
    return (m_Current.Target.Ref.IsValid() && m_Current.Spell != 0) || m_Current.HasAttack() ||
           m_Current.Attack.GetWeaponType() == 9;
}

// Returns the shortest range among the owner's spells and attacks, so that from there each of them
// reaches. Ranges of 30 and 12 bring reach from 20000 to 30 and then to 12.
float CGdAspectCombat::GetAttackRange() {
    CGdEntity& owner = *GetOwner();
    const uint16_t level = rules::LevelOf(&owner);
    m_Evaluation.Level = level;
    const CResMain& db = CResMain::GetInstance();
    float reach = kNoReach;
    if (const auto* memory = dynamic_cast<const CGdAspectSpellMemory*>(owner.GetAspect(CGdAspect::TYPE_SPELL_MEMORY))) {
        for (const auto& [spell, entry] : memory->GetSpells()) {
            const CResSpell& record = db.SpellGet(spell);
            // A spell without a maximum range has to be cast from close by.
            reach = record.HasParameter(kRangeParameter)
                        ? std::min(reach, record.GetParameterValue(kRangeParameter, entry.Power * float(level), level))
                        : 0.0f;
        }
    }
    if (const CGdFigure* figure = rules::AsFigure(&owner)) {
        const bool noMelee = (figure->GetFigureFlags() & CGdFigure::FLAG_UNIT_FLAG_8) != 0;
        for (const CGtAttack& attack : figure->GetAttackManager().GetAttacks()) {
            const uint8_t weapon = attack.GetWeaponType();
            // Melee weapons are skipped for such a figure, as their short range would otherwise
            // decide the result.
            if (noMelee && CGdFigureAttackManager::IsMelee(weapon)) continue;
            if (weapon == 9) {
                const CResSpell& record = db.SpellGet(attack.GetRodSpell());
                reach = record.HasParameter(kRangeParameter)
                            ? std::min(reach, record.GetParameterValue(kRangeParameter, attack.GetRodSpellPower(), level))
                            : 0.0f;
            } else {
                reach = std::min(reach, attack.GetRange(1));
            }
        }
    }
    // Nothing lowered the start value, for example because there are neither spells nor attacks.
    if (reach == kNoReach) reach = kDefaultReach;
    ResetEvaluation();
    return reach;
}

// Chooses what follows a fight. Reasons 3, 4 and 5 block the last target with the current step;
// the default case tries to go on with a known one.
void CGdAspectCombat::LeaveCombat(int32_t reason) {
    PrepareEvaluation(1);
    if (s_TurnOffAll) {
        m_UserTarget.Ref.Clear();
        m_BestCombat.Target.Ref.Clear();
    }
    if (!(m_AttributeFlags & ATTRIBUTE_HUMAN_OWNED)) SetState(STATE_FIGHT);
    const uint32_t now = CGdTriggerManager::GetInstance().GetStep();
    switch (reason) {
        case 5:
            // The reference is stored and its hate removed before it is cleared, since both steps
            // still need it.
            m_Blocked.push_back({m_BestCombat.Target.Ref, now});
            m_UserTarget.Ref.Clear();
            if (auto* hate = dynamic_cast<CGdAspectHate*>(GetOwner()->GetAspect(CGdAspect::TYPE_HATE)))
                hate->RemoveHate(m_BestCombat.Target.Ref);
            m_BestCombat.Target.Ref.Clear();
            break;
        case 3:
        case 4:
            m_Blocked.push_back({m_BestCombat.Target.Ref, now});
            // The player's target is resumed only if it is usable and differs from the one just
            // blocked. Otherwise Fight(1) searches and will not take the same target again.
            if (!m_UserTarget.Ref.IsValid() || !IsTargetUsable(m_UserTarget.Ref) ||
                (m_BestCombat.Target.Ref.IsValid() && m_BestCombat.Target.Ref.Category == m_UserTarget.Ref.Category &&
                 m_BestCombat.Target.Ref.SubCategory == m_UserTarget.Ref.SubCategory &&
                 m_BestCombat.Target.Ref.ID == m_UserTarget.Ref.ID))
                Fight(1);
            else
                AttackTarget(m_UserTarget, m_UserForceAttack);
            break;
        default:
            // A manual fight goes on with its last target while that is usable, then with the
            // player's target if that is still valid, and searches only after that.
            if (!m_ManualAttack) {
                Fight(0);
            } else if (m_BestCombat.Target.Ref.IsValid() && IsTargetUsable(m_BestCombat.Target.Ref)) {
                AttackTarget(m_BestCombat.Target, m_UserForceAttack);
            } else if (m_UserTarget.Ref.IsValid() && IsTargetUsable(m_UserTarget.Ref)) {
                AttackTarget(m_UserTarget, m_UserForceAttack);
            } else {
                Fight(0);
            }
            break;
    }
    ResetEvaluation();
}
