/*
 * Runs a worker's building and repair work: take a place at the building, walk to it, then build
 * in steps. Start listens to the building and calls ApproachOrBuild, which can need two walks, one
 * to within 5 units of the place and one onto it, before it installs a build job. Job ends return
 * through OnJobEnd, which applies BuildStep after a build job and goes on while work is left. The
 * building is held by id and looked up at each use. m_BuildPosition names the place the worker
 * counts on, and EndApproach and EndWork give it back before they finish the chain.
 */
#include "GdJobChainBuildHouse.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "BaseAssert.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdAspectBuildingBuild.h"
#include "GdAspectHate.h"
#include "GdBuilding.h"
#include "GdEntityIterator.h"
#include "GdEntityLookup.h"
#include "GdEntityPositionList.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobChainCollectResource.h"
#include "GdJobData.h"
#include "GdJobManager.h"
#include "GdJobsBasic.h"
#include "GdJobsGoto.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdObjectResource.h"
#include "GdPathFollowerBase.h"
#include "GdPlayerBase.h"
#include "GdQueries.h"
#include "GdTarget.h"
#include "ResBuildingBase.h"

namespace {
constexpr const char* kBuildHouseSourceName = "GdJobChainBuildHouse";
// Both the distance above which the first walk is needed and the outer range of that walk. The two
// have to agree, or a worker could stop where the test still asks for a walk that its follower
// regards as finished.
constexpr float kNear = 5.0f;
constexpr int32_t kBuildHouseRunMode = 1;
constexpr int32_t kWalkMode = 2;
constexpr float kRepairPerLevel = 4.0f;
constexpr float kFastFactor = 4.5833335f;
constexpr float kCollectRadius = 30.0f;
// The f suffix rounds the value to float before it is widened, so the angle in ApproachOrBuild is
// computed from float's pi although the arithmetic is double.
constexpr double kBuildHousePi = 3.1415927f;

// Both bounds count. For these types BuildStep multiplies the progress and the health share by
// kFastFactor.
bool IsFastBuilding(uint16_t type) {
    return type >= 205 && type <= 211;
}

// Repeats until the list has no entry left under the figure's id, so a worker entered more than
// once is removed completely.
void ReleaseAll(CGdEntityPositionList& list, uint32_t figureId) {
    while (list.ReleaseByKey(figureId)) {
    }
}

CGdAspectAttributesBase* HealthOf(CGdBuilding& building) {
    return static_cast<CGdAspectAttributesBase*>(building.GetAspect(CGdAspect::TYPE_HEALTH));
}

CGdAspectBuildingBuild* ConstructionOf(const CGdBuilding& building) {
    return static_cast<CGdAspectBuildingBuild*>(building.GetAspect(CGdAspect::TYPE_BUILDING_BUILD));
}
}  // namespace

CGdJobChainBuildHouse::CGdJobChainBuildHouse(CGdFigure& worker, uint32_t building)
    : CGdJobChain(CHAIN_BUILD_HOUSE, worker), m_Building(building) {
    const auto* house = dynamic_cast<const CGdBuilding*>(GdFindEntity(building));
    if (!house) {
        AssertFailedMsg(kBuildHouseSourceName, 0, "CGdJobChainBuildHouse::CGdJobChainBuildHouse",
                        "CGdJobChainBuildHouse::CGdJobChainBuildHouse: building not found! (Building: %u)",
                        unsigned(building));
        return;
    }
    // Recorded now because the building may be complete when the work ends. A plain repair job
    // keeps 0 and so never leads on to collecting.
    m_WasUnderConstruction = house->IsBuilt() ? 0 : 1;
}

