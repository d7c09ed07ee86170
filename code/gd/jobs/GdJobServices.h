#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdBuilding;
class CGdFigure;
class CPathRect;
struct CMatVector2;
struct CGeoAABox;
struct CMatMatrix43;
struct CMatVector3;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;

// What the figures need of the jobs and commands (job manager, job chains, the figure tool box), which a
// later subsystem builds. Reached through IGdJobs::Get(); Set(service) installs the built one (not owned),
// Set(nullptr) the stand-in.

// The job chains of one figure, owned by it. The running chain is the front one.
class CGdJobManager {
public:
    // What the figure reads of its running chain and that chain's current job.
    struct SCurrentJob {
        uint16_t ChainType = 0;
        bool HasJob = false;  // the chain has a current job
        uint32_t JobType = 0;
        uint32_t JobState = 0;  // the job-specific state value
    };

    static constexpr uint32_t kIdleJob = 1;

    virtual ~CGdJobManager() = default;
    // The running chain and its job; false when no chain runs.
    virtual bool GetCurrentJob(SCurrentJob& out) const = 0;
    // The running chain's current job is the idle job (job type 1).
    bool IsCurrentJobIdle() const {
        SCurrentJob job;
        return GetCurrentJob(job) && job.HasJob && job.JobType == kIdleJob;
    }
    // A new idle chain as the only chain, started.
    virtual void StartIdleChain() = 0;
    // The running chain may be replaced (asked before a critical-hit reaction); false without one.
    virtual bool CanReplaceCurrentChain() const = 0;
    // A new critical-hit chain in place of the running one (`SetJobChain`).
    virtual void SetCriticalHitChain() = 0;
    // A new death chain appended with flag 1 (`AddJobChain`).
    virtual void AddDieChain() = 0;
    // A new idle chain (`CGdJobChainIdle`) appended with flag 0; the jobs stand-in has no chains to add.
    virtual void AddIdleChain() {}
    // A new goto chain (`CGdJobChainGoto`) towards the ground point (x, z), zero offset, appended with flag 0.
    virtual void AddGotoChain(float /*x*/, float /*z*/) {}
    // A new goto chain (`CGdJobChainGoto`) towards the entity `targetId`, ending between minDistance and
    // maxDistance of it, with the chain's walk mode and two further flags, appended with flag 0.
    virtual void AddGotoEntityChain(uint32_t /*targetId*/, float /*minDistance*/, float /*maxDistance*/,
                                    uint32_t /*walkMode*/, uint32_t /*flag1*/, uint32_t /*flag2*/) {}
    // `CancelCurrentJobChain`: the running chain ends at once.
    virtual void CancelCurrentJobChain() {}
    // A new idle chain takes the running chain's place (`SetJobChain`).
    virtual void SetIdleChain() {}
    // A new resource-collecting chain (`CGdJobChainCollectResource`) to the resource at the ground point (x, z),
    // appended with flag 0.
    virtual void AddCollectResourceChain(float /*x*/, float /*z*/, uint32_t /*resourceKind*/) {}
    // A new house-building chain (`CGdJobChainBuildHouse`) that walks the figure to the building and builds
    // or repairs it, appended with flag 0; the figure no longer counts as an idle worker.
    virtual void AddBuildHouseChain(CGdBuilding& /*building*/) {}
    // Slot 5 of the running chain's current job: false for the dying, frozen and eviscerating jobs, true
    // for every other job and without one (a building site then waits for the figure to step aside).
    virtual bool IsCurrentJobMovable() const { return true; }
    // The save-game block (no length of its own), its checksum feed and its dump lines.
    virtual void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const = 0;
    virtual void Crc(CBaseStreamOutput& checksum) const = 0;
    virtual void DebugDump(CBaseStreamTextOutput& out) const = 0;
};

class IGdJobs {
public:
    virtual ~IGdJobs() = default;
    // A figure's new job manager (no chains).
    virtual std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) = 0;
    // The job manager block of a save-game figure. The stand-in cannot pass over the block, which has no
    // length: it throws std::runtime_error "CGdJobManager::CGdJobManager: savegame: job chains cannot be
    // read by this build\n".
    virtual std::unique_ptr<CGdJobManager> LoadJobManager(CGdFigure& figure, CBaseStreamInput& in, int mode,
                                                          CGdListenerLoadSaveLoad* links) = 0;
    // `CGdFigureToolBox::KillFigure`: when the figure is alive, flags it dead (Flags bit 0x4), tells its
    // abilities and listeners through NotifyDied (flag) and does the death bookkeeping of its role (the
    // stand-in has no roles to keep).
    virtual void KillFigure(CGdFigure& figure, uint32_t flag) = 0;
    // `MoveFiguresOutOfBox`: the figures standing inside `box` placed by `transform` step out of it (a gate
    // that closes on them). The stand-in moves nobody.
    virtual void MoveFiguresOutOfBox(const CGeoAABox& /*box*/, const CMatMatrix43& /*transform*/) {}
    // `CGdFigureToolBox::FindNearestWorker`: the nearest alive figure with Task 1 of the owner within the
    // radius of the position, not among `excluded`; with `idleOnly` only one whose running job takes a new
    // order. Null when none; the stand-in runs no jobs, so no worker takes an order.
    virtual CGdFigure* FindNearestWorker(const CMatVector3& /*position*/, uint32_t /*owner*/,
                                         const std::vector<uint32_t>& /*excluded*/, bool /*idleOnly*/,
                                         float /*radius*/) {
        return nullptr;
    }

    // `CGdCommands::FindFreePosition`: a free place near `centre` within `radius` for a unit of the size
    // class (with `rect` only places in that rectangle's sector), searched in rings outwards from the centre,
    // standing figures counting. Answered by CGdCommands over the path manager; false while none is created.
    virtual bool FindFreePosition(const CMatVector2& centre, float radius, uint8_t sizeClass, bool flying,
                                  const CPathRect* rect, CMatVector2& out);
    // `CGdCommands::FindFreePositionForFigure`: the same for the figure's size, layer and sector; the figure
    // itself is no obstacle.
    virtual bool FindFreePositionForFigure(const CGdFigure& figure, const CMatVector2& centre, float radius,
                                           CMatVector2& out);
    // `FindResourceForWorker`: a resource object of the kind within `radius` of the position for the worker
    // to collect from; its ground position goes to `out`. The stand-in knows no resource search and finds none.
    virtual bool FindResourceForWorker(const CGdFigure& /*figure*/, const CMatVector2& /*position*/,
                                       float /*radius*/, uint32_t /*resourceKind*/, CMatVector2& /*out*/) {
        return false;
    }

    static IGdJobs& Get();
    static void Set(IGdJobs* service);
};
