/*
 * Holds a figure's dialog state and hands out idle chains when a conversation ends. The setters
 * and the constructor for a new aspect pass each change on through the owner, while loading
 * restores the fields silently. Partners are kept as entity ids and looked up only when the dialog
 * ends.
 */
#include "GdAspectDialog.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"

namespace {
void GiveIdleChain(CGdEntity* entity) {
    // The cast gives null for a null entity as well as for a non-figure, so partner ids that no
    // longer resolve are skipped.
    auto* figure = dynamic_cast<CGdFigure*>(entity);
    if (figure && figure->IsAlive()) figure->GetJobManager().AddIdleChain();
}
}  // namespace

CGdAspectDialog::CGdAspectDialog(CGdEntity& figure, uint32_t type)
    : CGdAspect(figure, TYPE_DIALOG), m_Type(type) {
    AnnounceChange();
}

CGdAspectDialog::CGdAspectDialog(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_DIALOG, in, mode, links) {
    // A map record leaves the defaults in place: type 0, enabled, no partners.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error("CGdAspectDialog::CGdAspectDialog: unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: 1)");
    }
    uint8_t type = 0;
    uint16_t count = 0;
    in >> type >> m_Enabled >> count;
    // Only the low byte was saved, so a type of 258 comes back as 2.
    m_Type = type;
    m_Partners.resize(count);
    for (uint32_t& partner : m_Partners) in >> partner;
}

int CGdAspectDialog::Trigger(uint32_t) {
    return 1;
}

void CGdAspectDialog::AnnounceChange() {
    if (auto* positioned = dynamic_cast<CGdEntityPositioned*>(GetOwner())) positioned->NotifyDialogChanged();
}

void CGdAspectDialog::SetType(uint32_t type) {
    m_Type = type;
    AnnounceChange();
}

void CGdAspectDialog::Enable() {
    m_Enabled = 1;
    AnnounceChange();
}

void CGdAspectDialog::Disable() {
    m_Enabled = 0;
    AnnounceChange();
}

void CGdAspectDialog::RemovePartner(uint32_t entityId) {
    // AddPartner does not filter duplicates, so with 7, 9, 7 listed, removing 7 leaves 9, 7.
    auto it = std::find(m_Partners.begin(), m_Partners.end(), entityId);
    if (it != m_Partners.end()) m_Partners.erase(it);
}

void CGdAspectDialog::EndDialog() {
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    // Iterates over a copy because a new idle chain may end a partner's talk chain, which takes
    // itself off m_Partners and would invalidate the loop's iterators.
    const std::vector<uint32_t> partners = m_Partners;
    for (uint32_t id : partners) GiveIdleChain(administration.GetEntity(id));
    GiveIdleChain(GetOwner());
}

void CGdAspectDialog::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    // Partners are left out, so two aspects differing only in their partner lists add the same
    // bytes here.
    checksum << static_cast<uint8_t>(m_Type) << m_Enabled;
}

void CGdAspectDialog::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    // The factory reads nothing past a map record's type.
    if (mode == 1) return;
    // Field order and widths must match the loading constructor.
    out << kVersion << static_cast<uint8_t>(m_Type) << m_Enabled << static_cast<uint16_t>(m_Partners.size());
    for (uint32_t partner : m_Partners) out << partner;
}

void CGdAspectDialog::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectDialog #\n";
    CBaseChecksum32 crc;
    Crc(crc);
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CGdAspect::DebugDump(out);
    out << "Type: " << unsigned(m_Type) << "\n";
    out << "Enabled: " << int(m_Enabled) << "\n";
    out << "# \\AspectDialog #\n";
}
