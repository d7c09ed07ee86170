#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "GeoAABox.h"
#include "MatMatrix44.h"
#include "TrnRect.h"

class CDspDynamicMesh;
class CDspDynamicTexture;
class CDspGeneratedPixelShader;
class CDspGeneratedShader;
class CDspGeneratedVertexShader;
class CDspRendertargetTexture;
class CDspShadowMap;
class CDspTexture;
class CDspUVVertices;
class CDspView;
class CDrwNode;
class CGeoHeightField;
class CTrnData;
class CTrnLodIndices;
class CTrnSector;
class CTrnSectorList;
class CTrnSectorTextureCache;
class CTrnTextureManager;
class CTrnVertices;
class IDrwScene;
struct SDrwAtmosphereSettings;
struct STrnDisplayOptions;

// What the terrain is lit with: sun direction L (towards the sun, unit), sun colour S and ambient A (linear), and
// the sky record's cube that gives the fog colour by direction (no sky record: null).
struct STrnLighting {
    CMatVector3 sunDirection{0.0f, 1.0f, 0.0f};
    CMatVector3 sunColor;
    CMatVector3 ambient;
    CDspTexture* skyCube = nullptr;
};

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

// One near batch: the vertices of one layer triple's triangles, from at most 70 sectors.
struct CTrnNearBatch {
    std::uint32_t triple = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::uint8_t sectors = 0;
};

// One far sector of the frame: level 0..5 (5 is not drawn), stitching mask (bit 0 the neighbour at lower z is
// coarser, 1 higher x, 2 higher z, 3 lower x), cell rectangle, cached texture slot (−1 none).
struct CTrnFarSector {
    std::uint32_t level = 0;
    std::uint32_t mask = 0;
    std::int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    std::int32_t slot = -1;
    CTrnSector* sector = nullptr;
};

// The part of the terrain that talks to the display device. This declares the layer-triple table, which the
// sector leaves file their triangles under, the device resources of the terrain (26 shader objects, the near and
// bake vertex buffers, the shared sector grid and level index sets, the map-sized textures, the light-map view,
// the sector texture cache, the shadow map), the per-frame preparation of near batches and far sectors, and the
// normal map, light map and sector bakes, and the render passes that draw the prepared terrain. The texture maps
// and the data are not owned and must outlive it.
// Device resources need a display; without one they stay empty and drawing does nothing.
class CTrnDisplay {
public:
    static constexpr std::uint32_t kTriples = STrnTripleStatistics::kTriples;
    static constexpr std::uint32_t kLayers = 32;
    static constexpr std::uint32_t kDefaultNearVertices = 35000;
    static constexpr float kDefaultDetailRange = 90.0f;
    static constexpr std::uint32_t kMaxFarRecords = 4096;
    static constexpr std::uint32_t kMaxBatchSectors = 70;
    static constexpr std::uint32_t kMaxLights = 390;
    static constexpr std::uint32_t kFalloffSize = 64;
    static constexpr std::uint32_t kBakeRestartRoom = 6144;
    static constexpr std::uint32_t kLodLevels = 5;
    // The vertex format of the light-map splats.
    static constexpr std::uint32_t kLightFormat = 0x20810;

    // Shader objects, shadow map, settings (n 35000, range 90), declarations, the near (3n, usage 11) and bake
    // (n, usage 27) buffers, the 33 × 33 sector grid, the level index sets (a failed build is reported), the
    // 4960 triples in lexicographic order, the sector lists and cache, the falloff texture and the splat mesh.
    CTrnDisplay(CTrnTextureManager* maps, CTrnData* data);
    virtual ~CTrnDisplay();
    CTrnDisplay(const CTrnDisplay&) = delete;
    CTrnDisplay& operator=(const CTrnDisplay&) = delete;

