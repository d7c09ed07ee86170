// The placement test the editor runs before it creates or changes a water.
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "DbgLogger.h"
#include "GdEntityQuery.h"
#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "GdWater.h"
#include "GdWorld.h"

namespace {
constexpr uint64_t kFiguresAndBuildings = 6;
constexpr float kLegacyQueryRadius = 1.0f;

// The step number for the log lines, or 0 while there is no trigger manager.
int WaterPlacableStep() {
    return CGdTriggerManager::HasInstance() ? int(CGdTriggerManager::GetInstance().GetStep()) : 0;
}

// Puts the step in front of the caller's arguments, so each format must open with an integer
// placeholder that the call itself does not supply. The remaining arguments must match their
// placeholders in type, hence the casts to int and double at the calls.
template <typename... Args>
void Warn(const char* format, Args... args) {
    CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "GD", format, WaterPlacableStep(), args...);
}

// Cells visited by one test.
class CVisited {
public:
    explicit CVisited(const CGdByteGrid& grid)
        : m_Width(grid.GetWidth()), m_Bits(size_t(grid.GetWidth()) * grid.GetHeight()) {}
    bool Get(int64_t x, int64_t z) const { return m_Bits[Index(x, z)]; }
    void Set(int64_t x, int64_t z) { m_Bits[Index(x, z)] = true; }

private:
    // Row by row: in a grid 100 cells wide, cell (3, 2) has index 203. Nothing is range-checked
    // here, so callers test Contains first.
    size_t Index(int64_t x, int64_t z) const { return size_t(z) * m_Width + size_t(x); }
    size_t m_Width;
    std::vector<bool> m_Bits;
};

// Over cells: fails when the flood leaves the map or meets a water; the ground under a cell is the lowest
// of its four corners.
bool IsPlacableByCells(const CGdWorld& world, const CMatVector2& point, float level) {
    struct SCell {
        int64_t x, z;
    };
    const CGdByteGrid& flags = world.GetWorldFlags();
    CVisited visited(flags);
    // Floors like the start cell of the real flood, so both begin in the same cell.
    std::deque<SCell> queue{{CGdWater::CellOf(std::floor(double(point.x) * CGdWorld::kInverseCellSize)),
                             CGdWater::CellOf(std::floor(double(point.y) * CGdWorld::kInverseCellSize))}};
    while (!queue.empty()) {
        const SCell cell = queue.front();
        queue.pop_front();
        const double x = double(cell.x) * CGdWorld::kCellSize, z = double(cell.z) * CGdWorld::kCellSize;
        // Unlike the real flood, which skips such cells, the test refuses here. A flooded cell on
        // the map's edge queues a neighbour outside, so a lake that touches the edge is not
        // placable. A start that CellOf turned into -1 ends here too.
        if (!world.IsInsideWorld(CMatVector2(float(x), float(z))) || !flags.Contains(cell.x, cell.z)) {
            Warn("[%i] CGdWater::IsPlacable: position out of bounds (Coord: %d, %d)", int(cell.x),
                 int(cell.z));
            return false;
        }
        const uint8_t cellFlags = flags.Get(uint32_t(cell.x), uint32_t(cell.z));
        // Blocked cells are passed over before the water test, so a water flag on one does not
        // cause a refusal.
        if (visited.Get(cell.x, cell.z) || (cellFlags & CGdWorld::FLAG_WATER_BLOCK)) continue;
        if (cellFlags & CGdWorld::FLAG_WATER) {
            Warn("[%i] CGdWater::IsPlacable: entity hit other water entity during check (Coord: %d, %d)",
                 int(cell.x), int(cell.z));
            return false;
        }
        // Marked before the height test, so dry shore cells are also examined just once. As the
        // water test precedes both, another water directly beside a flooded cell is enough for a
        // refusal.
        visited.Set(cell.x, cell.z);
        // A start on ground above the level ends the flood at once, and the result is then true.
        if (!CGdWater::IsUnderLevel(CGdWater::GetCellGround(world, cell.x, cell.z, false), level)) continue;
        queue.push_back({cell.x - 1, cell.z});
        queue.push_back({cell.x + 1, cell.z});
        queue.push_back({cell.x, cell.z - 1});
        queue.push_back({cell.x, cell.z + 1});
    }
    return true;
}

