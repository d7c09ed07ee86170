#pragma once

#include <cstdint>
#include <vector>

#include "GdAspect.h"

// Lets a figure be talked to (aspect type 2): the dialog's type, whether talking is enabled and the
// figures talking to it now. Changes of type or enabled state are announced to the owner's
// positioned-entity listeners (OnDialogChanged). Save games only; a map holds the bare type. Owned by its
// figure.
class CGdAspectDialog : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;

    // Enabled, no partners; announces the change.
    CGdAspectDialog(CGdEntity& figure, uint32_t type);
    // Outside mode 1: version 1, Type (u8), Enabled, the partners; announces nothing. Throws
    // std::runtime_error "CGdAspectDialog::CGdAspectDialog: unhandled version! (Version: v / Current: 1)"
    // on another version, the stream's errors on short data.
    CGdAspectDialog(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Type is saved as its low byte.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    void SetType(uint32_t type);
    void Enable();
    void Disable();
    uint32_t GetType() const { return m_Type; }
    int32_t GetEnabled() const { return m_Enabled; }

    void AddPartner(uint32_t entityId) { m_Partners.push_back(entityId); }
    // Removes the first occurrence; nothing when the id is not listed.
    void RemovePartner(uint32_t entityId);
    const std::vector<uint32_t>& GetPartners() const { return m_Partners; }
    // Gives every living partner figure, then the owner when it is a living figure, a new idle chain. The
    // partners stay listed: their talk chains remove themselves when they end.
    void EndDialog();

private:
    void AnnounceChange();

    uint32_t m_Type = 0;
    int32_t m_Enabled = 1;
    std::vector<uint32_t> m_Partners;
};