CGdJobChainBuildHouse::CGdJobChainBuildHouse(CGdFigure& worker, CBaseStreamInput& in, int fileKind,
                                             CGdListenerLoadSaveLoad* links)
    : CGdJobChain(CHAIN_BUILD_HOUSE, worker, in, fileKind, links) {
    if (fileKind != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error("CGdJobChainBuildHouse::CGdJobChainBuildHouse: savefile: wrong version!");
    }
    in >> m_Building >> m_BuildPosition >> m_WasUnderConstruction >> m_RangeWalk;
    // The cast selects the listener base, whose address can differ from the chain's own under
    // multiple inheritance. Save passes the same base.
    if (links) links->LoadSinkInfo(static_cast<CGdBuildingListener*>(this), "CGdJobChainBuildHouse::Load/Building");
}

CGdJobChainBuildHouse::~CGdJobChainBuildHouse() {
    // Only Start adds the listener. The flag is part of the base record, so a chain loaded after
    // its start also removes itself here.
    if (!IsFlagSet(FLAG_STARTED)) return;
    if (CGdBuilding* building = FindBuilding()) building->RemoveListener(static_cast<CGdBuildingListener*>(this));
}

CGdBuilding* CGdJobChainBuildHouse::FindBuilding() const {
    return dynamic_cast<CGdBuilding*>(GdFindEntity(m_Building));
}

// --- record ---

void CGdJobChainBuildHouse::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion << m_Building << m_BuildPosition << m_WasUnderConstruction << m_RangeWalk;
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdBuildingListener*>(this), "CGdJobChainBuildHouse::Save/Building");
    }
}

void CGdJobChainBuildHouse::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    checksum << m_Building << m_BuildPosition << m_WasUnderConstruction << m_RangeWalk;
}

void CGdJobChainBuildHouse::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdJobChainBuildHouse #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJobChain::DebugDump(out);
    out << "Building: " << m_Building << "\n";
    out << "BuildPosition: " << char(m_BuildPosition) << "\n";
    out << "RangeWalk: " << m_RangeWalk << "\n";
    out << "# \\CGdJobChainBuildHouse #\n";
}

// --- running ---

void CGdJobChainBuildHouse::Start(CGdJobManager& manager) {
    // The base call comes first: Finish below needs the manager it stores, and the destructor
    // relies on the flag it sets.
    CGdJobChain::Start(manager);
    CGdBuilding* building = FindBuilding();
    if (!building) {
        Finish(3);
        return;
    }
    // Must precede the approach, which can end the chain and let the manager delete it; nothing of
    // the chain may be touched after that call.
    building->AddListener(static_cast<CGdBuildingListener*>(this), "CGdJobChainBuildHouse::Start");
    ApproachOrBuild(false);
}

void CGdJobChainBuildHouse::Interrupt() {
    CGdJobChain::Interrupt();
    // Stopping sets the cancel mark, so the job's end goes through EndWork(2), and the place at
    // the building becomes free for other workers.
    Stop();
}

void CGdJobChainBuildHouse::Resume() {
    CGdJobChain::Resume();
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    // The base Resume has cleared the cancel mark, so the ends of the new jobs count as normal
    // again. In any other state the chain gives up with reason 3.
    if (ids && ids->GetState() == CGdIdAdministration::STATE_READY) {
        ApproachOrBuild(false);
        return;
    }
    Finish(3);
}

void CGdJobChainBuildHouse::OnDestruction(CGdBuilding*, uint32_t) {
    Stop();
}

void CGdJobChainBuildHouse::OnBuildingDestroyed(CGdBuilding*) {
    Stop();
}

void CGdJobChainBuildHouse::ReleaseBuildPosition() {
    // Makes a repeated call harmless: the count is lowered once for each time ApproachOrBuild
    // raised it.
    if (m_BuildPosition == kNoPosition) return;
    if (CGdBuilding* building = FindBuilding()) {
        CGdEntityPositionList& list = building->GetPositionList();
        // Undoes two separate things: the incoming count, kept per place, and the reservation,
        // found by the figure's id. The index is forgotten below even when the building is gone.
        list.DecIncomingSelf(m_BuildPosition);
        ReleaseAll(list, GetOwner().GetID());
    }
    m_BuildPosition = kNoPosition;
}

