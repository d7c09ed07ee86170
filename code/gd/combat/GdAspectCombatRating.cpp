/*
 * Ranks what a unit could do next, a weapon attack or a spell on some entity, and keeps the winner
 * in m_Current. A rank starts in the caller's option and is multiplied by factors for level,
 * distance, elements and usefulness; a candidate replaces m_Current only when its rank is strictly
 * higher, so on a tie the earlier one stays. Foes pass through RateTarget and EvaluateTarget,
 * allies through RateSupport and the dead through RateCorpses; these paths meet in RateSpell and
 * RateAttack. The code reads level, mana, spell list and head counts from m_Evaluation, which must
 * be filled beforehand.
 */
#include <cmath>

#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdAspectPet.h"
#include "GdAspectSpellMemory.h"
#include "GdCombatRules.h"
#include "GdCombatValues.h"
#include "GdEntityPositionList.h"
#include "GdEntityPositionListRanged.h"
#include "GdFigureAttackManager.h"
#include "GdGameServices.h"
#include "GdJobManager.h"
#include "GdPathManager.h"
#include "GdRandomGenerator.h"
#include "ResMain.h"

namespace rules = GdCombatRules;

namespace {
// Shared by both sense checks here, the one in TakeOption and the one for position spells in
// RateSpell, so that both kinds of option pass the same test.
constexpr uint32_t kRatingSenseMask = 44;

// The fields of a spell record that the rating reads.
struct SSpellRecord {
    // Keeps a reference to the record instead of a copy, so use it as a short-lived local.
    explicit SSpellRecord(uint32_t spell) : record(CResMain::GetInstance().SpellGet(spell)) {}
    // 1 harmful, 2 helpful, 3 other.
    uint32_t Category() const { return record.GetTargetSide(); }
    // As RateSpell uses these bits, 0x1 admits figures, 0x2 admits buildings, 0x8 allows a place
    // on the ground and 0x80 limits the spell to its caster.
    uint8_t Flags() const { return record.GetFlags2(); }
    bool IsSelfSpell() const { return (Flags() & 0x80) != 0; }
    // True only if the ground is the sole kind of target: flags 0x08 qualify, while 0x0A does not,
    // because bit 0x2 also admits buildings.
    bool IsPositionSpell() const { return (Flags() & 0x8) != 0 && (Flags() & 0x83) == 0; }
    uint8_t Elements() const { return record.GetByte2(); }
    bool AllowsSilence() const { return record.GetWord2() != 0; }
    bool ForbidsStacking() const { return record.GetByte3() != 0; }
    const CResSpell& record;
};

// Yields a percentage, not a fraction: 30 of 120 gives 25.0.
double RatingPercent(const CGdAspectAttributesBase& pool) {
    const double maximum = pool.GetMaximum();
    // A pool without maximum is empty, not a division by zero.
    return maximum > 0.0 ? double(pool.GetCurrent()) * 100.0 / maximum : 0.0;
}

// Drops the height y, so range checks work on the ground plane alone.
CMatVector2 RatingGround(const CMatVector3& p) {
    return CMatVector2(p.x, p.z);
}

// Takes the id of a spell entity, not a spell type. A spell that no longer exists yields 0, which
// matches no caster with a nonzero id.
uint32_t SpellSourceOf(uint32_t spellId) {
    const CGdEntity* spell = CGdIdAdministration::GetInstance().GetEntity(spellId);
    return spell ? IGdSpellEntities::Get().GetSourceID(*spell) : 0;
}

// Links of the spell type whose spell was cast by `source`.
uint32_t CountLinksFrom(const CGdEntity& entity, uint32_t spellType, uint32_t source) {
    uint32_t count = 0;
    for (const CGdEntity::SSpellLink& link : entity.GetSpellLinks())
        if (link.spellType == spellType && SpellSourceOf(link.spellId) == source) ++count;
    return count;
}

// Unlike CountLinksFrom, the caster does not matter here.
bool CarriesSpellType(const CGdEntity& entity, uint32_t spellType) {
    for (const CGdEntity::SSpellLink& link : entity.GetSpellLinks())
        if (link.spellType == spellType) return true;
    return false;
}

// Counts spells still on their way to the entity, which only figures record. Despite its name,
// SpellId is compared with a spell type here, whereas spellId in a spell link is the id of a spell
// entity.
uint32_t IncomingOfType(const CGdEntity& entity, uint32_t spellType) {
    const CGdFigure* figure = rules::AsFigure(&entity);
    if (!figure) return 0;
    uint32_t count = 0;
    for (const CGdFigure::SIncomingSpell& incoming : figure->GetIncomingSpells())
        if (incoming.SpellId == spellType) ++count;
    return count;
}

// SpellValue rates these spells by the health the target still lacks and refuses them on hostile
// targets.
bool IsRatedHealSpell(uint32_t spell) {
    return rules::IsOneOf(spell, {2, 52, 53, 64, 66, 104, 199, 245, 264, 271, 300, 337, 401});
}
}  // namespace

