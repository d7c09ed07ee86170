#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "EdUndoRedoBase.h"
#include "GdGrass.h"

// Grass edits: stencil bits and density bytes per cell, and whole layer records. Apply exchanges the cells
// in one grid access and commits it, then the stored layers (in ascending index; a layer whose texture
// changed has its grass node rebuilt), each announced by SigGrassLayerParamsChanged, and has the grass
// visual refresh its layers. A density cell outside its map or of a layer above 2 is reported as a critical
// error and skipped (nothing read, written or swapped).
class CEdUndoRedoGrass : public CEdUndoRedoBase {
public:
    struct SDensityCell {
        uint16_t x;  // density cells: one per 4 × 4 stencil cells
        uint16_t y;
        uint8_t layer;
        uint8_t density;
    };
    struct SBitCell {
        uint16_t x;
        uint16_t y;
        uint32_t bit;
    };

    explicit CEdUndoRedoGrass(std::string label) : CEdUndoRedoBase(std::move(label)) {}

    // Stencil cell (x, y truncated); a cell recorded before keeps its first bit.
    void AddBitCell(float x, float y, uint32_t oldBit);
    // x and y in stencil cells; the density cell is (x / 4, y / 4) truncated. A density cell recorded before
    // keeps its first record, also for another layer.
    void AddDensityCell(float x, float y, uint8_t layer, uint8_t oldDensity);
    // The layer's current record (0 to 2), replacing one stored before; other indices are ignored, and so is
    // every index while no map exists.
    void StoreLayer(uint32_t layer);

    void Apply() override;
    void Redo() override { Apply(); }
    bool HasChanges() const override { return !m_Density.empty() || !m_Bits.empty() || !m_Layers.empty(); }

    const std::vector<SDensityCell>& GetDensityCells() const { return m_Density; }
    const std::vector<SBitCell>& GetBitCells() const { return m_Bits; }
    const std::map<uint32_t, CGdGrass::SGrassLayer>& GetLayers() const { return m_Layers; }

private:
    std::vector<SDensityCell> m_Density;
    std::vector<SBitCell> m_Bits;
    std::map<uint32_t, CGdGrass::SGrassLayer> m_Layers;
};
