/*
 * Draws a bar from one mesh of eight vertices: 0 to 3 are the coloured fill, 4 to 7 the black
 * frame. Setup writes what stays fixed, and Update rewrites the fill's corners and colour, turns
 * the bar and advances its fade. SetFill merely stores a number, so a new fill shows after the
 * next Update that runs in full. When a fade-out ends, OnFadedOut has the owner delete the bar
 * while Update is still on the call stack.
 */
#include "VisHealthBar.h"

#include <algorithm>
#include <cmath>

#include "DrwNodeBoneLink.h"
#include "DrwRenderQueue.h"
#include "DspStdMaterials.h"
#include "DspView.h"
#include "GdEntity.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisOverlayFacts.h"
#include "VisTime.h"

namespace {

constexpr float kHalfHeight = 0.05f;
// Keeps the fill out of the frame's plane at z 0; in one plane the two quads would compete for the
// same depth.
constexpr float kFillDepth = -0.1f;

bool BarsOn() {
    return CVisMain::GetOverlaySwitches().healthBars;
}

// Falls back to 1, the unscaled width, for a null entity, for other categories and when the facts
// lookup fails.
float WidthScaleOf(const CGdEntity* entity) {
    if (!entity) return 1.0f;
    const IVisOverlayFacts& facts = IVisOverlayFacts::Get();
    SVisFigureFacts figure;
    if (entity->GetCategory() == CGdEntity::CATEGORY_FIGURE && facts.GetFigure(*entity, figure))
        return VisFigureOverlaySize(figure.cylinderRadius);
    SVisBuildingFacts building;
    if (entity->GetCategory() == CGdEntity::CATEGORY_BUILDING && facts.GetBuilding(*entity, building))
        return building.barScale;
    return 1.0f;
}

}  // namespace

CVisHealthBar::CVisHealthBar(CVisNotificationNode& owner, float fill, float offsetX, float offsetY,
                             float offsetZ)
    : CVisOverlayNode(owner.GetScene(), std::make_unique<CDrwNodeTranslationLink>(&owner, CMatVector3{})),
      m_Fill(fill),
      m_Owner(&owner) {
    Setup(offsetX, offsetY, offsetZ);
}

CVisHealthBar::CVisHealthBar(CVisNotificationNode& owner, const CSkSkeletonInstance* skeleton,
                             const std::string& jointName, float fill, float offsetX, float offsetY,
                             float offsetZ)
    : CVisOverlayNode(owner.GetScene(), std::make_unique<CDrwNodeTranslationBoneLink>(
                                            &owner, skeleton, jointName, CMatVector3{})),
      m_Fill(fill),
      m_Owner(&owner) {
    Setup(offsetX, offsetY, offsetZ);
}

CVisHealthBar::~CVisHealthBar() = default;

void CVisHealthBar::Setup(float offsetX, float offsetY, float offsetZ) {
    VisSetOverlayDrawFlags(*this);
    SetFlags(GetFlags() & ~FlagPickable);
    // Without a manager the material stays null, and Render then queues nothing.
    if (const CVisManager* manager = CVisManager::GetInstance()) m_Material = manager->GetHealthBarMaterial();
    m_Mesh.Indices() = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

    auto& v = m_Mesh.Vertices();
    v.assign(8, SDspVertex_XYZ_Diffuse_Tex1{});
    // The texture coordinates never change with the fill, so the whole texture is squeezed into
    // the current length instead of being cut off.
    const float fillUV[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        v[i].u = fillUV[i][0];
        v[i].v = fillUV[i][1];
    }
    const float frame[4][2] = {
        {-0.5f, -kHalfHeight}, {-0.5f, kHalfHeight}, {0.5f, kHalfHeight}, {0.5f, -kHalfHeight}};
    for (int i = 0; i < 4; ++i) {
        SDspVertex_XYZ_Diffuse_Tex1& f = v[4 + i];
        f.x = frame[i][0];
        f.y = frame[i][1];
        f.z = 0.0f;
        f.diffuse = 0xFF000000u;
        f.u = f.v = 0.0f;
    }

    // Read once: a later change of the entity's size does not alter the bar's width.
    m_WidthScale = WidthScaleOf(m_Owner->GetEntity());
    CMatMatrix43 local;
    local.t = {offsetX, offsetY, offsetZ};
    // Row 0 is the local x axis, so a scale of 2 doubles the width and leaves the height alone.
    local.SetRow(0, local.GetRow(0) * m_WidthScale);
    SetTransform(local);
    FillColour(m_Fill, m_Colour);
}

