/*
 * Runs the periodic evaluation that decides whom the owner fights and how. Trigger calls
 * PrepareEvaluation to collect flags, level, mana and ready spells, and then follows the manual
 * target or calls Fight. Fight lets the spell effects on the owner have their say, searches for
 * targets, sets the combat state from the result and hands a complete choice to Engage. The style
 * flags are rebuilt for each evaluation, and CheckSpellEffects changes them afterwards, so it must
 * run after PrepareEvaluation.
 */
#include <cmath>

#include "GdAspectAttackable.h"
#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdAspectSpellMemory.h"
#include "GdCombatRules.h"
#include "GdCombatValues.h"
#include "GdEntityPositionList.h"
#include "GdFigureAttackManager.h"
#include "GdGameServices.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "ResMain.h"

namespace rules = GdCombatRules;

namespace {
constexpr uint32_t kEvaluationInvisible = 449;
constexpr uint32_t kAbilityCatapult = 93;
constexpr uint32_t kEvaluationSeesShadows = 102;
// The bits that the spell effects on the owner take away: it neither guards nor stays nor waits for hate.
constexpr uint32_t kFreedBits = 0x10 | 0x20 | 0x100 | 0x200;

bool IsHealSpell(uint32_t spell) {
    return rules::IsOneOf(spell, {2, 52, 53, 66, 264, 271, 337, 401});
}
bool IsRaiseOrResurrect(uint32_t spell) {
    return rules::IsOneOf(spell, {106, 107, 108, 109, 125, 202, 267, 326, 339, 392, 393, 424});
}

// Gives null when the entity has no hate aspect; callers test it before use.
CGdAspectHate* HateOf(CGdEntity& entity) {
    return dynamic_cast<CGdAspectHate*>(entity.GetAspect(CGdAspect::TYPE_HATE));
}
}  // namespace

// Handles two keys. The leave key sends the owner to idle, but only if it is still leaving when
// the delay ends; the evaluation key runs one full round and schedules the next.
int CGdAspectCombat::Trigger(uint32_t key) {
    if (key == kLeaveKey) {
        if (m_StateFlags & STATE_LEAVE) SetState(STATE_IDLE);
    } else if (key == kEvaluationKey) {
        // Engage reads this to tell a periodic round from a direct call. It stays set until the
        // round is over.
        m_TriggerActive = 1;
        PrepareEvaluation(1);
        if (m_ManualAttack && IsTargetUsable(m_UserTarget.Ref)) {
            CGdBuilding* building = rules::AsBuilding(m_UserTarget.Ref.GetEntity());
            CGdFigure* self = rules::AsFigure(GetOwner());
            if (building && self && CGdFigureAttackManager::IsMelee(m_BestCombat.Attack.GetWeaponType())) {
                // A melee attack on a building needs a place at it; without one the search decides anew.
                const uint8_t kind = self->GetRadiusType();
                const auto chosen = building->GetPositionList().FindPositionFor(*self, false, false);
                Fight(chosen.first.HasLocatorOfKind(kind) ? 0 : 1);
            } else {
                AttackTarget(m_UserTarget, m_UserForceAttack);
            }
        } else {
            Fight(0);
        }
        // Tested after the round, because the fight decisions above may have changed whether the
        // owner still needs evaluations.
        if (m_Trigger) {
            CGdTriggerManager::GetInstance().TriggerAddDelayed(this, kEvaluationDelay, kEvaluationKey);
        }
        m_TriggerActive = 0;
    }
    ResetEvaluation();
    return 1;
}

