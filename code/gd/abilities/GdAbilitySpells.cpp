/*
 * Spell lookups shared by the salvo and spell-casting abilities. The record returned belongs to
 * the game database, so callers must not delete it.
 */
#include "GdAbilitySpells.h"

#include "GdSpellTargetCollector.h"
#include "ResMain.h"
#include "ResSpell.h"

const CResSpell* GdAbilitySpellRecord(uint32_t spellId) {
    const auto& spells = CResMain::GetInstance().GetSpells();
    const auto it = spells.find(spellId);
    return it == spells.end() ? nullptr : &it->second;
}

// Other bits are ignored; without bits 0 and 1 the mask is 0.
uint64_t GdAbilityTargetMask(const CResSpell& spell) {
    uint64_t mask = 0;
    if (spell.GetFlags2() & 0x1) mask |= CGdSpellTargetCollector::kFigures;
    if (spell.GetFlags2() & 0x2) mask |= CGdSpellTargetCollector::kBuildings;
    return mask;
}
