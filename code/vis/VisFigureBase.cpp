/*
 * Keeps a figure's node in step with its game entity. Listener calls record the target position,
 * orientation and job per game step; Update, once per frame, blends between the previous and the
 * target placement, moves the node in the scene's tree and feeds the animation system. A job
 * change goes through PlayJobAnimation, which picks m_State and a play mode and hands both to
 * PlayState. Hits, death, loot, invisibility and dialogs add effects, overlays or colours on top.
 * m_State, m_JobType and the previous/target pair are shared by nearly all of this, so the order
 * in which they are written matters.
 */
#include "VisFigureBase.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "BaseAssert.h"
#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "FsFileSystem.h"
#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectDialog.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdCombatChains.h"
#include "GdCombatOption.h"
#include "GdDamageList.h"
#include "GdFigure.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobsAttack.h"
#include "GdJobsBasic.h"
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
#include "ResSpell.h"
#include "ResUnitBase.h"
#include "SceDAQ.h"
#include "TrnFogOfWar.h"
#include "VisBuilding.h"
#include "VisFxNode.h"
#include "VisHealthBar.h"
#include "VisManager.h"
#include "VisOcean.h"
#include "VisSound.h"
#include "VisText.h"
#include "VisTime.h"

namespace {

constexpr std::uint32_t kFigureNodeList = 0;  // the draw nodes' list of the spatial tree
constexpr std::uint32_t kFlagFlying = 0x1;
// Either bit makes Update hold a figure on the ground in its idle animation; OnJobChanged tests
// 0x10 alone.
constexpr std::uint32_t kFlagsCannotMove = 0x10 | 0x200;
// World units per cell of the world flag grid: a position of 5.6 lies in cell 4.
constexpr float kCellSize = 1.4f;
constexpr std::uint32_t kFlagMixedAttacks = 0x4000;  // take the blow's hand from the melee job
// The cross-fade of a pair of states the table does not configure.
constexpr float kDefaultCrossFade = 0.3f;

// The titans' melee effect: the second in whole seconds at which the current melee began, and whether a
// melee start may take a new time (shared by all figures).
double g_TitanMeleeStart = 0.0;
bool g_TitanMeleeFresh = true;

CVisMain* FigureRoot() {
    const CVisManager* manager = CVisManager::GetInstance();
    return manager ? manager->GetRoot() : nullptr;
}

// The spell record, none for an id the database lacks.
const CResSpell* FigureSpellRecord(std::uint32_t id) {
    const auto& spells = CResMain::GetInstance().GetSpells();
    const auto it = spells.find(id);
    return it == spells.end() ? nullptr : &it->second;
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
        // The walk also goes below nodes that are no meshes, so a mesh hung under one of them
        // still gets the colour.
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

// The quaternion is stretched by sqrt(scale), and since its components enter as products, the
// matrix grows by scale. Using n, the squared length, where the usual formula has 1 keeps this
// right for quaternions that are not of unit length: (2, 0, 0, 0) at scale 1 gives 4 on the
// diagonal, the inverse of FromMatrix.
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

// Weights both ends by sines of the angle between them. At 90 degrees and f = 0.5, c is 0 and s is
// 1, so both weights are about 0.707. It does not choose the shorter way round: the inputs must
// already have a dot product of at least 0, which TakeOrientation sees to.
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
        // Equals sin((1 - f)θ) / sin θ, written so that it needs no further division.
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
    // Made before the early return below, so methods can use m_Animation without a test even when
    // the node has no figure.
    m_Animation = std::make_unique<CVisAnimationSystem>(this, 10);
    RegisterListeners();
    if (!figure) return;

    const CGdPlayer* local = FigureLocalPlayer();
    // The manager's records are only read when drawn.
    m_PlayerColor = const_cast<CMtlDiffuseSpecularMaskedColorRuntimeData*>(VisEntityTeamColour(*figure, local, true));
    m_CurrentJob = RunningJob(&m_JobType);

    if (local && figure->GetOwnerID() != local->GetID()) {
        const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
        // A team without a name counts as no team: two players who share such a number are not
        // allies, and the other's figures hide in the fog. Figures of the local player, or of its
        // named team, do not get these flags.
        const bool teamKnown = ids && !ids->GetTeamManager().GetTeamName(local->GetTeam()).empty();
        if (!teamKnown || figure->GetTeam() != local->GetTeam())
            SetFlags(GetFlags() | FlagHideInFog | FlagTrueVisibility);
    }
}

// Order matters: the listeners go first so that no event reaches a half-destroyed node, then the
// entry in the spatial tree, then the nodes that use the skeletons, and the animation system last.
CVisFigureBase::~CVisFigureBase() {
    UnregisterListeners();
    m_TreeEntry.Undo();
    // The list only points at child nodes; it is emptied before the children are deleted below.
    m_WeaponNodes.clear();
    // Meshes and a health bar follow the animation system's skeleton instances: they go first.
    if (SVisNodeOverlays* overlays = GetOverlays()) overlays->DeleteAll();
    while (!GetChildren().empty()) {
        // Taken anew from the back on each pass, because detaching and deleting a child changes
        // the list.
        CDrwNode* child = GetChildren().back();
        child->SetLink(nullptr);
        delete child;
    }
    m_Animation.reset();
}

void CVisFigureBase::RegisterListeners() {
    // A second call while already listening does nothing, so the figure does not report each event
    // twice.
    if (m_Listening || !m_Figure) return;
    m_Listening.Listen(*m_Figure, static_cast<CGdFigureListener*>(this), kListenerName);
}

void CVisFigureBase::UnregisterListeners() {
    m_Listening.Undo();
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

// The pointer is kept as well as applied, because nodes built later take it from GetPlayerColor.
void CVisFigureBase::SetPlayerColor(CDspMaterialDynamicData* colour) {
    m_PlayerColor = colour;
    FigureColourMeshes(*this, colour);
}

std::uint32_t CVisFigureBase::GetAnimationNodeCount() const { return m_Animation ? m_Animation->CountTreeNodes() : 0; }

// The number is looked up in the table its kind selects, so the number alone does not identify a
// unit. An unlisted kind gives null, which callers have to test for.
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

// Returns 0 when there is no step to read. CatchUp does not advance on 0, so the placement is then
// not shifted.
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

// The type comes from the manager's current-job record, the pointer from the current chain. The
// two are fetched separately, so a caller must not conclude from a nonzero type that the pointer
// is set. The type is zeroed first and stays 0 without a job.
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
    // The transform has to be set before GetTreeBox is called below, so that the box describes the
    // new place. The first call enters the node in the tree and later ones move it; without a
    // scene only the transform changes.
    SetTransform(orientation.ToMatrix(m_Scale, position));
    IDrwScene* scene = GetScene();
    if (!scene) return;
    if (m_TreeEntry)
        scene->GetDAQ().MoveElement(this, kFigureNodeList, GetTreeBox());
    else
        scene->GetDAQ().AddElement(m_TreeEntry, this, kFigureNodeList, GetTreeBox());
}

// Makes the old target the start of the next blend, at most once per step. With m_LastStep at 10,
// the first call in step 11 shifts the pair and a second one changes nothing. If no new target
// arrives, previous and target become equal and the figure comes to rest.
void CVisFigureBase::CatchUp(std::uint32_t step) {
    if (step <= m_LastStep) return;
    m_PreviousPosition = m_TargetPosition;
    m_PreviousOrientation = m_TargetOrientation;
    m_LastStep = step;
}

void CVisFigureBase::TakeOrientation() {
    m_TargetOrientation = SVisQuaternion::FromMatrix(m_Figure->GetTransform());
    // A quaternion and its negative stand for the same rotation. Turning the sign of the previous
    // one makes the dot product positive, so Slerp takes the shorter arc.
    if (m_PreviousOrientation.Dot(m_TargetOrientation) < 0.0f) m_PreviousOrientation = -m_PreviousOrientation;
}

void CVisFigureBase::OnTransformChanged() {
    if (!m_Figure) return;
    const std::uint32_t step = CurrentStep();
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    // In the editor a figure goes straight to its place, with no blend between steps.
    if (ids && ids->GetState() == CGdIdAdministration::STATE_EDITOR) {
        m_PreviousPosition = m_TargetPosition = m_Figure->GetVisPosition();
        m_PreviousOrientation = m_TargetOrientation = SVisQuaternion::FromMatrix(m_Figure->GetTransform());
        m_LastStep = step;
        PlaceNode(m_PreviousOrientation, m_PreviousPosition);
        return;
    }
    // The old target must be saved as the previous placement before the next lines overwrite it.
    CatchUp(step);
    m_TargetPosition = m_Figure->GetVisPosition();
    TakeOrientation();

    const CMatVector3 d = m_TargetPosition - m_PreviousPosition;
    // The dot product of two unit quaternions is the cosine of half the turn between them: a 90
    // degree turn gives a half angle of 45 degrees. The clamp keeps acos defined when rounding
    // leaves the product slightly above 1.
    const float halfAngle = std::acos(std::clamp(m_TargetOrientation.Dot(m_PreviousOrientation), -1.0f, 1.0f));
    if (d.x * d.x + d.y * d.y + d.z * d.z > kJumpDistanceSquared || halfAngle > kJumpHalfAngle) {
        // Beyond either limit the move counts as a jump: previous is set to target, so the figure
        // appears there instead of sliding across, and the speed below becomes 0.
        m_PreviousPosition = m_TargetPosition;
        m_PreviousOrientation = m_TargetOrientation;
    }
    const CMatVector3 moved = m_TargetPosition - m_PreviousPosition;
    // Horizontal distance of one step times 10, since a step lasts a tenth of a second: 0.14 units
    // in a step give a speed of 1.4 per second. Height is left out, so a slope does not speed up
    // the walk.
    m_Speed = std::sqrt(moved.x * moved.x + moved.z * moved.z) * 10.0f;

    if (MountChangedFlag())
        MountChangedFlag() = 0;
    else
        PlaceNode(m_PreviousOrientation, m_PreviousPosition);

    std::int32_t type = 0;
    RunningJob(&type);
    // State 1 is the walk and 2 the run. m_State changes only when the animation system reports
    // that it switched. Flying figures use state 2 for every move and must not be switched back to
    // a walk.
    if (type == CGdJob::JOB_GOTO && !(m_Figure->GetFigureFlags() & kFlagFlying)) {
        if (m_State == 1 && m_Animation->SwitchWalkToRun(m_Speed, m_Travelled, m_WeaponKind, m_Stance))
            m_State = 2;
        else if (m_State == 2 && m_Animation->SwitchRunToWalk(m_Speed, m_Travelled, m_WeaponKind, m_Stance))
            m_State = 1;
    }
}

void CVisFigureBase::OnVisPositionChanged(CGdEntityPositioned*, const CMatVector3&) { OnTransformChanged(); }

// Only the orientation target changes here; the node itself turns in the next Update.
void CVisFigureBase::OnRotationChanged(CGdEntityPositioned*, const CMatEulerAngles&) {
    if (!m_Figure) return;
    CatchUp(CurrentStep());
    TakeOrientation();
}

bool CVisFigureBase::Update(CDspView& view) {
    CVisTime* clock = CVisTime::GetInstance();
    if (!clock || !m_Figure) return true;
    const double now = clock->GetSeconds();
    // The start is cut to a whole second and the effect is due 0.9 later. A melee first seen at
    // 12.3 gets start 12 and fires at 12.9; one first seen at 12.95 fires at once. Clearing the
    // fresh flag below keeps the start from moving on while the melee lasts.
    if (g_TitanMeleeFresh && m_State == 8) g_TitanMeleeStart = std::trunc(now);
    const std::uint64_t frame = clock->GetFrameCount();
    // A figure may be updated for several views in a frame; the repeats must not advance the
    // travelled distance or the splash timer again.
    if (GetLastUpdateFrame() == frame) return true;
    const bool missedFrame = GetLastUpdateFrame() + 1 != frame;

    const std::uint32_t unit = m_Figure->GetUnitID().GetNumber();
    if ((unit == kTitanUnit || m_Figure->IsUnitInList()) && m_State == 8) {
        if (now >= g_TitanMeleeStart + 0.9) {
            // Requested without a target node, as the blow asks for it: nothing shows, the shake does.
            CVisFXNode::CreateLink(this, nullptr, kTitanMeleeEffect, 0.0f);
            CVisCameraShake::Start(1.5);
            // Leaving state 8 keeps the effect from firing again on the next frame, and the flag
            // allows the next melee to take a new time.
            m_State = 0;
            g_TitanMeleeFresh = true;
        } else {
            g_TitanMeleeFresh = false;
        }
    }

    // Needed here too: a figure that gets no transform event in this step would otherwise repeat
    // its last move.
    CatchUp(CurrentStep());
    const float f = clock->GetStepFraction();
    // Blends by the part of the step that has passed: from x = 10 to x = 12 at a fraction of 0.25
    // the node stands at 10.5.
    const CMatVector3 position = m_PreviousPosition * (1.0f - f) + m_TargetPosition * f;
    const SVisQuaternion orientation = SVisQuaternion::Slerp(m_PreviousOrientation, m_TargetOrientation, f);
    const float frameTime = clock->GetLastDelta();
    m_Travelled += frameTime * m_Speed;

    const std::uint32_t flags = m_Figure->GetFigureFlags();
    // A figure that cannot move is put into idle instead of walking on the spot. This also happens
    // after a skipped frame, whatever its state, except for states 12 and 13, in which it dies or
    // lies dead. m_HeldIdle remembers it, so that the branch below resumes the walk once the bits
    // are clear and the job is still a goto.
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
    // The base Update can change the opacity for its fade, so an invisible figure gets back the
    // value that OnInvisibilityChanged set.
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

// Tests the node's own world position, not the point passed in. Without the hide flag, a fog grid
// or a world, the figure counts as not fogged.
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
    // Texels lie row by row: with a width of 256, x = 3.7 and z = 2.2 give 256 * 2 + 3 = 515. An
    // index past the end reads as 0, which means not shown.
    const std::size_t i = static_cast<std::size_t>(fog.GetWidth()) * static_cast<std::size_t>(z) +
                          static_cast<std::size_t>(x);
    const std::uint8_t third = i < fog.GetTexels().size() ? fog.GetTexels()[i].current : 0;
    // The top bit decides, so a value of 128 or more counts as shown.
    return (third & 0x80) != 0;
}

float CVisFigureBase::HealthFill(float current, float maximum) {
    if (maximum == 0.0f) return 0.0f;
    // Rounds to whole percent, so the bar changes in steps of 0.01: 37 of 120 is 30.83 percent and
    // gives 0.31.
    return std::trunc(current * 100.0f / maximum + 0.5f) * 0.01f;
}

// The found flag separates a water level of 0 from no water at all, so callers must test it before
// they use the result.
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
        // A cell marked as water whose registry entry is no CGdWater ends the search here; the
        // ocean is not asked for it.
        if (!water) return 0.0f;
        found = true;
        return water->GetSurfaceLevel();
    }
    // Outside the water areas the ocean wets the blocks of 4 × 4 cells its last build found wet.
    const CVisMain* root = FigureRoot();
    const CVisOcean* ocean = root ? root->GetOcean() : nullptr;
    // Cell (13, 6) belongs to block (3, 1). Negative cells are turned away before the cast to
    // unsigned would make them huge.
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
    // Only a walking or running figure splashes, and only when it stands below the water level.
    // While none of this holds, the timer stays expired, so the first step into water splashes at
    // once.
    if (m_State != 1 && m_State != 2) return;
    bool found = false;
    const float level = WaterLevelUnder(m_PreviousPosition, found);
    if (!found || !(m_Figure->GetVisPosition().y < level)) return;
    const CVisMain* root = FigureRoot();
    auto* splash = new CVisPositionedFXNode(GetScene(), root ? root->GetSplashFile() : CVisMain::kSplashFile,
                                            CGeoAABox(CMatVector3(-1, -1, -1), CMatVector3(1, 1, 1)),
                                            GetWorldTransform().t, 0.0f, true);
    if (CFxNodeMaster* effect = splash->GetEffect()) effect->GetOwnContext().size = 0.5f;
    // Added to the remainder, which is 0 or slightly negative, so the lateness of one frame does
    // not lengthen the average interval.
    m_SplashTimer += root ? root->GetSplashInterval() : kSplashInterval;
}

