/*
 * Gives the terrain brush tools their cell arithmetic, bounded reads and writes, undo entry and
 * brush loop. A derived tool passes an edit function to EditBrushCells, which calls it for brush
 * cells inside the map and commits the grid access once. Inside that function the tool records the
 * old value, then writes the new one. CommitUndo closes the stroke and immediately opens the next
 * entry, so the recording methods can use m_Undo without a null test.
 */
#include "EdMouseToolGrid.h"

#include <algorithm>
#include <vector>

#include "EdBrush.h"
#include "EdGameWidget.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "GdGrass.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "MatVector2.h"

namespace {

const char* const kGridUndoLabel = "Undo Terrain modifications";

// Adding 0.5 before truncating picks the nearest grid point: 4.0 gives 2.86 + 0.5 = 3.36, cell 3.
// A point at -1 still gives cell 0, because -0.21 truncates to 0, while -3 gives -1 and wraps to
// 65535.
uint16_t ToCell(float v) { return uint16_t(int32_t(v * CGdWorld::kInverseCellSize + 0.5f)); }

}  // namespace

CEdMouseToolGrid::CEdMouseToolGrid() : m_Undo(std::make_unique<CEdUndoRedoModifyTerrain>(kGridUndoLabel)) {}

CEdMouseToolGrid::~CEdMouseToolGrid() = default;

// Looked up on each call rather than stored, so the tool follows a change of map.
CGdWorld* CEdMouseToolGrid::World() { return CGdIdAdministration::GetInstance().GetWorld(); }

void CEdMouseToolGrid::WorldToCell(float x, float z, float& cellX, float& cellZ) {
    cellX = float(ToCell(x));
    cellZ = float(ToCell(z));
}

// Cells are unsigned, so the upper bounds suffice: a wrapped negative cell is a very large number.
bool CEdMouseToolGrid::IsInMap(float x, float z) {
    const CGdWorld* world = World();
    return world && ToCell(x) < world->GetWorldSizeX() && ToCell(z) < world->GetWorldSizeY();
}

float CEdMouseToolGrid::GetHeight(float x, float z) {
    if (!IsInMap(x, z)) return 0.0f;
    return World()->GetTileHeight(float(ToCell(x)), float(ToCell(z)));
}

void CEdMouseToolGrid::SetHeight(CGdWorldGrid& grid, float x, float z, float height) {
    if (!IsInMap(x, z)) return;
    grid.SetHeight(CMatVector2(float(ToCell(x)), float(ToCell(z))), std::clamp(height, kHeightMin, kHeightMax));
}

uint8_t CEdMouseToolGrid::GetGrassDensity(float cellX, float cellZ) {
    const CGdWorld* world = World();
    CEdGameWidget* widget = CEdGameWidget::GetInstance();
    // Negative cells must be turned away before the division below, where -3 / 4 would truncate to
    // 0 and read the first density cell. Smoothing near the border asks for such cells.
    if (!world || !widget || cellX < 0.0f || cellZ < 0.0f) return 0;
    const uint32_t layer = widget->GetSessionData().GetGrassLayer();
    if (layer >= CGdGrass::kLayerCount) return 0;
    const CGdGrass::CDensityMap& map = world->GetGrass().GetDensityMap(layer);
    const int64_t u = int64_t(cellX) / 4, v = int64_t(cellZ) / 4;
    return map.Contains(u, v) ? map.At(uint32_t(u), uint32_t(v)) : 0;
}

// Takes world coordinates, not cells. Callers pass the height read before their own write,
// otherwise undo would restore the edited value.
void CEdMouseToolGrid::RecordHeight(float x, float z, float oldHeight) {
    m_Undo->AddHeight(ToCell(x), ToCell(z), oldHeight, 1);
}

void CEdMouseToolGrid::RecordTexture(float x, float z, uint8_t oldIndex) {
    m_Undo->AddTextureIndex(ToCell(x), ToCell(z), oldIndex, 1);
}

void CEdMouseToolGrid::CommitUndo() {
    CEdUndoRedoManager::GetInstance().Push(m_Undo.release());
    m_Undo = std::make_unique<CEdUndoRedoModifyTerrain>(kGridUndoLabel);
}

void CEdMouseToolGrid::MouseMove(QMouseEvent*) {
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->GetMousePosition(m_X, m_Z);
}

void CEdMouseToolGrid::DrawFootprint(const float colour[3]) const {
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    if (CEdBrush* brush = view ? view->GetBrush() : nullptr) brush->DrawFootprint(m_X, m_Z, colour);
}

void CEdMouseToolGrid::EditBrushCells(bool withRim, const FCellEdit& edit) {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    const CEdBrush* brush = view ? view->GetBrush() : nullptr;
    CGdWorld* world = World();
    if (!brush || !world) return;
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    // A copy: an edit must not see the brush change under it.
    const std::vector<CMatVector2> offsets = brush->GetOffsets();
    for (const CMatVector2& offset : offsets) {
        const float x = m_X + offset.x, z = m_Z + offset.y;
        if (IsInMap(x, z)) edit(grid, x, z, 1.0f);
    }
    // The rim comes after the full-weight cells and passes its own strength, which lets an edit
    // fade out toward the edge.
    if (withRim && brush->m_RangeActive) {
        std::vector<CEdBrushRange::STile> rim;
        brush->GetRimCells(rim);
        for (const CEdBrushRange::STile& cell : rim) {
            const float x = m_X + cell.worldX, z = m_Z + cell.worldY;
            if (IsInMap(x, z)) edit(grid, x, z, cell.strength);
        }
    }
    world->Commit(grid);
    // The view cannot be null here, because the brush tested above came from it.
    view->SetAviaticMapOutdated(true);
}
