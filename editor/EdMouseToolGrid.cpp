/*
 * Common ground of the tools that paint on the map grid: converts world positions to cells, reads
 * and writes cell values, and collects old values in one pending undo entry. A tool records the
 * old value before it writes the new one, and calls CommitUndo at the end of a stroke.
 */
#include "EdMouseToolGrid.h"

#include <algorithm>

#include "EdGameWidget.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoModifyTerrain.h"
#include "GdGrass.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "MatVector2.h"

namespace {

const char* const kUndoLabel = "Undo Terrain modifications";

// Adding 0.5 before truncating picks the nearest cell: 3.6 cells become 4. Far negative positions
// wrap to large numbers, -3 cells to 65534, which is why IsInMap tests only the upper bounds.
uint16_t ToCell(float v) { return uint16_t(int32_t(v * CGdWorld::kInverseCellSize + 0.5f)); }

}  // namespace

CEdMouseToolGrid::CEdMouseToolGrid() : m_Undo(std::make_unique<CEdUndoRedoModifyTerrain>(kUndoLabel)) {}

CEdMouseToolGrid::~CEdMouseToolGrid() = default;

CGdWorld* CEdMouseToolGrid::World() { return CGdIdAdministration::GetInstance().GetWorld(); }

void CEdMouseToolGrid::WorldToCell(float x, float z, float& cellX, float& cellZ) {
    cellX = float(ToCell(x));
    cellZ = float(ToCell(z));
}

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
    // Negative cells are refused before the division, because -3 / 4 truncates to 0 and would read
    // the entry at the edge.
    if (!world || !widget || cellX < 0.0f || cellZ < 0.0f) return 0;
    const uint32_t layer = widget->GetSessionData().GetGrassLayer();
    if (layer >= CGdGrass::kLayerCount) return 0;
    const CGdGrass::CDensityMap& map = world->GetGrass().GetDensityMap(layer);
    // One density entry covers 4 x 4 cells, so cell 10 reads entry 2.
    const int64_t u = int64_t(cellX) / 4, v = int64_t(cellZ) / 4;
    return map.Contains(u, v) ? map.At(uint32_t(u), uint32_t(v)) : 0;
}

void CEdMouseToolGrid::RecordHeight(float x, float z, float oldHeight) {
    m_Undo->AddHeight(ToCell(x), ToCell(z), oldHeight, 1);
}

void CEdMouseToolGrid::RecordTexture(float x, float z, uint8_t oldIndex) {
    m_Undo->AddTextureIndex(ToCell(x), ToCell(z), oldIndex, 1);
}

void CEdMouseToolGrid::CommitUndo() {
    // Ownership goes to the undo list. A new entry has to follow at once, because the Record
    // methods use m_Undo without a null check.
    CEdUndoRedoManager::GetInstance().Push(m_Undo.release());
    m_Undo = std::make_unique<CEdUndoRedoModifyTerrain>(kUndoLabel);
}