std::unique_ptr<CVisHealthBar> CVisFigureBase::CreateHealthBar() {
    // No bar for a dead figure, so callers have to expect null. A living figure without a health
    // aspect gets an empty bar.
    if (!m_Figure || !m_Figure->IsAlive()) return nullptr;
    float fill = 0.0f;
    if (const auto* health = dynamic_cast<const CGdAspectAttributesBase*>(m_Figure->GetAspect(CGdAspect::TYPE_HEALTH)))
        fill = HealthFill(health->GetCurrent(), health->GetMaximum());
    const CMatVector3 anchor = GetNotificationOffset();
    // With a joint and a skeleton the bar follows the animated bone; otherwise it keeps a fixed
    // offset from the node.
    if (!m_HealthBarJoint.empty() && GetSkeleton())
        return std::make_unique<CVisHealthBar>(*this, GetSkeleton(), m_HealthBarJoint, fill, anchor.x, anchor.y,
                                               anchor.z);
    return std::make_unique<CVisHealthBar>(*this, fill, anchor.x, anchor.y, anchor.z);
}

// Puts the node on the entity with no movement left over: both ends of the blend get the same
// placement, so the next Update does not slide the figure in from elsewhere.
void CVisFigureBase::SnapToEntity() {
    if (!m_Figure) return;
    const CMatMatrix43 transform = m_Figure->GetTransform();
    const SVisQuaternion orientation = SVisQuaternion::FromMatrix(transform);
    PlaceNode(orientation, m_Figure->GetVisPosition());
    m_PreviousPosition = m_TargetPosition = GetWorldTransform().t;
    m_PreviousOrientation = m_TargetOrientation = orientation;
}

