#pragma once

#include <cstdint>
#include <vector>

#include "EdUndoRedoBase.h"

// Block bits set or cleared by the blocking tools, per cell. Apply does the opposite of what the cell's edit
// did (clears what was set, sets what was cleared) through the world, which keeps its merged blocking and
// the path manager in step, and flips the cell's flag for the next Apply.
class CEdUndoRedoBlockbits : public CEdUndoRedoBase {
public:
    struct SCell {
        uint16_t x;
        uint16_t y;
        uint8_t bits;
        uint32_t set;  // 1 when the recorded edit set the bits, 0 when it cleared them
    };

    explicit CEdUndoRedoBlockbits(std::string label) : CEdUndoRedoBase(std::move(label)) {}

    // x and y truncated to cells; a cell recorded before keeps its first record, whatever the bits.
    void AddCell(float x, float y, uint8_t bits, uint32_t set);

    void Apply() override;
    void Redo() override { Apply(); }
    bool HasChanges() const override { return !m_Cells.empty(); }

    const std::vector<SCell>& GetCells() const { return m_Cells; }

private:
    // Enters the cell into the index; false when it was there already.
    bool Remember(uint16_t x, uint16_t y);

    std::vector<SCell> m_Cells;
    // Open-addressed index of the recorded cells ((x << 16 | y) + 1, 0 empty): a painting pass looks up every
    // cell it changes, and a long stroke records thousands.
    std::vector<uint64_t> m_Index;
};