// The older test over world points 1.4 apart: one height sample per cell, and no figure or building may
// stand within 1.0 of a flooded point. A flood of a single point fails.
bool IsPlacableByPoints(const CGdWorld& world, const CMatVector2& start, float level) {
    const CGdByteGrid& flags = world.GetWorldFlags();
    CVisited visited(flags);
    std::deque<CMatVector2> queue{start};
    // Counts every point taken from the queue, repeats and dry ones included.
    uint32_t taken = 0;
    while (!queue.empty()) {
        const CMatVector2 point = queue.front();
        queue.pop_front();
        ++taken;
        // Truncates where the cell test floors; the bounds test below looks at the point itself as
        // well as at its cell.
        const int64_t cx = CGdWater::CellOf(std::trunc(double(point.x) * CGdWorld::kInverseCellSize));
        const int64_t cz = CGdWater::CellOf(std::trunc(double(point.y) * CGdWorld::kInverseCellSize));
        if (!world.IsInsideWorld(point) || !flags.Contains(cx, cz)) {
            Warn("[%i] CGdWater::IsPlacable: position out of bounds (Coord: %.2f, %.2f)", double(point.x),
                 double(point.y));
            return false;
        }
        const uint8_t cellFlags = flags.Get(uint32_t(cx), uint32_t(cz));
        // Comes before the blocked test here, so a cell that is both blocked and water does
        // refuse.
        if (cellFlags & CGdWorld::FLAG_WATER) {
            Warn("[%i] CGdWater::IsPlacable: entity hit other water entity during check (Coord: %.2f, %.2f)",
                 double(point.x), double(point.y));
            return false;
        }
        if (visited.Get(cx, cz) || (cellFlags & CGdWorld::FLAG_WATER_BLOCK)) continue;
        visited.Set(cx, cz);
        if (!CGdWater::IsUnderLevel(CGdWater::GetCellGround(world, cx, cz, true), level)) continue;
        CGdEntityQuery query(point, kLegacyQueryRadius, kFiguresAndBuildings);
        bool hit = false;
        // Runs through all the entities found instead of stopping at the first, so that the log
        // names each one in the way.
        while (const CGdEntityPositioned* entity = query.Next()) {
            const CMatVector3& position = entity->GetWorldPosition();
            Warn(
                "[%i] CGdWater::IsPlacable: entity hit during check (Entity: %u / Category: %u / Coord: "
                "%.2f, "
                "%.2f)",
                entity->GetID(), entity->GetCategory(), double(position.x), double(position.z));
            hit = true;
        }
        if (hit) return false;
        // Steps one cell width, so points keep the start's offset within their cells: from x = 2.0
        // the flood goes to 3.4 and 4.8, in cells 1, 2 and 3.
        const double x = point.x, z = point.y, step = CGdWorld::kCellSize;
        queue.push_back(CMatVector2(float(x - step), point.y));
        queue.push_back(CMatVector2(float(x + step), point.y));
        queue.push_back(CMatVector2(point.x, float(z - step)));
        queue.push_back(CMatVector2(point.x, float(z + step)));
    }
    // A start that is dry or blocked queues nothing and leaves the count at 1, which fails. A
    // flooded start queues four more points, so a flood that gets through has taken at least five.
    return taken > 1;
}
}  // namespace

bool CGdWater::IsPlacable(const CMatVector2& point, float level, uint32_t formatVersion) {
    const CGdWorld* world =
        CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetWorld() : nullptr;
    if (!world) return false;
    // Versions 1 and 2 and the byte 0x85 take the point test, a plain 5 the cell test.
    return IsLegacy(formatVersion) ? IsPlacableByPoints(*world, point, level)
                                   : IsPlacableByCells(*world, point, level);
}
