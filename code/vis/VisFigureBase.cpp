#include "VisFigureBase.h"

#include <algorithm>
#include <cmath>

#include "BaseAssert.h"
#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectDialog.h"
#include "GdAspectMerchant.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdPlayer.h"
#include "GdTeamManager.h"
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "IDrwScene.h"
#include "LogTriggerBase.h"
#include "LogTypeBase.h"
#include "MtlDiffuseSpecularMaskedColorRuntimeData.h"
#include "ResMain.h"
#include "SceDAQ.h"
#include "TrnFogOfWar.h"
#include "VisOcean.h"
#include "VisBuilding.h"
#include "VisFxNode.h"
#include "VisHealthBar.h"
#include "VisManager.h"
#include "VisTime.h"

namespace {

constexpr std::uint32_t kFigureNodeList = 0;  // the draw nodes' list of the spatial tree
constexpr std::uint32_t kFlagFlying = 0x1;
constexpr std::uint32_t kFlagsCannotMove = 0x10 | 0x200;
constexpr float kCellSize = 1.4f;

// The titans' melee effect: the second in whole seconds at which the current melee began, and whether a
// melee start may take a new time (shared by all figures).
double g_TitanMeleeStart = 0.0;
bool g_TitanMeleeFresh = true;

CVisMain* FigureRoot() {
    const CVisManager* manager = CVisManager::GetInstance();
    return manager ? manager->GetRoot() : nullptr;
}

const CGdPlayer* FigureLocalPlayer() {
    const CVisMain* root = FigureRoot();
    return root ? root->GetLocalPlayer() : nullptr;
}

// The team relation from the local player (team 0 without one) to the figure's team.
int FigureRelationToLocal(const CGdFigure& figure) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (!ids) return 0;
    const CGdPlayer* local = FigureLocalPlayer();
    return ids->GetTeamManager().GetRelation(local ? local->GetTeam() : 0, figure.GetTeam());
}

// Every model below the node (bodies, parts, weapons, also those of a carried figure) takes the colour;
// overlays and effects keep their own.
void FigureColourMeshes(CDrwNode& node, CDspMaterialDynamicData* colour) {
    for (CDrwNode* child : node.GetChildren()) {
        if (dynamic_cast<CDrwMeshFileNode*>(child) || dynamic_cast<CDrwAnimatedMeshFileNodeBase*>(child))
            child->SetDynamicData(colour);
        FigureColourMeshes(*child, colour);
    }
}

}  // namespace

// ---- SVisQuaternion ----

SVisQuaternion SVisQuaternion::FromMatrix(const CMatMatrix43& matrix) {
    const float(&m)[3][3] = matrix.m;
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    const float s = std::cbrt(std::max(0.0f, det));
    SVisQuaternion q;
    q.w = std::sqrt(std::max(0.0f, s + m[0][0] + m[1][1] + m[2][2])) * 0.5f;
    q.x = std::copysign(std::sqrt(std::max(0.0f, s + m[0][0] - m[1][1] - m[2][2])) * 0.5f, m[2][1] - m[1][2]);
    q.y = std::copysign(std::sqrt(std::max(0.0f, s - m[0][0] + m[1][1] - m[2][2])) * 0.5f, m[0][2] - m[2][0]);
    q.z = std::copysign(std::sqrt(std::max(0.0f, s - m[0][0] - m[1][1] + m[2][2])) * 0.5f, m[1][0] - m[0][1]);
    return q;
}

