#include "GdCombatChains.h"

#include "GdCombatOption.h"
#include "GdJobChain.h"
#include "GdJobChainCastSpell.h"

namespace {
class CGdCombatChainsNull : public IGdCombatChains {
public:
    std::unique_ptr<CGdJobChain> CreateChain(uint32_t type, CGdFigure& figure, const CGdTarget& target,
                                             const CGtAttack&, uint32_t spell, int32_t changeJobChain) override {
        if (type == CGdJobChain::CHAIN_CAST_SPELL) {
            return std::make_unique<CGdJobChainCastSpell>(figure, target, spell, changeJobChain != 0 ? 1u : 0u);
        }
        return nullptr;
    }
    bool GetChainOption(const CGdJobChain& chain, CGdCombatOption& out) const override {
        if (const auto* cast = dynamic_cast<const CGdJobChainCastSpell*>(&chain)) {
            out.Target = cast->GetTarget();
            out.Spell = cast->GetSpell();
            return true;
        }
        return false;
    }
};

CGdCombatChainsNull g_ChainsNull;
IGdCombatChains* g_Chains = &g_ChainsNull;
}  // namespace

IGdCombatChains& IGdCombatChains::Get() {
    return *g_Chains;
}

void IGdCombatChains::Set(IGdCombatChains* service) {
    g_Chains = service ? service : &g_ChainsNull;
}