// A fill of 0.25 gives t 0.5 and (1, 0.5, 0); 0.75 gives (0.5, 1, 0). Exactly 0.5 takes the lower
// branch and gives full yellow, which the upper branch also approaches, so there is no jump. The
// fill is not limited here; PackColour clamps the result.
void CVisHealthBar::FillColour(float fill, float rgb[3]) {
    if (fill > 0.5f) {
        const float t = (fill - 0.5f) * 2.0f;  // yellow → green
        rgb[0] = 1.0f - t;
        rgb[1] = 1.0f;
        rgb[2] = 0.0f;
    } else {
        const float t = fill * 2.0f;  // red → yellow
        rgb[0] = 1.0f;
        rgb[1] = t;
        rgb[2] = 0.0f;
    }
}

std::uint32_t CVisHealthBar::PackColour(const float rgb[3]) {
    // Adding 0.5 rounds to nearest: 0.5 becomes 128 and 1 stays 255. The clamp keeps a channel
    // from spilling into its neighbour's bits.
    auto byte = [](float c) { return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
}

bool CVisHealthBar::Update(CDspView& view) {
    const CVisTime* time = CVisTime::GetInstance();
    // With a clock, a second view in the same frame changes nothing; without one, each call counts
    // as a new frame.
    const std::uint64_t frame = time ? time->GetFrameCount() : m_LastFrame + 1;
    // True means the bar still exists. While bars are switched off the fade stands still too.
    if (m_LastFrame >= frame || !BarsOn()) return true;

    CMatMatrix43 facing = view.GetCamera().GetCameraMatrix().GetInverse();
    // The inverted camera matrix supplies just the orientation. Its translation is replaced by the
    // bar's own offset, and the width scale has to be applied again because the new rows do not
    // contain it.
    facing.t = GetLocalTransform().t;
    facing.SetRow(0, facing.GetRow(0) * m_WidthScale);
    SetTransform(facing);

    FillColour(m_Fill, m_Colour);
    const std::uint32_t colour = PackColour(m_Colour);
    // The fill is centred and shrinks from both ends: 0.5 spans −0.25 to 0.25 inside a frame from
    // −0.5 to 0.5.
    const float h = m_Fill * 0.5f;
    const float quad[4][2] = {{-h, -kHalfHeight}, {-h, kHalfHeight}, {h, kHalfHeight}, {h, -kHalfHeight}};
    auto& v = m_Mesh.Vertices();
    for (int i = 0; i < 4; ++i) {
        v[i].x = quad[i][0];
        v[i].y = quad[i][1];
        v[i].z = kFillDepth;
        v[i].diffuse = colour;
    }

    // The end of a fade-out deletes this node: nothing of it may be touched afterwards.
    if (!CVisFadeNode::Update()) return false;
    SetOpacity(GetValue());
    m_LastFrame = frame;
    return true;
}

void CVisHealthBar::UpdateVolumes() {
    const CMatVector3 p = GetWorldTransform().t;
    m_Volumes.Clear();
    // kFillDepth is negative, so adding it gives the lower z bound and subtracting it the upper: z
    // 5 gives 4.9 to 5.1.
    const CGeoAABox box(p.x - 0.5f, p.y - kHalfHeight, p.z + kFillDepth, p.x + 0.5f, p.y + kHalfHeight,
                        p.z - kFillDepth);
    m_Volumes.SetBBox(CDrwVolumes::Draw, box);
    m_Volumes.SetBBox(CDrwVolumes::Position, box);
}

void CVisHealthBar::Render(CDrwRenderQueue& queue, float passArgument) {
    if (!BarsOn() || !m_Material) return;
    queue.AddMesh(*this, m_Mesh, *m_Material, nullptr, passArgument, nullptr);
}

void CVisHealthBar::OnFadedOut() {
    // The link is cut while the bar still exists. The owner's call deletes this object, so it must
    // stay the last statement.
    SetLink(nullptr);
    m_Owner->RemoveHealthBar();
}
