/*
 * Keeps, saves and dumps the two values shared by spells that work from a damage shield. Reading
 * and WriteFields must use the same order, shield first and then percentage, and mode 1 reads
 * neither, leaving both at zero.
 */
#include "GdSpellDamageShield.h"

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

CGdSpellDamageShield::CGdSpellDamageShield(const char* className, uint32_t spellId, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CGdSpellRecorded(className, spellId, in, mode, links) {
    if (mode != 1) in >> m_DamageShield >> m_DamageAdditionalPercent;
}

int CGdSpellDamageShield::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellDamageShield::WriteFields(CBaseStreamOutput& out) const {
    out << m_DamageShield << m_DamageAdditionalPercent;
}

void CGdSpellDamageShield::DumpFields(CBaseStreamTextOutput& out) const {
    out << "DamageShield: " << m_DamageShield << "\n";
    out << "DamageAdditionalPercent: " << m_DamageAdditionalPercent << "\n";
}
