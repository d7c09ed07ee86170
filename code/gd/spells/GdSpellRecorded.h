#pragma once

#include "GdSpellBase.h"

// A spell with a record of its own behind version byte 1 (save games only): the frame of that record, of its
// checksum feed and of its dump, under the class's name. A class gives its fields; the savefile constructor
// of the class reads them after this base checked the version.
class CGdSpellRecorded : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

protected:
    CGdSpellRecorded(const char* className, uint32_t source, uint8_t sourceTeam, uint32_t spellId,
                     float power, const CGdTarget& target, bool showCast = true)
        : CGdSpellBase(source, sourceTeam, spellId, power, target, showCast), m_ClassName(className) {}
    // Throws std::runtime_error "<class>::<class>: savefile: wrong version!".
    CGdSpellRecorded(const char* className, uint32_t spellId, CBaseStreamInput& in, int mode,
                     CGdListenerLoadSaveLoad* links);

    // The saved fields after the version byte; the checksum feeds the same unless a class says otherwise.
    virtual void WriteFields(CBaseStreamOutput& /*out*/) const {}
    virtual void CrcFields(CBaseStreamOutput& checksum) const { WriteFields(checksum); }
    virtual void DumpFields(CBaseStreamTextOutput& /*out*/) const {}

private:
    const char* m_ClassName;
};
