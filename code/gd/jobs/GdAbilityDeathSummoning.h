#pragma once

#include <cstdint>

#include "GdAbilityBase.h"

class CGdAbilityFactory;
class CGdFigure;

// Calls up a ring of new figures around its owner's body when the owner dies: the game database's
// death-summoning entry of the ability type names the NPC unit and the count. Saves only its base part.
class CGdAbilityDeathSummoning : public CGdAbilityBase {
public:
    // Multiple of the dying figure's collision radius at which the ring lies.
    static constexpr float kRingFactor = 3.5f;

    CGdAbilityDeathSummoning(CGdEntity& owner, int32_t type);
    // Throws what the base's loading constructor throws.
    CGdAbilityDeathSummoning(CGdEntity& owner, CBaseStreamInput& in, int mode, int32_t type);

    bool IsDeathSummoning() const override { return true; }
    // Runs Summon when the dying entity is a figure.
    void OnOwnerDeath(CGdEntity& figure) override;

    // One summon per step of 2π / count around the figure, starting at angle 0; each goes to a free place
    // for its size class within 1.0 to 10.0 of its point of the ring, in the figure's path sector, and is
    // skipped when there is none. Nothing without an entry or with a count of 0, or without a path manager.
    void Summon(CGdFigure& figure);

    // Makes the ability factory build this class for the types the database lists as death summonings.
    static void Register(CGdAbilityFactory& factory);
};
