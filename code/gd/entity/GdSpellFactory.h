#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GdFactoryServices.h"

class CBaseStreamInput;
class CGdEntity;
class CGdListenerLoadSaveLoad;
class CGdTarget;

// Creates the spell entities (category 16): new ones when something casts a spell, saved ones from chunk
// 1002 while a map or save game is read. Which class a spell id yields, for casting and for reading, is
// the system's own table; the spell classes register their constructors by class name when their library
// starts. Every created spell is registered with the id administration, which owns it. Single-threaded;
// one instance for the process.
class CGdSpellFactory : public IGdSpellFactory {
public:
    // Constructors of a class, run with `new`. `spellId` is the class's own id for classes that always
    // carry one; `kind` is the projectile kind of `CGdSpellProjectile`, the damage kind of
    // `CGdSpellSimpleDamage` and 0 for the others.
    using FCreate = CGdEntity* (*)(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId, uint32_t kind);
    using FCreateFromStream = CGdEntity* (*)(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
                                             uint32_t spellId);

    static CGdSpellFactory& GetInstance();

    // `className` is one of the system's spell classes; `create` may be null only for a class that is
    // never cast, `createFromStream` only for one that is never read. Otherwise std::invalid_argument. A
    // second registration replaces the first.
    void Register(const std::string& className, FCreate create, FCreateFromStream createFromStream);
    void Unregister(const std::string& className);
    bool HasClass(const std::string& className) const;

    // The table: the class a cast or a read id yields (null: none), whether a cast is aimed at the
    // target's current position, the id the class is built with, the kind passed on, and every class name.
    static const char* CastClass(uint32_t spellId);
    static const char* ReadClass(uint32_t spellId);
    static bool IsAimedAtPosition(uint32_t spellId);
    static uint32_t ConstructedId(const char* className, uint32_t spellId);
    static uint32_t CastKind(uint32_t spellId);
    static std::vector<std::string> ClassNames();

    // Creates and registers the spell; null for an id without a class (below 2 and above 453 included)
    // and for a class that has not registered yet, without a message. The target is copied, or replaced by
    // a bare position target at its current position for the spells aimed there. Exceptions of the
    // constructor pass through.
    CGdEntity* Create(uint32_t source, uint8_t sourceTeam, float power, uint32_t spellId,
                      const CGdTarget& target);
    // Creates and registers a spell of the named class, which other spells and jobs make directly (effect
    // spells), with the id and kind as given; null, without a message, when the class has not registered a
    // constructor for casting.
    CGdEntity* CreateOfClass(const std::string& className, uint32_t source, uint8_t sourceTeam, float power,
                             const CGdTarget& target, uint32_t spellId, uint32_t kind = 0);
    // Reads spell id, category and sub-category (u32 each; the last two are dropped) and builds and
    // registers the spell from the rest of the record. Throws std::runtime_error, with the rest of the
    // record left unread, "CGdSpellFactory::CreateFromStream: unhandled spell id (SpellID: s)\n" for an id
    // without a class and "CGdSpellFactory::CreateFromStream: no class is built for <class> (SpellID:
    // s)\n" for a class that has not registered. Exceptions of the constructor pass through.
    CGdEntity* CreateFromStream(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links) override;

private:
    CGdSpellFactory();
    struct SEntry {
        FCreate create = nullptr;
        FCreateFromStream createFromStream = nullptr;
    };
    // By class index of the table.
    std::vector<SEntry> m_Classes;
};
