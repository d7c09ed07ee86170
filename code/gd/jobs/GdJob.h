#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "GdTriggerBase.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdJobChain;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;

// One timed or event-driven action of a figure, owned by its chain. The step clock wakes it (trigger kind 3);
// it ends only through EndChainJob, after which it must not touch its own members (the chain deletes it).
class CGdJob : public CGdTriggerBase {
public:
    enum EJobType : int32_t {
        JOB_IDLE = 1,
        JOB_GOTO = 2,
        JOB_COLLECT_RESOURCE = 3,
        JOB_BUILD = 4,
        JOB_HIT_TARGET_MELEE = 5,
        JOB_HIT_TARGET_RANGED1 = 6,
        JOB_HIT_TARGET_RANGED2 = 7,
        JOB_CAST = 8,
        JOB_CAST_RESOLVE = 9,
        JOB_DIE = 10,
        JOB_CORPSE_ROT = 11,
        JOB_ROD = 12,
        JOB_TALK = 13,
        JOB_WAR_CRY = 14,
        JOB_CRITICAL_HIT = 15,
        JOB_FREEZE = 16,
        JOB_PAUSE_WORK = 17,
        JOB_EVISCERATION = 23,
        JOB_HIT_TARGET_MELEE_SPELL = 28,
        JOB_SPECIAL_ABILITY_CAST = 29,
        JOB_INSTANT_CAST = 30,
        JOB_BUILD_DEMONIC = 31,
    };
    static constexpr uint8_t kSaveVersion = 1;

    // With `stopWalking` the owner's walking speed drops to 0 (the last step's speed is kept).
    CGdJob(CGdJobChain& chain, int32_t type, bool stopWalking);
    // Loading constructor; the type byte was read by CreateFromStream. Throws std::runtime_error on a version
    // other than 1. Unless the job arms events in the every-step list (`armsEveryStep`), one read there is
    // due in the next step instead, reported once (CGdTriggerManager::TriggerLoad).
    CGdJob(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
           CGdListenerLoadSaveLoad* links, bool armsEveryStep = false);
    // Unschedules every event of the job.
    ~CGdJob() override;

    virtual void RequestStop() { EndChainJob(2); }
    virtual void Stop() { EndChainJob(2); }
    virtual void DebugDump(CBaseStreamTextOutput& out) const;
    virtual bool IsInterruptible() const = 0;
    virtual bool IsCancelable() const = 0;
    virtual void Crc(CBaseStreamOutput& checksum) const;
    virtual uint32_t GetStartStep() const = 0;
    virtual uint32_t GetEndStep() const = 0;
    // Non-zero while the job walks its figure at run speed (the walking job); the path followers read it.
    virtual int32_t GetRunMode() const { return 0; }
    // The type byte, then in a save game the version and the scheduled events.
    virtual void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const;

    int32_t GetType() const { return m_Type; }
    CGdJobChain& GetChain() const { return m_Chain; }
    bool IsGoto() const { return m_Type == JOB_GOTO; }
    bool IsIdle() const { return m_Type == JOB_IDLE; }
    // The job-specific state value; 1 is running.
    uint32_t GetState() const { return m_State; }
    bool IsRunning() const { return m_State == 1; }
    // Hands the end to the chain, which deletes this job.
    void EndChainJob(int reason);

    // Job classes register their loading constructor by type id; the loader gets the id read.
    using Loader = std::function<std::unique_ptr<CGdJob>(CGdJobChain& chain, int32_t type, CBaseStreamInput& in,
                                                         int fileKind, CGdListenerLoadSaveLoad* links)>;
    static void Register(uint8_t type, Loader loader);
    // The class a type id stands for; null for an unlisted id.
    static const char* GetClassName(uint8_t type);
    // Null without reading for a file kind other than 2. Reads the type byte and builds its class; throws
    // std::runtime_error for an unlisted id and for a class not built into this program.
    static std::unique_ptr<CGdJob> CreateFromStream(CGdJobChain& chain, CBaseStreamInput& in, int fileKind,
                                                    CGdListenerLoadSaveLoad* links);

protected:
    uint32_t m_State = 0;

private:
    CGdJobChain& m_Chain;
    int32_t m_Type;
};
