#include "GdJobChainCollectResource.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectNPCTag.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdCommands.h"
#include "GdEntityPositionList.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdJobsBasic.h"
#include "GdJobsGoto.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdObjectResource.h"
#include "GdPathFollowerBase.h"
#include "GdPathManager.h"
#include "GdQueries.h"
#include "GdPlayerBase.h"

namespace {
constexpr float kCollectNear = 5.0f;
constexpr float kSearchRadius = 20.0f;
constexpr float kCollectDeliveryLimit = 9999.0f;
constexpr float kWorkBaseRadius = 2.0f;
constexpr int32_t kRunToBuilding = 0;
constexpr int32_t kRunToResource = 1;
constexpr int32_t kCollectWalkMode = 2;

float CollectGroundDistance(const CMatVector3& a, float x, float z) {
    const float dx = a.x - x;
    const float dz = a.z - z;
    return std::sqrt(dx * dx + dz * dz);
}

void ReleaseAllCollectPositions(CGdEntityPositionList& list, uint32_t figureId) {
    while (list.ReleaseByKey(figureId)) {
    }
}

// A computer player's clan is known by the player's name.
std::string ClanName(const CGdPlayerBase& player) {
    const auto* tag = static_cast<const CGdAspectNPCTag*>(player.GetAspect(CGdAspect::TYPE_NPC_TAG));
    return tag ? tag->GetNPCTag() : std::string();
}
}  // namespace

CGdJobChainCollectResource::CGdJobChainCollectResource(CGdFigure& worker, const CMatVector2& point,
                                                       uint32_t resource)
    : CGdJobChain(CHAIN_COLLECT_RESOURCE, worker), m_WorkBase(point), m_Resource(resource) {
    CMatVector2 free;
    if (CGdPathManager::HasInstance() &&
        CGdCommands::FindFreePosition(point, nullptr, CMatVector2(0.0f, kWorkBaseRadius), 1, 0.0f, 0, free, false)) {
        m_WorkBase = free;
    }
}

CGdJobChainCollectResource::CGdJobChainCollectResource(CGdFigure& worker, CBaseStreamInput& in, int fileKind,
                                                       CGdListenerLoadSaveLoad* links)
    : CGdJobChain(CHAIN_COLLECT_RESOURCE, worker, in, fileKind, links) {
    if (fileKind != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error("CGdJobChainCollectResource::CGdJobChainCollectResource: save file: wrong version!");
    }
    uint8_t resource = 0;
    in >> m_WorkBase.x >> m_WorkBase.y;
    m_Target.Load(in);
    in >> resource >> m_BuildingDeliverPosition >> m_RangeWalk;
    m_Resource = resource;
    if (links) {
        links->LoadSinkInfo(static_cast<CGdBuildingListener*>(this), "CGdJobChainCollectResource::Load/Building");
        links->LoadSinkInfo(static_cast<CGdObjectResourceListener*>(this),
                            "CGdJobChainCollectResource::Load/ObjectResource");
    }
}

CGdJobChainCollectResource::~CGdJobChainCollectResource() {
    // A chain deleted without an end (its figure goes) must leave no listener or reservation behind.
    if (CGdIdAdministration::GetInstancePointer()) ClearTarget();
    GetOwner().NotifyCollectEnded();
}

// --- record ---

void CGdJobChainCollectResource::Save(CBaseStreamOutput& out, int fileKind, CGdListenerLoadSaveSave* links) const {
    CGdJobChain::Save(out, fileKind, links);
    if (fileKind != 2) return;
    out << kVersion << m_WorkBase.x << m_WorkBase.y;
    m_Target.Save(out);
    out << uint8_t(m_Resource) << m_BuildingDeliverPosition << m_RangeWalk;
    if (links) {
        links->SaveSinkInfo(static_cast<const CGdBuildingListener*>(this), "CGdJobChainCollectResource::Save/Building");
        links->SaveSinkInfo(static_cast<const CGdObjectResourceListener*>(this),
                            "CGdJobChainCollectResource::Save/ObjectResource");
    }
}

