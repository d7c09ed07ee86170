/*
 * Reads, writes, checksums and prints one attack record. Crc defines the field layout for the
 * whole file: Save puts a version byte in front of it, DebugDump runs it into a checksum, and Load
 * reads the same order back. A change to the order or to a member's width therefore changes both
 * the saved format and the checksum.
 */
#include "GtAttack.h"

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "ResVersionError.h"

void CGtAttack::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2)
        ResThrowVersionError("CGtAttack::Load: unhandled version (Version: ", version, false);

    // Everything is read into a local record and moved over this one at the very end, so an
    // exception on the way leaves this attack as it was.
    CGtAttack read;
    in >> read.m_FightDuration >> read.m_WeaponType >> read.m_SubType >> read.m_Range[0] >> read.m_Range[1] >>
        read.m_ProcSpell >> read.m_ProcChance >> read.m_ProcSpellPowerFactor;
    // Version 1 has no rod fields. They keep their 0 defaults, and the right-handed value follows
    // directly.
    if (version == 2) in >> read.m_RodSpell >> read.m_RodSpellPower;
    in >> read.m_RightHanded;
    uint32_t count = 0;
    in >> count;
    // One entry takes 9 bytes in the stream: 1 for the type and 4 for each float. The count is
    // checked before the resize takes memory for it.
    BaseRequireBytes(in, count, 9);
    read.m_Damage.resize(count);
    for (SDamage& damage : read.m_Damage) {
        uint8_t type = 0;
        in >> type >> damage.amount1 >> damage.amount2;
        damage.type = type;
    }
    // 1249 becomes 1200 and 1250 becomes 1300. Save writes the duration as it stands; rounding
    // happens only here.
    if (version == 2) read.m_FightDuration = RoundToHundred(read.m_FightDuration);
    *this = std::move(read);
}

// The rod fields are always written, which makes this the version 2 layout. The damage type is cut
// to its low byte, as Load reads it.
void CGtAttack::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_FightDuration << m_WeaponType << m_SubType << m_Range[0] << m_Range[1] << m_ProcSpell
             << m_ProcChance << m_ProcSpellPowerFactor << m_RodSpell << m_RodSpellPower << m_RightHanded
             << uint32_t(m_Damage.size());
    for (const SDamage& damage : m_Damage)
        checksum << uint8_t(damage.type) << damage.amount1 << damage.amount2;
}

void CGtAttack::Save(CBaseStreamOutput& out) const {
    out << uint8_t(2);
    Crc(out);
}

void CGtAttack::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << " # CGtAttack #\n";
    out << unsigned(crc.GetRegister());
    out << "FightDuration: " << unsigned(m_FightDuration) << "\n";
    out << "WeaponType: " << char(m_WeaponType) << "\n";
    out << "Range: " << m_Range[0] << ", " << m_Range[1] << "\n";
    out << "ProcSpell: " << unsigned(m_ProcSpell) << "\n";
    out << "ProcChance: " << unsigned(m_ProcChance) << "\n";
    out << "ProcSpellPowerFactor: " << m_ProcSpellPowerFactor << "\n";
    out << "RodSpell: " << unsigned(m_RodSpell) << "\n";
    out << "RodSpellPower: " << m_RodSpellPower << "\n";
    // Printed as signed, so 0xFFFFFFFF shows as -1.
    out << "RightHanded: " << int(int32_t(m_RightHanded)) << "\n";
    out << "AttackDamageCount: " << unsigned(m_Damage.size()) << "\n";
    for (const SDamage& damage : m_Damage)
        out << "Damage: " << unsigned(damage.type) << ": " << damage.amount1 << ", " << damage.amount2
            << "\n";
    out << " # \\CGtAttack #\n";
}

bool CGtAttack::operator==(const CGtAttack& other) const {
    // Also makes an attack holding a NaN equal to itself, though not to a copy.
    if (this == &other) return true;
    return m_FightDuration == other.m_FightDuration && m_WeaponType == other.m_WeaponType &&
           m_SubType == other.m_SubType && m_Range[0] == other.m_Range[0] && m_Range[1] == other.m_Range[1] &&
           m_ProcSpell == other.m_ProcSpell && m_ProcChance == other.m_ProcChance &&
           m_ProcSpellPowerFactor == other.m_ProcSpellPowerFactor && m_RodSpell == other.m_RodSpell &&
           m_RodSpellPower == other.m_RodSpellPower && m_RightHanded == other.m_RightHanded;
}
