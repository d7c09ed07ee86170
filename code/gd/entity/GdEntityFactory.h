#pragma once

#include <cstdint>
#include <map>

#include "GdFactoryServices.h"

class CBaseStreamInput;
class CGdEntity;
class CGdListenerLoadSaveLoad;

// Rebuilds the entities of a map or save game, one record at a time, by the category that heads the
// record. A table from category to the stream constructor of its class: the classes of this library are
// registered when the factory is first used (GdFactoryRegistration.cpp), those of libraries built on it
// register at their start-up, before any world is loaded; projectiles (15) go to the projectile factory by
// their kind. Single-threaded; one instance for the process.
class CGdEntityFactory : public IGdEntityFactory {
public:
    // Builds the entity from the rest of the record (its own version byte onwards) with `new`; the factory
    // registers it with the id administration afterwards. `subCategory` is 0 in records without one.
    using FCreate = CGdEntity* (*)(uint32_t subCategory, CBaseStreamInput& in, int mode,
                                   CGdListenerLoadSaveLoad* links);
    // Runs once the new entity is registered (a building levels the ground and clears the grass under it).
    using FAfterAdd = void (*)(CGdEntity& entity);

    static CGdEntityFactory& GetInstance();

    // A category of the system's entity classes: 1 to 8, 10, 11, 13, 14, 17 to 22. Projectiles (15) and
    // spells (16, the spell factory's) are not registered here: std::invalid_argument. A second
    // registration replaces the first.
    void Register(uint32_t category, FCreate create, FAfterAdd afterAdd = nullptr);
    void Unregister(uint32_t category);
    // True for a registered category, and for projectiles (their factory decides by kind).
    bool HasClass(uint32_t category) const override;
    static bool IsClassCategory(uint32_t category);

    // Reads category (u32) and, unless `noSubCategory`, sub-category (u32), then builds and registers the
    // entity. Throws std::runtime_error, with the rest of the record left unread:
    // - "CGdEntityFactory::CreateFromStream: unhandled category (Category: c)\n" for 0, 9, 12, 16 and
    //   above 22, after the critical-error report;
    // - "CGdEntityFactory::CreateFromStream: unhandled projectile kind (Kind: k)\n" for a projectile whose
    //   kind is not 1 or 3 to 10;
    // - "CGdEntityFactory::CreateFromStream: no class is built for category (Category: c)\n" for a
    //   category whose class has not registered.
    // Exceptions of the creators (wrong versions, short data) pass through.
    CGdEntity* CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                                bool noSubCategory) override;

private:
    struct SEntry {
        FCreate create = nullptr;
        FAfterAdd afterAdd = nullptr;
    };
    std::map<uint32_t, SEntry> m_Classes;
};
