#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <string>

// One ability parameter of "AbilityParameters.xml". The two values are raw 32-bit words whose meaning
// depends on the kind: a single-precision float (the Float accessors), two 16-bit halves (Low, High) or an
// id. Every field is 0 unless the kind sets it.
struct CResAbilityParameter {
    uint8_t type = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;

    float GetFloat1() const { return std::bit_cast<float>(value1); }
    float GetFloat2() const { return std::bit_cast<float>(value2); }
    uint16_t GetLow1() const { return uint16_t(value1); }
    uint16_t GetHigh1() const { return uint16_t(value1 >> 16); }
    bool operator==(const CResAbilityParameter&) const = default;
};

// The ability parameter tables of the game database: fifteen kinds of parameter keyed by ability id and the
// binding of abilities to skills, filled from each data root's "AbilityParameters.xml" in root order (a
// later root adds ids and replaces the records of ids already given). Owned by CResMain; read-only once
// the database is loaded.
//
// What each kind keeps (f: float, the factor 0.01 being the single-precision constant):
//   regeneration      value1 f "ManaValue" × 0.01, value2 f "HealthValue" × 0.01
//   effect bonus      type bonus type, value1 f "value" × 0.01
//   resistance        type resistance type, value1 f "value" × 0.01
//   damage gain       type target class, value1 f 1 + "value" × 0.01
//   lifestealer       value1 f "value" × 0.01
//   hit-back, perma spell, on figure death, on building crush: value2 "spellid"
//   salvo spell, salvo projectiles: value1 low half "targets"
//   aura spell        value1 low "recasttime", high "range"; value2 "spellid"
//   kill result       type 0 "CURRENT", 1 "PERMANENT", 2 other; value1 f "ManaValue", value2 f "HealthValue"
//   hate modifier     value1 f 1 + "value" × 0.01
//   death summoning   value1 low "npc_unit_id", high "count"
// 16-bit halves keep the low 16 bits of what the file gives.
class CResAbilityParameterTables {
public:
    enum EKind {
        KIND_REGENERATION,
        KIND_EFFECT_BONUS,
        KIND_RESISTANCE,
        KIND_DAMAGE_GAIN,
        KIND_LIFESTEALER,
        KIND_HITBACK,
        KIND_SALVO_SPELL,
        KIND_AURA_SPELL,
        KIND_PERMA_SPELL,
        KIND_KILL_RESULT,
        KIND_HATE_MODIFIER,
        KIND_DEATH_SUMMONING,
        KIND_SALVO_PROJECTILES,
        KIND_ON_FIGURE_DIE,
        KIND_ON_BUILDING_CRUSH,
        KIND_COUNT
    };
    using CTable = std::map<int32_t, CResAbilityParameter>;

    // Reads `root` + "AbilityParameters.xml". A missing or unparsable file, a missing "parameters" element or
    // kind, a parameter element that lacks an attribute (or has it empty) and a type name outside its table
    // add nothing and report nothing. Throws CBaseFileError (a std::runtime_error) with the reader's text,
    // naming the file and nesting the reader's error, when the file cannot be read.
    void Load(const std::string& root);

    bool Has(EKind kind, int32_t ability) const { return m_Tables[kind].count(ability) != 0; }
    // Copies the record into `out` and answers true; false leaves `out` alone.
    bool Get(EKind kind, int32_t ability, CResAbilityParameter& out) const;
    // The skill bound to the ability; 0 when none.
    uint32_t GetBoundSkill(int32_t ability) const;

    const CTable& GetTable(EKind kind) const { return m_Tables[kind]; }
    const std::map<int32_t, uint32_t>& GetSkillBindings() const { return m_SkillBindings; }

private:
    std::array<CTable, KIND_COUNT> m_Tables;
    std::map<int32_t, uint32_t> m_SkillBindings;
};
