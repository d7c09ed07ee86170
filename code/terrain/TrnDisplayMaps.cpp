/*
 * Produces textures the terrain passes sample: a normal map with occlusion in its top byte, a
 * light map of point-light splats, and baked colour textures for far sectors. UpdateNormalMap runs
 * on the CPU over a cell rectangle of the height field, while the other two are drawn with
 * generated shaders. UpdateLightMap turns lights into quads through ComputeSplat, draws them with
 * the falloff texture, then lets DrawFogOfWarAlpha draw the fog of war in the same view.
 * BakeSectorTexture appends to a vertex buffer whose fill position, m_BakeUsed, carries over
 * between calls and is reset by PrepareFrame.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "DrwNode.h"
#include "DrwRenderContext.h"
#include "DrwLightSource.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"
#include "DspMesh.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GeoGridSampler.h"
#include "GeoHeightField.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnSector.h"
#include "TrnTextureManager.h"
#include "ThrBands.h"
#include "TrnVertices.h"

namespace {

bool g_OcclusionOff = false;

constexpr float kInvTwoPi = 0.15915494f;
// A normal map update of at least this many cells is split into bands of rows, at most kNormalMapBands.
constexpr std::int64_t kNormalMapSplitCells = 64 * 1024;
constexpr std::uint32_t kNormalMapBands = 8;
constexpr std::uint32_t kPointLight = 2;
constexpr std::uint32_t kFogOfWarFeature = 1u << 4;
constexpr std::uint32_t kQuadFormat = 0x28001;

std::uint32_t DisplayFeatures() {
    const CDspBaseMain* display = DspGetDisplay();
    return display ? display->GetDisplayParameters().features : 0u;
}

// Total over every float: std::clamp passes NaN through, and its conversion to an integer is undefined.
std::uint32_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    return static_cast<std::uint32_t>(std::min(v, 255.0f));
}

// Light splat vertex: world x, z, colour, texture coordinate.
struct SSplatVertex {
    float x, z;
    float r, g, b;
    float u, v;
};
static_assert(sizeof(SSplatVertex) == 28);

// Full-target quad vertex as the textured material reads it: position, colour, texture coordinate.
struct SQuadVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(SQuadVertex) == 24);

// One cell further along x: a sampler of level l moves by its scale (2 · 2^−l entries, at most half an entry).
void AdvanceOneCell(CGeoGridSampler& s) {
    s.fractionX += s.scale;
    // The column indices wrap by mask, which requires power-of-two column counts. Evaluate has to
    // come last, so that the sampler's value belongs to the new position.
    while (s.fractionX >= 1.0f) {
        s.fractionX -= 1.0f;
        s.column0 = (s.column0 + 1) & s.columnMask;
        s.column1 = (s.column1 + 1) & s.columnMask;
    }
    s.Evaluate();
}

}  // namespace

void CTrnDisplay::SetGlobalOcclusionOff(bool off) { g_OcclusionOff = off; }
bool CTrnDisplay::IsGlobalOcclusionOff() { return g_OcclusionOff; }

std::unique_ptr<CDspDynamicTexture> CTrnDisplay::CreateFalloffTexture(std::uint32_t n) {
    auto texture = std::make_unique<CDspDynamicTexture>(DSP_TEXKIND_2D, DSP_FMT_L8, 0u, n, n, 1u);
    if (CDspBaseTextures* service = DspGetTextures()) {
        const std::int32_t handle = texture->GetHandle();
        service->SetOwnSamplerStates(handle, true);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, 0x603);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, 0x501);
    }
    SDspTextureLock lock;
    if (!texture->Lock(lock)) return texture;
    const float step = 2.0f / static_cast<float>(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        auto* row = static_cast<std::uint8_t*>(lock.bits) + std::size_t(i) * lock.pitch;
        const float a = (static_cast<float>(i) + 0.5f) * step - 1.0f;
        for (std::uint32_t j = 0; j < n; ++j) {
            const float b = (static_cast<float>(j) + 0.5f) * step - 1.0f;
            const float r2 = a * a + b * b;
            // f is 1 at the centre, 0 at radius 1 and negative in the corners, hence the clamp
            // before the root. At r2 = 0.5 it is 0.75 / 8.75, about 0.086, and the stored byte is
            // 74.
            const float f = (1.0f - r2 * r2) / (31.0f * r2 * r2 + 1.0f);
            row[j] = static_cast<std::uint8_t>(255.0f * std::sqrt(std::max(f, 0.0f)));
        }
    }
    texture->Unlock();
    return texture;
}

// Recomputes the cells of rect, with x1 and z1 exclusive. Normals come from the four corner
// samples of a cell, occlusion from comparing it with its surroundings in coarser levels of the
// height field. Nothing is written if the field is missing or empty or if the lock fails.
void CTrnDisplay::UpdateNormalMap(CTrnData* data, const STrnRect& rect) {
    if (!data || !m_NormalMap) return;
    const CGeoHeightField* field = data->GetHeightField();
    if (!field || field->IsEmpty()) return;
    SDspTextureLock lock;
    if (!m_NormalMap->Lock(lock)) return;

    const float cx = field->GetCellSizeX();
    const float cz = field->GetCellSizeZ();
    const std::uint32_t levels = field->GetLevelCount();
    const std::uint32_t w = lock.width ? lock.width : static_cast<std::uint32_t>(m_MapSize[0]);
    const std::uint32_t h = lock.height ? lock.height : static_cast<std::uint32_t>(m_MapSize[1]);
    // Occlusion starts at level 2 and takes its first base from level 1, so it needs at least
    // three levels.
    const bool occlusion = !g_OcclusionOff && levels > 2;
    const bool level1 = DspHandlerShaderLevel() < 2;
    const float* samples = field->GetSamples();
    const std::uint32_t cols1 = levels > 1 ? field->GetLevelColumns(1) : 1;
    const std::uint32_t rows1 = levels > 1 ? field->GetLevelRows(1) : 1;
    const float* level1Samples = levels > 1 ? samples + field->GetLevelOffset(1) : nullptr;

    // Rows are independent: a whole-map update (a map's first display) runs in bands on several threads, each
    // row computed exactly as alone. Five samplers per level (centre, left, up, right, down), made at the
    // row's first cell and moved along it.
    const auto rows = [&](std::int32_t z0, std::int32_t z1) {
        // The sampler list is local to a call, so bands running at once share the height field,
        // which they read, and the locked texture, where they write different rows.
        std::vector<CGeoGridSampler> samplers;
        for (std::int32_t z = z0; z < z1; ++z) {
            // Rows and columns wrap by mask, so rect may reach past the map's edge; this relies on
            // power-of-two texture sizes.
            auto* row = reinterpret_cast<std::uint32_t*>(
                static_cast<std::uint8_t*>(lock.bits) +
                std::size_t(static_cast<std::uint32_t>(z) & (h - 1)) * lock.pitch);
            const float fz = static_cast<float>(z) + 0.5f;
            samplers.clear();
            if (occlusion) {
                const float fx = static_cast<float>(rect.x0) + 0.5f;
                for (std::uint32_t l = 2; l < levels; ++l) {
                    // Half an entry of level l, measured in cells: 1 cell at level 2, 2 cells at
                    // level 3.
                    const float e = 0.25f * static_cast<float>(1u << l);
                    samplers.emplace_back(*field, fx, fz, l);
                    samplers.emplace_back(*field, fx - e, fz, l);
                    samplers.emplace_back(*field, fx, fz - e, l);
                    samplers.emplace_back(*field, fx + e, fz, l);
                    samplers.emplace_back(*field, fx, fz + e, l);
                }
            }
            for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
                const auto ux = static_cast<std::uint32_t>(x);
                const auto uz = static_cast<std::uint32_t>(z);
                const float h00 = field->GetSample(ux, uz);
                const float h10 = field->GetSample(ux + 1, uz);
                const float h01 = field->GetSample(ux, uz + 1);
                const float h11 = field->GetSample(ux + 1, uz + 1);
                // The height differences along both cell edges are summed and scaled so that no
                // division is needed before normalising. With 1 by 1 cells and heights rising by 1
                // along x, the sums give (-2, 2, 0), so the normal is (-0.707, 0.707, 0).
                float nx = (h00 + h01 - h10 - h11) * cz;
                float ny = 2.0f * cx * cz;
                float nz = (h00 + h10 - h01 - h11) * cx;
                const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
                nx /= len;
                ny /= len;
                nz /= len;

                float o = 1.0f;
                if (occlusion) {
                    float base = level1Samples[(uz & (rows1 - 1)) * cols1 + (ux & (cols1 - 1))];
                    float dx = cx * 0.5f;
                    float dz = cz * 0.5f;
                    // A neighbour no higher than the base hides nothing: atan2(0, run) is exactly 0, so skip
                    // it.
                    const auto angle = [&base](float value, float run) {
                        const float rise = std::min(value - base, 1.0f);
                        return rise > 0.0f ? std::atan2(rise, run) : 0.0f;
                    };
                    // From fine to coarse, the elevation angles of four neighbours over the base
                    // are summed as a share of a full turn, and the openness that remains is
                    // multiplied in. An angle stays below a quarter turn, so the factor stays
                    // positive. The level's own centre value then becomes the base for the next
                    // level, with the runs doubled.
                    for (std::size_t s = 0; s < samplers.size(); s += 5) {
                        const float t1 = angle(samplers[s + 1].value, dx);
                        const float t2 = angle(samplers[s + 2].value, dz);
                        const float t3 = angle(samplers[s + 3].value, dx);
                        const float t4 = angle(samplers[s + 4].value, dz);
                        o *= 1.0f - (t1 + t2 + t3 + t4) * kInvTwoPi;
                        base = samplers[s].value;
                        dx *= 2.0f;
                        dz *= 2.0f;
                    }
                    // Moved after use, because the samplers were built for the row's first cell;
                    // skipping a cell would shift the occlusion of the rest of the row.
                    for (CGeoGridSampler& sampler : samplers) AdvanceOneCell(sampler);
                    o = std::sqrt(std::max(o, 0.0f));
                    // Below shader level 2 the root is taken twice: an openness of 0.0625 is
                    // stored as 0.5 instead of 0.25.
                    if (level1) o = std::sqrt(o);
                }
                // The 8-bit encoding maps -1..1 to 0..255 with 128 as zero, so flat, open ground
                // becomes 0xFF80FF80.
                row[ux & (w - 1)] = (ToByte(255.0f * o) << 24) | (ToByte(127.5f * nx + 128.0f) << 16) |
                                    (ToByte(127.5f * ny + 128.0f) << 8) | ToByte(127.5f * nz + 128.0f);
            }
        }
    };
    const std::int64_t cells = std::int64_t(rect.x1 - rect.x0) * std::int64_t(rect.z1 - rect.z0);
    // (A rectangle taller than the map would wrap onto rows of another band.)
    const bool split = cells >= kNormalMapSplitCells && rect.z1 - rect.z0 <= std::int32_t(h);
    // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into a
    // single band.
    const std::uint32_t bands =
        split ? std::clamp(std::thread::hardware_concurrency(), 1u, kNormalMapBands) : 1u;
    const std::int32_t height = rect.z1 - rect.z0;
    try {
        ThrRunBands(bands, [&](std::uint32_t b) {
            // One band's end is computed by the same formula as the next one's start, so integer
            // division leaves no gap or overlap: 100 rows in 8 bands give 0..12, 12..25, 25..37
            // and so on.
            rows(rect.z0 + height * std::int32_t(b) / std::int32_t(bands),
                 rect.z0 + height * std::int32_t(b + 1) / std::int32_t(bands));
        });
    } catch (...) {
        // A band that failed (an allocation) leaves the map unlocked; the unlock itself may throw (its upload).
        m_NormalMap->Unlock();
        throw;
    }
    m_NormalMap->Unlock();
}

// Derives a light's splat from its height t above the ground relative to its radius. It returns
// false, leaving out untouched, for a light at or below the ground or without a positive radius. A
// light higher than its radius still returns true, with zero attenuation and a black colour.
bool CTrnDisplay::ComputeSplat(const CMatVector3& c, float ground, float radius, const float color[3],
                               float intensity, float exponent, const SDrwAtmosphereSettings& environment,
                               bool shaderLevel2, SLightSplat& out) {
    if (!(radius > 0.0f)) return false;
    const float t = c.y - ground;
    if (t <= 0.0f) return false;
    const float q = t / radius;
    const float a = std::sqrt(std::max(1.0f - q * q, 0.0f) / (31.0f * q * q + 1.0f));
    const float i = environment.linearColor ? environment.intensityBase
                                            : std::pow(environment.intensityBase, exponent);
    const float b = std::sqrt(i * intensity * environment.intensity * environment.intensityFactor);
    const float k = b * a * (shaderLevel2 ? 0.3333f : 0.5f);
    out.x = c.x;
    out.z = c.z;
    out.attenuation = a;
    // The higher the light, the wider the splat, approaching the radius: with radius 10, a height
    // of 5 gives q = 0.5 and a half size of 8, while a height of 1.25 gives 5.
    out.halfSize = q / (q + 0.125f) * radius;
    for (int j = 0; j < 3; ++j) out.color[j] = k * color[j];
    return true;
}

// Rebuilds the light map from the point lights over region. The light list and m_SplatCount are
// updated before the device checks, so they are current even when drawing is not possible.
void CTrnDisplay::UpdateLightMap(const CGeoAABox& region, IDrwScene& scene, const STrnDisplayOptions*) {
    // The visible terrain's box, unbounded in height, so every light over a drawn cell is found.
    CGeoAABox query = region;
    query.min.y = -1.0e30f;
    query.max.y = 1.0e30f;
    m_Lights.clear();
    // An inverted box, as PrepareFrame leaves when no sector counts towards it, skips the query,
    // but the map is still cleared below.
    if (region.min.x <= region.max.x) scene.GetDAQ().QueryBox(query, 1u << 1, 0u, m_Lights);
    if (m_Lights.size() > kMaxLights) m_Lights.resize(kMaxLights);
    // This filter is what makes the cast to CDrwLightSourcePoint further down valid.
    std::erase_if(m_Lights, [](const CDrwNode* n) { return n->GetLightKind() != static_cast<int>(kPointLight); });

    const std::uint32_t features = DisplayFeatures();
    const IDrwTerrain* terrain = scene.GetTerrain();
    if ((features & kFogOfWarFeature) && terrain)
        std::erase_if(m_Lights, [terrain](const CDrwNode* n) {
            return terrain->GetVisibility(static_cast<const CDrwLightSource*>(n)->GetBox().GetCenter()) < 128;
        });

    m_SplatCount = 0;
    const bool level2 = DspHandlerShaderLevel() >= 2;
    const SDrwAtmosphereSettings environment = scene.GetAtmosphereSettings();
    const CGeoHeightField* field = m_Data ? m_Data->GetHeightField() : nullptr;
    std::vector<SSplatVertex> splats;
    splats.reserve(m_Lights.size() * 6);
    for (const CDrwNode* node : m_Lights) {
        const auto* light = static_cast<const CDrwLightSourcePoint*>(node);
        const CDrwLightSourcePoint::SParameters& p = light->GetParameters();
        const CMatVector3 c = light->GetBox().GetCenter();
        const float ground = field ? field->GetHeight(c.x * m_InvCellSize[0], c.z * m_InvCellSize[1]) : 0.0f;
        SLightSplat s;
        if (!ComputeSplat(c, ground, p.radius, p.color, p.intensity, light->GetParameter(), environment, level2, s))
            continue;
        const float x0 = s.x - s.halfSize, x1 = s.x + s.halfSize, z0 = s.z - s.halfSize, z1 = s.z + s.halfSize;
        const float* k = s.color;
        splats.push_back({x0, z0, k[0], k[1], k[2], 0, 0});
        splats.push_back({x1, z0, k[0], k[1], k[2], 1, 0});
        splats.push_back({x1, z1, k[0], k[1], k[2], 1, 1});
        splats.push_back({x0, z0, k[0], k[1], k[2], 0, 0});
        splats.push_back({x1, z1, k[0], k[1], k[2], 1, 1});
        splats.push_back({x0, z1, k[0], k[1], k[2], 0, 1});
        ++m_SplatCount;
    }
    // A failed upload zeroes the count, so stale vertices are not drawn while the map is still
    // cleared.
    if (!splats.empty() &&
        !m_SplatMesh->SetVertices(splats.data(), static_cast<std::uint32_t>(splats.size()), 28, kLightFormat))
        m_SplatCount = 0;

    CDspRenderState* state = DspGetRenderState();
    CDspBaseMain* display = DspGetDisplay();
    if (!m_LightMapView || !state || !display || m_MapSize[0] <= 0 || m_MapSize[1] <= 0) return;
    CDspView& view = *m_LightMapView;
    if (!view.Begin(1)) return;
    view.ResetMatrices();
    view.UpdateMatrices();
    const float black[3] = {0.0f, 0.0f, 0.0f};
    display->ClearColor(black, 1.0f);
    state->SetColorWriteMask(0x907);

    if (m_SplatCount > 0) {
        const float w = static_cast<float>(m_MapSize[0]);
        const float h = static_cast<float>(m_MapSize[1]);
        CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_LIGHTMAP];
        CDspGeneratedPixelShader& ps = *m_PixelShaders[PS_LIGHTMAP];
        DspActivateWithoutFeatures(vs);
        // World to clip space, with z pointing down the target. The offset puts world 0 on the
        // centre of the first texel: with 256 texels, x = 0 maps to -1 + 1/256, half of a texel's
        // width of 2/256.
        const float scale[4] = {2.0f / (w * m_CellSize[0]), -2.0f / (h * m_CellSize[1]), 0.0f, 0.0f};
        const float offset[4] = {1.0f / w - 1.0f, 1.0f - 1.0f / h, 0.0f, 0.0f};
        DspWriteVertexEntry(vs, 0, scale);
        DspWriteVertexEntry(vs, 1, offset);
        ps.Activate();
        DspBindTextureEntry(ps, 0, m_Falloff.get());
        state->SetAlphaTest(DSP_CMP_OFF, 0.0f);
        // Adds the source scaled by the range still free in the target, so overlapping lights
        // approach 1 without passing it: 0.5 over 0.5 gives 0.75.
        state->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_INVDESTCOLOR, DSP_BLEND_ONE);
        state->SetCullMode(DSP_CULL_NONE);
        state->SetDepthTest(DSP_CMP_OFF, false);
        state->SetColorSpace(0x801);
        view.SetWorldMatrix(CMatMatrix43());
        if (view.SetVertexDeclaration(m_LightDeclaration)) {
            m_SplatMesh->GetVertices(0)->SetStream(view, 0);
            view.Draw(m_SplatCount * 2, 0, DSP_PRIM_TRIANGLELIST);
        }
    }

    state->SetColorWriteMask(0x908);
    if (features & kFogOfWarFeature) {
        if (CDspBaseTextures* service = DspGetTextures())
            service->SetSamplerColor(m_LightMap->GetHandle(), CDspBaseTextures::SAMPLER_BORDERCOLOR, 0, 0, 0, 0);
        DrawFogOfWarAlpha(view);
    } else if (CDspBaseTextures* service = DspGetTextures()) {
        service->SetSamplerColor(m_LightMap->GetHandle(), CDspBaseTextures::SAMPLER_BORDERCOLOR, 0, 0, 0, 1);
    }
    state->SetColorWriteMask(0x90F);
    view.End();
}

// Draws the fog texture over the target five times, once centred and four times shifted
// diagonally, which softens its edges. Does nothing when there is no fog texture. UpdateLightMap
// has already checked that the map size is positive, which the divisions by w and h rely on.
void CTrnDisplay::DrawFogOfWarAlpha(CDspView& view) {
    CDspTexture* fog = GetFogOfWarTexture();
    if (!fog) return;
    const float w = static_cast<float>(m_MapSize[0]);
    const float h = static_cast<float>(m_MapSize[1]);
    CDspTexturedMaterial material(fog);
    material.displayMode = 5;
    material.interpolation = 1.0f - m_FogOfWarFraction;
    material.depthTestOff = true;
    material.depthWriteOff = true;
    material.useVertexColor = false;
    CDspDynamicMesh quad(4096u, 0u);
    CDrwRenderContext context;
    // Clip space spans 2 across w texels, so 3 / w is a shift of 1.5 texels.
    const float offsets[5][2] = {{0, 0}, {3 / w, 3 / h}, {-3 / w, 3 / h}, {3 / w, -3 / h}, {-3 / w, -3 / h}};
    for (int pass = 0; pass < 5; ++pass) {
        const float ox = offsets[pass][0], oy = offsets[pass][1];
        constexpr std::uint32_t white = 0xFFFFFFFFu;
        // Wound clockwise on the target: the textured handler culls counter-clockwise triangles.
        const SQuadVertex v[6] = {{-1 + ox, -1 + oy, 0, white, 0, 1}, {1 + ox, 1 + oy, 0, white, 1, 0},
                                  {1 + ox, -1 + oy, 0, white, 1, 1},  {-1 + ox, -1 + oy, 0, white, 0, 1},
                                  {-1 + ox, 1 + oy, 0, white, 0, 0},  {1 + ox, 1 + oy, 0, white, 1, 0}};
        material.blendMode = pass == 0 ? 770u : 771u;
        // The weights add up to one: 0.4 + 4 * 0.15 = 1.
        material.alpha = pass == 0 ? 0.4f : 0.15f;
        material.renderKeys[0] = pass == 0 ? 1024u : 5120u;
        if (!quad.SetVertices(v, 6, sizeof(SQuadVertex), kQuadFormat)) return;
        quad.Render(view, context, material, nullptr, 0);
    }
}

// Draws one sector's full geometry flat into the current view as its colour texture. Vertices are
// appended behind those of earlier bakes; m_BakeUsed is the first free vertex.
void CTrnDisplay::BakeSectorTexture(CDspView& view, CTrnSector* sector) {
    if (!sector || !m_BakeVertices) return;
    const std::uint32_t n = m_BakeVertices->GetCount();
    // Starts over at the front once fewer than kBakeRestartRoom vertices remain, which also keeps
    // n - m_BakeUsed from wrapping below zero.
    if (n < m_BakeUsed + kBakeRestartRoom) {
        m_BakeRestart = 1;
        m_BakeUsed = 0;
    }
    void* bits = nullptr;
    if (!m_BakeVertices->Lock(bits, 0, 0, m_BakeRestart != 0) || !bits) return;
    // Cleared only after a successful lock, so a failed one leaves the restart pending for the
    // next call.
    m_BakeRestart = 0;

    struct SBatch {
        std::uint32_t triple, first, count;
    };
    std::vector<SBatch> batches;
    STrnTripleStatistics local;
    sector->CountBatches(local);
    auto* base = static_cast<std::uint8_t*>(bits);
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < kTriples; ++i) {
        if (local.triangles[i] == 0) continue;
        ++m_Statistics.words[1];
        const std::uint32_t room = n - m_BakeUsed - written;
        const std::uint32_t v =
            sector->CopyBatch(i, base + std::size_t(m_BakeUsed + written) * CTrnVertices::kStride, room);
        batches.push_back({i, written, v});
        written += v;
    }
    m_BakeVertices->Unlock();

    CDspRenderState* state = DspGetRenderState();
    if (state) {
        state->SetAlphaTest(DSP_CMP_OFF, 0.0f);
        state->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
        state->SetCullMode(DSP_CULL_NONE);
        state->SetDepthTest(DSP_CMP_OFF, false);
        state->SetColorSpace(0x801);
        CDspGeneratedPixelShader& ps = *m_PixelShaders[PS_FLAT];
        CDspGeneratedVertexShader& vs = *m_VertexShaders[VS_FLAT];
        ps.Activate();
        DspBindTextureEntry(ps, 0, m_Maps ? m_Maps->GetDetailTexture(0) : nullptr);
        DspActivateWithoutFeatures(vs);
        const STrnRect& r = sector->GetRect();
        const float sw = static_cast<float>(r.x1 - r.x0);
        const float sh = static_cast<float>(r.z1 - r.z0);
        // Maps the sector's cell rectangle to the full target, z downwards. For x0 = 32 and x1 =
        // 64 the scale is 0.0625 and the offset -3, so 32 lands on -1 and 64 on 1.
        const float scale[4] = {2.0f / sw, -2.0f / sh, 0.0f, 0.0f};
        const float offset[4] = {-1.0f - 2.0f * static_cast<float>(r.x0) / sw,
                                 1.0f + 2.0f * static_cast<float>(r.z0) / sh, 0.0f, 0.0f};
        // Equal to kLayerTiling, which near terrain uses; if they differed, layer patterns would
        // change size where near meets far.
        const float tiling[4] = {0.166667f, 0.166667f, 0.0f, 0.0f};
        const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (std::uint32_t e = 0; e < 3; ++e) {
            DspWriteVertexEntry(vs, e, tiling);
            DspWriteVertexEntry(vs, 3 + e, zero);
        }
        DspWriteVertexEntry(vs, 6, scale);
        DspWriteVertexEntry(vs, 7, offset);
        if (view.SetVertexDeclaration(m_NearDeclaration)) {
            m_BakeVertices->SetStream(view, 0);
            for (const SBatch& b : batches) {
                if (b.count < 3) continue;
                const CTrnLayerTriple& t = m_Triples[b.triple];
                if (m_Maps) {
                    DspBindTextureEntry(ps, 1, m_Maps->GetLayerTexture(t.a));
                    DspBindTextureEntry(ps, 2, m_Maps->GetLayerTexture(t.b));
                    DspBindTextureEntry(ps, 3, m_Maps->GetLayerTexture(t.c));
                }
                view.Draw(b.count / 3, m_BakeUsed + b.first, DSP_PRIM_TRIANGLELIST);
            }
        }
    }
    // Advanced even if nothing was drawn, because these vertices have been written. It has to
    // follow the draws, which add it to first.
    m_BakeUsed += written;
    ++m_Statistics.words[6];
}
