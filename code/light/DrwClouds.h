#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DrwCloudLayer.h"
#include "MatVector3.h"

class CCldMaterial;
struct CMatRandom;
class CDrwAtmosphere;
class CDrwBatchRenderer;
class CDrwRenderContext;
class CDspView;

// The sky's clouds: four layers of horizontal textured puffs over the map, drawn as one batch of quads per frame
// into the main view and the environment faces, feeding the atmosphere with the light under the clouds and the
// share of the sky they cover. Cloud textures are registered by name into sixteen material slots that stay
// taken for the system's life. GUI thread only.
class CDrwClouds {
public:
    static constexpr std::uint32_t kSlots = 16;
    static constexpr std::uint32_t kLayers = 4;
    static constexpr std::int32_t kNoTexture = -1;
    static constexpr std::uint32_t kVertexFormat = 0x38801;

    // One corner of a puff's quad (48 bytes, format 0x38801).
    struct SVertex {
        float x, y, z;
        float lightAbove, density, unused;  // the normal, read as three scalars
        std::uint32_t colour0;  // A8R8G8B8: opacity, base colour × 0.25
        std::uint32_t colour1;  // A8R8G8B8: 255, tint
        float u, v;
        float pad[2];
    };
    static_assert(sizeof(SVertex) == 48);

    // `atmosphere` is read from and written to; not owned, it outlives the system.
    explicit CDrwClouds(CDrwAtmosphere& atmosphere);
    // The same with layers drawing from `random` (not owned; it outlives the system) instead of the generator the
    // cloud code shares.
    CDrwClouds(CDrwAtmosphere& atmosphere, CMatRandom& random);
    ~CDrwClouds();
    CDrwClouds(const CDrwClouds&) = delete;
    CDrwClouds& operator=(const CDrwClouds&) = delete;

    // The id of the cloud texture `name`, loading it into the first free slot on first request. kNoTexture, with
    // nothing loaded and the table unchanged, when all sixteen slots are taken.
    std::int32_t AddTexture(const std::string& name);
    // Runs the four layers (viewer relative to the origin), then hands the combined cloud light and cover to
    // the atmosphere.
    void Update(float timeStep, const CMatVector3& camera);
    // Refills the batch with the quads of every live puff: per layer highest first (equal heights keep their
    // order), each puff in draw order 4k + 4 − its sprite index. Puffs whose texture id names no slot are
    // simulated but not drawn.
    void BuildQuads();
    // Draws the batch into the begun view, keeping it for the next view. In views whose alpha carries the glow
    // mask, alpha writes are masked off for the draw.
    void DrawInto(CDspView& view, const CDrwRenderContext& context, float intensity);

    void SetOrigin(const CMatVector3& origin) { m_Origin = origin; }
    const CMatVector3& GetOrigin() const { return m_Origin; }
    CDrwCloudLayer& GetLayer(std::uint32_t index) { return *m_Layers[index % kLayers]; }
    const CDrwCloudLayer& GetLayer(std::uint32_t index) const { return *m_Layers[index % kLayers]; }
    CCldMaterial& GetMaterial(std::uint32_t slot) { return *m_Materials[slot % kSlots].material; }
    std::uint32_t GetUseCount(std::uint32_t slot) const { return m_Materials[slot % kSlots].useCount; }
    const std::map<std::string, std::int32_t>& GetTextureIds() const { return m_TextureIds; }
    // The registered name of `id`; null when no name has that id.
    const std::string* GetTextureName(std::int32_t id) const;
    const CDrwBatchRenderer& GetBatch() const { return *m_Batch; }

private:
    struct SSlot {
        std::unique_ptr<CCldMaterial> material;
        std::uint32_t useCount = 0;
    };

    CDrwAtmosphere& m_Atmosphere;
    CMatVector3 m_Origin;
    std::array<SSlot, kSlots> m_Materials;
    std::map<std::string, std::int32_t> m_TextureIds;
    std::unique_ptr<CDrwBatchRenderer> m_Batch;
    std::array<std::unique_ptr<CDrwCloudLayer>, kLayers> m_Layers;
    // Scratch of BuildQuads, kept for its capacity: the live puffs as sort keys (height first, then index),
    // the groups (sprite and slot) in first use, the puffs per group, where each group's quads start in its
    // batch, and each chunk's offset from there (−1: dropped).
    static constexpr std::uint32_t kGroups = CDrwCloudLayer::kMaxSprites * kSlots;
    std::vector<std::uint64_t> m_Order;
    std::vector<std::uint32_t> m_UsedGroups;
    std::array<std::uint32_t, kGroups> m_GroupPuffs{};
    std::array<std::uint32_t, kGroups> m_GroupFirstChunk{};
    std::array<std::uint8_t*, kGroups> m_GroupStart{};
    std::vector<std::int64_t> m_Chunks;
};
