/*
 * Moves a figure to its destinations by a loop between a chain and its job. Proceed turns a way
 * point or an entity into a target, has ChooseFollower make a path follower for it and then sets a
 * CGdJobGoto. The job updates that follower from its step trigger and ends with the follower's
 * result; OnJobEnd deletes both and either finishes the chain or calls Proceed again. Saving and
 * loading go through the fields in one fixed order, so a new field has to go into the same place
 * on both sides, with a new version number.
 */
#include "GdJobsGoto.h"

#include <cmath>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectCombat.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathFollowerBase.h"
#include "GdPathManager.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"

namespace {
constexpr float kGotoEpsilon = 1.1920929e-7f;

// (0, 0) stands for "no destination", so a way point at the world origin cannot be walked to.
bool IsNoPoint(const CMatVector2& point) {
    return std::fabs(point.x) < kGotoEpsilon && std::fabs(point.y) < kGotoEpsilon;
}

void SwitchGotoCombat(CGdFigure& figure, int32_t on) {
    if (CGdAspectCombat* combat = figure.GetAspectCombat()) combat->SwitchCombat(on);
}
}  // namespace

// --- chain ---

CGdJobChainGoto::CGdJobChainGoto(CGdFigure& owner, uint32_t entityId, const float* range, int32_t walkMode,
                                 int32_t runMode, uint32_t simple)
    : CGdJobChain(CHAIN_GOTO, owner), m_TargetEntity(entityId) {
    Setup(range, walkMode, runMode, simple);
}

CGdJobChainGoto::CGdJobChainGoto(CGdFigure& owner, const std::vector<CMatVector2>& points, const float* range,
                                 int32_t walkMode, int32_t runMode, uint32_t simple)
    : CGdJobChain(CHAIN_GOTO, owner) {
    m_WayPoints.AddPoints(points);
    Setup(range, walkMode, runMode, simple);
}

CGdJobChainGoto::CGdJobChainGoto(CGdFigure& owner, const CMatVector2& point, const float* range, int32_t walkMode,
                                 int32_t runMode, uint32_t simple, uint32_t swap)
    : CGdJobChain(CHAIN_GOTO, owner), m_UseSwapFollower(swap) {
    m_WayPoints.AddPoint(point);
    Setup(range, walkMode, runMode, simple);
}

void CGdJobChainGoto::Setup(const float* range, int32_t walkMode, int32_t runMode, uint32_t simple) {
    // A null range keeps the members' (0, 0), which ChooseFollower takes as walking right onto the
    // target.
    if (range) {
        m_Range[0] = range[0];
        m_Range[1] = range[1];
    }
    m_WalkMode = walkMode;
    m_RunMode = runMode;
    m_UseSimpleFollower = simple;
    // Has to come after the assignments above: back and forth overrides whatever run mode the
    // caller passed.
    if (walkMode == kWalkModeBackAndForth) {
        m_WayPoints.SetPingPong(true);
        m_RunMode = 0;
    }
}

CGdJobChainGoto::CGdJobChainGoto(CGdFigure& owner, CBaseStreamInput& in, int fileKind,
                                 CGdListenerLoadSaveLoad* links)
    : CGdJobChain(CHAIN_GOTO, owner, in, fileKind, links) {
    if (fileKind != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion && version != 3) {
        throw std::runtime_error("CGdJobChainGoto::CGdJobChainGoto: savefile: wrong version!");
    }
    m_WayPoints.Load(in);
    // The record holds the walk mode in one byte while the member has four; streaming into the
    // member directly would shift all fields behind it.
    uint8_t walkMode = 0;
    in >> m_TargetEntity >> m_Range[0] >> m_Range[1] >> walkMode >> m_RunMode >> m_UseSimpleFollower;
    m_WalkMode = walkMode;
    // The dropped value lies between the simple and the swap flag, so it must be consumed exactly
    // here or m_UseSwapFollower would get its bytes.
    if (version == 3) {
        uint32_t dropped = 0;
        in >> dropped;
    }
    in >> m_UseSwapFollower;
}

void CGdJobChainGoto::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    m_WayPoints.Crc(checksum);
    checksum << m_TargetEntity << m_Range[0] << m_Range[1] << uint8_t(m_WalkMode) << m_RunMode
             << m_UseSimpleFollower << m_UseSwapFollower;
}

void CGdJobChainGoto::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion;
    m_WayPoints.Save(out);
    out << m_TargetEntity << m_Range[0] << m_Range[1] << uint8_t(m_WalkMode) << m_RunMode << m_UseSimpleFollower
        << m_UseSwapFollower;
}

