#pragma once

#include <cstdint>
#include <vector>

#include "GtAttack.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdEntity;

// The attack list of a figure: the base attacks from its unit record, and the effective attacks, which are
// the base attacks as changed by the spells acting on the figure. The effective list is rebuilt on the first
// read after it became dirty (Refresh). Owned by its figure; the owner outlives it.
class CGdFigureAttackManager {
public:
    // Both lists empty; dirty.
    explicit CGdFigureAttackManager(CGdEntity& owner);
    virtual ~CGdFigureAttackManager() = default;
    CGdFigureAttackManager(const CGdFigureAttackManager&) = delete;
    CGdFigureAttackManager& operator=(const CGdFigureAttackManager&) = delete;

    // Empties both lists; not dirty.
    void Clear();
    // A non-empty list replaces the base attacks and makes the list dirty; an empty one changes nothing.
    void SetAttacks(const std::vector<CGtAttack>& attacks);
    // Multiplies the proc-spell power factor and both values of every damage entry of every base attack.
    void ScaleAttackPower(float factor);

    // The effective attacks, refreshed first.
    const std::vector<CGtAttack>& GetAttacks();
    bool HasAttacks() const { return !m_Attacks.empty(); }
    const std::vector<CGtAttack>& GetBaseAttacks() const { return m_Attacks; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty() { m_Dirty = true; }
    static bool HasRangedAttack(const std::vector<CGtAttack>& attacks);
    static bool HasMeleeAttack(const std::vector<CGtAttack>& attacks);
    static bool IsRanged(uint8_t weaponType) {
        return weaponType == 3 || weaponType == 4 || weaponType == 10;
    }
    static bool IsMelee(uint8_t weaponType) {
        return weaponType == 1 || weaponType == 2 || (weaponType >= 5 && weaponType <= 7);
    }
    // The first effective melee attack (with `rightHandedOnly`, the first right-handed one) or ranged attack
    // into `out`, whole; false and `out` untouched when there is none.
    bool GetMeleeAttack(CGtAttack& out, bool rightHandedOnly);
    bool GetRangedAttack(CGtAttack& out);

    // Rebuilds the effective list when dirty: a copy of the base list, then every spell linked to the owner,
    // in link order, that answers IGdSpellEntities::ChangesAttacks changes it. A link whose spell the id
    // administration does not know keeps the list dirty.
    void Refresh();

    // Base attack count (u16), then each base attack's save form. The effective list is not saved.
    void Save(CBaseStreamOutput& out) const;
    // Appends the saved attacks to the base list and makes it dirty. Throws the attack's version error and
    // the stream's errors; the attacks read before stay.
    void Load(CBaseStreamInput& in);
    // Every base attack's feed, no count.
    void Crc(CBaseStreamOutput& checksum) const;
    virtual void DebugDump(CBaseStreamTextOutput& out) const;

private:
    std::vector<CGtAttack> m_Attacks;
    std::vector<CGtAttack> m_EffectiveAttacks;
    CGdEntity* m_Owner;
    bool m_Dirty = true;
};
