#pragma once

#include <cstdint>

#include "GdListenerSink.h"

class CResGenericItemID;
class IGdRPGData;

// One counted objective of a quest: how many are required and how many were counted.
struct SRPGQuestObjective {
    uint16_t Required = 0;
    uint16_t Current = 0;
    bool operator==(const SRPGQuestObjective&) const = default;
};

// What a player's RPG data (IGdRPGData) tells its listeners, in the order of the data's events. Characters:
// 0 the avatar, n hero n − 1; kinds are the data's container kinds. Every event does nothing by default.
class CRPGDataListener : public CGdListenerSink {
public:
    virtual ~CRPGDataListener() = default;
    virtual void OnAutoSkillChanged(uint8_t /*character*/) {}
    virtual void OnAutoSpellMemoryChanged(uint8_t /*character*/) {}
    // The avatar gained a level.
    virtual void OnLevelChanged(uint16_t /*level*/) {}
    // The avatar's inventory or equipment changed.
    virtual void OnAvatarChanged(uint32_t /*a*/, uint32_t /*b*/) {}
    // A hero (index 0 to 6) was added or its equipment changed.
    virtual void OnHeroChanged(uint16_t /*heroIndex*/) {}
    virtual void OnHeroAdded(IGdRPGData& /*data*/, uint16_t /*position*/) {}
    virtual void OnHeroesLevelUp(uint16_t /*level*/) {}
    virtual void OnHeroRemoved(IGdRPGData& /*data*/, uint16_t /*position*/) {}
    virtual void OnItemReceived(IGdRPGData& /*data*/, uint32_t /*type*/, uint32_t /*item*/, uint16_t /*count*/,
                                const CResGenericItemID* /*generic*/) {}
    // The combat mode of a character changed.
    virtual void OnFlagChanged(uint8_t /*position*/) {}
    // The player's party-follow value changed.
    virtual void OnPlayerValueChanged(uint32_t /*value*/) {}
    // A spell left (0: none) and one joined (0: none) a character's spell memory.
    virtual void OnSpellChanged(uint8_t /*position*/, uint32_t /*removedSpell*/, uint32_t /*addedSpell*/) {}
    virtual void OnQuestStateChanged(uint32_t /*quest*/, uint32_t /*oldState*/, uint32_t /*newState*/) {}
    virtual void OnQuestObjectiveProgress(uint32_t /*quest*/, const SRPGQuestObjective* /*objective*/) {}
    // A character learned a skill.
    virtual void OnStatsChanged(uint8_t /*position*/) {}
    // A slot of a container changed; (1, 0) also announces a change of the mouse item.
    virtual void OnContainerSlotChanged(uint32_t /*kind*/, uint16_t /*slot*/) {}
    virtual void OnXPGained(uint32_t /*amount*/) {}
    virtual void OnBackpackSorted() {}
    virtual void OnFollowTargetSet(IGdRPGData& /*data*/, uint32_t /*target*/) {}
    virtual void OnFollowTargetCleared(IGdRPGData& /*data*/) {}
};
