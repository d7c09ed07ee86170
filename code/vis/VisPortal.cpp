/*
 * Ties a portal's open state to a fog-of-war revealer and an effect child node. Opening comes from
 * the constructor or the enabled event, closing from the disabled event. Each opening draws a new
 * revealer id from a process-wide counter, so portals do not share ids.
 */
#include "VisPortal.h"

#include "GdObject.h"
#include "VisFOW.h"
#include "VisFxNode.h"
#include "VisManager.h"

namespace {
std::int32_t g_PortalOpenings = 0;

// Null without a manager or while it has no root; the callers then skip the fog part.
CVisFOW* VisPortalFog() {
    CVisManager* manager = CVisManager::GetInstance();
    return manager && manager->GetRoot() ? manager->GetFogOfWar() : nullptr;
}
}  // namespace

void VisAddObjectViewer(std::int32_t key, const CGdObject& object) {
    CVisFOW* fog = VisPortalFog();
    if (!fog) return;
    const CMatVector3& position = object.GetWorldPosition();
    // The revealer is placed on the ground plane, so only x and z are passed.
    const float ground[2] = {position.x, position.z};
    fog->AddRevealer(key, ground, CVisPortal::kViewerRadius, CVisPortal::kViewerEyeHeight);
}

CVisFxNodeBase* VisStartKindEffect(const CResModelList& models, std::uint8_t kind, CDrwNode& node) {
    const CResModelEntry* entry = models.FindEntryByExtension(kind, ".xml");
    if (!entry) return nullptr;
    return CVisFxNodeBase::Create(entry->name, node.GetScene(), node, nullptr, nullptr, nullptr, nullptr,
                                  new CVisFxNodeMasterHelper(), CMatVector3(), true);
}

CVisPortal::CVisPortal(IDrwScene* scene, CGdObject* object, bool open, CVisTerrain* terrain,
                       CPlnWind* treeWind, bool editor)
    : CVisObject(scene, object, terrain, treeWind, editor) {
    if (open) Open();
}

CVisPortal::~CVisPortal() {
    // Also runs for a portal closed earlier, because Close keeps the id; 0 means it never opened.
    if (m_ViewerId != 0)
        if (CVisFOW* fog = VisPortalFog()) fog->RemoveRevealers(m_ViewerId);
    DeleteChild(m_PortalEffect);
}

std::int32_t CVisPortal::GetOpeningCount() {
    return g_PortalOpenings;
}

void CVisPortal::Open() {
    m_ViewerId = kViewerIdBase + ++g_PortalOpenings;
    VisAddObjectViewer(m_ViewerId, *GetObject());
    // An effect already present is kept, not started a second time.
    if (!m_PortalEffect) m_PortalEffect = VisStartKindEffect(GetModelList(), kEffectKind, *this);
}

void CVisPortal::Close() {
    if (m_ViewerId != 0)
        if (CVisFOW* fog = VisPortalFog()) fog->RemoveRevealers(m_ViewerId);
    DeleteChild(m_PortalEffect);
}

void CVisPortal::OnPortalEnabled(CGdObject*) {
    Open();
}

void CVisPortal::OnPortalDisabled(CGdObject*) {
    Close();
}
