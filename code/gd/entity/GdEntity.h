#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GdEntityListener.h"
#include "GdEntityRef.h"
#include "GdListenerList.h"
#include "GdTriggerBase.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdAbilityBase;
class CGdAspect;
class CGdAspectCombat;
class CGdAspectHealth;
class CGdAspectMana;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CGdTarget;

// Base of every object of the game world with an identity: placed entities, the world, players, spells,
// the computer players' clans and groups. It carries its reference (category, sub-category, id), owns its
// abilities and aspects (both register themselves), keeps the links of the spells acting on it, tells its
// listeners when a combat aspect arrives and when it is destroyed, saves itself into map files (mode 1)
// and save games (any other mode), and writes a text dump and a CRC feed.
//
// The creator registers a new entity with the id administration (CGdIdAdministration::AddEntity); the
// destructor unregisters it. Single-threaded (the thread that owns the game world).
class CGdEntity : public CGdTriggerBase {
public:
    enum ECategory : uint32_t {
        CATEGORY_FIGURE = 1,
        CATEGORY_BUILDING = 2,
        CATEGORY_OBJECT = 3,
        CATEGORY_SCRIPT_GROUP = 4,
        CATEGORY_RESOURCE_OBJECT = 5,
        CATEGORY_IMPOSTOR = 6,
        CATEGORY_PLAYER = 7,
        CATEGORY_WORLD = 8,
        CATEGORY_PLAYER_KIT = 10,
        CATEGORY_CLAN = 11,
        CATEGORY_WATER = 13,
        CATEGORY_AI_GROUP = 14,
        CATEGORY_PROJECTILE = 15,
        CATEGORY_SPELL = 16,
        CATEGORY_ATMO_ZONE = 17,
        CATEGORY_MUSIC_ZONE = 18,
        CATEGORY_PORTAL_POINT = 19,
        CATEGORY_DEFENSE_AREA = 20,
        CATEGORY_NO_BUILD_AREA = 21,
        CATEGORY_SCRIPT_ZONE = 22,
    };
    static constexpr uint8_t kRecordVersion = 2;

    // A spell acting on this entity. Kept in ascending order of the order value of the spell type's record.
    struct SSpellLink {
        uint32_t spellId = 0;
        uint32_t orderValue = 0;
        uint32_t spellType = 0;
        bool operator==(const SSpellLink&) const = default;
    };
    // One effect IsImmuneTo examines.
    struct SEffect {
        uint32_t kind = 0;
        uint32_t value = 0;
    };

    // A new entity with a new id (CGdIdAdministration::GetNewID).
    CGdEntity(uint32_t category, uint32_t subCategory);
    // An entity read from a map (mode 1: version 2 with a u16 aspect count or 1 with a u32 count; a new id)
    // or a save game (any other mode: version 2; the saved id, abilities, spell links, events, listener
    // source and aspects). The factory has read category and sub-category. Throws std::runtime_error
    // "CGdEntity::CGdEntity: mapfile: wrong file version! (Version: v)\n" or "...: savegame: wrong file
    // version! ..." on another version; exceptions of the stream and of the factories pass through, after
    // what was built is released.
    CGdEntity(uint32_t category, uint32_t subCategory, CBaseStreamInput& in, int mode,
              CGdListenerLoadSaveLoad* links);
    // Tells the listeners, removes the scheduled events, deletes aspects and abilities, ends the linked
    // spells and unregisters from the id administration (whose listeners are told).
    ~CGdEntity() override;
    CGdEntity(const CGdEntity&) = delete;
    CGdEntity& operator=(const CGdEntity&) = delete;

    virtual bool CheckState() { return true; }
    virtual void DebugDump(CBaseStreamTextOutput& out) const;
    // A map record (mode 1) lists the aspects a map carries first and then the types of the owner's own, in
    // the order a load makes them again, so that an entity saved, read and saved again writes the same record.
    virtual void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const;
    // A map record counts its aspects in 16 bits: the number it would list now (carried aspects and the
    // owner's own types), and the reader's error for a count that does not fit, naming the entity.
    static constexpr size_t kMaxMapAspects = 65535;
    size_t GetMapAspectCount() const;
    std::string MapAspectCountError(size_t count) const;
    // False for entities that live within one hit and have no record: the id administration's save passes
    // over them.
    virtual bool IsSaved() const { return true; }
    // Category, sub-category, id, then the abilities, aspects and spell links with u32 counts.
    virtual void Crc(CBaseStreamOutput& checksum) const;
    // 255: no team.
    virtual uint8_t GetTeam() const { return 255; }
    // The owning player's entity id; 0: none.
    virtual uint32_t GetOwnerID() const { return 0; }
    virtual void SetTeam(uint8_t /*team*/) {}
    virtual bool IsAlive() const { return true; }
    // Fills `target` with the entity's category, id and 2-D position and returns it.
    virtual CGdTarget& FillTarget(CGdTarget& target) const = 0;

    const CGdEntityRef& GetRef() const { return m_Ref; }
    uint32_t GetCategory() const { return m_Ref.Category; }
    uint32_t GetSubCategory() const { return m_Ref.SubCategory; }
    uint32_t GetID() const { return m_Ref.ID; }

