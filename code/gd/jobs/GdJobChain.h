#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdFigure;
class CGdJob;
class CGdJobManager;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CGdPathFollowerBase;
class CGdTarget;

// A behaviour of a figure made of jobs in sequence. Owns its current job and its path follower; reports its
// end to the owner's job manager, which may delete it from inside Finish.
class CGdJobChain {
public:
    enum EJobChainType : uint32_t {
        CHAIN_IDLE = 1,
        CHAIN_GOTO = 2,
        CHAIN_BUILD_HOUSE = 3,
        CHAIN_COLLECT_RESOURCE = 4,
        CHAIN_ATTACK_MELEE = 5,
        CHAIN_ATTACK_RANGED = 6,
        CHAIN_CAST_SPELL = 7,
        CHAIN_DIE = 8,
        CHAIN_TALK = 9,
        CHAIN_LOOT = 10,
        CHAIN_SWITCH_LEVER = 11,
        CHAIN_SCRIPT_TALK = 12,
        CHAIN_CRITICAL_HIT = 13,
        CHAIN_FREEZE = 14,
        CHAIN_WALK_TO_PORTAL = 15,
        CHAIN_WALK_TO_MERCHANT = 16,
        CHAIN_ROD = 17,
        CHAIN_TYPE_COUNT = 18,
    };
    enum EFlags : uint16_t { FLAG_STARTED = 1, FLAG_INTERRUPTED = 2 };
    static constexpr uint8_t kSaveVersion = 1;

    CGdJobChain(uint32_t type, CGdFigure& owner);
    // Loading constructor; the type byte was read by CreateFromStream. Reads the base record, the job and the
    // follower of a save game; throws std::runtime_error on an unknown version, a job count above 1 and the
    // factories' errors.
    CGdJobChain(uint32_t type, CGdFigure& owner, CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);
    virtual ~CGdJobChain();

    virtual void DebugDump(CBaseStreamTextOutput& out) const;
    virtual void Crc(CBaseStreamOutput& checksum) const;
    virtual bool IsInterruptible() const { return true; }
    virtual bool IsCancelable() const { return true; }
    // The spell a casting chain works with (`CGdJobChainCastSpell::GetSpell`, read by its war-cry job); 0 for
    // every other chain.
    virtual uint32_t GetSpell() const { return 0; }
    // Save games only: type byte, version, Flags, CancelJobChain, InterruptStep, job count and job, follower
    // byte and follower.
    virtual void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const;
    // Subclasses call the base first, then install their first job.
    virtual void Start(CGdJobManager& manager);
    virtual void Cancel() {}
    // Soft stop; answers whether a job got the request (without one the chain ends now through OnJobEnd).
    virtual int RequestStop();
    // Hard stop, otherwise as RequestStop.
    virtual int Stop();
    virtual void Interrupt();
    // reason 1 = completed, 2 = stopped. The class deletes the ended job, then installs the next or Finishes.
    virtual void OnJobEnd(int reason) = 0;
    virtual void Resume();
    // Hands control back to the manager, which may delete this chain: touch nothing afterwards.
    virtual void Finish(int reason);

    uint32_t GetType() const { return m_Type; }
    CGdFigure& GetOwner() const { return m_Owner; }
    CGdJobManager* GetJobManager() const { return m_JobManager; }
    void SetJobManager(CGdJobManager* manager) { m_JobManager = manager; }
    uint16_t GetFlags() const { return m_Flags; }
    bool IsFlagSet(uint16_t mask) const { return (m_Flags & mask) != 0; }
    void SetFlags(uint16_t flags) { m_Flags = flags; }
    int32_t GetCancelJobChain() const { return m_CancelJobChain; }
    // For chains that stop softly without ending at once when they have no job.
    void SetCancelJobChain(int32_t value) { m_CancelJobChain = value; }
    uint32_t GetInterruptStep() const { return m_InterruptStep; }
    CGdJob* GetCurrentJob() const { return m_CurrentJob.get(); }
    CGdPathFollowerBase* GetPathFollower() const { return m_PathFollower.get(); }

    // Installs the job (the previous one must be gone) and tells the owner's listeners the job changed.
    void SetCurrentJob(std::unique_ptr<CGdJob> job);
    void DeleteCurrentJob();
    void DeletePathFollower();
    // Replaces the follower by one of `kind` towards the target; false (and no follower) when the figure is
    // already there. `range` (min, max) is used by the range kinds only.
    bool CreatePathFollower(const CGdTarget& target, const float* range, uint8_t kind);

    // Chain classes register by type id: a loader for save games and, where the system makes the chain on its
    // own (idle, die, critical hit), a maker.
    using Loader = std::function<std::unique_ptr<CGdJobChain>(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                                              CGdListenerLoadSaveLoad* links)>;
    using Maker = std::function<std::unique_ptr<CGdJobChain>(CGdFigure& owner)>;
    static void Register(uint8_t type, Loader loader, Maker maker = {});
    static const char* GetClassName(uint8_t type);
    // A fresh chain of the type; throws std::runtime_error naming the class when it is not built.
    static std::unique_ptr<CGdJobChain> Create(uint8_t type, CGdFigure& owner);
    // Null without reading for a file kind other than 2. Reads the type byte and builds its class; throws
    // std::runtime_error for an unlisted type and for a class not built into this program.
    static std::unique_ptr<CGdJobChain> CreateFromStream(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                                         CGdListenerLoadSaveLoad* links);

private:
    int StopJob(bool hard);

    uint32_t m_Type;
    uint16_t m_Flags = 0;
    int32_t m_CancelJobChain = 0;
    uint32_t m_InterruptStep = 0;
    std::unique_ptr<CGdJob> m_CurrentJob;
    CGdJobManager* m_JobManager = nullptr;
    CGdFigure& m_Owner;
    std::unique_ptr<CGdPathFollowerBase> m_PathFollower;
};
