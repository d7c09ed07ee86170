/*
 * Keeps the attacker count of an entity and carries it through saving, loading, checksum and dump.
 * The count changes through AddAttackers and RemoveAttackers.
 */
#include "GdAspectAttackable.h"

#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

CGdAspectAttackable::CGdAspectAttackable(CGdEntity& owner) : CGdAspect(owner, TYPE_ATTACKABLE) {}

CGdAspectAttackable::CGdAspectAttackable(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_ATTACKABLE, in, mode, links) {
    // In mode 1 the record ends after the base part, so the count stays at its initial 0.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    // Checked before the count is read, so data of an unknown layout is not taken for one.
    if (version != kVersion) {
        throw std::runtime_error(
            "CGdAspectAttackable::CGdAspectAttackable: save, unhandled version! (Version: " +
            std::to_string(version) + " / Current: " + std::to_string(kVersion) + "\n");
    }
    in >> m_Attacker;
}

int CGdAspectAttackable::Trigger(uint32_t) {
    return 1;
}

void CGdAspectAttackable::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_Attacker;
}

void CGdAspectAttackable::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode == 1) return;
    // Version first, then count: the loading constructor reads them in this order.
    out << kVersion << m_Attacker;
}

void CGdAspectAttackable::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# AspectAttackableBase #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    out << "Attacker: " << unsigned(m_Attacker) << "\n";
    out << "# \\AspectAttackableBase #\n";
}

// Returns the number added, not the new total.
uint32_t CGdAspectAttackable::AddAttackers(uint32_t count) {
    m_Attacker += count;
    return count;
}

uint32_t CGdAspectAttackable::RemoveAttackers(uint32_t count) {
    // Keeps the unsigned count from wrapping below zero. Removing 5 from 2 leaves 0 and returns 2;
    // removing 2 from 5 leaves 3 and returns 3, so the result alone does not tell the two cases
    // apart.
    if (m_Attacker < count) {
        const uint32_t old = m_Attacker;
        m_Attacker = 0;
        return old;
    }
    m_Attacker -= count;
    return m_Attacker;
}
