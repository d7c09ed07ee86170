#pragma once

#include <cstdint>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// One attack of a unit, an item or a generic base: the database reads it, figures keep their attacks in it
// (CGdFigureAttackManager) and save them in their save-game form. A plain record copied by value.
class CGtAttack {
public:
    struct SDamage {
        uint32_t type = 0;  // a byte in the stream
        float amount1 = 0.0f;
        float amount2 = 0.0f;
        bool operator==(const SDamage&) const = default;
    };

    // Reads one attack of version 1 or 2 over this one (all fields, damage entries replaced). Version 2
    // rounds FightDuration to the nearest multiple of 100; version 1 has no rod spell and keeps it as read.
    // Throws std::runtime_error "CGtAttack::Load: unhandled version (Version: N)" for other versions, the
    // stream's error on truncated data; this attack is left unchanged then.
    void Load(CBaseStreamInput& in);
    // Version 2: the version byte, the fields in order, the damage count (u32) and per entry the type (one
    // byte) and both values.
    void Save(CBaseStreamOutput& out) const;
    // The bytes of Save without the version byte.
    void Crc(CBaseStreamOutput& checksum) const;
    // " # CGtAttack #\n", the checksum digits followed directly by "FightDuration: ", one line per field
    // (the weapon type as a raw character; SubType is not written), the damage entries, " # \\CGtAttack #\n".
    void DebugDump(CBaseStreamTextOutput& out) const;
    // Every field but the damage list; floats compared as floats.
    bool operator==(const CGtAttack& other) const;

    // Every field 0, no damage entries.
    void Clear() { *this = CGtAttack(); }
    // Weapon types held in the hand (1, 2, 5, 6, 7): a worn weapon of these in the main hand is right-handed.
    static bool IsHandWeaponType(uint8_t type) { return type == 1 || type == 2 || (type >= 5 && type <= 7); }

    uint32_t GetFightDuration() const { return m_FightDuration; }
    uint8_t GetWeaponType() const { return m_WeaponType; }
    uint8_t GetSubType() const { return m_SubType; }
    float GetRange(int i) const { return m_Range[i & 1]; }
    uint32_t GetProcSpell() const { return m_ProcSpell; }
    uint16_t GetProcChance() const { return m_ProcChance; }
    float GetProcSpellPowerFactor() const { return m_ProcSpellPowerFactor; }
    uint32_t GetRodSpell() const { return m_RodSpell; }
    float GetRodSpellPower() const { return m_RodSpellPower; }
    uint32_t GetRightHanded() const { return m_RightHanded; }
    const std::vector<SDamage>& GetDamage() const { return m_Damage; }

    void SetFightDuration(uint32_t value) { m_FightDuration = value; }
    void SetWeaponType(uint8_t value) { m_WeaponType = value; }
    void SetSubType(uint8_t value) { m_SubType = value; }
    void SetRange(int i, float value) { m_Range[i & 1] = value; }
    void SetProcSpell(uint32_t value) { m_ProcSpell = value; }
    void SetProcChance(uint16_t value) { m_ProcChance = value; }
    void SetProcSpellPowerFactor(float value) { m_ProcSpellPowerFactor = value; }
    void SetRodSpell(uint32_t value) { m_RodSpell = value; }
    void SetRodSpellPower(float value) { m_RodSpellPower = value; }
    void SetRightHanded(uint32_t value) { m_RightHanded = value; }
    std::vector<SDamage>& GetDamage() { return m_Damage; }

    // The nearest multiple of 100 as the data computes it: (value + 50) / 100 × 100 in unsigned integers.
    static uint32_t RoundToHundred(uint32_t value) { return (value + 50u) / 100u * 100u; }

private:
    uint32_t m_FightDuration = 0;
    uint8_t m_WeaponType = 0;
    uint8_t m_SubType = 0;
    float m_Range[2] = {0.0f, 0.0f};
    uint32_t m_ProcSpell = 0;
    uint16_t m_ProcChance = 0;
    float m_ProcSpellPowerFactor = 0.0f;
    uint32_t m_RodSpell = 0;
    float m_RodSpellPower = 0.0f;
    uint32_t m_RightHanded = 0;
    std::vector<SDamage> m_Damage;
};