// Returns a multiplier for the starting rank of a target, 1.0 meaning no preference. The factors
// accumulate: under a manual attack, an entity that is neither the present best target nor the
// user's valid target gets 0.001 * 0.001, about 0.000001.
float CGdAspectCombat::TargetPriority(const CGdEntity& entity, int32_t repeat) const {
    const CGdCombatValues& values = CGdCombatValues::Get();
    double value = 1.0;
    // Healers skip this preference, so they are not held to their last target and can turn to
    // whoever needs them.
    if (!(m_StyleFlags & STYLE_HEALER)) {
        const bool bestIsEntity = m_BestCombat.Target.Ref == entity.GetRef();
        const bool userValid = m_UserTarget.Ref.IsValid();
        if (repeat == 0) {
            if (m_BestCombat.Target.Ref.IsValid() && !bestIsEntity)
                value = m_ManualAttack ? 0.001f : values.GetStickinessTarget();
            if (userValid && !(m_UserTarget.Ref == entity.GetRef())) value = float(value * 0.001);
        } else {
            // A repeated search turns the preference round: the present target and the user's
            // target fall to 0.0001, so nearly any other candidate wins, yet they remain eligible
            // if nothing else is found.
            value = bestIsEntity || (userValid && m_UserTarget.Ref == entity.GetRef()) ? 0.0001f : 1.0f;
        }
    }
    const bool catapult = (m_AttributeFlags & ATTRIBUTE_CATAPULT) != 0;
    if (entity.GetCategory() == CGdEntity::CATEGORY_BUILDING && !catapult)
        value = float(value * values.GetRankFactorAgainstBuildingNotCatapult());
    if (entity.GetCategory() == CGdEntity::CATEGORY_FIGURE && catapult)
        value = float(value * values.GetRankFactorCatapultAgainstUnit());
    if (m_AttributeFlags & ATTRIBUTE_COMPUTER_UNIT) {
        // Computer units leave figures with tasks 2 to 5 nearly for last, 1.0 becoming 0.01. Their
        // 0.02 for buildings comes on top of the building factor above, which applies to units
        // that are no catapult.
        const uint32_t task = rules::TaskOf(&entity);
        if (entity.GetCategory() == CGdEntity::CATEGORY_FIGURE && task >= 2 && task <= 5)
            return float(value * 0.01);
        if (entity.GetCategory() == CGdEntity::CATEGORY_BUILDING) value = float(value * 0.02);
    }
    return float(value);
}

// Favours the last recorded attacker by lowering all others: a rank of 10 becomes 5, or 0.001 for
// a berserk owner. The rank is changed in the caller's option, so pass a fresh option for each
// target.
void CGdAspectCombat::RateTarget(CGdEntity& entity, CGdCombatOption& option, int32_t mayMove, int32_t needSense,
                                 int32_t shadowList) {
    const auto* hate = dynamic_cast<const CGdAspectHate*>(GetOwner()->GetAspect(CGdAspect::TYPE_HATE));
    if (hate && hate->GetLastAttacker().Category != 0 && !(hate->GetLastAttacker() == entity.GetRef()))
        option.Rank = float(double(option.Rank) * (m_StyleFlags & STYLE_BERSERK ? 0.0001 : 0.5));
    // Ranks of zero or below never go further, even when m_Current is still empty.
    if (option.Rank > 0.0f && option.Rank > m_Current.Rank) EvaluateTarget(entity, option, mayMove, needSense, shadowList);
}

// Filters and scales a foe, then rates spells before weapons. The repeated comparisons with
// m_Current end the work as soon as the lowered rank can no longer win.
void CGdAspectCombat::EvaluateTarget(CGdEntity& entity, CGdCombatOption& option, int32_t mayMove,
                                     int32_t needSense, int32_t shadowList) {
    CGdEntity& owner = *GetOwner();
    // Dead entities count only for owners that can raise them.
    if (!entity.IsAlive() && !(m_StyleFlags & STYLE_RAISES)) return;
    if ((m_AttributeFlags & ATTRIBUTE_CATAPULT) && rules::Flies(&entity)) return;

    if (m_ManualAttack == 0) {
        // Prefers foes near the owner's own level. For level 20: above 45 gives 0.01, above 40
        // gives 0.1, above 35 gives 0.5, above 25 gives 0.8, above 10 gives 1.0, and 10 or less
        // keeps the initial 0.8. The tests must run from the highest bound down, since the first
        // match wins. A level of 0 on either side skips the scaling, as does a manual attack.
        const double e = rules::LevelOf(&entity), l = m_Evaluation.Level;
        if (e != 0.0 && l != 0.0) {
            double factor = 0.8;
            if (e > 2.25 * l)
                factor = 0.01;
            else if (e > 2.0 * l)
                factor = 0.1;
            else if (e > 1.75 * l)
                factor = 0.5;
            else if (e > 1.25 * l)
                factor = 0.8;
            else if (e > 0.5 * l)
                factor = 1.0;
            option.Rank = float(option.Rank * factor);
            if (!(option.Rank > m_Current.Rank)) return;
        }
    }
    // An evade spell that the target cast on the owner: the owner hardly attacks it back.
    for (uint32_t n = CountLinksFrom(owner, 161, entity.GetID()); n > 0; --n)
        option.Rank = float(double(option.Rank) * 0.00001);
    if (!(option.Rank > m_Current.Rank)) return;

    // One pass gathers all link effects. The peace and quake marks go into m_Evaluation, where the
    // melee branch of RateAttack reads them, so this loop has to run before RateAttacks.
    bool targetAmok = false;
    for (const CGdEntity::SSpellLink& link : entity.GetSpellLinks()) {
        if (rules::IsOneOf(link.spellType, {49, 243, 320})) targetAmok = true;
        if (rules::IsOneOf(link.spellType, {84, 85, 342})) m_Evaluation.PeaceEffect = 1;
        if (link.spellType == 425) m_Evaluation.QuakeEffect = 1;
        // The reverse case: the owner itself cast the evade spell on this target.
        if (link.spellType == 161 && SpellSourceOf(link.spellId) == owner.GetID())
            option.Rank = float(double(option.Rank) * 0.00001);
    }
    // Friends are spared unless the target or the owner runs amok. A relation of 0 is not friendly
    // and passes.
    if (rules::RelationTowards(entity, owner) > 0 && !targetAmok && !(m_StyleFlags & STYLE_AMOK)) return;
    if (!(option.Rank > m_Current.Rank)) return;
    if (!m_Evaluation.Spells.empty()) RateSpells(entity, option, INTENT_HARM, mayMove, needSense, 0);
    if (!(option.Rank > m_Current.Rank)) return;
    // Comes after RateSpells because a spell may just have changed m_Current, which this condition
    // examines. Candidates from the shadow list are rated for spells only.
    if (shadowList == 0 && CurrentLacksTargetOrSpell()) RateAttacks(entity, option, mayMove, needSense, 1, 0);
}

