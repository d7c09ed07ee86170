// The editor's pathing reports.
#include <deque>
#include <vector>

#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdPathLLPGrid.h"
#include "GdPathManager.h"
#include "PathRect.h"
#include "PathRectWorld.h"

namespace {
// Builds three reports on the pathing grid: figures standing where they do not fit, one-ended
// corridors, and sectors whose open cells fall into separate areas. The last two flood the grid
// through its eight neighbour directions and file their cell lists under the sector number, with
// -1 for cells without a rectangle. Return values differ: the figure report gives true when it
// finds nothing, the other two when they find something. FindSectorIsles also rebuilds the path
// data first, which the others do not.
constexpr int32_t kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

struct SReportCell {
    uint32_t x;
    uint32_t y;
};

// -1 for a cell without a rectangle (the editor may have blocked terrain since the last rebuild).
int32_t SectorNumberAt(const CPathRectWorld& rects, uint32_t x, uint32_t y) {
    const CPathSector* sector = rects.GetSectorAt(CMatVector2(float(x), float(y)));
    return sector ? int32_t(sector->GetNumber()) : -1;
}

CMatVector2 GridPoint(const SReportCell& c) {
    return CMatVector2(float(c.x), float(c.y));
}
}  // namespace

// Appends to out without clearing it, unlike the two cell reports, so the caller decides whether
// ids add up over several calls.
bool CGdPathManager::FindFiguresInBlockedCells(std::vector<uint32_t>& out) const {
    bool none = true;
    CGdEntityQuery query(uint64_t(1) << CGdEntity::CATEGORY_FIGURE);
    while (CGdEntityPositioned* entity = query.Next()) {
        const auto* figure = dynamic_cast<const CGdFigure*>(entity);
        // Figures on the second height field are skipped, as the cell values are not applied to
        // that layer in the free-position tests either.
        if (!figure || (figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD)) continue;
        const CMatVector3& p = figure->GetWorldPosition();
        if (GetLLPCellValue(CMatVector2(p.x, p.z)) < figure->GetRadiusType()) {
            out.push_back(figure->GetID());
            none = false;
        }
    }
    return none;
}

// Starts at each tip, an open cell with exactly one open neighbour, and follows the cells with two
// open neighbours. A cell with three or more is where the corridor opens out: it is marked but
// neither followed nor reported. The listed cells run from the tip outwards.
bool CGdPathManager::FindDeadEnds(TGdSectorCellLists& report) const {
    report.clear();
    const CGdPathLLPGrid& grid = *m_Grid;
    const uint32_t width = grid.GetWidth();
    const uint32_t height = grid.GetHeight();
    // One visited set for all traces; each trace clears the cells it marked, so traces stay independent.
    std::vector<uint8_t> visited(size_t(width) * height, 0);
    std::vector<size_t> marked;
    std::deque<SReportCell> queue;
    std::vector<CMatVector2> corridor;
    bool found = false;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (grid.Get(x, y) != CGdPathLLPGrid::kOpen || CountSameClassNeighbours(x, y) != 1) continue;
            const int32_t sector = SectorNumberAt(*m_RectWorld, x, y);
            // Resets just the cells of the previous trace, which costs far less than wiping the
            // whole grid for each tip.
            for (size_t index : marked) visited[index] = 0;
            marked.clear();
            queue.clear();
            corridor.clear();
            auto mark = [&](uint32_t cx, uint32_t cy) {
                const size_t index = size_t(cy) * width + cx;
                visited[index] = 1;
                marked.push_back(index);
            };
            mark(x, y);
            queue.push_back(SReportCell{x, y});
            bool discarded = false;
            while (!queue.empty() && !discarded) {
                const SReportCell c = queue.front();
                for (int32_t dir = 0; dir < 8; ++dir) {
                    const uint32_t nx = c.x + uint32_t(kDx[dir]);
                    const uint32_t ny = c.y + uint32_t(kDy[dir]);
                    // The bounds test must come first: offsets wrap below 0, and the index into
                    // visited would then lie outside the vector.
                    if (!grid.IsInside(nx, ny) || visited[size_t(ny) * width + nx] ||
                        grid.Get(nx, ny) != CGdPathLLPGrid::kOpen) {
                        continue;
                    }
                    mark(nx, ny);
                    const uint32_t count = CountSameClassNeighbours(nx, ny);
                    if (count == 1) {  // a second tip: a closed corridor, no dead end
                        discarded = true;
                        break;
                    }
                    // Only corridor cells are queued, so the trace cannot spill into the open area
                    // behind the mouth.
                    if (count == 2) queue.push_back(SReportCell{nx, ny});
                }
                if (discarded) break;
                // c is a copy, so it remains valid after its queue entry is removed.
                queue.pop_front();
                corridor.push_back(GridPoint(c));
            }
            if (discarded || corridor.empty()) continue;
            // Copied, not moved, because the same vector serves the next trace.
            report[sector].push_back(corridor);
            found = true;
        }
    }
    return found;
}

// Floods every open area and files it under the sector of its first cell. A sector that ends up
// with two or more areas has open cells that cannot reach each other by neighbour steps.
bool CGdPathManager::FindSectorIsles(TGdSectorCellLists& report) {
    report.clear();
    // Has to run before the grid and its size are read, so that sector numbers and cell values
    // belong to the same state.
    RebuildAll();
    const CGdPathLLPGrid& grid = *m_Grid;
    const uint32_t width = grid.GetWidth();
    const uint32_t height = grid.GetHeight();
    std::vector<uint8_t> visited(size_t(width) * height, 0);
    std::deque<SReportCell> queue;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (visited[size_t(y) * width + x] || grid.Get(x, y) != CGdPathLLPGrid::kOpen) continue;
            const int32_t sector = SectorNumberAt(*m_RectWorld, x, y);
            std::vector<CMatVector2> isle;
            visited[size_t(y) * width + x] = 1;
            queue.push_back(SReportCell{x, y});
            while (!queue.empty()) {
                const SReportCell c = queue.front();
                queue.pop_front();
                isle.push_back(GridPoint(c));
                for (int32_t dir = 0; dir < 8; ++dir) {
                    const uint32_t nx = c.x + uint32_t(kDx[dir]);
                    const uint32_t ny = c.y + uint32_t(kDy[dir]);
                    if (!grid.IsInside(nx, ny)) continue;
                    uint8_t& seen = visited[size_t(ny) * width + nx];
                    if (seen || grid.Get(nx, ny) != CGdPathLLPGrid::kOpen) continue;
                    // Marked when queued, not when taken out; otherwise several neighbours could
                    // queue the same cell and it would be listed more than once.
                    seen = 1;
                    queue.push_back(SReportCell{nx, ny});
                }
            }
            report[sector].push_back(std::move(isle));
        }
    }
    // One area per sector is the normal case and is dropped. For a sector that stays, all its
    // areas are listed, the largest included.
    std::erase_if(report, [](const auto& entry) { return entry.second.size() == 1; });
    return !report.empty();
}
