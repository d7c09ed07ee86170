/*
 * Save writes the base part, then the version byte, then whatever WriteFields of the derived class
 * adds; Crc and DebugDump use the same hook pattern without the version.
 */
#include "GdSpellRecorded.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"

// A virtual call would not reach the derived class from here, so its own constructor reads the
// fields after this one returns.
CGdSpellRecorded::CGdSpellRecorded(const char* className, uint32_t spellId, CBaseStreamInput& in, int mode,
                                   CGdListenerLoadSaveLoad* links)
    : CGdSpellBase(spellId, in, mode, links), m_ClassName(className) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion)
        throw std::runtime_error(std::string(className) + "::" + className + ": savefile: wrong version!");
}

void CGdSpellRecorded::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdSpellBase::Save(out, mode, links);
    if (mode == 1) return;
    out << kVersion;
    WriteFields(out);
}

void CGdSpellRecorded::Crc(CBaseStreamOutput& checksum) const {
    CGdSpellBase::Crc(checksum);
    CrcFields(checksum);
}

void CGdSpellRecorded::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, m_ClassName);
    DumpFields(out);
    DumpClassFooter(out, m_ClassName);
}
