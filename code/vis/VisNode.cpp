/*
 * Supplies the shared behaviour of visual nodes: visibility, fog flag, near-camera opacity and the
 * overlays above an entity. Each update reads the camera and the installed fog source, then stores
 * the fog flag and sets the opacity. The fade switch and the fog source are shared by all nodes,
 * so changing either takes effect at a node's next update. Overlays live in a record made on first
 * demand. The dialog in it is a raw pointer, which needs clearing whenever the icon is deleted.
 */
#include "VisNode.h"

#include <algorithm>
#include <cmath>

#include "DspView.h"
#include "VisDialogState.h"
#include "VisOverlays.h"

namespace {

bool g_NearFade = true;
const IVisFogVisibility* g_Fog = nullptr;

}  // namespace

// ---- CVisNodeBase ----

CVisNodeBase::CVisNodeBase(IDrwScene* scene) : CDrwNode(scene) {}

CVisNodeBase::~CVisNodeBase() = default;

// Without a draw box the result is a box of zero size at the world position, so the node still has
// a place in the tree.
CGeoAABox CVisNodeBase::GetTreeBox() const {
    if (m_Volumes.IsSet(CDrwVolumes::Draw)) return m_Volumes.GetBBox(CDrwVolumes::Draw);
    const CMatVector3& at = GetWorldTransform().t;
    return CGeoAABox(at, at);
}

void CVisNodeBase::SetAttachment(std::unique_ptr<CAttachment> attachment) { m_Attachment = std::move(attachment); }

// m_Hidden is written first because SetVisible reads it: in the other order, showing a hidden node
// would leave the draw flag clear.
void CVisNodeBase::SetHidden(bool hidden) {
    m_Hidden = hidden;
    SetVisible(!hidden);
}

// ---- SVisNodeOverlays ----

SVisNodeOverlays::SVisNodeOverlays(CVisNotificationNode* node) : owner(node) {}

SVisNodeOverlays::~SVisNodeOverlays() { DeleteAll(); }

// Can run twice: each pointer is null afterwards, and deleting null does nothing. That happens
// when ~CVisNode calls it and the record's own destructor calls it again.
void SVisNodeOverlays::DeleteAll() {
    healthBar.reset();
    donut.reset();
    text.reset();
    delete dialog;
    dialog = nullptr;
}

// ---- CVisNode ----

CVisNode::CVisNode(IDrwScene* scene, CGdEntity* entity) : CVisNodeBase(scene), m_Entity(entity) {}

CVisNode::~CVisNode() {
    // The overlays go before the attachment and the draw node's children.
    if (m_Overlays) m_Overlays->DeleteAll();
    m_Overlays.reset();
}

void CVisNode::SetNearFadeEnabled(bool enabled) { g_NearFade = enabled; }
bool CVisNode::IsNearFadeEnabled() { return g_NearFade; }
void CVisNode::SetFogVisibility(const IVisFogVisibility* fog) { g_Fog = fog; }
const IVisFogVisibility* CVisNode::GetFogVisibility() { return g_Fog; }

// The cast gives a null owner when this node is no CVisNotificationNode. The owner is fixed when
// the record is made.
SVisNodeOverlays& CVisNode::Overlays() {
    if (!m_Overlays) m_Overlays = std::make_unique<SVisNodeOverlays>(dynamic_cast<CVisNotificationNode*>(this));
    return *m_Overlays;
}

// Distance is measured along the camera's third row, not in a straight line, and fabs treats a box
// behind the camera like one in front. With a unit-length row, a centre 13 away gives d = 10 and
// opacity (10 - 8) * 0.25 = 0.5; at 11 or less it is 0, at 15 or more 1.
float CVisNode::NearFadeOpacity(const CGeoAABox& box, const CMatMatrix43& camera) {
    // Only the height counts here: a wide but low box stays opaque.
    if (box.max.y - box.min.y <= 1.4f) return 1.0f;
    const CMatVector3 centre = CGeoSphere(box).centre;
    const CMatVector3 forward = camera.GetRow(2);
    const CMatVector3 toNode = centre - camera.t;
    const float d = std::fabs(toNode.x * forward.x + toNode.y * forward.y + toNode.z * forward.z) - 3.0f;
    return std::clamp((d - 8.0f) * 0.25f, 0.0f, 1.0f);
}

