#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdBuilding;
class CGdFigure;
class CGdJobChain;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;

// The job chains of one figure, owned by it. The front chain runs; the chains behind it wait, not started or
// interrupted. The virtual operations are what the figure and its aspects call, so the class is declared
// with the figures; test doubles override them. Defined with the chains (GdJobManager.cpp, jobs' floor).
class CGdJobManager {
public:
    // What the figure reads of its running chain and that chain's current job.
    struct SCurrentJob {
        uint16_t ChainType = 0;
        bool HasJob = false;  // the chain has a current job
        uint32_t JobType = 0;
        uint32_t JobState = 0;  // the job-specific state value
    };
    static constexpr uint8_t kSaveVersion = 1;
    static constexpr uint32_t kIdleJob = 1;

    explicit CGdJobManager(CGdFigure* owner);
    // Drops the waiting chains, then stops and deletes the front chain until none is left.
    virtual ~CGdJobManager();
    CGdJobManager(const CGdJobManager&) = delete;
    CGdJobManager& operator=(const CGdJobManager&) = delete;

    // The running chain and its job; false when no chain runs.
    virtual bool GetCurrentJob(SCurrentJob& out) const;
    // The running chain's current job is the idle job (job type 1).
    bool IsCurrentJobIdle() const {
        SCurrentJob job;
        return GetCurrentJob(job) && job.HasJob && job.JobType == kIdleJob;
    }
    // A new idle chain appended and started (a figure's set-up).
    virtual void StartIdleChain();
    // The running chain may be broken into (asked before a critical-hit reaction); false without one.
    virtual bool CanReplaceCurrentChain() const;
    // A new critical-hit chain in place of the running one (`SetJobChain`).
    virtual void SetCriticalHitChain();
    // A new death chain appended with flag 1 (`AddJobChain`).
    virtual void AddDieChain();
    // A new idle chain (`CGdJobChainIdle`) appended with flag 0.
    virtual void AddIdleChain();
    // A new goto chain (`CGdJobChainGoto`) towards the ground point (x, z), zero offset, walk mode 6, walking,
    // appended with flag 0.
    virtual void AddGotoChain(float x, float z);
    // A new goto chain (`CGdJobChainGoto`) towards the entity `targetId`, ending between minDistance and
    // maxDistance of it, with the walk mode, run mode (flag1) and simple-path flag (flag2), appended with flag 0.
    virtual void AddGotoEntityChain(uint32_t targetId, float minDistance, float maxDistance, uint32_t walkMode,
                                    uint32_t flag1, uint32_t flag2);
    // A new idle chain takes the running chain's place (`SetJobChain`).
    virtual void SetIdleChain();
    // A new resource-collecting chain (`CGdJobChainCollectResource`) to the resource at the ground point (x, z),
    // appended with flag 0.
    virtual void AddCollectResourceChain(float x, float z, uint32_t resourceKind);
    // A new house-building chain (`CGdJobChainBuildHouse`) that walks the figure to the building and builds
    // or repairs it, appended with flag 0.
    virtual void AddBuildHouseChain(CGdBuilding& building);
    // The running job may be moved away (false for the dying, frozen and eviscerating jobs); true without one.
    virtual bool IsCurrentJobMovable() const;
    // The save-game block (no length of its own); nothing for a map file.
    virtual void Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const;
    virtual void Crc(CBaseStreamOutput& checksum) const;
    virtual void DebugDump(CBaseStreamTextOutput& out) const;

    // Fills the empty list from a save game (nothing for a map file). Throws std::runtime_error on a version
    // other than 1 and the chain loaders' errors.
    void Load(CBaseStreamInput& in, int fileKind, CGdListenerLoadSaveLoad* links);

    // Chain operations; the manager takes ownership of every chain passed in.
    CGdJobChain* GetCurrentJobChain() const { return m_JobChains.empty() ? nullptr : m_JobChains.front().get(); }
    size_t GetJobChainCount() const { return m_JobChains.size(); }
    CGdJobChain* GetJobChain(size_t index) const { return m_JobChains.at(index).get(); }
    bool IsCurrentJobChainAttack() const;
    // The front chain fights (attack, cast or rod); false when empty.
    bool IsFighting() const;
    void SetJobChain(std::unique_ptr<CGdJobChain> chain);
    void AddJobChain(std::unique_ptr<CGdJobChain> chain, int hard);
    void InsertJobChain(std::unique_ptr<CGdJobChain> chain);
    void QueueJobChain(std::unique_ptr<CGdJobChain> chain);
    void AppendJobChain(std::unique_ptr<CGdJobChain> chain);
    void RequestStopCurrentJobChain();
    // The running chain ends at once.
    virtual void CancelCurrentJobChain();
    void RemoveQueuedJobChains();
    // Called by a chain's Finish; may delete that chain.
    void OnJobChainFinished(int reason, CGdJobChain* chain);

    CGdFigure* GetOwner() const { return m_Owner; }

private:
    void StartFront();

    std::vector<std::unique_ptr<CGdJobChain>> m_JobChains;
    CGdFigure* m_Owner;
    bool m_Destroying = false;
};
