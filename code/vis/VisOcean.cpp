/*
 * Builds a water grid around the map and draws it with the water material. The constructor lays
 * out the vertex positions and marks a full build; the first Render then runs RefreshRow for every
 * row and BuildIndices, which drops dry quads and fills the mesh. RefreshRow works at a cursor
 * that persists between calls, so in the editor one row per draw is renewed and the vertices are
 * uploaded when the cursor wraps. SetLevel just marks another full build, leaving the work to the
 * next Render.
 */
#include "VisOcean.h"

#include <algorithm>
#include <cmath>

#include "DspRenderState.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"

namespace {

constexpr const char* kOceanPreset = "Ocean1";
// Grid margins in cells: the fine part runs 32 cells beyond the map, the outer border is 656 cells away.
constexpr std::int32_t kOuterBorder = 656;
constexpr std::uint32_t kMaxVertices = 65536;
// The overlay pass is drawn slightly in front of the water.
constexpr float kOverlayBias = -1.0f / 32768.0f;
constexpr float kOverlaySlopeBias = -1.0f / 8192.0f;

// Null without an administration or a world; RefreshRow then takes height 0 and BuildIndices keeps
// every quad.
const CGeoHeightField* OceanWorldHeights() {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = ids ? ids->GetWorld() : nullptr;
    return world ? &world->GetHeightField() : nullptr;
}

bool IsEditorState() {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    return ids && ids->GetState() == CGdIdAdministration::STATE_EDITOR;
}

// Positions along one axis: 512 at both ends, 4 cells over the map and 32 cells around it, 16 in between.
std::vector<std::int32_t> AxisPositions(std::uint32_t cells, std::uint32_t count) {
    std::vector<std::int32_t> positions(count);
    std::int32_t position = 0;
    // For 256 cells the count is 97 and fineEnd is 88: entry 0 lies at -656, 1 at -144, 8 at -32,
    // 16 at 0, 88 at 288, 95 at 400 and 96 at 912, which is 656 past the map.
    const std::uint32_t fineEnd = cells / 4 + 24;
    for (std::uint32_t j = 0; j < count; ++j) {
        positions[j] = position - kOuterBorder;
        std::int32_t step = 16;
        if (j == 0 || j + 2 == count) step = 512;
        else if (j >= 8 && j < fineEnd) step = 4;
        position += step;
    }
    return positions;
}

}  // namespace

CVisOcean::CVisOcean(std::uint32_t width, std::uint32_t height, float cellSize, float level)
    : CDrwNode(nullptr),
      m_Width(width),
      m_Height(height),
      m_CellSize(cellSize),
      m_WaterPlane(0.0f, 1.0f, 0.0f, -level),
      m_Level(level),
      m_BlockColumns(width / 4),
      m_BlockRows(height / 4),
      m_WetWordsPerRow((width / 4 + 31) / 32) {
    m_Extent[2] = cellSize * static_cast<float>(width);
    m_Extent[3] = cellSize * static_cast<float>(height);
    // One bit per block of 4 by 4 cells, rounded up to whole words per row: 260 cells make 65
    // blocks and need 3 words.
    m_WetBlocks.assign(static_cast<std::size_t>(m_WetWordsPerRow) * m_BlockRows, 0u);
    SetFlags(GetFlags() & ~(FlagOwnEntry | FlagHideInFog));

    BuildVertexGrid();

    m_Material.gridScaleX = 1.4f;
    m_Material.gridScaleZ = 1.4f;
    m_Material.strings[0] = kOceanPreset;
    m_Material.OnWaterParametersChanged();
    m_Material.strings[1] = kOceanPreset;
    m_Material.OnWaterParametersChanged();
    m_Material.gridW = 0.0f;

    m_ColorPreset = kOceanPreset;
    m_WavePreset = kOceanPreset;
    m_WaterLevel = level;
    m_Active = 1;
}

CVisOcean::~CVisOcean() = default;

void CVisOcean::BuildVertexGrid() {
    m_Columns = m_Width / 4 + 33;
    m_Rows = m_Height / 4 + 33;
    const std::vector<std::int32_t> xs = AxisPositions(m_Width, m_Columns);
    const std::vector<std::int32_t> zs = AxisPositions(m_Height, m_Rows);
    m_Vertices.assign(static_cast<std::size_t>(m_Columns) * m_Rows, SOceanVertex{});
    for (std::uint32_t i = 0; i < m_Rows; ++i) {
        for (std::uint32_t j = 0; j < m_Columns; ++j) {
            SOceanVertex& v = m_Vertices[static_cast<std::size_t>(i) * m_Columns + j];
            // The furthest position is the map size plus 656, which has to fit a signed 16-bit
            // value.
            v.x = static_cast<std::int16_t>(xs[j]);
            v.z = static_cast<std::int16_t>(zs[i]);
        }
    }
    m_FullBuildPending = 1;
}

