/*
 * Scales the damage an ability's owner receives by a table entry found under the ability's type.
 * OnHit holds the whole calculation and each class only supplies its table through GetTable. Three
 * classes use fixed tables, while the resistant class fills a shared one from the game database as
 * abilities are constructed.
 */
#include "GdAbilityIPRV.h"

#include "ResAbilityParameterTables.h"
#include "ResMain.h"

void CGdAbilityIPRVBase::OnHit(CGdEntity*, uint32_t hitKind, CGdDamageList& damage) {
    const CGdAbilityIPRVTable& table = GetTable();
    const auto it = table.find(GetType());
    // A type without an entry leaves the damage untouched.
    if (it == table.end()) return;
    const SGdAbilityIPRVEntry& entry = it->second;
    if (entry.AttackKind != 0 && entry.AttackKind != hitKind) return;
    // The factor is the share removed, so 100 damage becomes 25 at 0.75, 0 at 1 and 300 at -2.
    const double keep = 1.0 - double(entry.Factor);
    for (SGdDamage& part : damage) {
        if (entry.DamageType == 0 || part.kind == entry.DamageType)
            part.amount = float(double(part.amount) * keep);
    }
}

// Keyed by ability type; the values are hit kind, damage type and share. Type 82 removes damage
// type 7 from any hit, whereas type 86 removes damage type 1 only from hits of kind 2.
const CGdAbilityIPRVTable& CGdAbilityImmuneX::GetTable() const {
    static const CGdAbilityIPRVTable table = {
        {82, {0, 7, 1.0f}}, {499, {0, 8, 1.0f}}, {83, {0, 4, 1.0f}},
        {84, {0, 5, 1.0f}}, {85, {0, 2, 1.0f}},  {86, {2, 1, 1.0f}},
    };
    return table;
}

const CGdAbilityIPRVTable& CGdAbilityProtectionX::GetTable() const {
    static const CGdAbilityIPRVTable table = {
        {69, {0, 7, 0.75f}}, {67, {0, 4, 0.75f}},  {68, {0, 5, 0.75f}},
        {70, {0, 2, 0.75f}}, {71, {2, 1, 0.725f}},
    };
    return table;
}

const CGdAbilityIPRVTable& CGdAbilityVulnerableX::GetTable() const {
    static const CGdAbilityIPRVTable table = {
        {77, {0, 7, -2.0f}}, {500, {0, 8, -2.0f}}, {78, {0, 4, -2.0f}},
        {79, {0, 5, -2.0f}}, {80, {0, 2, -2.0f}},  {81, {2, 1, -2.0f}},
    };
    return table;
}

namespace {
// ResistanceType of the parameter file → (hit kind, damage type).
SGdAbilityIPRVEntry ResistanceEntry(uint8_t resistanceType, float factor) {
    switch (resistanceType) {
        case 0:
            return {0, 4, factor};  // FIRE
        case 1:
            return {0, 5, factor};  // ICE
        case 2:
            return {0, 2, factor};  // MENTAL
        case 3:
            return {0, 7, factor};  // BLACK
        case 4:
            return {1, 0, factor};  // MELEE
        case 5:
            return {2, 0, factor};  // PROJECTILE
        case 6:
            return {0, 8, factor};  // BLOOD
        default:
            // Zero in both fields matches any hit and every damage type, so an unlisted resistance
            // type reduces all damage.
            return {0, 0, factor};
    }
}
}  // namespace

CGdAbilityResistantX::CGdAbilityResistantX(CGdEntity& owner, int32_t type) : CGdAbilityIPRVBase(owner, type) {
    CGdAbilityIPRVTable& table = SharedTable();
    // An entry already present is kept, so the database is asked once per type that has a record.
    // A type without one adds nothing and is looked up again by the next new ability.
    if (table.count(type) != 0) return;
    CResAbilityParameter parameter;
    if (CResMain::GetInstance().GetResistance(type, parameter)) {
        table[type] = ResistanceEntry(parameter.type, parameter.GetFloat1());
    }
}

// The one writable access to the table; outside the class it can only be read, through
// GetSharedTable.
CGdAbilityIPRVTable& CGdAbilityResistantX::SharedTable() {
    static CGdAbilityIPRVTable table;
    return table;
}

const CGdAbilityIPRVTable& CGdAbilityResistantX::GetSharedTable() {
    return SharedTable();
}

const CGdAbilityIPRVTable& CGdAbilityResistantX::GetTable() const {
    return SharedTable();
}
