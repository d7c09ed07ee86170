#pragma once

#include <cstdint>

class CBaseStreamInput;
class CGdAbilityBase;
class CGdAspect;
class CGdEntity;
class CGdListenerLoadSaveLoad;

// The factories that rebuild entities, spells, aspects and abilities from map and save-game streams, as the
// id administration and the entity read them. Each is reached through Get(); Set(factory) installs the
// built one (not owned), Set(nullptr) the stand-in. Until the factories exist, the stand-ins read the
// record's leading category or type and throw std::runtime_error naming it: a record whose class is not
// built yet ends the load with a clear message instead of being skipped.

// `CGdEntityFactory::CreateFromStream`: reads category and (unless noSubCategory) sub-category, builds the
// entity from the rest of the record and registers it with the id administration. May return null for a
// record that creates nothing.
class IGdEntityFactory {
public:
    virtual ~IGdEntityFactory() = default;
    virtual CGdEntity* CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                                        bool noSubCategory) = 0;
    static IGdEntityFactory& Get();
    static void Set(IGdEntityFactory* factory);
};

// `CGdSpellFactory`, create from stream: one spell entity (category 16) of chunk 1002, which registers
// itself.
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
// attaches itself to `owner`; null when the type creates nothing.
class IGdAbilityFactory {
public:
    virtual ~IGdAbilityFactory() = default;
    virtual CGdAbilityBase* CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links) = 0;
    static IGdAbilityFactory& Get();
    static void Set(IGdAbilityFactory* factory);
};