CMatMatrix43 SVisQuaternion::ToMatrix(float scale, const CMatVector3& translation) const {
    const float k = std::sqrt(scale);
    const float qw = w * k, qx = x * k, qy = y * k, qz = z * k;
    const float n = qw * qw + qx * qx + qy * qy + qz * qz;
    CMatMatrix43 out;
    out.m[0][0] = n - 2.0f * (qy * qy + qz * qz);
    out.m[0][1] = 2.0f * (qx * qy - qw * qz);
    out.m[0][2] = 2.0f * (qx * qz + qw * qy);
    out.m[1][0] = 2.0f * (qx * qy + qw * qz);
    out.m[1][1] = n - 2.0f * (qx * qx + qz * qz);
    out.m[1][2] = 2.0f * (qy * qz - qw * qx);
    out.m[2][0] = 2.0f * (qx * qz - qw * qy);
    out.m[2][1] = 2.0f * (qy * qz + qw * qx);
    out.m[2][2] = n - 2.0f * (qx * qx + qy * qy);
    out.t = translation;
    return out;
}

SVisQuaternion SVisQuaternion::Slerp(const SVisQuaternion& from, const SVisQuaternion& to, float f) {
    const float c = from.Dot(to);
    const float s = std::clamp(std::sqrt(std::max(0.0f, 1.0f - c * c)), 0.0f, 1.0f);
    float wTo, wFrom;
    if (c >= 0.9998f) {
        // sin(fθ)/sin θ and its partner as series: no division by a vanishing sine.
        wTo = f + s * s * (f - f * f * f) / 6.0f;
        wFrom = 1.0f - c * wTo - s * s * f * f / 2.0f;
    } else {
        const float theta = std::atan2(s, c);
        wTo = std::sin(f * theta) / s;
        wFrom = std::cos(f * theta) - c * wTo;
    }
    return {wFrom * from.w + wTo * to.w, wFrom * from.x + wTo * to.x, wFrom * from.y + wTo * to.y,
            wFrom * from.z + wTo * to.z};
}

// ---- CVisFigureBase ----

std::uint32_t& CVisFigureBase::MountChangedFlag() {
    static std::uint32_t flag = 0;
    return flag;
}

CVisFigureBase::CVisFigureBase(IDrwScene* scene, CGdFigure* figure)
    : CVisNotificationNode(scene, figure), m_Figure(figure) {
    m_Scale = figure ? figure->GetScaling() : 1.0f;
    m_Animation = std::make_unique<CVisAnimationSystem>(this, 10);
    RegisterListeners();
    if (!figure) return;

    const CGdPlayer* local = FigureLocalPlayer();
    // The manager's records are only read when drawn.
    m_PlayerColor = const_cast<CMtlDiffuseSpecularMaskedColorRuntimeData*>(VisEntityTeamColour(*figure, local, true));
    m_CurrentJob = RunningJob(&m_JobType);

    if (local && figure->GetOwnerID() != local->GetID()) {
        const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
        const bool teamKnown = ids && !ids->GetTeamManager().GetTeamName(local->GetTeam()).empty();
        if (!teamKnown || figure->GetTeam() != local->GetTeam())
            SetFlags(GetFlags() | FlagHideInFog | FlagTrueVisibility);
    }
}

CVisFigureBase::~CVisFigureBase() {
    UnregisterListeners();
    if (IDrwScene* scene = GetScene(); m_InTree && scene && scene->GetDAQ().FindCellIndex(this) >= 0)
        scene->GetDAQ().DeleteElement(this, kFigureNodeList);
    m_WeaponNodes.clear();
    // Meshes and a health bar follow the animation system's skeleton instances: they go first.
    if (SVisNodeOverlays* overlays = GetOverlays()) overlays->DeleteAll();
    while (!GetChildren().empty()) {
        CDrwNode* child = GetChildren().back();
        child->SetLink(nullptr);
        delete child;
    }
    m_Animation.reset();
}

void CVisFigureBase::RegisterListeners() {
    if (m_Listening || !m_Figure) return;
    m_Figure->AddListener(static_cast<CGdFigureListener*>(this), kListenerName);
    m_Listening = true;
}

void CVisFigureBase::UnregisterListeners() {
    if (!m_Listening || !m_Figure) return;
    m_Figure->RemoveListener(static_cast<CGdFigureListener*>(this));
    m_Listening = false;
}

