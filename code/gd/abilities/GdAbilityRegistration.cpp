/*
 * Fills the ability factory with a create function and a load function for each class, under the
 * class's name. Three templates produce the two functions from the class type, so a new class
 * normally needs one more line in GdRegisterAbilityFamily. CGdAbilityCatapult is entered by hand
 * because its constructors take no type.
 */
#include "GdAbilityRegistration.h"

#include "GdAbilityEffectBonus.h"
#include "GdAbilityFactory.h"
#include "GdAbilityIPRV.h"
#include "GdAbilityModifiers.h"
#include "GdAbilityRegeneration.h"
#include "GdAbilitySalvo.h"
#include "GdAbilitySpellCasting.h"
#include "GdAbilityTraits.h"

namespace {
// Makes a fresh ability on the heap and returns it as a raw pointer. This runs the constructor
// that may act on the owner, such as setting speeds or scheduling a first event.
template <typename T>
CGdAbilityBase* CreateFamilyAbility(CGdEntity& owner, uint32_t type) {
    return new T(owner, int32_t(type));
}
// Restores an ability from a stream through the loading constructor. The listener argument is
// unnamed because none of these classes takes it.
template <typename T>
CGdAbilityBase* ReadFamilyAbility(CGdEntity& owner, CBaseStreamInput& in, int mode, uint32_t type,
                                  CGdListenerLoadSaveLoad*) {
    return new T(owner, int32_t(type), in, mode);
}
// T must be constructible from (owner, type) and from (owner, type, in, mode); classes that
// inherit the base constructors get both that way.
template <typename T>
void RegisterFamilyAbility(CGdAbilityFactory& factory, const char* name) {
    factory.Register(name, &CreateFamilyAbility<T>, &ReadFamilyAbility<T>);
}
}  // namespace

void GdRegisterAbilityFamily(CGdAbilityFactory& factory) {
    RegisterFamilyAbility<CGdAbilitySimpleReusable>(factory, "CGdAbilitySimpleReusable");
    RegisterFamilyAbility<CGdAbilityWalkSpeed>(factory, "CGdAbilityWalkSpeed");
    RegisterFamilyAbility<CGdAbilityFightSpeed>(factory, "CGdAbilityFightSpeed");
    RegisterFamilyAbility<CGdAbilityGhost>(factory, "CGdAbilityGhost");
    // The template would not compile here, as there is no constructor with a type argument. Both
    // lambdas drop the type they are given, and the class passes its own kType, 93, to the base.
    factory.Register(
        "CGdAbilityCatapult",
        [](CGdEntity& owner, uint32_t) -> CGdAbilityBase* { return new CGdAbilityCatapult(owner); },
        [](CGdEntity& owner, CBaseStreamInput& in, int mode, uint32_t,
           CGdListenerLoadSaveLoad*) -> CGdAbilityBase* { return new CGdAbilityCatapult(owner, in, mode); });
    RegisterFamilyAbility<CGdAbilityImmuneX>(factory, "CGdAbilityImmuneX");
    RegisterFamilyAbility<CGdAbilityProtectionX>(factory, "CGdAbilityProtectionX");
    RegisterFamilyAbility<CGdAbilityResistantX>(factory, "CGdAbilityResistantX");
    RegisterFamilyAbility<CGdAbilityVulnerableX>(factory, "CGdAbilityVulnerableX");
    RegisterFamilyAbility<CGdAbilityEffectBonus>(factory, "CGdAbilityEffectBonus");
    RegisterFamilyAbility<CGdAbilityEffectBonusSkillBound>(factory, "CGdAbilityEffectBonusSkillBound");
    RegisterFamilyAbility<CGdAbilityRegeneration>(factory, "CGdAbilityRegeneration");
    RegisterFamilyAbility<CGdAbilityRegenerationSkillBound>(factory, "CGdAbilityRegenerationSkillBound");
    RegisterFamilyAbility<CGdAbilityLifeStealer>(factory, "CGdAbilityLifeStealer");
    RegisterFamilyAbility<CGdAbilityKillResult>(factory, "CGdAbilityKillResult");
    RegisterFamilyAbility<CGdAbilityHateModifier>(factory, "CGdAbilityHateModifier");
    RegisterFamilyAbility<CGdAbilityDamageGain>(factory, "CGdAbilityDamageGain");
    RegisterFamilyAbility<CGdAbilityPermaSpells>(factory, "CGdAbilityPermaSpells");
    RegisterFamilyAbility<CGdAbilityAuraSpells>(factory, "CGdAbilityAuraSpells");
    RegisterFamilyAbility<CGdAbilitySalvoSpells>(factory, "CGdAbilitySalvoSpells");
    RegisterFamilyAbility<CGdAbilitySalvoProjectiles>(factory, "CGdAbilitySalvoProjectiles");
    RegisterFamilyAbility<CGdAbilityHitBack>(factory, "CGdAbilityHitBack");
    RegisterFamilyAbility<CGdAbilityOnFigureDie>(factory, "CGdAbilityOnFigureDie");
    RegisterFamilyAbility<CGdAbilityOnBuildingCrush>(factory, "CGdAbilityOnBuildingCrush");
}
