#include "GdCombatChains.h"

#include "GdJobChain.h"

namespace {
class CGdCombatChainsNull : public IGdCombatChains {
public:
    std::unique_ptr<CGdJobChain> CreateChain(uint32_t, CGdFigure&, const CGdTarget&, const CGtAttack&, uint32_t,
                                             int32_t) override {
        return nullptr;
    }
    bool GetChainOption(const CGdJobChain&, CGdCombatOption&) const override { return false; }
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
