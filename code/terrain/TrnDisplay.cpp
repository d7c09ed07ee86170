/*
 * Creates the terrain's device resources and keeps the table that turns a set of up to three
 * texture layers into a blending triple. The constructor makes the resources whose size does not
 * depend on the map; SetMapSize uses the cache made there and creates, or on a later call
 * replaces, the map-sized textures and the light-map view. New layer weights reach the triples
 * only through SortLayerTriples, which ends in RebuildLookup because FindLayerTriple reads the
 * look-up instead of the table. A triple index is a position in that table, so one fetched before
 * a sort may name another triple after it.
 */
#include "TrnDisplay.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "BaseAssert.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspMesh.h"
#include "DspShadowMap.h"
#include "DspTexture.h"
#include "DspVertices.h"
#include "DspView.h"
#include "TrnLodIndices.h"
#include "TrnSectorList.h"
#include "TrnSectorTextureCache.h"
#include "TrnShaders.h"
#include "TrnVertices.h"

namespace {

constexpr std::uint32_t kSectorSize = 32;
constexpr std::uint32_t kGridSide = kSectorSize + 1;

// Passes one four-entry code array as both code arguments, with unused entries zero. Without a
// display, or when the look-up fails, the result is -1, the same value the handle members start
// with.
std::int32_t LookUpDeclaration(std::uint32_t streams, std::uint32_t code0, std::uint32_t code1) {
    std::int32_t handle = -1;
    CDspBaseMain* display = DspGetDisplay();
    if (!display) return handle;
    const std::uint32_t codes[4] = {code0, code1, 0, 0};
    if (!display->GetVertexDeclaration(codes, codes, streams, handle)) handle = -1;
    return handle;
}

// Own sampler settings: linear filter and the given addressing.
void SetMapSamplers(const CDspTexture& texture, std::uint32_t address) {
    if (CDspBaseTextures* service = DspGetTextures()) {
        const std::int32_t handle = texture.GetHandle();
        service->SetOwnSamplerStates(handle, true);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, 0x603);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, address);
    }
}

std::unique_ptr<CDspDynamicTexture> MakeMapTexture(std::uint32_t w, std::uint32_t h, std::uint32_t format) {
    auto texture = std::make_unique<CDspDynamicTexture>(DSP_TEXKIND_2D, format, 0u, w, h, 1u);
    SetMapSamplers(*texture, 0x502);
    return texture;
}

}  // namespace