float CGdAspectCombat::ReachFactor(CGdEntity& entity, float minimum, float maximum, int32_t mayMove, int32_t mode) {
    CGdEntityPositioned& owner = PositionedOwner();
    const auto* target = dynamic_cast<const CGdEntityPositioned*>(&entity);
    if (!target) return 0.0f;
    const CGdEntityPositioned* from = &owner;
    // Such pets measure from their master, which keeps them to targets near him. Without a master
    // the pet's own position is used.
    if (m_AttributeFlags & (ATTRIBUTE_PET_OF_MASTER | ATTRIBUTE_PET_WITH_MASTER)) {
        const auto* pet = dynamic_cast<const CGdAspectPet*>(owner.GetAspect(CGdAspect::TYPE_PET));
        if (const auto* master = pet ? dynamic_cast<const CGdEntityPositioned*>(pet->GetMaster()) : nullptr)
            from = master;
    }
    const CMatVector2 origin = RatingGround(from->GetWorldPosition());
    const CMatVector2 band(minimum, maximum);
    const CGdFigure* ownerFigure = rules::AsFigure(&owner);
    const CGdFigure* targetFigure = rules::AsFigure(&entity);
    bool inRange = false;
    if (ownerFigure && targetFigure) {
        inRange = CGdPathManager::IsInRange(origin, RatingGround(target->GetWorldPosition()), band,
                                            ownerFigure->GetCylinderRadius(),
                                            targetFigure->GetCylinderRadius(), false);
        // A maximum of 0 asks for contact, which a flyer and a ground figure cannot reach by
        // walking.
        if (!inRange && maximum == 0.0f && rules::Flies(ownerFigure) != rules::Flies(targetFigure))
            return 0.0f;
    } else if (CGdBuilding* building = rules::AsBuilding(&entity); building && mode != REACH_MELEE) {
        // Shots and spells aim at the ranged position the building offers this owner, or at the
        // building's own position if it offers none.
        const auto aim = building->GetRangedPositionList().FindPosition(owner);
        const CMatVector3 place = aim.second != CGdEntityPositionListRanged::kNone ? aim.first.t
                                                                                   : target->GetWorldPosition();
        inRange = CGdPathManager::IsInRange(origin, RatingGround(place), band, 0.0f, 0.0f, false);
    } else if (building && ownerFigure) {
        // Melee against a building needs a place around it that suits the owner's radius type. A
        // place already assigned to the owner counts as free and as in range; if all suitable
        // places belong to others, the building is refused.
        const uint8_t kind = ownerFigure->GetRadiusType();
        uint32_t free = 0;
        for (const CGdEntityPosition& position : building->GetPositionList().GetPositions()) {
            if (!position.HasLocatorOfKind(kind)) continue;
            if (position.Entity == owner.GetID()) {
                inRange = true;  // its own place: it stands there or is on its way
                ++free;
                break;
            }
            if (position.Entity == 0) ++free;
        }
        if (free == 0) return 0.0f;
        // Without a place of its own yet, the owner is measured against the place it would be
        // given, not against the building's centre.
        if (!inRange) {
            const auto chosen = building->GetPositionList().FindPositionFor(*ownerFigure, true, false);
            const CMatVector3 place = chosen.first.GetLocatorOfKind(kind).t;
            inRange = CGdPathManager::IsInRange(origin, RatingGround(place), band, 0.0f, 0.0f, false);
        }
    } else {
        // Entities that are neither figure nor building, or pairings without a figure as owner,
        // are measured as points without radius.
        inRange = CGdPathManager::IsInRange(origin, RatingGround(target->GetWorldPosition()), band, 0.0f,
                                            0.0f, false);
    }

    // The factor always uses the distance between the two positions, even where the range check
    // above used a place beside a building. For pets it starts at the master.
    const float d2 = rules::SquaredGroundDistance(from->GetWorldPosition(), target->GetWorldPosition());
    if (inRange) {
        // For a healer every ally in range is equally near, so need decides and not distance.
        if (m_StyleFlags & STYLE_HEALER) return 1.0f;
        // A target closer than the minimum gets a flat 0.1: with a minimum of 5 and a distance of
        // 4, 16 < 25 gives 0.1 instead of 0.25.
        if (minimum != 0.0f && d2 < float(double(minimum) * minimum)) return 0.1f;
        // Prevents a division by zero when both stand on the same spot.
        if (d2 <= 0.0f) return 1.0f;
        return float(1.0 / std::sqrt(double(d2)));
    }

    const CGdCombatValues& values = CGdCombatValues::Get();
    double base = 1.0;
    // In this mode the avatar approaches by itself only for melee, and not far. The difference of
    // the squares is compared: with a maximum of 3 and a reach of 4, d2 may be up to 25, a
    // distance of 5.
    if ((m_AttributeFlags & ATTRIBUTE_AVATAR_ATTACK_MODE_3) && m_ManualAttack == 0) {
        if (mode != REACH_MELEE) return 0.0f;
        const double reach = values.GetMaxDistanceThirdPersonAvatar();
        if (double(d2) - double(maximum) * maximum > reach * reach) return 0.0f;
    }
    // Owners of this style do not walk into melee unless the user forces it. AI-owned ones may
    // still approach a building, but at 0.0001 of the usual factor, so almost any other option
    // comes first.
    if (!m_UserForceAttack && (m_StyleFlags & STYLE_FIGURE_FLAG_80) && mode == REACH_MELEE) {
        if (!((m_AttributeFlags & ATTRIBUTE_AI_OWNED) && entity.GetCategory() == CGdEntity::CATEGORY_BUILDING))
            return 0.0f;
        base = 0.0001;
    }
    // A manual attack overrides standing still and guarding. A guard that may not move leaves its
    // place only while in a fight state, and then only for workers among the figures and for
    // buildings that are not of combat type.
    if (m_ManualAttack == 0) {
        if (m_AttributeFlags & ATTRIBUTE_STATIONARY) return 0.0f;
        if (mayMove == 0 && (m_AttributeFlags & ATTRIBUTE_GUARDING)) {
            if (!rules::InFightState(m_StateFlags)) return 0.0f;
            if (targetFigure && targetFigure->GetTask() != CGdFigure::TASK_WORKER) return 0.0f;
            if (const CGdBuilding* building = rules::AsBuilding(&entity);
                building && building->IsCombatType())
                return 0.0f;
        }
    }
    // Unlike the limits above, this one holds even for manual attacks: such a figure acts only on
    // what is already in range.
    if (ownerFigure && (ownerFigure->GetFigureFlags() & 0x2)) return 0.0f;
    return float(base * 0.01 / double(d2));
}

