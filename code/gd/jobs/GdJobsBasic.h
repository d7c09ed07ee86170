#pragma once

#include <cstdint>

#include "GdJobTimed.h"
#include "GdTarget.h"

// The timed jobs without a strike: idle, build, die, corpse rot, critical hit, freeze, pause, talk and the
// collect job. Each is created by its chain (which owns it) and registers its wake-ups at once; the loading
// constructors read the save-game form and throw std::runtime_error with the class's text on a version they
// do not know.

// Stands for 10 steps; Flags bit 0x1000 is set while it lives.
class CGdJobIdle : public CGdJobTimed {
public:
    static constexpr uint32_t kFlagIdle = 0x1000;
    explicit CGdJobIdle(CGdJobChain& chain);
    // Reads its version byte and accepts any value.
    CGdJobIdle(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    ~CGdJobIdle() override;
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
};

// Ten work ticks (key 2) of 10 % each: the first after the job type's duration, then one every 12 steps.
class CGdJobCollectResource : public CGdJobTimed {
public:
    static constexpr uint32_t kTickKey = 2;
    static constexpr uint32_t kTickDelay = 12;
    CGdJobCollectResource(CGdJobChain& chain, const CGdTarget& target, uint8_t resource);
    CGdJobCollectResource(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                          CGdListenerLoadSaveLoad* links);
    int Trigger(uint32_t key) override;
    // Both: Cancelled = 1, then the job ends with reason 2.
    void RequestStop() override;
    void Stop() override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;

    uint32_t GetWorkValue() const { return m_WorkValue; }
    bool IsCancelled() const { return m_Cancelled != 0; }
    const CGdTarget& GetTarget() const { return m_Target; }
    uint8_t GetResource() const { return m_Reource; }

private:
    uint32_t m_WorkValue = 0;
    CGdTarget m_Target;
    int32_t m_Cancelled = 0;
    uint8_t m_Reource = 0;
};

// A job that only waits for its end step and ends on any wake-up; its form is StartStep and EndStep.
class CGdJobSpan : public CGdJobTimed {
public:
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;

protected:
    CGdJobSpan(CGdJobChain& chain, int32_t type, const char* name);
    // Reads version 1 and the span; another version throws `wrongVersion`.
    CGdJobSpan(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links,
               const char* name, const char* wrongVersion);

private:
    const char* m_Name;
};

// The job type's duration (integer way); a builder of unit 188 works five times as fast and shows its effect.
class CGdJobBuild : public CGdJobSpan {
public:
    static constexpr uint32_t kDemonicUnit = 188;
    explicit CGdJobBuild(CGdJobChain& chain);
    CGdJobBuild(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
};

// Exists only in save games.
class CGdJobBuildDemonic : public CGdJobSpan {
public:
    CGdJobBuildDemonic(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                       CGdListenerLoadSaveLoad* links);
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
};

// 10 or 30 steps for a figure that leaves no corpse, 5 for a flying one, else the job type's duration.
class CGdJobDie : public CGdJobSpan {
public:
    explicit CGdJobDie(CGdJobChain& chain);
    CGdJobDie(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    bool IsInterruptible() const override { return false; }
    bool IsCancelable() const override { return false; }
};

// Ends at the given step; one that is not after now ends one step on (else the clock would never wake it).
class CGdJobCriticalHit : public CGdJobSpan {
public:
    CGdJobCriticalHit(CGdJobChain& chain, uint32_t endStep);
    CGdJobCriticalHit(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                      CGdListenerLoadSaveLoad* links);
    bool IsInterruptible() const override { return false; }
    bool IsCancelable() const override { return false; }
};

// The job type's duration (integer way); the owner stops at once.
class CGdJobPauseWork : public CGdJobSpan {
public:
    explicit CGdJobPauseWork(CGdJobChain& chain);
    CGdJobPauseWork(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                    CGdListenerLoadSaveLoad* links);
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return true; }
};

// Ends at the given step, or now + 1 when that is not after now. Its form is EndStep alone.
class CGdJobFreeze : public CGdJobTimed {
public:
    CGdJobFreeze(CGdJobChain& chain, uint32_t endStep);
    CGdJobFreeze(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    uint32_t GetStartStep() const override { return 0; }
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return false; }
    bool IsCancelable() const override { return false; }
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
};

// Waits for what is left of the corpse's lifetime; a corpse with loot, or with Flags bit 0x10000, stays.
class CGdJobCorpseRot : public CGdJobTimed {
public:
    explicit CGdJobCorpseRot(CGdJobChain& chain);
    CGdJobCorpseRot(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                    CGdListenerLoadSaveLoad* links);
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return false; }
    bool IsCancelable() const override { return false; }
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;
    // The steps the rot waits after the die job, or 0 when it registers nothing.
    static uint32_t RotDelay(const CGdFigure& owner);
};

// Unlimited: ends only when stopped. The owner's combat is switched off while it lives.
class CGdJobTalk : public CGdJobTimed {
public:
    CGdJobTalk(CGdJobChain& chain, uint32_t target, uint32_t hideWeapon);
    // Does not switch combat (the saved combat aspect has it off already).
    CGdJobTalk(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    ~CGdJobTalk() override;
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    bool IsInterruptible() const override { return true; }
    bool IsCancelable() const override { return false; }
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const override;

    uint32_t GetTarget() const { return m_Target; }
    uint32_t GetHideWeapon() const { return m_HideWeapon; }

private:
    uint32_t m_Target = 0;
    uint32_t m_HideWeapon = 0;
};