CTrnDisplay::CTrnDisplay(CTrnTextureManager* maps, CTrnData* data) : m_Maps(maps), m_Data(data) {
#define KV2_TRN_PS(Name) m_PixelShaders.push_back(std::make_unique<CShdPS_##Name>(0u));
#define KV2_TRN_VS(Name) m_VertexShaders.push_back(std::make_unique<CShdVS_##Name>(0u));
    // GetPixelShader and GetVertexShader index these vectors by position, so the order here must
    // match EPixelShader and EVertexShader; a shader inserted in one place alone shifts every
    // later one.
    KV2_TRN_PS(Terrain) KV2_TRN_PS(TerrainFlat) KV2_TRN_PS(TerrainLOD) KV2_TRN_PS(TerrainLightMap)
    KV2_TRN_PS(TerrainWire) KV2_TRN_PS(TerrainLight) KV2_TRN_PS(TerrainFog) KV2_TRN_PS(TerrainSPN)
    KV2_TRN_PS(TerrainSPF) KV2_TRN_PS(TerrainSPN_Shadowmap1x1) KV2_TRN_PS(TerrainSPF_Shadowmap1x1)
    KV2_TRN_PS(TerrainSPN_ShadowmapIrregular) KV2_TRN_PS(TerrainSPF_ShadowmapIrregular)
    KV2_TRN_PS(TerrainShowTransition)
    KV2_TRN_VS(Terrain) KV2_TRN_VS(TerrainFlat) KV2_TRN_VS(TerrainRtsm) KV2_TRN_VS(TerrainLight)
    KV2_TRN_VS(TerrainLOD) KV2_TRN_VS(TerrainLODRtsm) KV2_TRN_VS(TerrainLightMap) KV2_TRN_VS(TerrainLightLOD)
    KV2_TRN_VS(TerrainFog) KV2_TRN_VS(TerrainFogLOD) KV2_TRN_VS(TerrainSPN) KV2_TRN_VS(TerrainSPF)
#undef KV2_TRN_PS
#undef KV2_TRN_VS
    m_NearBatches.reserve(250);
    m_ShadowMap = std::make_unique<CDspShadowMap>();
    m_NearDeclaration = LookUpDeclaration(1, CTrnVertices::kFormat, 0);
    m_FarDeclaration = LookUpDeclaration(2, 0x20000, 0x200000);
    CreateNearBuffers();
    // A sector of 32 cells a side needs 33 corner points a side. The column runs fastest, so point
    // 34, counted from 0, is (1, 1). If the lock fails, the points are not written and
    // construction goes on.
    m_SectorGrid = std::make_unique<CDspUVVertices>(kGridSide * kGridSide, 0u);
    float* grid = nullptr;
    if (m_SectorGrid->LockAll(grid)) {
        for (std::uint32_t i = 0; i < kGridSide; ++i)
            for (std::uint32_t j = 0; j < kGridSide; ++j) {
                *grid++ = static_cast<float>(j);
                *grid++ = static_cast<float>(i);
            }
        m_SectorGrid->Unlock();
    }
    m_LodIndices = std::make_unique<CTrnLodIndices>(kLodLevels);
    if (!m_LodIndices->Build(kSectorSize)) AssertFailedMsg(".\\TrnDisplay.cpp", 143, "", "%s", "");

    // The loop bounds keep a < b < c, which yields each set of three layers once: the first is (0,
    // 1, 2) with mask 7, the last (29, 30, 31). Weights stay 0 until SortLayerTriples fills them
    // in.
    m_Triples.reserve(kTriples);
    for (std::uint32_t a = 0; a < 30; ++a)
        for (std::uint32_t b = a + 1; b < 31; ++b)
            for (std::uint32_t c = b + 1; c < 32; ++c)
                m_Triples.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                     static_cast<std::uint8_t>(c), (1u << a) | (1u << b) | (1u << c), 0});
    RebuildLookup();

    m_NearSectors = std::make_unique<CTrnSectorList>(256);
    m_FarSectors = std::make_unique<CTrnSectorList>(1500);
    m_Candidates = std::make_unique<CTrnSectorList>(256);
    m_FarRecords.reserve(256);
    m_Cache = std::make_unique<CTrnSectorTextureCache>(this, data);
    m_Falloff = CreateFalloffTexture(kFalloffSize);
    m_SplatMesh = std::make_unique<CDspDynamicMesh>(65536u, 0u);
    m_LightDeclaration = LookUpDeclaration(1, kLightFormat, 0);
}

CTrnDisplay::~CTrnDisplay() {
    // The view is held by a raw pointer, so unlike the smart pointers below it has to be released
    // by hand.
    if (m_LightMapView) m_LightMapView->Release();
    m_SplatMesh.reset();
    m_Falloff.reset();
    m_LightMap.reset();
    m_NormalMap.reset();
    m_NearVertices.reset();
    m_BakeVertices.reset();
    m_SectorGrid.reset();
    m_LodIndices.reset();
    m_NearSectors.reset();
    m_FarSectors.reset();
    m_Cache.reset();
    m_SunShadowTexture.reset();
    m_FogOfWarTexture.reset();
    m_ShadowMap.reset();
    while (!m_VertexShaders.empty()) m_VertexShaders.pop_back();
    while (!m_PixelShaders.empty()) m_PixelShaders.pop_back();
}

