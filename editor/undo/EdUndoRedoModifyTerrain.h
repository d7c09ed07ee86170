#pragma once

#include <cstdint>
#include <vector>

#include "EdUndoRedoBase.h"

// Heights and texture-slot indices of terrain cells, the value from before the edit per cell. The stroke
// tools record each cell before they change it; whole-map operations record every cell once and skip the
// uniqueness search. Apply exchanges the recorded values with the world's in one grid access, commits it
// (the world tells its listeners once) and marks the central view's aviatic heights outdated. A cell
// outside its grid is reported as a critical error and skipped (nothing read, written or swapped).
class CEdUndoRedoModifyTerrain : public CEdUndoRedoBase {
public:
    struct SHeightCell {
        uint16_t x;
        uint16_t y;
        float height;
    };
    struct STextureCell {
        uint16_t x;
        uint16_t y;
        uint8_t value;
    };

    explicit CEdUndoRedoModifyTerrain(std::string label) : CEdUndoRedoBase(std::move(label)) {}

    // With `unique` non-zero a cell recorded before keeps its first value.
    void AddHeight(uint16_t x, uint16_t y, float oldHeight, uint32_t unique);
    void AddTextureIndex(uint16_t x, uint16_t y, uint8_t oldValue, uint32_t unique);

    void Apply() override;
    void Redo() override { Apply(); }
    bool HasChanges() const override { return !m_Heights.empty() || !m_Textures.empty(); }

    const std::vector<SHeightCell>& GetHeightCells() const { return m_Heights; }
    const std::vector<STextureCell>& GetTextureCells() const { return m_Textures; }

private:
    std::vector<SHeightCell> m_Heights;
    std::vector<STextureCell> m_Textures;
};