void CVisOcean::RefreshRow() {
    const float cx = (m_Extent[0] + m_Extent[2]) * 0.5f;
    const float cz = (m_Extent[1] + m_Extent[3]) * 0.5f;
    const float half = 0.5f * std::min(m_Extent[2] - m_Extent[0], m_Extent[3] - m_Extent[1]);
    // Distances are scaled by the shorter half side, so r is 1 at the nearer edges; on a map twice
    // as long as wide it reaches 2 at the far ends.
    const float g = 1.0f / half;
    const CGeoHeightField* field = OceanWorldHeights();
    const std::int32_t fieldWidth = field ? static_cast<std::int32_t>(field->GetColumns()) : 0;
    const std::int32_t fieldHeight = field ? static_cast<std::int32_t>(field->GetRows()) : 0;

    const std::size_t end = std::min<std::size_t>(m_UpdateCursor + static_cast<std::size_t>(m_Columns), m_Vertices.size());
    for (std::size_t k = m_UpdateCursor; k < end; ++k) {
        SOceanVertex& v = m_Vertices[k];
        float h = 0.0f;
        if (field) {
            // Clamped to the field and then wrapped like every height-field read: the far edge samples the
            // first column (row), as the terrain beside it does.
            const std::int32_t x = std::clamp<std::int32_t>(v.x, 0, fieldWidth);
            const std::int32_t z = std::clamp<std::int32_t>(v.z, 0, fieldHeight);
            h = field->GetSample(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(z));
        }
        // Ground above the level counts as depth 0, ground below it as a negative depth: level 10
        // and height 6 give -4.
        const float d = std::min(h - m_Level, 0.0f);
        const float r = std::max(std::fabs(static_cast<float>(v.x) * 1.4f - cx),
                                 std::fabs(static_cast<float>(v.z) * 1.4f - cz)) * g;
        const float f = std::min(r, 1.0f);
        const float f2 = f * f, f4 = f2 * f2, f8 = f4 * f4;
        // The factor stays near 1 in the middle and climbs steeply towards the edge: about 1.002
        // at f 0.5 but 129 at f 1, where a depth of -4 becomes -516.
        v.depth = (1.0f + 128.0f * (f8 * f8)) * d;
        // Equals 1 up to r 1 and falls off beyond it, to about 0.37 at r 1.5.
        v.fade = std::exp(-2.0f * std::max(r - 1.0f, 0.0f));
        v.unused = 0.0f;
    }
    m_UpdateCursor += m_Columns;
    // The cursor moves by whole rows, so it returns to 0 exactly after the last one, and the mesh
    // is not touched for single rows.
    if (m_UpdateCursor >= m_Columns * m_Rows) {
        m_UpdateCursor = 0;
        UploadVertices();
    }
}

void CVisOcean::UploadVertices() {
    if (m_Mesh.GetVertexCount() != m_Vertices.size()) return;  // no buffer yet: the index build makes it
    if (SOceanVertex* out = m_Mesh.LockVertices()) {
        std::copy(m_Vertices.begin(), m_Vertices.end(), out);
        m_Mesh.UnlockVertices();
    }
}

bool CVisOcean::IsQuadDry(const CGeoHeightField& field, const SOceanVertex& first, const SOceanVertex& last) const {
    // Both corners are included, so a 4-cell quad tests 25 samples, and one equal to the level
    // already makes it wet. The casts need coordinates from 0 up, which the caller checks.
    for (std::int32_t z = first.z; z <= last.z; ++z)
        for (std::int32_t x = first.x; x <= last.x; ++x)
            if (!(field.GetSample(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(z)) > m_Level)) return false;
    return true;
}

void CVisOcean::SetBlockWet(std::uint32_t blockColumn, std::uint32_t blockRow, bool wet) {
    if (blockColumn >= m_BlockColumns || blockRow >= m_BlockRows) return;
    std::uint32_t& word = m_WetBlocks[static_cast<std::size_t>(blockRow) * m_WetWordsPerRow + blockColumn / 32];
    const std::uint32_t bit = 1u << (blockColumn % 32);
    word = wet ? word | bit : word & ~bit;
}

bool CVisOcean::IsBlockWet(std::uint32_t blockColumn, std::uint32_t blockRow) const {
    if (blockColumn >= m_BlockColumns || blockRow >= m_BlockRows) return false;
    return (m_WetBlocks[static_cast<std::size_t>(blockRow) * m_WetWordsPerRow + blockColumn / 32] >>
            (blockColumn % 32)) & 1u;
}

