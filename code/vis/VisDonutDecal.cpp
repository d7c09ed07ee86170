/*
 * Chooses the ring's geometry once, in the constructor, from the owner's entity and the overlay
 * facts: a terrain decal, a turning hero decal or a ring mesh. Build sets m_Size and m_Colour
 * before calling the Make methods, since these read them. Afterwards SetKind changes only colour
 * and fade direction, with ApplyColour carrying m_Colour to the material in use. Update advances
 * the fade and the turning, and its false result means that the object no longer exists.
 */
#include "VisDonutDecal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BaseTimer.h"
#include "DonutMesh.h"
#include "DrwMeshNode.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "TrnDecalNodeDynamic.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisOverlayFacts.h"
#include "VisText.h"
#include "VisTime.h"

namespace {

constexpr std::uint32_t kFigureRingMesh = 0x1;  // figure flag: drawn with the ring mesh like a building
constexpr std::uint32_t kPassRenderMask = 32;

void SetRgb(float rgb[3], float r, float g, float b) {
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

void SetBytes(float rgb[3], int r, int g, int b) {
    SetRgb(rgb, r / 255.0f, g / 255.0f, b / 255.0f);
}

// Through bytes and back, as the hero decal's colour is kept.
float ViaByte(float c) {
    // The cast drops the fraction: 0.5 becomes 127.5, then 127, and returns as about 0.498. The
    // input must lie within 0 to 1 to fit a byte.
    return static_cast<float>(static_cast<std::uint8_t>(c * 255.0f)) / 255.0f;
}

const CGeoHeightField* WorldHeights() {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = ids ? ids->GetWorld() : nullptr;
    return world ? &world->GetHeightField() : nullptr;
}

}  // namespace

void CVisDonutDecal::KindColour(int kind, float rgb[3]) {
    switch (kind) {
        case 1:
        case 3:
            SetBytes(rgb, 111, 255, 106);
            break;
        case 4:
            SetBytes(rgb, 0, 96, 0);
            break;
        case 6:
        case 8:
            SetBytes(rgb, 255, 109, 90);
            break;
        case 10:
        case 12:
            SetBytes(rgb, 106, 183, 255);
            break;
        default:
            SetRgb(rgb, 1.0f, 1.0f, 1.0f);
            break;
    }
}

// Size 10 gives 31 segments; size 4 would give 12 and is raised to 20, size 20 would give 62 and
// is cut to 50.
std::uint32_t CVisDonutDecal::RingSegments(float size) {
    const float segments = std::trunc(size * std::numbers::pi_v<float>);
    return static_cast<std::uint32_t>(std::clamp(segments, 20.0f, 50.0f));
}

CVisDonutDecal::CVisDonutDecal(CVisNotificationNode& owner, int kind)
    : CVisOverlayNode(owner.GetScene(), nullptr), m_Kind(kind), m_Owner(&owner) {
    SetFlags(GetFlags() & ~FlagPickable);
    Build();
}

CVisDonutDecal::~CVisDonutDecal() {
    // The children go before the material the ring mesh node draws with.
    delete m_Decal;
    delete m_HeroDecal;
    delete m_RingNode;
}

// The base is constructed without a link, so the ring joins the node tree only here. Repeated
// calls do nothing, which lets Build call it after MakeSizeDecal has already done so.
void CVisDonutDecal::AttachToOwner() {
    if (GetParent() == m_Owner) return;
    SetLink(std::make_unique<CDrwNodeTranslationLink>(m_Owner, CMatVector3{}));
}

CTrnDecalNodeDynamic* CVisDonutDecal::MakeDecal(CDspStdTexture* texture) {
    auto* decal = new CTrnDecalNodeDynamic(WorldHeights(), texture, m_Size, GetScene(),
                                           std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3{}));
    decal->SetRenderMask(kPassRenderMask);
    return decal;
}

void CVisDonutDecal::MakeSizeDecal(int index) {
    AttachToOwner();
    CVisManager* manager = CVisManager::GetInstance();
    m_Decal = MakeDecal(manager ? manager->GetSizeDecalTexture(index) : nullptr);
}

void CVisDonutDecal::MakeRingMesh() {
    CVisManager* manager = CVisManager::GetInstance();
    if (!manager) return;
    // Truncation makes near sizes share a key: 7.7 and 7.8 both give radius 3.5 and 24 segments.
    const CVisManager::SRingKey key(std::trunc(m_Size) * 0.5f, 0.033f, RingSegments(m_Size), 10u);
    CDonutMesh* mesh = manager->GetRingMesh(key);
    // The ring draws with the one-colour material the colour goes to.
    m_RingMaterial = std::make_unique<CDspMonoColorMaterial>(m_Colour, 0u);
    // The node gets a bare pointer to the material, which therefore has to outlive it.
    m_RingNode = new CDrwMeshNode(mesh, nullptr, m_RingMaterial.get(), GetScene(),
                                  std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3{}));
    m_RingNode->SetPassMask(m_RingNode->GetPassMask() & ~0x1000Au);
    m_RingNode->SetRenderMask(kPassRenderMask);
    ApplyColour();
}

// Reaches the size decal or else the ring mesh. The hero decal is left out, so it keeps the colour
// it was built with.
void CVisDonutDecal::ApplyColour() {
    if (m_Decal) {
        std::copy(m_Colour, m_Colour + 3, m_Decal->GetMaterial().colorRGB.begin());
    } else if (m_RingNode && m_RingMaterial) {
        std::copy(m_Colour, m_Colour + 3, m_RingMaterial->monoColor);
    }
}