void CGdJobChainBuildHouse::EndApproach(int reason) {
    // The reserved entry goes too, or the place would stay taken for good.
    ReleaseBuildPosition();
    // The collecting chain is queued before Finish because Finish may delete this chain. Unlike
    // EndWork, this exit does not look at the reason, so a worker that found no place at a
    // building site goes collecting too.
    if (m_WasUnderConstruction) StartCollecting();
    Finish(reason);
}

void CGdJobChainBuildHouse::EndWork(int reason) {
    ReleaseBuildPosition();
    // Only completed work on a building that was unfinished at the order leads to collecting; a
    // stop or a repair does not.
    if (reason == 1 && m_WasUnderConstruction) StartCollecting();
    Finish(reason);
}

// Each call chooses a place afresh and then does one of three things: installs a walk to the area,
// installs a walk onto the place, or turns the worker and installs the build job. afterWalk is
// true only when a goto job has just ended normally. A call that finds no usable place ends the
// chain.
void CGdJobChainBuildHouse::ApproachOrBuild(bool afterWalk) {
    CGdBuilding* building = FindBuilding();
    if (!building) {
        EndApproach(3);
        return;
    }
    CGdFigure& worker = GetOwner();
    const uint8_t kind = worker.GetRadiusType();
    CGdEntityPositionList& list = building->GetPositionList();
    // The place from the previous call is given back first; otherwise its count would stay raised
    // when a new index overwrites it.
    ReleaseBuildPosition();
    const auto [first, index] = list.FindPositionFor(worker, false, false);
    // m_BuildPosition is still kNoPosition here, so EndApproach has no place to release.
    if (index == kNoPosition || !first.HasLocatorOfKind(kind)) {
        EndApproach(3);
        return;
    }
    m_BuildPosition = index;
    list.IncIncomingSelf(m_BuildPosition);

    CMatVector3 at = list.GetPosition(m_BuildPosition).GetLocatorOfKind(kind).t;
    const CMatVector3& from = worker.GetWorldPosition();
    const float dx = from.x - at.x;
    const float dz = from.z - at.z;
    // Height is ignored. A worker 3 units off in both x and z is about 4.24 away and skips the
    // first walk; 4 and 4 give about 5.66, so it walks.
    if (std::sqrt(dx * dx + dz * dz) > kNear) {
        const float range[2] = {0.0f, kNear};
        if (!CreatePathFollower(CGdTarget(CMatVector2(at.x, at.z)), range, CGdPathFollowerBase::GOTO_RANGE_OTHER)) {
            EndApproach(3);
            return;
        }
        SetCurrentJob(std::make_unique<CGdJobGoto>(*this, kBuildHouseRunMode, kWalkMode));
        // Tells the next call that the walk which ended was only the one to the area, so the walk
        // onto the place is still due.
        m_RangeWalk = 1;
        return;
    }

    const uint32_t occupant = list.GetPosition(m_BuildPosition).Entity;
    // Someone else took the place in the meantime. The count moves from the old index to the newly
    // found one, so that a later release lowers the right place.
    if (occupant != 0 && occupant != worker.GetID()) {
        list.DecIncomingSelf(m_BuildPosition);
        m_BuildPosition = list.FindPositionFor(worker, true, true).second;
        if (m_BuildPosition != kNoPosition) list.IncIncomingSelf(m_BuildPosition);
    }
    if (m_BuildPosition == kNoPosition) {
        EndApproach(1);
        return;
    }
    const CMatMatrix43 locator = list.GetPosition(m_BuildPosition).GetLocatorOfKind(kind);
    if (IsZeroVector3(locator.t)) {
        EndApproach(1);
        return;
    }
    at = locator.t;
    list.ReservePosition(m_BuildPosition, worker);

    // Called from Start, afterWalk is false, so the worker walks onto the place. After the area
    // walk, m_RangeWalk is 1, so it walks on as well. After the walk onto the place the mark is 0
    // and afterWalk is true, so it builds instead of walking to the same spot again.
    if (m_RangeWalk == 1 || !afterWalk) {
        const float onto[2] = {0.0f, 0.0f};
        if (CreatePathFollower(CGdTarget(CMatVector2(at.x, at.z)), onto, CGdPathFollowerBase::GOTO)) {
            SetCurrentJob(std::make_unique<CGdJobGoto>(*this, kBuildHouseRunMode, kWalkMode));
            m_RangeWalk = 0;
            return;
        }
    }
    // Also reached when no walk was needed. The angle set next is pi minus the direction of the
    // forward axis: an axis of x 0, z 1 gives pi, and x 1, z 0 gives half of pi.
    m_RangeWalk = 0;
    // The entry's forward axis faces the building.
    worker.SetAngle(float(kBuildHousePi - std::atan2(double(locator.m[2][0]), double(locator.m[2][2]))));
    SetCurrentJob(std::make_unique<CGdJobBuild>(*this));
}

