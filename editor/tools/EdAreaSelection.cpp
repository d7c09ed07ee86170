/*
 * Turns a polygon of corner points into a set of map cells and draws both. Adding or removing a
 * point runs Rebuild, which clears the bit grid, passes all points to the rasterizer and sets the
 * returned spans as bits. Draw reads the points for the corner markers and the grid for the
 * plates, whose mesh and material are kept between frames. Points and cells are in cell units and
 * are multiplied by kCellSize only for drawing.
 */
#include "EdAreaSelection.h"

#include <algorithm>

#include "DspMesh.h"
#include "DspStdMaterials.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoRasterizer.h"
#include "VisWidget.h"

namespace {

// Ground height under a world point; 0 without a world.
float GroundHeight(float x, float z) {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    return world ? world->GetHeight(x, z) : 0.0f;
}

}  // namespace

std::unique_ptr<CDspStdMesh> EdMakeStdMesh(const float (*vertices)[8], uint32_t vertexCount, const uint16_t* indices,
                                           uint32_t indexCount) {
    auto mesh = std::make_unique<CDspStdMesh>(vertexCount, indexCount, 0);
    void* lockedVertices = nullptr;
    if (mesh->LockVertices(lockedVertices) && lockedVertices) {
        // The rows lie back to back, so four vertices are copied as one run of 32 floats; the
        // locked buffer must use the same eight floats per vertex.
        std::copy(vertices[0], vertices[0] + size_t(vertexCount) * 8, static_cast<float*>(lockedVertices));
        mesh->UnlockVertices();
    }
    uint16_t* lockedIndices = nullptr;
    if (mesh->LockIndices(lockedIndices) && lockedIndices) {
        std::copy(indices, indices + indexCount, lockedIndices);
        mesh->UnlockIndices();
    }
    return mesh;
}

std::vector<std::pair<uint32_t, uint32_t>> CEdAreaSelectionPlate::CollectCells(const CEdAreaSelection& selection) {
    std::vector<std::pair<uint32_t, uint32_t>> cells;
    const CEdBitGrid& grid = selection.GetCells();
    for (uint32_t x = 0; x < grid.GetWidth(); ++x) {
        for (uint32_t y = 0; y < grid.GetHeight(); ++y) {
            if (!grid.GetBit(x, y)) continue;
            cells.emplace_back(x, y);
            // The cells left out are those in the highest columns: of a block 200 wide and 100
            // high, the first 100 columns are complete, the next gets one plate and the rest none.
            if (cells.size() >= kMaxPlates) return cells;
        }
    }
    return cells;
}

// Defined here because the header only declares the mesh and material types, and unique_ptr needs
// them complete to delete them.
CEdAreaSelectionPlate::CEdAreaSelectionPlate() = default;
CEdAreaSelectionPlate::~CEdAreaSelectionPlate() = default;

void CEdAreaSelectionPlate::Build() {
    static constexpr float kVertices[4][8] = {{-0.25f, 0.1f, -0.25f, 0, 1, 0, 0, 0},
                                              {0.25f, 0.1f, -0.25f, 0, 1, 0, 0, 0},
                                              {0.25f, 0.1f, 0.25f, 0, 1, 0, 0, 0},
                                              {-0.25f, 0.1f, 0.25f, 0, 1, 0, 0, 0}};
    // Both triangles wind the same way, so the plate faces one side as a whole.
    static constexpr uint16_t kIndices[6] = {3, 2, 0, 2, 1, 0};
    m_Mesh = EdMakeStdMesh(kVertices, 4, kIndices, 6);
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    m_Material = std::make_unique<CDspSingleColorMaterial>(blue, 0.5f, 0);
}

void CEdAreaSelectionPlate::DrawCells(CVisWidget& widget, const CEdAreaSelection& selection) {
    // Made on first use: the selection exists before any device does.
    if (!m_Mesh) Build();
    CMatMatrix43 at;
    for (const auto& [x, y] : CollectCells(selection)) {
        const float wx = float(x) * CVisWidget::kCellSize, wz = float(y) * CVisWidget::kCellSize;
        // The mesh lies 0.1 above its origin, which puts the visible plate 0.3 above the ground
        // height.
        at.t = CMatVector3(wx, GroundHeight(wx, wz) + 0.2f, wz);
        widget.DrawMesh(*m_Mesh, m_Material.get(), at);
    }
}