// Stores an option as the new m_Current. The comparison is written so that an undefined rank (NaN)
// is refused too. The option is changed only once all tests have passed.
bool CGdAspectCombat::TakeOption(CGdEntity& entity, CGdCombatOption& option, float rank, int32_t needSense) {
    if (!(rank > m_Current.Rank)) return false;
    if (needSense) {
        auto* target = dynamic_cast<CGdEntityPositioned*>(&entity);
        const CGdCombatValues& values = CGdCombatValues::Get();
        if (!target || !CanSense(PositionedOwner(), *target, values.GetSightRange(m_AttributeFlags),
                                 values.GetHearrange(), kRatingSenseMask, 0))
            return false;
    }
    entity.FillTarget(option.Target);
    option.Rank = rank;
    m_Current = option;
    return true;
}

// Tries each attack of the owner on one target; each starts from the same option, so only
// m_Current links them. Owners that are no figure have no attacks to rate.
bool CGdAspectCombat::RateAttacks(CGdEntity& entity, CGdCombatOption& option, int32_t mayMove, int32_t needSense,
                                  int32_t hostile, int32_t skipReach) {
    if ((m_StyleFlags & STYLE_SHADOW_CREATURE) && !rules::IsShadowCreature(&entity)) return false;
    CGdFigure* figure = rules::AsFigure(GetOwner());
    if (!figure) return false;
    // A copy of the list, so the loop does not depend on the manager's own data.
    const std::vector<CGtAttack> attacks = figure->GetAttackManager().GetAttacks();
    bool taken = false;
    for (const CGtAttack& attack : attacks) {
        bool stop = false;
        if (RateAttack(entity, option, attack, mayMove, needSense, hostile, skipReach, stop)) taken = true;
        // Set after a rod spell was chosen for a friendly target, which ends the search. A result
        // of false therefore does not prove that m_Current is unchanged.
        if (stop) return false;
    }
    return taken;
}

