#pragma once

#include <cstdint>
#include <memory>

class CGdCombatOption;
class CGdFigure;
class CGdJobChain;
class CGdTarget;
class CGtAttack;

// The four combat job chains that carry out a combat aspect's option: melee attack (type 5), ranged attack
// (6), spell cast (7) and rod (17). The system's service makes the melee, ranged, spell-cast and rod chains of
// the job system (the ChangeJobChain flag becomes their use-force-goto flag) and reads their target and attack
// or spell. Reached through Get(); Set(service) installs another (not owned), Set(nullptr) the system's.
class IGdCombatChains {
public:
    virtual ~IGdCombatChains() = default;
    // A new chain of `type` for the figure against `target`, carrying `spell` (type 7) or `attack` (5, 6,
    // 17), with the aspect's ChangeJobChain flag as its last argument. Null when the chain cannot be made.
    virtual std::unique_ptr<CGdJobChain> CreateChain(uint32_t type, CGdFigure& figure, const CGdTarget& target,
                                                     const CGtAttack& attack, uint32_t spell,
                                                     int32_t changeJobChain) = 0;
    // What a running combat chain carries: its target and its attack, or (type 7) its spell. False, `out`
    // untouched, when the chain tells nothing.
    virtual bool GetChainOption(const CGdJobChain& chain, CGdCombatOption& out) const = 0;

    static IGdCombatChains& Get();
    static void Set(IGdCombatChains* service);
};