    // Stores cx, cz and their inverses.
    void SetCellSize(float cx, float cz);
    // The map-sized resources for w × h cells (truncated): normal map, light map and its view, sun-shadow and
    // fog-of-war textures, the cache's whole-map texture.
    void SetMapSize(float w, float h);
    // Detail range in cells and near vertex count n; the near (3n) and bake (n) buffers are made again.
    void SetDetailRange(float range, std::uint32_t nearVertices);
    // Sorts the visible leaves (camera distance / cx against the view distance) into near sectors with their
    // batches and far records with level, stitching mask and cached texture; re-bakes the whole-map texture.
    void PrepareFrame(CTrnSectorList* visible, float viewDistance);
    // Draws the prepared terrain into the view: one pass per geometry kind with the near and far shader-model-2
    // programs on devices of pixel shader 2.0, else colour, light and fog passes; the second-pass flag draws the
    // wireframe overlay instead. Leaves depth bias 0, fill solid, blending off, less-or-equal depth with writes.
    void Render(CDspView& view, const STrnLighting& lighting, const STrnDisplayOptions& options);
    // Depth of near and far terrain into a depth-texture view through the depth row of the view's shadow-map data.
    void RenderToShadowMap(CDspView& view, const STrnDisplayOptions* options);
    // The half vector of the shader-model-2 pass: the sun direction plus the direction towards the eye (the
    // view's backward axis), normalised.
    static CMatVector3 HalfVector(const CMatVector3& sunDirection, const CMatVector3& viewForward);
    // The shader-model-2 pass's light constants (x, y, z, 0 each): in linear colour space sun S, specular
    // f × 8.5 × S and ambient A; in RGB space √S, f × 2.91 × S and √A; f = 1 when option word 9 is set. The half
    // vector for the view's forward axis.
    struct SSunConstants {
        float sun[4] = {};
        float specular[4] = {};
        float ambient[4] = {};
        float half[4] = {};
    };
    static SSunConstants ComputeSunConstants(const STrnLighting& lighting, const STrnDisplayOptions& options,
                                             const CMatVector3& viewForward, bool linearColorSpace);
    // Copies the seven statistics words (28 bytes) to out.
    void GetStatistics(void* out) const;
    // previous sun-shadow matrix := current; current := m.
    void PushSunShadowMatrix(const CMatMatrix44& m);

    // The n × n 8-bit luminance texture of the light splat's falloff (format 12, linear filter, wrapped).
    static std::unique_ptr<CDspDynamicTexture> CreateFalloffTexture(std::uint32_t n);
    // Normal and ambient occlusion of the cells in rect (x1, z1 exclusive) into the normal map.
    void UpdateNormalMap(CTrnData* data, const STrnRect& rect);
    // Point lights of the region splatted into the light map's colour, fog-of-war visibility into its alpha.
    // Nothing drawn without a map size or when the light-map view cannot begin.
    void UpdateLightMap(const CGeoAABox& region, IDrwScene& scene, const STrnDisplayOptions* options);
    // Draws the leaf's three-layer blend, flattened, into the view's bound target.
    void BakeSectorTexture(CDspView& view, CTrnSector* sector);

    // The editor's impostor export turns occlusion off while it runs.
    static void SetGlobalOcclusionOff(bool off);
    static bool IsGlobalOcclusionOff();
    // base-2 logarithm through the 4096-entry mantissa table (q > 0).
    static float TableLog2(float q);

