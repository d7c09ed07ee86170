#include "GdFactoryServices.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"

namespace {
class CEntityFactoryNull : public IGdEntityFactory {
public:
    CGdEntity* CreateFromStream(CBaseStreamInput& in, int, CGdListenerLoadSaveLoad*, bool) override {
        uint32_t category = 0;
        in >> category;
        throw std::runtime_error(
            "CGdEntityFactory::CreateFromStream: no entity class is built for category " +
            std::to_string(category));
    }
};

class CSpellFactoryNull : public IGdSpellFactory {
public:
    CGdEntity* CreateFromStream(CBaseStreamInput&, int, CGdListenerLoadSaveLoad*) override {
        throw std::runtime_error("CGdSpellFactory::CreateFromStream: no spell class is built yet");
    }
};

class CAspectFactoryNull : public IGdAspectFactory {
public:
    CGdAspect* CreateFromStream(CGdEntity&, CBaseStreamInput& in, int, CGdListenerLoadSaveLoad*) override {
        uint16_t type = 0;
        in >> type;
        throw std::runtime_error("CGdAspectFactory::CreateFromStream: no aspect class is built for type " +
                                 std::to_string(type));
    }
};

class CAbilityFactoryNull : public IGdAbilityFactory {
public:
    CGdAbilityBase* CreateFromStream(CGdEntity&, CBaseStreamInput& in, int,
                                     CGdListenerLoadSaveLoad*) override {
        uint16_t type = 0;
        in >> type;
        throw std::runtime_error("CGdAbilityFactory::CreateFromStream: no ability class is built for type " +
                                 std::to_string(type));
    }
};

CEntityFactoryNull g_EntityNull;
CSpellFactoryNull g_SpellNull;
CAspectFactoryNull g_AspectNull;
CAbilityFactoryNull g_AbilityNull;
IGdEntityFactory* g_Entity = &g_EntityNull;
IGdSpellFactory* g_Spell = &g_SpellNull;
IGdAspectFactory* g_Aspect = &g_AspectNull;
IGdAbilityFactory* g_Ability = &g_AbilityNull;
}  // namespace

IGdEntityFactory& IGdEntityFactory::Get() {
    return *g_Entity;
}
void IGdEntityFactory::Set(IGdEntityFactory* factory) {
    g_Entity = factory ? factory : &g_EntityNull;
}
IGdSpellFactory& IGdSpellFactory::Get() {
    return *g_Spell;
}
void IGdSpellFactory::Set(IGdSpellFactory* factory) {
    g_Spell = factory ? factory : &g_SpellNull;
}
IGdAspectFactory& IGdAspectFactory::Get() {
    return *g_Aspect;
}
void IGdAspectFactory::Set(IGdAspectFactory* factory) {
    g_Aspect = factory ? factory : &g_AspectNull;
}
IGdAbilityFactory& IGdAbilityFactory::Get() {
    return *g_Ability;
}
void IGdAbilityFactory::Set(IGdAbilityFactory* factory) {
    g_Ability = factory ? factory : &g_AbilityNull;
}
