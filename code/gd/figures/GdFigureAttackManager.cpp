/*
 * Holds a figure's attacks in two layers: the base list, which is saved and fed to the checksum,
 * and a derived list in which the owner's linked spells have had their say. Changes to the base
 * list mark the derived one as stale, and GetAttacks, GetMeleeAttack and GetRangedAttack call
 * Refresh before they look at it. Refresh starts from a fresh copy of the base attacks, so a
 * spell's change does not pile up from one rebuild to the next.
 */
#include "GdFigureAttackManager.h"

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntity.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"

CGdFigureAttackManager::CGdFigureAttackManager(CGdEntity& owner) : m_Owner(&owner) {}

void CGdFigureAttackManager::Clear() {
    m_Attacks.clear();
    m_EffectiveAttacks.clear();
    // The next read hands out the empty derived list without asking the spells; SetAttacks,
    // ScaleAttackPower, SetDirty or Load starts rebuilding again.
    m_Dirty = false;
}

void CGdFigureAttackManager::SetAttacks(const std::vector<CGtAttack>& attacks) {
    if (attacks.empty()) return;
    m_Attacks = attacks;
    m_Dirty = true;
}

// Works on the base list, so calls compound: an amount of 10 scaled by 2 and then by 1.5 ends at
// 30.
void CGdFigureAttackManager::ScaleAttackPower(float factor) {
    m_Dirty = true;
    for (CGtAttack& attack : m_Attacks) {
        attack.SetProcSpellPowerFactor(attack.GetProcSpellPowerFactor() * factor);
        for (CGtAttack::SDamage& damage : attack.GetDamage()) {
            damage.amount1 *= factor;
            damage.amount2 *= factor;
        }
    }
}

const std::vector<CGtAttack>& CGdFigureAttackManager::GetAttacks() {
    Refresh();
    // The reference is to the member itself, so a later Refresh can rewrite the list under a
    // caller that still holds it.
    return m_EffectiveAttacks;
}

bool CGdFigureAttackManager::HasRangedAttack(const std::vector<CGtAttack>& attacks) {
    for (const CGtAttack& attack : attacks)
        if (IsRanged(attack.GetWeaponType())) return true;
    return false;
}

bool CGdFigureAttackManager::HasMeleeAttack(const std::vector<CGtAttack>& attacks) {
    for (const CGtAttack& attack : attacks)
        if (IsMelee(attack.GetWeaponType())) return true;
    return false;
}

bool CGdFigureAttackManager::GetMeleeAttack(CGtAttack& out, bool rightHandedOnly) {
    Refresh();
    for (const CGtAttack& attack : m_EffectiveAttacks) {
        if (!IsMelee(attack.GetWeaponType())) continue;
        if (rightHandedOnly && attack.GetRightHanded() == 0) continue;
        out = attack;
        return true;
    }
    return false;
}

bool CGdFigureAttackManager::GetRangedAttack(CGtAttack& out) {
    Refresh();
    for (const CGtAttack& attack : m_EffectiveAttacks) {
        if (!IsRanged(attack.GetWeaponType())) continue;
        out = attack;
        return true;
    }
    return false;
}

void CGdFigureAttackManager::Refresh() {
    if (!m_Dirty) return;
    m_EffectiveAttacks = m_Attacks;
    bool missing = false;
    IGdSpellEntities& spells = IGdSpellEntities::Get();
    // A spell may change the owner's links while it changes the attacks: walk a copy.
    const std::vector<CGdEntity::SSpellLink> links = m_Owner->GetSpellLinks();
    for (const CGdEntity::SSpellLink& link : links) {
        CGdEntity* spell = CGdIdAdministration::GetInstance().GetEntity(link.spellId);
        if (!spell) {
            missing = true;
            continue;
        }
        if (spells.ChangesAttacks(*spell)) spells.ChangeAttacks(*spell, m_EffectiveAttacks);
    }
    // While a link stays unresolved, each read repeats the whole rebuild, and the spell's change
    // appears once its entity is known.
    m_Dirty = missing;
}

void CGdFigureAttackManager::Save(CBaseStreamOutput& out) const {
    out << uint16_t(m_Attacks.size());
    for (const CGtAttack& attack : m_Attacks) attack.Save(out);
}

void CGdFigureAttackManager::Load(CBaseStreamInput& in) {
    // Set before reading, so the attacks appended ahead of a throw still reach the derived list.
    m_Dirty = true;
    uint16_t count = 0;
    in >> count;
    for (uint16_t i = 0; i < count; ++i) {
        CGtAttack attack;
        attack.Load(in);
        m_Attacks.push_back(std::move(attack));
    }
}

void CGdFigureAttackManager::Crc(CBaseStreamOutput& checksum) const {
    for (const CGtAttack& attack : m_Attacks) attack.Crc(checksum);
}

void CGdFigureAttackManager::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdFigureAttackManager #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# of attacks: " << unsigned(m_Attacks.size());
    for (const CGtAttack& attack : m_Attacks) attack.DebugDump(out);
    out << "# \\CGdFigureAttackManager #\n";
}