// Needs m_NearVertexCount set beforehand: the default of 35000 gives 105000 near and 35000 bake
// vertices. Both old buffers are freed before new ones are made, so pointers taken earlier from
// the getters become stale. The bake counters go back to their starting values because they belong
// to the buffer just replaced.
void CTrnDisplay::CreateNearBuffers() {
    m_NearVertices.reset();
    m_BakeVertices.reset();
    m_NearVertices = std::make_unique<CTrnVertices>(3 * m_NearVertexCount, false);
    m_BakeVertices = std::make_unique<CTrnVertices>(m_NearVertexCount, true);
    m_BakeRestart = 1;
    m_BakeUsed = 0;
}

void CTrnDisplay::SetDetailRange(float range, std::uint32_t nearVertices) {
    m_DetailRange = range;
    // A change of range alone keeps the existing buffers; only a new vertex count pays for making
    // them again.
    if (nearVertices != m_NearVertexCount) {
        m_NearVertexCount = nearVertices;
        CreateNearBuffers();
    }
}

void CTrnDisplay::SetMapSize(float w, float h) {
    const auto width = static_cast<std::int32_t>(w);
    const auto height = static_cast<std::int32_t>(h);
    m_MapSize = {width, height};
    m_InvMapSize = {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height), 0.0f, 0.0f};
    // Clamping comes before the unsigned conversion, which would turn a negative size into a huge
    // one.
    const auto uw = static_cast<std::uint32_t>(std::max(width, 0));
    const auto uh = static_cast<std::uint32_t>(std::max(height, 0));

    // Freeing the old texture first keeps the two from existing side by side; a plain assignment
    // would destroy the old one only after the new one was made. The other map textures below
    // follow the same pattern.
    m_NormalMap.reset();
    m_NormalMap = MakeMapTexture(uw, uh, DSP_FMT_A8R8G8B8);

    m_LightMap.reset();
    m_LightMap = std::make_unique<CDspRendertargetTexture>(uw, uh, DSP_FMT_A8R8G8B8, 0u);
    SetMapSamplers(*m_LightMap, 0x503);
    if (CDspBaseTextures* service = DspGetTextures()) {
        service->SetSamplerColor(m_LightMap->GetHandle(), CDspBaseTextures::SAMPLER_BORDERCOLOR, 0, 0, 0, 0);
    }
    // The size of one cell in texture coordinates, then half of that as an offset. A map of 256 ×
    // 128 gives 0.00390625 and 0.0078125, with offsets 0.001953125 and 0.00390625.
    m_LightMapViewParameters = {m_InvMapSize[0], m_InvMapSize[1], 0.0f, 0.0f,
                                0.5f * m_InvMapSize[0], 0.5f * m_InvMapSize[1], 0.0f, 0.0f};
    if (m_LightMapView) m_LightMapView->Release();
    m_LightMapView = nullptr;
    if (CDspBaseMain* display = DspGetDisplay())
        m_LightMapView = display->CreateView("Terrain Lightmap View", m_LightMap->GetHandle(), 0);

    m_SunShadowTexture.reset();
    m_SunShadowTexture = MakeMapTexture(uw, uh, DSP_FMT_A8L8);
    SetFogOfWarTexture(nullptr);
    SetFogOfWarTexture(MakeMapTexture(uw, uh, DSP_FMT_A8L8));
    m_Cache->CreateMapTexture(uw, uh);
}

void CTrnDisplay::GetStatistics(void* out) const {
    std::memcpy(out, m_Statistics.words.data(), sizeof(m_Statistics.words));
}

void CTrnDisplay::PushSunShadowMatrix(const CMatMatrix44& m) {
    // The current matrix must be saved before it is overwritten, or both would hold m.
    m_SunShadowPrevious = m_SunShadowCurrent;
    m_SunShadowCurrent = m;
}

// Takes ownership and destroys the texture held before; passing null just drops it.
void CTrnDisplay::SetFogOfWarTexture(std::unique_ptr<CDspTexture> texture) { m_FogOfWarTexture = std::move(texture); }

void CTrnDisplay::SetCellSize(float cx, float cz) {
    m_CellSize = {cx, cz};
    m_InvCellSize = {1.0f / cx, 1.0f / cz};
}

