#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DrwNode.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "GeoAABox.h"
#include "MatMatrix43.h"
#include "PlnGrassMaterial.h"

class CGeoHeightField;
class CTrnMain;

// A layer's density map as the grass reads it: one percentage per density cell, rows of `width` bytes. Not
// owned; the map's storage must stay where it is while the grass node lives (edits change bytes, not sizes).
struct SPlnDensityMap {
    const std::uint8_t* data = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Where grass may grow: one bit per world cell, rows of (width + 31) / 32 words, bit k of word w is cell 32w + k.
// Not owned, same lifetime rule as the density map.
struct SPlnGrassMask {
    const std::uint32_t* words = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One grass vertex (32 bytes, format CPlnGrassMaterial::kVertexFormat). All four corners of a blade share the foot
// position; the shaders spread them by corner index. Colours are blue, green, red, alpha bytes.
struct SGrassVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint8_t random = 0, size = 0, corner = 0, one = 255;
    std::int16_t u = 0, v = 0;
    std::int16_t zero0 = 0, zero1 = 0;
    std::uint32_t terrainColor = 0xFFFF00FFu;  // (255, 0, 255, 255)
    std::uint32_t bladeColor = 0xFFFF00FFu;
};
static_assert(sizeof(SGrassVertex) == 32);

template <>
struct SDspStreamVertexFormat<SGrassVertex> {
    static constexpr std::uint32_t kStride = 32, kFormat = CPlnGrassMaterial::kVertexFormat;
};

// What every sector build of one node reads.
struct SPlnGrassSectorParameters {
    float cellSize = 1.0f;
    float inverseCellSize = 1.0f;
    float sectorSize = 2.0f;
    float halfSectorSize = 1.0f;
    float windowRange = 0.0f;
    std::int32_t lastColumn = 0;  // sectors at or past it draw nothing
    std::int32_t lastRow = 0;
    float densityCellsX = 0.0f;  // density cells per sector index
    float densityCellsZ = 0.0f;
    const CGeoHeightField* heights = nullptr;
    const CTrnMain* terrain = nullptr;
    SPlnDensityMap density;
    SPlnGrassMask mask;
};

// The blades of one square of terrain: a blade template (per-blade random bytes from the sector's own seed) and
// the blades placed for the square it was last built for.
class CPlnGrassSector {
public:
    static constexpr std::int32_t kUnbuilt = -10000;
    static constexpr std::uint32_t kMultiplier = 0xEA8965F5u;
    // 16-bit indices reach four corners for at most this many blades.
    static constexpr std::int32_t kMaxBlades = 16384;

    CPlnGrassSector(std::int32_t seed, CDspMaterial& material);

    // Empties the mesh and draws the template of P0 blades; the placed blades are gone with it (count 0).
    void RebuildTemplate(const SPlnGrassParameters& p);
    // Places the blades of square (a, b); nothing when it is the square already built and force is off.
    void Build(std::int32_t a, std::int32_t b, bool force, const SPlnGrassParameters& p,
               const SPlnGrassSectorParameters& s);

    // Restarts the generator of the blades' colour variation, which every sector and layer share (so two
    // builds of one square differ in colour); tests and tools pin the colours of a build this way.
    static void SeedColorVariation(std::uint32_t seed);

    std::uint32_t GetBladeCount() const { return m_BladeCount; }
    std::uint32_t GetBladeCapacity() const { return m_BladeCapacity; }
    std::int32_t GetColumn() const { return m_Column; }
    std::int32_t GetRow() const { return m_Row; }
    std::int32_t GetSeed() const { return m_Seed; }
    // Blades actually written (mask holes skipped) × 2.
    std::uint32_t GetPrimitiveCount() const { return m_PrimitiveCount; }
    std::uint32_t GetBuildCount() const { return m_Builds; }
    CDspStreamMesh<SGrassVertex>& GetMesh() { return m_Mesh; }
    const CDspStreamMesh<SGrassVertex>& GetMesh() const { return m_Mesh; }
    CDspMaterialDynamicData& GetDynamicData() { return m_DynamicData; }

private:
    std::uint32_t m_BladeCount = 0;
    std::uint32_t m_BladeCapacity = 0;
    std::int32_t m_Column = kUnbuilt;
    std::int32_t m_Row = kUnbuilt;
    CDspStreamMesh<SGrassVertex> m_Mesh;
    CDspMaterialDynamicData m_DynamicData{8, 0};
    std::int32_t m_Seed;
    std::uint32_t m_PrimitiveCount = 0;
    std::uint32_t m_Builds = 0;
};

// The grass of one layer: a count × count window of sectors around the camera, scrolled as the camera crosses
// sector borders (sectors that stay keep their blades). Owns its sectors and its material; the terrain (built
// with Create) and the maps are not owned and outlive the node. GUI thread only.
class CPlnGrassNode : public CDrwNode {
public:
    static constexpr std::int32_t kSeedStep = 104811231;
    static constexpr float kRangeFactor = 2.8f;
    // Sectors a side of the window at most. A world's cells (1.4 units) give 60; a field of much smaller
    // cells (none a world reads) would otherwise ask for millions.
    static constexpr std::int32_t kMaxWindow = 128;
    // The window's sector coordinates stay within this of 0, far beyond every map, wherever the camera is.
    static constexpr std::int32_t kFarSector = 1 << 30;

    CPlnGrassNode(CTrnMain* terrain, const std::string& texturePath, const SPlnDensityMap& density,
                  const SPlnGrassMask& mask, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link);
    ~CPlnGrassNode() override;

    // Every sector draws its blade template anew from the material's P0 and places its square's blades again.
    void RebuildTemplates();
    // Scrolls the window to the camera (its position in camera.t) and builds the sectors that changed square.
    void Update(const CMatMatrix43& camera);
    // Rebuilds every sector of the window around the last camera position.
    void RebuildAll();

    void UpdateVolumes() override;
    // Pass 1 only: the sectors with blades inside the view's frustum cut at P7.
    void Render(CDrwRenderQueue& queue, float passArgument) override;
    bool Update(CDspView&) override { return true; }

    CPlnGrassMaterial& GetMaterial() { return m_Material; }
    const SPlnGrassSectorParameters& GetSectorParameters() const { return m_Sector; }
    std::int32_t GetWindowSize() const { return m_Count; }
    std::int32_t GetFirstColumn() const { return m_FirstColumn; }
    std::int32_t GetFirstRow() const { return m_FirstRow; }
    const CGeoAABox& GetBoundingBox() const { return m_Box; }
    // Row by row, count × count.
    const std::vector<std::unique_ptr<CPlnGrassSector>>& GetSectors() const { return m_Sectors; }
    const CMatMatrix43& GetCamera() const { return m_Camera; }

    // The process-wide seed counter the sectors take their seeds from.
    static std::int32_t GetSeedCounter();

private:
    void BuildWindow(std::int32_t a0, std::int32_t b0, bool force);
    std::int32_t WindowCorner(float position) const;

    CPlnGrassMaterial m_Material;
    CTrnMain* m_Terrain;
    std::vector<std::unique_ptr<CPlnGrassSector>> m_Sectors;
    // Scratch of the scroll (kept to spare the allocations every sector crossing).
    std::vector<std::unique_ptr<CPlnGrassSector>> m_Placed, m_Free;
    std::int32_t m_FirstColumn = CPlnGrassSector::kUnbuilt;
    std::int32_t m_FirstRow = CPlnGrassSector::kUnbuilt;
    std::int32_t m_Count = 0;
    CMatMatrix43 m_Camera;
    SPlnGrassSectorParameters m_Sector;
    CGeoAABox m_Box;
};
