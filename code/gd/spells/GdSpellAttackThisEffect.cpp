/*
 * Keeps a forced attack alive for a limited time. Creating the spell books one end event with the
 * step clock, and Trigger answers that event by ending the spell; in between, the type and attack
 * target are only stored for others to read. Save and the loading constructor share one field
 * order, so a change to either needs the other and a new version number.
 */
#include "GdSpellAttackThisEffect.h"

#include <stdexcept>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

CGdSpellAttackThisEffect::CGdSpellAttackThisEffect(uint32_t source, uint8_t sourceTeam, float power,
                                                   const CGdTarget& target, uint32_t endStep, uint32_t type,
                                                   const CGdTarget& attackTarget)
    : CGdSpellBase(source, sourceTeam, kSpellId, power, target, true),
      m_Type(type),
      m_AttackTarget(attackTarget) {
    const uint32_t now = GetNow();
    if (endStep == 0) {
        m_OneShot = 1;
        endStep = now + kOneShotSteps;
    }
    // An end step that is not in the future would never come.
    TriggerAddAtStep(endStep > now ? endStep : now + 1, kEndKey);
}

CGdSpellAttackThisEffect::CGdSpellAttackThisEffect(uint32_t, CBaseStreamInput& in, int mode,
                                                   CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(kSpellId, in, mode, links) {
    // A map record holds nothing of this class, so reading on would eat bytes of whatever follows.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != 2 && version != kVersion) {
        throw std::runtime_error(
            "CGdSpellAttackThisEffect::CGdSpellAttackThisEffect: savefile: wrong version!");
    }
    // The type is stored in 16 bits; reading straight into the 32-bit member would take two bytes
    // too many and shift the attack target.
    uint16_t type = 0;
    in >> m_OneShot >> type;
    m_Type = type;
    // A version 2 record leaves the attack target as default-constructed.
    if (version == kVersion) {
        m_AttackTarget.Ref.Load(in);
        in >> m_AttackTarget.X >> m_AttackTarget.Y;
    }
}

// The key needs no check, because kEndKey is the only one this class books.
int CGdSpellAttackThisEffect::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellAttackThisEffect::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_OneShot << uint16_t(m_Type);
    m_AttackTarget.Ref.Save(out);
    out << m_AttackTarget.X << m_AttackTarget.Y;
}

void CGdSpellAttackThisEffect::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_OneShot << m_Type;
    m_AttackTarget.Crc(checksum);
}

void CGdSpellAttackThisEffect::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellAttackThisEffect");
    out << "OneShot: " << unsigned(m_OneShot) << "\n";
    out << "Type: " << unsigned(m_Type) << "\n";
    DumpClassFooter(out, "CGdSpellAttackThisEffect");
}