// Takes the position afresh but keeps the previous orientation, then restarts the animation of the
// running job, or the idle loop when there is none.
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
    if (!m_Figure) return;
    if (m_JobType == CGdJob::JOB_CORPSE_ROT) {
        // Over a single step, so that the corpse lies in the last frame of its death.
        const double step = CurrentStep();
        m_Animation->PlaySpan(m_WeaponKind, m_Stance, 12, step, step + 1.0, 0.0f);
        m_State = 12;
        // In a call from a derived constructor this reaches the OnDie of the class under
        // construction, so CVisFigure swaps in its destroyed model here.
        OnDie(m_Figure, 1);
    } else {
        if (m_JobType == CGdJob::JOB_FREEZE) {
            // The idle pose has to be applied by an Update before SetFrozen stops the animation; a
            // figure frozen from the start has no other pose to stand in.
            m_Animation->PlayLoop(m_WeaponKind, m_Stance, 0, 0.0f, false, true);
            m_Animation->Update(GetWorldTransform().t, m_Travelled, false);
        }
        std::int32_t type = 0;
        m_CurrentJob = RunningJob(&type);
        m_Animation->SetFrozen(type == CGdJob::JOB_FREEZE);
        m_Animation->Update(GetWorldTransform().t, m_Travelled, false);
        m_HeldIdle = false;
        m_PreviousPosition = m_TargetPosition;
        m_PreviousOrientation = m_TargetOrientation;
        PlayJobAnimation(m_State, type);
        // Written after PlayJobAnimation, which compares the former job type with the new one.
        m_JobType = type;
        if (type == CGdJob::JOB_DIE) OnDie(m_Figure, 1);
    }
    OnDialogChanged(m_Figure);

    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    // Spells that were already on the figure before this visual existed get their effect now. A
    // link whose entity, record or effect name is missing is passed over.
    for (const CGdEntity::SSpellLink& link : m_Figure->GetSpellLinks()) {
        CGdEntity* spell = ids ? ids->GetEntity(link.spellId) : nullptr;
        const CResSpell* record = spell ? FigureSpellRecord(link.spellType) : nullptr;
        const std::string name = record ? record->GetEffectName(4) : std::string();
        if (!name.empty()) new CVisSpellBuffFXNode(spell, name, GetScene(), *this);
    }
}

