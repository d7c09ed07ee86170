/*
 * Moves or fades one model part of a building in or out and reports when the part is gone. The two
 * part classes combine a mesh node with CVisBuildingUpgradeBase: their constructors fetch the
 * mesh, link the node under the building and set the timing, and their per-frame Update ends in
 * UpdateTransition. There the fade value becomes a vertical offset or an opacity until the step
 * clock reaches the window end. A part that has faded out is handed back to its building, and its
 * members must not be touched after that.
 */
#include "VisBuildingUpgrade.h"

#include <cmath>

#include "DrwResource.h"
#include "BaseStreamException.h"
#include "SkAnimation.h"
#include "VisBuilding.h"
#include "VisManager.h"
#include "VisTime.h"

namespace {

// Without a clock the step time reads as 0, so the callers need no null test.
float PartStepTime() { return CVisTime::GetInstance() ? CVisTime::GetInstance()->GetStepTime() : 0.0f; }

std::unique_ptr<CDrwNodeLink> PartLink(CVisBuilding* building) {
    if (!building) return nullptr;
    return std::make_unique<CDrwNodeLinkDefault>(building, CMatVector3());
}

IDrwScene* PartScene(CVisBuilding* building) { return building ? building->GetScene() : nullptr; }

}  // namespace

// Runs inside the constructors' initialiser lists, where a mesh reference is required; throwing
// here means that no part is created without a mesh.
const CDrwResource& VisBuildingPartMesh(const std::string& model) {
    const std::string name = model + ".drs";
    CVisManager* manager = CVisManager::GetInstance();
    const CDrwResource* mesh = manager ? manager->GetMesh(name) : nullptr;
    if (!mesh) throw CFsException(7, CVisManager::MeshFileName(name), "mesh not loaded");
    return *mesh;
}

// ---- CVisBuildingUpgradeBase ----

CVisBuildingUpgradeBase::CVisBuildingUpgradeBase(CVisBuilding* building, float seconds)
    : CVisFadeNode(seconds), m_Building(building) {}

CVisBuildingUpgradeBase::CVisBuildingUpgradeBase(CVisBuilding* building, std::uint32_t fromStep,
                                                 std::uint32_t toStep, std::uint16_t mode)
    : CVisFadeNode(fromStep, toStep),
      m_Building(building),
      m_Mode(mode),
      m_WindowStart(fromStep),
      m_WindowEnd(toStep) {
    CVisFadeNode::SetFadeWindow(fromStep, toStep);
}

// Derives the step window from the present step and the step rate, dropping fractions. With 2
// seconds at 10 steps per second from step time 100.7, the window runs from 100 to 120.
void CVisBuildingUpgradeBase::StartFade(float seconds, std::uint16_t mode) {
    // Clearing this lets UpdateTransition write the node again; while it is set, that method
    // returns before the offset or opacity is applied.
    m_Finished = 0;
    const float now = PartStepTime();
    m_WindowStart = static_cast<std::uint32_t>(now);
    m_Mode = mode;
    const float rate = CVisTime::GetInstance() ? CVisTime::GetInstance()->GetStepRate() : 0.0f;
    m_WindowEnd = static_cast<std::uint32_t>(seconds * rate + static_cast<float>(m_WindowStart));
    SetFadeDuration(seconds);
}

void CVisBuildingUpgradeBase::SetTimeWindow(std::uint32_t fromStep, std::uint32_t toStep, std::uint16_t mode) {
    m_Finished = 0;
    m_WindowStart = fromStep;
    m_WindowEnd = toStep;
    m_Mode = mode;
    SetFadeWindow(fromStep, toStep);
}

void CVisBuildingUpgradeBase::RestartFade(float factor, std::uint16_t mode) {
    m_Finished = 0;
    m_Mode = mode;
    // The duration shrinks with the way left to go: from value 0.25 to target 1 with factor 2 it
    // is 1.5 seconds.
    SetFadeDuration(std::fabs(GetTargetValue() - GetValue()) * factor);
}

void CVisBuildingUpgradeBase::OnFadedOut() {
    if (m_Building) m_Building->RemoveUpgradePart(this);
}