// Rates one attack by weapon type: ranged, rod (type 9) or melee. The attack is passed by value,
// so turning a rod into a melee weapon below does not touch the figure's own attack.
bool CGdAspectCombat::RateAttack(CGdEntity& entity, CGdCombatOption& option, CGtAttack attack, int32_t mayMove,
                                 int32_t needSense, int32_t hostile, int32_t skipReach, bool& stop) {
    CGdEntity& owner = *GetOwner();
    const CGdCombatValues& values = CGdCombatValues::Get();
    double r = option.Rank;
    // Left to themselves, healers use weapons at a tenth of the rank; an order from the user lifts
    // this.
    if ((m_StyleFlags & STYLE_HEALER) && m_ManualAttack == 0 && !m_UserForceAttack) r = float(r * 0.1);
    // Targets under one of these spells are put off while enemies are around. The test for 0
    // catches a rank that has become too small for a float.
    if (rules::HasAnySpellLink(entity, {86, 208, 260, 261, 321, 87, 323}) && m_Evaluation.EnemyCount > 0) {
        r = float(r * 0.00001);
        if (r == 0.0 || !(float(r) > m_Current.Rank)) return false;
    }
    const bool attackable = entity.IsAttackableBy(&owner);
    const bool berserk = (m_StyleFlags & STYLE_BERSERK) != 0;
    const uint8_t weapon = attack.GetWeaponType();
    if (CGdFigureAttackManager::IsRanged(weapon)) {
        // Ranged weapons are for hostile use only, and a berserk owner does not shoot.
        if (!attackable || !hostile || berserk) return false;
        r = float(r * values.GetRankFactorRanged());
        if (!skipReach) r = float(r * ReachFactor(entity, attack.GetRange(0), attack.GetRange(1), mayMove, REACH_RANGED));
    } else if (weapon == 9) {
        r = float(r * values.GetRankFactorStaff());
        const uint32_t rodSpell = attack.GetRodSpell();
        bool useSpell = false;
        if ((m_AttributeFlags & ATTRIBUTE_PLAYER_HERO) && !berserk && rodSpell != 0) {
            const SSpellRecord record(rodSpell);
            // A harmful spell fits a hostile purpose and any other spell a friendly one: category
            // 2 with hostile 0 compares false with false and is used. Self spells and owners that
            // raise skip this match; RateSpell applies its own tests to them.
            useSpell = (m_StyleFlags & STYLE_RAISES) || record.IsSelfSpell() || ((record.Category() == 1) == (hostile != 0));
        }
        if (useSpell && rodSpell == 386) {
            // A fire ball at a foe already at arm's length: a coin decides.
            const CGdFigure* self = rules::AsFigure(&owner);
            const CGdFigure* foe = rules::AsFigure(&entity);
            if (self && foe && rules::Flies(self) == rules::Flies(foe) &&
                CGdPathManager::IsInRange(RatingGround(self->GetWorldPosition()),
                                          RatingGround(foe->GetWorldPosition()), CMatVector2(0.0f, 0.0f),
                                          self->GetCylinderRadius(), foe->GetCylinderRadius(), false))
                useSpell = CGdRandomGenerator::GetInstance().GetRandom().Next(1) != 0;
        }
        if (useSpell) {
            // The rod's attack must be in the option before RateSpell runs: weapon type 9 tells it
            // to leave the option's Spell field alone, since the spell belongs to the rod. The
            // rank already includes the staff factor.
            CGdCombatOption rod = option;
            rod.Attack = attack;
            rod.Rank = float(r);
            if (RateSpell(entity, rod, hostile ? INTENT_HARM : INTENT_HELP, mayMove, needSense, skipReach, rodSpell,
                          attack.GetRodSpellPower())) {
                if (!hostile) stop = true;
                return hostile != 0;
            }
        }
        // Without its spell the rod strikes as a melee weapon.
        attack.SetWeaponType(5);
    }
    if (CGdFigureAttackManager::IsMelee(attack.GetWeaponType())) {
        if (!attackable || !hostile) return false;
        r = float(r * values.GetRankFactorMelee());
        if (m_Evaluation.PeaceEffect) r = float(r * 0.0000001);
        if (m_Evaluation.QuakeEffect) r = float(r * 0.1);
        // With skipReach set, ReachFactor is not asked, so its ban on melee for this style has to
        // be repeated here.
        if (!skipReach)
            r = float(r * ReachFactor(entity, attack.GetRange(0), attack.GetRange(1), mayMove, REACH_MELEE));
        else if ((m_StyleFlags & STYLE_FIGURE_FLAG_80) && !m_UserForceAttack)
            return false;
        // Places and flight are checked only for an attack that would otherwise win.
        if (float(r) > m_Current.Rank) {
            const CGdFigure* self = rules::AsFigure(&owner);
            if (CGdBuilding* building = rules::AsBuilding(&entity)) {
                const uint8_t kind = self ? self->GetRadiusType() : 0;
                // A building without a fitting place for this radius type cannot be struck by
                // hand.
                if (!building->GetPositionList().FindPositionOfKind(kind, nullptr).HasLocatorOfKind(kind)) return false;
                if (rules::Flies(&owner)) r = 0.0;
            } else if (entity.GetCategory() == CGdEntity::CATEGORY_FIGURE &&
                       rules::Flies(&owner) != rules::Flies(&entity)) {
                r = 0.0;
            }
            // A figure with mixed attacks changes hands: an attack with the same hand as in
            // m_BestCombat drops to 0 and so leaves the turn to the other.
            if (self && (self->GetFigureFlags() & CGdFigure::FLAG_MIXED_ATTACKS) &&
                attack.GetRightHanded() == m_BestCombat.Attack.GetRightHanded())
                r = 0.0;
        }
    }
    // Clearing Spell marks the option as a plain weapon attack, whatever the caller's option held.
    CGdCombatOption taken = option;
    taken.Attack = attack;
    taken.Spell = 0;
    return TakeOption(entity, taken, float(r), needSense);
}

// Rates all spells of the owner on one target. Player heroes are left out because their spells
// come from rods, through RateAttack.
void CGdAspectCombat::RateSpells(CGdEntity& entity, CGdCombatOption& option, int32_t intent, int32_t mayMove,
                                 int32_t needSense, int32_t skipReach) {
    if (!entity.IsAlive() && !(m_StyleFlags & STYLE_RAISES)) return;
    if (m_AttributeFlags & ATTRIBUTE_PLAYER_HERO) return;
    // The target is looked up again before each spell and the list is copied, so neither a
    // vanished entity nor a changed list can upset the loop.
    const CGdEntityRef ref = entity.GetRef();
    const std::vector<std::pair<uint32_t, float>> spells = m_Evaluation.Spells;
    for (const auto& [spell, weight] : spells) {
        if (!CGdIdAdministration::GetInstance().GetEntityByRef(ref)) return;
        CGdCombatOption work = option;
        RateSpell(entity, work, intent, mayMove, needSense, skipReach, spell, weight);
    }
}

