#pragma once

#include <cstdint>
#include <map>

#include "GdFactoryServices.h"

class CBaseStreamInput;
class CGdAspect;
class CGdEntity;
class CGdListenerLoadSaveLoad;

// Rebuilds an entity's saved aspects by the aspect type that heads each record. A table from type to the
// stream constructor of its class: the classes of this library are registered when the factory is first
// used (GdFactoryRegistration.cpp), others at their library's start-up, before any world is loaded. Which
// types a map file carries and which a save game carries is the system's own rule and does not depend on
// what registered. Single-threaded; one instance for the process.
class CGdAspectFactory : public IGdAspectFactory {
public:
    // Runs the class's stream constructor (owner, stream, mode, link resolver) with `new`; the aspect
    // attaches itself to `owner`.
    using FCreate = CGdAspect* (*)(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                   CGdListenerLoadSaveLoad* links);

    static CGdAspectFactory& GetInstance();

    // Types 0 to 27 but 11 (collision aspects are never read from streams) and 12; others throw
    // std::invalid_argument. A second registration replaces the first.
    void Register(int32_t type, FCreate create);
    void Unregister(int32_t type);
    bool HasClass(int32_t type) const { return m_Classes.count(type) != 0; }
    // The types a map file carries: NPC tag, lever, loot, player kit, initial worker spawn, portal, travel
    // stone, merchant, roam.
    static bool IsMapType(int32_t type);

    // Reads the u16 type. Mode 1: a map type is built, any other type of 0 to 27 but 12 yields null after
    // its two bytes, noted on the owner (CGdEntity::NoteMapOwnAspectType). Other modes: every type of 0 to 27
    // but 11 and 12 is built; 11 yields null after its save-game base part (version byte and trigger record,
    // unchecked) is passed over. Throws std::runtime_error:
    // - "CGdAspectFactory::CreateFromStream: Map, unhandled type! (Type: t)\n" or "...: SaveGame,
    //   unhandled type! (Type: t)\n" for 12 and above 27;
    // - "CGdAspectFactory::CreateFromStream: Map, no class is built for type! (Type: t)\n" (or SaveGame)
    //   for a type to build whose class has not registered, with the rest of the record left unread.
    // Exceptions of the creators and of the stream pass through.
    CGdAspect* CreateFromStream(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                CGdListenerLoadSaveLoad* links) override;

private:
    std::map<int32_t, FCreate> m_Classes;
};