CSkSkeletonInstance* CVisFigureBase::GetSkeleton() const {
    return m_Animation ? m_Animation->GetSkeletonInstance() : nullptr;
}

CSkSkeletonInstance* CVisFigureBase::GetSecondSkeleton() const {
    return m_Animation ? m_Animation->GetSecondSkeletonInstance() : nullptr;
}

const CVisAnimationSet* CVisFigureBase::GetAttachmentTable() const {
    return m_Animation ? m_Animation->GetAnimationSet() : nullptr;
}

void CVisFigureBase::SetPlayerColor(CDspMaterialDynamicData* colour) {
    m_PlayerColor = colour;
    FigureColourMeshes(*this, colour);
}

const CResUnitBase* CVisFigureBase::GetUnitRecord(const CGdFigure& figure) {
    const CResMain& db = CResMain::GetInstance();
    const std::uint32_t number = figure.GetUnitID().GetNumber();
    switch (figure.GetUnitID().GetKind()) {
        case 1: return &db.UnitGetNPC(number);
        case 2: return &db.UnitGetRTS(number);
        case 3: return &db.UnitGetHero(number);
        case 4: return &db.UnitGetAvatar(number);
        default: return nullptr;
    }
}

int CVisFigureBase::GetFigureTask() const { return m_Figure ? static_cast<int>(m_Figure->GetTask()) : 0; }

int CVisFigureBase::GetUnitCategory() const {
    return m_Figure ? static_cast<int>(m_Figure->GetUnitID().GetKind()) : 0;
}

std::uint32_t CVisFigureBase::CurrentStep() const {
    const CVisMain* root = FigureRoot();
    CLogTypeBase* logic = root ? root->GetLogType() : nullptr;
    if (!logic) {
        AssertFailedMsg(".\\VisFigureBase.cpp", 308, "", "Log type base pointer is NULL");
        return 0;
    }
    CLogTriggerBase* trigger = logic->GetTrigger();
    return trigger ? trigger->GetCurrentStep() : 0;
}

CGdJob* CVisFigureBase::RunningJob(std::int32_t* type) const {
    if (type) *type = 0;
    if (!m_Figure) return nullptr;
    CGdJobManager& jobs = m_Figure->GetJobManager();
    CGdJobManager::SCurrentJob current;
    if (type && jobs.GetCurrentJob(current) && current.HasJob) *type = static_cast<std::int32_t>(current.JobType);
    CGdJobChain* chain = jobs.GetCurrentJobChain();
    return chain ? chain->GetCurrentJob() : nullptr;
}

void CVisFigureBase::PlaceNode(const SVisQuaternion& orientation, const CMatVector3& position) {
    SetTransform(orientation.ToMatrix(m_Scale, position));
    IDrwScene* scene = GetScene();
    if (!scene) return;
    if (m_InTree)
        scene->GetDAQ().MoveElement(this, kFigureNodeList, GetTreeBox());
    else
        scene->GetDAQ().AddElement(this, kFigureNodeList, GetTreeBox());
    m_InTree = true;
}

void CVisFigureBase::CatchUp(std::uint32_t step) {
    if (step <= m_LastStep) return;
    m_PreviousPosition = m_TargetPosition;
    m_PreviousOrientation = m_TargetOrientation;
    m_LastStep = step;
}

void CVisFigureBase::TakeOrientation() {
    m_TargetOrientation = SVisQuaternion::FromMatrix(m_Figure->GetTransform());
    if (m_PreviousOrientation.Dot(m_TargetOrientation) < 0.0f) m_PreviousOrientation = -m_PreviousOrientation;
}