// Tries figure, then building, then everything else. A figure or building whose facts are not
// available falls through to the last part and is measured by its anchor box.
void CVisDonutDecal::Build() {
    const CGdEntity* entity = m_Owner->GetEntity();
    // Without an entity there is nothing to measure, so the node is attached but draws no ring.
    if (!entity) {
        AttachToOwner();
        return;
    }
    KindColour(m_Kind, m_Colour);
    const IVisOverlayFacts& facts = IVisOverlayFacts::Get();
    const std::uint32_t category = entity->GetCategory();
    SVisFigureFacts figure;
    SVisBuildingFacts building;
    if (category == CGdEntity::CATEGORY_FIGURE && facts.GetFigure(*entity, figure)) {
        m_Size = VisFigureOverlaySize(figure.cylinderRadius);
        if (figure.flags & kFigureRingMesh) {
            MakeRingMesh();
            AttachToOwner();
            return;
        }
        if (figure.task != 2 && figure.task != 3) {
            // Larger radius types share decal index 3.
            MakeSizeDecal(static_cast<int>(std::min<std::uint32_t>(figure.radiusType, 3)));
        } else {
            m_Turning = true;
            // Enlarged before MakeDecal reads it, so a size of 2 is built as 2.4.
            m_Size *= 1.2f;
            // For owner 0 no decal is made at all; the node still turns but has nothing to show.
            if (figure.owner != 0) {
                CVisManager* manager = CVisManager::GetInstance();
                CDspStdTexture* hero =
                    manager ? manager->GetSelectionDecalTexture(figure.task == 3) : nullptr;
                for (int i = 0; i < 3; ++i) m_SecondColour[i] = ViaByte(m_Colour[i]);
                m_HeroDecal = MakeDecal(hero);
                std::copy(m_SecondColour, m_SecondColour + 3, m_HeroDecal->GetMaterial().colorRGB.begin());
            }
        }
        ApplyColour();
        if (figure.task == 5) {
            // Replaces the kind's colour for this task until the next SetKind with a kind other
            // than 0.
            SetBytes(m_Colour, 106, 183, 255);
            ApplyColour();
        }
        AttachToOwner();
        return;
    }
    if (category == CGdEntity::CATEGORY_BUILDING && facts.GetBuilding(*entity, building)) {
        // m_Size is a full width, hence twice the half size.
        m_Size = 2.0f * building.ringHalfSize;
        MakeRingMesh();
        AttachToOwner();
        return;
    }
    // The longer horizontal side counts, rounded up: a box of 4.2 by 3.1 gives size 5, and for an
    // object decal index 2 (2.5 cut down). Without a box the size stays 0 and the clamp gives
    // index 1.
    CGeoAABox box;
    if (CVisText::AnchorBox(*m_Owner, box))
        m_Size = std::ceil(std::max(box.max.x - box.min.x, box.max.z - box.min.z));
    if (category == CGdEntity::CATEGORY_OBJECT || category == CGdEntity::CATEGORY_RESOURCE_OBJECT) {
        MakeSizeDecal(static_cast<int>(std::clamp(m_Size * 0.5f, 1.0f, 4.0f)));
        ApplyColour();
        return;
    }
    MakeRingMesh();
    AttachToOwner();
}

void CVisDonutDecal::SetKind(int kind) {
    m_Kind = kind;
    // The colour is left alone, so the ring fades out in the one it had.
    if (kind == 0) {
        FadeOut();
        return;
    }
    KindColour(kind, m_Colour);
    ApplyColour();
    FadeIn();
}

bool CVisDonutDecal::Update(CDspView&) {
    if (CVisMain::GetOverlaySwitches().donuts)
        SetFlags(GetFlags() | FlagVisible);
    else
        SetFlags(GetFlags() & ~FlagVisible);
    const CVisTime* time = CVisTime::GetInstance();
    const std::uint64_t frame = time ? time->GetFrameCount() : m_LastFrame + 1;
    // The switch is handled above this, so a hidden ring goes on fading and can still be removed.
    if (m_LastFrame >= frame) return true;
    // The end of a fade-out deletes this node: nothing of it may be touched afterwards.
    if (!CVisFadeNode::Update()) return false;
    SetOpacity(GetValue());
    m_LastFrame = frame;
    if (m_Turning) {
        // Scaled by the frame time, so the speed does not depend on the frame rate; one full turn
        // takes about 20 seconds.
        const float angle = CBaseTimer::GetInstance().GetFrameTime() * kTurnRate;
        const float c = std::cos(angle), s = std::sin(angle);
        CMatMatrix43 local = GetLocalTransform();
        // Turns each row about the vertical axis: y stays, x and z mix. The translation is not
        // touched, so the ring spins in place.
        for (int i = 0; i < 3; ++i) {
            const CMatVector3 r = local.GetRow(i);
            local.SetRow(i, CMatVector3(r.x * c - r.z * s, r.y, r.x * s + r.z * c));
        }
        SetTransform(local);
    }
    return true;
}

void CVisDonutDecal::OnFadedOut() {
    // Detached first, because RemoveDonut deletes this object, and nothing may follow that call.
    SetLink(nullptr);
    m_Owner->RemoveDonut();
}
