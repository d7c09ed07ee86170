#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "EdBitGrid.h"
#include "MatMatrix43.h"

class CDspMaterial;
class CDspMesh;
class CDspSingleColorMaterial;
class CDspStdMesh;
class CEdAreaSelection;
class CGeoRasterizer;
class CVisWidget;

// A fixed mesh from vertices of eight floats (position, normal, two texture coordinates) and 16-bit indices;
// lists that do not lock stay unfilled.
std::unique_ptr<CDspStdMesh> EdMakeStdMesh(const float (*vertices)[8], uint32_t vertexCount, const uint16_t* indices,
                                           uint32_t indexCount);

// The blue half-transparent plate drawn on every set cell of the area selection.
class CEdAreaSelectionPlate {
public:
    // More plates than this per frame cost too much; the rest of the cells go without.
    static constexpr std::size_t kMaxPlates = 10001;

    // The set cells that get a plate: x-major (all rows of column 0, then column 1 …), at most kMaxPlates.
    static std::vector<std::pair<uint32_t, uint32_t>> CollectCells(const CEdAreaSelection& selection);

    CEdAreaSelectionPlate();
    ~CEdAreaSelectionPlate();
    // Makes the 0.5 × 0.5 plate (0.1 above its origin) and its blue, half transparent material.
    void Build();
    // A plate 0.2 above the ground on each cell of CollectCells, through the widget's overlay drawing.
    void DrawCells(CVisWidget& widget, const CEdAreaSelection& selection);
    void Release();

    CDspStdMesh* GetMesh() const { return m_Mesh.get(); }
    CDspSingleColorMaterial* GetMaterial() const { return m_Material.get(); }

private:
    std::unique_ptr<CDspStdMesh> m_Mesh;
    std::unique_ptr<CDspSingleColorMaterial> m_Material;
};

// The polygon outlined with the area-selection tool: its corner points (cell units) and one bit per map
// cell, set for the cells the fan of the points covers. Owned by the central view. GUI thread only.
class CEdAreaSelection {
public:
    struct SPoint {
        float x = 0.0f;
        float z = 0.0f;
        float normX = 0.0f;  // (x − width/2) / (width/2)
        float normZ = 0.0f;
        float w = 0.0f;
    };

    CEdAreaSelection(uint16_t width, uint16_t height);
    ~CEdAreaSelection();
    CEdAreaSelection(const CEdAreaSelection&) = delete;
    CEdAreaSelection& operator=(const CEdAreaSelection&) = delete;

    // 1 when no cell was set since the last clear.
    int IsEmpty() const { return m_Empty; }
    // Sets cells from … to − 1 of the row (clipped to the grid).
    void SetSpan(int32_t row, int32_t from, int32_t to);
    void ClearCells();
    // Fills the grid from the fan of the points (fewer than three give nothing).
    void Rebuild();
    // x and z in cell units.
    void AddPoint(const float* xz);
    void RemoveLastPoint();
    void ClearPoints();
    // Another size drops points and cells; the same size keeps both.
    void Resize(uint16_t width, uint16_t height);
    // Inside the scene pass, once per frame: turns the corner markers a little, draws the corner mesh on each
    // point (0.2 above the ground) and the plates on the set cells. A null material draws no corners.
    void Draw(CVisWidget& widget, CDspMesh& cornerMesh, CDspMaterial* cornerMaterial);

    uint16_t GetWidth() const { return m_Width; }
    uint16_t GetHeight() const { return m_Height; }
    const std::vector<SPoint>& GetPoints() const { return m_Points; }
    const CEdBitGrid& GetCells() const { return m_Cells; }
    // The spinning transform of the corner markers (turned by Draw).
    CMatMatrix43& GetCornerTransform() { return m_CornerTransform; }

private:
    uint16_t m_Width;
    uint16_t m_Height;
    std::vector<SPoint> m_Points;
    std::unique_ptr<CGeoRasterizer> m_Rasterizer;
    CEdBitGrid m_Cells;
    CMatMatrix43 m_CornerTransform;
    int m_Empty = 1;
    CEdAreaSelectionPlate m_Plate;
};
