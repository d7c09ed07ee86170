#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class CGdAspect;
class CGdEntity;

// What the entity base and the id administration need of classes that later subsystems build: spell
// entities, the NPC-tag, player-kit and loot aspects, figures, players and buildings, and the spell
// records of the game database. Each is reached through Get(); Set(service) installs the built one (not
// owned), Set(nullptr) the stand-in. The stand-ins answer as a world without such classes does: no spell
// acts, no aspect of those kinds exists, no figure, player or building has the data asked for.

// Spell entities (category 16, `CGdSpellBase`).
class IGdSpellEntities {
public:
    virtual ~IGdSpellEntities() = default;
    // `End`: ends the spell, which removes its link from the target (CGdEntity::RemoveSpellLink).
    virtual void End(CGdEntity& spell) = 0;
    // The spell's yes/no query that CGdEntity::HasActiveSpellLink asks.
    virtual bool IsActiveLink(const CGdEntity& spell) const = 0;
    // Bit 0 of the spell's flag word: the spell is finished and is deleted after the step.
    virtual bool IsFlaggedForDeletion(const CGdEntity& spell) const = 0;
    static IGdSpellEntities& Get();
    static void Set(IGdSpellEntities* service);
};

// The NPC-tag (type 1), player-kit (type 13) and loot (type 6) aspects.
class IGdTagAspects {
public:
    virtual ~IGdTagAspects() = default;
    // `CGdAspectNPCTag` (entity, tag): a new NPC-tag aspect, which registers the tag.
    virtual void CreateAspectNPCTag(CGdEntity& entity, const std::string& tag) = 0;
    // The tag a `CGdAspectPlayerKit` stores; nothing for an aspect that is none.
    virtual std::optional<std::string> GetPlayerKitTag(const CGdAspect& aspect) const = 0;
    virtual void SetPlayerKitTag(CGdAspect& aspect, const std::string& tag) = 0;
    // `CGdAspectLoot::IsEmpty`.
    virtual bool IsLootEmpty(const CGdAspect& aspect) const = 0;
    static IGdTagAspects& Get();
    static void Set(IGdTagAspects* service);
};

// Figures, players and buildings as the id administration looks at them.
class IGdEntityClasses {
public:
    virtual ~IGdEntityClasses() = default;
    // The figure's two link fields; nothing when the entity is no figure.
    virtual std::optional<std::pair<uint32_t, uint32_t>> GetFigureLinks(const CGdEntity& figure) const = 0;
    // For a player whose player-kind test is false, the flags byte of its RPG data; nothing otherwise.
    virtual std::optional<uint8_t> GetHumanPlayerValue(const CGdEntity& player) const = 0;
    // The building's validity check after a load (its answer is not used).
    virtual void CheckBuildingAfterLoad(CGdEntity& building) = 0;
    static IGdEntityClasses& Get();
    static void Set(IGdEntityClasses* service);
};

// `CResMain::SpellGet`, as far as the entity's spell links use it: the order value of a spell type's record
// (0 while no database answers).
class IGdResMain {
public:
    virtual ~IGdResMain() = default;
    virtual uint32_t SpellGetOrderValue(uint32_t spellType) const = 0;
    static IGdResMain& Get();
    static void Set(IGdResMain* service);
};
