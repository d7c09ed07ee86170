/*
 * Connects the entity code to the spell records of CResMain and to the spell entities' own
 * answers, unless Set() installed replacements. A null g_Spells is resolved at each Get(), while
 * g_Res always points to a service.
 */
#include "GdGameServices.h"

#include "ResMain.h"
#include "ResSpell.h"

namespace {
// Keeps no record of its own: each query fetches CResMain and the spell record anew.
class CResMainSpells : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t spellType) const override {
        return CResMain::GetInstance().SpellGet(spellType).GetOrderValue();
    }
    uint8_t SpellGetFlags(uint32_t spellId) const override {
        return CResMain::GetInstance().SpellGet(spellId).GetFlags1();
    }
    float SpellGetParameterValue(uint32_t spellId, uint8_t kind, float power, uint16_t argument) const override {
        return CResMain::GetInstance().SpellGet(spellId).GetParameterValue(kind, power, argument);
    }
    uint32_t SpellGetStackingKind(uint32_t spellId) const override {
        // The widened byte after the order value.
        return CResMain::GetInstance().SpellGet(spellId).GetByte3();
    }
};

CResMainSpells g_ResSpells;
// Null: the spells' own answer.
IGdSpellEntities* g_Spells = nullptr;
IGdResMain* g_Res = &g_ResSpells;
}  // namespace

IGdSpellEntities& IGdSpellEntities::Get() {
    return g_Spells ? *g_Spells : GdSpellEntitiesOfBase();
}
void IGdSpellEntities::Set(IGdSpellEntities* service) {
    g_Spells = service;
}
IGdResMain& IGdResMain::Get() {
    return *g_Res;
}
// Null becomes the CResMain adaptor here, because Get() dereferences without a test.
void IGdResMain::Set(IGdResMain* service) {
    g_Res = service ? service : &g_ResSpells;
}
