#pragma once

#include <cstdint>
#include <memory>

#include "GdJobsDeath.h"

// Holds its figure frozen, out of combat, for Duration steps from its start (spells that hold a figure put it
// in front of the running chain). Record: version 1, Duration, EndStep.
class CGdJobChainFreeze : public CGdJobChainHold {
public:
    static constexpr uint8_t kVersion = 1;

    CGdJobChainFreeze(CGdFigure& owner, uint32_t duration);
    CGdJobChainFreeze(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    // EndStep = now + Duration, then the freeze.
    void Start(CGdJobManager& manager) override;

    uint32_t GetDuration() const { return m_Duration; }

protected:
    std::unique_ptr<CGdJob> NewHoldJob() override;

private:
    uint32_t m_Duration = 0;
};

// Keeps its figure in a talk job, out of combat, until stopped (map scripts queue it). Dumps and checksums as
// a plain chain. Record: version 2 and HideWeapon; version 1 has no flag and hides the weapon.
class CGdJobChainScriptTalk : public CGdJobChain {
public:
    static constexpr uint8_t kVersion = 2;

    CGdJobChainScriptTalk(CGdFigure& owner, uint32_t hideWeapon);
    CGdJobChainScriptTalk(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    bool IsCancelable() const override { return false; }
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    void Start(CGdJobManager& manager) override;
    // The talk job ends (its destructor switches combat on); the chain waits behind the interrupting one.
    void Interrupt() override;
    void OnJobEnd(int reason) override;
    // Talks again while the game runs (id administration state 7); otherwise finishes with 3.
    void Resume() override;

    uint32_t GetHideWeapon() const { return m_HideWeapon; }

private:
    void Talk();

    uint32_t m_HideWeapon = 0;
};
