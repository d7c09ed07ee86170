#pragma once

#include <cstdint>

#include "GdAspect.h"
#include "GdBuildingListener.h"
#include "GdFigureListener.h"

// Makes a figure the pet of a master, a figure or a building, as a summoning spell created it (aspect type
// 26). An idle pet walks back to its master (first check one step after creation with key 83, then every 10
// steps with key 33); it takes the master's owner whenever the master changes hands; when the pet goes, the
// summoning spell's recast starts for the master. The aspect listens to its master (as a building listener
// or a figure listener by the master's category). Save games only; owned by its pet figure. Declared here
// for the hate, the figures and the combat, which read it; defined with the buildings it listens to
// (GdAspectPet.cpp on the buildings' floor).
class CGdAspectPet : public CGdAspect, public CGdFigureListener, public CGdBuildingListener {
public:
    static constexpr uint8_t kSaveVersion = 2;
    static constexpr uint32_t kFirstKey = 83;
    static constexpr uint32_t kKey = 33;
    static constexpr uint32_t kDelay = 10;
    // Spell record flag that marks a pet that never hates (PetType 2).
    static constexpr uint8_t kSpellFlagPassivePet = 0x2;

    // Registers with the master. A missing master, or one that is neither figure nor building, is reported
    // as a critical error and the aspect listens to nobody.
    CGdAspectPet(CGdEntity& pet, uint32_t spellId, uint32_t masterId);
    // Mode 2: version 2, Master, SpellID, PetType and the two listener sinks (the master's lists get them
    // back when all entities are loaded); mode 1 reads nothing more. Throws std::runtime_error
    // "CGdAspectPet: save-file wrong version!" on another version, the stream's errors on short data.
    CGdAspectPet(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Leaves the master's listeners and starts the summoning spell's recast in its spell memory.
    ~CGdAspectPet() override;

    // Idle pets walk back to the master. Returns 1.
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // The pet takes the master's owner and team.
    void OnOwnerChanged(CGdFigure* figure, uint32_t previousOwner) override;
    void OnOwnerChanged(CGdBuilding* building, uint32_t previousOwner) override;

    // The master entity; null when its id is gone.
    CGdEntity* GetMaster() const;
    uint32_t GetMasterID() const { return m_Master; }
    uint32_t GetSpellID() const { return m_SpellID; }
    // 2: the pet never hates; 1: it hates a tenth.
    uint32_t GetPetType() const { return m_PetType; }

private:
    void TakeMastersOwner();

    uint32_t m_Master = 0;
    uint32_t m_SpellID = 0;
    uint32_t m_PetType = 1;
};
