/*
 * Answers the static Get() and Set() of the factory interfaces and of the ability parameters from
 * one pointer each in this unit. For the five factories a null pointer means the library's own,
 * which is looked up inside Get(), so nothing here touches a factory before somebody asks for it.
 * The ability parameters start with a built-in adaptor that turns section names into CResMain
 * queries, and their pointer is never null.
 */
#include "GdFactoryServices.h"

#include <string>
#include <utility>

#include "GdAbilityFactory.h"
#include "GdAspectFactory.h"
#include "GdEntityFactory.h"
#include "GdFactoryRegistration.h"
#include "GdSpellFactory.h"
#include "ResMain.h"

namespace {
// The game database's tables, by the sections the ability factory asks for.
class CAbilityParametersRes : public IGdAbilityParameters {
public:
    bool AbilityParameterExists(const std::string& section, uint32_t type) const override {
        using Test = bool (CResMain::*)(int32_t) const;
        // Pairs each section name with the CResMain member function that answers it. A new section
        // needs a row here, since a name without one is answered with false.
        static const std::pair<const char*, Test> kTests[] = {
            {"AbilityLifestealer", &CResMain::HasLifestealer},
            {"AbilityDamagegain", &CResMain::HasDamageGain},
            {"AbilityRegeneration", &CResMain::HasRegeneration},
            {"AbilityOnBuildingCrush", &CResMain::HasOnBuildingCrush},
            {"AbilityOnFigureDie", &CResMain::HasOnFigureDie},
            {"AbilityHitback", &CResMain::HasHitback},
            {"AbilitySalvoSpell", &CResMain::HasSalvoSpell},
            {"AbilityAuraSpell", &CResMain::HasAuraSpell},
            {"AbilityPermaSpell", &CResMain::HasPermaSpell},
            {"AbilityKillResult", &CResMain::HasKillResult},
            {"AbilityHateModifier", &CResMain::HasHateModifier},
            {"AbilityDeathSummoning", &CResMain::HasDeathSummoning},
            {"AbilitySalvoProjectiles", &CResMain::HasSalvoProjectiles},
            {"AbilityEffectbonus", &CResMain::HasEffectBonus},
            {"AbilityResistance", &CResMain::HasResistance},
        };
        // The match is exact and case-sensitive. For example, ("AbilityRegeneration", 7) stops at
        // the third row and calls HasRegeneration(7), while an unknown name never reaches
        // CResMain.
        for (const auto& [name, test] : kTests) {
            if (section == name) return (CResMain::GetInstance().*test)(int32_t(type));
        }
        return false;
    }
    uint32_t AbilitySkillGet(uint32_t type) const override {
        return CResMain::GetInstance().GetBoundSkill(int32_t(type));
    }
};

CAbilityParametersRes g_AbilityParametersRes;
IGdEntityFactory* g_Entity = nullptr;
IGdSpellFactory* g_Spell = nullptr;
IGdAspectFactory* g_Aspect = nullptr;
IGdAbilityFactory* g_Ability = nullptr;
IGdProjectileFactory* g_Projectile = nullptr;
// Starts at the adaptor instead of null, so Get() needs no fallback.
IGdAbilityParameters* g_AbilityParameters = &g_AbilityParametersRes;
}  // namespace

IGdEntityFactory& IGdEntityFactory::Get() {
    return g_Entity ? *g_Entity : CGdEntityFactory::GetInstance();
}
// Only the pointer is stored, so an installed factory must live until it is replaced. References
// fetched earlier through Get() still name the previous factory.
void IGdEntityFactory::Set(IGdEntityFactory* factory) {
    g_Entity = factory;
}
IGdSpellFactory& IGdSpellFactory::Get() {
    return g_Spell ? *g_Spell : CGdSpellFactory::GetInstance();
}
void IGdSpellFactory::Set(IGdSpellFactory* factory) {
    g_Spell = factory;
}
IGdAspectFactory& IGdAspectFactory::Get() {
    return g_Aspect ? *g_Aspect : CGdAspectFactory::GetInstance();
}
void IGdAspectFactory::Set(IGdAspectFactory* factory) {
    g_Aspect = factory;
}
IGdAbilityFactory& IGdAbilityFactory::Get() {
    return g_Ability ? *g_Ability : CGdAbilityFactory::GetInstance();
}
void IGdAbilityFactory::Set(IGdAbilityFactory* factory) {
    g_Ability = factory;
}
// The default comes from a free function, so this unit needs no definition of the projectile
// factory's class.
IGdProjectileFactory& IGdProjectileFactory::Get() {
    return g_Projectile ? *g_Projectile : GdProjectileFactoryOfClasses();
}
void IGdProjectileFactory::Set(IGdProjectileFactory* factory) {
    g_Projectile = factory;
}
IGdAbilityParameters& IGdAbilityParameters::Get() {
    return *g_AbilityParameters;
}
// Null is turned into the adaptor here, which keeps the pointer valid for the unchecked
// dereference in Get().
void IGdAbilityParameters::Set(IGdAbilityParameters* service) {
    g_AbilityParameters = service ? service : &g_AbilityParametersRes;
}