void CVisFigureBase::OnTransformChanged() {
    if (!m_Figure) return;
    const std::uint32_t step = CurrentStep();
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (ids && ids->GetState() == CGdIdAdministration::STATE_EDITOR) {
        m_PreviousPosition = m_TargetPosition = m_Figure->GetVisPosition();
        m_PreviousOrientation = m_TargetOrientation = SVisQuaternion::FromMatrix(m_Figure->GetTransform());
        m_LastStep = step;
        PlaceNode(m_PreviousOrientation, m_PreviousPosition);
        return;
    }
    CatchUp(step);
    m_TargetPosition = m_Figure->GetVisPosition();
    TakeOrientation();

    const CMatVector3 d = m_TargetPosition - m_PreviousPosition;
    const float halfAngle = std::acos(std::clamp(m_TargetOrientation.Dot(m_PreviousOrientation), -1.0f, 1.0f));
    if (d.x * d.x + d.y * d.y + d.z * d.z > kJumpDistanceSquared || halfAngle > kJumpHalfAngle) {
        m_PreviousPosition = m_TargetPosition;
        m_PreviousOrientation = m_TargetOrientation;
    }
    const CMatVector3 moved = m_TargetPosition - m_PreviousPosition;
    m_Speed = std::sqrt(moved.x * moved.x + moved.z * moved.z) * 10.0f;

    if (MountChangedFlag())
        MountChangedFlag() = 0;
    else
        PlaceNode(m_PreviousOrientation, m_PreviousPosition);

    std::int32_t type = 0;
    RunningJob(&type);
    if (type == CGdJob::JOB_GOTO && !(m_Figure->GetFigureFlags() & kFlagFlying)) {
        if (m_State == 1 && m_Animation->SwitchWalkToRun(m_Speed, m_Travelled, m_WeaponKind, m_Stance))
            m_State = 2;
        else if (m_State == 2 && m_Animation->SwitchRunToWalk(m_Speed, m_Travelled, m_WeaponKind, m_Stance))
            m_State = 1;
    }
}

void CVisFigureBase::OnVisPositionChanged(CGdEntityPositioned*, const CMatVector3&) { OnTransformChanged(); }

void CVisFigureBase::OnRotationChanged(CGdEntityPositioned*, const CMatEulerAngles&) {
    if (!m_Figure) return;
    CatchUp(CurrentStep());
    TakeOrientation();
}

bool CVisFigureBase::Update(CDspView& view) {
    CVisTime* clock = CVisTime::GetInstance();
    if (!clock || !m_Figure) return true;
    const double now = clock->GetSeconds();
    if (g_TitanMeleeFresh && m_State == 8) g_TitanMeleeStart = std::trunc(now);
    const std::uint64_t frame = clock->GetFrameCount();
    if (GetLastUpdateFrame() == frame) return true;
    const bool missedFrame = GetLastUpdateFrame() + 1 != frame;

    const std::uint32_t unit = m_Figure->GetUnitID().GetNumber();
    if ((unit == kTitanUnit || m_Figure->IsUnitInList()) && m_State == 8) {
        if (now >= g_TitanMeleeStart + 0.9) {
            // The figure is source and target, so that the effect shows on it.
            CVisFXNode::CreateLink(this, this, kTitanMeleeEffect, 0.0f);
            CVisCameraShake::Start(1.5);
            m_State = 0;
            g_TitanMeleeFresh = true;
        } else {
            g_TitanMeleeFresh = false;
        }
    }

    CatchUp(CurrentStep());
    const float f = clock->GetStepFraction();
    const CMatVector3 position = m_PreviousPosition * (1.0f - f) + m_TargetPosition * f;
    const SVisQuaternion orientation = SVisQuaternion::Slerp(m_PreviousOrientation, m_TargetOrientation, f);
    const float frameTime = clock->GetLastDelta();
    m_Travelled += frameTime * m_Speed;

    const std::uint32_t flags = m_Figure->GetFigureFlags();
    if ((m_State == 14 || m_State == 1 || m_State == 2 || missedFrame) && (flags & kFlagsCannotMove) &&
        !(flags & kFlagFlying) && m_State != 12 && m_State != 13) {
        m_HeldIdle = true;
        PlayJobAnimation(m_State, 0);
    } else if ((m_State == 0 || m_State == 23) && m_HeldIdle && !(flags & kFlagsCannotMove)) {
        std::int32_t type = 0;
        RunningJob(&type);
        if (type == CGdJob::JOB_GOTO) {
            PlayJobAnimation(m_State, CGdJob::JOB_GOTO);
            m_HeldIdle = false;
        }
    }

    PlaceNode(orientation, position);
    m_Animation->Update(position, m_Travelled, true);

    // The near-camera fade and the fog test (TestFogged); an invisible figure keeps its own opacity.
    const float opacity = GetOpacity();
    CVisNotificationNode::Update(view);
    if (m_Invisible) SetOpacity(opacity);

    if (SVisNodeOverlays* overlays = GetOverlays(); overlays && overlays->healthBar) {
        if (const auto* health =
                dynamic_cast<const CGdAspectAttributesBase*>(m_Figure->GetAspect(CGdAspect::TYPE_HEALTH)))
            overlays->healthBar->SetFill(HealthFill(health->GetCurrent(), health->GetMaximum()));
    }

    UpdateSplash(frameTime);
    SetLastUpdateFrame(frame);
    return true;
}