void CEdAreaSelectionPlate::Release() {
    m_Mesh.reset();
    m_Material.reset();
}

CEdAreaSelection::CEdAreaSelection(uint16_t width, uint16_t height)
    : m_Width(width), m_Height(height), m_Rasterizer(std::make_unique<CGeoRasterizer>()), m_Cells(width, height) {
    ClearPoints();
}

CEdAreaSelection::~CEdAreaSelection() = default;

void CEdAreaSelection::SetSpan(int32_t row, int32_t from, int32_t to) {
    m_Empty = 0;
    // The rasterizer does not clamp to the viewport; cells outside the map have no bit.
    if (row < 0 || row >= int32_t(m_Height)) return;
    // The end is exclusive: on a map 64 wide, a span from -3 to 70 sets cells 0 to 63. A span that
    // is empty after clipping sets none.
    from = std::max(from, 0);
    to = std::min(to, int32_t(m_Width));
    for (int32_t x = from; x < to; ++x) m_Cells.SetBit(uint32_t(x), uint32_t(row), 1);
}

void CEdAreaSelection::ClearCells() {
    m_Empty = 1;
    // The new grid takes the current width and height, which is how Resize changes its dimensions.
    m_Cells = CEdBitGrid(m_Width, m_Height);
}

void CEdAreaSelection::Rebuild() {
    ClearCells();
    m_Rasterizer->ClearOutput();
    m_Rasterizer->SetViewport(0, 0, m_Width, m_Height);
    m_Rasterizer->Begin(CGeoRasterizer::kModePolygon);
    // With w at 1 a perspective divide leaves the normalised coordinates unchanged.
    for (const SPoint& p : m_Points) m_Rasterizer->AddVertex(CMatVector4(p.normX, p.normZ, 0.0f, 1.0f));
    m_Rasterizer->End();
    for (const SGeoSpan& span : m_Rasterizer->GetSpans()) SetSpan(span.row, span.first, span.first + span.count);
}

void CEdAreaSelection::AddPoint(const float* xz) {
    const float halfW = float(m_Width) / 2.0f;
    const float halfH = float(m_Height) / 2.0f;
    // On a map 64 wide, x = 48 gives (48 − 32) / 32 = 0.5, and the edges 0 and 64 give −1 and 1.
    // Width and height must not be 0, as half of each is the divisor.
    m_Points.push_back({xz[0], xz[1], (xz[0] - halfW) / halfW, (xz[1] - halfH) / halfH, 0.0f});
    Rebuild();
}

void CEdAreaSelection::RemoveLastPoint() {
    if (m_Points.empty()) return;
    m_Points.pop_back();
    Rebuild();
}

void CEdAreaSelection::ClearPoints() {
    m_Points.clear();
    ClearCells();
}

void CEdAreaSelection::Resize(uint16_t width, uint16_t height) {
    if (width == m_Width && height == m_Height) return;
    // Stored before ClearPoints, which sizes the new grid from them. The old points could not
    // stay, since their normalised coordinates belong to the old size.
    m_Width = width;
    m_Height = height;
    ClearPoints();
}

void CEdAreaSelection::Draw(CVisWidget& widget, CDspMesh& cornerMesh, CDspMaterial* cornerMaterial) {
    // The turn adds up from call to call and is shared by all markers, so the spin speed follows
    // the number of Draw calls.
    m_CornerTransform.RotateAxis(m_CornerTransform.GetRow(1), 0.04f);
    for (const SPoint& p : m_Points) {
        const float wx = p.x * CVisWidget::kCellSize, wz = p.z * CVisWidget::kCellSize;
        // Only the translation is replaced for each point; the rotation stays.
        m_CornerTransform.t = CMatVector3(wx, GroundHeight(wx, wz) + 0.2f, wz);
        widget.DrawMesh(cornerMesh, cornerMaterial, m_CornerTransform);
    }
    m_Plate.DrawCells(widget, *this);
}