// The step is recorded so that OnJobChanged can return to stance 0 once kStanceSteps have passed;
// each further attack or cast renews it.
void CVisFigureBase::EnterStance() {
    m_Stance = 1;
    const CVisTime* clock = CVisTime::GetInstance();
    m_StanceTime = clock ? static_cast<std::int32_t>(clock->GetStepTime()) : 0;
}

// Translates a job into m_State and a play mode and hands them to PlayState. The state argument is
// the one being left and serves the choice of the cross-fade. m_JobType must still hold the former
// job, so callers update it afterwards. For a goto job on foot m_State becomes 1 and the mode 1,
// which plays a moving state; for a strike they are 8 and 4, which stretches the animation over
// the job's steps.
void CVisFigureBase::PlayJobAnimation(std::int32_t state, std::int32_t jobType) {
    // Weapons hidden for a cast come back when the cast is over. The step from casting to
    // resolving is the exception: they stay hidden until the job after that.
    if ((m_JobType == CGdJob::JOB_CAST_RESOLVE ||
         (m_JobType == CGdJob::JOB_CAST && jobType != CGdJob::JOB_CAST_RESOLVE)) &&
        m_HidesWeaponsWhileCasting)
        ShowWeaponNodes();

    CGdJob* job = RunningJob();
    const double start = job ? job->GetStartStep() : 0.0;
    const double end = job ? job->GetEndStep() : 0.0;
    CGdJobChain* chain = m_Figure ? m_Figure->GetJobManager().GetCurrentJobChain() : nullptr;
    // The chain's target (and a rod's spell) as the combat chains tell them.
    CGdCombatOption option;
    if (chain) IGdCombatChains::Get().GetChainOption(*chain, option);
    CGdEntityRef target;

    // Mode 2, a plain loop, stands for the cases below that set only m_State.
    std::int32_t mode = 2;
    switch (jobType) {
        case 0:
        case CGdJob::JOB_IDLE:
        case CGdJob::JOB_PAUSE_WORK:
            mode = ChooseIdleState();
            break;
        case CGdJob::JOB_GOTO:
            mode = ChooseGotoState();
            break;
        case CGdJob::JOB_COLLECT_RESOURCE:
            if (const auto* collect = dynamic_cast<const CGdJobCollectResource*>(job)) {
                // A resource not listed keeps the state the figure was in, which is then played as
                // a loop.
                switch (collect->GetResource()) {
                    case 1:
                        m_State = 6;
                        break;
                    case 4:
                        m_State = 7;
                        break;
                    case 5:
                        m_State = 5;
                        break;
                    default:
                        break;
                }
            }
            break;
        case CGdJob::JOB_BUILD:
            m_State = 4;
            mode = 4;
            break;
        case CGdJob::JOB_HIT_TARGET_MELEE:
            EnterStance();
            mode = ChooseMeleeState();
            break;
        case CGdJob::JOB_HIT_TARGET_RANGED1:
            EnterStance();
            m_State = 15;
            mode = 5;
            target = option.Target.Ref;
            break;
        case CGdJob::JOB_HIT_TARGET_RANGED2:
            EnterStance();
            m_State = 10;
            mode = 4;
            target = option.Target.Ref;
            break;
        case CGdJob::JOB_CAST:
            EnterStance();
            m_State = 18;
            mode = 6;
            target = option.Target.Ref;
            if (m_HidesWeaponsWhileCasting) HideWeaponNodes();
            // Without a target node this requests nothing: no cast effect shows on the caster.
            CVisFXNode::CreateSpellCast(1, this, nullptr, static_cast<float>((end - start) * 0.1));
            break;
        case CGdJob::JOB_CAST_RESOLVE:
            EnterStance();
            target = option.Target.Ref;
            mode = PlayCastResolve(chain ? chain->GetSpell() : 0, target);
            break;
        case CGdJob::JOB_DIE:
            m_State = 12;
            mode = 7;
            break;
        case CGdJob::JOB_CORPSE_ROT:
            m_State = 13;
            // Nothing new is played, so the corpse keeps the last pose of its death.
            mode = 0;
            break;
        case CGdJob::JOB_ROD: {
            EnterStance();
            const std::uint32_t spell = option.Attack.GetRodSpell();
            const CResSpell* record = FigureSpellRecord(spell);
            m_State = record && record->GetTargetSide() == 1 ? 29 : 27;
            mode = 5;
            target = option.Target.Ref;
            PlayRodEffect(spell, target);
            break;
        }
        case CGdJob::JOB_TALK:
            m_State = 25;
            mode = 2;
            break;
        case CGdJob::JOB_WAR_CRY:
        case CGdJob::JOB_HIT_TARGET_MELEE_SPELL:
        case CGdJob::JOB_SPECIAL_ABILITY_CAST:
            EnterStance();
            PlaySpellSpan(chain ? chain->GetSpell() : 0, state, start, end);
            // PlaySpellSpan has already started the animation, and mode 0 keeps PlayState from
            // replacing it.
            mode = 0;
            break;
        case CGdJob::JOB_CRITICAL_HIT:
            m_State = 11;
            mode = 4;
            break;
        default:
            m_State = 0;
            mode = 2;
            break;
    }
    PlayState(state, mode, start, end, target);
}

