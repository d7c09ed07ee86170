#include "GdSpellDamageShield.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

CGdSpellDamageShield::CGdSpellDamageShield(const char* className, uint32_t spellId, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links), m_ClassName(className) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error(std::string(className) + "::" + className + ": savefile: wrong version!");
    in >> m_DamageShield >> m_DamageAdditionalPercent;
}

int CGdSpellDamageShield::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellDamageShield::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion << m_DamageShield << m_DamageAdditionalPercent;
}

void CGdSpellDamageShield::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    checksum << m_DamageShield << m_DamageAdditionalPercent;
}

void CGdSpellDamageShield::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, m_ClassName);
    out << "DamageShield: " << m_DamageShield << "\n";
    out << "DamageAdditionalPercent: " << m_DamageAdditionalPercent << "\n";
    DumpClassFooter(out, m_ClassName);
}
