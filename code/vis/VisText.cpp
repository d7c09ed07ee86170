/*
 * Places captions on screen over a world anchor and draws them through the manager's glyph batch.
 * Update projects the node's world position to pixels and stores it, Render lays the glyphs out
 * from there, and UpdateVolumes sets the node's draw box. A false result from Update means that
 * the object may already be deleted and must not be used again. CVisDigit adds ageing and rising
 * by the shared clock.
 */
#include "VisText.h"

#include <cmath>

#include "DrwBatchRenderer.h"
#include "DrwRenderQueue.h"
#include "DspView.h"
#include "MatMatrix44.h"
#include "MatVector4.h"
#include "UIFont.h"
#include "UIFontManager.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisOverlayFacts.h"
#include "VisTime.h"

namespace {

constexpr std::uint32_t kShadowColour = 0xFF000000u;

CUIFont* FindFont(const std::string& name) {
    const CVisManager* manager = CVisManager::GetInstance();
    const CUIFontManager* fonts = manager ? manager->GetFontManager() : nullptr;
    return fonts ? fonts->GetFont(name) : nullptr;
}

std::u16string ToU16(const std::wstring& text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) out.push_back(static_cast<char16_t>(c));
    return out;
}

}  // namespace

bool CVisText::AnchorBox(const CDrwNode& anchor, CGeoAABox& box) {
    const CDrwVolumes& volumes = anchor.GetVolumes();
    if (volumes.IsSet(CDrwVolumes::Position)) {
        box = volumes.GetBBox(CDrwVolumes::Position);
        return true;
    }
    if (volumes.IsSet(CDrwVolumes::Draw)) {
        box = volumes.GetBBox(CDrwVolumes::Draw);
        return true;
    }
    return false;
}

CVisText::CVisText(CVisNotificationNode& anchor, const std::wstring& caption, const std::string& fontName,
                   const CMatVector3& offset, std::uint32_t colour, bool boundsTracking)
    : CVisOverlayNode(anchor.GetScene(), std::make_unique<CDrwNodeLinkDefault>(&anchor, CMatVector3{})),
      m_Font(FindFont(fontName)),
      m_Caption(caption),
      m_FontName(fontName),
      m_BoundsTracking(boundsTracking),
      m_Anchor(&anchor),
      m_Colour(colour) {
    VisSetOverlayDrawFlags(*this);
    AnchorBox(anchor, m_Box);
    m_Volumes.SetBBox(CDrwVolumes::Draw, m_Box);
    CMatMatrix43 local;
    local.t = offset;
    SetTransform(local);
}

CVisText::~CVisText() = default;

bool CVisText::Update(CDspView& view) {
    if (m_AnchorLost) {
        // Removal from here, not from UpdateVolumes: the volume walk still holds this node.
        Remove();
        return false;
    }
    if (!m_Font) return true;
    const CDspCamera& camera = view.GetCamera();
    const CMatVector3 p = GetWorldTransform().t;
    const CMatVector4 clip = camera.GetViewProjectionMatrix().Transform(CMatVector4(p, 1.0f));
    // No projection exists for w = 0; the last screen position stays in use.
    if (clip.w == 0.0f) return true;
    const float ndcX = clip.x / clip.w, ndcY = clip.y / clip.w, ndcZ = clip.z / clip.w;
    const float width = static_cast<float>(view.GetViewport().width);
    const float height = static_cast<float>(view.GetViewport().height);
    // Maps -1..1 to pixels, y downwards, and centres the text: width 800, ndcX 0 and a text 100
    // wide give 400 - 50 = 350.
    m_ScreenX = (ndcX + 1.0f) * 0.5f * width - m_Font->GetTextWidth(ToU16(m_Caption)) * 0.5f;
    m_ScreenY = (1.0f - ndcY) * 0.5f * height;
    if (m_BoundsTracking && width > 0.0f && height > 0.0f) {
        // Turns the text's start back into world space at the node's own depth. Its distance from
        // p on each axis becomes the box's half size, with 0.001 added so that no side has zero
        // length.
        const CMatVector4 screen(m_ScreenX / width * 2.0f - 1.0f, 1.0f - m_ScreenY / height * 2.0f, ndcZ,
                                 1.0f);
        const CMatVector4 q = camera.GetInverseViewProjectionMatrix().Transform(screen);
        if (q.w != 0.0f) {
            const CMatVector3 d(std::fabs(q.x / q.w - p.x) + 0.001f, std::fabs(q.y / q.w - p.y) + 0.001f,
                                std::fabs(q.z / q.w - p.z) + 0.001f);
            m_Box = CGeoAABox(p.x - d.x, p.y - d.y, p.z - d.z, p.x + d.x, p.y + d.y, p.z + d.z);
        }
    }
    return true;
}