    // One light splat as the light map draws it.
    struct SLightSplat {
        float x = 0, z = 0, halfSize = 0, attenuation = 0;
        float color[3] = {};
    };
    // The splat of a light with its box centre, radius, colour, intensity and exponent over a ground height;
    // false when the light is not above the ground or has no radius.
    static bool ComputeSplat(const CMatVector3& centre, float ground, float radius, const float color[3],
                             float intensity, float exponent, const SDrwAtmosphereSettings& environment,
                             bool shaderLevel2, SLightSplat& out);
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
    CTrnDisplayStatistics& GetStatisticsBlock() { return m_Statistics; }
    float GetDetailRange() const { return m_DetailRange; }
    std::uint32_t GetNearVertexCount() const { return m_NearVertexCount; }
    std::int32_t GetMapWidth() const { return m_MapSize[0]; }
    std::int32_t GetMapHeight() const { return m_MapSize[1]; }
    const std::array<float, 8>& GetLightMapViewParameters() const { return m_LightMapViewParameters; }
    const std::vector<CTrnNearBatch>& GetNearBatches() const { return m_NearBatches; }
    const std::vector<CTrnFarSector>& GetFarRecords() const { return m_FarRecords; }
    const std::vector<std::uint32_t>& GetTriangleCounters() const { return m_Counters.triangles; }
    CTrnSectorList& GetNearSectors() const { return *m_NearSectors; }
    CTrnSectorList& GetFarSectors() const { return *m_FarSectors; }
    // Union of the boxes of this frame's drawn sectors; empty (min > max) when none.
    const CGeoAABox& GetVisibleBox() const { return m_VisibleBox; }
    CTrnVertices* GetNearVertices() const { return m_NearVertices.get(); }
    CTrnVertices* GetBakeVertices() const { return m_BakeVertices.get(); }
    CDspUVVertices* GetSectorGrid() const { return m_SectorGrid.get(); }
    CTrnLodIndices* GetLodIndices() const { return m_LodIndices.get(); }
    CTrnSectorTextureCache* GetSectorTextureCache() const { return m_Cache.get(); }
    CDspDynamicTexture* GetNormalMap() const { return m_NormalMap.get(); }
    CDspRendertargetTexture* GetLightMap() const { return m_LightMap.get(); }
    CDspView* GetLightMapView() const { return m_LightMapView; }
    CDspDynamicTexture* GetFalloffTexture() const { return m_Falloff.get(); }
    CDspDynamicMesh* GetSplatMesh() const { return m_SplatMesh.get(); }
    CDspTexture* GetSunShadowTexture() const { return m_SunShadowTexture.get(); }
    CDspShadowMap* GetShadowMap() const { return m_ShadowMap.get(); }
    std::int32_t GetNearDeclaration() const { return m_NearDeclaration; }
    std::int32_t GetFarDeclaration() const { return m_FarDeclaration; }
    std::int32_t GetLightDeclaration() const { return m_LightDeclaration; }
    const std::vector<CDrwNode*>& GetLightList() const { return m_Lights; }
    std::uint32_t GetSplatCount() const { return m_SplatCount; }
    const CMatMatrix44& GetSunShadowMatrix() const { return m_SunShadowCurrent; }
    const CMatMatrix44& GetPreviousSunShadowMatrix() const { return m_SunShadowPrevious; }
    const std::array<float, 3>& GetWireColor() const { return m_WireColor; }
    // Shader objects in construction order: 14 pixel, then 12 vertex.
    CDspGeneratedPixelShader& GetPixelShader(std::uint32_t i) const { return *m_PixelShaders[i]; }
    CDspGeneratedVertexShader& GetVertexShader(std::uint32_t i) const { return *m_VertexShaders[i]; }
    void SetSecondPass(bool on) { m_SecondPass = on ? 1u : 0u; }
    std::uint32_t GetSecondPass() const { return m_SecondPass; }
    void SetFogOfWarFraction(float f) { m_FogOfWarFraction = f; }
    float GetFogOfWarFraction() const { return m_FogOfWarFraction; }
    void SetSunShadowProgress(float p) { m_SunShadowProgress = p; }
    float GetSunShadowProgress() const { return m_SunShadowProgress; }
    // The map-sized fog-of-war texture (two 8-bit channels per cell), owned; null until the map size is set.
    CDspTexture* GetFogOfWarTexture() const { return m_FogOfWarTexture.get(); }
    void SetFogOfWarTexture(std::unique_ptr<CDspTexture> texture);