// Returns the play mode for the caller. A spell on the figure itself uses state 20 and mode 4,
// without aiming; any other uses state 19 and the aimed mode 6, even when no target entity is
// left.
std::int32_t CVisFigureBase::PlayCastResolve(std::uint32_t spell, const CGdEntityRef& target) {
    CGdEntity* entity = target.GetEntity();
    if (m_Figure && m_Figure->GetTask() == 3 && spell == 397) {
        if (auto* positioned = dynamic_cast<CGdEntityPositioned*>(entity)) {
            CGdDamageList affect{{4, 800.0f}};
            // This changes the game entity and not only the display, so it must run once per
            // resolved cast.
            positioned->Hit(m_Figure->GetID(), 5, affect);
            entity = target.GetEntity();  // the event may have ended it
        }
    }
    if (entity && entity == m_Figure) {
        m_State = 20;
        CVisFXNode::CreateSpellCast(2, this, this, 0.0f);
        return 4;
    }
    m_State = 19;
    CVisFXNode::CreateSpellCast(2, this, CVisManager::FindEntityNode(entity), 0.0f);
    return 6;
}

// Spell 216 runs from this figure to the target's node. Any other spell has the figure itself as
// its target and starts from the mount's skeleton when MountedSourceSkeleton finds one. An empty
// effect name shows nothing.
void CVisFigureBase::PlayRodEffect(std::uint32_t spell, const CGdEntityRef& target) {
    const CResSpell* record = FigureSpellRecord(spell);
    const std::string name = record ? record->GetEffectName(2) : std::string();
    if (name.empty()) return;
    if (spell == 216) {
        CGdEntity* entity = target.GetEntity();
        CVisNode* node = CVisManager::FindEntityNode(entity);
        HangEffect(name, GetSkeleton(), node, node ? node->GetSkeleton() : nullptr,
                   node && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? node->GetAttachmentTable()
                                                                               : nullptr,
                   node ? entity : nullptr, false, true);
        return;
    }
    HangEffect(name, MountedSourceSkeleton(), this, GetSkeleton(), GetAttachmentTable(), m_Figure, false,
               true);
}

