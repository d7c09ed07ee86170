/*
 * Records grass cells and layers before an edit and exchanges them with the world's current ones.
 * Each exchange reads the current value, writes the stored one and keeps what it read, so running
 * it again reverses it. Cell changes are gathered in one grid access and take effect with a single
 * commit, before the layers and the visual follow.
 */
#include "EdUndoRedoGrass.h"

#include "EdUndoRedoAccess.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "SignalHandler.h"
#include "VisGrass.h"

using namespace EdUndoRedoAccess;

void CEdUndoRedoGrass::AddBitCell(float x, float y, uint32_t oldBit) {
    const uint16_t cx = ToCell(x), cy = ToCell(y);
    // A second record would be exchanged after the first: with 0 recorded and then 1, undo would
    // end on 1 instead of the original 0.
    if (Contains(m_Bits, cx, cy)) return;
    m_Bits.push_back(SBitCell{cx, cy, oldBit});
}

void CEdUndoRedoGrass::AddDensityCell(float x, float y, uint8_t layer, uint8_t oldDensity) {
    // For x = 10.7 this gives 2.675 and so cell 2; Apply turns it back into stencil position 8,
    // the cell's corner.
    const uint16_t cx = ToCell(float(double(x) * 0.25)), cy = ToCell(float(double(y) * 0.25));
    if (Contains(m_Density, cx, cy)) return;
    m_Density.push_back(SDensityCell{cx, cy, layer, oldDensity});
}

void CEdUndoRedoGrass::StoreLayer(uint32_t layer) {
    CGdWorld* world = World();
    if (layer >= CGdGrass::kLayerCount || !world) return;
    m_Layers[layer] = world->GetGrass().GetLayer(layer);
}

void CEdUndoRedoGrass::Apply() {
    CGdWorld* world = World();
    if (!world) {
        SwapLabelWord();
        return;
    }
    CGdGrass& grass = world->GetGrass();
    CGdWorldGrid grid;
    world->GetGridAccess(grid);
    const CGdBitGrid& stencil = grass.GetStencil();
    for (SBitCell& cell : m_Bits) {
        // The tools record stencil cells only; one outside it has nothing to exchange.
        if (!stencil.Contains(cell.x, cell.y)) continue;
        const uint32_t current = stencil.Get(cell.x, cell.y) ? 1 : 0;
        grid.SetGrassBit(CMatVector2(float(cell.x), float(cell.y)), cell.bit);
        cell.bit = current;
    }
    for (SDensityCell& cell : m_Density) {
        if (cell.layer >= CGdGrass::kLayerCount) {
            grass.GetDensityMap(cell.layer);  // reports the layer
            continue;
        }
        const CGdGrass::CDensityMap& map = grass.GetDensityMap(cell.layer);
        if (!map.Contains(cell.x, cell.y)) {
            ReportOutside(cell.x, cell.y);
            continue;
        }
        const uint8_t current = map.At(cell.x, cell.y);
        grid.SetGrassValue(CMatVector2(float(4 * uint32_t(cell.x)), float(4 * uint32_t(cell.y))), cell.layer,
                           cell.density);
        cell.density = current;
    }
    world->Commit(grid);

    IVisGrass* visual = IVisGrass::Find();
    for (auto& [layer, stored] : m_Layers) {
        // A copy, because SetLayer overwrites the record and the old one is still needed for the
        // texture comparison and the exchange.
        CGdGrass::SGrassLayer current = grass.GetLayer(layer);
        grass.SetLayer(stored, layer);
        if (visual && current.BladeTextureFilename != stored.BladeTextureFilename) visual->RebuildLayer(layer);
        stored = std::move(current);
        CSignalHandler::GetInstance().EmitGrassLayerParamsChanged(layer);
    }
    if (visual) visual->RefreshLayers();
    SwapLabelWord();
}