bool CVisBuildingUpgradeBase::UpdateTransition(CDrwNode& node) {
    // Only a part its building holds is deleted at the end of a fade-out; any other stays in place.
    const bool removable = m_Building && m_Building->HoldsPart(this);
    if (!Update()) return !removable;
    if (GetValue() == 0.0f && GetState() == StateFadingOut) {
        OnFadedOut();
        // Leaves at once for a held part, since the building has just been told to remove it. A
        // part that is not held carries on and keeps its node.
        if (removable) return false;
    }
    if (m_Finished) return true;
    // The step clock decides the end. The code below still runs once after the jump, so the final
    // offset or opacity is written before later calls return early.
    if (PartStepTime() >= static_cast<float>(m_WindowEnd)) {
        JumpToTarget();
        m_Finished = 1;
    }
    // The share still missing: 0 for a part fully shown, 1 for one fully hidden.
    const float k = 1.0f - GetValue();
    if (m_Mode == 0 || m_Mode == 2) {
        const CDrwVolumes& volumes = node.GetVolumes();
        const float height = volumes.IsSet(CDrwVolumes::Draw)
                                 ? volumes.GetBBox(CDrwVolumes::Draw).max.y - volumes.GetBBox(CDrwVolumes::Draw).min.y
                                 : 0.0f;
        CMatMatrix43 local;
        // Lowers the part by the missing share of its own height. At height 8 and value 0.25 it
        // sits 6 units down, and at value 1 it is in place. Without a draw volume the height is 0
        // and the part does not move.
        local.t.y = -k * height;
        node.SetTransform(local);
    } else if (m_Mode == 1) {
        node.SetFlags(node.GetFlags() | CDrwNode::FlagFactorsChanged);
        node.SetOpacity(GetValue());
    }
    return true;
}

// ---- CVisStaticBuildingUpgrade ----

CVisStaticBuildingUpgrade::CVisStaticBuildingUpgrade(CVisBuilding* building, const std::string& model, float seconds,
                                                     std::uint16_t mode)
    : CDrwMeshFileNode(VisBuildingPartMesh(model), PartScene(building), PartLink(building)),
      CVisBuildingUpgradeBase(building, seconds) {
    SetRenderMask(kRenderPass);
    // The timed base constructor leaves the mode and the step window at 0, so StartFade has to
    // fill them in before the first Update.
    StartFade(seconds, mode);
}

CVisStaticBuildingUpgrade::CVisStaticBuildingUpgrade(CVisBuilding* building, const std::string& model,
                                                     std::uint32_t fromStep, std::uint32_t toStep, std::uint16_t mode)
    : CDrwMeshFileNode(VisBuildingPartMesh(model), PartScene(building), PartLink(building)),
      CVisBuildingUpgradeBase(building, fromStep, toStep, mode) {
    SetRenderMask(kRenderPass);
}

CVisStaticBuildingUpgrade::~CVisStaticBuildingUpgrade() { SetLink(nullptr); }

bool CVisStaticBuildingUpgrade::Update(CDspView&) { return UpdateTransition(*this); }

// ---- CVisAnimatedBuildingUpgrade ----

CVisAnimatedBuildingUpgrade::CVisAnimatedBuildingUpgrade(CVisBuilding* building, const std::string& model,
                                                         const std::string& animation, std::uint32_t fromStep,
                                                         std::uint32_t toStep, std::uint16_t mode)
    : CDrwAnimatedMeshFileNode(VisBuildingPartMesh(model), PartScene(building), PartLink(building)),
      CVisBuildingUpgradeBase(building, fromStep, toStep, mode) {
    SetRenderMask(kRenderPass);
    CVisManager* manager = CVisManager::GetInstance();
    m_Animation = manager ? manager->GetAnimation(animation + ".ska") : nullptr;
    // Without an animation the leaf is of kind None, so the tree can be set either way.
    m_Leaf.kind = m_Animation ? CSkAnimNode::Sample : CSkAnimNode::None;
    m_Leaf.animationA = m_Animation;
    m_Leaf.parameter = 0.0f;
    // The skeleton instance is given the address of a member, so the leaf has to outlive its use
    // there; the destructor takes it back.
    if (m_Instance) m_Instance->SetAnimationTree(&m_Leaf);
}

CVisAnimatedBuildingUpgrade::~CVisAnimatedBuildingUpgrade() {
    SetLink(nullptr);
    // m_Leaf is destroyed before the base class that holds m_Instance, so the instance must drop
    // the pointer first.
    if (m_Instance) m_Instance->SetAnimationTree(nullptr);
}

bool CVisAnimatedBuildingUpgrade::Update(CDspView& view) {
    // The mesh keeps the pose of its start until the transition has finished.
    if (IsFinished()) {
        const float duration = m_Animation ? m_Animation->GetDuration() : 0.0f;
        // The parameter counts whole animation lengths: 5 seconds with a 2 second animation give
        // 2.5. The test above avoids dividing by a zero duration.
        if (duration > 0.0f) m_Leaf.parameter = CVisTime::SecondsOrZero() / duration;
        CDrwAnimatedMeshFileNode::Update(view);
    }
    // Comes last because it may remove this part; nothing may use the object afterwards.
    return UpdateTransition(*this);
}