bool CVisFigureBase::TestFogged(const CMatVector3&) const {
    if (!(GetFlags() & FlagHideInFog)) return false;
    const CVisMain* root = FigureRoot();
    const CTrnFogOfWar* fog = root ? root->GetTerrainFogOfWar() : nullptr;
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = ids ? ids->GetWorld() : nullptr;
    if (!fog || !world) return false;
    const CGeoHeightField& heights = world->GetHeightField();
    return !IsTexelShown(*fog, heights.GetInvCellSizeX(), heights.GetInvCellSizeZ(), GetWorldTransform().t);
}

bool CVisFigureBase::IsTexelShown(const CTrnFogOfWar& fog, float scaleX, float scaleZ, const CMatVector3& point) {
    const float x = std::clamp(point.x * scaleX, 0.0f, static_cast<float>(fog.GetWidth()));
    const float z = std::clamp(point.z * scaleZ, 0.0f, static_cast<float>(fog.GetHeight()));
    const std::size_t i = static_cast<std::size_t>(fog.GetWidth()) * static_cast<std::size_t>(z) +
                          static_cast<std::size_t>(x);
    const std::uint8_t third = i < fog.GetTexels().size() ? fog.GetTexels()[i].current : 0;
    return (third & 0x80) != 0;
}

float CVisFigureBase::HealthFill(float current, float maximum) {
    if (maximum == 0.0f) return 0.0f;
    return std::trunc(current * 100.0f / maximum + 0.5f) * 0.01f;
}

float CVisFigureBase::WaterLevelUnder(const CMatVector3& position, bool& found) const {
    found = false;
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = ids ? ids->GetWorld() : nullptr;
    if (!world) return 0.0f;
    const auto cx = static_cast<std::int64_t>(position.x / kCellSize);
    const auto cz = static_cast<std::int64_t>(position.z / kCellSize);
    const CGdByteGrid& flags = world->GetWorldFlags();
    if (cx >= 0 && cz >= 0 && cx < flags.GetWidth() && cz < flags.GetHeight() &&
        (flags.Get(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cz)) & CGdWorld::FLAG_WATER)) {
        const CGdWaterRegistry& waters = world->GetWaterRegistry();
        const auto* water = dynamic_cast<const CGdWater*>(waters.GetWater(waters.GetCell(cx, cz)));
        if (!water) return 0.0f;
        found = true;
        return water->GetSurfaceLevel();
    }
    // Outside the water areas the ocean wets the blocks of 4 × 4 cells its last build found wet.
    const CVisMain* root = FigureRoot();
    const CVisOcean* ocean = root ? root->GetOcean() : nullptr;
    if (!ocean || cx < 0 || cz < 0 ||
        !ocean->IsBlockWet(static_cast<std::uint32_t>(cx / 4), static_cast<std::uint32_t>(cz / 4)))
        return 0.0f;
    found = true;
    return root->GetOceanLevel();
}

