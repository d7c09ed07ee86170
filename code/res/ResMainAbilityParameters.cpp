// The database's side of "AbilityParameters.xml": loading per root and the per-kind questions.
#include "ResAbilityParameterTables.h"
#include "ResMain.h"

using K = CResAbilityParameterTables;

// Each data root's records go into the one table object owned by m_AbilityParameters, so what the
// Has and Get methods below answer builds up root by root and is complete only after the last root
// is read. The pointer is used without a null check here and in the methods below, so the tables
// must exist before the first call.
void CResMain::LoadAbilityParameters(const std::string& root) {
    m_AbilityParameters->Load(root);
}

// The presence tests differ only in the KIND_ constant, which selects the kind to search; the same
// ability id can therefore be present under one kind and absent under another. The id is passed on
// as a signed number with no range check here.
bool CResMain::HasRegeneration(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_REGENERATION, a);
}
bool CResMain::HasEffectBonus(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_EFFECT_BONUS, a);
}
bool CResMain::HasResistance(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_RESISTANCE, a);
}
bool CResMain::HasDamageGain(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_DAMAGE_GAIN, a);
}
bool CResMain::HasLifestealer(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_LIFESTEALER, a);
}
bool CResMain::HasHitback(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_HITBACK, a);
}
bool CResMain::HasSalvoSpell(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_SALVO_SPELL, a);
}
bool CResMain::HasAuraSpell(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_AURA_SPELL, a);
}
bool CResMain::HasPermaSpell(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_PERMA_SPELL, a);
}
bool CResMain::HasKillResult(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_KILL_RESULT, a);
}
bool CResMain::HasHateModifier(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_HATE_MODIFIER, a);
}
bool CResMain::HasDeathSummoning(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_DEATH_SUMMONING, a);
}
bool CResMain::HasSalvoProjectiles(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_SALVO_PROJECTILES, a);
}
bool CResMain::HasOnFigureDie(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_ON_FIGURE_DIE, a);
}
bool CResMain::HasOnBuildingCrush(int32_t a) const {
    return m_AbilityParameters->Has(K::KIND_ON_BUILDING_CRUSH, a);
}

// Each look-up uses the same KIND_ constant as its Has counterpart, and the two must stay paired.
// All kinds share one record type, so the compiler would not notice a wrong constant. Has need not
// be called first, because the return value already tells whether a record was found.
bool CResMain::GetRegeneration(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_REGENERATION, a, out);
}
bool CResMain::GetEffectBonus(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_EFFECT_BONUS, a, out);
}
bool CResMain::GetResistance(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_RESISTANCE, a, out);
}
bool CResMain::GetDamageGain(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_DAMAGE_GAIN, a, out);
}
bool CResMain::GetLifestealer(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_LIFESTEALER, a, out);
}
bool CResMain::GetHitback(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_HITBACK, a, out);
}
// When one `out` is reused for several abilities, a false answer leaves the previous ability's
// values in it, so test the result before reading the record.
bool CResMain::GetSalvoSpell(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_SALVO_SPELL, a, out);
}
bool CResMain::GetAuraSpell(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_AURA_SPELL, a, out);
}
bool CResMain::GetPermaSpell(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_PERMA_SPELL, a, out);
}
bool CResMain::GetKillResult(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_KILL_RESULT, a, out);
}
bool CResMain::GetHateModifier(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_HATE_MODIFIER, a, out);
}
bool CResMain::GetDeathSummoning(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_DEATH_SUMMONING, a, out);
}
bool CResMain::GetSalvoProjectiles(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_SALVO_PROJECTILES, a, out);
}
bool CResMain::GetOnFigureDie(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_ON_FIGURE_DIE, a, out);
}
bool CResMain::GetOnBuildingCrush(int32_t a, CResAbilityParameter& out) const {
    return m_AbilityParameters->Get(K::KIND_ON_BUILDING_CRUSH, a, out);
}

// Takes no kind and has no separate found flag: 0 stands for no skill, so check for it before
// passing the result to SkillGet, which reports a missing key as a critical error.
uint32_t CResMain::GetBoundSkill(int32_t a) const {
    return m_AbilityParameters->GetBoundSkill(a);
}
