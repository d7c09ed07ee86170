/*
 * Simulates and draws the cloud layers. Update moves the layers in order, passes the cover
 * gathered so far to the next one and reports the combined light and cover to the atmosphere.
 * BuildQuads then turns the live puffs into sorted, batched quads, and DrawInto flushes those
 * batches, so it draws whatever BuildQuads last prepared. Puff positions are relative to m_Origin,
 * which Update subtracts from the camera and DrawInto restores through the world matrix.
 */
#include "DrwClouds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "CldMaterial.h"
#include "DrwAtmosphere.h"
#include "DrwBatchRenderer.h"
#include "DrwRenderContext.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MatMatrix43.h"

CDrwClouds::CDrwClouds(CDrwAtmosphere& atmosphere)
    : m_Atmosphere(atmosphere), m_Batch(std::make_unique<CDrwBatchRenderer>()) {
    for (SSlot& slot : m_Materials) slot.material = std::make_unique<CCldMaterial>();
    for (auto& layer : m_Layers) layer = std::make_unique<CDrwCloudLayer>();
}

// The layers made by the delegated constructor are replaced. The new ones share one generator, so
// their construction order affects which numbers each receives.
CDrwClouds::CDrwClouds(CDrwAtmosphere& atmosphere, CMatRandom& random) : CDrwClouds(atmosphere) {
    for (auto& layer : m_Layers) layer = std::make_unique<CDrwCloudLayer>(random);
}

CDrwClouds::~CDrwClouds() = default;