    // Abilities, in the order they registered.
    void RegisterAbility(CGdAbilityBase* ability);
    void UnregisterAbility(CGdAbilityBase* ability);
    bool HasAbility(int32_t type) const;
    CGdAbilityBase* GetAbility(int32_t type) const;
    void DeleteAbility(int32_t type);
    const std::vector<CGdAbilityBase*>& GetAbilities() const { return m_Abilities; }

    // Aspects, in the order they registered; the index holds the first of each type.
    void RegisterAspect(CGdAspect* aspect);
    void UnregisterAspect(CGdAspect* aspect);
    CGdAspect* GetAspect(int32_t type) const;
    bool HasAspect(int32_t type) const { return m_AspectIndex.count(type) != 0; }
    void RemoveAspect(int32_t type);
    const std::vector<CGdAspect*>& GetAspects() const { return m_Aspects; }
    // A save game's collision record (aspect type 11) carries no data and is passed over by the aspect
    // factory; the owner builds the aspect anew. Kept: the record's place in the aspect list and its events
    // (step, key), so that the rebuilt aspect saves where and as the read one did.
    void KeepLoadedCollision(std::vector<std::pair<uint32_t, uint8_t>> events);
    // Called by a new collision aspect: when a record was kept in this step, moves the aspect to the
    // record's place, schedules the record's events for it and returns true (it arms no wake of its own).
    bool AdoptLoadedCollision(CGdAspect& aspect);
    // A map record's bare aspect type (one the owner makes itself), noted by the aspect factory in the
    // order read. KeepMapOwnAspectTypesAsRead(false) drops the notes; true, for an owner that could not make
    // its own aspects as the record meant, has its map saves write them in place of its own.
    void NoteMapOwnAspectType(int32_t type) { m_MapOwnAspectTypesRead.push_back(type); }
    // The combat aspect (type 5), the health aspect (type 8) and the mana aspect (type 9), or null. Defined
    // beside the aspects (GdEntityAspects.cpp).
    CGdAspectCombat* GetAspectCombat() const;
    CGdAspectHealth* GetAspectHealth() const;
    CGdAspectMana* GetAspectMana() const;
    // The combat aspect exists and is in Fight (4) or Hold (8).
    bool IsCombatStateSet() const;

    // Spell links. A new link goes before the first link whose spell record has an order value at least
    // as large as its own (both looked up through CResMain::SpellGet).
    void AddSpellLink(uint32_t spellId, uint32_t spellType);
    void RemoveSpellLink(uint32_t spellId);
    // A link whose spell is registered and overrides the combat behaviour (amok, berserk, steadfast, peace,
    // attack-this).
    bool HasCombatOverrideSpell() const;
    // A link of that type whose spell entity is still registered.
    bool HasSpellLink(uint32_t spellType) const;
    // Spell id of the first such link; 0 when none.
    uint32_t FindSpellLink(uint32_t spellType) const;
    // A link whose spell is registered and answers the spell's active-link query.
    bool HasActiveSpellLink() const;
    // Appends the spell id of every link of that type, registered or not; true when `out` is not empty.
    bool CollectSpellLinks(uint32_t spellType, std::vector<uint32_t>& out) const;
    // Ends the registered spells of the links of that type (or of all links), over a copy of the links.
    void EndSpellLinks(uint32_t spellType);
    void EndAllSpellLinks();
    std::vector<SSpellLink>& GetSpellLinks() { return m_SpellLinks; }
    const std::vector<SSpellLink>& GetSpellLinks() const { return m_SpellLinks; }

    // Listeners (not owned). Derived classes with derived listener lists add to and remove from their own
    // lists after these.
    void AddListener(CGdEntityListener* listener, const char* description);
    void RemoveListener(CGdEntityListener* listener);
    const CGdListenerList<CGdEntityListener>& GetListeners() const { return m_Listeners; }

    // Asked of the target; `attacker` may be null.
    bool IsAttackableBy(const CGdEntity* attacker) const;
    bool IsImmuneTo(uint32_t mode, const std::vector<SEffect>& effects) const;

protected:
    CGdListenerList<CGdEntityListener>& Listeners() { return m_Listeners; }
    // The types of the aspects the entity makes itself (those a map record carries as a bare type), in the
    // order its map load makes them: by default in list order.
    virtual std::vector<int32_t> GetMapOwnAspectTypes() const;
    void KeepMapOwnAspectTypesAsRead(bool keep);

private:
    void ReadMapRecord(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    void ReadSaveGameRecord(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void ReleaseParts();
    std::vector<const CGdAspect*> GetMapCarriedAspects() const;
    std::vector<int32_t> GetMapOwnAspectTypesToSave() const;
    bool PassesAttackChecks(bool checkInvisibility) const;

    CGdEntityRef m_Ref;
    std::vector<CGdAbilityBase*> m_Abilities;
    std::vector<CGdAspect*> m_Aspects;
    std::map<int32_t, CGdAspect*> m_AspectIndex;
    struct SLoadedCollision {
        size_t index = 0;
        uint32_t step = 0;  // the clock step it was read in; a later collision aspect is a new one
        std::vector<std::pair<uint32_t, uint8_t>> events;
    };
    std::optional<SLoadedCollision> m_LoadedCollision;
    std::vector<int32_t> m_MapOwnAspectTypesRead;
    bool m_KeepMapOwnAspectTypesRead = false;
    std::vector<SSpellLink> m_SpellLinks;
    CGdListenerList<CGdEntityListener> m_Listeners;
};
