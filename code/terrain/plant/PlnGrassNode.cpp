#include "PlnGrassNode.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "DrwRenderQueue.h"
#include "DspView.h"
#include "GeoFrustum.h"
#include "GeoHeightField.h"
#include "GeoShapeIntersect.h"
#include "MatScalar.h"
#include "TrnMain.h"

namespace {
std::int32_t& SeedCounter() {
    static std::int32_t counter = 0;
    return counter;
}
}  // namespace

std::int32_t CPlnGrassNode::GetSeedCounter() { return SeedCounter(); }

CPlnGrassNode::CPlnGrassNode(CTrnMain* terrain, const std::string& texturePath, const SPlnDensityMap& density,
                             const SPlnGrassMask& mask, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_Material(texturePath, terrain), m_Terrain(terrain) {
    const CGeoHeightField* heights = terrain ? terrain->GetHeightField() : nullptr;
    SPlnGrassSectorParameters& s = m_Sector;
    // A cell of no size, of no finite size or too small for its inverse to be finite (no world has one) is
    // taken as 1.
    const float cell = heights ? heights->GetCellSizeX() : 1.0f;
    s.cellSize = std::isnormal(cell) && cell > 0.0f ? cell : 1.0f;
    s.inverseCellSize = 1.0f / s.cellSize;
    s.sectorSize = 2.0f * s.cellSize;
    s.halfSectorSize = s.sectorSize / 2.0f;
    // The window is sized once from the default fade end; later parameter blocks do not change it.
    s.windowRange = m_Material.Parameters().fadeEnd * kRangeFactor;
    m_Count =
        std::clamp(MatTruncClamped<std::int32_t>(std::ceil(s.windowRange / s.sectorSize)), 0, kMaxWindow);
    // trunc(extent / sector size) - 1, whatever the extent.
    auto lastIndex = [&s](float extent) {
        return std::max(MatTruncClamped<std::int32_t>(extent / s.sectorSize), INT32_MIN + 1) - 1;
    };
    s.lastColumn = heights ? lastIndex(heights->GetSizeX()) : 0;
    s.lastRow = heights ? lastIndex(heights->GetSizeZ()) : 0;
    s.densityCellsX = s.lastColumn > 0 ? float(density.width) / float(s.lastColumn) : 0.0f;
    s.densityCellsZ = s.lastRow > 0 ? float(density.height) / float(s.lastRow) : 0.0f;
    s.heights = heights;
    s.terrain = terrain;
    s.density = density;
    s.mask = mask;

    SeedCounter() += kSeedStep;
    m_Sectors.reserve(std::size_t(m_Count) * std::size_t(m_Count));
    for (std::int32_t i = 0; i < m_Count * m_Count; ++i)
        m_Sectors.push_back(std::make_unique<CPlnGrassSector>(SeedCounter()++, m_Material));

    SetPassMask(GetPassMask() & ~0x4Au);
    SetFlags((GetFlags() & ~0x3E6u) | 0x22u);
    UpdateVolumes();
}

CPlnGrassNode::~CPlnGrassNode() { SeedCounter() -= kSeedStep; }

void CPlnGrassNode::RebuildTemplates() {
    // A new template drops the placed blades, so every placed square is built again at once; otherwise the
    // grass would stay away until the camera crossed a sector border.
    for (auto& sector : m_Sectors) {
        sector->RebuildTemplate(m_Material.Parameters());
        if (sector->GetColumn() != CPlnGrassSector::kUnbuilt)
            sector->Build(sector->GetColumn(), sector->GetRow(), true, m_Material.Parameters(), m_Sector);
    }
    if (m_Sectors.empty()) return;
    m_Box = m_Sectors.front()->GetMesh().GetBox();
    for (std::size_t i = 1; i < m_Sectors.size(); ++i) m_Box.Add(m_Sectors[i]->GetMesh().GetBox());
}

std::int32_t CPlnGrassNode::WindowCorner(float position) const {
    // A camera beyond every map still gets a window whose sector coordinates stay within 32 bits.
    const std::int32_t sector = MatTruncClamped<std::int32_t>(std::floor(position / m_Sector.sectorSize));
    return std::clamp(sector, -kFarSector, kFarSector) - m_Count / 2;
}

void CPlnGrassNode::Update(const CMatMatrix43& camera) {
    m_Camera = camera;
    const std::int32_t a0 = WindowCorner(camera.t.x), b0 = WindowCorner(camera.t.z);
    if (a0 == m_FirstColumn && b0 == m_FirstRow) return;

    // Sectors whose square stays inside the new window move to its place there; the others fill the rest.
    const std::size_t n = m_Sectors.size();
    std::vector<std::unique_ptr<CPlnGrassSector>>& placed = m_Placed;
    std::vector<std::unique_ptr<CPlnGrassSector>>& free = m_Free;
    placed.resize(n);
    free.clear();
    for (auto& sector : m_Sectors) {
        const std::int64_t column = std::int64_t(sector->GetColumn()) - a0, row = std::int64_t(sector->GetRow()) - b0;
        if (column >= 0 && row >= 0 && column < m_Count && row < m_Count) {
            auto& slot = placed[std::size_t(row * m_Count + column)];
            if (!slot) {
                slot = std::move(sector);
                continue;
            }
        }
        free.push_back(std::move(sector));
    }
    std::size_t next = 0;
    for (auto& slot : placed)
        if (!slot) slot = std::move(free[next++]);
    m_Sectors.swap(placed);

    BuildWindow(a0, b0, false);
    m_FirstColumn = a0;
    m_FirstRow = b0;
}

void CPlnGrassNode::RebuildAll() { BuildWindow(WindowCorner(m_Camera.t.x), WindowCorner(m_Camera.t.z), true); }

void CPlnGrassNode::BuildWindow(std::int32_t a0, std::int32_t b0, bool force) {
    for (std::int32_t row = 0; row < m_Count; ++row)
        for (std::int32_t column = 0; column < m_Count; ++column)
            m_Sectors[std::size_t(row * m_Count + column)]->Build(a0 + column, b0 + row, force,
                                                                  m_Material.Parameters(), m_Sector);
    if (m_Sectors.empty()) return;
    m_Box = m_Sectors.front()->GetMesh().GetBox();
    for (std::size_t i = 1; i < m_Sectors.size(); ++i) m_Box.Add(m_Sectors[i]->GetMesh().GetBox());
}

void CPlnGrassNode::UpdateVolumes() {
    m_Volumes.Clear();
    m_Volumes.SetBBox(CDrwVolumes::Draw, m_Box);
}

void CPlnGrassNode::Render(CDrwRenderQueue& queue, float passArgument) {
    if (queue.GetPassKind() != 1) return;
    CDspView* view = queue.GetView();
    if (!view) return;
    CGeoFrustum frustum = view->GetFrustum();
    frustum.AdjustProjection(m_Material.Parameters().fadeEnd);
    for (auto& sector : m_Sectors) {
        if (sector->GetBladeCount() == 0) continue;
        if (!IntersectFrustumBox(frustum, sector->GetMesh().GetBox())) continue;
        queue.AddMesh(*this, sector->GetMesh(), m_Material, &sector->GetDynamicData(), passArgument, nullptr);
    }
}
