/*
 * Ties an ability to its owner and to the trigger manager for as long as it lives. Construction
 * registers it with the owner, a saved record then restores its scheduled events, and destruction
 * undoes both. In mode 1 a record holds the type alone, so neither reading nor saving touches the
 * trigger manager there.
 */
#include "GdAbilityBase.h"

#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntity.h"
#include "GdReadReplacements.h"
#include "GdTriggerManager.h"

namespace {
constexpr uint8_t kSaveVersion = 1;

// The manager may already be gone when an ability is destroyed, and then there is nothing to
// remove.
void RemoveEvents(CGdTriggerBase* trigger) {
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(trigger);
}
}  // namespace

CGdAbilityBase::CGdAbilityBase(CGdEntity& owner, int32_t type)
    : CGdTriggerBase(TRIGGER_ABILITY), m_Type(type), m_OwnerRef(owner.GetRef()), m_Owner(&owner) {
    owner.RegisterAbility(this);
}

// Delegating first makes the object count as constructed, which is why a throw from this body runs
// the destructor.
CGdAbilityBase::CGdAbilityBase(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode)
    : CGdAbilityBase(owner, type) {
    // As for aspects, the destructor cleans up after a throw from this body.
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        throw std::runtime_error("CGdAbilityBase::CGdAbilityBase: save, unhandled version! (Version: " +
                                 std::to_string(version) + " / Current: " + std::to_string(kSaveVersion) +
                                 "\n");
    }
    CGdReadReplacements replaced;
    CGdTriggerManager::GetInstance().TriggerLoad(this, in, replaced);
    replaced.Report(".\\GdAbilityBase.cpp", __LINE__, "CGdAbilityBase::CGdAbilityBase", "impossible event",
                    "ID: " + std::to_string(owner.GetID()) + " / Category: " +
                        std::to_string(owner.GetCategory()) + " / Ability: " + std::to_string(type));
}

CGdAbilityBase::~CGdAbilityBase() {
    // Goes through the owner pointer, so the owner must still exist at this point.
    m_Owner->UnregisterAbility(this);
    RemoveEvents(this);
}

int CGdAbilityBase::Trigger(uint32_t) {
    return 1;
}

void CGdAbilityBase::Crc(CBaseStreamOutput& checksum) const {
    checksum << uint16_t(m_Type);
    m_OwnerRef.Save(checksum);
}

void CGdAbilityBase::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# CGdAbilityBase #\n";
    out << " Type: " << int(m_Type) << "\n";
    out << " Owner (ID, Category): " << m_OwnerRef.ID << ", " << m_OwnerRef.Category << "\n";
    out << "# \\CGdAbilityBase #\n";
}

void CGdAbilityBase::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave*) const {
    // The type comes first because the factory reads it to choose the class; the stream
    // constructor continues at the version byte.
    out << uint16_t(m_Type);
    if (mode == 1) return;
    out << kSaveVersion;
    CGdTriggerManager::GetInstance().TriggerSave(const_cast<CGdAbilityBase*>(this), out);
}
