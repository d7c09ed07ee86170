#pragma once

#include <vector>

#include "GdSpellBase.h"

// Takes an enemy figure over for a while: it changes to the caster's owner and team, stops and obeys its new
// master, and is tagged with ability 91. At the end it goes back to its previous owner and team and attacks
// the caster once; when that owner is gone meanwhile it dies instead.
class CGdSpellCharm : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 68;

    CGdSpellCharm(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
    // Throws std::runtime_error "CGdSpellCharm::CGdSpellCharm: savefile: wrong version!" on another version.
    CGdSpellCharm(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // Any wake-up ends the charm.
    int Trigger(uint32_t key) override;
    // Releases the figure first (not from inside the constructor, before the spell is registered).
    void End() override;
    // The figure's counts belong to the charmer's player while the charm lasts.
    uint32_t GetSourcePlayer() const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    uint32_t GetPrevOwner() const { return m_PrevOwner; }
    uint8_t GetPrevTeam() const { return m_PrevTeam; }

private:
    uint32_t m_PrevOwner = 0;
    uint8_t m_PrevTeam = 0;
};

// Charms the enemy figures around a ground point (never workers, heroes, the avatar or titans) and takes them
// off their previous owners' population until the release gives it back. Every charmed figure keeps its own
// previous owner and team, and the end releases each of them.
class CGdSpellGrandMasterCharm : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr uint32_t kEndKey = 68;
    static constexpr float kRadius = 20.0f;

    struct SCharmed {
        uint32_t Figure = 0;
        uint32_t PrevOwner = 0;
        uint8_t PrevTeam = 0;
        bool operator==(const SCharmed&) const = default;
    };

    // Ends at once when it charmed nobody.
    CGdSpellGrandMasterCharm(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId);
    // Reads version 2 (the list: u16 count, then per figure u32 id, u32 previous owner, u8 previous team)
    // and version 1 (one owner and team that name no figure: the list stays empty); throws
    // std::runtime_error "CGdSpellGrandMasterCharm::CGdSpellGrandMasterCharm: savefile: wrong version!" on
    // another version.
    CGdSpellGrandMasterCharm(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void End() override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    const std::vector<SCharmed>& GetCharmed() const { return m_Charmed; }

private:
    std::vector<SCharmed> m_Charmed;
};
