/*
 * Keeps a figure standing in idle jobs and takes it back to its base point when it has strayed.
 * Start installs an idle job; from then on each job's end reaches OnJobEnd, which deletes the job
 * and either finishes the chain or lets NextJob pick the successor from the base point, the combat
 * state and the distance. Resume goes through NextJob too.
 */
#include "GdJobChainIdle.h"

#include <cmath>

#include "BaseStream.h"
#include "GdAspect.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobsBasic.h"
#include "GdJobsGoto.h"
#include "GdPathFollowerBase.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdTarget.h"

namespace {
// A base point with both coordinates smaller than this counts as none, so (0, 0) means the figure
// has no home.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kNoRange[2] = {0.0f, 0.0f};
// The walk home ends anywhere within this of the base point, and the free place is searched this far.
constexpr float kHomeRange = 5.0f;
constexpr float kFreePlaceRange = 10.0f;
}  // namespace

CGdJobChainIdle::CGdJobChainIdle(CGdFigure& owner) : CGdJobChain(CHAIN_IDLE, owner) {}

CGdJobChainIdle::CGdJobChainIdle(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                 CGdListenerLoadSaveLoad* links)
    : CGdJobChain(CHAIN_IDLE, owner, in, fileKind, links) {
    // Only kind 2 carries the version byte, as in Save; reading it for another kind would take a
    // byte that belongs to the next record.
    if (fileKind != 2) return;
    uint8_t version = 0;
    in >> version;
}

void CGdJobChainIdle::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind == 2) out << kVersion;
}

void CGdJobChainIdle::Idle() {
    SetCurrentJob(std::make_unique<CGdJobIdle>(*this));
}

void CGdJobChainIdle::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    Idle();
}

void CGdJobChainIdle::Interrupt() {
    CGdJobChain::Interrupt();
    if (CGdJob* job = GetCurrentJob()) job->Stop();
}

void CGdJobChainIdle::Resume() {
    CGdJobChain::Resume();
    // The job from before the interruption is not continued; a new one is chosen from where the
    // figure stands now.
    NextJob();
}

void CGdJobChainIdle::OnJobEnd(int reason) {
    // The type is read before the job is deleted, as it decides whether a path follower has to go
    // as well.
    const int32_t ended = GetCurrentJob() ? GetCurrentJob()->GetType() : CGdJob::JOB_IDLE;
    DeleteCurrentJob();
    if (ended == CGdJob::JOB_GOTO) DeletePathFollower();
    // Reason 1 alone carries the chain on: a walk that ends with 2 finishes the chain, after its
    // path follower is gone.
    if (GetCancelJobChain() != 0 || reason != 1) {
        Finish(2);
        return;
    }
    NextJob();
}

void CGdJobChainIdle::NextJob() {
    CGdFigure& owner = GetOwner();
    const CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    if (owner.GetOwnerID() != 0 && owner.GetTask() == CGdFigure::TASK_HERO && administration) {
        if (auto* player = dynamic_cast<CGdPlayerBase*>(administration->GetEntity(owner.GetOwnerID()))) {
            player->UpdatePartyFollow(owner.GetID());
        }
    }
    if (owner.HasAspect(CGdAspect::TYPE_FOLLOWER) || owner.GetTask() == CGdFigure::TASK_PET) {
        // Cleared before the base point is read below, so these figures take the idle branch at
        // once.
        owner.SetBasePoint(0.0f, 0.0f);
    }
    const CMatVector2 home = owner.GetBasePoint();
    // Both coordinates must be near zero: (0, 40) is still a home.
    if (owner.IsCombatStateSet() || (std::fabs(home.x) < kEpsilon && std::fabs(home.y) < kEpsilon)) {
        Idle();
        return;
    }
    const bool flying = (owner.GetFigureFlags() & CGdPathFollowerBase::FIGURE_FLYING) != 0;
    const CMatVector3& position = owner.GetWorldPosition();
    const CMatVector2 from(position.x, position.z);
    // Without path maps a walker has no way home.
    if (!flying && !CGdPathManager::HasInstance()) {
        Idle();
        return;
    }
    float distance = 0.0f;
    if (flying) {
        const double dx = double(home.x) - double(from.x);
        const double dz = double(home.y) - double(from.y);
        distance = float(std::sqrt(dx * dx + dz * dz));
    } else {
        // A walker is measured by its path, not the straight line: a home 2.0 away behind a wall
        // may be 12.0 on foot and start a walk.
        distance = CGdPathManager::GetInstance().GetPathLengthRange(from, home, CMatVector2(0.0f, kHomeRange));
    }
    if (distance <= kHomeDistance) {
        Idle();
        return;
    }
    bool walks = false;
    if (flying) {
        walks = CreatePathFollower(CGdTarget(home), kNoRange, CGdPathFollowerBase::FLYTO);
    } else {
        CMatVector2 place(0.0f, 0.0f);
        // The base point itself may be occupied, so the walk aims at a free place within 10.0 of
        // it; without one the figure idles and looks again when NextJob next runs.
        if (!CGdCommands::FindFreePositionForFigure(owner, owner.GetCylinderRadius(), home,
                                                    CMatVector2(0.0f, kFreePlaceRange), place, false)) {
            Idle();
            return;
        }
        walks = CreatePathFollower(CGdTarget(place), kNoRange, CGdPathFollowerBase::GOTO);
    }
    // The goto job is installed only when its path follower exists; otherwise the figure idles.
    if (walks) {
        SetCurrentJob(std::make_unique<CGdJobGoto>(*this, 1, 2));
    } else {
        Idle();
    }
}