std::uint32_t CTrnDisplay::SetLayerWeight(std::uint32_t id, std::uint32_t weight) {
    // Only the low byte counts: id 0x105 sets layer 5 and returns 5, while id 40 stores nothing
    // and still returns 40. The triples keep their old weights and order until SortLayerTriples
    // runs.
    const std::uint32_t slot = id & 0xffu;
    if (slot < kLayers) m_LayerWeights[slot] = weight;
    return slot;
}

void CTrnDisplay::SortLayerTriples() {
    for (CTrnLayerTriple& t : m_Triples) {
        std::uint32_t sum = 0;
        for (std::uint32_t bit = 0; bit < kLayers; ++bit)
            if (t.mask & (1u << bit)) sum += m_LayerWeights[bit];
        t.weight = sum;
    }
    // The sort starts from the present order, so after repeated calls triples of equal weight
    // follow the previous sort, not necessarily the lexicographic order. The look-up holds
    // positions in this table and must be rebuilt straight afterwards.
    std::stable_sort(m_Triples.begin(), m_Triples.end(),
                     [](const CTrnLayerTriple& l, const CTrnLayerTriple& r) { return l.weight > r.weight; });
    RebuildLookup();
}

namespace {

// The layers of a mask of one to three bits as (lowest, middle, highest), the last repeated for fewer bits;
// false for masks of none or more than three.
bool SplitMask(std::uint32_t mask, std::uint32_t& l0, std::uint32_t& l1, std::uint32_t& l2) {
    if (mask == 0 || std::popcount(mask) > 3) return false;
    l0 = static_cast<std::uint32_t>(std::countr_zero(mask));
    // Clearing the lowest set bit exposes the next layer. Mask 18 (bits 1 and 4) gives l0 = 1,
    // leaves 16 and gives l1 = 4, then leaves 0, so l2 repeats 4.
    mask &= mask - 1;
    l1 = mask ? static_cast<std::uint32_t>(std::countr_zero(mask)) : l0;
    mask &= mask - 1;
    l2 = mask ? static_cast<std::uint32_t>(std::countr_zero(mask)) : l1;
    return true;
}

}  // namespace

// Walks the triples in table order and enters each one under its seven non-empty subsets, so a
// slot ends up with the heaviest matching triple once the table is sorted. Layers 1 and 4 use slot
// (1 × 32 + 4) × 32 + 4 = 1156. Slots whose three layers are not in SplitMask's form stay unset,
// and FindLayerTriple never forms such an index.
void CTrnDisplay::RebuildLookup() {
    constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
    m_Lookup.assign(kLayers * kLayers * kLayers, kUnset);
    for (std::uint32_t i = 0; i < m_Triples.size(); ++i) {
        const CTrnLayerTriple& t = m_Triples[i];
        const std::uint32_t bits[3] = {1u << t.a, 1u << t.b, 1u << t.c};
        for (std::uint32_t subset = 1; subset < 8; ++subset) {
            std::uint32_t mask = 0;
            for (int k = 0; k < 3; ++k)
                if (subset & (1u << k)) mask |= bits[k];
            std::uint32_t l0 = 0, l1 = 0, l2 = 0;
            // The result can be ignored, since a non-empty subset of three distinct bits has one
            // to three bits set.
            SplitMask(mask, l0, l1, l2);
            std::uint32_t& slot = m_Lookup[(l0 * kLayers + l1) * kLayers + l2];
            if (slot == kUnset) slot = i;  // keeps the first triple in table order
        }
    }
}

std::uint32_t CTrnDisplay::FindLayerTriple(std::uint32_t mask) const {
    std::uint32_t l0 = 0, l1 = 0, l2 = 0;
    // The 0 returned here is also the index of a real triple, so a caller cannot tell a rejected
    // mask from a match at the head of the table. For one to three layers a match exists, because
    // the table holds every combination of three.
    if (!SplitMask(mask, l0, l1, l2)) return 0;
    return m_Lookup[(l0 * kLayers + l1) * kLayers + l2];
}
