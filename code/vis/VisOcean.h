#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DrwNode.h"
#include "DspTemplateMesh.h"
#include "MatVector4.h"
#include "MtlWater.h"
#include "MtlWaterParametersProvider.h"

class CDrwRenderContext;
class CDspView;
class CGeoHeightField;

// The sea: one flat water surface at the ocean level over the whole map, reaching 656 cells beyond each edge,
// drawn with the water material. Each vertex carries how deep the terrain lies under the water there (the
// world's height field) and a fade towards the far border; quads over dry land inside the map are left out.
// The ocean is also the scene's default water-parameter provider (presets "Ocean1", its level). It is no
// member of the scene's spatial tree: the root draws it. Without a world the terrain counts as height 0.
// The vertex grid needs 16-bit indices: a map whose grid passes 65,536 vertices gets no ocean mesh.
// GUI thread only.
class CVisOcean : public CDrwNode, public CMtlWaterParametersProvider {
public:
    // 16 bytes: grid position in cells (16-bit x, z), then three scalars.
    struct SOceanVertex {
        static constexpr std::uint32_t kFormat = 0x2800000;
        std::int16_t x = 0;
        std::int16_t z = 0;
        float depth = 0.0f;  // (1 + 128 f^16) × min(h − level, 0)
        float fade = 0.0f;   // 1 inside the map, falling outside it
        float unused = 0.0f;
    };

    // width and height in cells; the vertex grid is built and the full build is pending.
    CVisOcean(std::uint32_t width, std::uint32_t height, float cellSize, float level);
    ~CVisOcean() override;

    bool Update(CDspView&) override { return true; }

    using CDrwNode::Render;
    // The full build when pending (every row, then the indices), else in the editor (id administration state
    // 8) one row of depths; then the two water passes and, with the overlay pass, a wire-frame pass drawn
    // slightly in front. The flag goes to the material (its reflection switch).
    void Render(CDspView& view, const CDrwRenderContext& context, std::uint8_t flag);

    float GetLevel() const { return m_Level; }
    // A new level re-plans the depths and the dry quads at the next draw; an equal one changes nothing.
    void SetLevel(float level);
    // The material's preset (reloaded at once), then the provider's name.
    void SetColorPreset(const std::string& name);
    void SetWavePreset(const std::string& name);
    // (0, 1, 0, −level).
    const CMatVector4& GetWaterPlane() const { return m_WaterPlane; }
    // Set by the root while a terrain debug mode is on.
    void SetOverlayPass(bool on) { m_OverlayPass = on ? 1 : 0; }
    bool IsOverlayPass() const { return m_OverlayPass != 0; }

    // Depths and fades of the next row from the update cursor; after the last row the cursor returns to 0
    // and the vertices are uploaded.
    void RefreshRow();
    // The index list: every quad outside the map, and the wet ones inside it; updates the wet-block bits.
    void BuildIndices();

    std::uint32_t GetColumns() const { return m_Columns; }
    std::uint32_t GetRows() const { return m_Rows; }
    std::uint32_t GetUpdateCursor() const { return m_UpdateCursor; }
    bool IsFullBuildPending() const { return m_FullBuildPending != 0; }
    const std::vector<SOceanVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<std::uint16_t>& GetIndices() const { return m_Indices; }
    CDspTemplateMesh<SOceanVertex>& GetMesh() { return m_Mesh; }
    CMtlWater& GetMaterial() { return m_Material; }
    // Whether the last index build found water in the block of 4 × 4 cells.
    bool IsBlockWet(std::uint32_t blockColumn, std::uint32_t blockRow) const;

private:
    void BuildVertexGrid();
    void UploadVertices();
    bool IsQuadDry(const CGeoHeightField& field, const SOceanVertex& first, const SOceanVertex& last) const;
    void SetBlockWet(std::uint32_t blockColumn, std::uint32_t blockRow, bool wet);

    std::uint8_t m_OverlayPass = 0;
    CDspTemplateMesh<SOceanVertex> m_Mesh;
    CMtlWater m_Material;
    float m_Extent[4] = {};  // minimum x, minimum z, maximum x, maximum z
    std::uint32_t m_Width;
    std::uint32_t m_Height;
    std::uint32_t m_Columns = 0;
    std::uint32_t m_Rows = 0;
    float m_CellSize;
    std::uint32_t m_UpdateCursor = 0;
    CMatVector4 m_WaterPlane;
    float m_Level;
    std::uint8_t m_FullBuildPending = 0;
    std::vector<std::uint32_t> m_WetBlocks;
    std::uint32_t m_BlockColumns;
    std::uint32_t m_BlockRows;
    std::uint32_t m_WetWordsPerRow;
    std::vector<SOceanVertex> m_Vertices;
    std::vector<std::uint16_t> m_Indices;
};
static_assert(sizeof(CVisOcean::SOceanVertex) == 16);
