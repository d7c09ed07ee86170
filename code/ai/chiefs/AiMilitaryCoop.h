#pragma once

#include "AiMilitary.h"

// The military chief of co-operative games (game mode 2). On the harder settings (the game logic's flag 2 or
// 3) it may use only a fifth or a tenth of its free units at the start, rising linearly to all of them over
// 20000 steps; its defence has no lower bound. Defences take riders or long-range units, attacks take a
// leader first. A Demonic clan on a domination map (the map's scripts define "mf_Dom_Map") never attacks:
// with more than eight free units it guards its defense zones. Same record as the plain chief. Main thread
// only.
class CAiMilitaryCoop : public CAiMilitary {
public:
    static constexpr const char* kDominationVariable = "mf_Dom_Map";
    static constexpr uint32_t kDemonicRace = 9;
    // The share of the free units grows over this many steps.
    static constexpr double kCapSteps = 20000.0;

    explicit CAiMilitaryCoop(const CGdEntityRef& clan);
    CAiMilitaryCoop(const CGdEntityRef& clan, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // The free units the chief may use `elapsed` steps after its clan's start under the game logic's flag.
    static int64_t CappedFree(uint32_t freeUnits, uint8_t flag, uint32_t elapsed);
    // (100 − offensive) % of the troop; 0 is allowed.
    static int32_t CoopDefence(int32_t troop, int32_t offensive);
    // A fifth of the troop changes it by a draw of 0 … trunc(2 × fifth) less the fifth, truncated; no bound.
    static int32_t CoopVaryTroop(int32_t troop);
    // True when the map's global script data defines the domination variable.
    static bool IsDominationMap();

    // Always 1.
    int32_t Decide() override;

private:
    // An intruder attack (going home, of the type) in an attack group filled with riders, else long-range
    // units; counted as a defence group.
    void CoopDefend(uint32_t type, int64_t count);
};
