#include "GdFactoryServices.h"

#include <stdexcept>
#include <string>

#include "GdAbilityFactory.h"
#include "GdAspectFactory.h"
#include "GdEntityFactory.h"
#include "GdSpellFactory.h"

namespace {
class CProjectileFactoryNull : public IGdProjectileFactory {
public:
    CGdEntity* CreateFromStream(uint32_t kind, CBaseStreamInput&, int, CGdListenerLoadSaveLoad*) override {
        throw std::runtime_error(
            "CGdProjectileFactory::CreateFromStream: no projectile class is built yet (Kind: " +
            std::to_string(kind) + ")\n");
    }
};

class CAbilityParametersNull : public IGdAbilityParameters {
public:
    bool AbilityParameterExists(const std::string&, uint32_t) const override { return false; }
    uint32_t AbilitySkillGet(uint32_t) const override { return 0; }
};

CProjectileFactoryNull g_ProjectileNull;
CAbilityParametersNull g_AbilityParametersNull;
IGdEntityFactory* g_Entity = nullptr;
IGdSpellFactory* g_Spell = nullptr;
IGdAspectFactory* g_Aspect = nullptr;
IGdAbilityFactory* g_Ability = nullptr;
IGdProjectileFactory* g_Projectile = &g_ProjectileNull;
IGdAbilityParameters* g_AbilityParameters = &g_AbilityParametersNull;
}  // namespace

IGdEntityFactory& IGdEntityFactory::Get() {
    return g_Entity ? *g_Entity : CGdEntityFactory::GetInstance();
}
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
IGdProjectileFactory& IGdProjectileFactory::Get() {
    return *g_Projectile;
}
void IGdProjectileFactory::Set(IGdProjectileFactory* factory) {
    g_Projectile = factory ? factory : &g_ProjectileNull;
}
IGdAbilityParameters& IGdAbilityParameters::Get() {
    return *g_AbilityParameters;
}
void IGdAbilityParameters::Set(IGdAbilityParameters* service) {
    g_AbilityParameters = service ? service : &g_AbilityParametersNull;
}