// Chooses the state, plays the span and adds the effect by itself, so PlayJobAnimation passes mode
// 0 on afterwards. The animation runs even when the spell has no record or no effect name.
void CVisFigureBase::PlaySpellSpan(std::uint32_t spell, std::int32_t previous, double startStep,
                                   double endStep) {
    const CVisManager* manager = CVisManager::GetInstance();
    m_State = 26;
    m_Animation->PlaySpellSpan(spell, startStep, endStep, m_WeaponKind, 8,
                               manager ? manager->GetCrossFadeDuration(previous, 26) : kDefaultCrossFade);
    const CResSpell* record = FigureSpellRecord(spell);
    const std::string name = record ? record->GetEffectName(1) : std::string();
    if (name.empty()) return;
    CSkSkeletonInstance* skeleton = GetSkeleton();
    const CVisAnimationSet* table = GetAttachmentTable();
    CVisFxNodeBase* effect =
        CVisFxNodeBase::Create(name, GetScene(), *this, this, this, skeleton, skeleton,
                               new CVisFxNodeMasterHelper(table, table), CMatVector3(), true);
    // The effect ends with the shout, a little before the job.
    if (effect)
        effect->SetLifetime(CVisEffectNode::Now(), static_cast<float>((endStep - startStep) * 0.1 * 0.7));
}

// The mode selects how the animation system runs m_State: 1 moving, 3 a loop in phase, 4 stretched
// over the job, 5 and 6 aimed at the target, 7 once, others a plain loop. Mode 0 leaves the
// running animation alone. m_State must already hold the new state, since the cross-fade is looked
// up from the pair of old and new.
void CVisFigureBase::PlayState(std::int32_t previous, std::int32_t mode, double startStep, double endStep,
                               const CGdEntityRef& target) {
    if (mode == 0) return;
    const CVisManager* manager = CVisManager::GetInstance();
    const float fade = manager ? manager->GetCrossFadeDuration(previous, m_State) : kDefaultCrossFade;
    switch (mode) {
        case 1:
            m_Animation->PlayMovingState(m_WeaponKind, m_Stance, m_State, fade);
            break;
        case 3:
            m_Animation->PlayLoopInPhase(m_WeaponKind, m_Stance, m_State, fade);
            break;
        case 4:
            // A left-handed blow has animations of its own, 20 weapon kinds on.
            m_Animation->PlaySpan(m_WeaponKind + (m_RightHanded ? 0u : 20u), m_Stance, m_State, startStep,
                                  endStep, fade);
            break;
        case 5:
        case 6:
            m_Animation->PlayAimed(m_WeaponKind, m_Stance, m_State, startStep, endStep, TargetWeight(target),
                                   mode == 6, fade);
            break;
        case 7:
            m_Animation->PlayOnce(m_WeaponKind, m_Stance, m_State, startStep, fade);
            break;
        default:
            m_Animation->PlayLoop(m_WeaponKind, m_Stance, m_State, fade, false, true);
            break;
    }
}

// Tells the aimed animations how far the target lies above the figure, from 0 to 1. A target that
// is missing, level, lower or at the same point gives 0.
float CVisFigureBase::TargetWeight(const CGdEntityRef& target) const {
    const auto* entity = dynamic_cast<const CGdEntityPositioned*>(target.GetEntity());
    if (!entity) return 0.0f;
    const CMatVector3 d = entity->GetVisPosition() - GetWorldTransform().t;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0.0f) || d.y <= 0.0f) return 0.0f;
    // The angle between the direction and its horizontal projection.
    const float angle = std::asin(std::min(1.0f, d.y / length));
    // The factor is 1 divided by about 1.134 radians, so full weight is reached at 65 degrees; 30
    // degrees, 0.524 radians, give about 0.46.
    return std::min(1.0f, angle * 0.88147354f);
}

// A figure on foot starts with the walk, and OnTransformChanged turns it into a run when the speed
// asks for it. A flying one goes straight to state 2, looped in phase.
std::int32_t CVisFigureBase::ChooseGotoState() {
    const bool flying = m_Figure && (m_Figure->GetFigureFlags() & kFlagFlying);
    m_State = flying ? 2 : 1;
    return flying ? 3 : 1;
}

std::int32_t CVisFigureBase::ChooseIdleState() {
    m_State = 0;
    return m_Figure && (m_Figure->GetFigureFlags() & kFlagFlying) ? 3 : 2;
}

std::int32_t CVisFigureBase::ChooseMeleeState() {
    // Figures with this flag take the hand from the attack being struck. Others keep the right
    // hand, which OnJobChanged sets again before each choice.
    if (m_Figure && (m_Figure->GetFigureFlags() & kFlagMixedAttacks)) {
        if (const auto* melee = dynamic_cast<const CGdJobHitTargetMelee*>(RunningJob()))
            m_RightHanded = melee->GetAttack().GetRightHanded() != 0;
    }
    m_State = 8;
    return 4;
}

void CVisFigureBase::PlayAnimationFile(const std::string& file, bool loop) {
    // Only an idle or talking figure accepts a file, so that a script does not break into a walk,
    // a fight or a death.
    if ((m_State != 0 && m_State != 25) || !CFsFileSystem::GetInstance().FileExists(file)) return;
    if (!loop) {
        m_Animation->PlayEmote(file, m_WeaponKind, m_Stance, m_State);
        return;
    }
    CVisManager* manager = CVisManager::GetInstance();
    CSkAnimation* animation = manager ? manager->GetAnimation(file) : nullptr;
    if (!animation) return;
    m_Animation->ClearReturnPending();
    SVisAnimationPlayback request;
    request.mode = SVisAnimationPlayback::Loop;
    request.param = kDefaultCrossFade;
    m_Animation->Enqueue(animation, request, true);
}

// While the figure with task 3 is mounted, effects start from the second skeleton, the one
// MakeCarriedBody fills for the mount. Without that skeleton the figure's own one is used.
CSkSkeletonInstance* CVisFigureBase::MountedSourceSkeleton() const {
    if (m_Figure && m_Figure->GetTask() == 3 && AvatarMountFlag() && GetSecondSkeleton())
        return GetSecondSkeleton();
    return GetSkeleton();
}

