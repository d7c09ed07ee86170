#pragma once

#include "GdFigureListener.h"
#include "GdSpellBase.h"

// A pet for the master (the target): a bound pet that holds part of its caster's mana for as long as it
// lives, or an assist pet (the spell record's flag 0x2) that cannot be attacked, casts its own spell on
// itself and dies after a lifetime. The spell lives as long as its pet and hears of the pet's end as its
// listener; ending the spell while the game runs kills the pet and gives the mana back.
class CGdSpellCreatePet : public CGdSpellBase, public CGdFigureListener {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr uint8_t kSpellFlagAssist = 0x2;
    // A record of version 1 did not note the level the mana was held at: the end takes it from the
    // caster then.
    static constexpr uint32_t kLevelFromCaster = 0xFFFFFFFFu;

    CGdSpellCreatePet(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
    // Reads version 2 and version 1 (without the reservation's holder and level) and restores the listener
    // link; throws std::runtime_error "CGdSpellCreatePet::CGdSpellCreatePet: savefile: wrong version!" on
    // another version.
    CGdSpellCreatePet(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdSpellCreatePet() override;

    int Trigger(uint32_t) override { return 1; }
    // Once: leaves the pet, and while the game runs kills it and gives the held mana back to the entity
    // that holds it, at the level it was held at.
    void End() override;
    bool IsPetAssist() const override { return m_PetAssist != 0; }
    bool IsPetBound() const override { return m_PetAssist == 0; }
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;

    uint32_t GetPet() const { return m_Pet; }
    bool IsListening() const { return m_Listening != 0; }
    // The entity whose mana the bound pet holds (0: none) and the level argument it was held at.
    uint32_t GetReservedOn() const { return m_ReservedOn; }
    uint32_t GetReserveLevel() const { return m_ReserveLevel; }

protected:
    // Creates the pet beside the master and binds it; ends the spell when there is no master or no spot.
    void CreatePet();

private:
    // Leaves the pet; with `kill`, while the game runs, a living pet is struck down.
    void LeavePet(bool kill);

    uint32_t m_Pet = 0;
    uint32_t m_PetAssist = 0;
    uint32_t m_Listening = 0;
    uint32_t m_ReservedOn = 0;
    uint32_t m_ReserveLevel = 0;
};
