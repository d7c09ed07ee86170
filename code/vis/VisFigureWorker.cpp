/*
 * Keeps a worker's two hand-held nodes in step with the game figure: a tool on one side, the
 * carried good on the other. Tool events run through OnToolChanged, which turns the event kind
 * into an index and the owner's faction into a mesh, then replaces the nodes in m_Tools; good
 * events replace m_Good. The animation choosers look at the carried good, and starting a job
 * animation gives back the tool that melee took away.
 */
#include "VisFigureWorker.h"

#include "DrwMeshNode.h"
#include "DrwNodeBoneLink.h"
#include "GdFigure.h"
#include "GdJob.h"
#include "GdPlayerBase.h"
#include "VisAnimationSet.h"
#include "VisManager.h"

namespace {
constexpr int kLeftHandKind = 7;
constexpr int kRightHandKind = 8;
}  // namespace

// SyncWithEntity runs in this body because virtual calls made while the base is being constructed
// cannot reach the worker's own PlayJobAnimation and choosers.
CVisFigureWorker::CVisFigureWorker(IDrwScene* scene, CGdFigure* figure) : CVisFigure(scene, figure, false) {
    SyncWithEntity();
}

CVisFigureWorker::~CVisFigureWorker() = default;

const char* CVisFigureWorker::GoodMesh(std::uint32_t good) {
    switch (good) {
        case 1: return kStoneGood;
        case 4: return kIronGood;
        case 5: return kLenyaGood;
        default: return nullptr;
    }
}

// Kinds 1 and 4 share index 2. Kind 3, for example, gives 0, and OnToolChanged then returns before
// RemoveTools, so the present tool stays in the hand.
int CVisFigureWorker::ToolIndex(std::uint32_t kind) {
    switch (kind) {
        case 0: return 1;
        case 1:
        case 4: return 2;
        case 5: return 3;
        default: return 0;
    }
}

std::unique_ptr<CDrwNodeLink> CVisFigureWorker::HandLink(int kind) {
    const CVisAnimationSet* set = GetAttachmentTable();
    const std::string bone = set ? set->GetPartBone(kind) : std::string();
    // A non-empty bone name implies that the set exists, so its offset is read without another
    // null check.
    if (!bone.empty() && GetSkeleton())
        return std::make_unique<CDrwNodeBoneLink>(this, GetSkeleton(), bone, set->GetPartOffset(kind));
    return std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3());
}

void CVisFigureWorker::RemoveTools() {
    for (CDrwNode* tool : m_Tools) {
        tool->SetLink(nullptr);
        delete tool;
    }
    // The nodes are gone by now; the empty list is also what tells PlayJobAnimation that a tool is
    // missing.
    m_Tools.clear();
}

void CVisFigureWorker::RemoveGood() { DeleteChild(m_Good); }

void CVisFigureWorker::PlayJobAnimation(std::int32_t state, std::int32_t jobType) {
    // Kind 0 maps to tool index 1. Melee is left out because ChooseMeleeState has just cleared the
    // hands for it.
    if (m_Tools.empty() && jobType != CGdJob::JOB_HIT_TARGET_MELEE) OnToolChanged(GetFigure(), 0);
    CVisFigure::PlayJobAnimation(state, jobType);
}

std::int32_t CVisFigureWorker::ChooseGotoState() {
    // The state depends on the load (14 carrying, 1 without), while the returned play mode is 1
    // either way; a missing figure counts as carrying nothing.
    SetAnimationState(GetFigure() && GetFigure()->GetGood() ? 14 : 1);
    return 1;
}

std::int32_t CVisFigureWorker::ChooseIdleState() {
    SetAnimationState(GetFigure() && GetFigure()->GetGood() ? 23 : 0);
    return 2;
}

std::int32_t CVisFigureWorker::ChooseMeleeState() {
    RemoveTools();
    return CVisFigure::ChooseMeleeState();
}

void CVisFigureWorker::OnGoodChanged(CGdFigure* figure) {
    const std::uint32_t good = figure ? figure->GetGood() : 0;
    if (good == 0) {
        RemoveGood();
        return;
    }
    const char* name = GoodMesh(good);
    CVisManager* manager = CVisManager::GetInstance();
    CDrwResource* mesh = name && manager ? manager->GetMesh(name) : nullptr;
    if (!mesh) return;
    // Linked to the worker when the set names no left hand: a node without a parent would stand at the
    // world's origin.
    CDrwNode* node = new CDrwMeshFileNode(*mesh, GetScene(), HandLink(kLeftHandKind));
    RemoveGood();
    m_Good = node;
}

void CVisFigureWorker::OnToolChanged(CGdFigure* figure, std::uint32_t kind) {
    if (!figure || !figure->GetOwnerID()) return;
    const int index = ToolIndex(kind);
    if (!index) return;
    const CGdPlayerBase* owner = CGdPlayerBase::FindPlayer(figure->GetOwnerID());
    if (!owner || owner->GetFraction() == kToolessFaction) return;
    CVisManager* manager = CVisManager::GetInstance();
    CDrwResource* mesh = manager ? manager->GetWorkerToolMesh(static_cast<int>(owner->GetFraction()), index) : nullptr;
    // Removed before the mesh check, so a tool whose mesh is unavailable leaves the hand empty
    // rather than showing the previous one.
    RemoveTools();
    if (!mesh) return;
    CDrwNode* tool = new CDrwMeshFileNode(*mesh, GetScene(), HandLink(kRightHandKind));
    tool->SetRenderMask(kToolPass);
    // A new node takes the colour the figure already has; later changes reach it through
    // SetPlayerColor, which covers the nodes hanging under the figure.
    tool->SetDynamicData(GetPlayerColor());
    m_Tools.push_back(tool);
}

void CVisFigureWorker::OnToolReset(CGdFigure* figure) {
    // OnToolChanged can return early, for instance without an owner, so the collecting tool is
    // dropped here first.
    RemoveTools();
    OnToolChanged(figure, 0);
}
