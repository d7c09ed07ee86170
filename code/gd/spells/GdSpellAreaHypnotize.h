#pragma once

#include "GdSpellBase.h"
#include "GdSpellTargetCollector.h"

// Attackable figures hostile to the team up to a level.
class CCollectorHypnosis : public CGdSpellTargetCollector {
public:
    CCollectorHypnosis(uint8_t team, uint32_t maximumLevel) : m_Team(team), m_MaximumLevel(maximumLevel) {}
    bool IsTarget(CGdEntityPositioned& candidate, CMatVector2& offset) const override;

private:
    uint8_t m_Team;
    uint32_t m_MaximumLevel;
};

// Hypnotizes at most P17 enemy figures of at most level P22 within P10 of the target point; each gets a
// hypnosis of this spell's own id, which reads this record's parameters. Instant: ends in its constructor.
class CGdSpellAreaHypnotize : public CGdSpellBase {
public:
    CGdSpellAreaHypnotize(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          uint32_t spellId);
    int Trigger(uint32_t) override { return 1; }

private:
    void Hypnotize();
};