// A known name returns its existing id without loading again or raising the use count. A new one
// takes the first slot with a use count of 0; when none is left, kNoTexture comes back and
// BuildQuads skips puffs carrying it.
std::int32_t CDrwClouds::AddTexture(const std::string& name) {
    if (const auto it = m_TextureIds.find(name); it != m_TextureIds.end()) return it->second;
    const auto slot = std::find_if(m_Materials.begin(), m_Materials.end(),
                                   [](const SSlot& s) { return s.useCount == 0; });
    if (slot == m_Materials.end()) return kNoTexture;
    ++slot->useCount;
    auto* texture = new CDspStdTexture(name, 1.0f, 0);
    if (CDspBaseTextures* textures = DspGetTextures(); textures && texture->GetHandle() >= 0)
        textures->SetOwnSamplerStates(texture->GetHandle(), true);
    texture->SetSamplerState(CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
    texture->SetSamplerState(CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressClamp);
    // The slot's material holds an owning raw pointer, so the old texture is deleted before the
    // pointer is overwritten.
    delete slot->material->texture;
    slot->material->texture = texture;
    const auto id = static_cast<std::int32_t>(slot - m_Materials.begin());
    m_TextureIds.emplace(name, id);
    return id;
}

// Linear search by value, null for an id without a name. The result points at the map's own key
// and is not a copy.
const std::string* CDrwClouds::GetTextureName(std::int32_t id) const {
    for (const auto& [name, value] : m_TextureIds)
        if (value == id) return &name;
    return nullptr;
}

void CDrwClouds::Update(float timeStep, const CMatVector3& camera) {
    CMatVector3 light;
    float cover = 0.0f;
    const CMatVector3 viewer = camera - m_Origin;
    // The order matters: a layer receives the cover of those before it, and its own coverage is
    // read only after its Update.
    for (auto& layer : m_Layers) {
        layer->SetCoverage(cover);
        layer->SetLightAbove(1.0f - cover);
        layer->Update(timeStep, viewer, m_Atmosphere);
        const float l = layer->GetCoverage();
        // A later layer hides the light of earlier ones in proportion to its coverage, while cover
        // grows by its share of the gap still open. Two layers of coverage 0.5 give a cover of 0.5
        // and then 0.75, and weight their colours 0.25 and 0.5.
        light = layer->GetAverageColour() * l + light * (1.0f - l);
        cover += l * (1.0f - cover);
    }
    m_Atmosphere.SetCloudLight(light, cover);
}

namespace {

// The quad of one puff into out[0] to out[5]: V0, V1, V2, V3, V0, V2.
void PuffVertices(const SDrwCloud& cloud, float lightAbove, CDrwClouds::SVertex* out) {
    // 0.707 is about √½, which puts the corners at distance r from the centre: size is half the
    // diagonal, not half the side. At rotation 0 and size 10 the corners lie at ±7.07 in x and z.
    const float s = 0.707f * std::sin(cloud.rotation);
    const float c = 0.707f * std::cos(cloud.rotation);
    const float r = cloud.size;
    const float corners[4][2] = {
        {cloud.x + (s - c) * r, cloud.z + (-s - c) * r},
        {cloud.x + (s + c) * r, cloud.z + (s - c) * r},
        {cloud.x + (c - s) * r, cloud.z + (s + c) * r},
        {cloud.x + (-s - c) * r, cloud.z + (c - s) * r},
    };
    const float uv[4][2] = {
        {cloud.minU, cloud.minV}, {cloud.maxU, cloud.minV}, {cloud.maxU, cloud.maxV}, {cloud.minU, cloud.maxV}};
    const std::uint32_t colour0 = CDspRenderState::ToColor(cloud.colour.x * 0.25f, cloud.colour.y * 0.25f,
                                                           cloud.colour.z * 0.25f, cloud.opacity);
    const std::uint32_t colour1 =
        CDspRenderState::ToColor(cloud.transmitted.x, cloud.transmitted.y, cloud.transmitted.z, 1.0f);
    // The triangles 0-1-2 and 3-0-2 share the diagonal from corner 0 to corner 2.
    static constexpr int kCorner[6] = {0, 1, 2, 3, 0, 2};
    for (int i = 0; i < 6; ++i) {
        const int k = kCorner[i];
        const float x = corners[k][0], z = corners[k][1];
        CDrwClouds::SVertex& v = out[i];
        v.x = x;
        // The drop grows with the squared distance from the layer's origin and is taken per
        // corner, so quads tilt to follow the dome.
        v.y = cloud.drawnHeight - (x * x + z * z) * CDrwCloudLayer::kDomeFactor;
        v.z = z;
        v.lightAbove = lightAbove;
        v.density = cloud.density * cloud.brightness;
        v.unused = 0.0f;
        v.colour0 = colour0;
        v.colour1 = colour1;
        v.u = uv[k][0];
        v.v = uv[k][1];
        v.pad[0] = v.pad[1] = 0.0f;
    }
}

}  // namespace

namespace {
// A key whose ascending order is the drawing order: higher puffs first, equal heights by array index. The
// height's bits are mapped so that unsigned order is float order (−0 counts as +0).
std::uint64_t DrawKey(float height, std::uint32_t index) {
    // Adding +0 turns −0 into +0, so the two get equal keys and fall back to the index.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(height + 0.0f);
    // 1.0 (0x3F800000) becomes 0xBF800000 and −1.0 (0xBF800000) becomes 0x407FFFFF, so the
    // negative value is the smaller unsigned one.
    const std::uint32_t ascending = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    // The inversion puts greater heights first. The index makes keys unique, so an unstable sort
    // still gives one fixed order, and cutting the key to 32 bits recovers the index.
    return std::uint64_t(~ascending) << 32 | index;
}
}  // namespace

void CDrwClouds::BuildQuads() {
    m_Batch->ClearBatches();
    // Puffs of one layer with one sprite and one texture share a batch; each group's puffs are counted
    // first, their room taken in the batch in chunks, and the quads written straight into it.
    constexpr std::uint32_t kChunk = 256;
    for (std::uint32_t k = 0; k < kLayers; ++k) {
        const CDrwCloudLayer& layer = *m_Layers[k];
        const std::vector<SDrwCloud>& clouds = layer.GetClouds();
        m_Order.clear();
        for (std::uint32_t i = 0; i < clouds.size(); ++i)
            if (clouds[i].state != SDrwCloud::kFree) m_Order.push_back(DrawKey(clouds[i].drawnHeight, i));
        std::sort(m_Order.begin(), m_Order.end());
        m_UsedGroups.clear();
        for (const std::uint64_t key : m_Order) {
            const SDrwCloud& cloud = clouds[std::uint32_t(key)];
            // The −1 of a full texture table (or any stray id) has no material.
            if (cloud.textureId >= kSlots || cloud.spriteIndex >= CDrwCloudLayer::kMaxSprites) continue;
            // One number per pair of sprite and texture; the division and remainder by kSlots
            // below take it apart again.
            const std::uint32_t group = cloud.spriteIndex * kSlots + cloud.textureId;
            // Relies on the counters being zero at the start of a layer. The first puff of a group
            // also registers it, so later loops visit only groups in use.
            if (m_GroupPuffs[group]++ == 0) m_UsedGroups.push_back(group);
        }
        m_Chunks.clear();
        for (const std::uint32_t group : m_UsedGroups) {
            const std::uint32_t sprite = group / kSlots, slot = group % kSlots;
            // Layer 0 with sprite 0 gets 4 and layer 1 with sprite 1 gets 7: a later layer raises
            // the order, a higher sprite index lowers it.
            const auto drawOrder = static_cast<std::int32_t>(4 * k + 4) - static_cast<std::int32_t>(sprite);
            const std::uint32_t puffs = m_GroupPuffs[group];
            m_GroupFirstChunk[group] = static_cast<std::uint32_t>(m_Chunks.size());
            // The chunks that fit lie end to end in the batch; a later one may move the earlier ones, so the
            // start is taken from the last.
            std::uint8_t* last = nullptr;
            std::int64_t taken = 0, lastOffset = 0;
            for (std::uint32_t first = 0; first < puffs; first += kChunk) {
                const std::uint32_t count = 6 * std::min(kChunk, puffs - first);
                std::uint8_t* out = m_Batch->AppendVertices(drawOrder, m_Materials[slot].material.get(), kVertexFormat,
                                                            sizeof(SVertex), count, DSP_PRIM_TRIANGLELIST);
                // Records byte offsets, not pointers, since the storage may move. For 600 puffs
                // the chunks hold 256, 256 and 88, at offsets of 0, 1536 and 3072 vertices. A
                // refused chunk is marked −1 and takes no room.
                m_Chunks.push_back(out ? taken : -1);
                if (!out) continue;
                last = out;
                lastOffset = taken;
                taken += std::int64_t(count) * std::int64_t(sizeof(SVertex));
            }
            // Steps back from the newest pointer to the group's first byte. It is null only if no
            // chunk fitted, and then the −1 marks keep it from being used.
            m_GroupStart[group] = last ? last - lastOffset : nullptr;
            m_GroupPuffs[group] = 0;  // counts the puffs written from here on
        }
        for (const std::uint64_t key : m_Order) {
            const SDrwCloud& cloud = clouds[std::uint32_t(key)];
            // Must reject exactly the puffs the counting pass rejected, or n would run past the
            // room taken.
            if (cloud.textureId >= kSlots || cloud.spriteIndex >= CDrwCloudLayer::kMaxSprites) continue;
            const std::uint32_t group = cloud.spriteIndex * kSlots + cloud.textureId;
            const std::uint32_t n = m_GroupPuffs[group]++;
            // Puff 300 of a group falls into its chunk 1, at position 44.
            const std::int64_t chunk = m_Chunks[m_GroupFirstChunk[group] + n / kChunk];
            if (chunk < 0) continue;  // the chunk did not fit its batch
            std::uint8_t* out = m_GroupStart[group] + chunk + std::size_t(n % kChunk) * 6 * sizeof(SVertex);
            PuffVertices(cloud, layer.GetLightAbove(), reinterpret_cast<SVertex*>(out));
        }
        // Only the touched counters are cleared, which restores the zero state the next layer or
        // call starts from.
        for (const std::uint32_t group : m_UsedGroups) m_GroupPuffs[group] = 0;
    }
}

void CDrwClouds::DrawInto(CDspView& view, const CDrwRenderContext& context, float intensity) {
    CDspRenderState* rs = DspGetRenderState();
    // With glow on, the target's alpha has a use of its own (RenderSkyDome writes 1 there), so the
    // puffs must leave it untouched. The full mask is restored after the flush.
    const bool maskAlpha = view.IsGlowEnabled() && rs;
    if (maskAlpha) rs->SetColorWriteMask(DSP_COLORWRITE_RED | DSP_COLORWRITE_GREEN | DSP_COLORWRITE_BLUE);
    CMatMatrix43 world;
    world.t = m_Origin;
    view.SetWorldMatrix(world);
    // The batches refer to these materials by pointer, so the intensity has to be set before the
    // flush.
    for (SSlot& slot : m_Materials) slot.material->intensity = intensity;
    // The context is const and may serve other draws, so the scaled colour goes into a copy.
    CDrwRenderContext local = context;
    const float skyToDirect = m_Atmosphere.GetSkyToDirect();
    // Scales from direct to sky brightness and then encodes as a square root, with negative
    // products counting as 0: a ratio of 0.5 and a value of 0.5 give 0.5.
    for (int c = 0; c < 3; ++c) local.objectBlock[1][c] = std::sqrt(std::max(0.0f, skyToDirect * context.objectBlock[1][c]));
    m_Batch->Flush(view, local, false);
    if (maskAlpha) rs->SetColorWriteMask(DSP_COLORWRITE_ALL);
}
