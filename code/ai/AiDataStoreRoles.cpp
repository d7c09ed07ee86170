/*
 * Works out what a unit is good for from its abilities, spells and attacks, as a set of role bits.
 * GetUnitRoles is the cached entry: on a miss it calls ComputeUnitRoles, which fills the cache,
 * and then enters the unit in the named role lists. Those lists therefore hold only units that
 * have been asked about. Their names come from the groups file, so LoadGroups must have run first.
 */
#include <algorithm>

#include "AiDataStore.h"
#include "AiRaceTables.h"
#include "ResMain.h"
#include "ResSpell.h"
#include "ResUnitRTS.h"

int32_t CAiDataStore::GetUnitRoles(const CResUnitID& unit) {
    if (unit.GetKind() == 0 || unit.GetKind() == 1 || unit.GetNumber() == 0) return -1;
    auto it = m_RoleCache.find({unit.GetNumber(), unit.GetKind()});
    if (it != m_RoleCache.end()) return it->second;
    const int32_t roles = ComputeUnitRoles(unit);
    // Reached only on a cache miss. Avatars and heroes carry a single bit that AddUnitToRoles does
    // not test, so they join no list.
    if (roles != 0) AddUnitToRoles(unit.GetNumber(), roles);
    return roles;
}

// Computes afresh on each call and overwrites the cached value, but leaves the role lists alone.
int32_t CAiDataStore::ComputeUnitRoles(const CResUnitID& unit) {
    const std::pair<uint32_t, uint32_t> key(unit.GetNumber(), unit.GetKind());
    if (unit.GetKind() == RES_UNIT_AVATAR) return m_RoleCache[key] = ROLE_AVATAR;
    if (unit.GetKind() == RES_UNIT_HERO) return m_RoleCache[key] = ROLE_HERO;

    const CResMain& db = CResMain::GetInstance();
    const CResUnitRTS& record = db.UnitGetRTS(unit.GetNumber());
    int32_t roles = 0;
    if (AiIsSpecialUnit(unit.GetNumber())) roles |= ROLE_SPECIAL;
    if (record.GetFlags() & 0x2) roles |= ROLE_AIRBORN;
    if (record.GetFlags() & 0x8) roles |= ROLE_FLAG8;
    for (uint32_t ability : record.GetAbilities().GetIds()) {
        switch (ability) {
        case 93: roles |= ROLE_CATAPULT; break;
        case 92: roles |= ROLE_RIDER; break;
        case 102: roles |= ROLE_ABILITY102; break;
        case 101: roles |= ROLE_ABILITY101; break;
        default: break;
        }
    }

    // Follows the order of the spell entries, the last deciding one winning: 107 then 117 ends
    // false, 117 then 107 ends true.
    bool rangedSpell = false;
    for (const CResSpellManager::SEntry& entry : record.GetSpellManager().GetEntries()) {
        roles |= ROLE_MAGE;
        if (db.SpellGet(entry.spell).GetTargetSide() == 1) rangedSpell = true;
        switch (entry.spell) {
        case 2: case 52: case 53: case 66: case 264: case 271: case 337: case 338: case 401:
            roles |= ROLE_HEALER;
            break;
        case 107: case 109: case 202: case 267: rangedSpell = true; break;
        case 117: case 118: rangedSpell = false; break;
        default: break;
        }
    }

    bool spellAttack = false, rangedSpellAttack = false;
    for (const CGtAttack& attack : record.GetAttacks().GetAttacks()) {
        const uint8_t kind = attack.GetWeaponType();
        if (kind == 3 || kind == 4 || kind == 10) roles |= ROLE_RANGED_ATTACK;
        // Only weapon type 9 goes on to have its rod spell looked up.
        if (kind != 9) continue;
        roles |= ROLE_MAGE;
        spellAttack = true;
        if (db.SpellGet(attack.GetRodSpell()).GetTargetSide() == 1) rangedSpellAttack = true;
        if (attack.GetRodSpell() == 199) roles |= ROLE_HEALER;
    }
    // Rod spells have their own flag, so spells 117 and 118 cannot cancel a ranged rod attack.
    if (rangedSpell || (spellAttack && rangedSpellAttack)) roles |= ROLE_RANGED_SPELL;
    return m_RoleCache[key] = roles;
}

// Healer, then Catapult, excludes all other lists; the rest can combine, except that Ranged
// displaces Mage. Roles 0x2A00 (mage, airborn, ranged spell) enter Airborn and Ranged.
void CAiDataStore::AddUnitToRoles(uint32_t unitId, int32_t roles) {
    if (roles & ROLE_HEALER) {
        AddUnitToRole("Healer", unitId);
        return;
    }
    if (roles & ROLE_CATAPULT) {
        AddUnitToRole("Catapult", unitId);
        return;
    }
    if (roles & ROLE_AIRBORN) AddUnitToRole("Airborn", unitId);
    if (roles & ROLE_RIDER) AddUnitToRole("Rider", unitId);
    if (roles & (ROLE_RANGED_ATTACK | ROLE_RANGED_SPELL))
        AddUnitToRole("Ranged", unitId);
    else if (roles & ROLE_MAGE)
        AddUnitToRole("Mage", unitId);
}

// Gives 1 even if the unit was already listed. A role that no group names has no list, and the
// unit is left out of it.
int32_t CAiDataStore::AddUnitToRole(const std::string& role, uint32_t unitId) {
    auto it = m_Roles.find(role);
    if (it == m_Roles.end()) return 0;
    std::vector<uint32_t>& units = it->second;
    if (std::find(units.begin(), units.end(), unitId) == units.end()) units.push_back(unitId);
    return 1;
}

const std::vector<uint32_t>* CAiDataStore::GetRoleUnits(const std::string& role) const {
    auto it = m_Roles.find(role);
    return it == m_Roles.end() ? nullptr : &it->second;
}