bool CGdJobChainBuildHouse::IsWorkLeft() const {
    const CGdBuilding* building = FindBuilding();
    if (!building) return false;
    const CGdAspectBuildingBuild* construction = ConstructionOf(*building);
    // Repair is tested on its own because the construction aspect is deleted when the building is
    // completed.
    return (construction && construction->GetRemaining() > 0) || building->NeedsRepair();
}

// Applies the result of one finished build job. Repair comes first: while the building needs it,
// construction makes no progress.
void CGdJobChainBuildHouse::BuildStep() {
    CGdBuilding* building = FindBuilding();
    if (!building) return;
    CGdFigure& worker = GetOwner();
    CGdAspectAttributesBase* health = HealthOf(*building);
    if (building->NeedsRepair()) {
        if (health) {
            const float amount = float(double(kRepairPerLevel) * worker.GetLevel());
            health->ModifyCurrent(amount);
            // The repaired amount is turned into a percentage of the maximum. A level 5 worker
            // repairs 20 points; on a building with a maximum of 400 that is 5 per cent.
            AddHateForHelp(worker, *building, float(double(amount) * 100.0 / health->GetMaximum()));
        }
        building->NotifyBuildEvent();
        return;
    }
    CGdAspectBuildingBuild* construction = ConstructionOf(*building);
    if (!construction || construction->GetRemaining() == 0 || building->IsBuilt()) return;
    const bool fast = IsFastBuilding(building->GetType());
    // A job without length would build nothing and divide by zero below.
    uint32_t duration = uint32_t(IGdJobData::Get().JobDurationGet(CGdJob::JOB_BUILD));
    if (duration == 0) duration = 1;
    if (health) {
        const float top = float(double(building->GetRecord().GetHealth()) * building->GetLevel());
        // Integer division: a total of 1000 with a duration of 30 gives 33 steps, so a full health
        // of 660 grows by 20 per step. A total below one duration would give 0 steps, hence the
        // lower limit of 1.
        uint32_t steps = construction->GetTotal() / duration;
        if (steps == 0) steps = 1;
        float share = float(double(top) / steps);
        if (fast) share = float(double(share) * kFastFactor);
        const float current = health->GetCurrent();
        float grown = float(double(current) + share);
        // Only the fast types are cut off at the full health. With 600 of 660 reached and a share
        // of 91.7, the share becomes 60 and the new value 660.
        if (fast && top < grown) {
            share = float(double(top) - current);
            grown = top;
        }
        // Maximum and current value rise by the same share, so damage taken during construction
        // remains and is not healed by building.
        health->AddMaximum(share);
        health->SetCurrent(grown);
    }
    // The fraction is dropped: a duration of 30 becomes 137 for a fast building.
    const uint32_t progress = fast ? uint32_t(float(double(duration) * kFastFactor)) : duration;
    // May complete the building, which deletes the construction aspect.
    construction->Build(progress);
}

