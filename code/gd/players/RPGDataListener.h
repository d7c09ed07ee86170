#pragma once

#include <cstdint>

// What a player's RPG data (CRPGData) tells its listeners when the characters change. Positions: 0 the
// avatar, n hero n − 1. Every event does nothing by default.
class CRPGDataListener {
public:
    virtual ~CRPGDataListener() = default;
    // The avatar gained a level.
    virtual void OnLevelChanged(uint16_t /*level*/) {}
    // The avatar's inventory or equipment changed.
    virtual void OnAvatarChanged(uint32_t /*a*/, uint32_t /*b*/) {}
    // A hero (index 0 to 6) was added or its equipment changed.
    virtual void OnHeroChanged(uint16_t /*heroIndex*/) {}
    // The flag of a position changed.
    virtual void OnFlagChanged(uint8_t /*position*/) {}
    // The player's party-follow value changed.
    virtual void OnPlayerValueChanged(uint32_t /*value*/) {}
    // A spell left (0: none) and one joined (0: none) a character's spell book.
    virtual void OnSpellChanged(uint8_t /*position*/, uint32_t /*removedSpell*/, uint32_t /*addedSpell*/) {}
    // The stats of a character changed.
    virtual void OnStatsChanged(uint8_t /*position*/) {}
};
