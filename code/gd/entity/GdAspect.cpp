/*
 * Ties an aspect to its owner for the aspect's whole life and handles the base part of its record.
 * Construction puts the aspect in the owner's list and destruction takes it out, along with its
 * scheduled events. Save and the stream constructor mirror each other, except that the type is
 * read beforehand by the aspect factory.
 */
#include "GdAspect.h"

#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntity.h"
#include "GdReadReplacements.h"
#include "GdTriggerManager.h"

namespace {
void RemoveAspectEvents(CGdTriggerBase* trigger) {
    // Without a clock there are no events to remove.
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(trigger);
}
}  // namespace

// The members are set before the body runs, which RegisterAspect needs because it asks for the
// type. The derived part does not exist yet at that moment.
CGdAspect::CGdAspect(CGdEntity& owner, int32_t type)
    : CGdTriggerBase(TRIGGER_ASPECT), m_Type(type), m_OwnerRef(owner.GetRef()), m_Owner(&owner) {
    owner.RegisterAspect(this);
}

CGdAspect::CGdAspect(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad*,
                     bool armsEveryStep)
    : CGdAspect(owner, type) {
    // The delegated constructor has finished: should this body throw, the destructor takes the aspect off
    // its owner and removes the events already loaded.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        throw std::runtime_error("CGdAspect::CGdAspect: save, unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kSaveVersion) +
                                 "\n");
    }
    if (armsEveryStep) {
        CGdTriggerManager::GetInstance().TriggerLoad(this, in);
        return;
    }
    CGdReadReplacements replaced;
    CGdTriggerManager::GetInstance().TriggerLoad(this, in, replaced);
    replaced.Report(".\\GdAspect.cpp", __LINE__, "CGdAspect::CGdAspect", "impossible event",
                    "ID: " + std::to_string(owner.GetID()) + " / Category: " +
                        std::to_string(owner.GetCategory()) + " / Aspect: " + std::to_string(type));
}

// Uses the owner pointer, so the owner must still be alive here.
CGdAspect::~CGdAspect() {
    m_Owner->UnregisterAspect(this);
    RemoveAspectEvents(this);
}

void CGdAspect::Crc(CBaseStreamOutput& checksum) const {
    checksum << uint16_t(m_Type);
    m_OwnerRef.Save(checksum);
}

void CGdAspect::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // The qualified call checksums the base part alone, even when a derived aspect overrides Crc.
    CGdAspect::Crc(crc);
    out << "# CGdAspect #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    out << "Type: " << unsigned(m_Type) << "\n";
    out << "Owner (Type, Category, SubCategory): " << m_OwnerRef.ID << ", " << m_OwnerRef.Category << ", "
        << m_OwnerRef.SubCategory << "\n";
    out << "# \\CGdAspect #\n";
}

// The type goes first because the factory needs it to choose the class. In mode 1 the base part
// ends after these two bytes.
void CGdAspect::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave*) const {
    out << uint16_t(m_Type);
    if (mode == 1) return;
    out << kSaveVersion;
    CGdTriggerManager::GetInstance().TriggerSave(const_cast<CGdAspect*>(this), out);
}