bool CVisNode::Update(CDspView& view) {
    const CDrwVolumes& volumes = GetVolumes();
    const CMatVector3 centre = volumes.IsSet(CDrwVolumes::Draw)
                                   ? CGeoSphere(volumes.GetBBox(CDrwVolumes::Draw)).centre
                                   : GetWorldTransform().t;
    m_Fogged = TestFogged(centre);

    float opacity = 1.0f;
    // The fade prefers the Position volume to the draw box, while the fog test above uses the draw
    // box.
    const CDrwVolumes::EType kind = volumes.IsSet(CDrwVolumes::Position) ? CDrwVolumes::Position : CDrwVolumes::Draw;
    if (g_NearFade && GetVisualKind() == 2 && volumes.IsSet(kind))
        opacity = NearFadeOpacity(volumes.GetBBox(kind), view.GetCamera().GetCameraMatrix());
    // Set on each update, so a node returns to 1 once the fade is switched off.
    SetOpacity(opacity);
    return true;
}

void CVisNode::DeleteChild(CDrwNode*& child) {
    CDrwNode* node = child;
    child = nullptr;
    // The search compares addresses only, so a pointer to a node that was already deleted is
    // dropped without being read.
    if (!node || std::find(GetChildren().begin(), GetChildren().end(), node) == GetChildren().end()) return;
    node->SetLink(nullptr);
    delete node;
}

bool CVisNode::TestFogged(const CMatVector3& centre) const { return g_Fog && g_Fog->GetVisibility(centre) < 128; }

void CVisNode::HideOverlays(bool hide) {
    if (!m_Overlays) return;
    if (m_Overlays->healthBar) m_Overlays->healthBar->SetVisible(!hide);
    if (m_Overlays->text) m_Overlays->text->SetVisible(!hide);
}

// ---- CVisNotificationNode ----

CVisNotificationNode::CVisNotificationNode(IDrwScene* scene, CGdEntity* entity) : CVisNode(scene, entity) {}

CVisNotificationNode::~CVisNotificationNode() = default;

void CVisNotificationNode::SetDonut(int kind) {
    SVisNodeOverlays& overlays = Overlays();
    if (overlays.donut)
        overlays.donut->SetKind(kind);
    else if (kind != 0)
        overlays.donut = std::make_unique<CVisDonutDecal>(*this, kind);
}

void CVisNotificationNode::RemoveDonut() { Overlays().donut.reset(); }

// The second null check covers both hiding without a bar and a CreateHealthBar that returns null.
// A faded-out bar is kept, and the next show fades the same one in.
void CVisNotificationNode::ShowHealthBar(bool show) {
    SVisNodeOverlays& overlays = Overlays();
    if (!overlays.healthBar && show) overlays.healthBar = CreateHealthBar();
    if (!overlays.healthBar) return;
    if (show)
        overlays.healthBar->FadeIn();
    else
        overlays.healthBar->FadeOut();
}

void CVisNotificationNode::RemoveHealthBar() { Overlays().healthBar.reset(); }

void CVisNotificationNode::SetText(const std::wstring& caption, const CMatVector3& offset, std::uint32_t colour,
                                   int) {
    if (!caption.empty()) m_Caption = caption;
    SVisNodeOverlays& overlays = Overlays();
    // The old text goes before its successor is built; assignment alone would have both alive
    // during construction.
    overlays.text.reset();
    overlays.text = std::make_unique<CVisText>(*this, m_Caption, "Medium", offset, colour, false);
}

void CVisNotificationNode::RemoveText() { Overlays().text.reset(); }

void CVisNotificationNode::StartDialog(int kind, const CMatVector3& offset) {
    SVisNodeOverlays& overlays = Overlays();
    delete overlays.dialog;
    // Cleared before the constructor runs: if that throws, DeleteAll must not delete the old icon
    // a second time.
    overlays.dialog = nullptr;
    overlays.dialog = new CVisDialogState(*this, kind, offset);
    overlays.dialog->FadeIn();
}

// Only starts the fade. The record keeps the pointer, so RemoveDialog or StartDialog can still
// delete the icon.
void CVisNotificationNode::EndDialog() {
    if (GetOverlays() && GetOverlays()->dialog) GetOverlays()->dialog->FadeOut();
}

void CVisNotificationNode::RemoveDialog() {
    SVisNodeOverlays* overlays = GetOverlays();
    if (!overlays || !overlays->dialog) return;
    CVisDialogState* dialog = overlays->dialog;
    overlays->dialog = nullptr;
    dialog->SetLink(nullptr);
    delete dialog;
}

std::unique_ptr<CVisHealthBar> CVisNotificationNode::CreateHealthBar() { return nullptr; }