void CGdJobChainCollectResource::Crc(CBaseStreamOutput& checksum) const {
    CGdJobChain::Crc(checksum);
    checksum << m_WorkBase.x << m_WorkBase.y;
    m_Target.Crc(checksum);
    checksum << m_Resource << m_BuildingDeliverPosition << m_RangeWalk;
}

void CGdJobChainCollectResource::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdJobChainCollectResource #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdJobChain::DebugDump(out);
    out << "WorkBase: " << m_WorkBase.x << ", " << m_WorkBase.y << "\n";
    m_Target.DebugDump(out);
    out << "Resource: " << m_Resource << "\n";
    out << "BuildingDeliverPosition: " << unsigned(m_BuildingDeliverPosition) << "\n";
    out << "RangeWalk: " << m_RangeWalk << "\n";
    out << "# \\CGdJobChainCollectResource #\n";
}

// --- running ---

void CGdJobChainCollectResource::Start(CGdJobManager& manager) {
    CGdJobChain::Start(manager);
    GetOwner().NotifyCollectStarted(m_Resource);
    ContinueWork(false);
}

void CGdJobChainCollectResource::Interrupt() {
    CGdJobChain::Interrupt();
    Stop();
}

void CGdJobChainCollectResource::Resume() {
    CGdJobChain::Resume();
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (ids && ids->GetState() == CGdIdAdministration::STATE_READY) {
        ContinueWork(false);
        return;
    }
    Finish(3);
}

void CGdJobChainCollectResource::OnDestruction(CGdBuilding*, uint32_t) {
    ClearTarget();
    DeleteCurrentJob();
    DeletePathFollower();
    ContinueWork(false);
}

void CGdJobChainCollectResource::OnBuildingDestroyed(CGdBuilding*) {
    Stop();
}

void CGdJobChainCollectResource::OnResourceDestroyed(CGdObjectResource*) {
    Stop();
}

void CGdJobChainCollectResource::Pause() {
    SetCurrentJob(std::make_unique<CGdJobPauseWork>(*this));
}

void CGdJobChainCollectResource::ClearTarget() {
    const uint32_t id = GetOwner().GetID();
    CGdEntity* entity = m_Target.Ref.IsValid() ? m_Target.Ref.GetEntity() : nullptr;
    if (auto* building = dynamic_cast<CGdBuilding*>(entity)) {
        building->RemoveListener(static_cast<CGdBuildingListener*>(this));
        if (m_BuildingDeliverPosition != kNoPosition) {
            CGdEntityPositionList& list = building->GetPositionList();
            list.DecIncomingSelf(m_BuildingDeliverPosition);
            ReleaseAllCollectPositions(list, id);
        }
    } else if (auto* resource = dynamic_cast<CGdObjectResource*>(entity)) {
        resource->RemoveListener(static_cast<CGdObjectResourceListener*>(this));
        resource->DecIncoming();
        if (resource->HasWorker(id)) resource->RemoveWorker(id);
    }
    if (m_Target.Ref.Category == CGdEntity::CATEGORY_BUILDING) m_BuildingDeliverPosition = kNoPosition;
    m_Target = CGdTarget();
}