CVisFXNode* CVisFigureBase::HangEffect(const std::string& name, CSkSkeletonInstance* sourceSkeleton,
                                       CVisNode* target, CSkSkeletonInstance* targetSkeleton,
                                       const CVisAnimationSet* targetTable, CGdEntity* targetEntity,
                                       bool followSource, bool followTarget) {
    return new CVisFXNode(name, GetScene(), this, target, sourceSkeleton, targetSkeleton,
                          GetAttachmentTable(), targetTable, m_Figure, targetEntity,
                          std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()), followSource,
                          followTarget);
}

void CVisFigureBase::MakeNodeEffect(const std::string& name, CDrwNode* parent) {
    CSkSkeletonInstance* skeleton = GetSkeleton();
    const CVisAnimationSet* table = GetAttachmentTable();
    // The parent only decides which node the effect hangs under; its source and target stay this
    // figure and its skeleton.
    CVisFxNodeBase::Create(name, GetScene(), parent ? *parent : *this, this, this, skeleton, skeleton,
                           new CVisFxNodeMasterHelper(table, table), CMatVector3(), true);
}

void CVisFigureBase::Freeze() { m_Animation->SetFrozen(true); }

void CVisFigureBase::HideWeaponNodes() {
    for (CDrwNode* node : m_WeaponNodes) node->SetFlags(node->GetFlags() & ~FlagVisible);
}

void CVisFigureBase::ShowWeaponNodes() {
    for (CDrwNode* node : m_WeaponNodes) node->SetFlags(node->GetFlags() | FlagVisible);
}

// Hiding switches to weapon kind 6 and stores the present kind; showing restores it, with 9 coming
// back as 5. The two calls belong in pairs: after two hides in a row the stored kind would be 6
// itself.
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
    // Figures of the local player ignore the host, so their own jobs go on driving the animation.
    if (local && m_Figure->GetOwnerID() == local->GetID()) return;
    if (!host) {
        m_InHost = false;
        ResetToEntity();
        return;
    }
    // While this is set, OnJobChanged records jobs but plays nothing, so the moving loop started
    // below goes on until the host is left and ResetToEntity plays the real job.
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
    // The old icon goes first, so a dialog that was switched off leaves none behind. An enabled
    // dialog takes precedence over an enabled merchant, whose icon is 3.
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

// The node deletes itself here, so neither this method nor its caller may use it afterwards. It is
// taken out of the manager's map first, while the figure is still there to name the entry.
void CVisFigureBase::OnFigureDestroyed(CGdFigure*) {
    UnregisterListeners();
    if (m_Figure) CVisManager::EraseEntityNode(*m_Figure, this);
    delete this;
}

void CVisFigureBase::OnHit(CGdFigure*, std::uint32_t attackerId, std::uint32_t kind, CGdDamageList& damage,
                           std::uint32_t ignore) {
    if (ignore || !m_Figure) return;
    const CVisMain* root = FigureRoot();
    // A hit the player cannot see shows no number or effect and makes no sound.
    if (IsFogged() && root && root->IsFogOfWarShown()) return;

    const float amount = static_cast<float>(SumFloatPairValues(damage));
    if (amount == 0.0f) {
        CSkSkeletonInstance* skeleton = GetSkeleton();
        HangEffect(kAbsorbedHitEffect, skeleton, this, skeleton, GetAttachmentTable(), m_Figure, false,
                   false);
    } else {
        ShowHit(attackerId, amount);
    }

    IVisSound& sound = IVisSound::Get();
    const CMatVector3 position = m_Figure->GetVisPosition();
    // The striking attack's second kind byte names its weapon sound set (0 for spells and scripts).
    if (sound.IsInHearingRange(position) && (kind == 1 || kind == 2 || kind == 4))
        sound.PlayWeaponSound(position, damage.SubType, 0);
}

void CVisFigureBase::ShowHit(std::uint32_t attackerId, float amount) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    CGdEntity* attacker = ids ? ids->GetEntity(attackerId) : nullptr;
    // An attacker that is no figure is treated as unknown: no damage number appears and the hit
    // effect stays on this figure.
    if (attacker && attacker->GetCategory() != CGdEntity::CATEGORY_FIGURE) attacker = nullptr;

    if (attacker && amount < kDigitDamageLimit && CVisMain::GetOverlaySwitches().damageDigits) {
        std::wostringstream text;
        text << amount;
        const CGdPlayer* local = FigureLocalPlayer();
        const int type =
            (amount < 0.0f ? 0 : 1) + (local && m_Figure->GetOwnerID() == local->GetID() ? 0 : 2);
        CVisManager* manager = CVisManager::GetInstance();
        // The top byte is forced to full opacity whatever the table holds.
        const std::uint32_t colour = manager ? manager->GetTables().GetDigitColor(type) : 0;
        new CVisDigit(*this, text.str(), "Large", CMatVector3(), colour | 0xFF000000u, false);
    }

    const CResUnitBase* unit = GetUnitRecord(*m_Figure);
    std::string name = unit ? unit->GetModelList().GetModelName(52) : std::string();
    CVisNode* attackerNode = CVisManager::FindEntityNode(attacker);
    if (attackerNode) {
        if (name.empty()) name = kDirectedHitEffect;
        // The attacker is the target of this effect, so it runs from the struck figure towards the
        // one that struck it. The branch below keeps it on the struck figure alone.
        HangEffect(name, GetSkeleton(), attackerNode, attackerNode->GetSkeleton(),
                   attackerNode->GetAttachmentTable(), attacker, true, true);
    } else {
        if (name.empty()) name = kHitEffect;
        HangEffect(name, MountedSourceSkeleton(), this, GetSkeleton(), GetAttachmentTable(), m_Figure, false,
                   false);
    }
}