// Rates one spell on one target and returns true if it became m_Current. Refusals come first, then
// the factors for reach and use. Here intent is matched against the spell's category, and power is
// the weight from the spell list or the power of the rod.
bool CGdAspectCombat::RateSpell(CGdEntity& entity, CGdCombatOption& option, int32_t intent, int32_t mayMove,
                                int32_t needSense, int32_t skipReach, uint32_t spell, float power) {
    CGdEntity& owner = *GetOwner();
    const CGdCombatValues& values = CGdCombatValues::Get();
    const SSpellRecord record(spell);
    const uint16_t level = m_Evaluation.Level;
    const bool automatic = m_ManualAttack == 0;
    double rank = option.Rank;

    if ((m_StyleFlags & STYLE_SILENCED) && !record.AllowsSilence()) return false;
    // A forced attack leaves room only for harmful spells.
    if (!automatic && m_UserForceAttack && record.Category() != 1) return false;

    if (record.Category() == 1) rank = float(rank * values.GetRankFactorNegativeSpell());
    if (record.Category() == 2) rank = float(rank * values.GetRankFactorPositiveSpell());

    // Spells already on their way count as well, so that several casters do not waste the same
    // effect on one target. Under a manual attack the spell may be repeated.
    if (automatic && record.ForbidsStacking() &&
        (CarriesSpellType(entity, spell) || IncomingOfType(entity, spell) > 0))
        return false;

    // Elements: each of bits 1, 3, 4 and 6 names three abilities of the target (a weakness, a resistance
    // and an immunity); the other bits reuse the triple looked up last.
    uint8_t elements = record.Elements();
    // Parameter 19 can name another spell, whose elements then replace those of this one.
    if (record.record.HasParameter(19)) {
        const uint32_t linked = uint32_t(record.record.GetParameterValue(19, power, level));
        if (linked != 0) elements = SSpellRecord(linked).Elements();
    }
    // Until bit 1 is reached no triple has been looked up, so a spell with bit 0 is simply halved.
    bool firstMissing = true, secondPresent = false, thirdPresent = false;
    for (int bit = 0; bit < 8; ++bit) {
        static constexpr int32_t kTriples[8][3] = {{0, 0, 0},    {80, 70, 85}, {0, 0, 0},    {78, 67, 83},
                                                   {79, 68, 84}, {0, 0, 0},    {77, 69, 82}, {0, 0, 0}};
        // The lookup must stand before the test of the spell's own bits, because later bits rely
        // on it: a spell with only bit 2 set uses the abilities 80, 70 and 85 of bit 1. If the
        // target lacks 80 and has 70, a rank of 1.0 becomes 0.5 and then 0.005.
        if (kTriples[bit][0] != 0) {
            firstMissing = !entity.HasAbility(kTriples[bit][0]);
            secondPresent = entity.HasAbility(kTriples[bit][1]);
            thirdPresent = entity.HasAbility(kTriples[bit][2]);
        }
        if (!(elements & (1u << bit))) continue;
        if (firstMissing) rank = float(rank * 0.5);
        if (secondPresent) rank = float(rank * 0.01);
        if (thirdPresent) rank = float(rank * 0.001);
    }

    // These spells require an owner with the shadow creature style and a target that is none. Of
    // them, 117 needs a flying target, and 232 and 233 are cast only for human owners under a
    // manual attack.
    if (rules::IsOneOf(spell, {115, 116, 117, 232, 233})) {
        if (!(m_StyleFlags & STYLE_SHADOW_CREATURE) || rules::IsShadowCreature(&entity)) return false;
        if (spell == 117 && !rules::Flies(&entity)) return false;
        if ((spell == 232 || spell == 233) && (!(m_AttributeFlags & ATTRIBUTE_HUMAN_OWNED) || automatic)) return false;
    }

    const bool self = record.IsSelfSpell();
    const bool position = record.IsPositionSpell();
    // Self spells ignore the intent but accept only the owner as target. Category 3 passes only
    // with intent 3, which RateCorpses supplies by handing over the spell's own category.
    if (!self && record.Category() != uint32_t(intent)) return false;
    if (self && &entity != &owner) return false;
    // Position spells may be rated on a figure because its place becomes the target. On a building
    // they fail at the next test, since they never carry bit 0x2.
    if (entity.GetCategory() == CGdEntity::CATEGORY_FIGURE && !(record.Flags() & 0x1) && !self && !position)
        return false;
    if (entity.GetCategory() == CGdEntity::CATEGORY_BUILDING && !(record.Flags() & 0x2) && !self) return false;

    if (automatic && record.Category() == 1 && m_Evaluation.Enemies.empty() && m_Evaluation.ShadowTargets.empty())
        return false;

    // Parameter 22 acts as a level limit: with a value of 10 a target of level 12 is refused,
    // while one of level 10 passes. The listed spells ignore it.
    if (record.record.HasParameter(22) &&
        !rules::IsOneOf(spell, {82, 106, 107, 108, 109, 132, 190, 197, 200, 202, 253, 265, 267, 310, 326, 339,
                                392, 393, 424}) &&
        record.record.GetParameterValue(22, power, level) < float(rules::LevelOf(&entity)))
        return false;

    // Without both range parameters the band stays 0 to 0, which means contact.
    if (!self && !skipReach) {
        float minimum = 0.0f, maximum = 0.0f;
        if (record.record.HasParameter(4) && record.record.HasParameter(5)) {
            minimum = record.record.GetParameterValue(4, power, level);
            maximum = record.record.GetParameterValue(5, power, level);
        }
        rank = float(rank * ReachFactor(entity, minimum, maximum, mayMove, REACH_SPELL));
        if (!(float(rank) > m_Current.Rank)) return false;
    }

    if (spell == 16) {
        // Meditation is worth it only when mana runs low. Without mana (0 %) the ratio is infinite; with no
        // mana left at all the product is undefined and the test fails.
        const double percent = m_Evaluation.ManaPercent;
        // The product is the mana still missing: 20 left at 25 % gives 3 * 20 = 60 and keeps the
        // rank, while 30 left at 25 % gives 90 and cuts it to a hundredth.
        if (percent > 40.0 || (100.0 / percent - 1.0) * double(m_Evaluation.Mana) > 75.0) rank = float(rank * 0.01);
    } else {
        rank = float(rank * SpellValue(entity, spell, power));
    }

    if (!(float(rank) > m_Current.Rank)) return false;
    CGdCombatOption taken = option;
    if (position) {
        const auto* placed = dynamic_cast<const CGdEntityPositioned*>(&entity);
        if (!placed) return false;
        // The target becomes a point on the ground, so the spell does not follow the entity.
        taken.Target = CGdTarget(RatingGround(placed->GetWorldPosition()));
    }
    if (taken.Attack.GetWeaponType() != 9) taken.Spell = spell;
    // TakeOption would overwrite the ground point with the entity itself, so position spells
    // repeat its sense check and store the option below.
    if (!position) return TakeOption(entity, taken, float(rank), needSense);
    if (needSense) {
        auto* target = dynamic_cast<CGdEntityPositioned*>(&entity);
        if (!target || !CanSense(PositionedOwner(), *target, values.GetSightRange(m_AttributeFlags),
                                 values.GetHearrange(), kRatingSenseMask, 0))
            return false;
    }
    taken.Rank = float(rank);
    m_Current = taken;
    return true;
}

