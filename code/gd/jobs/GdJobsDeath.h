#pragma once

#include <cstdint>
#include <memory>

#include "GdJobChain.h"

// The chains that react to damage (the death and the stun of a critical hit) and the hold base they share
// with the freeze chain (GdJobsFreeze.h). Each owns its current job (deleted with the chain). The loading
// constructors read the base record, then in a save game their version byte and fields, and throw
// std::runtime_error with the class's "savefile: wrong version!" text on a version they do not know: the
// rest of the figure's record would be read out of step otherwise.

// Holds its figure still, out of combat, until EndStep. Soft stops are ignored; an interruption stops the
// job (combat on again) and a resume before EndStep holds the figure anew, so the time spent interrupted
// still counts. Combat is switched off once per job and on again when that job ends.
class CGdJobChainHold : public CGdJobChain {
public:
    bool IsCancelable() const override { return false; }
    int RequestStop() override { return 1; }
    void Interrupt() override;
    void OnJobEnd(int reason) override;
    void Resume() override;

    uint32_t GetEndStep() const { return m_EndStep; }

protected:
    using CGdJobChain::CGdJobChain;
    // The job that holds the figure until EndStep.
    virtual std::unique_ptr<CGdJob> NewHoldJob() = 0;
    // A new hold job becomes the current one; combat off.
    void Hold();
    static uint32_t Now();

    uint32_t m_EndStep = 0;
};

// Plays the death, lets the corpse rot and deletes the figure. Neither interrupted nor replaced; a hard stop
// or Cancel ends it early and leaves the dead figure in the world.
class CGdJobChainDie : public CGdJobChain {
public:
    static constexpr uint8_t kVersion = 1;
    // Flags bits that skip the corpse: flying, and bit 5.
    static constexpr uint32_t kNoCorpseFlags = 0x1 | 0x20;

    explicit CGdJobChainDie(CGdFigure& owner);
    CGdJobChainDie(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    bool IsCancelable() const override { return false; }
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    // A pet loses its pet aspect; the die job starts.
    void Start(CGdJobManager& manager) override;
    void Cancel() override;
    void Interrupt() override {}
    // The die job is followed by the corpse-rot job (none for flyers and Flags bit 5), then the owner is
    // deleted, and this chain with it: nothing of the chain is touched after that.
    void OnJobEnd(int reason) override;
    void Resume() override {}

    uint32_t GetOwnerDeleted() const { return m_OwnerDeleted; }

private:
    void DeleteOwner();

    uint32_t m_OwnerDeleted = 0;
};

// Stuns its figure for the critical-hit job's duration from the start.
class CGdJobChainCriticalHit : public CGdJobChainHold {
public:
    static constexpr uint8_t kVersion = 2;

    explicit CGdJobChainCriticalHit(CGdFigure& owner);
    CGdJobChainCriticalHit(CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    // EndStep = now + the duration of job type 15 (integer steps), then the stun.
    void Start(CGdJobManager& manager) override;

protected:
    std::unique_ptr<CGdJob> NewHoldJob() override;
};
