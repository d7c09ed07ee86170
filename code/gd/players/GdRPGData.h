#pragma once

#include <cstdint>

#include "RPGDataListener.h"

class CGdFigure;
class CGdPlayerBase;

// The bridge from a player's RPG data to the figures that stand for its characters in the game world: it
// listens to the RPG data and writes changed levels, stats, spells and flags into the avatar's and heroes'
// figures (a position whose figure does not exist is left alone). Owned by its player, which must have RPG
// data and outlive it. Defined with the figures it writes into (GdRPGData.cpp on the figures' floor).
class CGdRPGData : public CRPGDataListener {
public:
    static constexpr uint32_t kFlagPosition = 0x80;

    // Registers with the player's RPG data as "CGdRPGData::CGdRPGData".
    explicit CGdRPGData(CGdPlayerBase& player);
    ~CGdRPGData() override;
    CGdRPGData(const CGdRPGData&) = delete;
    CGdRPGData& operator=(const CGdRPGData&) = delete;

    // The character's level, attributes, attacks and abilities onto its figure.
    void ApplyAvatarStats();
    void ApplyHeroStats(uint16_t heroIndex);
    // Figure flag 0x80 as the RPG data flags the position.
    void UpdateFlag(uint8_t position);

    void OnLevelChanged(uint16_t level) override;
    void OnAvatarChanged(uint32_t a, uint32_t b) override;
    void OnHeroChanged(uint16_t heroIndex) override;
    void OnFlagChanged(uint8_t position) override;
    void OnPlayerValueChanged(uint32_t value) override;
    // Takes the removed spell out of the figure's spell memory and memorises the added one with its recast
    // window (also in the spell book); a figure in a job chain of type 7 goes idle.
    void OnSpellChanged(uint8_t position, uint32_t removedSpell, uint32_t addedSpell) override;
    void OnStatsChanged(uint8_t position) override;

private:
    // The figure of the position; null when there is none.
    CGdFigure* FigureAt(uint8_t position) const;
    void ApplyStats(uint8_t position);

    CGdPlayerBase& m_Player;
};
