#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GdJobManager.h"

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

class IGdJobs {
public:
    virtual ~IGdJobs() = default;
    // A figure's new job manager (no chains).
    virtual std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) = 0;
    // The job manager block of a save-game figure, read by a CGdJobManager (its errors pass through).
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