// More than a query: a negative answer also clears the player's target and its force setting. The
// reference passed in may be m_UserTarget.Ref itself, so the result is settled before the
// clearing.
bool CGdAspectCombat::IsTargetUsable(const CGdEntityRef& ref) {
    bool usable = false;
    if (ref.IsValid() && ref.Category != CGdEntity::CATEGORY_WORLD) {
        if (CGdEntity* entity = ref.GetEntity()) {
            if (entity->IsAlive()) {
                usable = true;
            } else if ((m_StyleFlags & STYLE_RAISES) &&
                       m_UserTarget.Ref.Category == CGdEntity::CATEGORY_FIGURE &&
                       rules::IsDeadFigure(entity)) {
                const uint32_t task = rules::TaskOf(entity);
                usable = task != CGdFigure::TASK_HERO && task != CGdFigure::TASK_AVATAR;
            }
        }
    }
    if (!usable) {
        m_UserTarget.Ref.Clear();
        m_UserForceAttack = 0;
    }
    return usable;
}

// Brings the state to a known start before targets are rated. With checkReady 0, spells count as
// ready regardless of IsSpellReady, which suits questions about ability in principle. Heroes and
// owners without a spell memory leave early, so their spell list gets no entries here.
void CGdAspectCombat::PrepareEvaluation(int32_t checkReady) {
    ResetEvaluation();
    m_StyleFlags = 0;
    m_Current.Reset();
    m_BestTargetSet = 0;
    m_BestAttackSet = 0;
    UpdateAttributeFlags();

    CGdEntity& owner = *GetOwner();
    m_Evaluation.EvalStep = CGdTriggerManager::GetInstance().GetStep();
    CGdFigure* figure = rules::AsFigure(&owner);
    if (figure) {
        m_Evaluation.Level = figure->GetLevel();
        if (figure->GetFigureFlags() & CGdFigure::FLAG_UNIT_FLAG_8) m_StyleFlags |= STYLE_FIGURE_FLAG_80;
    } else if (const CGdBuilding* building = rules::AsBuilding(&owner)) {
        m_Evaluation.Level = building->GetLevel();
    }
    // Holding lasts until the next evaluation; the owner then gets a new chance to choose.
    if (m_StateFlags & STATE_HOLD) SetState(STATE_FIGHT);

    // The owner is no longer counted as attacking the figure it fought; an evaluation may choose anew.
    if (CGdEntity* target = rules::AsFigure(m_BestCombat.Target.Ref.GetEntity());
        target && target->IsAlive()) {
        if (!target->HasSpellLink(kEvaluationInvisible)) {
            if (auto* attackable = dynamic_cast<CGdAspectAttackable*>(target->GetAspect(CGdAspect::TYPE_ATTACKABLE)))
                attackable->RemoveAttackers(1);
        }
    }

    if (rules::IsShadowCreature(&owner)) m_StyleFlags |= STYLE_SHADOW_CREATURE;
    if (owner.HasAbility(kEvaluationSeesShadows)) m_StyleFlags |= STYLE_SEES_SHADOWS;

    // These owners take their style from rods alone. Several rods add up their flags, and the last
    // raising one found sets SpecialSpell.
    if (m_AttributeFlags & ATTRIBUTE_PLAYER_HERO) {
        // Heroes and avatars fight with their rods; their spells are cast by the player.
        if (!figure) return;
        for (const CGtAttack& attack : figure->GetAttackManager().GetAttacks()) {
            if (attack.GetWeaponType() != 9) continue;
            m_StyleFlags |= STYLE_ROD;
            const uint32_t rodSpell = attack.GetRodSpell();
            if (rodSpell == 197 || rodSpell == 200) {
                m_StyleFlags |= STYLE_RAISES;
                m_Evaluation.SpecialSpell = rodSpell;
            } else if (rodSpell == 199 || rodSpell == 245) {
                m_StyleFlags |= STYLE_HEALER;
            }
        }
        return;
    }

    const auto* memory = dynamic_cast<const CGdAspectSpellMemory*>(owner.GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    if (!memory) return;
    if (const auto* mana = dynamic_cast<const CGdAspectAttributesBase*>(owner.GetAspect(CGdAspect::TYPE_MANA))) {
        // The percentage is rounded down: 50 of 80 gives 62.5 and is stored as 62.
        const float current = mana->GetCurrent();
        const float maximum = mana->GetMaximum();
        // A pool without maximum counts as empty rather than as a division by zero.
        m_Evaluation.ManaPercent = maximum != 0.0f ? uint8_t(std::floor(100.0f * current / maximum)) : 0;
        m_Evaluation.Mana = current;
    }
    if (!memory->GetSpells().empty()) m_StyleFlags |= STYLE_HAS_SPELLS;

    std::vector<std::pair<uint32_t, float>> work;
    const CResMain& db = CResMain::GetInstance();
    for (const auto& [spell, entry] : memory->GetSpells()) {
        // The weight grows with the level: power 2 at level 10 gives 20.
        const float weight = entry.Power * float(m_Evaluation.Level);
        const bool ready = checkReady ? IsSpellReady(spell, *memory) : true;
        if (ready) {
            const uint32_t category = db.SpellGet(spell).GetTargetSide();
            if (category == 1) m_StyleFlags |= STYLE_HARMFUL_READY;
            if (category == 2 || category == 3) m_StyleFlags |= STYLE_HELPFUL_READY;
        }
        // Stands before the readiness test on purpose of order: an owner counts as a healer even
        // while its healing spell is not ready.
        if (IsHealSpell(spell)) m_StyleFlags |= STYLE_HEALER;
        if (!ready) continue;
        work.emplace_back(spell, weight);
        // If several such spells are ready, the last one visited stays in SpecialSpell.
        if (IsRaiseOrResurrect(spell)) {
            m_StyleFlags |= STYLE_RAISES;
            m_Evaluation.SpecialSpell = spell;
        }
        if (spell == 118 || spell == 175) m_StyleFlags |= STYLE_REVEALS_SHADOWS;
        if (spell == 115) m_StyleFlags |= STYLE_SHADOW_ATTACK_115;
        if (spell == 116) m_StyleFlags |= STYLE_SHADOW_ATTACK_116;
        if (spell == 117) m_StyleFlags |= STYLE_SHADOW_ATTACK_117;
    }
    // The order in which spells are tried comes from the game's generator, so replays agree.
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
    // The drawn spell is erased, so each moves over exactly once. The generator is asked once per
    // ready spell, even for the last: three spells take three draws.
    while (!work.empty()) {
        const size_t k = random.Next(uint16_t(work.size() - 1));
        m_Evaluation.Spells.push_back(work[k]);
        work.erase(work.begin() + std::ptrdiff_t(k));
    }
}

// Derives the attributes anew from ability, owner, task and jobs. The two pet bits are the
// exception: they are kept, since nothing here could work them out again.
void CGdAspectCombat::UpdateAttributeFlags() {
    CGdEntity& owner = *GetOwner();
    m_AttributeFlags &= ATTRIBUTE_PET_OF_MASTER | ATTRIBUTE_PET_WITH_MASTER;
    if (owner.HasAbility(kAbilityCatapult)) m_AttributeFlags |= ATTRIBUTE_CATAPULT;

    if (CGdFigure* figure = rules::AsFigure(&owner)) {
        m_AttributeFlags |= ATTRIBUTE_FIGURE;
        // An owner ID of 0 means that no player is looked up, and then neither ownership bit is
        // set.
        CGdEntity* player =
            figure->GetOwnerID() ? CGdIdAdministration::GetInstance().GetEntity(figure->GetOwnerID()) : nullptr;
        if (player) {
            if (player->GetCategory() == CGdEntity::CATEGORY_PLAYER)
                m_AttributeFlags |= ATTRIBUTE_HUMAN_OWNED;
            else if (player->GetCategory() == CGdEntity::CATEGORY_CLAN)
                m_AttributeFlags |= ATTRIBUTE_AI_OWNED;
        }
        const bool human = (m_AttributeFlags & ATTRIBUTE_HUMAN_OWNED) != 0;
        const uint32_t task = figure->GetTask();
        // A figure in a combat job does not guard, so the bit is worked out once and added where
        // the task allows it.
        const uint32_t guarding = figure->IsInCombatJob() ? 0u : uint32_t(ATTRIBUTE_GUARDING);
        if (task == CGdFigure::TASK_AVATAR && human) {
            const auto* base = dynamic_cast<const CGdPlayerBase*>(player);
            if (base && base->HasFlags(0x1)) {
                m_AttributeFlags |= guarding;
            } else {
                const IGdRPGData* rpg = base ? base->GetRPGData() : nullptr;
                // Mode 1 guards and mode 3 has its own bit. Other modes leave the avatar
                // stationary, as does a missing player base or missing RPG data, which counts as
                // mode 0.
                switch (rpg ? rpg->Get3rdPersonAttackMode() : 0) {
                    case 1:
                        m_AttributeFlags |= guarding;
                        break;
                    case 3:
                        m_AttributeFlags |= ATTRIBUTE_AVATAR_ATTACK_MODE_3;
                        break;
                    default:
                        m_AttributeFlags |= ATTRIBUTE_STATIONARY;
                        break;
                }
            }
            m_AttributeFlags |= ATTRIBUTE_PLAYER_HERO | ATTRIBUTE_TALK_GUARD;
        } else if (task == CGdFigure::TASK_HERO && human) {
            m_AttributeFlags |= guarding | ATTRIBUTE_PLAYER_HERO;
        } else if (task == CGdFigure::TASK_WORKER) {
            m_AttributeFlags |= ATTRIBUTE_GUARDING | ATTRIBUTE_STATIONARY | ATTRIBUTE_HATE_ONLY;
        } else if (player) {
            m_AttributeFlags |= human ? guarding : ATTRIBUTE_COMPUTER_UNIT;
        }
        return;
    }
    // Reached by owners that are not figures, as the branch above returns.
    m_AttributeFlags |= ATTRIBUTE_STATIONARY;
    if (const CGdBuilding* building = rules::AsBuilding(&owner)) {
        m_AttributeFlags |= ATTRIBUTE_BUILDING;
        const auto* memory =
            dynamic_cast<const CGdAspectSpellMemory*>(owner.GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
        // A building counts as a tower through its type or through having at least one spell.
        if (building->IsCombatType() || (memory && !memory->GetSpells().empty())) m_AttributeFlags |= ATTRIBUTE_TOWER;
    }
}

// Applies the spells on the owner to this round's flags and returns false when the round must end.
// That happens during a talk, for a worker whose job is not running, or when a spell has already
// been dealt with in full.
bool CGdAspectCombat::CheckSpellEffects(int32_t allowRedirect) {
    CGdEntity& owner = *GetOwner();
    CGdFigure* figure = rules::AsFigure(&owner);
    const CGdJobChain* chain = figure ? figure->GetJobManager().GetCurrentJobChain() : nullptr;
    if ((m_AttributeFlags & ATTRIBUTE_TALK_GUARD) && chain &&
        (chain->GetType() == CGdJobChain::CHAIN_TALK || chain->GetType() == CGdJobChain::CHAIN_SCRIPT_TALK))
        return false;
    if (figure && figure->GetTask() == CGdFigure::TASK_WORKER && allowRedirect && chain && chain->GetCurrentJob() &&
        !chain->GetCurrentJob()->IsRunning())
        return false;

    IGdSpellEntities& spells = IGdSpellEntities::Get();
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    // Ending a spell takes its link away: walk a copy.
    const std::vector<CGdEntity::SSpellLink> links = owner.GetSpellLinks();
    for (const CGdEntity::SSpellLink& link : links) {
        CGdEntity* spell = admin.GetEntity(link.spellId);
        // A link may name an entity that no longer exists, for instance after an earlier pass of
        // this loop ended a spell.
        if (!spell) continue;
        switch (link.spellType) {
            case 49:
            case 243:
            case 320:
                m_StyleFlags |= STYLE_AMOK;
                m_AttributeFlags &= ~kFreedBits;
                break;
            case 127:
            case 279:
                m_StyleFlags |= STYLE_BERSERK;
                // Emptying the prepared list leaves the search no spells to try.
                m_Evaluation.Spells.clear();
                m_AttributeFlags &= ~kFreedBits;
                break;
            case 168:
            case 319:
                m_AttributeFlags &= ~kFreedBits;
                m_StyleFlags |= STYLE_SILENCED;
                break;
            case 94:
                m_StyleFlags |= STYLE_SILENCED;
                break;
            // The owner's own spell is ended and the round stops here; one cast by somebody else
            // has no effect.
            case 161:
                if (spells.GetSourceID(*spell) == owner.GetID()) {
                    spells.End(*spell);
                    return false;
                }
                break;
            case 95: {
                if (!allowRedirect) break;
                CGdTarget target;
                if (!spells.GetTarget(*spell, target) || !target.Ref.IsValid() || !IsTargetUsable(target.Ref)) break;
                const int32_t type = spells.GetAttackThisType(*spell);
                // Types 0 to 2 steer by hate: type 2 adds 300, types 0 and 1 add 3000, and the
                // normal search goes on. Other types attack the target directly and end the round.
                if (type >= 0 && type <= 2) {
                    if (CGdAspectHate* hate = HateOf(owner)) hate->ChangeHate(target.Ref, type == 2 ? 300.0f : 3000.0f, 1);
                    m_BestCombat.Target.Ref = target.Ref;
                    break;
                }
                AttackTarget(target, 1);
                // Forgetting the target after a one-shot effect keeps the next trigger from
                // returning to it as a manual one.
                if (spells.IsAttackThisOneShot(*spell)) m_UserTarget.Ref.Clear();
                return false;
            }
            default:
                break;
        }
    }
    return true;
}

// Searches for a target and acts on the result. A nonzero repeat means that the last target did
// not work out: if the search finds it again, the owner holds instead of attacking it once more.
void CGdAspectCombat::Fight(int32_t repeat) {
    if (s_TurnOffAll || m_CombatSuppressed || !CheckSpellEffects(1)) return;
    // From here the fight is the owner's own choice. AttackTarget sets this again if the round
    // falls back on the player's target.
    m_ManualAttack = 0;
    if (m_AttributeFlags & ATTRIBUTE_HATE_ONLY)
        SearchHatedTargets(repeat);
    else
        SearchTargets(repeat);

    CGdEntity& owner = *GetOwner();
    const bool human = (m_AttributeFlags & ATTRIBUTE_HUMAN_OWNED) != 0;
    const bool hasOption = m_Current.HasAttack() || m_Current.HasSpell();
    // Nothing to attack with was found. Weapon type 9 does not come in here, even when hasOption
    // is false. Near enemies lead to hold if there is hate and to idle if not; far ones alert
    // owners that are not human-owned.
    if (!hasOption && m_Current.Attack.GetWeaponType() == 0) {
        if (m_Evaluation.EnemyCount > 0)
            SetState(m_Evaluation.HateSum == 0.0f ? STATE_IDLE : STATE_HOLD);
        else
            SetState(m_Evaluation.FarEnemyCount > 0 && !human ? STATE_ALERT : STATE_IDLE);
    }

    CGdFigure* figure = rules::AsFigure(&owner);
    if (m_Current.Target.Ref.IsValid() && hasOption) {
        const bool walkingPlayerFigure =
            (m_AttributeFlags & (ATTRIBUTE_HUMAN_OWNED | ATTRIBUTE_FIGURE)) == (ATTRIBUTE_HUMAN_OWNED | ATTRIBUTE_FIGURE) &&
            figure && figure->IsInCombatJob();
        // A first small amount of hate makes the chosen target known to the hate aspect, so that
        // later rounds have something to go by.
        if ((m_Evaluation.HateSum == 0.0f && !human) || walkingPlayerFigure) {
            if (CGdAspectHate* hate = HateOf(owner)) hate->ChangeHate(m_Current.Target.Ref, 10.0f, 0);
        }

        CGdEntity* target = m_Current.Target.Ref.GetEntity();
        // Just walking melee fighters need the path test; flying figures and other weapons skip
        // it.
        if (figure && !rules::Flies(figure) && m_Current.Target.Ref.Category != CGdEntity::CATEGORY_WORLD &&
            CGdFigureAttackManager::IsMelee(m_Current.Attack.GetWeaponType()) && target) {
            CMatVector3 goal(0.0f, 0.0f, 0.0f);
            if (const CGdFigure* foe = rules::AsFigure(target)) {
                goal = foe->GetWorldPosition();
            } else if (const CGdBuilding* building = rules::AsBuilding(target)) {
                // The distance is measured to the place where the figure would stand, not to the
                // middle of the building.
                const uint8_t kind = figure->GetRadiusType();
                const auto chosen = building->GetPositionList().FindPositionFor(*figure, false, false);
                if (chosen.first.HasLocatorOfKind(kind)) goal = chosen.first.GetLocatorOfKind(kind).t;
            }
            const CMatVector3& from = figure->GetWorldPosition();
            const IGdPathManager& paths = IGdPathManager::Get();
            if (paths.IsSameRect(from.x, from.z, goal.x, goal.z) &&
                CGdCombatValues::Get().GetMaxPathlength(m_AttributeFlags) <
                    paths.GetPathLength(from.x, from.z, goal.x, goal.z)) {
                // Too far to walk: hold, and leave the target alone for a while.
                SetState(STATE_HOLD);
                m_Blocked.push_back({m_Current.Target.Ref, m_Evaluation.EvalStep});
                m_BestCombat.Reset();
                m_Current.Reset();
                return;
            }
        }
    }

    if (m_Current.Target.Ref.IsValid()) {
        // Holding skips the copy below. The two flags then remain as PrepareEvaluation left them,
        // and this target is not engaged.
        if (repeat && rules::SameTarget(m_Current.Target, m_BestCombat.Target)) SetState(STATE_HOLD);
        if (!(m_StateFlags & STATE_HOLD)) {
            m_BestCombat = m_Current;
            m_BestTargetSet = 1;
            m_BestAttackSet = 1;
            SetState(STATE_FIGHT);
        }
    }

    // A base point of 0, 0 means none is set yet. The figure's position at the start of the fight
    // is stored, which later evaluations can measure against.
    if (figure && !(m_AttributeFlags & ATTRIBUTE_AI_OWNED) && rules::InFightState(m_StateFlags) &&
        figure->IsAlive() && figure->GetTask() != CGdFigure::TASK_WORKER) {
        const CMatVector2& base = figure->GetBasePoint();
        if (base.x == 0.0f && base.y == 0.0f)
            figure->SetBasePoint(figure->GetWorldPosition().x, figure->GetWorldPosition().z);
    }

    // Three outcomes in order: engage the new choice, let Engage stop the running chain of a
    // figure beyond its area, or return to the player's target.
    if (m_BestAttackSet && m_BestTargetSet) {
        // Cleared because Engage tests it first and would stop the running chain instead of
        // starting this one.
        m_Evaluation.BeyondBasePoint = 0;
        Engage();
    } else if (m_Evaluation.BeyondBasePoint && !(m_StateFlags & (STATE_ALERT | STATE_FIGHT | STATE_HOLD))) {
        Engage();
    } else if (m_UserTarget.Ref.IsValid() && IsTargetUsable(m_UserTarget.Ref)) {
        AttackTarget(m_UserTarget, m_UserForceAttack);
    }
    m_Current.Reset();
    ResetEvaluation();
}
