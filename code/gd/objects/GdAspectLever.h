#pragma once

#include <cstdint>

#include "GdAspect.h"

class CGdObject;

// The lever of a map object (aspect type 3): a plain lever (type 1) or a gate (type 2), whose switch state
// decides whether the object blocks the way (1 closed, 0 open). The object creates it from its record's
// flag bits, or reads it from its map record and then takes a gate's state as its blocking. Owned by its
// object, like every aspect. Record version 1 in maps and save games alike.
class CGdAspectLever : public CGdAspect {
public:
    enum ELeverType : int32_t {
        TYPE_PLAIN = 1,
        TYPE_GATE = 2,
    };
    static constexpr uint8_t kVersion = 1;

    // Enabled, open.
    CGdAspectLever(CGdEntity& owner, int32_t type);
    // Reads the fields only. Throws std::runtime_error "CGdAspectLever::CGdAspectLever: unhandled version!
    // (Version: v / Current: 1)" on another version, and the stream's errors.
    CGdAspectLever(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t /*key*/) override { return 1; }
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // Both tell the owner object's listeners.
    void Enable();
    void Disable();
    // A changed state of a gate opens or closes the object's blocking (path maps, blocking flag, box,
    // collision mesh aspect; figures inside a closing gate are moved out); then the owner's listeners hear
    // of it. An unchanged state does nothing.
    void SetSwitchState(int32_t state);
    void ToggleSwitchState() { SetSwitchState(m_SwitchState == 0 ? 1 : 0); }

    int32_t GetEnabled() const { return m_Enabled; }
    int32_t GetLeverType() const { return m_LeverType; }
    int32_t GetSwitchState() const { return m_SwitchState; }

private:
    CGdObject* OwnerObject() const;

    int32_t m_LeverType = TYPE_PLAIN;
    int32_t m_Enabled = 1;
    int32_t m_SwitchState = 0;
};