void CVisText::UpdateVolumes() {
    // With tracking the anchor is not asked for its box, so such a text does not leave this way.
    if (m_BoundsTracking) {
        m_Volumes.Clear();
        m_Volumes.SetBBox(CDrwVolumes::Draw, m_Box);
        return;
    }
    const CDrwVolumes& anchor = m_Anchor->GetVolumes();
    if (!anchor.IsSet(CDrwVolumes::Draw)) {
        m_AnchorLost = true;
        return;
    }
    m_Box = anchor.GetBBox(CDrwVolumes::Draw);
    m_Volumes.Clear();
    m_Volumes.SetBBox(CDrwVolumes::Draw, m_Box);
}

void CVisText::Render(CDrwRenderQueue& queue, float) {
    CVisManager* manager = CVisManager::GetInstance();
    CDspView* view = queue.GetView();
    // Glyphs go to the batch once per frame: with the main colour pass's gathering, not the reflection's or
    // the normals'.
    if (!m_Font || !manager || !view || queue.GetPassKind() != 1) return;
    CDrwBatchRenderer& batch = *manager->GetBatchRenderer();
    // Layout works on copies, so m_ScreenX and m_ScreenY stay valid as the line's start for the
    // next Render.
    float x = m_ScreenX, y = m_ScreenY;
    for (wchar_t c : m_Caption)
        m_Font->LayoutChar(batch, *view, 0, static_cast<std::uint32_t>(c), kShadowColour, m_Colour, x, y,
                           m_ScreenX, nullptr);
}

// RemoveText lets the anchor delete this object, so nothing may follow it.
void CVisText::OnFadedOut() {
    SetLink(nullptr);
    m_Anchor->RemoveText();
}

// ---- CVisDigit ----

namespace {

float AnchorHeight(const CDrwNode& anchor) {
    CGeoAABox box;
    return CVisText::AnchorBox(anchor, box) ? box.max.y - box.min.y : 0.0f;
}

}  // namespace

CVisDigit::CVisDigit(CVisNotificationNode& anchor, const std::wstring& caption, const std::string& fontName,
                     const CMatVector3& offset, std::uint32_t colour, bool boundsTracking)
    : CVisText(anchor, caption, fontName, CMatVector3(offset.x, AnchorHeight(anchor), offset.z), colour,
               boundsTracking),
      m_LastTime(CVisTime::SecondsOrZero()) {}

bool CVisDigit::Update(CDspView& view) {
    const CVisTime* time = CVisTime::GetInstance();
    const std::uint64_t frame = time ? time->GetFrameCount() : m_LastFrame + 1;
    // Further calls in the same clock frame change nothing, so several views do not age the digit
    // faster. Without a clock every call passes.
    if (m_LastFrame >= frame && time) return true;
    const double now = CVisTime::SecondsOrZero();
    const double dt = now - m_LastTime;
    m_Elapsed += dt;
    if (m_Elapsed > kLifetime) {
        Remove();
        return false;
    }
    // False means that Remove, which is virtual, has already deleted this digit; touch no member.
    if (!CVisText::Update(view)) return false;
    CMatMatrix43 local = GetLocalTransform();
    // A step of 0.1 seconds lifts it by 0.25 units. The screen position was computed before this,
    // so the lift shows with the next clock frame.
    local.t.y += kRiseSpeed * static_cast<float>(dt);
    SetTransform(local);
    m_LastTime = now;
    m_LastFrame = frame;
    return true;
}

// Needs an object made with new. The digit bypasses RemoveText, so the anchor's own text is left
// alone.
void CVisDigit::Remove() {
    SetLink(nullptr);
    delete this;
}