// Tells how useful a spell is on this target right now, as a factor for the rank; 0 rules it out.
// Each block handles a group of spells, and the factors of all matching blocks multiply.
float CGdAspectCombat::SpellValue(CGdEntity& entity, uint32_t spell, float power) {
    CGdEntity& owner = *GetOwner();
    const SSpellRecord record(spell);
    const uint16_t level = m_Evaluation.Level;
    const CGdFigure* figure = rules::AsFigure(&entity);
    double value = spell == 405 ? 1000.0 : 1.0;

    if (rules::IsOneOf(spell, {115, 233, 138, 314, 131, 163, 331}) && rules::Flies(&entity)) return 0.0f;
    // Raise spells need a dead figure. Spell 424 serves only heroes and avatars, and the other
    // raise spells serve everyone else.
    if (rules::IsRaiseSpell(spell)) {
        if (!rules::IsDeadFigure(&entity)) return 0.0f;
        const uint32_t task = rules::TaskOf(&entity);
        const bool heroic = task == CGdFigure::TASK_HERO || task == CGdFigure::TASK_AVATAR;
        if ((spell == 424) != heroic) return 0.0f;
    }
    if (IsRatedHealSpell(spell) || rules::IsOneOf(spell, {196, 119, 165})) {
        const bool heal = IsRatedHealSpell(spell);
        if (entity.HasAbility(93)) return 0.0f;
        const int8_t relation = rules::RelationTowards(entity, owner);
        if (heal ? relation < 0 : relation > 0) return 0.0f;
        if (heal && (spell == 64 || spell == 300) && &entity != &owner) return 0.0f;
        const CGdAspectHealth* health = entity.GetAspectHealth();
        if (!health) return 0.0f;
        const double amount = record.record.GetParameterValue(9, power, level);
        const double maximum = health->GetMaximum();
        // Estimates the health after the same spells already under way have landed. With 40 of
        // 100, an amount of 30 and one on its way, x is 70 and a heal is worth 0.3; with none
        // under way it is worth 0.6.
        const double h = amount * IncomingOfType(entity, spell);
        const double x = std::min(maximum, std::max(0.0, double(health->GetCurrent()) + h));
        if (heal) {
            // Heals are not spent above 90 % health, nor where those under way will already fill
            // the target up.
            if (RatingPercent(*health) > 90.0 || maximum <= 0.0) return 0.0f;
            if (std::fabs(x - maximum) <= 1e-7) return 0.0f;
            value *= 1.0 - x / maximum;
        } else if (amount < x) {
            // The other three spells count only if their amount covers the estimated health: 50
            // against 60 is refused, 50 against 50 is not.
            return 0.0f;
        }
    }
    if (rules::IsOneOf(spell, {118, 175}) &&
        !(figure && (figure->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE)))
        return 0.0f;
    if (rules::IsOneOf(spell, {115, 116, 117, 232, 233}) && figure &&
        (figure->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE))
        return 0.0f;
    // Spells that work around the caster or around a point are valued by how many they would
    // reach.
    if (record.IsSelfSpell() || record.Flags() == 0x8) {
        const SEvaluation& ev = m_Evaluation;
        if (ev.EnemyCount == 0 && ev.FriendCount == 0) return 0.0f;
        const bool harmful = record.Category() == 1;
        const bool helpful = record.Category() == 2;
        // With a single enemy or no friend, an area spell is hardly worth it: 0.1 if the target's
        // side fits the spell, otherwise next to nothing.
        if ((harmful && ev.EnemyCount == 1) || (helpful && ev.FriendCount == 0)) {
            if (figure) value *= (rules::RelationTowards(entity, owner) > 0) == helpful ? 0.1 : 0.00001;
        } else if (!((harmful && ev.EnemyCount > 50) || (helpful && ev.FriendCount > 50))) {
            // Each head counts 0.02, so 10 give 0.2 and 50 give 1.0. A crowd above 50 leaves the
            // value as it is. Spell 81 counts enemies although it takes the path of helpful self
            // spells.
            uint32_t n = helpful && record.IsSelfSpell() && spell != 81 ? ev.FriendCount : ev.EnemyCount;
            if (record.Flags() == 0x8) {
                // A spell on the ground counts only those within 5.0 of its target, which replaces
                // the wider count from m_Evaluation.
                const auto* centre = dynamic_cast<const CGdEntityPositioned*>(&entity);
                const uint64_t mask = record.Flags() & 0x2 ? 6 : 2;
                const FriendsAndEnemies around = centre ? CountAround(*centre, 5.0f, mask, true) : FriendsAndEnemies{};
                n = helpful ? around.first : around.second;
            }
            const CGdEntity& centre = record.IsSelfSpell() ? owner : entity;
            if (centre.GetCategory() == CGdEntity::CATEGORY_FIGURE) {
                // With nobody to reach, a self spell is pointless. A ground spell keeps a tenth.
                if (n == 0) {
                    if (record.IsSelfSpell()) return 0.0f;
                    value *= 0.1;
                } else {
                    value *= double(n) * 0.02;
                }
            }
        }
    }
    // A worker is worth this spell only when it fights or is busy with a job in state 1.
    if (spell == 243 && figure) {
        const CGdAspectCombat* combat = figure->GetAspectCombat();
        if (!combat) return 0.0f;
        if (figure->GetTask() == CGdFigure::TASK_WORKER && !rules::InFightState(combat->GetState())) {
            CGdJobManager::SCurrentJob job;
            const bool busy = figure->GetJobManager().GetCurrentJob(job) && job.HasJob && job.JobState == 1;
            if (!busy) return 0.0f;
        }
    }
    if (rules::IsOneOf(spell, {34, 69, 201, 341})) {
        if (!figure) return 0.0f;
        if (!entity.HasAbility(54)) value *= 0.5;
    }
    // The target must be able to use spells and have some mana left, and the owner must have room
    // for more. An entity without a mana aspect is not refused for that.
    if (rules::IsOneOf(spell, {48, 235, 239, 318, 404})) {
        const auto* memory = dynamic_cast<const CGdAspectSpellMemory*>(entity.GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
        if (!memory || !memory->CanUseSpells()) return 0.0f;
        const CGdAspectMana* ownMana = owner.GetAspectMana();
        if (ownMana && ownMana->GetCurrent() >= ownMana->GetMaximum()) return 0.0f;
        const CGdAspectMana* mana = entity.GetAspectMana();
        if (mana && RatingPercent(*mana) <= 0.0) return 0.0f;
    }
    if (rules::IsOneOf(spell, {33, 198, 75, 257, 266, 258, 324, 60, 328, 244, 384})) {
        const CGdAspectHealth* health = entity.GetAspectHealth();
        if (!health) return 0.0f;
        // Favours healthy targets: at 80 % health the factor is 0.8.
        value *= RatingPercent(*health) * 0.01;
    }
    if (rules::IsOneOf(spell, {35, 70, 315})) {
        if (!figure) return 0.0f;
        const CGdAspectMana* mana = entity.GetAspectMana();
        // A spell user whose mana maximum is 0 has nothing for these spells to act on.
        if (mana && entity.HasAspect(CGdAspect::TYPE_SPELL_MEMORY) && mana->GetMaximum() == 0.0f) return 0.0f;
    }
    return float(value);
}

// Rates helpful actions on an entity that is not hostile; neutral ones are accepted.
void CGdAspectCombat::RateSupport(CGdEntity& entity, CGdCombatOption& option, int32_t needSense) {
    if (rules::RelationTowards(entity, *GetOwner()) < 0) return;
    const int32_t mayMove =
        m_ManualAttack == 0 && (m_AttributeFlags & (ATTRIBUTE_GUARDING | ATTRIBUTE_STATIONARY)) ? 0 : 1;
    if (!m_Evaluation.Spells.empty()) RateSpells(entity, option, INTENT_HELP, mayMove, needSense, 0);
    // Heroes get nothing from RateSpells, so their rods are tried here. With hostile 0 the ranged
    // and melee branches of RateAttack refuse.
    if (m_AttributeFlags & ATTRIBUTE_PLAYER_HERO) RateAttacks(entity, option, mayMove, needSense, 0, 0);
}

// Looks for a corpse for the special spell and stops at the first one that yields an option, so
// the order of the list matters more than the distance. The weight stays 0 if the spell is missing
// from the list.
void CGdAspectCombat::RateCorpses() {
    CGdEntity& owner = *GetOwner();
    const uint32_t spell = m_Evaluation.SpecialSpell;
    float weight = 0.0f;
    for (const auto& [type, w] : m_Evaluation.Spells)
        if (type == spell) {
            weight = w;
            break;
        }
    CGdCombatOption work;
    work.Reset(100.0f);
    const int32_t mayMove =
        m_ManualAttack == 0 && (m_AttributeFlags & (ATTRIBUTE_GUARDING | ATTRIBUTE_STATIONARY)) ? 0 : 1;
    // Works on a copy of references and resolves each anew, so corpses that have vanished are
    // skipped.
    const std::vector<CGdEntityRef> corpses = m_Evaluation.Corpses;
    for (const CGdEntityRef& ref : corpses) {
        CGdEntity* corpse = CGdIdAdministration::GetInstance().GetEntityByRef(ref);
        if (!corpse) continue;
        const bool hostile = rules::RelationTowards(*corpse, owner) < 0;
        // Only the listed spells may use the corpse of an enemy. Spell 125 also skips friends,
        // which leaves it the neutral ones.
        if (hostile && !rules::IsOneOf(spell, {106, 107, 200, 202, 339, 392, 393, 424})) continue;
        if (spell == 125 && !hostile && rules::RelationTowards(*corpse, owner) > 0) continue;
        if (spell == 392 || spell == 393) {
            const CGdFigure* figure = rules::AsFigure(corpse);
            // These two spells accept only figures of the same owner, of race 47 and with a task
            // from 2 to 5.
            if (!figure || figure->GetOwnerID() != owner.GetOwnerID() || figure->GetRace() != 47 ||
                figure->GetTask() < 2 || figure->GetTask() > 5)
                continue;
        }
        bool taken = false;
        if (m_AttributeFlags & ATTRIBUTE_PLAYER_HERO) {
            // A hero raises through a rod alone, so without one there is nothing to rate.
            if (!(m_StyleFlags & STYLE_ROD)) continue;
            CGdCombatOption option = work;
            taken = RateAttacks(*corpse, option, mayMove, 0, hostile ? 1 : 0, 0);
        } else {
            CGdCombatOption option = work;
            // The raise spell's own kind decides whom it serves, not the corpse's side.
            const int32_t intent = int32_t(SSpellRecord(spell).Category());
            taken = RateSpell(*corpse, option, intent, mayMove, 0, 0, spell, weight);
        }
        if (taken) return;
    }
}

// Tells whether a spell can be cast now, judged by availability, silence and mana, without looking
// at a target.
bool CGdAspectCombat::IsSpellReady(uint32_t spell, const CGdAspectSpellMemory& memory) const {
    if (memory.IsSpellUnavailable(spell) || memory.IsSpellExcluded(spell)) return false;
    const SSpellRecord record(spell);
    if ((m_StyleFlags & STYLE_SILENCED) && !record.AllowsSilence()) return false;
    const auto it = memory.GetSpells().find(spell);
    // A spell without an entry in memory counts with power 1.0, so at level 10 the record is asked
    // with 10.
    const double power = double(it != memory.GetSpells().end() ? it->second.Power : 1.0f) * m_Evaluation.Level;
    // Parameter 3 is the mana needed; having exactly that much is enough.
    if (record.record.HasParameter(3) &&
        record.record.GetParameterValue(3, float(power), m_Evaluation.Level) > m_Evaluation.Mana)
        return false;
    return true;
}
