#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDspTexture;
class CTrnData;
class CTrnTextureManager;

// Three distinct texture layers a < b < c that the transition texture blends, with their mask (bits a, b, c)
// and weight (the summed cell counts of the three layers).
struct CTrnLayerTriple {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    std::uint32_t mask = 0;
    std::uint32_t weight = 0;
};

// Triangle counts per layer triple: the display's per-frame counters and the bake's local table share it.
struct STrnTripleStatistics {
    static constexpr std::uint32_t kTriples = 4960;

    std::vector<std::uint32_t> triangles = std::vector<std::uint32_t>(kTriples, 0);  // by triple index
    std::uint32_t total = 0;    // triangles over all triples
    std::uint32_t entries = 0;  // batches counted

    void Clear() {
        std::fill(triangles.begin(), triangles.end(), 0u);
        total = 0;
        entries = 0;
    }
};

// The seven statistics words of a frame: 1.0 as a float, batches, sectors drawn, near sectors, far sectors,
// near sectors drawn as level-0 far sectors, sector textures baked.
struct CTrnDisplayStatistics {
    std::array<std::uint32_t, 7> words{};
};

// The part of the terrain that talks to the display device. This declares the layer-triple table, which the
// sector leaves file their triangles under, and the plain settings the terrain main object reads and writes;
// the device resources, frame preparation and passes join it with the terrain display. The texture maps and
// the data are not owned and must outlive it.
class CTrnDisplay {
public:
    static constexpr std::uint32_t kTriples = STrnTripleStatistics::kTriples;
    static constexpr std::uint32_t kLayers = 32;

    // Builds the 4960 triples in lexicographic order (a, b, c), weights 0; layer weights 0.
    CTrnDisplay(CTrnTextureManager* maps, CTrnData* data);
    virtual ~CTrnDisplay();
    CTrnDisplay(const CTrnDisplay&) = delete;
    CTrnDisplay& operator=(const CTrnDisplay&) = delete;

    // Stores cx, cz and their inverses.
    void SetCellSize(float cx, float cz);
    // layer weights[id & 0xff] := weight for ids below 32 (others are ignored); returns id & 0xff.
    std::uint32_t SetLayerWeight(std::uint32_t id, std::uint32_t weight);
    // Each triple's weight := the sum of its layers' weights; then sorted by weight, largest first (equal
    // weights keep their order). Triple indices refer to the sorted table afterwards.
    void SortLayerTriples();
    // The index of the first triple in table order whose mask holds every bit of mask; 0 when none does (also
    // for mask 0 and masks of more than three layers).
    std::uint32_t FindLayerTriple(std::uint32_t mask) const;

    const CTrnLayerTriple& GetLayerTriple(std::uint32_t index) const { return m_Triples[index]; }
    std::uint32_t GetLayerWeight(std::uint32_t id) const { return m_LayerWeights[id & 31u]; }
    float GetCellSizeX() const { return m_CellSize[0]; }
    float GetCellSizeZ() const { return m_CellSize[1]; }
    float GetInvCellSizeX() const { return m_InvCellSize[0]; }
    float GetInvCellSizeZ() const { return m_InvCellSize[1]; }
    CTrnTextureManager* GetTextureMaps() const { return m_Maps; }
    CTrnData* GetData() const { return m_Data; }

    // Extinction (r, g, b, w), optical-distance polynomial (c0, c1, c2, w) and a third unread 4-vector.
    std::array<float, 12>& GetLighting() { return m_Lighting; }
    const CTrnDisplayStatistics& GetStatistics() const { return m_Statistics; }
    void SetSecondPass(bool on) { m_SecondPass = on ? 1u : 0u; }
    std::uint32_t GetSecondPass() const { return m_SecondPass; }
    void SetFogOfWarFraction(float f) { m_FogOfWarFraction = f; }
    float GetFogOfWarFraction() const { return m_FogOfWarFraction; }
    void SetSunShadowProgress(float p) { m_SunShadowProgress = p; }
    float GetSunShadowProgress() const { return m_SunShadowProgress; }
    // The map-sized fog-of-war texture (two 8-bit channels per cell), owned; null until the map size is set.
    CDspTexture* GetFogOfWarTexture() const { return m_FogOfWarTexture.get(); }
    void SetFogOfWarTexture(std::unique_ptr<CDspTexture> texture);

protected:
    void RebuildLookup();

    CTrnTextureManager* m_Maps;
    CTrnData* m_Data;
    std::array<float, 2> m_CellSize{1.0f, 1.0f};
    std::array<float, 2> m_InvCellSize{1.0f, 1.0f};
    std::array<float, 12> m_Lighting{};
    std::vector<CTrnLayerTriple> m_Triples;
    std::array<std::uint32_t, kLayers> m_LayerWeights{};
    CTrnDisplayStatistics m_Statistics;
    std::uint32_t m_SecondPass = 0;
    float m_FogOfWarFraction = 0.0f;
    float m_SunShadowProgress = 0.0f;
    std::unique_ptr<CDspTexture> m_FogOfWarTexture;
    // Every set of up to three layers, indexed by its lowest, middle and highest layer (repeated when the set
    // is smaller) → its first containing triple; rebuilt whenever the order changes, so the per-triangle
    // look-up of the leaves does not scan the table.
    std::vector<std::uint32_t> m_Lookup;
};
