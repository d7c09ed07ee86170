/*
 * Abilities that act on hits, kills and hate according to the parameter record of their type;
 * without a record they change nothing. Damage gain rescales the hit itself, while life stealing
 * leaves it alone and registers a separate effect entity. Kill results change the owner's mana and
 * health, and the hate modifier offers its factor either as a value or applied in place.
 */
#include "GdAbilityModifiers.h"

#include "GdAspectAttributes.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdSpellLifeStealerEffect.h"
#include "GdTarget.h"
#include "ResAbilityParameterTables.h"
#include "ResMain.h"

namespace {
constexpr uint8_t kKillResultPermanent = 1;

// The race each race-bound damage-gain target type stands for.
int32_t DamageGainRace(uint8_t targetType) {
    switch (targetType) {
        case 4:
            return 34;  // DEMON
        case 7:
            return 35;  // ELEMENTAL
        case 8:
            return 1;  // HUMAN
        case 9:
            return 3;  // ELF
        case 10:
            return 2;  // DWARF
        case 11:
            return 5;  // ORC
        case 12:
            return 6;  // TROLL
        case 13:
            return 7;  // BARBARIAN
        case 14:
            return 4;  // DARKELF
        case 16:
            return 8;  // GARGOYLE
        case 17:
            return 28;  // MALAR
        case 18:
            return 48;  // BLADE
        case 19:
            return 50;  // DEMONIC
        default:
            // No race: IsGainTarget accepts only values from 0 up, so an unknown target type
            // matches no figure.
            return -1;
    }
}
}  // namespace

// Building and ability tests work on any entity; the remaining target types need a figure and fail
// for everything else.
bool CGdAbilityDamageGain::IsGainTarget(const CGdEntity& target, uint8_t targetType) {
    const auto* figure = dynamic_cast<const CGdFigure*>(&target);
    switch (targetType) {
        case 0:
            return target.GetCategory() == CGdEntity::CATEGORY_BUILDING;
        case 1:
            return target.HasAbility(92);
        case 2:
            return figure && (figure->GetFigureFlags() & 0x1) != 0;
        case 3:
            return target.HasAbility(54);
        case 5: {
            if (!figure) return false;
            // Goes from the figure to its owner's entity; an owner id that yields no player entity
            // counts as no match.
            const auto* player = dynamic_cast<const CGdPlayerBase*>(
                CGdIdAdministration::GetInstance().GetEntity(figure->GetOwnerID()));
            return player && player->GetCategory() == CGdEntity::CATEGORY_PLAYER &&
                   player->GetFraction() == 6;
        }
        case 6:
            // Tests a single bit in the race's record, so one target type can cover several races.
            return figure && (CResMain::GetInstance().RaceGet(figure->GetRace()).GetByte(6) & 0x8) != 0;
        case 15:
            return target.HasAbility(101);
        default: {
            const int32_t race = DamageGainRace(targetType);
            return figure && race >= 0 && figure->GetRace() == race;
        }
    }
}

void CGdAbilityDamageGain::OnHitTarget(CGdEntity* target, uint32_t, CGdDamageList& damage) {
    CResAbilityParameter parameter;
    if (!target || !CResMain::GetInstance().GetDamageGain(GetType(), parameter)) return;
    if (!IsGainTarget(*target, parameter.type)) return;
    // This is the full multiplier, not an added share as in the effect bonuses: 1.5 turns 40
    // damage into 60, and 1 changes nothing.
    const double factor = parameter.GetFloat1();
    for (SGdDamage& part : damage) part.amount = float(double(part.amount) * factor);
}

void CGdAbilityLifeStealer::OnHitTarget(CGdEntity* target, uint32_t hitKind, CGdDamageList&) {
    if (hitKind != 1 && hitKind != 2 && hitKind != 4) return;
    if (!target || target->GetCategory() != CGdEntity::CATEGORY_FIGURE) return;
    // Only the existence of a record matters here; the effect receives the ability type.
    if (!CResMain::GetInstance().HasLifestealer(GetType())) return;
    CGdTarget aimed;
    target->FillTarget(aimed);
    CGdEntity* owner = GetOwner();
    // Built on the heap and handed to the id administration; nothing here deletes it or keeps the
    // pointer.
    auto* effect = new CGdSpellLifeStealerEffect(GetOwnerRef(), owner->GetTeam(), GetType(), aimed);
    CGdIdAdministration::GetInstance().AddEntity(effect);
}

void CGdAbilityKillResult::OnKill(uint32_t) {
    CGdEntity* owner = GetOwnerRef().GetEntity();
    CResAbilityParameter parameter;
    // The owner may be gone or dead by the time the kill is reported, and then gains nothing.
    if (!owner || !owner->IsAlive() || !CResMain::GetInstance().GetKillResult(GetType(), parameter)) return;
    const auto apply = [&](CGdAspectAttributesBase* aspect, float value) {
        if (!aspect || value == 0.0f) return;
        // The value is a percentage of the maximum, not of the current amount: 10 with a maximum
        // of 250 gives 25. A negative value takes away.
        const float delta = float(double(value) * double(aspect->GetMaximum()) * 0.01);
        if (parameter.type == kKillResultPermanent) {
            // Type 1 goes into the buff and type 0 into the current value; any other type has no
            // effect.
            aspect->ModifyBuff(delta);
        } else if (parameter.type == 0) {
            aspect->ModifyCurrent(delta);
        }
    };
    // The record's first number is for mana, the second for health; a zero skips that aspect.
    apply(owner->GetAspectMana(), parameter.GetFloat1());
    apply(owner->GetAspectHealth(), parameter.GetFloat2());
}

// Without a record the factor is 1, which is neutral in a product.
float CGdAbilityHateModifier::GetHateFactor() const {
    CResAbilityParameter parameter;
    return CResMain::GetInstance().GetHateModifier(GetType(), parameter) ? parameter.GetFloat1() : 1.0f;
}

// Returns whether a record was applied, not whether the amount changed: a factor of 1 still gives
// true. On false the amount is untouched.
bool CGdAbilityHateModifier::ApplyHate(float* amount) const {
    CResAbilityParameter parameter;
    if (!amount || !CResMain::GetInstance().GetHateModifier(GetType(), parameter)) return false;
    *amount = float(double(*amount) * double(parameter.GetFloat1()));
    return true;
}
