/*
 * Converts a chain of touching rectangles into the points where a walker crosses from one to the
 * next. Build carries the last crossing p in grid cells, finds the border each pair shares, keeps
 * p's coordinate along it or shifts that to fit the next rectangle, and emits the point in world
 * units at 0.7 per cell.
 */
#include "GdPathWaypointBuilder.h"

#include "GdPathManager.h"
#include "MatVector2.h"
#include "PathRect.h"

namespace {
constexpr float kInset = 0.25f;
float Lo(uint16_t cell) { return float(cell) * 0.7f + kInset; }   // just inside a lower end
float Hi(uint16_t cell) { return float(cell) * 0.7f - kInset; }   // just inside an upper end
}  // namespace

void CGdPathWaypointBuilder::Build(const CMatVector2& from, const std::vector<CPathRect*>& path,
                                   std::vector<CMatVector2>& out, const CMatVector2& to, bool appendTarget) const {
    out.clear();
    if (path.size() >= 2) {
        CMatVector2 p = CGdPathManager::ToGrid(from);
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            const CPathRect& a = *path[i];
            const CPathRect& b = *path[i + 1];
            const bool stacked = a.y1 == b.y0 || a.y0 == b.y1;
            CMatVector2 point;
            bool horizontal = true;
            float along = 0.0f;
            // Only the ends where b can stop short of a are tested, since p is expected to lie
            // within a: with equal x0 it cannot be left of b. For b.x1 = 10, p.x = 12 gives 10 *
            // 0.7 - 0.25 = 6.75, while p.x = 8 stays at 5.6.
            if (a.x0 == b.x0) {
                along = p.x > float(b.x1) ? Hi(b.x1) : p.x * 0.7f;
            } else if (a.x1 == b.x1) {
                along = p.x < float(b.x0) ? Lo(b.x0) : p.x * 0.7f;
            } else if (a.x1 > b.x1 && stacked) {
                along = p.x > float(b.x1) ? Hi(b.x1) : p.x < float(b.x0) ? Lo(b.x0) : p.x * 0.7f;
            } else if (a.x1 < b.x1 && stacked) {
                along = p.x < float(b.x0) ? Lo(b.x0) : p.x * 0.7f;
            } else {
                horizontal = false;
                if (a.y0 == b.y0) {
                    along = p.y > float(b.y1) ? Hi(b.y1) : p.y * 0.7f;
                } else if (a.y1 == b.y1) {
                    along = p.y < float(b.y0) ? Lo(b.y0) : p.y * 0.7f;
                } else if (a.y0 < b.y0) {
                    along = p.y < float(b.y0) ? Lo(b.y0) : p.y > float(b.y1) ? Hi(b.y1) : p.y * 0.7f;
                } else {
                    along = p.y > float(b.y1) ? Hi(b.y1) : p.y * 0.7f;
                }
            }
            if (horizontal) {
                const uint16_t v = a.y1 == b.y0 ? a.y1 : a.y0;
                point = CMatVector2(along, float(v) * 0.7f);
                // The crossing becomes the starting point for the next pair, even when the test
                // below keeps it out of the list.
                p = CMatVector2(along * CGdPathManager::kWorldToGrid, float(v));
            } else {
                const uint16_t u = a.x0 == b.x1 ? a.x0 : a.x1;
                point = CMatVector2(float(u) * 0.7f, along);
                p = CMatVector2(float(u), along * CGdPathManager::kWorldToGrid);
            }
            if (!(appendTarget && point == to)) out.push_back(point);
        }
    }
    if (appendTarget) out.push_back(to);
}