void CGdJobChainGoto::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    Proceed(false);
}

void CGdJobChainGoto::Interrupt() {
    CGdJobChain::Interrupt();
    Stop();
}

void CGdJobChainGoto::OnJobEnd(int reason) {
    // The old job and follower go before Proceed may set up new ones for the next walk.
    if (GetCurrentJob()) {
        DeleteCurrentJob();
        DeletePathFollower();
    }
    // A cancelled chain finishes with 2 even if the walk itself arrived with 1.
    if (GetCancelJobChain() != 0 || reason == 2) {
        Finish(2);
        return;
    }
    // No way for now: the same destination again; any other end moves on.
    Proceed(reason == 3);
}

void CGdJobChainGoto::Resume() {
    CGdJobChain::Resume();
    GetOwner().SetBasePoint(0.0f, 0.0f);
    // Passing true keeps the current way point; false would move on to the next and skip the one
    // the figure was interrupted on.
    Proceed(true);
}

// The simple flag beats the swap flag, and both beat the range. With neither flag set, a range of
// (2, 4) gives a walker GOTO_RANGE_OTHER and a flyer FLYTO_RANGE_OTHER, while (0, 0) gives GOTO or
// FLYTO.
bool CGdJobChainGoto::ChooseFollower(const CGdTarget& target) {
    const bool flying = (GetOwner().GetFigureFlags() & CGdPathFollowerBase::FIGURE_FLYING) != 0;
    const bool onto = m_Range[0] == 0.0f && m_Range[1] == 0.0f;
    uint8_t kind = 0;
    if (flying) {
        kind = m_UseSimpleFollower ? CGdPathFollowerBase::FLYTO_SIMPLE
               : m_UseSwapFollower ? CGdPathFollowerBase::SWAP
               : onto              ? CGdPathFollowerBase::FLYTO
                                   : CGdPathFollowerBase::FLYTO_RANGE_OTHER;
    } else {
        kind = m_UseSimpleFollower ? CGdPathFollowerBase::GOTO_SIMPLE
               : m_UseSwapFollower ? CGdPathFollowerBase::SWAP
               : onto              ? CGdPathFollowerBase::GOTO
                                   : CGdPathFollowerBase::GOTO_RANGE_OTHER;
    }
    static const float kNoRange[2] = {0.0f, 0.0f};
    return CreatePathFollower(target, CGdPathFollowerBase::HasRange(kind) ? m_Range : kNoRange, kind);
}

void CGdJobChainGoto::Proceed(bool useCurrent) {
    CGdFigure& owner = GetOwner();
    if (m_TargetEntity != 0) {
        // Without an administration the entity counts as gone, and the chain finishes with 1.
        // useCurrent plays no part for an entity, whose target record is filled anew on each call.
        const CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
        CGdEntity* entity = administration ? administration->GetEntity(m_TargetEntity) : nullptr;
        if (!entity) {
            Finish(1);
            return;
        }
        CGdTarget target;
        entity->FillTarget(target);
        if (!ChooseFollower(target)) {
            Finish(1);
            return;
        }
    } else {
        const CMatVector2 point = useCurrent ? m_WayPoints.GetCurrent() : m_WayPoints.Next();
        CMatVector2 place(0.0f, 0.0f);
        // place stays (0, 0) when there is no point or no path manager, and is put back to it when
        // the search fails; the check below then finishes the chain for all three cases.
        if (!IsNoPoint(point) && CGdPathManager::HasInstance() &&
            !CGdCommands::FindFreePositionForFigure(owner, owner.GetCylinderRadius(), point,
                                                    CMatVector2(0.0f, kFreePlaceRange), place, false)) {
            place = CMatVector2(0.0f, 0.0f);
        }
        if (place.x == 0.0f && place.y == 0.0f) {
            Finish(1);
            return;
        }
        if (!ChooseFollower(CGdTarget(place))) {
            Finish(1);
            return;
        }
    }
    // The follower must exist by now, because a job that finds none reports arrival at its first
    // step. GetWalkMode is virtual, so a derived chain can supply another mode.
    SetCurrentJob(std::make_unique<CGdJobGoto>(*this, m_RunMode, GetWalkMode()));
}

// --- job ---

CGdJobGoto::CGdJobGoto(CGdJobChain& chain, int32_t runMode, int32_t walkMode)
    : CGdJob(chain, JOB_GOTO, false), m_RunMode(runMode), m_WalkMode(walkMode) {
    // m_CombatSwitchedOff is set only if there was a combat aspect to switch, and it is what later
    // entitles this job to switch combat on again.
    if ((walkMode == 1 || walkMode == 2 || walkMode == 4) && Owner().GetAspectCombat()) {
        SwitchGotoCombat(Owner(), 0);
        m_CombatSwitchedOff = 1;
    }
    CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, kTriggerKey);
    Owner().AddFlags(kFlagGoto);
}

