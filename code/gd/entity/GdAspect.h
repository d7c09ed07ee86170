#pragma once

#include <cstdint>

#include "GdEntityRef.h"
#include "GdTriggerBase.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdEntity;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;

// Base of an entity's aspects: ties the aspect to its owner entity, which owns it. The constructors
// register it with the owner (CGdEntity::RegisterAspect), the destructor unregisters it and removes its
// scheduled events, so deleting an aspect is enough to take it off its entity. An aspect never outlives
// its owner: the owner deletes its aspects when it goes.
class CGdAspect : public CGdTriggerBase {
public:
    enum EType : int32_t {
        TYPE_CLAN_MEMBER = 0,
        TYPE_NPC_TAG = 1,
        TYPE_DIALOG = 2,
        TYPE_LEVER = 3,
        TYPE_UNIT_PRODUCTION_RTS = 4,
        TYPE_COMBAT = 5,
        TYPE_LOOT = 6,
        TYPE_HATE = 7,
        TYPE_HEALTH = 8,
        TYPE_MANA = 9,
        TYPE_ARMOR_CLASS = 10,
        TYPE_COLLISION = 11,
        TYPE_PLAYER_KIT = 13,
        TYPE_INITIAL_WORKER_SPAWN = 14,
        TYPE_ATTACKABLE = 15,
        TYPE_FOLLOWER = 16,
        TYPE_BUILDING_BUILD = 17,
        TYPE_BUILDING_UPGRADE = 18,
        TYPE_RALLY_POINT = 19,
        TYPE_SPELL_MEMORY = 20,
        TYPE_HERO_FIGURE = 21,
        TYPE_PORTAL = 22,
        TYPE_TRAVEL_STONE = 23,
        TYPE_MERCHANT = 24,
        TYPE_ROAM = 25,
        TYPE_PET = 26,
        TYPE_UNIT_UPGRADE = 27,
    };
    static constexpr uint8_t kSaveVersion = 1;

    CGdAspect(CGdEntity& owner, int32_t type);
    // Read from a stream after the aspect factory took the u16 type: outside mode 1 the save-game base part
    // (version 1, then the scheduled events, registered again). Throws std::runtime_error
    // "CGdAspect::CGdAspect: save, unhandled version! (Version: v / Current: 1\n" on another version, the
    // stream's errors on short data; the aspect is then taken off its owner again and its events removed.
    // Unless the class arms events in the every-step list (`armsEveryStep`), one read there is due in the
    // next step instead, reported once naming the aspect (CGdTriggerManager::TriggerLoad).
    CGdAspect(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links,
              bool armsEveryStep = false);
    ~CGdAspect() override;
    CGdAspect(const CGdAspect&) = delete;
    CGdAspect& operator=(const CGdAspect&) = delete;

    // Derived aspects call the base first in each of these, then add their own part.
    virtual void DebugDump(CBaseStreamTextOutput& out) const;
    // Type as u16, then the owner reference.
    virtual void Crc(CBaseStreamOutput& checksum) const;
    // The u16 type; in mode 2 also version 1 and the scheduled events.
    virtual void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const;

    int32_t GetType() const { return m_Type; }
    const CGdEntityRef& GetOwnerRef() const { return m_OwnerRef; }
    CGdEntity* GetOwner() const { return m_Owner; }

private:
    int32_t m_Type;
    CGdEntityRef m_OwnerRef;
    CGdEntity* m_Owner;
};
