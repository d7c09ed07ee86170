#pragma once

#include "AiMilitary.h"

// The military chief of player-versus-player games (game mode 3): it attacks without waiting for known
// enemies, keeps two units above its defence before it defends its workers, attacks places or guards zones,
// and sends its defence groups chasing only while they are small or the pool is nearly spent. Same record as
// the plain chief. Main thread only.
class CAiMilitaryPvP : public CAiMilitary {
public:
    explicit CAiMilitaryPvP(const CGdEntityRef& clan);
    CAiMilitaryPvP(const CGdEntityRef& clan, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // Always 1.
    int32_t Decide() override;
    // Type 1 (chase) only for at most three units or when no more than three would stay in the pool.
    void MakeDefendGroup(CAiClan& clan, int32_t troop, int32_t defence) override;
};
