/*
 * Draws the terrain from the batches and far records that PrepareFrame left, in one of two ways.
 * From shader level 2 up, Render hands the solid terrain to RenderShaderModel2, which does colour,
 * light, shadow and fog in one draw per batch or sector. Otherwise it layers a colour pass, a
 * light pass multiplied over it and a fog pass added on top. DrawNear and DrawFar issue the draw
 * calls for these passes and for RenderToShadowMap, so the passes cover identical geometry, and
 * the caller has to activate its shaders first.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspGeneratedShader.h"
#include "DspIndices.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspShadowMap.h"
#include "DspTexture.h"
#include "DspVertices.h"
#include "DspView.h"
#include "TrnDisplay.h"
#include "TrnDisplayOptions.h"
#include "TrnLodIndices.h"
#include "TrnSector.h"
#include "TrnSectorTextureCache.h"
#include "TrnShaderParameters.h"
#include "TrnTextureManager.h"
#include "TrnVertices.h"

namespace {

constexpr std::uint32_t kLightingFeature = 1u << 0;
constexpr std::uint32_t kFogFeature = 1u << 1;
constexpr std::uint32_t kShadowMapFeature = 1u << 2;
constexpr std::uint32_t kLinearColorSpace = 2050;
constexpr std::uint32_t kSectorCells = 32;
// A sector of 32 cells has 33 vertices along a side, the outer ones coinciding with its
// neighbours' edges, which makes 1089 in the grid.
constexpr std::uint32_t kSectorVertices = 33 * 33;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
// Converts a natural exponent to base 2: e^(-kd) equals 2^(-kd * 1.4427).
constexpr float kLog2E = 1.442695f;
constexpr float kLayerTiling = 0.166667f;
// Solid terrain is pushed back a hair, the wireframe overlay pulled towards the eye.
constexpr float kSolidBias = 1.9073486e-6f, kSolidSlopeBias = 7.6293945e-6f;
constexpr float kWireBias = -3.0517578e-5f, kWireSlopeBias = -1.2207031e-4f;

using TrnShaderParameters::BindPS;
using TrnShaderParameters::Column;
using TrnShaderParameters::Entry;
using TrnShaderParameters::WritePS;
using TrnShaderParameters::WriteVS;

// The sampler stage of a pixel parameter in the current map; −1 when not placed.
std::int32_t StageOf(const CDspGeneratedShader& shader, std::string_view name) {
    const std::vector<std::int32_t>* map = shader.GetCurrentMap();
    const std::uint32_t entry = Entry(shader, name);
    // An entry outside the current map counts as not placed, and SetAnisotropy then ignores the
    // -1.
    if (!map || entry >= map->size()) return -1;
    return (*map)[entry];
}

void SetAnisotropy(CDspRenderState& state, std::int32_t stage, std::uint32_t anisotropy) {
    if (stage < 0 || stage >= static_cast<std::int32_t>(CDspRenderState::kSamplerSlots)) return;
    // The slot's present filters are sent back unchanged, so just the anisotropy differs.
    const SDspSamplerSlot& s = state.samplers[stage];
    state.SetSamplerFilter(static_cast<std::uint32_t>(stage), s.minFilter, s.magFilter, s.mipFilter, anisotropy);
}

// Resets sampler stages 0 to 3 after a terrain pass, so a raised anisotropy does not carry over to
// whatever is drawn next.
void ClearAnisotropy(CDspRenderState& state) {
    for (std::uint32_t stage = 0; stage < 4; ++stage)
        if (state.samplers[stage].maxAnisotropy != 0) SetAnisotropy(state, static_cast<std::int32_t>(stage), 0);
}

std::uint32_t Features() {
    const CDspBaseMain* display = DspGetDisplay();
    return display ? display->GetDisplayParameters().features : 0u;
}

// The setting belongs to the texture, not to the pass, so RenderShaderModel2 switches it on before
// drawing and off again afterwards.
void SetSkySrgb(const CDspTexture* sky, std::uint32_t on) {
    CDspBaseTextures* service = DspGetTextures();
    if (sky && service) service->SetSamplerState(sky->GetHandle(), CDspBaseTextures::SAMPLER_SRGB, on);
}

}  // namespace

// viewForward points away from the eye, so subtracting it adds the direction back to the eye. When
// the two inputs are equal the zero vector is returned as it is, avoiding a division by zero.
CMatVector3 CTrnDisplay::HalfVector(const CMatVector3& sunDirection, const CMatVector3& viewForward) {
    CMatVector3 h = sunDirection - viewForward;
    const float length = h.Length();
    return length > 0.0f ? h * (1.0f / length) : h;
}

CTrnDisplay::SSunConstants CTrnDisplay::ComputeSunConstants(const STrnLighting& lighting,
                                                            const STrnDisplayOptions& options,
                                                            const CMatVector3& viewForward, bool linearColorSpace) {
    SSunConstants out;
    // Used as a switch: option values of 1 and 50 give the same highlight.
    const float f = options.words[STrnDisplayOptions::kSpecular] != 0 ? 1.0f : 0.0f;
    const float* S = &lighting.sunColor.x;
    const float* A = &lighting.ambient.x;
    for (int c = 0; c < 3; ++c) {
        // Outside linear colour space the colours are passed as square roots, so 0.25 becomes 0.5;
        // the clamp keeps a negative input from turning into NaN. Specular is scaled from the
        // unrooted colour in both cases.
        out.sun[c] = linearColorSpace ? S[c] : std::sqrt(std::max(S[c], 0.0f));
        out.specular[c] = f * (linearColorSpace ? 8.5f : 2.91f) * S[c];
        out.ambient[c] = linearColorSpace ? A[c] : std::sqrt(std::max(A[c], 0.0f));
    }
    const CMatVector3 h = HalfVector(lighting.sunDirection, viewForward);
    out.half[0] = h.x;
    out.half[1] = h.y;
    out.half[2] = h.z;
    return out;
}

// Draws the near batches with whatever shaders are active. With a layer shader given, the three
// textures of a batch's triple are bound before its draw; passes that need no layers pass null,
// and their own bindings stay in place.
void CTrnDisplay::DrawNear(CDspView& view, const CDspGeneratedShader* layers) {
    if (!m_NearVertices || !view.SetVertexDeclaration(m_NearDeclaration)) return;
    m_NearVertices->SetStream(view, 0);
    const std::uint32_t a = layers ? Entry(*layers, "LayerA") : kNoEntry;
    const std::uint32_t b = layers ? Entry(*layers, "LayerB") : kNoEntry;
    const std::uint32_t c = layers ? Entry(*layers, "LayerC") : kNoEntry;
    for (const CTrnNearBatch& batch : m_NearBatches) {
        // PrepareFrame can record a batch without vertices when its triangles belonged to sectors
        // promoted to far.
        if (batch.vertexCount == 0) continue;
        if (layers && m_Maps) {
            const CTrnLayerTriple& t = m_Triples[batch.triple];
            DspBindTextureEntry(*layers, a, m_Maps->GetLayerTexture(t.a));
            DspBindTextureEntry(*layers, b, m_Maps->GetLayerTexture(t.b));
            DspBindTextureEntry(*layers, c, m_Maps->GetLayerTexture(t.c));
        }
        view.Draw(batch.vertexCount / 3, batch.firstVertex, DSP_PRIM_TRIANGLELIST);
    }
}

// Draws far sectors from one shared grid, with heights from the sector's own stream. perSector
// runs after a record has passed the checks and before its draw, so the constants and textures it
// writes apply to that sector. They stay set for the next one, so a callback must rewrite whatever
// varies.
template <class F>
void CTrnDisplay::DrawFar(CDspView& view, F&& perSector) {
    if (m_FarRecords.empty() || !m_SectorGrid || !m_LodIndices || !view.SetVertexDeclaration(m_FarDeclaration))
        return;
    m_SectorGrid->SetStream(view, 0);
    for (const CTrnFarSector& record : m_FarRecords) {
        // Mask and level select the index list, so both are checked before the lookup; the mask
        // picks the variant whose edges match coarser neighbours.
        if (record.mask >= CTrnLodIndices::kMasks || record.level >= kLodLevels ||
            record.level >= m_LodIndices->GetLevelCount())
            continue;
        const CDspIndices* indices = m_LodIndices->GetIndices(record.level, record.mask);
        if (!indices || !record.sector) continue;
        perSector(record);
        record.sector->BindHeightStream(view);
        view.SetIndices(indices->GetBuffer(), indices->GetOffset());
        view.DrawIndexed(kSectorVertices, m_LodIndices->GetIndexCount(record.level, record.mask) / 3, 0,
                         DSP_PRIM_TRIANGLELIST);
    }
}

// Chooses a far sector's colour texture and fills mapping with scale x, scale z, offset x and
// offset z for its local cell coordinates. Without a cached sector texture it falls back to the
// sector's part of the whole-map texture, and the result is null if that is missing too.
CDspTexture* CTrnDisplay::FarColor(const CTrnFarSector& record, float mapping[4]) const {
    CDspTexture* texture = record.slot != -1 && m_Cache ? m_Cache->GetTexture(record.slot) : nullptr;
    if (texture) {
        const float tw = static_cast<float>(texture->GetInfo().width);
        const float th = static_cast<float>(texture->GetInfo().height);
        mapping[0] = 1.0f / kSectorCells;
        mapping[1] = 1.0f / kSectorCells;
        // Half a texel, so that lookups start on a texel centre: with 128 texels, cell 16 reads at
        // 16 / 32 + 0.5 / 128, about 0.504.
        mapping[2] = tw > 0.0f ? 0.5f / tw : 0.0f;
        mapping[3] = th > 0.0f ? 0.5f / th : 0.0f;
        return texture;
    }
    mapping[0] = m_InvMapSize[0];
    mapping[1] = m_InvMapSize[1];
    // The sector's place within the map: for x0 = 64 on a 256-cell map the offset is 64.5 / 256,
    // about 0.252.
    mapping[2] = (static_cast<float>(record.x0) + 0.5f) * m_InvMapSize[0];
    mapping[3] = (static_cast<float>(record.z0) + 0.5f) * m_InvMapSize[1];
    return m_Cache ? m_Cache->GetMapTexture() : nullptr;
}

// Draws the visible terrain. A non-zero m_SecondPass means the wireframe overlay, which takes the
// multi-pass path at whatever shader level.
void CTrnDisplay::Render(CDspView& view, const STrnLighting& lighting, const STrnDisplayOptions& options) {
    CDspRenderState* state = DspGetRenderState();
    if (!state) return;
    if (m_SecondPass == 0 && DspHandlerShaderLevel() >= 2) {
        RenderShaderModel2(view, lighting, options);
        return;
    }
    state->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    state->SetColorSpace(0x801);
    if (m_SecondPass) {
        state->SetDepthBias(kWireBias, kWireSlopeBias);
        state->SetFillMode(DSP_FILL_WIREFRAME);
    } else {
        state->SetDepthBias(kSolidBias, kSolidSlopeBias);
    }
    if (options.words[STrnDisplayOptions::kColorPass] != 0) RenderColorPass(view, options);
    // The overlay is a plain colour, so it ends here without light or fog, after resetting the
    // depth bias and fill mode.
    if (m_SecondPass) {
        state->SetDepthBias(0.0f, 0.0f);
        state->SetFillMode(DSP_FILL_SOLID);
        return;
    }
    const std::uint32_t features = Features();
    if (features & kLightingFeature) RenderLightPass(view, lighting, options);
    // Fog samples the sky cube, so it is skipped without one. It comes last because the light pass
    // would otherwise multiply the fog colour.
    if ((features & kFogFeature) && lighting.skyCube) RenderFogPass(view, lighting);
    // Undoes the bias and blending of the passes so that they do not affect later draws.
    state->SetDepthBias(0.0f, 0.0f);
    state->SetFillMode(DSP_FILL_SOLID);
    state->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    state->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
}

// Lays down unlit colour and depth, near sectors first. The light and fog passes draw the same
// geometry with LESSEQUAL, so they depend on this depth.
void CTrnDisplay::RenderColorPass(CDspView& view, const STrnDisplayOptions& options) {
    CDspRenderState& state = *DspGetRenderState();
    state.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
    state.SetCullMode(DSP_CULL_CCW);
    state.SetDepthTest(DSP_CMP_LESSEQUAL, true);
    const bool wire = m_SecondPass != 0;
    const std::uint32_t anisotropy = options.words[STrnDisplayOptions::kAnisotropy];
    const float cell[4] = {m_CellSize[0], m_CellSize[1], 0.0f, 0.0f};
    const float origin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float wireColor[4] = {m_WireColor[0], m_WireColor[1], m_WireColor[2], 0.0f};
    view.SetWorldMatrix(CMatMatrix43());

    if (!m_NearBatches.empty()) {
        CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_TERRAIN];
        DspActivateWithoutFeatures(vs);
        const float tiling[4] = {kLayerTiling, kLayerTiling, 0.0f, 0.0f};
        const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        WriteVS(vs, "Cell", cell);
        WriteVS(vs, "Origin", origin);
        for (const char* name : {"ScaleA", "ScaleB", "ScaleC"}) WriteVS(vs, name, tiling);
        for (const char* name : {"OffsetA", "OffsetB", "OffsetC"}) WriteVS(vs, name, zero);
        if (wire) {
            CDspGeneratedPixelShader& ps = *m_PixelShaders[PS_WIRE];
            ps.Activate();
            WritePS(ps, "Color", wireColor);
            DrawNear(view, nullptr);
        } else {
            CDspGeneratedPixelShader& ps = *m_PixelShaders[PS_TERRAIN];
            ps.Activate();
            BindPS(ps, "Weight", m_Maps ? m_Maps->GetDetailTexture(0) : nullptr);
            // The stage comes from the active shader's map, so Activate has to come first.
            for (const char* name : {"LayerA", "LayerB", "LayerC"}) SetAnisotropy(state, StageOf(ps, name), anisotropy);
            DrawNear(view, &ps);
        }
    }

    CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_LOD];
    DspActivateWithoutFeatures(vs);
    WriteVS(vs, "Cell", cell);
    CDspGeneratedPixelShader& ps = *m_PixelShaders[wire ? PS_WIRE : PS_LOD];
    ps.Activate();
    if (wire) WritePS(ps, "Color", wireColor);
    else SetAnisotropy(state, StageOf(ps, "Color"), anisotropy);
    DrawFar(view, [&](const CTrnFarSector& r) {
        const float sectorOrigin[4] = {m_CellSize[0] * static_cast<float>(r.x0),
                                       m_CellSize[1] * static_cast<float>(r.z0), 0.0f, 0.0f};
        WriteVS(vs, "Origin", sectorOrigin);
        // The wireframe shader is given a constant colour, so the texture mapping is not needed.
        if (wire) return;
        float mapping[4];
        CDspTexture* texture = FarColor(r, mapping);
        const float scale[4] = {mapping[0], mapping[1], 0.0f, 0.0f};
        const float offset[4] = {mapping[2], mapping[3], 0.0f, 0.0f};
        WriteVS(vs, "TextureScale", scale);
        WriteVS(vs, "TextureOffset", offset);
        BindPS(ps, "Color", texture);
    });
    ClearAnisotropy(state);
}

void CTrnDisplay::ActivateLightShader(const STrnLighting& lighting, const STrnDisplayOptions&) {
    CDspGeneratedPixelShader& ps = *m_PixelShaders[PS_LIGHT];
    ps.Activate();
    // The pass is multiplied twice onto the colour and shader level 1 takes colours as square roots.
    const float* S = &lighting.sunColor.x;
    const float* A = &lighting.ambient.x;
    float sun[4] = {}, ambient[4] = {};
    for (int c = 0; c < 3; ++c) {
        const float rootA = std::sqrt(std::max(A[c], 0.0f));
        // The halves are undone by the doubling blend in RenderLightPass. With sun 0.75 and
        // ambient 0.25, both results are 0.25; fully lit they add up to 0.5, doubled to 1, the
        // root of 0.75 + 0.25.
        sun[c] = 0.5f * (std::sqrt(std::max(S[c] + A[c], 0.0f)) - rootA);
        ambient[c] = 0.5f * rootA;
    }
    const float direction[4] = {lighting.sunDirection.x, lighting.sunDirection.y, lighting.sunDirection.z, 0.0f};
    const float s = m_SunShadowProgress;
    const float blend[4] = {s, s, s, s};
    WritePS(ps, "SunColor", sun);
    WritePS(ps, "Ambient", ambient);
    WritePS(ps, "SunDirection", direction);
    WritePS(ps, "ShadowBlend", blend);
    BindPS(ps, "NormalMap", m_NormalMap.get());
    BindPS(ps, "LightMap", m_LightMap.get());
    // Both names take the same texture; what separates previous from current are the column
    // constants written in RenderLightPass.
    BindPS(ps, "SunShadowPrevious", m_SunShadowTexture.get());
    BindPS(ps, "SunShadowCurrent", m_SunShadowTexture.get());
}

namespace {

// The constants the shader-model-1 light and fog passes share: cell, grid origin, the light map's mapping and the
// fog's extinction k (log2 of e) and polynomial p, both zero without fog.
struct SPassConstants {
    // Inverse map sizes, so multiplying a cell coordinate by them gives a texture coordinate.
    float w = 0.0f, h = 0.0f;
    float cell[4] = {};
    float origin[4] = {};
    float mapScale[4] = {};
    float lightOffset[4] = {};
    float k[4] = {};
    float p[4] = {};
};

SPassConstants MakePassConstants(const std::array<float, 2>& cellSize, const std::array<float, 4>& invMapSize,
                                 const std::array<float, 12>& atmosphere, bool fog) {
    SPassConstants c;
    c.w = invMapSize[0];
    c.h = invMapSize[1];
    c.cell[0] = cellSize[0];
    c.cell[1] = cellSize[1];
    c.mapScale[0] = c.w;
    c.mapScale[1] = c.h;
    // Half a texel, so a lookup at a cell corner hits a texel centre of the light map, matching
    // the offset UpdateLightMap draws with.
    c.lightOffset[0] = 0.5f * c.w;
    c.lightOffset[1] = 0.5f * c.h;
    if (fog) {
        // The first three values are extinction factors and get converted to base 2; the fourth
        // passes through as it is.
        for (int i = 0; i < 3; ++i) c.k[i] = atmosphere[i] * kLog2E;
        c.k[3] = atmosphere[3];
        std::memcpy(c.p, &atmosphere[4], sizeof(c.p));
    }
    return c;
}

void WritePassConstants(CDspGeneratedVertexShader& vs, const SPassConstants& c) {
    DspActivateWithoutFeatures(vs);
    WriteVS(vs, "Cell", c.cell);
    WriteVS(vs, "Origin", c.origin);
    WriteVS(vs, "LightMapScale", c.mapScale);
    WriteVS(vs, "LightMapOffset", c.lightOffset);
    WriteVS(vs, "Extinction", c.k);
    WriteVS(vs, "Polynomial", c.p);
}

// A far sector's origin and light-map offset.
void WriteSectorConstants(const CDspGeneratedShader& vs, const SPassConstants& c, const CTrnFarSector& r) {
    // Far vertices count from the sector's own corner, so its position is added here: x0 = 64 on a
    // 256-cell map gives a light-map offset of 64.5 / 256.
    const float sx = static_cast<float>(r.x0), sz = static_cast<float>(r.z0);
    const float sectorOrigin[4] = {c.cell[0] * sx, c.cell[1] * sz, 0.0f, 0.0f};
    const float light[4] = {sx * c.w + 0.5f * c.w, sz * c.h + 0.5f * c.h, 0.0f, 0.0f};
    WriteVS(vs, "Origin", sectorOrigin);
    WriteVS(vs, "LightMapOffset", light);
}

}  // namespace

// Lights the geometry drawn by RenderColorPass. If the colour option is off there is nothing to
// multiply onto, so it writes its result directly and lays down depth itself.
void CTrnDisplay::RenderLightPass(CDspView& view, const STrnLighting& lighting, const STrnDisplayOptions& options) {
    CDspRenderState& state = *DspGetRenderState();
    state.SetCullMode(DSP_CULL_CCW);
    const bool overColor = options.words[STrnDisplayOptions::kColorPass] != 0;
    // Source times target, added twice, gives 2 * source * target, so a light value of 0.5 leaves
    // the colour unchanged.
    if (overColor) state.SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_DESTCOLOR, DSP_BLEND_SRCCOLOR);
    else state.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
    state.SetDepthTest(DSP_CMP_LESSEQUAL, !overColor);
    ActivateLightShader(lighting, options);

    const SPassConstants c = MakePassConstants(m_CellSize, m_InvMapSize, m_Lighting, (Features() & kFogFeature) != 0);
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float columns[4][4];
    Column(m_SunShadowPrevious, 0, columns[0]);
    Column(m_SunShadowPrevious, 1, columns[1]);
    Column(m_SunShadowCurrent, 0, columns[2]);
    Column(m_SunShadowCurrent, 1, columns[3]);
    auto common = [&](CDspGeneratedVertexShader& vs) {
        WritePassConstants(vs, c);
        WriteVS(vs, "NormalMapScale", c.mapScale);
        // The normal map is addressed without the half texel that the light map gets.
        WriteVS(vs, "NormalMapOffset", zero);
        WriteVS(vs, "PreviousColumn0", columns[0]);
        WriteVS(vs, "PreviousColumn1", columns[1]);
        WriteVS(vs, "CurrentColumn0", columns[2]);
        WriteVS(vs, "CurrentColumn1", columns[3]);
    };
    view.SetWorldMatrix(CMatMatrix43());
    if (!m_NearBatches.empty()) {
        common(*m_VertexShaders[VS_LIGHT]);
        DrawNear(view, nullptr);
    }
    CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_LIGHTLOD];
    common(vs);
    DrawFar(view, [&](const CTrnFarSector& r) {
        WriteSectorConstants(vs, c, r);
        // Replaces the zero offset from common, which suits near vertices because they are drawn
        // with a zero origin.
        const float normal[4] = {static_cast<float>(r.x0) * c.w, static_cast<float>(r.z0) * c.h, 0.0f, 0.0f};
        WriteVS(vs, "NormalMapOffset", normal);
    });
}

// Adds fog on top of the terrain, testing depth without writing it. Fog constants are requested
// unconditionally, because Render makes this call just when the fog feature is on.
void CTrnDisplay::RenderFogPass(CDspView& view, const STrnLighting& lighting) {
    CDspRenderState& state = *DspGetRenderState();
    state.SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE);
    state.SetDepthTest(DSP_CMP_LESSEQUAL, false);
    CDspGeneratedPixelShader& ps = *m_PixelShaders[PS_FOG];
    ps.Activate();
    BindPS(ps, "SkyCube", lighting.skyCube);
    BindPS(ps, "LightMap", m_LightMap.get());

    const SPassConstants c = MakePassConstants(m_CellSize, m_InvMapSize, m_Lighting, true);
    view.SetWorldMatrix(CMatMatrix43());
    if (!m_NearBatches.empty()) {
        WritePassConstants(*m_VertexShaders[VS_FOG], c);
        DrawNear(view, nullptr);
    }
    CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_FOGLOD];
    WritePassConstants(vs, c);
    DrawFar(view, [&](const CTrnFarSector& r) { WriteSectorConstants(vs, c, r); });
}

// Draws colour, sun, point lights, shadow and fog in one pass per batch or sector. Near and far
// parts share the two constant lambdas and differ in their shaders, in using layers or a sector
// colour texture, and in the per-sector offsets. Depth bias, anisotropy and the sky's sRGB setting
// are reset at the end.
void CTrnDisplay::RenderShaderModel2(CDspView& view, const STrnLighting& lighting, const STrnDisplayOptions& options) {
    CDspRenderState& state = *DspGetRenderState();
    const CDspBaseMain* display = DspGetDisplay();
    const std::uint32_t features = Features();
    const bool shadows = (features & kShadowMapFeature) != 0;
    const std::int32_t quality = DspShadowMapQuality();

    // Without a sky record the terrain is drawn unfogged against a black sky rather than not at all.
    const bool sky = lighting.skyCube != nullptr;
    // Made on first need and kept in the member, so later frames without a sky reuse it.
    if (!sky && !m_BlackCube) {
        m_BlackCube = std::make_unique<CDspTexture>(DSP_TEXKIND_CUBE, DSP_FMT_A8R8G8B8, 0u, 1u, 1u, 1u);
        SDspTextureLock lock;
        if (m_BlackCube->Lock(lock)) {
            std::memset(lock.bits, 0, 4);
            m_BlackCube->Unlock();
        }
    }
    CDspTexture* skyCube = sky ? lighting.skyCube : m_BlackCube.get();

    state.SetDepthBias(kSolidBias, kSolidSlopeBias);
    state.SetAlphaTest(DSP_CMP_OFF, 0.0f);
    state.SetColorSpace(0x802);
    state.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
    state.SetCullMode(DSP_CULL_CCW);
    state.SetDepthTest(DSP_CMP_LESSEQUAL, true);
    SetSkySrgb(skyCube, 1);

    const CMatVector3& L = lighting.sunDirection;
    const SSunConstants constants =
        ComputeSunConstants(lighting, options, view.GetCamera().GetCameraMatrix().GetRow(2),
                            display && display->GetColorSpace() == kLinearColorSpace);
    const float direction[4] = {L.x, L.y, L.z, 0.0f};
    const float s = m_SunShadowProgress;
    const float blend[4] = {s, s, s, s};
    auto pixelConstants = [&](CDspGeneratedPixelShader& ps) {
        WritePS(ps, "SunColor", constants.sun);
        WritePS(ps, "Specular", constants.specular);
        WritePS(ps, "Ambient", constants.ambient);
        WritePS(ps, "SunDirection", direction);
        WritePS(ps, "HalfVector", constants.half);
        WritePS(ps, "ShadowBlend", blend);
        BindPS(ps, "NormalMap", m_NormalMap.get());
        BindPS(ps, "LightMap", m_LightMap.get());
        BindPS(ps, "SunShadow", m_SunShadowTexture.get());
        BindPS(ps, "SkyCube", skyCube);
        BindPS(ps, "ShadowMap", m_ShadowMap ? m_ShadowMap->GetRenderTarget() : nullptr);
    };

    const float w = m_InvMapSize[0], h = m_InvMapSize[1];
    float k[4] = {}, p[4] = {};
    // Without a sky the extinction stays zero, so the black cube does not darken distant terrain
    // as fog.
    if ((features & kFogFeature) && sky) {
        for (int i = 0; i < 3; ++i) k[i] = m_Lighting[i] * kLog2E;
        k[3] = m_Lighting[3];
    }
    std::memcpy(p, &m_Lighting[4], sizeof(p));
    float columns[4][4];
    Column(m_SunShadowPrevious, 0, columns[0]);
    Column(m_SunShadowPrevious, 1, columns[1]);
    Column(m_SunShadowCurrent, 0, columns[2]);
    Column(m_SunShadowCurrent, 1, columns[3]);
    // Zero rows are written when shadows are off, so the vertex constants are defined either way.
    float rows[4][4] = {};
    if (shadows && m_ShadowMap)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) rows[i][j] = m_ShadowMap->GetTextureMatrix().m[i][j];
    auto vertexConstants = [&](CDspGeneratedVertexShader& vs) {
        DspActivateWithoutFeatures(vs);
        const float normal[4] = {w, h, 0.0f, 0.0f};
        // Scale in the first two components, offset in the last two; far sectors overwrite both
        // mappings with their own offsets.
        const float light[4] = {w, h, 0.5f * w, 0.5f * h};
        WriteVS(vs, "NormalMapMapping", normal);
        WriteVS(vs, "LightMapMapping", light);
        WriteVS(vs, "PreviousColumn0", columns[0]);
        WriteVS(vs, "PreviousColumn1", columns[1]);
        WriteVS(vs, "CurrentColumn0", columns[2]);
        WriteVS(vs, "CurrentColumn1", columns[3]);
        WriteVS(vs, "Extinction", k);
        WriteVS(vs, "Polynomial", p);
        for (int i = 0; i < 4; ++i) WriteVS(vs, "ShadowRow" + std::to_string(i), rows[i]);
    };
    // Only qualities 0 to 2 are granted on this path; others have no program.
    auto pick = [&](EPixelShader plain, EPixelShader oneTap, EPixelShader irregular) -> CDspGeneratedPixelShader* {
        if (!shadows) return m_PixelShaders[plain].get();
        if (quality == 0) return m_PixelShaders[oneTap].get();
        if (quality == 1 || quality == 2) return m_PixelShaders[irregular].get();
        return nullptr;
    };
    view.SetWorldMatrix(CMatMatrix43());

    if (!m_NearBatches.empty()) {
        CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_SPN];
        vertexConstants(vs);
        const float cellOrigin[4] = {m_CellSize[0], m_CellSize[1], 0.0f, 0.0f};
        const float tiling[4] = {kLayerTiling, kLayerTiling, 0.0f, 0.0f};
        WriteVS(vs, "CellOrigin", cellOrigin);
        WriteVS(vs, "LayerTiling", tiling);
        const bool transitions = options.words[STrnDisplayOptions::kShowTransitions] != 0;
        // The transition view takes precedence over the shadow choice for near terrain, and is
        // given the weight texture but none of the lighting constants.
        CDspGeneratedPixelShader* ps = transitions ? m_PixelShaders[PS_SHOWTRANSITION].get()
                                                   : pick(PS_SPN, PS_SPN_SM1X1, PS_SPN_SMIRREGULAR);
        if (ps) {
            ps->Activate();
            const CDspTexture* transition = m_Maps ? m_Maps->GetDetailTexture(0) : nullptr;
            if (transitions) {
                BindPS(*ps, "Weight", transition);
            } else {
                pixelConstants(*ps);
                BindPS(*ps, "Transition", transition);
            }
            DrawNear(view, transitions ? nullptr : ps);
        }
    }

    CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_SPF];
    vertexConstants(vs);
    if (CDspGeneratedPixelShader* ps = pick(PS_SPF, PS_SPF_SM1X1, PS_SPF_SMIRREGULAR)) {
        ps->Activate();
        pixelConstants(*ps);
        // vertexConstants wrote map-wide mappings; here they get the sector's offset. For x0 = 32
        // with cells of size 2, the origin is 64.
        DrawFar(view, [&](const CTrnFarSector& r) {
            const float sx = static_cast<float>(r.x0), sz = static_cast<float>(r.z0);
            float mapping[4];
            BindPS(*ps, "SectorColor", FarColor(r, mapping));
            WriteVS(vs, "SectorColorMapping", mapping);
            const float cellOrigin[4] = {m_CellSize[0], m_CellSize[1], m_CellSize[0] * sx, m_CellSize[1] * sz};
            const float normal[4] = {w, h, sx * w, sz * h};
            const float light[4] = {w, h, sx * w + 0.5f * w, sz * h + 0.5f * h};
            WriteVS(vs, "CellOrigin", cellOrigin);
            WriteVS(vs, "NormalMapMapping", normal);
            WriteVS(vs, "LightMapMapping", light);
        });
    }

    ClearAnisotropy(state);
    // Paired with the call before the draws, so that the sky cube is not left in sRGB mode for
    // other users.
    SetSkySrgb(skyCube, 0);
    state.SetDepthBias(0.0f, 0.0f);
    state.SetDepthTest(DSP_CMP_LESSEQUAL, true);
    state.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
}

// Draws the terrain as a shadow caster from the same batches and records as Render, so caster and
// visible surface have matching detail. Materials play no part, so the layer textures are left
// unbound.
void CTrnDisplay::RenderToShadowMap(CDspView& view, const STrnDisplayOptions*) {
    CDspRenderState* state = DspGetRenderState();
    CDspBaseMain* display = DspGetDisplay();
    if (!state || !display) return;
    state->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    state->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
    state->SetCullMode(DSP_CULL_CCW);
    state->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    display->SetShadowmapPixelShader(-1, 0.0f);
    // Third row of the shadow transform: its dot product with a position gives the depth, which is
    // why the vertex shaders receive it.
    const CMatVector4& d = view.GetShadowMapData().rows[2];
    const float depthRow[4] = {d.x, d.y, d.z, d.w};
    const float cell[4] = {m_CellSize[0], m_CellSize[1], 0.0f, 0.0f};
    const float origin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    view.SetWorldMatrix(CMatMatrix43());
    if (!m_NearBatches.empty()) {
        CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_RTSM];
        DspActivateWithoutFeatures(vs);
        WriteVS(vs, "Cell", cell);
        WriteVS(vs, "Origin", origin);
        WriteVS(vs, "DepthRow", depthRow);
        DrawNear(view, nullptr);
    }
    CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_LODRTSM];
    DspActivateWithoutFeatures(vs);
    WriteVS(vs, "Cell", cell);
    WriteVS(vs, "DepthRow", depthRow);
    DrawFar(view, [&](const CTrnFarSector& r) {
        const float sectorOrigin[4] = {m_CellSize[0] * static_cast<float>(r.x0),
                                       m_CellSize[1] * static_cast<float>(r.z0), 0.0f, 0.0f};
        WriteVS(vs, "Origin", sectorOrigin);
    });
}
