/*
 * Undoes and redoes changes to the flag bits of map cells, with the same Apply for both
 * directions.
 */
#include "EdUndoRedoBlockbits.h"

#include "EdUndoRedoAccess.h"
#include "GdWorld.h"

using namespace EdUndoRedoAccess;

void CEdUndoRedoBlockbits::AddCell(float x, float y, uint8_t bits, uint32_t set) {
    const uint16_t cx = ToCell(x), cy = ToCell(y);
    // The first record of a cell wins; later ones are ignored.
    if (Contains(m_Cells, cx, cy)) return;
    m_Cells.push_back(SCell{cx, cy, bits, set});
}

void CEdUndoRedoBlockbits::Apply() {
    if (CGdWorld* world = World()) {
        for (SCell& cell : m_Cells) {
            const CMatVector2 point(float(cell.x), float(cell.y));
            if (cell.set)
                world->ClearWorldFlags(point, cell.bits);
            else
                world->SetWorldFlags(point, cell.bits);
            // Flipped so that the next Apply does the opposite.
            cell.set = cell.set ? 0 : 1;
        }
    }
    SwapLabelWord();
}
