#pragma once

#include <cstdint>
#include <string>

class CBaseStreamInput;
class CGdAbilityBase;
class CGdAspect;
class CGdEntity;
class CGdListenerLoadSaveLoad;

// The factories that rebuild entities, spells, aspects and abilities from map and save-game streams, as the
// id administration and the entity read them. Each is reached through Get(): the factory of this library
// (CGdEntityFactory, CGdSpellFactory, CGdAspectFactory, CGdAbilityFactory) unless Set(factory) installed
// another one (not owned; tests do). Set(nullptr) returns to the library's factory.

// `CGdEntityFactory::CreateFromStream`: reads category and (unless noSubCategory) sub-category, builds the
// entity from the rest of the record and registers it with the id administration. Throws
// std::runtime_error for a record it cannot build.
class IGdEntityFactory {
public:
    virtual ~IGdEntityFactory() = default;
    virtual CGdEntity* CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                                        bool noSubCategory) = 0;
    // Whether records of the category can be built now.
    virtual bool HasClass(uint32_t category) const = 0;
    static IGdEntityFactory& Get();
    static void Set(IGdEntityFactory* factory);
};

// `CGdSpellFactory`, create from stream: one spell entity (category 16) of chunk 1002, which it registers.
class IGdSpellFactory {
public:
    virtual ~IGdSpellFactory() = default;
    virtual CGdEntity* CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) = 0;
    static IGdSpellFactory& Get();
    static void Set(IGdSpellFactory* factory);
};

// `CGdAspectFactory::CreateFromStream`: reads the u16 aspect type and builds the aspect, which attaches
// itself to `owner`; null when the type creates nothing in that mode.
class IGdAspectFactory {
public:
    virtual ~IGdAspectFactory() = default;
    virtual CGdAspect* CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                        CGdListenerLoadSaveLoad* links) = 0;
    static IGdAspectFactory& Get();
    static void Set(IGdAspectFactory* factory);
};

// `CGdAbilityFactory`, create from stream: reads the u16 ability type and builds the ability, which
// attaches itself to `owner`; null outside save games.
class IGdAbilityFactory {
public:
    virtual ~IGdAbilityFactory() = default;
    virtual CGdAbilityBase* CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links) = 0;
    static IGdAbilityFactory& Get();
    static void Set(IGdAbilityFactory* factory);
};

// `CGdProjectileFactory::CreateFromStream` (kind, stream, mode, link resolver) rebuilds a saved projectile
// of kind 1 or 3 to 10 from the rest of its record (the entity factory has read category and sub-category)
// and registers it with the id administration. Answered by CGdProjectileFactory (projectiles/) unless Set
// installed another answer; Set(nullptr) returns to it.
class IGdProjectileFactory {
public:
    virtual ~IGdProjectileFactory() = default;
    virtual CGdEntity* CreateFromStream(uint32_t kind, CBaseStreamInput& in, int mode,
                                        CGdListenerLoadSaveLoad* links) = 0;
    static IGdProjectileFactory& Get();
    static void Set(IGdProjectileFactory* factory);
};

// The game database's ability parameters ("AbilityParameters.xml"), as the ability factory asks them:
// whether a section (such as "AbilityRegeneration") holds the ability type (`CResMain::Has...`), and the
// skill bound to the type (`CResMain::GetBoundSkill`, 0 when none). Answered by CResMain (created on first
// use) unless Set installed another answer; Set(nullptr) returns to it.
class IGdAbilityParameters {
public:
    virtual ~IGdAbilityParameters() = default;
    virtual bool AbilityParameterExists(const std::string& section, uint32_t type) const = 0;
    virtual uint32_t AbilitySkillGet(uint32_t type) const = 0;
    static IGdAbilityParameters& Get();
    static void Set(IGdAbilityParameters* service);
};