void CVisFigureBase::UpdateSplash(float frameTime) {
    if (m_SplashTimer > 0.0f) {
        m_SplashTimer -= frameTime;
        return;
    }
    if (m_State != 1 && m_State != 2) return;
    bool found = false;
    const float level = WaterLevelUnder(m_PreviousPosition, found);
    if (!found || !(m_Figure->GetVisPosition().y < level)) return;
    const CVisMain* root = FigureRoot();
    auto* splash = new CVisPositionedFXNode(GetScene(), root ? root->GetSplashFile() : CVisMain::kSplashFile,
                                            CGeoAABox(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1)),
                                            GetWorldTransform().t, 0.0f, true);
    if (CFxNodeMaster* effect = splash->GetEffect()) effect->GetOwnContext().size = 0.5f;
    m_SplashTimer += root ? root->GetSplashInterval() : kSplashInterval;
}

std::unique_ptr<CVisHealthBar> CVisFigureBase::CreateHealthBar() {
    if (!m_Figure || !m_Figure->IsAlive()) return nullptr;
    float fill = 0.0f;
    if (const auto* health = dynamic_cast<const CGdAspectAttributesBase*>(m_Figure->GetAspect(CGdAspect::TYPE_HEALTH)))
        fill = HealthFill(health->GetCurrent(), health->GetMaximum());
    const CMatVector3 anchor = GetNotificationOffset();
    if (!m_HealthBarJoint.empty() && GetSkeleton())
        return std::make_unique<CVisHealthBar>(*this, GetSkeleton(), m_HealthBarJoint, fill, anchor.x, anchor.y,
                                               anchor.z);
    return std::make_unique<CVisHealthBar>(*this, fill, anchor.x, anchor.y, anchor.z);
}

void CVisFigureBase::SnapToEntity() {
    if (!m_Figure) return;
    const CMatMatrix43 transform = m_Figure->GetTransform();
    const SVisQuaternion orientation = SVisQuaternion::FromMatrix(transform);
    PlaceNode(orientation, m_Figure->GetVisPosition());
    m_PreviousPosition = m_TargetPosition = GetWorldTransform().t;
    m_PreviousOrientation = m_TargetOrientation = orientation;
}

void CVisFigureBase::ResetToEntity() {
    if (!m_Figure) return;
    m_PreviousPosition = m_TargetPosition = m_Figure->GetVisPosition();
    PlaceNode(m_PreviousOrientation, m_PreviousPosition);
    std::int32_t type = 0;
    m_CurrentJob = RunningJob(&type);
    if (m_CurrentJob) {
        PlayJobAnimation(m_State, type);
        return;
    }
    const CVisManager* manager = CVisManager::GetInstance();
    m_Animation->PlayLoop(m_WeaponKind, m_Stance, 0, manager ? manager->GetCrossFadeDuration(m_State, 0) : 0.0f,
                          false, false);
    m_Animation->Update(m_PreviousPosition, m_Travelled, true);
    m_State = 0;
}

void CVisFigureBase::SyncWithEntity() {
    std::int32_t type = 0;
    m_CurrentJob = RunningJob(&type);
    PlayJobAnimation(m_State, type);
}

void CVisFigureBase::PlayJobAnimation(std::int32_t state, std::int32_t jobType) {
    // Until the choice of animations by job exists every job shows the idle loop.
    const CVisManager* manager = CVisManager::GetInstance();
    m_JobType = jobType;
    m_Animation->PlayLoop(m_WeaponKind, m_Stance, 0, manager ? manager->GetCrossFadeDuration(state, 0) : 0.0f,
                          false, true);
    m_State = 0;
}