CGdJobGoto::CGdJobGoto(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int fileKind,
                       CGdListenerLoadSaveLoad* links)
    : CGdJob(chain, type, in, fileKind, links, true) {
    if (fileKind != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion && version != 1) {
        throw std::runtime_error("CGdJobGoto::CGdJobGoto: savefile: wrong version!");
    }
    in >> m_Cancelled >> m_RunMode;
    // Version 1 has the dropped value between the run mode and the combat flag, so it is skipped
    // before those are read.
    if (version == 1) {
        uint32_t dropped = 0;
        in >> dropped;
    }
    uint8_t walkMode = 0;
    in >> m_CombatSwitchedOff >> walkMode >> m_WalkDistance;
    m_WalkMode = walkMode;
}

CGdJobGoto::~CGdJobGoto() {
    // The flag is already 0 when Trigger switched combat on near the goal, so it isn't switched a
    // second time here.
    if (m_CombatSwitchedOff != 0 && Owner().GetAspectCombat()) {
        SwitchGotoCombat(Owner(), 1);
        m_CombatSwitchedOff = 0;
    }
    Owner().ClearFlags(kFlagsCleared);
}

CGdFigure& CGdJobGoto::Owner() const {
    return GetChain().GetOwner();
}

int CGdJobGoto::Trigger(uint32_t) {
    // A job still woken after a stop request ends with 2 and no longer moves the follower.
    if (m_Cancelled != 0) {
        EndChainJob(2);
        return 1;
    }
    CGdPathFollowerBase* follower = GetChain().GetPathFollower();
    // A chain that walks without a follower has nothing left to walk.
    const int32_t result = follower ? follower->Update() : 1;
    if (follower && m_CombatSwitchedOff != 0 && m_WalkMode == 1) {
        const float remaining = follower->GetRemainingDistance();
        bool measured = true;
        // -1 means the length is not yet known. It is set once and stays the base for the quarter
        // below, even if the remaining distance later grows.
        if (m_WalkDistance == -1.0f) {
            // The coarse search still runs: the walk's length is taken at the first step that knows it.
            if (remaining < 0.0f) {
                measured = false;
            } else {
                m_WalkDistance = remaining;
            }
        }
        // Both limits must hold. A walk of 40 switches at 10 remaining, its last quarter; a walk
        // of 100 has a quarter of 25 but waits until 15. A negative distance is unknown and never
        // switches.
        if (measured && remaining >= 0.0f && double(remaining) <= double(m_WalkDistance) * 0.25 &&
            remaining <= 15.0f && Owner().GetAspectCombat()) {
            SwitchGotoCombat(Owner(), 1);
            m_CombatSwitchedOff = 0;
        }
    }
    // Other results, such as 0, leave the job running until the next step.
    if (result == 1 || result == 3 || result == 4 || result == 5) EndChainJob(result);
    return 1;
}

// m_Cancelled is set before the end is reported, so the stop also shows in the checksum and in a
// saved record.
void CGdJobGoto::RequestStop() {
    m_Cancelled = 1;
    EndChainJob(2);
}

void CGdJobGoto::Stop() {
    m_Cancelled = 1;
    EndChainJob(2);
}

void CGdJobGoto::Crc(CBaseStreamOutput& checksum) const {
    CGdJob::Crc(checksum);
    // The same fields in the same order as in Save, but without the version; the walk mode again
    // counts as one byte.
    checksum << m_Cancelled << m_RunMode << m_CombatSwitchedOff << uint8_t(m_WalkMode) << m_WalkDistance;
}

void CGdJobGoto::DebugDump(CBaseStreamTextOutput& out) const {
    // A fresh checksum covers this job alone, so two dumps can be compared job by job.
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdJobGoto #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJob::DebugDump(out);
    out << "Cancelled: " << int(m_Cancelled) << "\n";
    out << "RunMode: " << int(m_RunMode) << "\n";
    out << "CombatSwitchedOff: " << int(m_CombatSwitchedOff) << "\n";
    out << "WalkMode: " << unsigned(m_WalkMode) << "\n";
    out << "WalkDistance: " << m_WalkDistance << "\n";
    out << "# \\CGdJobGoto #\n";
}

void CGdJobGoto::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJob::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion << m_Cancelled << m_RunMode << m_CombatSwitchedOff << uint8_t(m_WalkMode) << m_WalkDistance;
}
