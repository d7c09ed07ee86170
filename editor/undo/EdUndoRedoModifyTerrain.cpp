/*
 * Records old cell values and swaps them with the world's, so one routine serves both undo and
 * redo. AddHeight and AddTextureIndex fill the lists during the edit; Apply then runs through
 * both, stages the writes in a grid access and commits them together.
 */
#include "EdUndoRedoModifyTerrain.h"

#include "EdUndoRedoAccess.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"

using namespace EdUndoRedoAccess;

void CEdUndoRedoModifyTerrain::AddHeight(uint16_t x, uint16_t y, float oldHeight, uint32_t unique) {
    if (unique && Contains(m_Heights, x, y)) return;
    m_Heights.push_back(SHeightCell{x, y, oldHeight});
}

void CEdUndoRedoModifyTerrain::AddTextureIndex(uint16_t x, uint16_t y, uint8_t oldValue, uint32_t unique) {
    if (unique && Contains(m_Textures, x, y)) return;
    m_Textures.push_back(STextureCell{x, y, oldValue});
}

void CEdUndoRedoModifyTerrain::Apply() {
    if (CGdWorld* world = World()) {
        CGdWorldGrid grid;
        world->GetGridAccess(grid);
        const CGeoHeightField& heights = world->GetHeightField();
        for (SHeightCell& cell : m_Heights) {
            // The height field would wrap a cell beyond its edge onto the opposite one.
            if (heights.IsEmpty() || cell.x >= heights.GetColumns() || cell.y >= heights.GetRows()) {
                ReportOutside(cell.x, cell.y);
                continue;
            }
            const float current = heights.GetSample(cell.x, cell.y);
            grid.SetHeight(CMatVector2(float(cell.x), float(cell.y)), cell.height);
            // The cell now holds the value for the opposite direction: recorded 3 with 5 in the
            // world, the first Apply writes 3 and keeps 5, the next writes 5 and keeps 3.
            cell.height = current;
        }
        const CGdByteGrid& types = world->GetTypes();
        for (STextureCell& cell : m_Textures) {
            if (!types.Contains(cell.x, cell.y)) {
                ReportOutside(cell.x, cell.y);
                continue;
            }
            const uint8_t current = types.Get(cell.x, cell.y);
            grid.SetType(CMatVector2(float(cell.x), float(cell.y)), cell.value);
            cell.value = current;
        }
        world->Commit(grid);
        MarkAviaticOutdated();
    }
    // Outside the world check, so the label changes over even when no world exists.
    SwapLabelWord();
}
