/*
 * Records each edited cell once and replays the opposite edit on Apply. Remember guards m_Cells: a
 * cell is appended only after its key was new to the index.
 */
#include "EdUndoRedoBlockbits.h"

#include <algorithm>

#include "EdUndoRedoAccess.h"
#include "GdWorld.h"

using namespace EdUndoRedoAccess;

void CEdUndoRedoBlockbits::AddCell(float x, float y, uint8_t bits, uint32_t set) {
    const uint16_t cx = ToCell(x), cy = ToCell(y);
    if (!Remember(cx, cy)) return;
    m_Cells.push_back(SCell{cx, cy, bits, set});
}

bool CEdUndoRedoBlockbits::Remember(uint16_t x, uint16_t y) {
    // At most half full, so probes stay short.
    if ((m_Cells.size() + 1) * 2 > m_Index.size()) {
        // The size stays a power of two, which the mask needs. With 32 cells recorded, 33 * 2
        // exceeds 64 and it grows to 128; the nested calls then find room enough.
        m_Index.assign(std::max<size_t>(64, m_Index.size() * 2), 0);
        for (const SCell& cell : m_Cells) Remember(cell.x, cell.y);
    }
    // Adding 1 keeps cell (0, 0) apart from an empty slot; cell (2, 3) gives 131076.
    const uint64_t key = (uint64_t(x) << 16 | y) + 1;
    const size_t mask = m_Index.size() - 1;
    for (size_t slot = size_t(key * 0x9E3779B97F4A7C15ull >> 32) & mask;; slot = (slot + 1) & mask) {
        if (m_Index[slot] == key) return false;
        if (m_Index[slot] == 0) {
            m_Index[slot] = key;
            return true;
        }
    }
}

void CEdUndoRedoBlockbits::Apply() {
    if (CGdWorld* world = World()) {
        for (SCell& cell : m_Cells) {
            const CMatVector2 point(float(cell.x), float(cell.y));
            if (cell.set)
                world->ClearWorldFlags(point, cell.bits);
            else
                world->SetWorldFlags(point, cell.bits);
            cell.set = cell.set ? 0 : 1;
        }
    }
    SwapLabelWord();
}
