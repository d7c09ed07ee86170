/*
 * Saves, reloads, checksums and prints a clan's one pending production order. The load constructor
 * must read the fields in the order Save writes them, while Crc takes the same four and adds the
 * clan reference.
 */
#include "AiProductionBase.h"

#include "AiClan.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdIdAdministration.h"

CAiProductionBase::CAiProductionBase(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* /*links*/)
    : m_Clan(clan) {
    if (mode != kSaveGameMode) return;
    uint8_t version = 0;
    in >> version;
    // Only the version byte has been consumed at this point, and the order keeps its zero
    // defaults.
    if (version != kVersion) return;
    in >> m_Type >> m_ToBeBuild >> m_Parameter >> m_Rank;
}

void CAiProductionBase::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* /*links*/) const {
    if (mode != kSaveGameMode) return;
    out << kVersion << m_Type << m_ToBeBuild << m_Parameter << m_Rank;
}

void CAiProductionBase::Crc(CBaseStreamOutput& checksum) const {
    checksum << m_Type << m_ToBeBuild << m_Parameter << m_Rank;
    m_Clan.Save(checksum);
}

void CAiProductionBase::Dump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // Crc is virtual, so a derived class's override decides what the printed checksum covers.
    Crc(crc);
    out << "# CAiProductionBase #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# CAiProductionBase #\n";
    out << "ToBeBuild ID : " << unsigned(m_ToBeBuild) << " Rank : " << int(m_Rank)
        << " Type : " << int(m_Type) << " Parameter : " << unsigned(m_Parameter) << "\n";
    out << "Clan ID : " << unsigned(m_Clan.ID) << " Category : " << unsigned(m_Clan.Category) << "\n";
    out << "# \\CAiProductionBase #\n";
}

void CAiProductionBase::SetOrder(uint32_t type, uint32_t id, uint32_t parameter, uint32_t rank) {
    m_Type = type;
    m_ToBeBuild = id;
    m_Parameter = parameter;
    m_Rank = rank;
}

CAiClan* CAiProductionBase::GetClan() const {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    // Looked up anew on each call rather than kept as a pointer. An entity that is not a clan also
    // gives null.
    return dynamic_cast<CAiClan*>(CGdIdAdministration::GetInstance().GetEntity(m_Clan.ID));
}