int CGdJobChainCollectResource::SearchResource(bool afterWalk) {
    if (m_Target.Ref.Category == CGdEntity::CATEGORY_RESOURCE_OBJECT) ClearTarget();
    CGdObjectResource* resource = CGdFigureToolBox::FindResource(m_WorkBase, kSearchRadius, m_Resource);
    if (!resource) return NONE;
    CGdFigure& worker = GetOwner();
    resource->FillTarget(m_Target);
    const CMatVector3& at = resource->GetWorldPosition();
    m_WorkBase = CMatVector2(at.x, at.z);
    resource->IncIncoming();

    int result = IN_PLACE;
    if (CollectGroundDistance(worker.GetWorldPosition(), at.x, at.z) > kCollectNear) {
        const float range[2] = {0.0f, kCollectNear};
        if (CreatePathFollower(m_Target, range, CGdPathFollowerBase::GOTO_RANGE_RESOURCE)) {
            SetCurrentJob(std::make_unique<CGdJobGoto>(*this, kRunToResource, kCollectWalkMode));
            result = WALKING;
        }
        m_RangeWalk = 1;
    } else {
        if (!resource->GetWorkers().empty()) {
            result = BUSY;
        } else {
            resource->AddWorker(worker.GetID());
            const float onto[2] = {0.0f, 0.0f};
            if ((m_RangeWalk == 1 || !afterWalk) &&
                CreatePathFollower(m_Target, onto, CGdPathFollowerBase::GOTO_RANGE_RESOURCE)) {
                SetCurrentJob(std::make_unique<CGdJobGoto>(*this, kRunToResource, kCollectWalkMode));
                result = WALKING;
            }
        }
        m_RangeWalk = 0;
    }
    resource->AddListener(static_cast<CGdObjectResourceListener*>(this), "CGdJobChainCollectResource::SearchResource");
    return result;
}

int CGdJobChainCollectResource::SearchDeliverTarget(bool afterWalk) {
    if (m_Target.Ref.Category == CGdEntity::CATEGORY_BUILDING) ClearTarget();
    CGdFigure& worker = GetOwner();
    const CMatVector3& from = worker.GetWorldPosition();
    CGdBuilding* building = CGdBuildingFootprint::FindNearestDeliveryBuilding(
        from.x, from.z, m_Resource, worker.GetOwnerID(), kCollectDeliveryLimit);
    if (!building) return NONE;
    const uint8_t kind = worker.GetRadiusType();
    CGdEntityPositionList& list = building->GetPositionList();
    const uint8_t index = list.FindPositionFor(worker, false, false).second;
    if (index == kNoPosition || IsZeroVector3(list.GetPosition(index).GetLocatorOfKind(kind).t)) return BUSY;
    m_BuildingDeliverPosition = index;
    building->FillTarget(m_Target);
    list.IncIncomingSelf(index);
    building->AddListener(static_cast<CGdBuildingListener*>(this), "CGdJobChainCollectResource::SearchDeliverTarget");

    CMatVector3 at = list.GetPosition(index).GetLocatorOfKind(kind).t;
    if (CollectGroundDistance(from, at.x, at.z) > kCollectNear) {
        const float range[2] = {0.0f, kCollectNear};
        m_RangeWalk = 1;
        if (CreatePathFollower(CGdTarget(CMatVector2(at.x, at.z)), range, CGdPathFollowerBase::GOTO_RANGE_OTHER)) {
            SetCurrentJob(std::make_unique<CGdJobGoto>(*this, kRunToBuilding, kCollectWalkMode));
            return WALKING;
        }
        return IN_PLACE;
    }
    const uint32_t occupant = list.GetPosition(index).Entity;
    if (occupant != 0 && occupant != worker.GetID()) {
        list.DecIncomingSelf(m_BuildingDeliverPosition);
        m_BuildingDeliverPosition = list.FindPositionFor(worker, true, true).second;
        if (m_BuildingDeliverPosition != kNoPosition) list.IncIncomingSelf(m_BuildingDeliverPosition);
    }
    if (m_BuildingDeliverPosition == kNoPosition ||
        IsZeroVector3(list.GetPosition(m_BuildingDeliverPosition).GetLocatorOfKind(kind).t)) {
        m_RangeWalk = 0;
        return BUSY;
    }
    at = list.GetPosition(m_BuildingDeliverPosition).GetLocatorOfKind(kind).t;
    list.ReservePosition(m_BuildingDeliverPosition, worker);
    const float onto[2] = {0.0f, 0.0f};
    if ((m_RangeWalk == 1 || !afterWalk) &&
        CreatePathFollower(CGdTarget(CMatVector2(at.x, at.z)), onto, CGdPathFollowerBase::GOTO)) {
        SetCurrentJob(std::make_unique<CGdJobGoto>(*this, kRunToBuilding, kCollectWalkMode));
        m_RangeWalk = 0;
        return WALKING;
    }
    m_RangeWalk = 0;
    return IN_PLACE;
}

