#pragma once

#include <cstdint>

#include "GdAspect.h"

// Makes a figure or building a target others may attack (aspect type 15) and counts the attackers engaged
// with it. Only save games carry it; owned by its entity like every aspect.
class CGdAspectAttackable : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;

    explicit CGdAspectAttackable(CGdEntity& owner);
    // Mode 2: the save-game base part, version 1 and the attacker count. Throws std::runtime_error
    // "CGdAspectAttackable::CGdAspectAttackable: save, unhandled version! (Version: v / Current: 1\n" on
    // another version, the stream's and the base part's errors otherwise.
    CGdAspectAttackable(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // Adds `count` attackers; returns `count`.
    virtual uint32_t AddAttackers(uint32_t count);
    // Removes `count` attackers. Fewer than `count` engaged: the count drops to 0 and the old count is
    // returned; otherwise the new count.
    virtual uint32_t RemoveAttackers(uint32_t count);
    virtual uint32_t GetAttackers() const { return m_Attacker; }

private:
    uint32_t m_Attacker = 0;
};
