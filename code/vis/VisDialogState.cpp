/*
 * Builds the icon as a child node in the constructor, then lets Update turn it to the camera and
 * pass the fade value on as opacity. When the fade-out ends, the fade base calls back into
 * OnFadedOut, which has the owner remove this node, so callers must drop their pointer once Update
 * returns false.
 */
#include "VisDialogState.h"

#include "DrwMeshNode.h"
#include "DspView.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisTime.h"

namespace {

bool g_IconsEnabled = true;
constexpr float kFadeSeconds = 0.15f;

}  // namespace

CVisDialogState::CVisDialogState(CVisNotificationNode& owner, int kind, const CMatVector3& offset)
    : CDrwNode(owner.GetScene(), std::make_unique<CDrwNodeTranslationLink>(&owner, offset)),
      CVisFadeNode(kFadeSeconds),
      m_Kind(kind),
      m_Owner(&owner) {
    // The mesh is shared through the manager's cache; one that does not load leaves the icon out (the fade
    // still runs).
    CVisManager* manager = CVisManager::GetInstance();
    const CDrwResource* mesh = manager ? manager->GetMesh(IconMeshName(kind)) : nullptr;
    if (!mesh) return;
    m_Icon = new CDrwMeshFileNode(*mesh, GetScene(), std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3{}));
    m_Icon->SetFlags(m_Icon->GetFlags() & ~(FlagOwnEntry | FlagHideInFog | FlagPickable));
    m_Icon->SetDynamicData(owner.GetPlayerColor());
}

CVisDialogState::~CVisDialogState() = default;

const char* CVisDialogState::IconMeshName(int kind) {
    switch (kind) {
        case 0:
            return "base/gfx/selection/selection_action.drs";
        case 1:
            return "base/gfx/selection/selection_question.drs";
        case 3:
            return "base/gfx/selection/selection_merchant.drs";
        default:
            return "base/gfx/selection/selection_attention.drs";
    }
}

void CVisDialogState::SetIconsEnabled(bool enabled) { g_IconsEnabled = enabled; }
bool CVisDialogState::AreIconsEnabled() { return g_IconsEnabled; }

bool CVisDialogState::Update(CDspView& view) {
    if (!g_IconsEnabled) {
        // Returning here also holds the fade, which goes on from the same value once icons are
        // switched on again.
        SetFlags(GetFlags() & ~FlagVisible);
        return true;
    }
    SetFlags(GetFlags() | FlagVisible);
    const CVisTime* time = CVisTime::GetInstance();
    // Without a clock each call counts as a new frame. With one, further calls in the same frame
    // stop at the next line, so several views do not speed up the fade.
    const std::uint64_t frame = time ? time->GetFrameCount() : m_LastFrame + 1;
    if (m_LastFrame == frame) return true;
    if (m_Icon) {
        // The inverse camera matrix supplies the rotation; its translation is replaced by the
        // icon's own, or the icon would jump to the camera's place.
        CMatMatrix43 facing = view.GetCamera().GetCameraMatrix().GetInverse();
        facing.t = m_Icon->GetLocalTransform().t;
        m_Icon->SetTransform(facing);
    }
    // The end of a fade-out deletes this node: nothing of it may be touched afterwards.
    if (!CVisFadeNode::Update()) return false;
    SetOpacity(GetValue());
    m_LastFrame = frame;
    return true;
}

void CVisDialogState::OnFadedOut() {
    // Detached first, because RemoveDialog deletes this object.
    SetLink(nullptr);
    m_Owner->RemoveDialog();
}