// Queues a collecting chain behind this one, and quietly does nothing for computer players, for
// buildings without a resource kind or when no such resource lies within kCollectRadius of the
// worker.
void CGdJobChainBuildHouse::StartCollecting() {
    CGdFigure& worker = GetOwner();
    const CGdPlayerBase* player = CGdPlayerBase::FindPlayer(worker.GetOwnerID());
    if (!player || player->GetType() == CGdPlayerBase::kComputerPlayerType) return;
    const CGdBuilding* building = FindBuilding();
    if (!building) return;
    const uint32_t kind = GetWorkResourceKind(building->GetType());
    if (kind == 0) return;
    const CMatVector3& at = worker.GetWorldPosition();
    const CGdObjectResource* resource = CGdFigureToolBox::FindResource(CMatVector2(at.x, at.z), kCollectRadius, kind);
    CGdJobManager* manager = GetJobManager();
    if (!resource || !manager) return;
    const CMatVector3& spot = resource->GetWorldPosition();
    manager->AppendJobChain(std::make_unique<CGdJobChainCollectResource>(worker, CMatVector2(spot.x, spot.z), kind));
}

void CGdJobChainBuildHouse::OnJobEnd(int reason) {
    // Stays 1 when the chain is stopped without a job. The type is read before the job is deleted,
    // because the choice below depends on it.
    int32_t ended = 1;
    if (const CGdJob* job = GetCurrentJob()) {
        ended = job->GetType();
        DeleteCurrentJob();
    }
    if (ended == CGdJob::JOB_GOTO) DeletePathFollower();
    // A normal end that comes after a stop request still counts as a stop.
    const bool normal = GetCancelJobChain() == 0 && reason == 1;
    if (!normal) {
        EndWork(2);
        return;
    }
    switch (ended) {
        case CGdJob::JOB_GOTO:
            // The building may have been completed, or have gone, during the walk.
            if (IsWorkLeft()) {
                ApproachOrBuild(true);
                return;
            }
            EndWork(1);
            return;
        case CGdJob::JOB_BUILD:
            // The effect is applied when the job ends, so a build job that is stopped early adds
            // nothing.
            BuildStep();
            if (IsWorkLeft()) {
                // The worker keeps its place and direction; no new approach is made between build
                // jobs.
                SetCurrentJob(std::make_unique<CGdJobBuild>(*this));
                return;
            }
            EndWork(1);
            return;
        default:
            // A job this chain does not know ended normally: waiting for another end would hold the worker.
            EndWork(1);
            return;
    }
}

uint32_t CGdJobChainBuildHouse::GetWorkResourceKind(uint16_t buildingType) {
    switch (buildingType) {
        case 115:
        case 133:
        case 149:
        case 166:
        case 193:
        case 206:
            return 1;
        case 116:
        case 134:
        case 150:
        case 194:
            return 4;
        case 118:
        case 136:
        case 152:
        case 195:
        case 208:
            return 5;
        default:
            return 0;
    }
}

// The amount is a percentage of the hate already held. An entity that hates the helped one by 50
// gets 2.5 more hate for the helper when the amount is 5. Entities without positive hate for the
// helped one are left as they are.
void CGdJobChainBuildHouse::AddHateForHelp(const CGdEntity& helper, const CGdEntity& helped, float amount) {
    const CGdEntityRef helpedRef = helped.GetRef();
    const CGdEntityRef helperRef = helper.GetRef();
    for (uint32_t category : {uint32_t(CGdEntity::CATEGORY_FIGURE), uint32_t(CGdEntity::CATEGORY_BUILDING)}) {
        CGdEntityIterator it(category);
        while (CGdEntity* entity = it.Next()) {
            if (!entity->IsAlive()) continue;
            auto* hate = static_cast<CGdAspectHate*>(entity->GetAspect(CGdAspect::TYPE_HATE));
            if (!hate) continue;
            const float held = hate->GetHate(helpedRef);
            if (held <= 0.0f) continue;
            hate->ChangeHate(helperRef, float(double(hate->GetHate(helperRef)) + double(held) * amount / 100.0));
        }
    }
}