std::int32_t CVisFigureBase::ChooseGotoState() { return 1; }

std::int32_t CVisFigureBase::ChooseIdleState() { return 0; }

std::int32_t CVisFigureBase::ChooseMeleeState() { return 8; }

void CVisFigureBase::PlayOneTimeAnimation(const std::string&, std::uint32_t) {}

void CVisFigureBase::Freeze() { m_Animation->SetFrozen(true); }

void CVisFigureBase::HideWeaponNodes() {
    for (CDrwNode* node : m_WeaponNodes) node->SetFlags(node->GetFlags() & ~FlagVisible);
}

void CVisFigureBase::ShowWeaponNodes() {
    for (CDrwNode* node : m_WeaponNodes) node->SetFlags(node->GetFlags() | FlagVisible);
}

void CVisFigureBase::SetWeaponsHidden(bool hidden) {
    m_WeaponsHidden = hidden;
    if (hidden) {
        m_SavedWeaponKind = m_WeaponKind;
        m_WeaponKind = 6;
        HideWeaponNodes();
    } else {
        m_WeaponKind = m_SavedWeaponKind == 9 ? 5 : m_SavedWeaponKind;
        ShowWeaponNodes();
    }
    PlayJobAnimation(m_State, CGdJob::JOB_IDLE);
}

void CVisFigureBase::OnHostChanged(std::uint32_t host) {
    if (!m_Figure) return;
    const CGdPlayer* local = FigureLocalPlayer();
    if (local && m_Figure->GetOwnerID() == local->GetID()) return;
    if (!host) {
        m_InHost = false;
        ResetToEntity();
        return;
    }
    m_InHost = true;
    ShowWeaponNodes();
    if (m_State == 1 || m_State == 2) return;
    const CVisManager* manager = CVisManager::GetInstance();
    m_Animation->PlayMovingState(m_WeaponKind, m_Stance, 1, manager ? manager->GetCrossFadeDuration(m_State, 1) : 0.0f);
    m_Animation->Update(GetWorldTransform().t, m_Travelled, true);
    m_State = 1;
}

void CVisFigureBase::OnInvisibilityChanged(CGdFigure* figure, bool started) {
    CVisMain::SetNormalsPass(started);
    m_Invisible = started;
    SetFlags(GetFlags() | FlagFade);
    if (!started)
        SetOpacity(1.0f);
    else
        SetOpacity(figure && FigureRelationToLocal(*figure) > 0 ? 0.5f : 0.0f);
}

void CVisFigureBase::OnDialogChanged(CGdEntityPositioned*) {
    if (!m_Figure) return;
    EndDialog();
    CMatVector3 at = GetNotificationOffset();
    at.y += 0.5f;
    const auto* dialog = dynamic_cast<const CGdAspectDialog*>(m_Figure->GetAspect(CGdAspect::TYPE_DIALOG));
    const auto* merchant = dynamic_cast<const CGdAspectMerchant*>(m_Figure->GetAspect(CGdAspect::TYPE_MERCHANT));
    if (dialog && dialog->GetEnabled())
        StartDialog(static_cast<int>(dialog->GetType()), at);
    else if (merchant && merchant->GetEnabled())
        StartDialog(3, at);
}

void CVisFigureBase::OnFigureDestroyed(CGdFigure*) {
    UnregisterListeners();
    if (m_Figure) CVisManager::EraseEntityNode(*m_Figure, this);
    delete this;
}

void CVisFigureBase::OnHit(CGdFigure*, std::uint32_t, std::uint32_t, CGdDamageList&, std::uint32_t) {}

void CVisFigureBase::OnWarCry(CGdFigure*, std::uint32_t) {}

void CVisFigureBase::OnDie(CGdFigure*, std::uint32_t) {}

void CVisFigureBase::OnJobChanged(CGdFigure*) {}

void CVisFigureBase::OnNotify(CGdFigure*, std::uint32_t, std::uint32_t) {}