    enum EPixelShader : std::uint32_t {
        PS_TERRAIN, PS_FLAT, PS_LOD, PS_LIGHTMAP, PS_WIRE, PS_LIGHT, PS_FOG, PS_SPN, PS_SPF, PS_SPN_SM1X1,
        PS_SPF_SM1X1, PS_SPN_SMIRREGULAR, PS_SPF_SMIRREGULAR, PS_SHOWTRANSITION, PS_COUNT
    };
    enum EVertexShader : std::uint32_t {
        VS_TERRAIN, VS_FLAT, VS_RTSM, VS_LIGHT, VS_LOD, VS_LODRTSM, VS_LIGHTMAP, VS_LIGHTLOD, VS_FOG, VS_FOGLOD,
        VS_SPN, VS_SPF, VS_COUNT
    };

protected:
    void RenderShaderModel2(CDspView& view, const STrnLighting& lighting, const STrnDisplayOptions& options);
    void ActivateLightShader(const STrnLighting& lighting, const STrnDisplayOptions& options);
    void RenderColorPass(CDspView& view, const STrnDisplayOptions& options);
    void RenderLightPass(CDspView& view, const STrnLighting& lighting, const STrnDisplayOptions& options);
    void RenderFogPass(CDspView& view, const STrnLighting& lighting);
    // Near batches from the near buffer; the layer textures bound into the pixel shader's layer stages when given.
    void DrawNear(CDspView& view, const CDspGeneratedShader* layers);
    // Every far sector with an index set: perSector(record) writes its constants before the draw.
    template <class F> void DrawFar(CDspView& view, F&& perSector);
    // The colour texture of a far sector and its mapping (scale x, scale y, offset x, offset y).
    CDspTexture* FarColor(const CTrnFarSector& record, float mapping[4]) const;
    void RebuildLookup();
    void CreateNearBuffers();
    void WriteNearBatches(std::uint8_t* vertices, std::uint32_t capacity);
    void DrawFogOfWarAlpha(CDspView& view);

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
    std::vector<std::unique_ptr<CDspGeneratedPixelShader>> m_PixelShaders;
    std::vector<std::unique_ptr<CDspGeneratedVertexShader>> m_VertexShaders;
    STrnTripleStatistics m_Counters;
    std::vector<CTrnNearBatch> m_NearBatches;
    std::unique_ptr<CDspShadowMap> m_ShadowMap;
    CMatMatrix44 m_SunShadowPrevious;
    CMatMatrix44 m_SunShadowCurrent;
    std::uint32_t m_NearVertexCount = kDefaultNearVertices;
    float m_DetailRange = kDefaultDetailRange;
    std::array<float, 3> m_WireColor{0.1f, 0.9f, 0.3f};
    std::array<std::int32_t, 2> m_MapSize{};
    std::array<float, 4> m_InvMapSize{};
    std::array<float, 8> m_LightMapViewParameters{};
    std::int32_t m_NearDeclaration = -1;
    std::int32_t m_FarDeclaration = -1;
    std::int32_t m_LightDeclaration = -1;
    std::unique_ptr<CTrnVertices> m_NearVertices;
    std::unique_ptr<CTrnVertices> m_BakeVertices;
    std::unique_ptr<CDspUVVertices> m_SectorGrid;
    std::unique_ptr<CTrnLodIndices> m_LodIndices;
    std::unique_ptr<CTrnSectorList> m_NearSectors;
    std::unique_ptr<CTrnSectorList> m_FarSectors;
    std::unique_ptr<CTrnSectorList> m_Candidates;
    std::unique_ptr<CTrnSectorTextureCache> m_Cache;
    std::vector<CTrnFarSector> m_FarRecords;
    CGeoAABox m_VisibleBox;
    std::uint32_t m_BakeRestart = 1;
    std::uint32_t m_BakeUsed = 0;
    std::unique_ptr<CDspDynamicTexture> m_NormalMap;
    std::unique_ptr<CDspRendertargetTexture> m_LightMap;
    CDspView* m_LightMapView = nullptr;
    std::unique_ptr<CDspDynamicTexture> m_Falloff;
    std::unique_ptr<CDspDynamicMesh> m_SplatMesh;
    std::vector<CDrwNode*> m_Lights;
    std::uint32_t m_SplatCount = 0;
    std::unique_ptr<CDspTexture> m_SunShadowTexture;
    // Stands in for the sky on the shader-model-2 path when the lighting has no sky record; made on first use.
    std::unique_ptr<CDspTexture> m_BlackCube;
    // Every set of up to three layers, indexed by its lowest, middle and highest layer (repeated when the set
    // is smaller) → its first containing triple; rebuilt whenever the order changes, so the per-triangle
    // look-up of the leaves does not scan the table.
    std::vector<std::uint32_t> m_Lookup;
};