void CVisOcean::BuildIndices() {
    const CGeoHeightField* field = OceanWorldHeights();
    const std::uint32_t c = m_Columns;
    m_Indices.clear();
    m_Indices.reserve(static_cast<std::size_t>(c - 1) * (m_Rows - 1) * 6);
    const auto width = static_cast<std::int32_t>(m_Width), height = static_cast<std::int32_t>(m_Height);
    for (std::uint32_t i = 0; i + 1 < m_Rows; ++i) {
        for (std::uint32_t j = 0; j + 1 < c; ++j) {
            const std::uint32_t v = i * c + j;
            const SOceanVertex& first = m_Vertices[v];
            if (first.x >= 0 && first.z >= 0 && first.x < width && first.z < height) {
                const bool wet = !field || !IsQuadDry(*field, first, m_Vertices[v + c + 1]);
                const auto bx = static_cast<std::uint32_t>(first.x / 4), bz = static_cast<std::uint32_t>(first.z / 4);
                // Cleared first, so a block that has dried since the last build does not keep its
                // old bit.
                SetBlockWet(bx, bz, false);
                if (!wet) continue;
                SetBlockWet(bx, bz, true);
            }
            const std::uint16_t a = static_cast<std::uint16_t>(v), b = static_cast<std::uint16_t>(v + 1),
                                d = static_cast<std::uint16_t>(v + c), e = static_cast<std::uint16_t>(v + c + 1);
            // The diagonal alternates like a chessboard, from b to d when i and j differ in parity
            // and from a to e otherwise; all four triangles share one winding.
            if ((i ^ j) & 1u) m_Indices.insert(m_Indices.end(), {a, d, b, b, d, e});
            else m_Indices.insert(m_Indices.end(), {a, d, e, a, e, b});
        }
    }
    // A map of 892 by 892 cells gives 256 by 256 vertices and just fits; 896 by 896 gives 257 by
    // 257, whose 16-bit casts above have wrapped, so the mesh is dropped.
    if (m_Vertices.size() > kMaxVertices || m_Indices.empty()) {
        m_Mesh.Release();
        return;
    }
    if (!m_Mesh.Create(static_cast<std::uint32_t>(m_Vertices.size()), static_cast<std::uint32_t>(m_Indices.size())))
        return;
    if (std::uint16_t* out = m_Mesh.LockIndices()) {
        std::copy(m_Indices.begin(), m_Indices.end(), out);
        m_Mesh.UnlockIndices();
    }
    // Comes after Create, since the upload is skipped until the mesh has the matching vertex
    // count.
    UploadVertices();
}

void CVisOcean::Render(CDspView& view, const CDrwRenderContext& context, std::uint8_t flag) {
    if (m_FullBuildPending) {
        // As many calls as rows visit each row once, wherever an editor pass left the cursor, and
        // bring it back there.
        for (std::uint32_t row = 0; row < m_Rows; ++row) RefreshRow();
        BuildIndices();
        m_FullBuildPending = 0;
    } else if (IsEditorState()) {
        // Terrain edits reach the depths within `rows` frames; the dry quads stay as they were.
        RefreshRow();
    }
    m_Material.reflectionEnabled = flag != 0;
    m_Material.waterLevel = m_Level;
    if (m_Mesh.GetIndexCount() == 0) return;
    m_Mesh.Render(view, context, m_Material, nullptr, 0);
    m_Mesh.Render(view, context, m_Material, nullptr, 1);
    if (!m_OverlayPass) return;
    CDspRenderState* state = DspGetRenderState();
    if (!state) return;
    state->SetDepthBias(kOverlayBias, kOverlaySlopeBias);
    state->SetFillMode(DSP_FILL_WIREFRAME);
    m_Mesh.Render(view, context, m_Material, nullptr, 2);
    state->SetFillMode(DSP_FILL_SOLID);
    state->SetDepthBias(0.0f, 0.0f);
}

void CVisOcean::SetLevel(float level) {
    if (level == m_Level) return;
    // The level is held three times, for the depths, the provider and the plane, and the copies
    // must change together.
    m_Level = level;
    m_WaterLevel = level;
    m_WaterPlane = CMatVector4(0.0f, 1.0f, 0.0f, -level);
    m_FullBuildPending = 1;
}

void CVisOcean::SetColorPreset(const std::string& name) {
    m_Material.strings[0] = name;
    m_Material.OnWaterParametersChanged();
    m_ColorPreset = name;
}

void CVisOcean::SetWavePreset(const std::string& name) {
    m_Material.strings[1] = name;
    m_Material.OnWaterParametersChanged();
    m_WavePreset = name;
}
