/*
 * Makes a new job chain from a chain type and, the other way round, reads the target and the
 * attack or spell out of a running chain. Callers reach the service through one pointer shared by
 * the whole program, which starts at the built-in object and can be redirected with Set.
 */
#include "GdCombatChains.h"

#include "GdCombatOption.h"
#include "GdJobChain.h"
#include "GdJobChainCastSpell.h"
#include "GdJobsAttackChains.h"

namespace {
// The system's attack chains (melee, ranged, rod) and its spell-cast chain; other types make none.
class CGdCombatChainsJobs : public IGdCombatChains {
public:
    std::unique_ptr<CGdJobChain> CreateChain(uint32_t type, CGdFigure& figure, const CGdTarget& target,
                                             const CGtAttack& attack, uint32_t spell, int32_t changeJobChain) override {
        switch (type) {
        case CGdJobChain::CHAIN_ATTACK_MELEE:
            return std::make_unique<CGdJobChainAttackMelee>(figure, target, attack, changeJobChain);
        case CGdJobChain::CHAIN_ATTACK_RANGED:
            return std::make_unique<CGdJobChainAttackRanged>(figure, target, attack, changeJobChain);
        case CGdJobChain::CHAIN_ROD:
            return std::make_unique<CGdJobChainRod>(figure, target, attack, changeJobChain);
        case CGdJobChain::CHAIN_CAST_SPELL:
            // The spell chain takes the flag as exactly 0 or 1, so 2 or -1 both become 1; the
            // attack chains get the number unchanged.
            return std::make_unique<CGdJobChainCastSpell>(figure, target, spell, changeJobChain != 0 ? 1u : 0u);
        default:
            return nullptr;
        }
    }
    bool GetChainOption(const CGdJobChain& chain, CGdCombatOption& out) const override {
        if (const auto* cast = dynamic_cast<const CGdJobChainCastSpell*>(&chain)) {
            // Attack is not written for a spell, so out.Attack still holds whatever the caller had
            // there.
            out.Target = cast->GetTarget();
            out.Spell = cast->GetSpell();
            return true;
        }
        const auto* attack = dynamic_cast<const CGdJobChainAttack*>(&chain);
        if (!attack) return false;
        out.Target = attack->GetTarget();
        out.Attack = attack->GetAttack();
        // Clears a spell left over from an earlier use of the same option.
        out.Spell = 0;
        return true;
    }
};

CGdCombatChainsJobs g_ChainsJobs;
IGdCombatChains* g_Chains = &g_ChainsJobs;
}  // namespace

IGdCombatChains& IGdCombatChains::Get() {
    return *g_Chains;
}

void IGdCombatChains::Set(IGdCombatChains* service) {
    // Null falls back to the built-in service, so the pointer Get dereferences is never null. An
    // installed service must outlive its use here.
    g_Chains = service ? service : &g_ChainsJobs;
}