void CGdJobChainCollectResource::Deliver() {
    CGdFigure& worker = GetOwner();
    uint32_t amount = kLoad;
    if (CGdPlayerBase* player = CGdPlayerBase::FindPlayer(worker.GetOwnerID())) {
        amount = player->ApplyGoodBonus(m_Resource, kLoad);
        if (player->GetType() == CGdPlayerBase::kComputerPlayerType) {
            // A missing parameter (-1) counts as above the limit, as 0 does: a full delivery.
            uint32_t share = uint32_t(IGdAiDataStore::Get().GetClanParameter(ClanName(*player), kDeliveryParameter));
            if (share == 0 || share > 2000) share = 100;
            amount = uint16_t(amount * share / 100);
        }
        player->AddGood(m_Resource, amount);
    }
    if (auto* building = dynamic_cast<CGdBuilding*>(m_Target.Ref.IsValid() ? m_Target.Ref.GetEntity() : nullptr)) {
        building->NotifyDelivery(m_Resource, amount, worker.GetID());
    }
    ClearTarget();
    worker.SetGood(0);
    ContinueWork(false);
}

void CGdJobChainCollectResource::ContinueWork(bool afterWalk) {
    CGdFigure& worker = GetOwner();
    if (worker.GetGood() != 0) {
        switch (SearchDeliverTarget(afterWalk)) {
            case IN_PLACE:
                Deliver();
                return;
            case BUSY:
                Pause();
                return;
            case NONE:
                worker.SetGood(0);
                Finish(1);
                return;
            default:
                return;
        }
    }
    switch (SearchResource(afterWalk)) {
        case IN_PLACE:
            worker.LookAt(m_Target.GetPosition(true));
            SetCurrentJob(std::make_unique<CGdJobCollectResource>(*this, m_Target, uint8_t(m_Resource)));
            return;
        case BUSY:
            Pause();
            return;
        case NONE:
            Finish(1);
            return;
        default:
            return;
    }
}

void CGdJobChainCollectResource::OnJobEnd(int reason) {
    int32_t ended = 1;
    if (const CGdJob* job = GetCurrentJob()) {
        ended = job->GetType();
        DeleteCurrentJob();
    }
    if (ended == CGdJob::JOB_GOTO) DeletePathFollower();
    if (GetCancelJobChain() == 0 && reason == 1) {
        CGdFigure& worker = GetOwner();
        switch (ended) {
            case CGdJob::JOB_GOTO:
                ContinueWork(true);
                return;
            case CGdJob::JOB_COLLECT_RESOURCE: {
                worker.SetGood(m_Resource);
                auto* resource =
                    dynamic_cast<CGdObjectResource*>(m_Target.Ref.IsValid() ? m_Target.Ref.GetEntity() : nullptr);
                if (resource) resource->TakeAmount(kLoad);
                const CMatVector3& at = worker.GetWorldPosition();
                m_WorkBase = CMatVector2(at.x, at.z);
                ClearTarget();
                if (resource && resource->GetResourceAmountCurrent() == 0) delete resource;
                ContinueWork(false);
                return;
            }
            case CGdJob::JOB_PAUSE_WORK:
                ContinueWork(false);
                return;
            default:
                return;
        }
    }
    ClearTarget();
    if (!IsFlagSet(FLAG_INTERRUPTED)) GetOwner().SetGood(0);
    // A walk that could not reach its goal is tried again after a pause.
    if (reason == 3 || reason == 4) {
        Pause();
        return;
    }
    Finish(2);
}
