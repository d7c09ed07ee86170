#pragma once

#include "GdProjectileBase.h"
#include "GtAttack.h"

// Kind 1: a shooter's arrow on an arc (height 5, length scale 50) carrying a copy of its attack. On arrival
// at a target that is still there, attackable and alive: the shooter's penetrate spells (links 91 and 301)
// and armour piercing lower the armour, the attack's proc spell may be cast, and then, while the target
// lives, the attack hits (kind 2). Save part: version 2, the attack, the last straight-line point.
class CGdProjectileArrow : public CGdProjectileBase {
public:
    static constexpr uint32_t kKind = 1;
    static constexpr uint8_t kArrowVersion = 2;

    // Launch variant 1 when `launchSelector` is 1, else 2.
    CGdProjectileArrow(uint32_t launchSelector, uint32_t source, uint8_t sourceTeam, const CGdTarget& target,
                       float speed, const CGtAttack& attack);
    // Throws std::runtime_error "CGdProjectileArrow::CGdProjectileArrow: save, unhandled version! (Version: v
    // / Current: 2)" on another version.
    CGdProjectileArrow(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    const CGtAttack& GetAttack() const { return m_Attack; }
    const CMatVector3& GetLastLinearPosition() const { return m_LastLinearPosition; }

protected:
    void Move() override;
    void Impact() override;

private:
    CGtAttack m_Attack;
    CMatVector3 m_LastLinearPosition;
};

// Kind 10: a tower's bolt on the arrow's arc; its damage is parameter 9 of its spell, less the target's
// effective armour, dealt as a ranged hit (kind 2) of physical damage. Save part: version 1, the last
// straight-line point.
class CGdProjectileTowerArrow : public CGdProjectileSpellBase {
public:
    static constexpr uint32_t kKind = 10;
    static constexpr uint8_t kTowerVersion = 1;

    CGdProjectileTowerArrow(uint32_t source, uint8_t sourceTeam, const CGdTarget& target, float speed,
                            uint32_t spellId, float spellPower);
    // Throws std::runtime_error "CGdProjectileTowerArrow::CGdProjectileTowerArrow: save, unhandled version!
    // (Version: v / Current: 1)" on another version.
    CGdProjectileTowerArrow(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // The base feed without spell id and power, then the last straight-line point.
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    const CMatVector3& GetLastLinearPosition() const { return m_LastLinearPosition; }

protected:
    void Move() override;
    void Impact() override;

private:
    CMatVector3 m_LastLinearPosition;
};
