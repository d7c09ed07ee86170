#include "GdJobSpells.h"

namespace {
class CJobSpellsNull : public IGdJobSpells {
public:
    float GetParameter(const CGdEntity&, uint32_t, uint32_t) const override { return 0.0f; }
    void OnOwnerHit(CGdEntity&, CGdEntity&, uint32_t) override {}
    float GetEffectBonusValue(const CGdAbilityBase&) const override { return 0.0f; }
    void FireSalvo(CGdAbilityBase&, CGdEntity&, CGdShotList&) override {}
    void CollectInArc(uint8_t, const CMatVector2&, const CMatVector2&, float, const CMatVector2&, float, uint64_t,
                      CGdShotList&) override {}
    CGdEntity* NewArrow(uint32_t, uint32_t, uint8_t, const CGdTarget&, float, const CGtAttack&) override {
        return nullptr;
    }
};

CJobSpellsNull g_JobSpellsNull;
IGdJobSpells* g_JobSpellsService = &g_JobSpellsNull;
}  // namespace

IGdJobSpells& IGdJobSpells::Get() {
    return *g_JobSpellsService;
}

void IGdJobSpells::Set(IGdJobSpells* service) {
    g_JobSpellsService = service ? service : &g_JobSpellsNull;
}