void CVisFigureBase::OnWarCry(CGdFigure*, std::uint32_t spell) {
    const CResSpell* record = FigureSpellRecord(spell);
    const std::string name = record ? record->GetEffectName(1) : std::string();
    if (name.empty()) return;
    CSkSkeletonInstance* skeleton = GetSkeleton();
    CVisFxNodeBase::Create(name, GetScene(), *this, this, this, skeleton, skeleton,
                           new CVisFxNodeMasterHelper(), CMatVector3(), true);
}

// The overlays go even when the figure is already gone. A figure with loot gets the loot effect,
// its owner's colour and, when it has loot slots, a chest; one without has its children put into
// render pass 1.
void CVisFigureBase::OnDie(CGdFigure*, std::uint32_t kind) {
    RemoveHealthBar();
    RemoveDonut();
    if (!m_Figure) return;
    if (const auto* loot = dynamic_cast<const CGdAspectLoot*>(m_Figure->GetAspect(CGdAspect::TYPE_LOOT))) {
        CVisManager* manager = CVisManager::GetInstance();
        CDrwResource* chest = manager && !loot->HasNoLootSlots() ? manager->GetMesh(kLootChestMesh) : nullptr;
        if (chest) {
            // Under the scaled figure, the chest keeps its own size.
            auto* node = new CDrwMeshFileNode(*chest, GetScene(),
                                              std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
            CMatMatrix43 transform;
            // At a figure scale of 2 the chest is scaled by 0.5 and so appears at its own size; a
            // scale of 0 must not be divided by.
            const float inverse = m_Scale != 0.0f ? 1.0f / m_Scale : 1.0f;
            for (int i = 0; i < 3; ++i) transform.m[i][i] = inverse;
            node->SetTransform(transform);
        }
        CVisFxNodeBase::Create(kLootEffect, GetScene(), *this, nullptr, nullptr, nullptr, nullptr,
                               new CVisFxNodeMasterHelper(), CMatVector3(), true);
        const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
        const auto* owner = ids && m_Figure->GetOwnerID()
                                ? dynamic_cast<const CGdPlayerBase*>(ids->GetEntity(m_Figure->GetOwnerID()))
                                : nullptr;
        if (owner && manager)
            SetPlayerColor(const_cast<CMtlDiffuseSpecularMaskedColorRuntimeData*>(
                manager->GetTeamObjectColorData(owner->GetColor())));
    } else {
        for (CDrwNode* child : GetChildren()) child->SetRenderMask(1);
    }

    if ((m_Figure->GetFigureFlags() & kFlagFlying) && kind == 1) {
        const CResUnitBase* unit = GetUnitRecord(*m_Figure);
        std::string name = unit ? unit->GetModelList().GetModelName(53) : std::string();
        if (name.empty()) name = kFlyingDeathEffect;
        const CMatVector3 at = GetWorldTransform().t;
        const CGeoAABox box = GetTreeBox();
        // The box from the tree is in world coordinates, and the effect takes its position
        // separately, so the position is subtracted from the box first.
        new CVisPositionedFXNode(GetScene(), name, CGeoAABox(box.min - at, box.max - at), at, 0.0f, false);
    }
}

void CVisFigureBase::OnJobChanged(CGdFigure*) {
    if (!m_Figure) return;
    // The hand of the last blow must not carry over; ChooseMeleeState sets it again if the new job
    // calls for it.
    m_RightHanded = true;
    std::int32_t type = 0;
    m_CurrentJob = RunningJob(&type);
    if (m_Figure->GetFigureFlags() & 0x10) type = CGdJob::JOB_IDLE;  // the figure cannot go on
    // A critical hit does not break into a running rod animation.
    if (type == CGdJob::JOB_CRITICAL_HIT && m_State == 27) return;

    const CVisTime* clock = CVisTime::GetInstance();
    const float stepTime = clock ? clock->GetStepTime() : 0.0f;
    // When the stance has expired, the test for an unchanged job is not reached, so even an idle
    // figure starts its animation again, now in stance 0. Otherwise idle after idle, or goto after
    // goto, returns early so that the loop does not restart.
    if (m_Stance == 1 && stepTime - static_cast<float>(m_StanceTime) > kStanceSteps) {
        m_Stance = 0;
    } else if ((m_JobType == CGdJob::JOB_IDLE && type == CGdJob::JOB_IDLE) ||
               (m_JobType == CGdJob::JOB_GOTO && type == CGdJob::JOB_GOTO && m_State != 14 && !m_HeldIdle)) {
        return;
    }

    m_Animation->SetFrozen(type == CGdJob::JOB_FREEZE);
    m_HeldIdle = false;
    m_Animation->Update(GetWorldTransform().t, m_Travelled, false);
    m_PreviousOrientation = m_TargetOrientation;
    if (!m_InHost) {
        // A pause between work steps leaves a figure that is already idle alone. It returns before
        // m_JobType is written, so the job recorded before stays.
        if (type == CGdJob::JOB_PAUSE_WORK && (m_State == 0 || m_State == 23)) return;
        m_Animation->SelectSound(std::string());
        PlayJobAnimation(m_State, type);
    }
    // Stored last, because PlayJobAnimation needs the former job to decide whether hidden weapons
    // come back.
    m_JobType = type;
}

void CVisFigureBase::OnNotify(CGdFigure*, std::uint32_t, std::uint32_t) {}
