#pragma once

#include <algorithm>
#include <cstdint>

class CGdWorld;
class CLogTypeBase;

// What the undo entries share: the world and the logic type they apply to, the central view's aviatic flag,
// and cell helpers. The only part of the entries that knows the view (and so Qt Widgets).
namespace EdUndoRedoAccess {

// Whether a record of the cell (x, y) is in the sequence already.
template <class TCells>
bool Contains(const TCells& cells, uint16_t x, uint16_t y) {
    return std::any_of(cells.begin(), cells.end(), [x, y](const auto& cell) { return cell.x == x && cell.y == y; });
}

// Reports a cell outside its grid the way the grids report it; the caller then skips the cell.
void ReportOutside(uint32_t x, uint32_t y);

// The world the entries apply to, or null while no map exists.
CGdWorld* World();

// `given` when it is set, else the central view's logic type; null while neither exists.
CLogTypeBase* LogType(CLogTypeBase* given);

// Marks the central view's aviatic heights outdated, so the next save recalculates them; nothing without a view.
void MarkAviaticOutdated();

// Tools pass positions as floats; cells are whole, truncated toward zero.
uint16_t ToCell(float value);

}  // namespace EdUndoRedoAccess
