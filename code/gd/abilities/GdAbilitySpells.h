#pragma once

#include <cstdint>

class CResSpell;

// The spell record of the id; null when the game database has none (spell id 0 of a missing parameter).
const CResSpell* GdAbilitySpellRecord(uint32_t spellId);
// The categories a spell's target kinds byte names: figures for bit 0, buildings for bit 1.
uint64_t GdAbilityTargetMask(const CResSpell& spell);
