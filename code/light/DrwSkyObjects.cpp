/*
 * Draws a generated star field and up to two textured discs through one shared material. Settings
 * arrive first and fix sizes, textures and the conversion from light to radiance; the per-frame
 * light update then stores a direction and a colour, and Render turns these into tints and quad
 * corners. The order matters, because a body's colour is computed with the factor its settings
 * left behind, and new settings clear direction and colour. The second body's direction also turns
 * the stars.
 */
#include "DrwSkyObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrwRenderContext.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspTexturedMaterialHandler.h"
#include "DspView.h"
#include "MatMatrix43.h"
#include "MatRandom.h"
#include "MatScalar.h"

namespace {

constexpr float kHalfDegree = 0.008726646f;  // π / 360: half the diameter, in radians
constexpr float kDegree = 0.017453292f;
constexpr float kTextureBias = 4.0f;
constexpr std::uint32_t kBlendMode = 773;
constexpr std::uint32_t kBlendedKey = 5120;
constexpr std::uint32_t kPlainMode = 0, kStarsMode = 8;

// A body or star texture with its own clamped, linear sampling.
std::unique_ptr<CDspStdTexture> LoadSkyTexture(const std::string& name, bool clamp) {
    auto texture = std::make_unique<CDspStdTexture>(name, kTextureBias, 0);
    if (CDspBaseTextures* textures = DspGetTextures(); textures && texture->GetHandle() >= 0)
        textures->SetOwnSamplerStates(texture->GetHandle(), true);
    if (clamp) texture->SetSamplerState(CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressClamp);
    texture->SetSamplerState(CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
    return texture;
}

// Lifts the disc off the horizon and flattens it there.
float HorizonLift(float y) { return (3.5f * y + std::sqrt(y * y + 0.02f)) / (3.5f + 1.0f); }

}  // namespace

CDrwStarMesh::CDrwStarMesh(const CDrwAlignedVertexArray<SDrwStarVertex>& stars)
    : CDspMesh(static_cast<std::uint32_t>(stars.Size()), 0, 1, DSP_PRIM_POINTLIST) {
    SetBox({-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f});
    m_Vertices = std::make_unique<CDrwStarVertices>(static_cast<std::uint32_t>(stars.Size()), 0);
    SDrwStarVertex* vertices = nullptr;
    // The copy is sized by the array, so the buffer made just above must have the same star count.
    if (m_Vertices->LockAll(vertices) && vertices) {
        std::memcpy(vertices, stars.Data(), stars.Size() * sizeof(SDrwStarVertex));
        m_Vertices->Unlock();
    }
}

CDrwStarMesh::~CDrwStarMesh() = default;

CDspVertices* CDrwStarMesh::GetVertices(std::uint32_t stream) { return stream == 0 ? m_Vertices.get() : nullptr; }

// Defined here because destroying the texture pointer needs the complete texture type, which the
// header only forward-declares.
CDrwSkyObjects::SSkyBody::SSkyBody() = default;
CDrwSkyObjects::SSkyBody::~SSkyBody() = default;
CDrwSkyObjects::SStars::SStars() = default;
CDrwSkyObjects::SStars::~SStars() = default;

CDrwSkyObjects::CDrwSkyObjects()
    : m_Quad(std::make_unique<CDrwQuadStreamMesh>()), m_StarStream(std::make_unique<CDrwStarStreamMesh>()) {
    CDrwAlignedVertexArray<SDrwSkyQuadVertex>& quad = m_Quad->Vertices();
    quad.Resize(4);
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    // The texture coordinates are written once and Render changes only positions. Bit 0 of the
    // corner number selects u and the +t1 side, bit 1 selects v and the +t2 side, so this order
    // must match BodyCorners.
    for (int i = 0; i < 4; ++i) {
        quad[i].u = uv[i][0];
        quad[i].v = uv[i][1];
    }
    m_Quad->Indices() = {0, 2, 3, 3, 1, 0};
    m_Quad->SetPrimitiveKind(DSP_PRIM_TRIANGLELIST);
    m_StarStream->SetPrimitiveKind(DSP_PRIM_POINTLIST);
    BuildStarField(m_StarField);
    m_StarMesh = std::make_unique<CDrwStarMesh>(m_StarField);
    m_Material = std::make_unique<CDspTexturedMaterial>(static_cast<CDspTexture*>(nullptr));
    m_Material->blendMode = kBlendMode;
    m_Material->renderKeys[0] = kBlendedKey;
    m_Material->owned = false;
}

CDrwSkyObjects::~CDrwSkyObjects() = default;

void CDrwSkyObjects::BuildStarField(CDrwAlignedVertexArray<SDrwStarVertex>& out) {
    CMatRandom random(1, 0xEA8965F5u);
    out.Resize(kStarCount);
    // Each star draws x, y, z and then brightness from one sequence, so adding, dropping or
    // reordering a draw changes the whole field.
    for (SDrwStarVertex& star : out) {
        star.x = static_cast<std::int16_t>(random.NextInt(-10000, 10000));
        // The smaller y range gathers the stars in a band around the horizontal plane before
        // rotation. The vectors are not normalised; with w = 0 only their direction counts.
        star.y = static_cast<std::int16_t>(random.NextInt(-3000, 3000));
        star.z = static_cast<std::int16_t>(random.NextInt(-10000, 10000));
        star.w = 0;
        const float u = random.GetFloat();
        // Makes bright stars rare: u = 0 gives 255, u = 0.5 gives 4, and above about 0.69 the byte
        // is 0.
        const auto c = static_cast<std::uint8_t>(255.0f * std::exp(-8.0f * u));
        star.colour[0] = star.colour[1] = star.colour[2] = c;
        star.colour[3] = 255;
    }
}

void CDrwSkyObjects::SetBody(std::uint32_t index, const SBodySettings& settings) {
    if (index >= kBodies) return;
    SSkyBody& body = m_Bodies[index];
    body.direction = {};
    body.colour = {};
    const float half = settings.diameter * kHalfDegree;
    // A diameter of 0.5° gives a half angle of 0.00436 and nearly the same half size, with a
    // radiance factor of about 16,700. A diameter of 0 makes the factor infinite, but the half
    // size is then 0 and Render skips the body.
    body.halfSize = std::tan(half);
    // In double: 1 − cos of a small angle loses most of its digits in float.
    body.radianceFactor = static_cast<float>(1.0 / ((1.0 - std::cos(double(half))) * double(kMatTwoPi)));
    body.modifier = settings.modifier;
    body.texture.reset();
    // No name, no body: a file without the body's texture must not draw an untextured square.
    if (!settings.texture.empty()) body.texture = LoadSkyTexture(settings.texture, true);
    body.settings = settings;
}

void CDrwSkyObjects::SetStars(const SStarSettings& settings) {
    m_Stars.radiance = settings.radiance;
    m_Stars.rotation = CMatMatrix33::FromEulerAngles(
        {settings.elevationOffset * kDegree, settings.azimuthOffset * kDegree, 0.0f, 0});
    m_Stars.texture.reset();
    // Unlike a body, the field is still drawn when the name is empty; Render then passes a null
    // texture.
    if (!settings.texture.empty()) m_Stars.texture = LoadSkyTexture(settings.texture, false);
    m_Stars.settings = settings;
}

void CDrwSkyObjects::SetBodyLight(std::uint32_t index, const CMatVector3& direction, const CMatVector3& light) {
    if (index >= kBodies) return;
    m_Bodies[index].direction = direction;
    // Uses the factor of the current diameter, so after SetBody the colour stays zero until this
    // is called again.
    m_Bodies[index].colour = light * m_Bodies[index].radianceFactor;
}

std::array<CMatVector3, 4> CDrwSkyObjects::BodyCorners(const CMatVector3& d, float s) {
    CMatVector3 side = CMatVector3(0.0f, 1.0f, 0.0f).Cross(d);
    // Straight overhead any horizontal side will do; normalising zero would give NaN corners.
    if (side.x == 0.0f && side.z == 0.0f) side = {0.0f, 0.0f, -1.0f};
    const CMatVector3 t1 = side.GetNormalized() * s;
    // t2 points downwards: before normalising, its y is d.y² − 1 for a unit d. Corners 0 and 1,
    // where the texture's v is 0, are therefore the upper edge, and `low` is that edge's height.
    const CMatVector3 t2 = t1.Cross(d).GetNormalized() * s;
    // For d = (1, 0, 0) and s = 0.01 the edges at y = 0.01 and −0.01 move to about 0.0393 and
    // 0.0237, so the disc rises and its height shrinks from 0.02 to 0.0156. Near y = 1 the shift
    // is only about 0.002.
    const float low = HorizonLift(d.y - t2.y), high = HorizonLift(d.y + t2.y);
    const CMatVector3 q0 = d - t1 - t2, q1 = d + t1 - t2, q2 = d - t1 + t2, q3 = d + t1 + t2;
    return {CMatVector3(q0.x, low, q0.z), CMatVector3(q1.x, low, q1.z), CMatVector3(q2.x, high, q2.z),
            CMatVector3(q3.x, high, q3.z)};
}

void CDrwSkyObjects::Render(CDspView& view, float scale) {
    if (!view.IsBegun()) return;
    CDrwRenderContext context;
    CDspTexturedMaterial& material = *m_Material;
    material.useVertexColor = false;
    material.owned = false;

    // The field turns with the moon; before the moon has a direction it stays as set.
    const CMatVector3& moon = m_Bodies[kMoon].direction;
    CMatMatrix33 facing;
    if (moon.x != 0.0f || moon.y != 0.0f || moon.z != 0.0f) facing.LookAt(moon, {0.0f, 1.0f, 0.0f});
    CMatMatrix43 world;
    world.SetRotation(MatMultiply(facing, m_Stars.rotation));
    view.SetWorldMatrix(world);
    // Tints are square roots of radiance, here and for the bodies; the clamp keeps a negative
    // product from becoming NaN.
    const float g = std::sqrt(std::max(0.0f, scale * m_Stars.radiance));
    material.displayMode = kStarsMode;
    material.texture = m_Stars.texture.get();
    std::fill(material.tint, material.tint + 3, g);
    material.glowAlpha = 0.0f;
    CDspRenderState* rs = DspGetRenderState();
    // Switched on for the star draw alone and off again before the quads, which share the same
    // render state.
    if (rs) rs->SetPointSprites(1);
    m_StarMesh->Render(view, context, material, nullptr, 0);
    if (rs) rs->SetPointSprites(0);

    if (view.GetPassKind() == kReflectionView) return;
    // The corners are already final directions, so the star field's rotation must not stay in
    // force for them.
    view.SetWorldMatrix(CMatMatrix43());
    const CDspGlowParameters& glow = view.GetGlowParameters();
    for (SSkyBody& body : m_Bodies) {
        // Written as a negated comparison so that a NaN half size is skipped along with zero and
        // negative ones.
        if (!body.texture || !(body.halfSize > 0.0f)) continue;
        const std::array<CMatVector3, 4> corners = BodyCorners(body.direction, body.halfSize);
        material.displayMode = kPlainMode;
        material.texture = body.texture.get();
        const float b = scale * 1.0f * body.modifier;
        for (int c = 0; c < 3; ++c) material.tint[c] = std::sqrt(std::max(0.0f, b * body.colour[c]));
        // Uses the weighted radiance itself, not its square root, capped at 1. With b = 2, a
        // colour of 0.5 in each channel, weights summing to 1 and a glow scale of 0.25, the result
        // is 0.25.
        material.glowAlpha =
            view.IsGlowEnabled()
                ? std::min(1.0f, b * (body.colour.x * glow.w0 + body.colour.y * glow.w1 + body.colour.z * glow.w2) *
                                     glow.scale)
                : 0.0f;
        // Both bodies reuse this one quad. That works because the stream mesh sends its vertices
        // at each draw, so the second body may overwrite the first one's corners.
        CDrwAlignedVertexArray<SDrwSkyQuadVertex>& quad = m_Quad->Vertices();
        for (int i = 0; i < 4; ++i) {
            quad[i].x = corners[i].x;
            quad[i].y = corners[i].y;
            quad[i].z = corners[i].z;
            quad[i].w = 0.0f;
        }
        m_Quad->Render(view, context, material, nullptr, 0);
    }
    // The material only borrows the pointer, and SetBody can destroy that texture before the next
    // draw.
    material.texture = nullptr;
}
